/*
 * Shows and edits a device's registry image, exports and imports it as a configuration file, and
 * uploads it to the device when the dialog closes. setup takes the device's info and registry
 * image, opens a handle on the image and gives it to the RegistryModel; the selection then decides
 * whether New and Delete are enabled. done asks about unsaved changes, starts the server's upload
 * and runs a modal progress dialog. The server's queued signals advance that dialog, end it or
 * fail it. The model is always detached before the handle it uses is closed or replaced.
 */
#include "fws_client_registry_dialog.h"
#include "config_file.h"
#include "device_view_resources.h"
#include "dump-view.h"
#include "fws_server.h"
#include "fws_state_model.h"
#include "geometry.h"
#include "header.h"
#include "lastpath.h"
#include "registry_delegate.h"
#include "registry_model.h"
#include "registry_new_item_dialog.h"
#include "tagmap.h"
#include "ui_fws_client_registry_dialog.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QSettings>
#include <QShortcut>

namespace {

// Settings keys for the window geometry, the column sizes and the last export and import paths.
const char GeometryKey[] = "ClientRegistryDialog/Geometry";
const char HeadersKey[] = "ClientRegistryDialog/Headers";
const char ExportKey[] = "ClientRegistryDialog/ExportFileName";
const char ImportKey[] = "ClientRegistryDialog/ImportFileName";

// Rows whose UserRole type is at least this count as sections; an entry row carries a lower value.
const int SectionType = 0xFF;

} // namespace

FWSClientRegistryDialog::FWSClientRegistryDialog(QWidget *parent)
    : QDialog(parent)
    , ui((initDeviceViewResources(), new Ui::FWSClientRegistryDialog))
{
    ui->setupUi(this);
    resize(800, 500);
    delegate = new RegistryDelegate(this);
    ui->m_view->setItemDelegate(delegate);
    connect(ui->m_view, QOverload<const QModelIndex &>::of(&RowTreeView::selectionChanged), this,
            &FWSClientRegistryDialog::onSelectionChanged);

    // The actions copy the buttons' icons and text and are added to the view; the shortcut context
    // below limits their keys to the view and its children.
    actNew = new QAction(ui->m_pb_new->icon(), ui->m_pb_new->text(), ui->m_view);
    actNew->setShortcut(QKeySequence(Qt::Key_Insert));
    actDelete = new QAction(ui->m_pb_delete->icon(), ui->m_pb_delete->text(), ui->m_view);
    actDelete->setShortcut(QKeySequence(QKeySequence::Delete));
    actDump = new QAction(QIcon(QStringLiteral(":/icons/i16_bug.png")), tr("Dump"), ui->m_view);
    for (QAction *action : {actNew, actDelete, actDump}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ui->m_view->addAction(action);
    }
    connect(actNew, &QAction::triggered, this, &FWSClientRegistryDialog::onNew);
    connect(actDelete, &QAction::triggered, this, &FWSClientRegistryDialog::onDelete);
    connect(actDump, &QAction::triggered, this, &FWSClientRegistryDialog::onDump);
    connect(ui->m_pb_new, &QPushButton::clicked, this, &FWSClientRegistryDialog::onNew);
    connect(ui->m_pb_delete, &QPushButton::clicked, this, &FWSClientRegistryDialog::onDelete);
    connect(ui->m_pb_export, &QPushButton::clicked, this, &FWSClientRegistryDialog::onExport);
    connect(ui->m_pb_import, &QPushButton::clicked, this, &FWSClientRegistryDialog::onImport);

    // An empty path only creates and initializes the tag map, and shows any errors it reported.
    mergeTagMap(QString());
    model = new RegistryModel(this);
    model->setTagMap(tags.get());
    model->rootLabel = tr("Config");
    ui->m_view->setModel(model);
    // Default widths for the tag and value columns, set before the saved header sizes are
    // restored.
    ui->m_view->header()->resizeSection(0, 250);
    ui->m_view->header()->resizeSection(1, 150);

    QSettings settings;
    Tools::restoreWidgetGeometry(this, settings.value(QLatin1String(GeometryKey)).toByteArray());
    Tools::restoreHeaderSizes(ui->m_view->header(), settings.value(QLatin1String(HeadersKey)).toByteArray());
    // An invalid index turns New and Delete off until something is selected.
    onSelectionChanged(QModelIndex());
}

