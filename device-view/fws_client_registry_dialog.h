#ifndef DEVICE_VIEW_FWS_CLIENT_REGISTRY_DIALOG_H
#define DEVICE_VIEW_FWS_CLIENT_REGISTRY_DIALOG_H

#include "fws_state.h"
#include "registry.h"

#include <QDialog>
#include <QPointer>
#include <memory>

class FWSServer;
class QAction;
class QProgressDialog;
class RegistryDelegate;
class RegistryModel;
class RegistryNewItemDialog;
class TagMap;

namespace Ui {
class FWSClientRegistryDialog;
}

// "Device Configuration": edits a copy of the configuration image that the
// firmware server has just downloaded from a device, exports and imports it
// as a configuration file, and on Ok uploads it while a progress dialog
// runs. Closes without a question when the device goes.
class FWSClientRegistryDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FWSClientRegistryDialog(QWidget *parent = nullptr);
    ~FWSClientRegistryDialog() override;

    // A key map file or a folder of them; warns with every error collected
    // so far.
    void mergeTagMap(const QString &path);
    void setup(FWSClientItem *device);
    // The image copy with its used length brought up to date.
    FWSClientRegistry clientRegistry();

    const TagMap *tagMap() const { return tags.get(); }
    RegistryModel *registryModel() const { return model; }

    QString getXportFilter() const;
    bool decodeRegistryData(QByteArray *data) const;

public slots:
    void done(int result) override;

private slots:
    void onNewDialogFinished(int result);
    void onSelectionChanged(const QModelIndex &index);
    void onNew();
    void onDelete();
    void onDump();
    void onExport();
    void onImport();
    void onClientRegistryProgress(FWSClientItem *device, int percent);
    void onClientRegistrySaveComplete(FWSClientItem *device);
    void onClientRegistrySaveError(FWSClientItem *device, const QString &message);

private:
    void openRegistry(registry_handle *handle);
    void setNewEnabled(bool on);
    void setDeleteEnabled(bool on);
    bool isThisDevice(FWSClientItem *device) const;

    std::unique_ptr<Ui::FWSClientRegistryDialog> ui;
    RegistryDelegate *delegate;
    FWSServer *server = nullptr;
    std::unique_ptr<TagMap> tags;
    FWSClientInfo info;
    FWSClientRegistry registry;
    registry_handle *handle = nullptr;
    RegistryModel *model;
    QAction *actNew;
    QAction *actDelete;
    QAction *actDump;
    RegistryNewItemDialog *newDialog = nullptr;
    QPointer<QProgressDialog> progress;
    bool transferEnded = false; // the server said how the upload ended
    QPointer<FWSClientItem> client;
};

#endif
