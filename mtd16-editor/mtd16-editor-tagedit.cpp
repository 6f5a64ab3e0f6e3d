/*
 * Gives an editable combo box for a tag code: the line holds a hexadecimal code and the list
 * offers data types. Choosing a row puts that data type into the typed code, and typing a readable
 * code below 0x10000 makes its data type's row current. A flag keeps these two handlers from
 * setting each other off. The list model answers for more rows than it offers, and every row's
 * edit value is the typed text, so making a row current does not replace what was typed.
 */
#include "mtd16-editor-tagedit.h"
#include "mtd16-editor-resources.h"
#include "mtd16-editor-validators.h"

#include "mtd16.h"

#include <QIcon>
#include <QLineEdit>

namespace MTD16 {

namespace {

// One data type row: its type code, the prefix shown before its name, a name marked for
// translation and an icon path.
struct TagRow
{
    unsigned dataType;
    const char *prefix;
    const char *name;
    const char *icon;
};

// Rows are in display order; rows from OfferedRows to AnsweredRows are not listed but can still be
// made current.
const TagRow tagRows[EditorTagModel::AnsweredRows] = {
    { 0x00, "0 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Binary"), ":/icons/i16_data.png" },
    { 0x01, "1 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Integer"), ":/icons/i16_int.png" },
    { 0x02, "2 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Bool"), ":/icons/i16_bool.png" },
    { 0x03, "3 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "String"), ":/icons/i16_string.png" },
    { 0x04, "4 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Date"), ":/icons/i16_date.png" },
    { 0x05, "5 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Time"), ":/icons/i16_time.png" },
    { 0x06, "6 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "DateTime"), ":/icons/i16_datetime.png" },
    { 0x07, "7 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "BitArray"), ":/icons/i16_list_bullets.png" },
    { 0x80, "80 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Point"), ":/icons/i16_point.png" },
    { 0x81, "81 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Rect"), ":/icons/i16_rect.png" },
    { 0x82, "82 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Size"), ":/icons/i16_size.png" },
    { 0x09, "9 - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Network address"), ":/icons/i16_network.png" },
    { 0x0C, "C - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "List"), ":/icons/i16_list.png" },
    { 0x0D, "D - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Request"), ":/icons/i16_question.png" },
    { 0x0E, "E - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Answer"), ":/icons/i16_answer.png" },
    { 0x0F, "F - ", QT_TRANSLATE_NOOP("MTD16::EditorTagModel", "Message"), ":/icons/i16_message.png" },
};

} // namespace

// ---------------------------------------------------------- EditorTagModel

EditorTagModel::EditorTagModel(QObject *parent)
    : QAbstractItemModel(parent)
{
    // The icon paths in the table load only once the resources are registered.
    initEditorResources();
}

unsigned EditorTagModel::rowDataType(int row)
{
    // A row outside the table gives type 0, the same as the first row.
    return row >= 0 && row < AnsweredRows ? tagRows[row].dataType : 0;
}

int EditorTagModel::dataTypeRow(unsigned dataType)
{
    for (int row = 0; row < AnsweredRows; ++row) {
        if (tagRows[row].dataType == dataType)
            return row;
    }
    // -1 for a type without a row; making -1 current leaves no current row.
    return -1;
}

// Any row gets an index, so the box can make an answered row current that
// the list does not offer.
QModelIndex EditorTagModel::index(int row, int column, const QModelIndex &) const
{
    // The row is not checked here; data() refuses rows outside the table.
    return createIndex(row, column);
}

QModelIndex EditorTagModel::parent(const QModelIndex &) const
{
    return QModelIndex();
}

// A flat list: its rows have no children.
int EditorTagModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : OfferedRows;
}

int EditorTagModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant EditorTagModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // This also turns away the invalid index, whose row is -1.
    if (row < 0 || row >= AnsweredRows)
        return QVariant();
    const TagRow &r = tagRows[row];
    switch (role) {
    case Qt::EditRole:
        // An editable combo box reads the edit role of the row it makes current, so every row
        // answers with the typed text and the line keeps it.
        return editText;
    case Qt::DisplayRole:
        return QLatin1String(r.prefix) + tr(r.name);
    case Qt::DecorationRole:
        return QIcon(QLatin1String(r.icon));
    default:
        return QVariant();
    }
}