FWSClientRegistryDialog::~FWSClientRegistryDialog()
{
    QSettings settings;
    settings.setValue(QLatin1String(GeometryKey), Tools::saveWidgetGeometry(this));
    settings.setValue(QLatin1String(HeadersKey), Tools::saveHeaderSizes(ui->m_view->header()));
    // The model and the view must not reach the image once it is closed.
    ui->m_view->setModel(nullptr);
    model->setRegistryHandle(nullptr);
    reg_close(handle);
}

void FWSClientRegistryDialog::mergeTagMap(const QString &path)
{
    // The map is created once; later calls merge more tags into the same map.
    if (!tags) {
        tags.reset(new TagMap);
        tags->initialize();
    }
    if (!path.isEmpty()) {
        // A directory is merged as a whole, anything else as a single file.
        if (QFileInfo(path).isDir())
            tags->mergeDirectory(path);
        else
            tags->mergeFile(path);
    }
    // All gathered errors are shown together, one per line.
    if (!tags->errors.isEmpty())
        QMessageBox::warning(this, windowTitle(),
                             QLatin1String("<P>") + tags->errors.join(QLatin1String("<BR>")) + QLatin1String("</P>"),
                             QMessageBox::Ok);
}

void FWSClientRegistryDialog::setup(FWSClientItem *device)
{
    client = device;
    if (!device)
        return;
    FWSPoolItem *pool = device->pool();
    // Any link may be missing; server then stays null and the upload signals are not connected.
    FWSState *state = pool ? pool->state() : nullptr;
    FWSStateModel *stateModel = state ? state->model() : nullptr;
    server = stateModel ? stateModel->server() : nullptr;
    info = device->info;
    registry = device->registry;

    connect(device, &QObject::destroyed, this, [this]() {
        // A running upload's progress dialog ends first, else it would wait
        // on, hidden, when this dialog closes.
        if (progress)
            progress->reject();
        close();
    });
    // Queued connections deliver the server's signals through the event loop, which the progress
    // dialog's exec keeps running during an upload.
    if (server) {
        connect(server, &FWSServer::clientRegistrySaveComplete, this,
                &FWSClientRegistryDialog::onClientRegistrySaveComplete, Qt::QueuedConnection);
        connect(server, &FWSServer::clientRegistrySaveError, this,
                &FWSClientRegistryDialog::onClientRegistrySaveError, Qt::QueuedConnection);
        connect(server, &FWSServer::clientRegistryProgress, this,
                &FWSClientRegistryDialog::onClientRegistryProgress, Qt::QueuedConnection);
    }
    const QStringList lines = info.formatted();
    ui->m_lbl_description1->setText(lines.value(0));
    ui->m_lbl_description2->setText(lines.value(1));

    // The model is detached before the old handle closes, so a repeated setup never leaves the
    // model on a closed handle.
    model->setRegistryHandle(nullptr);
    reg_close(handle);
    openRegistry(reg_open(registry.buffer(), FWSClientRegistry::Size));
}

void FWSClientRegistryDialog::openRegistry(registry_handle *opened)
{
    handle = opened;
    model->setRegistryHandle(handle);
    // Expands the root and its sections.
    ui->m_view->expandToDepth(1);
}

FWSClientRegistry FWSClientRegistryDialog::clientRegistry()
{
    // The used length is refreshed from the open handle so the returned image has the current
    // size; without a handle it keeps its last length.
    if (handle)
        registry.setUsedLength(reg_used_size(handle));
    return registry;
}

void FWSClientRegistryDialog::setNewEnabled(bool on)
{
    ui->m_pb_new->setEnabled(on);
    actNew->setEnabled(on);
}

void FWSClientRegistryDialog::setDeleteEnabled(bool on)
{
    ui->m_pb_delete->setEnabled(on);
    actDelete->setEnabled(on);
}

