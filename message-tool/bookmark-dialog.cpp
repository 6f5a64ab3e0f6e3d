/*
 * Edits a BookmarkModel's list of QAction bookmarks. A selection in the list view loads one action
 * into the edit fields through setEdit, any edit marks the dialog as modified, and Apply copies
 * the fields back into the action and reports it to the model. While edits are unapplied, the list
 * and the new, delete and move buttons are disabled, so the selection cannot leave the edited
 * bookmark. m_busy suppresses edit and selection handling while the dialog fills its own fields.
 * The message text is parsed with MTD16::MessageParser on every change, and the failing span is
 * underlined through m_errorCursor.
 */
#include "bookmark-dialog.h"
#include "ui_bookmark-dialog.h"

#include "bookmark-model.h"
#include "icon-image.h"
#include "message-tool-resources.h"
#include "style-settings.h"

#include "allfiles.h"
#include "lastpath.h"
#include "mtd16-message-parser.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTextCharFormat>
#include <QUrl>

namespace {

const char LastIconPathKey[] = "Bookmarks/LastIconPath";
const char TickImage[] = ":/icons/i16_tick.png";
const char CrossImage[] = ":/icons/i16_cross.png";

} // namespace

// m_busy starts true, so signals fired while the form is built count as no edit; the
// setEdit(nullptr) call at the end leaves the editor empty and disabled and clears m_busy.
BookmarkDialog::BookmarkDialog(QWidget *parent)
    : QDialog(parent), m_ui(new Ui::BookmarkDialog)
{
    initMessageToolResources();
    m_ui->setupUi(this);

    // The text field has two receivers: one marks the bookmark as modified, the other keeps the
    // tooltip placeholder equal to the text.
    connect(m_ui->m_le_text, &QLineEdit::textChanged, this, &BookmarkDialog::onEdited);
    connect(m_ui->m_le_text, &QLineEdit::textChanged, this, &BookmarkDialog::onTextChanged);
    connect(m_ui->m_le_tooltip, &QLineEdit::textChanged, this, &BookmarkDialog::onEdited);
    connect(m_ui->m_ksq_shortcut, &QtKeySequenceEdit::keySequenceChanged, this, &BookmarkDialog::onEdited);
    connect(m_ui->m_te_message, &QPlainTextEdit::textChanged, this, &BookmarkDialog::onMessageChanged);
    connect(m_ui->m_pb_apply, &QPushButton::clicked, this, &BookmarkDialog::onApply);
    connect(m_ui->m_pb_revert, &QPushButton::clicked, this, &BookmarkDialog::onRevert);
    connect(m_ui->m_pb_icon, &QToolButton::clicked, this, &BookmarkDialog::onIcon);
    connect(m_ui->m_pb_up, &QToolButton::clicked, this, &BookmarkDialog::onUp);
    connect(m_ui->m_pb_down, &QToolButton::clicked, this, &BookmarkDialog::onDown);
    connect(m_ui->m_pb_new, &QToolButton::clicked, this, &BookmarkDialog::onNew);
    connect(m_ui->m_pb_delete, &QToolButton::clicked, this, &BookmarkDialog::onDelete);

    setEdit(nullptr);
}

BookmarkDialog::~BookmarkDialog()
{
    delete m_ui;
}