bool EditorTagModel::setData(const QModelIndex &, const QVariant &value, int role)
{
    if (role != Qt::EditRole)
        return false;
    // The index is ignored: the text becomes the edit value of every row.
    setEditData(value.toString());
    return true;
}

Qt::ItemFlags EditorTagModel::flags(const QModelIndex &) const
{
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

void EditorTagModel::setEditData(const QString &text)
{
    editText = text;
}

// ----------------------------------------------------------- EditorTagEdit

EditorTagEdit::EditorTagEdit(QWidget *parent)
    : QComboBox(parent)
    , tagModel(new EditorTagModel(this))
{
    setEditable(true);
    // Typed codes never become list rows.
    setInsertPolicy(QComboBox::NoInsert);
    setModel(tagModel);
    // The drop-down shows every offered row without scrolling.
    setMaxVisibleItems(tagModel->rowCount());
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &EditorTagEdit::onCurrentIndexChanged);
    connect(this, &QComboBox::editTextChanged, this, &EditorTagEdit::onEditTextChanged);
    updating = false;
}

void EditorTagEdit::setItem(const Item *item)
{
    // A previous validator is replaced by one for the new item, and its messages are passed on as
    // this box's messages.
    delete validator;
    validator = new TagValidator(item, this);
    setValidator(validator);
    connect(validator, &TagValidator::message, this, &EditorTagEdit::message);
}

void EditorTagEdit::setTag(const QString &text)
{
    setEditText(text);
}

QString EditorTagEdit::tag() const
{
    // Adds "0x" when missing, so "1A" becomes "0x1A"; an empty text stays empty.
    const QString text = currentText();
    if (text.isEmpty())
        return QString();
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return text;
    return QLatin1String("0x") + text;
}

bool EditorTagEdit::hasAcceptableInput() const
{
    return lineEdit() && lineEdit()->hasAcceptableInput();
}

bool EditorTagEdit::readTag(unsigned *code) const
{
    const QString digits = tag().mid(2);
    // The digits after the prefix must not be empty and must hold no further 'x', so "0x0x12" is
    // refused.
    bool ok = !digits.isEmpty() && !digits.contains(QLatin1Char('x'), Qt::CaseInsensitive);
    const qulonglong value = ok ? digits.toULongLong(&ok, 16) : 0;
    // Values above 32 bits are refused and *code is left unchanged.
    if (!ok || value > 0xFFFFFFFFu)
        return false;
    *code = unsigned(value);
    return true;
}

void EditorTagEdit::onCurrentIndexChanged(int row)
{
    // Ignored while onEditTextChanged sets the row itself, and for rows outside the table.
    if (updating || row < 0 || row >= EditorTagModel::AnsweredRows)
        return;
    unsigned code = 0;
    // An unreadable code starts from 0, so choosing a row in an empty box gives a code with only
    // that row's type set.
    if (!readTag(&code))
        code = 0;
    const unsigned type = EditorTagModel::rowDataType(row);
    // setDataType sets the row's type into the code and tag2hex writes it as the new text; that
    // text change runs onEditTextChanged, which finds the row for the new type.
    setEditText(tag2hex(unsigned(setDataType(code, DataType(type)))));
}

void EditorTagEdit::onEditTextChanged(const QString &text)
{
    if (updating)
        return;
    // setCurrentIndex and setEditText below would run both handlers again.
    updating = true;
    // The typed text becomes every row's edit value before a row is made current.
    tagModel->setEditData(text);
    unsigned code = 0;
    // Only readable codes below 0x10000 choose a row; "0x12345" leaves the current row as it is.
    if (readTag(&code) && code < 0x10000) {
        // No current row empties an editable box's text; the typed text stays.
        const int cursor = lineEdit() ? lineEdit()->cursorPosition() : 0;
        setCurrentIndex(EditorTagModel::dataTypeRow(dataType(code)));
        // Puts back the typed text and the cursor when making the row current changed them.
        if (currentText() != text) {
            setEditText(text);
            if (lineEdit())
                lineEdit()->setCursorPosition(cursor);
        }
    }
    updating = false;
}

} // namespace MTD16