void FWSClientRegistryDialog::onSelectionChanged(const QModelIndex &index)
{
    // The type is read from column 0 of the row, whichever column was clicked.
    const QModelIndex row = index.sibling(index.row(), 0);
    const QVariant type = index.isValid() ? row.data(Qt::UserRole) : QVariant();
    const bool section = !type.isNull() && type.toInt() >= SectionType;
    // New stays off while "Add item" is open: it has one target at a time.
    setNewEnabled(section && !(newDialog && newDialog->isVisible()));
    // A section is empty when it has no first row carrying an entry.
    const bool empty = model->rowCount(row) == 0 || model->index(0, 0, row).data(Qt::UserRole).isNull();
    // An entry row enables Delete; a section enables it only when empty; a row without a type
    // enables neither button.
    setDeleteEnabled(!type.isNull() && (!section || empty));
}

void FWSClientRegistryDialog::onNew()
{
    // The item dialog is made once and reused; finished reports each time it closes.
    if (!newDialog) {
        newDialog = new RegistryNewItemDialog(this);
        connect(newDialog, &QDialog::finished, this, &FWSClientRegistryDialog::onNewDialogFinished);
        newDialog->initTags(tags.get());
    }
    // New stays off while the dialog is open; onNewDialogFinished turns it back on.
    setNewEnabled(false);
    newDialog->show();
}

void FWSClientRegistryDialog::onNewDialogFinished(int result)
{
    setNewEnabled(true);
    // A selected tag of 0 adds nothing.
    if (result != QDialog::Accepted || newDialog->selectedTag() == 0)
        return;
    const QModelIndex selected = ui->m_view->selectedItem();
    const QModelIndex row = selected.sibling(selected.row(), 0);
    const QVariant type = row.data(Qt::UserRole);
    if (type.isNull())
        return;
    // The new tag goes into the selected section, or into the section holding the selected entry.
    const QModelIndex section = type.toInt() == SectionType ? row : row.parent();
    const QModelIndex added = model->insertTag(section, newDialog->selectedTag());
    // When insertTag gives an invalid index, the current selection stays as it was.
    if (added.isValid())
        ui->m_view->setCurrentIndex(added);
}

void FWSClientRegistryDialog::onDelete()
{
    const QModelIndex selected = ui->m_view->selectedItem();
    if (!selected.isValid())
        return;
    const int column = selected.column();
    int row = selected.row();
    QModelIndex parent = selected.parent();
    // The row, column and parent were read before removal, because the selected index is no longer
    // valid afterwards.
    model->removeRows(row, 1, parent);

    // The row now in that place, else the section's last row, else the
    // section itself, tested again one level up.
    QModelIndex next;
    // For example, deleting the last of three rows selects the new last row, 1. Deleting a
    // section's only row finds no rows, climbs one level and selects the section itself at its own
    // row.
    for (;;) {
        const int rows = model->rowCount(parent);
        if (rows > row) {
            next = model->index(row, column, parent);
            break;
        }
        if (rows > 0) {
            next = model->index(rows - 1, column, parent);
            break;
        }
        // At the top level with nothing left, next stays invalid and the selection is cleared.
        if (!parent.isValid())
            break;
        row = parent.row();
        parent = parent.parent();
    }
    ui->m_view->setCurrentIndex(next);
    // The view may have moved the selection there already while the row was
    // still in the model, so the enabling is decided again now.
    onSelectionChanged(ui->m_view->selectedItem());
}

void FWSClientRegistryDialog::onDump()
{
    // The dump view is a child of this dialog, so it is destroyed with it, but it shows as its own
    // window and deletes itself when closed.
    auto *view = new DumpView(this, model->dump());
    view->setWindowFlags(Qt::Window);
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->setWindowTitle(QStringLiteral("Configuration dump for %1").arg(info.mac.toString(':')));
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), view);
    connect(escape, &QShortcut::activated, view, &QWidget::close);
    view->show();
}

QString FWSClientRegistryDialog::getXportFilter() const
{
    return ConfigFile::filter();
}

bool FWSClientRegistryDialog::decodeRegistryData(QByteArray *data) const
{
    return ConfigFile::decode(data);
}

