/*
 * Runs the tag editor's main window: a tree view over an EditorModel, whose edits go through a
 * QUndoStack, plus the file commands, the code viewers and a messages dock. Open and reload read a
 * file through Parser and record a FileStamp. Save checks that stamp before writing WriterXml
 * output through SaveFile, then takes a fresh stamp of what was written. fileName, diskStamp and
 * displayName are shared by load, save and the title. The stack's clean state drives the "*" in
 * the title and the question whether unsaved edits may be discarded.
 */
#include "mtd16-editor-window.h"
#include "mtd16-editor-delegate.h"
#include "mtd16-editor-itemedit.h"
#include "mtd16-editor-model.h"
#include "mtd16-editor-resources.h"
#include "ui_mtd16-editor-window.h"

#include "mtd16-cheader.h"
#include "mtd16-cppenum.h"
#include "mtd16-cpplut.h"
#include "mtd16-csharp.h"
#include "mtd16-lua.h"
#include "mtd16-parser.h"
#include "mtd16-writer.h"

#include "allfiles.h"
#include "geometry.h"
#include "highlighter-c.h"
#include "highlighter-lua.h"
#include "lastpath.h"
#include "saved_state.h"
#include "savefile.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolTip>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>
#include <QtMath>

#include <sys/stat.h>