void BookmarkDialog::setModel(BookmarkModel *model)
{
    // Connections in both directions are cut, so a replaced model neither reaches this dialog nor
    // receives its signals twice once it is set again.
    if (m_model) {
        disconnect(m_model, nullptr, this, nullptr);
        disconnect(this, nullptr, m_model, nullptr);
    }
    // The selection model is taken before setModel, because the view installs a new one and the
    // old one must be disconnected and deleted here.
    QItemSelectionModel *oldSelection = m_ui->m_lv_bookmarks->selectionModel();
    if (oldSelection)
        disconnect(oldSelection, nullptr, this, nullptr);

    m_model = model;
    if (model) {
        connect(model, &BookmarkModel::bookmarksChanged, this, &BookmarkDialog::bookmarksChanged);
        // After the model reports a change, the editor is reloaded from whatever row is now
        // selected.
        connect(model, &BookmarkModel::bookmarksChanged, this, &BookmarkDialog::onUpdateSelection);
        connect(model, &BookmarkModel::selectIndex, this, &BookmarkDialog::onSelectIndex);
    }
    m_ui->m_lv_bookmarks->setModel(model);
    // The view makes a new selection model for each model and leaves the
    // old one to its owner.
    if (oldSelection && oldSelection != m_ui->m_lv_bookmarks->selectionModel())
        delete oldSelection;
    if (QItemSelectionModel *selection = m_ui->m_lv_bookmarks->selectionModel())
        connect(selection, &QItemSelectionModel::selectionChanged, this, &BookmarkDialog::onUpdateSelection);

    // The bookmark in the editor may belong to the list being replaced.
    setEdit(nullptr);
}

void BookmarkDialog::setStyle(const StyleSettings &style)
{
    m_ui->m_te_message->setFont(style.codeFont);
}

void BookmarkDialog::setNameTable(NameTable table)
{
    m_nameTable = std::move(table);
}

void BookmarkDialog::setEdit(QAction *action)
{
    m_action = action;
    // Filling the fields fires textChanged and keySequenceChanged; m_busy makes onEdited ignore
    // them, so a freshly loaded bookmark is not marked as modified.
    m_busy = true;

    if (action) {
        m_ui->m_le_text->setText(action->text());
        const QString tip = action->toolTip();
        // A tooltip equal to the text is shown as an empty field; the placeholder then shows the
        // text instead.
        m_ui->m_le_tooltip->setText(tip == action->text() ? QString() : tip);
        m_ui->m_pb_icon->setIcon(action->icon());
        m_ui->m_ksq_shortcut->setKeySequence(action->shortcut());
        m_ui->m_te_message->setPlainText(action->data().toString());
        m_ui->m_grp_edit->setEnabled(true);
    } else {
        m_ui->m_le_text->clear();
        m_ui->m_le_tooltip->clear();
        m_ui->m_pb_icon->setIcon(QIcon());
        m_ui->m_te_message->clear();
        m_ui->m_grp_edit->setEnabled(false);
        m_ui->m_ksq_shortcut->clearShortcut();
    }

    setModified(false);
    m_busy = false;
    // This runs after m_busy is cleared, because updateSpellCheck does nothing while busy.
    updateSpellCheck();
}

void BookmarkDialog::setModified(bool modified)
{
    // Enables the buttons from the selected row and the row count. With 3 rows and row 0 selected,
    // Up is off, while Down (0 < 2) and Delete are on; with row 2 selected, Down is off; with no
    // selection (row -1), only New is on.
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    const int count = m_model ? m_model->rowCount() : 0;

    m_ui->m_pb_revert->setEnabled(modified);
    m_ui->m_pb_apply->setEnabled(modified);
    // The list is locked while modified, so that picking another row cannot silently discard the
    // edits through setEdit.
    m_ui->m_lv_bookmarks->setEnabled(!modified);
    m_ui->m_pb_up->setEnabled(!modified && count >= 2 && row >= 1);
    m_ui->m_pb_down->setEnabled(!modified && row >= 0 && row < count - 1);
    m_ui->m_pb_delete->setEnabled(!modified && row >= 0);
    m_ui->m_pb_new->setEnabled(!modified);
}

QModelIndex BookmarkDialog::currentIndex() const
{
    QItemSelectionModel *selection = m_ui->m_lv_bookmarks->selectionModel();
    if (!m_model || !selection)
        return QModelIndex();
    // Only the first selected row counts. An index from another model, or one past the current row
    // count, is treated as no selection; this guards against stale indexes after a model swap or a
    // removal.
    const QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty())
        return QModelIndex();
    const QModelIndex first = rows.first();
    if (first.model() != m_model || first.row() < 0 || first.row() >= m_model->rowCount())
        return QModelIndex();
    return first;
}

