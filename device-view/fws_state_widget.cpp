/*
 * Builds the firmware server tab on the server's state model: a tree view with a progress-bar
 * delegate, plus buttons and a context menu whose actions call the server, the model or a modal
 * dialog for the selected pool or device. updateActions keeps the enabling and the current pool in
 * step with the selection and with whether the tab is shown. Opening a device's configuration
 * takes two steps: the action asks the server to load it, and the dialog opens only from the
 * queued load-complete signal. Pool expansion is pushed to the model and restored from it after
 * each layout change.
 */
#include "fws_state_widget.h"
#include "device_view_resources.h"
#include "fileext.h"
#include "fws_client_dialog.h"
#include "fws_client_properties_dialog.h"
#include "fws_client_registry_dialog.h"
#include "fws_config_dialog.h"
#include "fws_pool_config_dialog.h"
#include "fws_project_link.h"
#include "fws_server.h"
#include "fws_state_model.h"
#include "header.h"
#include "project_spec.h"
#include "ui_fws_state_widget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QStyle>

namespace {

// Settings key under which the destructor saves the header's section sizes and the constructor
// restores them.
const char HeadersKey[] = "StateWidget/Headers";

} // namespace

FWSStateDelegate::FWSStateDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
    // The range is set once; paint changes only the rect, value and text of this shared option.
    progress.minimum = 0;
    progress.maximum = 100;
    progress.textVisible = true;
}

FWSStateDelegate::~FWSStateDelegate() = default;

void FWSStateDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only the state column with a non-null UserRole value becomes a bar; every other cell paints
    // as usual.
    const QVariant percent = index.column() == StateColumn ? index.data(Qt::UserRole) : QVariant();
    if (percent.isNull()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    progress.rect = option.rect;
    // Clamped, so a value of 130 draws a full bar and -5 an empty one, while the text still comes
    // from the display role.
    progress.progress = qBound(0, percent.toInt(), 100);
    progress.text = index.data(Qt::DisplayRole).toString();
    QApplication::style()->drawControl(QStyle::CE_ProgressBar, &progress, painter);
}