namespace MTD16 {

namespace {

// Settings keys. The two state keys and the tree header key are written with storeCheckedState and
// read with checkedState.
const char StateKey[] = "MTD16Editor/State";
const char GeometryKey[] = "MTD16Editor/Geometry";
const char TreeHeaderKey[] = "MTD16Editor/TreeHeader";
const char FixedFontKey[] = "MTD16Editor/FixedFont";
const char CommentFontKey[] = "MTD16Editor/CommentFont";
const char LastOpenPathKey[] = "MTD16Editor/LastOpenPath";
const char LastSaveAsPathKey[] = "MTD16Editor/LastSaveAsPath";

const int UndoLimit = 1000;
const int MessageBlockLimit = 1000;
// Lines of text the messages show when they first appear.
const int MessageDockLines = 6;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A fresh, empty tree: one item of type Root with no children.
Item *newRoot()
{
    Item *root = new Item;
    root->type = Root;
    return root;
}

// What has taken the place of a file at `path`: empty while it is a
// regular file or there is nothing (a new file is fine), else a name for it.
QString notAFile(const QString &path)
{
    struct stat st;
    // stat follows links. A path where stat fails, because nothing is there, counts as fine, like
    // a regular file.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || S_ISREG(st.st_mode))
        return QString();
    if (S_ISDIR(st.st_mode))
        return EditorWindow::tr("a folder");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return EditorWindow::tr("a device");
    if (S_ISFIFO(st.st_mode))
        return EditorWindow::tr("a named pipe");
    return EditorWindow::tr("a socket");
}

// A stored font text applies only when it is there and reads as a font.
bool storedFont(const QSettings &settings, const char *key, QFont *font)
{
    // An empty stored text leaves the font alone, so the model keeps its defaults.
    const QString text = settings.value(QLatin1String(key)).toString();
    return !text.isEmpty() && font->fromString(text);
}

} // namespace

EditorWindow::EditorWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui_MTD16EditorWindow)
{
    initEditorResources();
    ui->setupUi(this);
    model = new EditorModel(this);
    undoStack = new QUndoStack(this);
    // QUndoStack accepts an undo limit only while it is empty, so it is set before the model gets
    // the stack and its first tree. Past 1000 commands the oldest are dropped.
    undoStack->setUndoLimit(UndoLimit);
    model->setUndoStack(undoStack);
    model->setTags(newRoot());
    // The view gets the model only after the model holds a root, so it never shows a model without
    // a tree.
    ui->m_view->setModel(model);
    ui->m_view->setItemDelegate(new EditorDelegate(ui->m_view));

    connect(ui->m_act_open, &QAction::triggered, this, &EditorWindow::onOpen);
    connect(ui->m_act_save, &QAction::triggered, this, &EditorWindow::onSave);
    connect(ui->m_act_save_as, &QAction::triggered, this, &EditorWindow::onSaveAs);
    connect(ui->m_act_close, &QAction::triggered, this, &QWidget::close);
    connect(ui->m_act_insert_before, &QAction::triggered, this, &EditorWindow::onInsertBefore);
    connect(ui->m_act_insert_after, &QAction::triggered, this, &EditorWindow::onInsertAfter);
    connect(ui->m_act_add_bits, &QAction::triggered, this, &EditorWindow::onAddBits);
    connect(ui->m_act_add_enums, &QAction::triggered, this, &EditorWindow::onAddEnums);
    connect(ui->m_act_cut, &QAction::triggered, this, &EditorWindow::onCut);
    connect(ui->m_act_copy, &QAction::triggered, this, &EditorWindow::onCopy);
    connect(ui->m_act_paste, &QAction::triggered, this, &EditorWindow::onPaste);
    connect(ui->m_act_delete, &QAction::triggered, this, &EditorWindow::onDelete);
    connect(ui->m_act_new, &QAction::triggered, this, &EditorWindow::onNew);
    connect(ui->m_act_view_header, &QAction::triggered, this, &EditorWindow::onViewHeader);
    connect(ui->m_act_view_lua, &QAction::triggered, this, &EditorWindow::onViewLua);
    connect(ui->m_act_view_cpp, &QAction::triggered, this, &EditorWindow::onViewCpp);
    connect(ui->m_act_view_cpp_lut, &QAction::triggered, this, &EditorWindow::onViewCppLut);
    connect(ui->m_act_view_cs, &QAction::triggered, this, &EditorWindow::onViewCs);
    connect(ui->m_act_fixed_font, &QAction::triggered, this, &EditorWindow::onFixedFont);
    connect(ui->m_act_comment_font, &QAction::triggered, this, &EditorWindow::onCommentFont);
    connect(ui->m_view, &QTreeView::expanded, this, &EditorWindow::onExpanded);
    connect(ui->m_view, &QAbstractItemView::doubleClicked, this, &EditorWindow::onDoubleClicked);
    connect(ui->m_view, &RowTreeView::currentIndexChanged, this, &EditorWindow::updateActions);
    connect(ui->m_view, QOverload<const QModelIndex &>::of(&RowTreeView::selectionChanged), this,
            &EditorWindow::updateActions);
    connect(undoStack, &QUndoStack::cleanChanged, this, &EditorWindow::updateCleanState);
    connect(model, &EditorModel::undone, this, &EditorWindow::setCurrentItem);
    connect(model, &EditorModel::refused, this, &EditorWindow::message);
    connect(ui->m_wdg_file_changed, &FileChangedWidget::reloadClicked, this, &EditorWindow::onReloadClicked);

    setWindowIcon(QIcon(QStringLiteral(":/icons/i16_table_edit.png")));
    Tools::placeFirstStart(this, QSize(800, 500));
    ui->m_view->header()->resizeSection(EditorModel::NameColumn, 250);
    ui->m_view->header()->resizeSection(EditorModel::TagColumn, 60);
    ui->m_wdg_file_changed->hide();

    // The docks are created before the undo actions, which use the undo dock's toggle action.
    // restoreSettings comes after both, because restoreState finds docks by their object names.
    createDocks();
    createUndoActions();
    restoreSettings();
    updateActions();
}

EditorWindow::~EditorWindow()
{
    // The stack, deleted with the children, reports its clean state once more.
    undoStack->disconnect(this);
    delete ui;
    delete model;
}

void EditorWindow::createDocks()
{
    undoDock = new QDockWidget(tr("Undo History"), this);
    undoDock->setObjectName(QStringLiteral("UndoDock"));
    undoDock->setWidget(new QUndoView(undoStack, undoDock));
    addDockWidget(Qt::RightDockWidgetArea, undoDock);
    // Starts floating and hidden. A layout from restoreSettings may then put it elsewhere.
    undoDock->setFloating(true);
    undoDock->hide();

    messageDock = new QDockWidget(tr("Messages"), this);
    messageDock->setObjectName(QStringLiteral("MessageDock"));
    messages = new QTextEdit(messageDock);
    messages->setReadOnly(true);
    // Keeps at most 1000 paragraphs; older ones drop off the top.
    messages->document()->setMaximumBlockCount(MessageBlockLimit);
    QTextBlockFormat paragraph;
    paragraph.setTopMargin(0);
    paragraph.setBottomMargin(0);
    // Zero margins on the first block. insertBlock gives each new block the current block's
    // format, so every message line inherits them and the lines sit without gaps.
    messages->textCursor().setBlockFormat(paragraph);
    messageDock->setWidget(messages);
    addDockWidget(Qt::BottomDockWidgetArea, messageDock);
    messageDock->hide();
}