void BookmarkDialog::onUpdateSelection()
{
    // Selection changes that the dialog causes itself while busy do not reload the editor.
    if (m_busy)
        return;
    setEdit(m_model ? m_model->index2action(currentIndex()) : nullptr);
}

void BookmarkDialog::onSelectIndex(const QModelIndex &index)
{
    QItemSelectionModel *selection = m_ui->m_lv_bookmarks->selectionModel();
    if (selection && index.model() == m_model)
        selection->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Current);
}

void BookmarkDialog::onEdited()
{
    // Edits count only when a bookmark is loaded and the change did not come from setEdit filling
    // the fields.
    if (!m_busy && m_action)
        setModified(true);
}

void BookmarkDialog::onTextChanged()
{
    // An empty tooltip field stands for the text.
    m_ui->m_le_tooltip->setPlaceholderText(m_ui->m_le_text->text());
}

void BookmarkDialog::onMessageChanged()
{
    onEdited();
    updateSpellCheck();
}

void BookmarkDialog::updateSpellCheck()
{
    if (m_busy)
        return;
    // Marking the error changes the document; that is no edit of the user's.
    m_busy = true;

    // Empty text shows neither a verdict nor an icon. An empty parse result counts as failure, and
    // the parser's error start and length select the span to underline; a successful parse removes
    // any earlier underline through highlightError(0, 0).
    const QString text = m_ui->m_te_message->toPlainText();
    QString verdict;
    QString image;
    if (!text.isEmpty()) {
        // With no table function set, the parser gets no name table.
        MTD16::MessageParser parser(m_nameTable ? m_nameTable() : nullptr);
        if (parser.parseList(text).isEmpty()) {
            verdict = parser.errorText();
            if (verdict.isEmpty())
                verdict = tr("Unknown error");
            image = QLatin1String(CrossImage);
            highlightError(parser.errorStart(), parser.errorLength());
        } else {
            verdict = tr("Valid message");
            image = QLatin1String(TickImage);
            highlightError(0, 0);
        }
    }
    m_ui->m_lbl_warning_text->setText(verdict);
    m_ui->m_lbl_warning_icon->setPixmap(image.isEmpty() ? QPixmap() : QPixmap(image));

    m_busy = false;
}

void BookmarkDialog::highlightError(int start, int length)
{
    // The previous underline is removed first by resetting its characters to the default format,
    // so each call leaves at most one marked span.
    if (!m_errorCursor.isNull()) {
        m_errorCursor.setCharFormat(QTextCharFormat());
        m_errorCursor = QTextCursor();
    }
    if (length <= 0 || start < 0)
        return;

    QTextDocument *document = m_ui->m_te_message->document();
    // characterCount includes the final paragraph separator, so for "abc" it is 4 and last is 3. A
    // start of 1 with length 10 then marks characters 1 to 3, while a start of 3 marks nothing.
    const int last = document->characterCount() - 1;
    if (start >= last)
        return;
    QTextCursor cursor(document);
    cursor.setPosition(start);
    cursor.setPosition(qMin(start + length, last), QTextCursor::KeepAnchor);

    QTextCharFormat format;
    format.setForeground(QBrush(QColor(128, 0, 0), Qt::SolidPattern));
    format.setUnderlineColor(QColor(255, 0, 0));
    format.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    cursor.setCharFormat(format);
    // The cursor is kept so that the next call can clear exactly this span; it follows later edits
    // of the document.
    m_errorCursor = cursor;
}