void FWSClientRegistryDialog::onExport()
{
    const QString title = tr("Export Configuration");
    const QString path = QFileDialog::getSaveFileName(
        this, title, Tools::lastPath(QSettings(), QLatin1String(ExportKey), QString()), getXportFilter());
    if (path.isEmpty())
        return;
    // The path is remembered before writing, so a failed write still keeps it for next time.
    Tools::rememberPath(QLatin1String(ExportKey), path);
    QString error;
    if (!ConfigFile::write(path, handle, &error))
        QMessageBox::warning(this, title, error, QMessageBox::Ok);
}

void FWSClientRegistryDialog::onImport()
{
    const QString title = tr("Import Configuration");
    const QString path = QFileDialog::getOpenFileName(
        this, title, Tools::lastPath(QSettings(), QLatin1String(ImportKey), QString()), getXportFilter());
    if (path.isEmpty())
        return;
    Tools::rememberPath(QLatin1String(ImportKey), path);
    QByteArray bytes;
    QString error;
    if (!ConfigFile::read(path, &bytes, &error)) {
        QMessageBox::warning(this, title, error, QMessageBox::Ok);
        return;
    }
    // The model lets go of the handle before apply closes it; openRegistry then attaches the
    // reopened one.
    model->setRegistryHandle(nullptr);
    openRegistry(ConfigFile::apply(handle, &registry, bytes));
}

// True only while an upload's progress dialog exists, and only for this dialog's own device; other
// server signals are ignored.
bool FWSClientRegistryDialog::isThisDevice(FWSClientItem *device) const
{
    // The pointer may be stale; the MAC decides, read only from a device
    // that is still ours.
    return progress && device && client && device == client && client->info.mac == info.mac;
}

void FWSClientRegistryDialog::done(int result)
{
    // With the device gone, the dialog closes as rejected, with no question and no upload.
    if (!client) {
        QDialog::done(Rejected);
        return;
    }
    // Accepted uploads at once. Any other result closes right away when nothing changed or on
    // Discard, uploads on Save, and keeps the dialog open on Cancel.
    if (result != Accepted) {
        if (!model->isDirty()) {
            QDialog::done(result);
            return;
        }
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, windowTitle(), tr("There are unsaved changes. What do you want to do?"),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Discard) {
            QDialog::done(result);
            return;
        }
        if (answer != QMessageBox::Save)
            return;
    }

    auto *dialog = new QProgressDialog(tr("Saving configuration"), tr("Cancel"), 0, 100, this);
    dialog->setMinimumDuration(0);
    // Reaching 100 ends nothing; only the slots' accept or reject, Cancel or Escape end exec.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setValue(0);
    progress = dialog;
    // Cleared for each upload; the complete and error slots set it.
    transferEnded = false;
    if (server)
        server->saveClientRegistry(client, clientRegistry());
    // exec runs a nested event loop, in which the queued server signals arrive.
    const int outcome = dialog->exec();
    // Escape ends the progress dialog without its Cancel button; that too
    // stops the transfer.
    const bool cancelled = dialog->wasCanceled() || !transferEnded;
    delete dialog;
    // A completed or failed transfer sets transferEnded, so no abort is sent. For example, when
    // the device's destroyed handler rejects the progress dialog, transferEnded is still false and
    // the transfer is aborted by the stored MAC.
    if (cancelled && server)
        server->abortClientRegistryTransfer(info.mac);
    // Only a completed upload closes this dialog; after a failure or a cancel it stays open for
    // another try.
    if (outcome == Accepted)
        QDialog::done(Accepted);
}

void FWSClientRegistryDialog::onClientRegistryProgress(FWSClientItem *device, int percent)
{
    if (isThisDevice(device))
        progress->setValue(percent);
}

void FWSClientRegistryDialog::onClientRegistrySaveComplete(FWSClientItem *device)
{
    if (!isThisDevice(device))
        return;
    transferEnded = true;
    // accept ends exec with Accepted, so done then closes this dialog too.
    progress->accept();
}

void FWSClientRegistryDialog::onClientRegistrySaveError(FWSClientItem *device, const QString &message)
{
    if (!isThisDevice(device))
        return;
    transferEnded = true;
    // reject ends exec first, so the message shows over this dialog rather than the progress
    // dialog.
    progress->reject();
    QMessageBox::warning(this, windowTitle(), message, QMessageBox::Ok);
}