void EditorWindow::createUndoActions()
{
    QAction *undo = undoStack->createUndoAction(this, QString());
    undo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    undo->setIcon(QIcon(QStringLiteral(":/icons/i16_undo.png")));
    QAction *redo = undoStack->createRedoAction(this, QString());
    redo->setShortcut(QKeySequence(QStringLiteral("Ctrl+Y")));
    redo->setIcon(QIcon(QStringLiteral(":/icons/i16_redo.png")));
    // Undo and redo go just above the insert actions, with a separator below them.
    ui->m_menu_edit->insertAction(ui->m_act_insert_before, undo);
    ui->m_menu_edit->insertAction(ui->m_act_insert_before, redo);
    ui->m_menu_edit->insertSeparator(ui->m_act_insert_before);

    // The toggle action shows or hides the undo dock and tracks whether it is visible.
    QAction *history = undoDock->toggleViewAction();
    history->setIcon(QIcon(QStringLiteral(":/icons/i16_undo_history.png")));
    ui->m_menu_view->insertAction(ui->m_act_fixed_font, history);
    ui->m_menu_view->insertSeparator(ui->m_act_fixed_font);
}

void EditorWindow::restoreSettings()
{
    QSettings settings;
    // layoutRestored records whether a stored layout applied. showMessageDock sizes the dock
    // itself only when none did. Version 0 matches saveState(0) in closeEvent.
    layoutRestored = restoreState(Tools::checkedState(settings, QLatin1String(StateKey)), 0);
    Tools::restoreWidgetGeometry(this, settings.value(QLatin1String(GeometryKey)).toByteArray());
    ui->m_view->header()->restoreState(Tools::checkedState(settings, QLatin1String(TreeHeaderKey)));
    QFont font;
    if (storedFont(settings, FixedFontKey, &font))
        model->setFixedFont(font);
    if (storedFont(settings, CommentFontKey, &font))
        model->setCommentFont(font);
}

// ------------------------------------------------------------ loading

void EditorWindow::initialize(const QString &path, const QString &name)
{
    // With no path given, the last opened file is loaded again. When loading fails, the empty root
    // from the constructor stays and fileName stays empty, so Save will ask for a name.
    QString file = path;
    if (file.isEmpty())
        file = QSettings().value(QLatin1String(LastOpenPathKey)).toString();
    displayName = !name.isEmpty() ? name : QFileInfo(file).fileName();
    if (!file.isEmpty()) {
        FileStamp stamp;
        if (Item *tree = loadDefinitionFile(file, &stamp)) {
            model->setTags(tree);
            takeFile(file, stamp);
        }
    }
    updateCleanState();
}

Item *EditorWindow::loadDefinitionFile(const QString &path, FileStamp *stamp)
{
    // Stamped before the parse and checked after it, so that the stamp is
    // of what was read; a file that changed meanwhile makes the next save ask.
    *stamp = FileStamp::read(path);
    Parser parser;
    parser.parse(path);
    if (!parser.warnings.isEmpty())
        message(parser.warnings);
    // Released from the parser so the tree outlives it; the caller receives it.
    Item *tree = parser.root.release();
    if (!tree) {
        // The reader names only a file that it opened.
        const QString text = parser.fileName.isEmpty()
            ? tr("Error: Failed to open input file %1.").arg(native(path))
            : parser.formatError();
        QMessageBox::critical(this, windowTitle(), text, QMessageBox::Close);
    } else if (stamp->check(path) != FileStamp::Unchanged) {
        *stamp = FileStamp();
    }
    return tree;
}

// The file that Save writes from now on, as it is on disk; watched afresh,
// so that a bar about an earlier state of it goes.
void EditorWindow::takeFile(const QString &path, const FileStamp &stamp)
{
    fileName = path;
    diskStamp = stamp;
    ui->m_wdg_file_changed->rewatchFile(path);
}