void BookmarkDialog::onApply()
{
    QAction *action = m_action;
    if (!action)
        return;

    const QString text = m_ui->m_le_text->text();
    action->setText(text);
    action->setToolTip(m_ui->m_le_tooltip->text());
    action->setIcon(m_ui->m_pb_icon->icon());
    action->setShortcut(m_ui->m_ksq_shortcut->keySequence());
    // An empty text turns the action into a separator, matching how the bookmark file reader
    // treats a bookmark without text.
    action->setSeparator(text.isEmpty());
    action->setData(m_ui->m_te_message->toPlainText());

    if (m_model)
        m_model->itemChanged(action);
    // Clearing the modified state unlocks the list again before listeners hear of the change.
    setModified(false);
    emit bookmarksChanged();
}

void BookmarkDialog::onRevert()
{
    setEdit(m_action);
}

void BookmarkDialog::selectRow(int row)
{
    // Relies on m_model being set; every caller checks it first.
    m_ui->m_lv_bookmarks->setCurrentIndex(m_model->index(row, 0));
}

void BookmarkDialog::onNew()
{
    if (!m_model)
        return;
    const QModelIndex current = currentIndex();
    // The new bookmark is inserted at the selected row, above the selection, or at row 0 when
    // nothing is selected.
    const int row = current.isValid() ? current.row() : 0;
    if (m_model->insertRow(row, nullptr))
        selectRow(row);
}

void BookmarkDialog::onDelete()
{
    const QModelIndex current = currentIndex();
    if (m_model && current.isValid())
        m_model->removeRow(current.row());
}

void BookmarkDialog::onUp()
{
    const QModelIndex current = currentIndex();
    if (!m_model || !current.isValid() || current.row() < 1)
        return;
    const int row = current.row();
    if (m_model->moveRow(row, row - 1))
        selectRow(row - 1);
}

void BookmarkDialog::onDown()
{
    const QModelIndex current = currentIndex();
    if (!m_model || !current.isValid())
        return;
    const int row = current.row();
    // No upper bound is checked here: the last row is left to moveRow to refuse, and setModified
    // already disables Down there.
    if (m_model->moveRow(row, row + 1))
        selectRow(row + 1);
}

bool BookmarkDialog::takeIcon(const QImage &image)
{
    const QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.isNull())
        return false;
    m_ui->m_pb_icon->setIcon(QIcon(pixmap));
    // Changing the icon is an edit like any other, so it enables Apply and Revert.
    onEdited();
    return true;
}

void BookmarkDialog::onIcon()
{
    const QString path = QFileDialog::getOpenFileName(this, tr("Chose icon"),
                                                      Tools::lastPath(QLatin1String(LastIconPathKey)),
                                                      Tools::allFilesFilter());
    if (path.isEmpty())
        return;
    // The folder is remembered even if loading fails, so the next file dialog opens there.
    Tools::rememberPath(QLatin1String(LastIconPathKey), path);

    bool tooBig = false;
    const QImage image = IconImage::readFile(path, &tooBig);
    if (image.isNull() || !takeIcon(image)) {
        const QString text = tooBig ? tr("File %1 is way too big for an icon.") : tr("Cannot load %1 as image.");
        QMessageBox::warning(this, tr("Chose icon"), text.arg(QFileInfo(path).fileName()), QMessageBox::Ok);
    }
}

void BookmarkDialog::dragEnterEvent(QDragEnterEvent *e)
{
    // Every drag is accepted on entry; whether the drop is usable is decided only in dropEvent.
    e->acceptProposedAction();
}

void BookmarkDialog::dropEvent(QDropEvent *e)
{
    // With no bookmark loaded, the edit group is disabled and there is nowhere to put an icon.
    if (!m_ui->m_grp_edit->isEnabled()) {
        e->ignore();
        return;
    }

    const QMimeData *data = e->mimeData();
    bool carriesImage = false;
    // Image data in the drop is preferred; only when there is none is a single dropped local file
    // read as an image.
    QImage image = IconImage::fromMimeData(data, &carriesImage);
    if (!carriesImage) {
        const QList<QUrl> urls = data->urls();
        if (urls.size() == 1 && urls.first().isLocalFile())
            image = IconImage::readFile(urls.first().toLocalFile());
    }

    if (image.isNull() || !takeIcon(image)) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
}
