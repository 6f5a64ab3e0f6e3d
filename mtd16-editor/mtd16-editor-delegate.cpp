/*
 * Editors for the tree's cells, chosen by column and entry type. A Tag's code gets an
 * EditorTagEdit. Other cells get a QLineEdit, with an IdentifierValidator for names, a
 * NumberValidator for Enum and Bit codes and a CommentValidator for comments. Only entries get an
 * editor, and selected cells are painted with the palette's highlight across the whole cell.
 */
#include "mtd16-editor-delegate.h"
#include "mtd16-editor-model.h"
#include "mtd16-editor-tagedit.h"
#include "mtd16-editor-validators.h"

#include <QLineEdit>
#include <QPainter>

#include <limits>

namespace MTD16 {

namespace {

// Sends a validator's (or chooser's) messages to the window's popupMessage.
void connectMessages(const QObject *sender, const char *signal, QWidget *window)
{
    // The slot is looked up first because a string-based connect to a missing slot fails with a
    // runtime warning; a window without popupMessage simply gets no messages.
    if (window && window->metaObject()->indexOfSlot("popupMessage(QString)") >= 0)
        QObject::connect(sender, signal, window, SLOT(popupMessage(QString)));
}

} // namespace

EditorDelegate::EditorDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

// A selected cell shows the selection colour, also where the model marks it.
void EditorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    if (!(option.state & QStyle::State_Selected)) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    // For example, a selected cell in an enabled window that is not active uses the Inactive
    // highlight.
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
        : (option.state & QStyle::State_Active)                              ? QPalette::Normal
                                                                              : QPalette::Inactive;
    painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
    QStyleOptionViewItem selected(option);
    // showDecorationSelected makes the base painter highlight the icon area as well, matching the
    // rect filled above.
    selected.showDecorationSelected = true;
    QItemDelegate::paint(painter, selected, index);
}

QWidget *EditorDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                      const QModelIndex &index) const
{
    const EditorModel *model = qobject_cast<const EditorModel *>(index.model());
    const Item *item = model && index.isValid() ? model->index2item(index) : nullptr;
    // Items that isEntry rejects, and a null item, get no editor, so they cannot be edited in
    // place.
    if (!isEntry(item))
        return nullptr;
    // The editor takes the cell's FontRole font, so the text keeps the font the cell shows when
    // editing starts.
    const QVariant fontValue = index.data(Qt::FontRole);
    const QFont font = fontValue.canConvert<QFont>() ? fontValue.value<QFont>() : QFont();
    QWidget *window = parent ? parent->window() : nullptr;

    if (index.column() == EditorModel::TagColumn && item->type == Tag) {
        EditorTagEdit *edit = new EditorTagEdit(parent);
        edit->setFrame(false);
        edit->setItem(item);
        connectMessages(edit, SIGNAL(message(QString)), window);
        if (edit->lineEdit())
            edit->lineEdit()->setFont(font);
        return edit;
    }

    QLineEdit *edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setFont(font);
    QValidator *validator = nullptr;
    if (index.column() == EditorModel::NameColumn) {
        validator = new IdentifierValidator(item, edit);
    } else if (index.column() == EditorModel::TagColumn) {
        // Bit numbers cannot be negative, while the other codes take the full int range.
        const int bottom = item->type == Bit ? 0 : std::numeric_limits<int>::min();
        // The validator is parented to the edit, so it is deleted together with the edit.
        validator = new NumberValidator(item, bottom, std::numeric_limits<int>::max(), edit);
    } else if (index.column() == EditorModel::CommentColumn) {
        validator = new CommentValidator(edit);
    }
    if (validator) {
        edit->setValidator(validator);
        connectMessages(validator, SIGNAL(message(QString)), window);
    }
    return edit;
}

void EditorDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (EditorTagEdit *edit = qobject_cast<EditorTagEdit *>(editor)) {
        // The tag chooser is filled from the EditRole text, and other editors go through
        // QItemDelegate.
        edit->setTag(index.data(Qt::EditRole).toString());
        return;
    }
    QItemDelegate::setEditorData(editor, index);
}

void EditorDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (EditorTagEdit *edit = qobject_cast<EditorTagEdit *>(editor)) {
        // The model receives whatever tag() returns, set under EditRole.
        model->setData(index, edit->tag(), Qt::EditRole);
        return;
    }
    QItemDelegate::setModelData(editor, model, index);
}

} // namespace MTD16