QString EditorWindow::fileFilter() const
{
    // Yields "MTD16 Definition Files (*.mtdef);;" followed by the all-files filter.
    return tr("MTD16 Definition Files") + QLatin1String(" (*.mtdef);;") + Tools::allFilesFilter();
}

void EditorWindow::onOpen()
{
    // Unsaved edits are settled first, with Save, Discard or Cancel, before any file is chosen.
    if (!canDiscard())
        return;
    const QString path = QFileDialog::getOpenFileName(this, tr("Open MTD16 definitions"),
                                                      Tools::lastPath(QLatin1String(LastOpenPathKey)), fileFilter());
    if (path.isEmpty())
        return;
    // Stored before loading, so that a file that fails is offered again.
    Tools::rememberPath(QLatin1String(LastOpenPathKey), path);
    FileStamp stamp;
    Item *tree = loadDefinitionFile(path, &stamp);
    // On failure the tree, file name and title shown before all stay as they were.
    if (!tree)
        return;
    model->setTags(tree);
    takeFile(path, stamp);
    displayName = QFileInfo(path).fileName();
    updateCleanState();
    // Emitted only after the model, file and title have been updated.
    emit opened(model->root(), path);
}

void EditorWindow::onReloadClicked()
{
    reload(ui->m_wdg_file_changed->watchedFile());
}

// The file's tree in place of the one shown, as one undo step, so that the
// tree shown before can be brought back; the file name stays.
bool EditorWindow::reload(const QString &path)
{
    FileStamp stamp;
    Item *tree = loadDefinitionFile(path, &stamp);
    if (!tree) {
        // The change it was about is still there.
        ui->m_wdg_file_changed->fileChanged(QFileInfo(path).fileName());
        return false;
    }
    model->undoableSetTags(tree, ui->m_view->currentIndex());
    // Marks the reloaded tree as matching the disk, so the title loses its "*" and closing does
    // not ask. Undoing the reload moves the stack off its clean index again, which marks the
    // earlier edits as unsaved.
    undoStack->setClean();
    takeFile(path, stamp);
    emit opened(model->root(), path);
    return true;
}

// ------------------------------------------------------------- saving

bool EditorWindow::save(const QString &path)
{
    if (!mayOverwrite(path))
        return false;
    // The editor's own write is no outside change.
    const QString watched = ui->m_wdg_file_changed->watchedFile();
    ui->m_wdg_file_changed->watchFile(QString());
    QByteArray text;
    QString warning;
    if (!writeFile(path, &text, &warning)) {
        ui->m_wdg_file_changed->watchFile(watched);
        return false;
    }
    undoStack->setClean();
    // The stamp is of the bytes just written, so only a later outside change makes the next save
    // ask.
    takeFile(path, FileStamp::written(path, text));
    popupMessage(tr("Saved to %1").arg(native(path)));
    emit saved(model->root(), path);
    // Saved all the same; only the previous version is not kept.
    if (!warning.isEmpty())
        error(warning);
    return true;
}

// Whether a save may replace the file at `path`. Someone else's version of
// the file loaded or last saved is not replaced without asking: Overwrite
// goes on (their version becomes the ".bak"), Reload shows theirs in place
// of the edits, Cancel leaves both. A removed file is written back unasked,
// as there is nothing to lose; another file is the save dialog's business.
// Where a folder, device or pipe has taken the file's place there is no
// version to keep as ".bak" nor a file to replace: nothing is written.
bool EditorWindow::mayOverwrite(const QString &path)
{
    // A save to another path, or of a tree that has no file yet, goes ahead here.
    if (fileName.isEmpty() || QFileInfo(path).absoluteFilePath() != QFileInfo(fileName).absoluteFilePath())
        return true;
    const QString other = notAFile(path);
    if (!other.isEmpty()) {
        error(tr("%1 is no longer a file: %2 has taken its place. Nothing was saved.").arg(native(path), other));
        return false;
    }
    // Only a Changed stamp leads to the question; every other result writes unasked.
    if (diskStamp.check(path) != FileStamp::Changed)
        return true;
    const QString name = QFileInfo(path).fileName();
    QMessageBox box(QMessageBox::Warning, windowTitle(),
                    tr("The file %1 has been changed outside this application since it was loaded or last saved.")
                        .arg(name),
                    QMessageBox::NoButton, this);
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(tr("Overwrite saves your version and keeps the one on disk as %1. Reload shows the "
                              "version on disk in place of yours (Undo brings yours back). Cancel saves nothing.")
                               .arg(name + QLatin1String(".bak")));
    QPushButton *overwrite = box.addButton(tr("Overwrite"), QMessageBox::AcceptRole);
    QPushButton *reloadButton = box.addButton(tr("Reload"), QMessageBox::DestructiveRole);
    QPushButton *cancel = box.addButton(QMessageBox::Cancel);
    // Cancel is both default and escape button, so Enter or Esc saves nothing.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite)
        return true;
    // Reload swaps in the disk version, but this save still returns false, so nothing is written.
    if (box.clickedButton() == reloadButton)
        reload(fileName);
    return false;
}