// The comma expression calls initDeviceViewResources before the Ui object is created and set up.
FWSStateWidget::FWSStateWidget(FWSServer *fws, QWidget *parent)
    : QWidget(parent)
    , ui((initDeviceViewResources(), new Ui::FWSStateWidget))
    , server(fws)
    , model(fws->model())
{
    ui->setupUi(this);
    ui->m_view->setItemDelegate(new FWSStateDelegate(this));
    ui->m_view->setModel(model);
    ui->m_view->expandToDepth(1);
    // expandToDepth() emits no expanded(): the pools learn it here, or the
    // next layout change (a scan finding a new device) would fold them again.
    for (int i = 0; i < model->poolCount(); ++i)
        model->itemExpanded(model->modelIndex(i, -1));

    connect(ui->m_view, &QTreeView::expanded, model, &FWSStateModel::itemExpanded);
    connect(ui->m_view, &QTreeView::collapsed, model, &FWSStateModel::itemCollapsed);
    connect(model, &FWSStateModel::dataDropped, this, &FWSStateWidget::dataDropped);
    connect(model, &QAbstractItemModel::layoutChanged, this, &FWSStateWidget::layoutChanged);

    QHeaderView *header = ui->m_view->header();
    // Defaults first; the saved sizes are restored over them.
    header->resizeSection(0, 180);
    header->resizeSection(1, 220);
    header->resizeSection(2, 100);
    Tools::restoreHeaderSizes(header, QSettings().value(QLatin1String(HeadersKey)).toByteArray());
    // Set after the restore, so the state column always starts at 100 whatever was saved.
    header->resizeSection(3, 100);

    // Actions are appended to the menu in the order they are created, separators included, so this
    // sequence is the menu's layout.
    menu = new QMenu(tr("Firmware &Server"), this);
    actScan = addAction(QStringLiteral("m_act_scan"), ui->m_pb_scan->text(), ui->m_pb_scan->icon(),
                        &FWSStateWidget::scanClients);
    menu->addSeparator();
    actBuzz = addAction(QStringLiteral("m_act_buzz"), ui->m_pb_buzz->text(), ui->m_pb_buzz->icon(),
                        &FWSStateWidget::buzzClient);
    actConfig = addAction(QStringLiteral("m_act_config"), ui->m_pb_config->text(), ui->m_pb_config->icon(),
                          &FWSStateWidget::configClientRegistry);
    actDetails = addAction(QStringLiteral("m_act_details"), tr("View Client Details"),
                           QIcon(QStringLiteral(":/icons/i16_brick_info.png")), &FWSStateWidget::detailClient);
    actProperties = addAction(QStringLiteral("m_act_properties"), tr("Client Properties"), ui->m_pb_config->icon(),
                              &FWSStateWidget::configClientProperties);
    actReset = addAction(QStringLiteral("m_act_reset"), tr("Reset Client"), ui->m_pb_reset->icon(),
                         &FWSStateWidget::resetClient);
    actRemove = addAction(QStringLiteral("m_act_remove"), tr("Remove Client"),
                          QIcon(QStringLiteral(":/icons/i16_brick_delete.png")), &FWSStateWidget::removeItem);
    menu->addSeparator();
    actEditPool = addAction(QStringLiteral("m_act_edit_pool"), tr("Edit Address Pool"),
                            QIcon(QStringLiteral(":/icons/i16_bricks_edit.png")), &FWSStateWidget::editPool);
    actCloseProject = addAction(QStringLiteral("m_act_close_project"), tr("Close Project"),
                                QIcon(QStringLiteral(":/icons/i16_application_close.png")),
                                &FWSStateWidget::closeProject);
    actConfigure = addAction(QStringLiteral("m_act_configure"), tr("Configure Firmware Server"),
                             QIcon(QStringLiteral(":/icons/i16_network.png")), &FWSStateWidget::configure);

    // Delete on the view removes the selected device; with a pool row selected, removeItem does
    // nothing.
    auto *del = new QShortcut(QKeySequence::Delete, ui->m_view, nullptr, nullptr, Qt::WindowShortcut);
    connect(del, &QShortcut::activated, this, &FWSStateWidget::removeItem);
    connect(ui->m_view, QOverload<const QModelIndex &>::of(&RowTreeView::selectionChanged), this,
            &FWSStateWidget::updateActions);
    connect(ui->m_view, &QAbstractItemView::doubleClicked, this, &FWSStateWidget::doubleClick);
    connect(ui->m_pb_buzz, &QPushButton::clicked, this, &FWSStateWidget::buzzClient);
    connect(ui->m_pb_reset, &QPushButton::clicked, this, &FWSStateWidget::resetClient);
    connect(ui->m_pb_config, &QPushButton::clicked, this, &FWSStateWidget::configClientRegistry);
    connect(ui->m_pb_scan, &QPushButton::clicked, this, &FWSStateWidget::scanClients);
    // Queued: the dialog opens from the event loop, after the server's
    // handler has returned.
    connect(server, &FWSServer::clientRegistryLoadComplete, this, &FWSStateWidget::onClientRegistryLoadComplete,
            Qt::QueuedConnection);
    connect(server, &FWSServer::clientRegistryLoadError, this, &FWSStateWidget::onClientRegistryLoadError,
            Qt::QueuedConnection);

    // Sets the first enabling; until the widget is shown onScreen is false, so only scan, the
    // server settings and the scan button are enabled.
    updateActions();
}

FWSStateWidget::~FWSStateWidget()
{
    QSettings().setValue(QLatin1String(HeadersKey), Tools::saveHeaderSizes(ui->m_view->header()));
}

QAction *FWSStateWidget::addAction(const QString &name, const QString &text, const QIcon &icon,
                                   void (FWSStateWidget::*slot)())
{
    auto *action = new QAction(icon, text, this);
    action->setObjectName(name);
    connect(action, &QAction::triggered, this, slot);
    menu->addAction(action);
    return action;
}

FWSClientItem *FWSStateWidget::selectedClient() const
{
    return model->client(ui->m_view->selectedItem());
}

FWSPoolItem *FWSStateWidget::selectedPool() const
{
    return model->pool(ui->m_view->selectedItem());
}

void FWSStateWidget::selectPool(FWSPoolItem *pool)
{
    // current is set before the view's selection changes, so when that change reaches
    // updateActions it finds the pool already current and emits nothing.
    current = pool;
    if (!pool)
        ui->m_view->selectionModel()->clearSelection();
    else
        ui->m_view->setCurrentIndex(model->modelIndex(pool, 0));
}

