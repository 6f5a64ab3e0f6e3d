#ifndef DEVICE_VIEW_FWS_CLIENT_DIALOG_H
#define DEVICE_VIEW_FWS_CLIENT_DIALOG_H

#include <QDialog>
#include <QPointer>
#include <memory>

class FWSClientInfo;
class FWSClientItem;

namespace Ui {
class FWSClientDialog;
}

// "Device Information": what a device reported about itself, read-only,
// with Configure, Buzz and Reset for it. Closes when the device goes.
class FWSClientDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FWSClientDialog(QWidget *parent = nullptr);
    ~FWSClientDialog() override;

    void setClient(FWSClientItem *device);

    // "Mode #7 (DEVELOPMENT MODE)" and the like.
    static QString networkModeText(const FWSClientInfo &info);
    // "address/bits", "address/netmask" for a netmask that is no prefix, and
    // " (GW=gateway)" when one was reported; "None" without an address.
    static QString addressText(const FWSClientInfo &info);
    // Sixteen hex digits as "2 - 12 - 2".
    static QString serialText(quint64 serial);

signals:
    void buzzClient(FWSClientItem *device);
    void resetClient(FWSClientItem *device);
    void configClient(FWSClientItem *device);

private slots:
    void onBuzz();
    void onReset();
    void onConfig();

private:
    std::unique_ptr<Ui::FWSClientDialog> ui;
    QPointer<FWSClientItem> client;
};

#endif