// The file is written whole or not at all: the new text goes to a
// temporary file, the previous file stays as ".bak" (a second name of it),
// and one rename puts the new file in place, so that the path always names
// a complete file. `content` receives what was written, `warning` what
// became of the backup where it could not be kept.
bool EditorWindow::writeFile(const QString &path, QByteArray *content, QString *warning)
{
    SaveFile out(path);
    // Failures name the file saved: the temporary file is gone by then.
    const QString name = native(path);
    WriterXml writer;
    // Encoded before the file is opened, so a tree that cannot be encoded leaves the disk
    // untouched. Empty output means failure.
    const QByteArray text = writer.encode(model->root());
    if (text.isEmpty()) {
        error(tr("Failed to write output file %1: %2.").arg(name, writer.formatError()));
        return false;
    }
    out.setBackup(true);
    out.setWaitForReader(false);
    if (!out.open(QIODevice::WriteOnly)) {
        error(tr("Failed to open output file %1: %2.").arg(name, out.failureReason()));
        return false;
    }
    if (!out.writeAll(text)) {
        error(tr("Failed to write output file %1: %2.").arg(name, out.failureReason()));
        return false;
    }
    if (out.commit()) {
        *content = text;
        *warning = out.warningString();
        return true;
    }
    // Each failed step names the paths it involves, such as the backup, or the temporary and final
    // names of a rename.
    switch (out.failedStep()) {
    case SaveFile::RemoveBackupStep:
        error(tr("Could not delete old backup %1: %2").arg(native(out.backupPath()), out.failureReason()));
        break;
    case SaveFile::RenameStep:
        error(tr("Could not rename %1 to %2: %3")
                  .arg(native(out.temporaryPath()), native(out.finalPath()), out.failureReason()));
        break;
    case SaveFile::WriteStep:
        error(tr("Failed to write output file %1: %2.").arg(name, out.failureReason()));
        break;
    default:
        error(out.errorString());
        break;
    }
    return false;
}

// Save with the window's file; a tree that has none is saved as.
bool EditorWindow::saveToFile()
{
    // With no file yet the user picks a path, so a cancelled dialog also returns false.
    return fileName.isEmpty() ? saveAs() : save(fileName);
}

bool EditorWindow::saveAs()
{
    const QString path = QFileDialog::getSaveFileName(this, tr("Save MTD16 definitions"),
                                                      Tools::lastPath(QLatin1String(LastSaveAsPathKey)), fileFilter());
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return false;
    Tools::rememberPath(QLatin1String(LastSaveAsPathKey), path);
    if (!save(path))
        return false;
    // The title changes only after a successful save. Before that, mayOverwrite has let a new path
    // through, since the save dialog already asked about replacing a file there.
    displayName = QFileInfo(path).fileName();
    updateCleanState();
    return true;
}

void EditorWindow::onSave()
{
    saveToFile();
}

void EditorWindow::onSaveAs()
{
    saveAs();
}