void FWSStateWidget::updateActions()
{
    // A hidden tab acts as if nothing were selected: the current pool becomes null,
    // poolSelected(nullptr) is emitted once, and every device and pool action is disabled.
    const QModelIndex index = onScreen ? ui->m_view->selectedItem() : QModelIndex();
    FWSPoolItem *pool = model->pool(index);
    if (pool != current) {
        current = pool;
        emit poolSelected(pool);
    }

    bool device = false, poolRow = false;
    if (index.isValid()) {
        device = model->client(index) != nullptr;
        poolRow = !device && pool != nullptr;
        if (!device && !poolRow)
            return; // neither kind: the enabling stays
    }
    // Example: an alien pool row gives device false, poolRow true and alien true, so edit pool and
    // close project stay off along with every device action.
    const bool alien = pool && pool->isAlienPool();
    for (QWidget *w : {static_cast<QWidget *>(ui->m_pb_buzz), static_cast<QWidget *>(ui->m_pb_reset),
                       static_cast<QWidget *>(ui->m_pb_config)})
        w->setEnabled(device);
    for (QAction *a : {actBuzz, actConfig, actDetails, actReset, actRemove})
        a->setEnabled(device);
    actProperties->setEnabled(device && !alien);
    actEditPool->setEnabled(poolRow && !alien);
    actCloseProject->setEnabled(poolRow && !alien);
    // Scan and the server settings do not depend on the selection.
    ui->m_pb_scan->setEnabled(true);
    actScan->setEnabled(true);
    actConfigure->setEnabled(true);
}

void FWSStateWidget::scanClients()
{
    server->scanClients();
}

void FWSStateWidget::buzzClient()
{
    server->buzzClient(selectedClient());
}

void FWSStateWidget::resetClient()
{
    server->resetClient(selectedClient());
}

void FWSStateWidget::configClientRegistry()
{
    // Only starts the load; the dialog opens in onClientRegistryLoadComplete.
    server->loadClientRegistry(selectedClient());
}

void FWSStateWidget::removeItem()
{
    // At once and without a question; nothing for a pool row.
    if (FWSClientItem *device = selectedClient())
        model->removeItem(device);
}

void FWSStateWidget::detailClient()
{
    detailClient(selectedClient());
}

void FWSStateWidget::configClientProperties()
{
    configClientProperties(selectedClient());
}

void FWSStateWidget::editPool()
{
    editPool(selectedPool());
}

void FWSStateWidget::closeProject()
{
    // Emits with whatever pool is selected, null included.
    emit closeRequest(selectedPool());
}

void FWSStateWidget::configure()
{
    FWSConfigDialog dialog(server, this);
    dialog.exec();
}

void FWSStateWidget::doubleClick(const QModelIndex &index)
{
    // A device row opens its configuration; any other row goes to editPool, which ignores null and
    // alien pools.
    if (FWSClientItem *device = model->client(index))
        server->loadClientRegistry(device);
    else
        editPool(model->pool(index));
}

void FWSStateWidget::editPool(FWSPoolItem *pool)
{
    if (!pool || pool->isAlienPool())
        return;
    FWSPoolConfigDialog dialog(this);
    dialog.setData(pool);
    // The pool may leave the model while the dialog runs.
    QPointer<FWSPoolItem> guard(pool);
    if (dialog.exec() == QDialog::Accepted && guard)
        model->setPoolConfig(pool, dialog.macs());
}

void FWSStateWidget::detailClient(FWSClientItem *device)
{
    if (!device)
        return;
    FWSClientDialog dialog(this);
    dialog.setClient(device);
    // The dialog's buttons go straight to the server while it runs; its configClient starts the
    // same queued load as the toolbar button.
    connect(&dialog, &FWSClientDialog::buzzClient, server, &FWSServer::buzzClient);
    connect(&dialog, &FWSClientDialog::resetClient, server, &FWSServer::resetClient);
    connect(&dialog, &FWSClientDialog::configClient, server, &FWSServer::loadClientRegistry);
    dialog.exec();
}

