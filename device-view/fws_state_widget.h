#ifndef DEVICE_VIEW_FWS_STATE_WIDGET_H
#define DEVICE_VIEW_FWS_STATE_WIDGET_H

#include <QPointer>
#include <QStyleOptionProgressBar>
#include <QStyledItemDelegate>
#include <QWidget>
#include <memory>

class FWSClientItem;
class FWSClientRegistryDialog;
class FWSPoolItem;
class FWSServer;
class FWSStateModel;
class QAction;
class QMenu;

namespace Ui {
class FWSStateWidget;
}

// Paints the "State" cell of a device whose transfer runs (the model gives
// its percentage under Qt::UserRole) as a progress bar with the cell's text.
class FWSStateDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    enum { StateColumn = 3 };

    explicit FWSStateDelegate(QObject *parent = nullptr);
    ~FWSStateDelegate() override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    // Reused by every paint.
    mutable QStyleOptionProgressBar progress;
};

// The "Firmware Server" tab: the firmware server's pools and devices as a
// tree, with the buttons and the context menu that act on the selection,
// and the entry points to the server, pool and device dialogs.
class FWSStateWidget : public QWidget
{
    Q_OBJECT

public:
    explicit FWSStateWidget(FWSServer *server, QWidget *parent = nullptr);
    ~FWSStateWidget() override;

    FWSPoolItem *currentPool() const { return current; }
    // Makes the pool the current one without emitting poolSelected; null
    // clears the selection.
    void selectPool(FWSPoolItem *pool);

    // Finds the project's key maps for a device's configuration dialog.
    static void mergeProjectTagMaps(FWSClientRegistryDialog *dialog, const FWSPoolItem *pool);

    // "Firmware &Server": the context menu, which the main window shows in
    // its menu bar as well.
    QMenu *menu;

signals:
    void poolSelected(FWSPoolItem *pool);
    void closeRequest(FWSPoolItem *pool);

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void updateActions();
    void resetClient();
    void removeItem();
    void configure();
    void scanClients();
    void buzzClient();
    void doubleClick(const QModelIndex &index);
    void configClientRegistry();
    void configClientProperties();
    void configClientProperties(FWSClientItem *device);
    void detailClient();
    void detailClient(FWSClientItem *device);
    void editPool();
    void closeProject();
    void onClientRegistryLoadComplete(FWSClientItem *device);
    void onClientRegistryLoadError(FWSClientItem *device, const QString &message);
    void dataDropped(const QModelIndex &index);
    void layoutChanged();

private:
    void editPool(FWSPoolItem *pool);
    QAction *addAction(const QString &name, const QString &text, const QIcon &icon, void (FWSStateWidget::*slot)());
    FWSClientItem *selectedClient() const;
    FWSPoolItem *selectedPool() const;

    std::unique_ptr<Ui::FWSStateWidget> ui;
    FWSServer *server;
    FWSStateModel *model;
    QPointer<FWSPoolItem> current;
    bool onScreen = false;

    QAction *actScan;
    QAction *actBuzz;
    QAction *actConfig;
    QAction *actDetails;
    QAction *actProperties;
    QAction *actReset;
    QAction *actRemove;
    QAction *actEditPool;
    QAction *actCloseProject;
    QAction *actConfigure;
};

#endif