bool EditorWindow::canDiscard()
{
    if (undoStack->isClean())
        return true;
    const QMessageBox::StandardButton answer = QMessageBox::question(
        this, windowTitle(), tr("There are unsaved changes. What do you want to do?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    switch (answer) {
    case QMessageBox::Discard:
        return true;
    case QMessageBox::Save:
        // The result is that of the save, so a failed or cancelled save keeps the edits and stops
        // the caller.
        return saveToFile();
    default:
        return false;
    }
}

// ------------------------------------------------- window and its state

void EditorWindow::closeEvent(QCloseEvent *event)
{
    QSettings settings;
    // Layout and geometry are stored before the question, so they are kept even when the close is
    // cancelled.
    settings.setValue(QLatin1String(GeometryKey), Tools::saveWidgetGeometry(this));
    Tools::storeCheckedState(settings, QLatin1String(StateKey), saveState(0));
    Tools::storeCheckedState(settings, QLatin1String(TreeHeaderKey), ui->m_view->header()->saveState());
    if (canDiscard())
        event->accept();
    else
        event->ignore();
}

// Floating docks are windows of their own; they follow this one.
void EditorWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    for (auto dock : { std::make_pair(undoDock, &undoDockHiddenWithWindow),
                       std::make_pair(messageDock, &messageDockHiddenWithWindow) }) {
        // Only floating, visible docks are hidden, and each one is flagged so that showEvent
        // brings back exactly those.
        if (dock.first->isFloating() && dock.first->isVisible()) {
            dock.first->hide();
            *dock.second = true;
        }
    }
}

void EditorWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    for (auto dock : { std::make_pair(undoDock, &undoDockHiddenWithWindow),
                       std::make_pair(messageDock, &messageDockHiddenWithWindow) }) {
        if (*dock.second) {
            // showNormal also brings a minimized floating dock back.
            dock.first->showNormal();
            *dock.second = false;
        }
    }
}

void EditorWindow::updateCleanState()
{
    // For example, a displayName of "a.mtdef" with unsaved edits gives the title "a.mtdef * [MTD16
    // tag editor]". With no name the title starts at the "*" or the bracket.
    QString title;
    if (!displayName.isEmpty())
        title = displayName + QLatin1Char(' ');
    if (!undoStack->isClean())
        title += QLatin1String("* ");
    title += QLatin1Char('[') + tr("MTD16 tag editor") + QLatin1Char(']');
    setWindowTitle(title);
}

void EditorWindow::updateActions()
{
    const bool current = ui->m_view->currentIndex().isValid();
    const Item *root = model->root();
    const bool empty = !root || root->children.isEmpty();
    // These actions work on the current row, so they need one.
    for (QAction *action : { ui->m_act_delete, ui->m_act_cut, ui->m_act_copy, ui->m_act_paste,
                             ui->m_act_add_bits, ui->m_act_add_enums })
        action->setEnabled(current);
    // Inserting also works on an empty tree, so the first row can be added with nothing selected.
    ui->m_act_insert_before->setEnabled(current || empty);
    ui->m_act_insert_after->setEnabled(current || empty);
}