void FWSStateWidget::configClientProperties(FWSClientItem *device)
{
    // Alien devices are skipped, matching the properties action that updateActions disables for
    // them.
    if (!device || device->isAlienClient())
        return;
    FWSClientPropertiesDialog dialog;
    dialog.setClientInfo(device->info);
    dialog.setClientProperties(device->properties);
    QPointer<FWSClientItem> guard(device);
    // A device removed while the dialog runs nulls the guard, and the changes are dropped.
    if (dialog.exec() == QDialog::Accepted && guard)
        model->setClientProperties(device, dialog.clientProperties());
}

void FWSStateWidget::mergeProjectTagMaps(FWSClientRegistryDialog *dialog, const FWSPoolItem *pool)
{
    const FWSProjectLink *project = pool ? pool->project() : nullptr;
    if (!project)
        return;
    const ProjectSpec &spec = project->spec();
    // Resolved against the project folder like the derived names below, so
    // that a relative setting does not depend on the current directory. One
    // that cannot be read still ends in the key map warning.
    if (!spec.tagMap.isEmpty()) {
        dialog->mergeTagMap(spec.projectFilePath(spec.tagMap));
        return;
    }
    // Without an explicit setting, the csv file named after the project and the tagmaps folder are
    // both merged when present, the csv first.
    const QString csv =
        spec.projectFilePath(Tools::replaceExtension(QFileInfo(spec.projectFile).fileName(), QStringLiteral("csv")));
    if (QFileInfo(csv).isFile())
        dialog->mergeTagMap(csv);
    const QString folder = spec.projectFilePath(QStringLiteral("tagmaps"));
    if (QFileInfo(folder).isDir())
        dialog->mergeTagMap(folder);
}

void FWSStateWidget::onClientRegistryLoadComplete(FWSClientItem *device)
{
    // A queued signal: the device may have gone since, so the pointer is
    // only compared until it is found in a pool.
    bool found = false;
    for (int i = 0; i < model->poolCount() && !found; ++i)
        found = model->pool(i)->indexOf(device) >= 0;
    if (!device || !found)
        return;
    // Parented to this widget and deleted through the guard after exec: if the dialog is destroyed
    // during exec, the guard is null and the delete does nothing.
    auto *dialog = new FWSClientRegistryDialog(this);
    QPointer<FWSClientRegistryDialog> guard(dialog);
    mergeProjectTagMaps(dialog, device->pool());
    dialog->setup(device);
    dialog->exec();
    delete guard;
}

void FWSStateWidget::onClientRegistryLoadError(FWSClientItem *, const QString &message)
{
    // The device is not used; the server's message is shown as it is.
    QMessageBox::warning(this, QApplication::applicationName(), message, QMessageBox::Ok);
}

void FWSStateWidget::dataDropped(const QModelIndex &index)
{
    // The drop target's parent is expanded so the new row is visible before it is selected.
    ui->m_view->expand(index.parent());
    ui->m_view->setCurrentIndex(index);
    updateActions();
    FWSClientItem *device = model->client(index);
    // A non-alien device dropped without an IP address gets its properties dialog at once.
    if (device && !device->isAlienClient() && device->properties.address.ip().isNull())
        configClientProperties(device);
}

void FWSStateWidget::layoutChanged()
{
    // Pushes each pool's expansion state from the model back to the view.
    for (int i = 0; i < model->poolCount(); ++i)
        ui->m_view->setExpanded(model->modelIndex(i, -1), model->pool(i)->isExpanded());
}

void FWSStateWidget::closeEvent(QCloseEvent *event)
{
    // Ignored so that a close event never closes the tab.
    event->ignore();
}

void FWSStateWidget::contextMenuEvent(QContextMenuEvent *)
{
    // Shown at the cursor position rather than the event's, and always the whole menu whatever is
    // selected.
    menu->exec(QCursor::pos());
}

void FWSStateWidget::showEvent(QShowEvent *event)
{
    // onScreen changes before updateActions so that it reads the new visibility.
    onScreen = true;
    updateActions();
    QWidget::showEvent(event);
}

void FWSStateWidget::hideEvent(QHideEvent *event)
{
    // Hiding runs updateActions with no selection, which emits poolSelected(nullptr) if a pool was
    // current.
    onScreen = false;
    updateActions();
    QWidget::hideEvent(event);
}