void EditorWindow::setCurrentItem(const QModelIndex &index)
{
    // The index becomes current and the only selected one.
    ui->m_view->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// ------------------------------------------------------------ editing

void EditorWindow::insertNewRow(bool before)
{
    const Item *root = model->root();
    if (!root)
        return;
    QModelIndex selected = ui->m_view->selectedItem();
    // With nothing selected, before falls back to the first top-level row and after to the last
    // one.
    if (!selected.isValid() && !root->children.isEmpty())
        selected = model->index(before ? 0 : root->children.size() - 1, 0);
    int row = 0;
    QModelIndex parent;
    if (selected.isValid()) {
        // Column 0 is used, because the row and its children are addressed through it.
        selected = selected.sibling(selected.row(), 0);
        const Item *item = model->index2item(selected);
        // A list takes the new row as its first or last child. Any other item gets a sibling: for
        // a selected row 2, before inserts at row 2 and after at row 3. An empty tree gets row 0
        // at the top level.
        if (isList(item)) {
            parent = selected;
            row = before ? 0 : item->children.size();
        } else {
            parent = selected.parent();
            row = before ? selected.row() : selected.row() + 1;
        }
    }
    const QModelIndex inserted = model->insertRow(row, parent, nullptr);
    if (inserted.isValid())
        setCurrentItem(inserted);
}

void EditorWindow::onInsertAfter()
{
    insertNewRow(false);
}

void EditorWindow::onInsertBefore()
{
    const Item *root = model->root();
    // On an empty tree both directions insert at row 0 at the top level, so passing false there
    // changes nothing.
    insertNewRow(root && !root->children.isEmpty());
}

void EditorWindow::addList(ItemType type)
{
    const QModelIndex selected = ui->m_view->selectedItem();
    // Bits and enums lists are added to a selected row only.
    if (!selected.isValid())
        return;
    const QModelIndex list = model->insertList(selected, type);
    if (list.isValid())
        setCurrentItem(list);
}

void EditorWindow::onAddBits()
{
    addList(Bits);
}

void EditorWindow::onAddEnums()
{
    addList(Enums);
}

void EditorWindow::onDelete()
{
    const QModelIndex selected = ui->m_view->selectedItem();
    if (selected.isValid()) {
        const int row = selected.row();
        const QModelIndex parent = selected.parent();
        if (model->removeRow(row, parent))
            setCurrentItem(model->index(row, 0, parent));
    }
    // Updated because the current row may be gone, and the tree may now be empty.
    updateActions();
}

void EditorWindow::onCut()
{
    if (QMimeData *mime = model->cut(ui->m_view->selectedItem()))
        QApplication::clipboard()->setMimeData(mime);
    updateActions();
}

void EditorWindow::onCopy()
{
    if (QMimeData *mime = model->copy(ui->m_view->selectedItem()))
        QApplication::clipboard()->setMimeData(mime);
}

void EditorWindow::onPaste()
{
    const QModelIndex selected = ui->m_view->selectedItem();
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!selected.isValid() || !mime)
        return;
    const QModelIndex pasted = model->paste(selected, mime);
    if (!pasted.isValid())
        return;
    setCurrentItem(pasted);
    const QModelIndex parent = pasted.parent();
    const Item *parentItem = parent.isValid() ? model->index2item(parent) : nullptr;
    // A row pasted under a Tag entry has that entry expanded, so the pasted row is visible.
    if (parentItem && parentItem->type == Tag)
        ui->m_view->expand(parent);
}

void EditorWindow::onNew()
{
    // Clears the tree as an undoable step, without asking about unsaved edits. fileName is kept,
    // so a later Save writes the cleared tree to the same file.
    model->undoableClear(ui->m_view->currentIndex());
}

void EditorWindow::onExpanded(const QModelIndex &index)
{
    // Only a top-level row's expansion counts, and it also expands each of that row's direct
    // children.
    if (index.parent().isValid())
        return;
    const int rows = model->rowCount(index);
    for (int row = 0; row < rows; ++row)
        ui->m_view->expand(model->index(row, 0, index));
}

void EditorWindow::onDoubleClicked(const QModelIndex &index)
{
    const Item *item = index.isValid() ? model->index2item(index) : nullptr;
    // Comment and newline lines, and items that are no entry, open no dialog.
    if (!isEntry(item) || item->isComment() || item->isNewline())
        return;
    EditorItemEditDialog dialog(this);
    dialog.setData(item);
    // Each apply from the modal dialog goes to onApplyItem, which passes the data to the model.
    connect(&dialog, &EditorItemEditDialog::apply, this, &EditorWindow::onApplyItem);
    dialog.exec();
}

void EditorWindow::onApplyItem(const Item *item, ItemData data)
{
    // item2index takes a non-const pointer, hence the cast.
    model->setItemData(model->item2index(const_cast<Item *>(item)), data);
}

// ------------------------------------------------------------- viewers

template <class Generator>
void EditorWindow::viewGenerated(const QString &title, QSyntaxHighlighter *highlighter)
{
    Generator generator;
    const QByteArray text = generator.encode(model->root());
    // With no viewer to own it, the highlighter is deleted here. Empty text without an error still
    // opens an empty viewer.
    if (text.isEmpty() && !generator.formatError().isEmpty()) {
        delete highlighter;
        error(generator.formatError());
        return;
    }
    createViewer(QString::fromUtf8(text), highlighter, title);
}

void EditorWindow::onViewHeader()
{
    viewGenerated<WriterHeader>(tr("MTD16 generated header"), new HighlighterC);
}

void EditorWindow::onViewLua()
{
    viewGenerated<WriterLua>(tr("MTD16 generated Lua"), new HighlighterLua);
}

void EditorWindow::onViewCpp()
{
    viewGenerated<WriterCpp>(tr("MTD16 generated C++"), nullptr);
}

void EditorWindow::onViewCppLut()
{
    viewGenerated<WriterCppLut>(tr("MTD16 generated C++ Lookup Tables"), nullptr);
}

void EditorWindow::onViewCs()
{
    viewGenerated<WriterCs>(tr("MTD16 generated C#"), nullptr);
}

void EditorWindow::createViewer(const QString &text, QSyntaxHighlighter *highlighter, const QString &title)
{
    QDialog *viewer = new QDialog(this);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowTitle(title);
    QPlainTextEdit *view = new QPlainTextEdit(viewer);
    view->setReadOnly(true);
    view->setLineWrapMode(QPlainTextEdit::NoWrap);
    view->setFont(model->fixedFont());
    view->setPlainText(text);
    if (highlighter) {
        // Parented to the view, so it is deleted with the viewer, which WA_DeleteOnClose deletes
        // on close.
        highlighter->setParent(view);
        highlighter->setDocument(view->document());
    }
    QVBoxLayout *layout = new QVBoxLayout(viewer);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    const QFontMetrics metrics(model->fixedFont());
    viewer->resize(80 * metrics.horizontalAdvance(QLatin1Char('M')) + 64, 25 * metrics.lineSpacing() + 16);
    viewer->show();
}

// --------------------------------------------------------------- fonts

void EditorWindow::onFixedFont()
{
    chooseFont(model->fixedFont(), tr("Chose font for code"), FixedFontKey, &EditorModel::setFixedFont);
}

void EditorWindow::onCommentFont()
{
    chooseFont(model->commentFont(), tr("Chose font for comments"), CommentFontKey, &EditorModel::setCommentFont);
}

void EditorWindow::chooseFont(const QFont &current, const QString &title, const char *key,
                              void (EditorModel::*apply)(const QFont &))
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, current, this, title);
    // A cancelled dialog changes neither the model nor the settings.
    if (!ok)
        return;
    (model->*apply)(font);
    // Stored as QFont::toString, which storedFont reads back at the next start.
    QSettings().setValue(QLatin1String(key), font.toString());
}

// ------------------------------------------------------------ messages

void EditorWindow::message(const QString &text)
{
    showMessageDock();
    // Plain text: messages quote names and elements from files.
    QTextCursor cursor(messages->document());
    cursor.movePosition(QTextCursor::End);
    // A new paragraph for every message but the first, so the log starts without an empty line.
    if (!messages->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text);
    messages->ensureCursorVisible();
}

// The first time, without a stored layout to size it, the dock gets room
// for a few lines, whatever the layout would give a dock it never showed.
void EditorWindow::showMessageDock()
{
    messageDock->setVisible(true);
    // A floating dock is also brought back from being minimized.
    if (messageDock->isFloating())
        messageDock->showNormal();
    // The sizing below runs only on the first call. Afterwards the dock keeps whatever height it
    // has.
    if (messageDockShown)
        return;
    messageDockShown = true;
    if (layoutRestored || messageDock->isFloating())
        return;
    const int frame = messages->frameWidth() + qCeil(messages->document()->documentMargin());
    // chrome is the dock's height hint minus that of its text edit, which covers the title bar.
    // With chrome 20, a frame of 1 + 4 = 5 and a line spacing of 17, the height comes to 20 + 10 +
    // 6 × 17 = 132.
    const int chrome = messageDock->sizeHint().height() - messages->sizeHint().height();
    const int height = chrome + 2 * frame + MessageDockLines * messages->fontMetrics().lineSpacing();
    resizeDocks({ messageDock }, { height }, Qt::Vertical);
}

void EditorWindow::error(const QString &text)
{
    message(text);
    // Errors go both to the messages log and into a warning box.
    QMessageBox::warning(this, windowTitle(), text, QMessageBox::Ok);
}

void EditorWindow::popupMessage(const QString &text)
{
    QWidget *widget = focusWidget();
    if (!widget)
        widget = ui->m_view;
    // A tooltip still showing is hidden first, so empty text only hides it.
    QToolTip::hideText();
    if (!text.isEmpty())
        QToolTip::showText(widget->mapToGlobal(QPoint(0, widget->height() - 16)), text, widget,
                           widget->rect().adjusted(-16, -16, 16, 16));
}

} // namespace MTD16
