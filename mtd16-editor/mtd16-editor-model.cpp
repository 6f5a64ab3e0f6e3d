/*
 * Presents a tree of Item nodes as a three-column Qt item model and turns every edit into an undo
 * command. Views read cells through data(), which passes each role to a helper. These helpers
 * format names, codes and comments, pick icons by the tag's data type and colour faulty cells.
 * Edits, inserts, deletes, clipboard use and drops check their input, then go through push(),
 * which gives the command to the undo stack or runs and deletes it at once. The commands call back
 * into the cmd* primitives, which change the tree between Qt's begin/end notifications. Rows and
 * collision flags are cached per item, and each primitive that changes the tree drops both caches,
 * since any change can move rows or start or end a clash.
 */
#include "mtd16-editor-model.h"
#include "fixedfont.h"
#include "mtd16-editor-commands.h"
#include "mtd16-editor-resources.h"

#include "mtd16-parser.h"
#include "mtd16-writer.h"
#include "numbers.h"

#include <QBrush>
#include <QColor>
#include <QIcon>
#include <QMimeData>
#include <QUndoStack>

#include <memory>
#include <utility>

namespace MTD16 {

namespace {

// MIME type under which copy() stores the writer's encoding of an entry and paste() looks for it;
// its presence decides whether a paste inserts definitions or only sets a cell's text.
const char XmlMimeType[] = "text/xml";

// One row of the look table: a data type code, the resource path of its icon and a name marked for
// translation that toolTipData passes through tr().
struct TypeLook
{
    unsigned dataType;
    const char *icon;
    const char *name;
};

// Icons and tool tips of tag codes by data type.
const TypeLook typeLooks[] = {
    { 0x00, ":/icons/i16_data.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Binary") },
    { 0x01, ":/icons/i16_int.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Integer") },
    { 0x02, ":/icons/i16_bool.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Bool") },
    { 0x03, ":/icons/i16_string.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "String") },
    { 0x04, ":/icons/i16_date.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Date") },
    { 0x05, ":/icons/i16_time.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Time") },
    { 0x06, ":/icons/i16_datetime.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "DateTime") },
    { 0x07, ":/icons/i16_list_bullets.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "BitArray") },
    { 0x09, ":/icons/i16_network.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Network-Address") },
    { 0x0C, ":/icons/i16_list.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "List") },
    { 0x0D, ":/icons/i16_question.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Request") },
    { 0x0E, ":/icons/i16_answer.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Answer") },
    { 0x0F, ":/icons/i16_message.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Message") },
    { 0x80, ":/icons/i16_point.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Point") },
    { 0x81, ":/icons/i16_rect.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Rect") },
    { 0x82, ":/icons/i16_size.png", QT_TRANSLATE_NOOP("MTD16::EditorModel", "Size") },
};

// Gives null for lists, Enums, Bits, tags without a code and data types missing from the table, so
// callers fall back to the empty icon or to no tool tip.
const TypeLook *typeLook(const Item *item)
{
    if (item->type != Tag || !item->hasId)
        return nullptr;
    // The id is held wider than 32 bits (setCode compares it as quint64); only its low 32 bits are
    // handed to dataType.
    const unsigned type = dataType(unsigned(quint32(item->id)));
    for (const TypeLook &look : typeLooks) {
        if (look.dataType == type)
            return &look;
    }
    return nullptr;
}

QIcon icon(const char *resource)
{
    return QIcon(QLatin1String(resource));
}

// The nearest Tag at or above the item.
Item *enclosingTag(Item *item)
{
    // Walks parent links; a null item, or a chain up to the root with no Tag, gives null, which
    // insertRow and insertList treat as nowhere to insert.
    for (; item; item = item->parent) {
        if (item->type == Tag)
            return item;
    }
    return nullptr;
}

// Where a list of `listType` goes among a Tag's children: before the first
// child of a lower type (Bits before Enums), else at the end.
int listPosition(const Item *tag, ItemType listType)
{
    for (int i = 0; i < tag->children.size(); ++i) {
        // Example: for children [Enums] a new Bits list gets position 0, giving [Bits, Enums]; for
        // children [Bits] a new Enums list gets position 1.
        if (tag->children.at(i)->type < listType)
            return i;
    }
    return tag->children.size();
}

// A blank item of the given type; whoever pushes it into the tree through a command takes it over.
Item *newItem(ItemType type)
{
    Item *item = new Item;
    item->type = type;
    return item;
}

} // namespace

// Null gives false, so callers can pass index2item's result straight in, even when no tree is set.
bool isEntry(const Item *item)
{
    return item && (item->type == Tag || item->type == Enum || item->type == Bit);
}

bool isList(const Item *item)
{
    return item && (item->type == Enums || item->type == Bits);
}

EditorModel::EditorModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_fixedFont(QStringLiteral("Monospace"))
{
    // The ":/icons/" paths used by the helpers below only load once the resources are registered.
    initEditorResources();
    m_fixedFont.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    // "Monospace" with a TypeWriter hint is only a request; the font returned by
    // Tools::fixedPitchFont is the one used for names and codes.
    m_fixedFont = Tools::fixedPitchFont(m_fixedFont);
}

EditorModel::~EditorModel()
{
    // The model owns m_root (see setTags), so the current tree goes with the model.
    delete m_root;
}

// ------------------------------------------------------------ tree mapping

Item *EditorModel::index2item(const QModelIndex &index) const
{
    // The invalid index, or one from another model, stands for the hidden root; m_root may itself
    // be null when no tree is set, so callers check the result.
    if (!index.isValid() || index.model() != this)
        return m_root;
    // Every index this model makes carries its Item in the internal pointer; the column plays no
    // part in finding the item.
    return static_cast<Item *>(index.internalPointer());
}

QModelIndex EditorModel::item2index(Item *item) const
{
    if (!item || item == m_root)
        return QModelIndex();
    // Indexes made from items are always in column 0; the row comes from findRow and its cache.
    return createIndex(findRow(item), 0, item);
}

int EditorModel::findRow(const Item *item) const
{
    // A null item gives row 0; otherwise m_rowCache answers, and Item::row() is asked only on a
    // miss and then remembered until the next dropCaches.
    if (!item)
        return 0;
    auto it = m_rowCache.constFind(item);
    if (it != m_rowCache.constEnd())
        return it.value();
    const int row = item->row();
    m_rowCache.insert(item, row);
    return row;
}

Item::CollisionFlags EditorModel::findCollision(const Item *item) const
{
    auto it = m_collisionCache.constFind(item);
    if (it != m_collisionCache.constEnd())
        return it.value();
    // The clash flags are computed once per item until dropCaches, so repainting several cells and
    // roles of a row does not redo the sibling comparison.
    const Item::CollisionFlags flags = item->findCollision();
    m_collisionCache.insert(item, flags);
    return flags;
}

// Const so that read-only lookups and the primitives can both call it; the caches are mutable.
void EditorModel::dropCaches() const
{
    m_collisionCache.clear();
    m_rowCache.clear();
}

QModelIndex EditorModel::index(int row, int column, const QModelIndex &parent) const
{
    // Only columns 0 to 2 exist; any other column gives the invalid index.
    if (column < 0 || column >= ColumnCount)
        return QModelIndex();
    Item *parentItem = index2item(parent);
    Item *child = parentItem ? parentItem->child(row) : nullptr;
    // A row that the parent does not have gives the invalid index.
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex EditorModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    // A parent index is always in column 0 whatever the child's column; the parent of a top-level
    // item is the hidden root, shown as the invalid index.
    Item *parentItem = index2item(index)->parent;
    if (!parentItem || parentItem == m_root)
        return QModelIndex();
    return createIndex(findRow(parentItem), 0, parentItem);
}

int EditorModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as Qt's tree views expect.
    if (parent.column() > 0)
        return 0;
    const Item *item = index2item(parent);
    // With no tree set the hidden root is null and there are no rows.
    return item ? item->children.size() : 0;
}

int EditorModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant EditorModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    switch (section) {
    case NameColumn:
        return tr("Name");
    case TagColumn:
        return tr("Tag");
    case CommentColumn:
        return tr("Comment");
    default:
        return QVariant();
    }
}

// ------------------------------------------------------------------- data

QVariant EditorModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Item *item = index2item(index);
    if (!item)
        return QVariant();
    const int column = index.column();
    // Each role has its own helper; background and foreground share one, which picks its colour by
    // role, and any other role gives an empty value.
    switch (role) {
    case Qt::DisplayRole:
        return displayData(item, column);
    case Qt::DecorationRole:
        return decorationData(item, column);
    case Qt::EditRole:
        return editData(item, column);
    case Qt::ToolTipRole:
        return toolTipData(item, column);
    case Qt::FontRole:
        return fontData(item, column);
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return highlightData(item, column, role);
    default:
        return QVariant();
    }
}

QVariant EditorModel::displayData(const Item *item, int column) const
{
    // An empty name or comment is shown as one space.
    const QString blank(QLatin1Char(' '));
    if (column == CommentColumn)
        return isEntry(item) || isList(item) ? (item->comment.isEmpty() ? blank : item->comment) : QVariant();
    if (isList(item))
        return column == NameColumn ? QVariant(item->type == Enums ? tr("Enums") : tr("Bits")) : QVariant();
    if (!isEntry(item))
        return QVariant();
    if (column == NameColumn)
        return item->name.isEmpty() ? blank : item->name;
    if (column != TagColumn)
        return QVariant();
    // A Tag without a code shows six spaces; Enum and Bit codes are indented by two spaces, and
    // one of them without a code shows a single space.
    if (item->type == Tag)
        return item->hasId ? item->formatId() : QString(6, QLatin1Char(' '));
    return item->hasId ? QLatin1String("  ") + item->formatId() : blank;
}

QVariant EditorModel::editData(const Item *item, int column) const
{
    // Only entries have edit values, which matches flags(): lists are not editable.
    if (!isEntry(item))
        return QVariant();
    switch (column) {
    case NameColumn:
        return item->name;
    case TagColumn:
        // A missing code edits as an empty value, which setCode reads as removing the code.
        return item->hasId ? QVariant(item->formatId()) : QVariant();
    case CommentColumn:
        return item->comment;
    default:
        return QVariant();
    }
}

QVariant EditorModel::decorationData(const Item *item, int column) const
{
    if (column != NameColumn)
        return QVariant();
    switch (item->type) {
    case Tag:
        // A tag without a code, or one whose type is missing from the table, shows the empty icon.
        if (const TypeLook *look = typeLook(item))
            return icon(look->icon);
        return icon(":/icons/i16_empty.png");
    case Enums:
    case Bits:
        return icon(":/icons/i16_folder.png");
    case Enum:
    case Bit:
        // An Enum or Bit with neither code nor name counts as a blank row.
        if (!item->hasId && item->name.isEmpty())
            return icon(":/icons/i16_empty.png");
        return icon(item->type == Enum ? ":/icons/i16_list.png" : ":/icons/i16_tiny_bullet.png");
    default:
        return QVariant();
    }
}

QVariant EditorModel::toolTipData(const Item *item, int column) const
{
    if (column != NameColumn && column != TagColumn)
        return QVariant();
    // The type's name is shown only over the Name and Tag cells of a Tag whose type is in the
    // table.
    const TypeLook *look = typeLook(item);
    return look ? QVariant(tr(look->name)) : QVariant();
}

QVariant EditorModel::fontData(const Item *item, int column) const
{
    // The comment font applies to every row's comment cell, lists included; the fixed font applies
    // only to the other cells of entries, so list names keep the view's font.
    if (column == CommentColumn)
        return m_commentFont;
    if (isEntry(item))
        return m_fixedFont;
    return QVariant();
}

// A cell is faulty when its entry lacks a name or code that it needs, or
// clashes with a sibling in that column.
bool EditorModel::isFaulty(const Item *item, int column) const
{
    const bool named = !item->name.isEmpty();
    // Checked before the column: an entry with children and no name or no code has all three cells
    // marked, e.g. a Tag holding a Bits list but no code.
    if (!item->children.isEmpty() && (!named || !item->hasId))
        return true;
    if (column == NameColumn || column == TagColumn) {
        // A name without a code, or a code without a name, marks both the Name and Tag cells; only
        // an Enum with a code, no name and a comment is let through.
        if (named && !item->hasId)
            return true;
        if (item->hasId && !named && !(item->type == Enum && !item->comment.isEmpty()))
            return true;
    }
    // A clashing name marks only the Name cell and a clashing code only the Tag cell.
    if (column == NameColumn)
        return findCollision(item) & Item::NameCollision;
    if (column == TagColumn)
        return findCollision(item) & Item::IdCollision;
    return false;
}

QVariant EditorModel::highlightData(const Item *item, int column, int role) const
{
    const bool background = role == Qt::BackgroundRole;
    // Comment items get a light green background and black text in every column, and this wins
    // over fault marking.
    if (item->isComment())
        return QBrush(background ? QColor(222, 255, 222) : QColor(0, 0, 0));
    if (!isEntry(item) || !isFaulty(item, column))
        return QVariant();
    // A faulty cell gets a dark red background with white text; with no fault no value is given,
    // so the view's palette applies.
    return QBrush(background ? QColor(192, 0, 0) : QColor(255, 255, 255));
}

Qt::ItemFlags EditorModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Item *item = index2item(index);
    // Entries can be edited, dragged and dropped on; lists take drops but cannot be edited or
    // dragged; any other item can only be selected.
    if (isEntry(item))
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled
            | Qt::ItemIsEnabled;
    if (isList(item))
        return Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// ---------------------------------------------------------------- editing

bool EditorModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the edit role on an entry is taken; list rows refuse.
    if (role != Qt::EditRole || !index.isValid())
        return false;
    Item *item = index2item(index);
    if (!isEntry(item))
        return false;
    const QString text = value.toString();
    switch (index.column()) {
    case NameColumn:
        // An unchanged value is accepted without a command, so no empty undo step is recorded.
        if (text == item->name)
            return true;
        // A name the definition reader refuses would make the file unreadable.
        if (!text.isEmpty() && !isValidIdentifier(text, nullptr))
            return false;
        // An empty name passes the check above and clears the name, which isFaulty then marks when
        // the entry has a code.
        push(new CommandChangeName(text, item, this, index));
        return true;
    case CommentColumn:
        if (text == item->comment)
            return true;
        // A comment the file cannot hold would make every later save fail.
        if (!isXmlText(text))
            return false;
        push(new CommandChangeComment(text, item, this, index));
        return true;
    case TagColumn:
        return setCode(index, item, text);
    default:
        return false;
    }
}

bool EditorModel::setCode(const QModelIndex &index, Item *item, const QString &text)
{
    // An empty text removes the code; an entry without one gets no command.
    if (text.isEmpty()) {
        if (item->hasId)
            push(new CommandChangeID(0, false, item, this, index));
        return true;
    }
    // The shown text unchanged keeps the id as it is, also in the forms that
    // do not read back ("0o", "0y", wide hexadecimal).
    if (item->hasId && text == item->formatId())
        return true;
    bool ok = false;
    const quint32 value = quint32(Numbers::to32(text, &ok));
    // Text that Numbers::to32 cannot read is refused, and the editor keeps the old value.
    if (!ok)
        return false;
    // Tag codes are 16-bit: "0x10000" is refused for a Tag while "0xFFFF" passes; Enum and Bit
    // codes may use all 32 bits.
    if (item->type == Tag && value >= 0x10000)
        return false;
    // Text that differs from the shown form but reads as the same number pushes no command.
    if (item->hasId && item->id == quint64(value))
        return true;
    push(new CommandChangeID(value, true, item, this, index));
    return true;
}

bool EditorModel::setItemData(const QModelIndex &index, const ItemData &data)
{
    Item *item = index.isValid() ? index2item(index) : nullptr;
    if (!item)
        return false;
    // Equal data means nothing changed, so no undo step is made.
    if (data == *item)
        return true;
    // Only the name is checked here, and an empty name is allowed.
    if (!data.name.isEmpty() && !isValidIdentifier(data.name, nullptr))
        return false;
    push(new CommandChange(data, item, this, index));
    return true;
}

void EditorModel::setFixedFont(const QFont &font)
{
    m_fixedFont = font;
    // Reports the top-level rows as changed so that views read the font again.
    allChildrenChanged(m_root);
}

void EditorModel::setCommentFont(const QFont &font)
{
    m_commentFont = font;
    allChildrenChanged(m_root);
}

void EditorModel::push(QUndoCommand *command)
{
    if (m_undoStack) {
        // QUndoStack::push runs the command's redo() at once and takes the command over.
        m_undoStack->push(command);
    } else {
        // Without a stack the change is made and cannot be undone.
        command->redo();
        delete command;
    }
}

// -------------------------------------------------------------- inserting

bool EditorModel::insertRow(int row, const QModelIndex &parent)
{
    // The blank-entry form: true when insertRow gave a valid index.
    return insertRow(row, parent, nullptr).isValid();
}

QModelIndex EditorModel::insertRow(int row, const QModelIndex &parent, Item *item)
{
    Item *parentItem = index2item(parent);
    // No tree, or a negative row, inserts nothing.
    if (!parentItem || row < 0)
        return QModelIndex();
    // A row past the end is clamped, so the entry is appended.
    int position = qMin(row, int(parentItem->children.size()));

    // Without an item the parent's type decides the blank entry: a Tag at top level, an Enum in an
    // Enums list, a Bit in a Bits list; under an entry nothing is inserted.
    if (!item) {
        switch (parentItem->type) {
        case Root:
            return pushInsert(newItem(Tag), position, parentItem);
        case Enums:
            return pushInsert(newItem(Enum), position, parentItem);
        case Bits:
            return pushInsert(newItem(Bit), position, parentItem);
        default:
            return QModelIndex();
        }
    }

    // The child at the position, or the parent when appending, is where the search for a fitting
    // place starts.
    Item *start = parentItem->child(position);
    if (!start)
        start = parentItem;
    switch (item->type) {
    case Enum:
    case Bit: {
        // Enum and Bit go into their tag's list of that kind, made first when missing. Example:
        // pasting an Enum onto a top-level Tag row finds that Tag's Enums list, which is not the
        // parent (the root), so the Enum is appended to the list; inside the list the row is kept.
        const QModelIndex listIndex = insertList(item2index(start), item->type == Enum ? Enums : Bits);
        if (!listIndex.isValid())
            return QModelIndex();
        Item *list = index2item(listIndex);
        if (list != parentItem) {
            parentItem = list;
            position = list->children.size();
        }
        return pushInsert(item, position, parentItem);
    }
    case Enums:
    case Bits: {
        // A list goes to the enclosing tag; without a list of that kind the whole list is inserted
        // at its place, else its entries are merged into the one there, at the insert point when
        // that lies inside it and at its end otherwise.
        Item *tag = enclosingTag(start);
        if (!tag)
            return QModelIndex();
        Item *existing = tag->findInTagByItemType(item->type);
        if (!existing)
            return pushInsert(item, listPosition(tag, item->type), tag);
        if (parentItem != existing)
            position = existing->children.size();
        return mergeList(item, existing, position);
    }
    case Tag:
        // A tag goes to the top level, before the top-level entry that holds
        // the insertion point.
        while (parentItem != m_root) {
            // A chain that ends without reaching m_root inserts nothing.
            if (!parentItem->parent)
                return QModelIndex();
            position = findRow(parentItem);
            parentItem = parentItem->parent;
        }
        return pushInsert(item, position, parentItem);
    default:
        return QModelIndex();
    }
}

// Moves the entries of `list` into the list `into` from `position` on, as
// one undo step, and discards `list` itself.
QModelIndex EditorModel::mergeList(Item *list, Item *into, int position)
{
    // The macro makes the per-entry commands one undo step; without a stack each insert is applied
    // at once.
    if (m_undoStack)
        m_undoStack->beginMacro(tr("Merge data"));
    while (!list->children.isEmpty()) {
        // Each entry is taken from the donor list before it is inserted, so only the emptied list
        // node is deleted below.
        Item *child = list->takeChild(0);
        // Counting up keeps the entries in their order.
        pushInsert(child, position++, into);
    }
    if (m_undoStack)
        m_undoStack->endMacro();
    delete list;
    // The result is the index of the list merged into, not of the entries.
    return item2index(into);
}

// The command's index is the cell that held the position before the insert,
// so that undoing the insert makes that cell current again.
QModelIndex EditorModel::pushInsert(Item *item, int position, Item *parentItem)
{
    const QModelIndex parentIndex = item2index(parentItem);
    // At top level, or when the position is the end, there is no cell there and the command gets
    // the invalid index.
    const QModelIndex at = parentIndex.isValid() ? index(position, 0, parentIndex) : QModelIndex();
    push(new CommandNew(item, position, parentItem, this, at));
    // The item is in the tree once the command has run, which push() does at once either way.
    return item2index(item);
}

QModelIndex EditorModel::insertList(const QModelIndex &index, ItemType listType)
{
    if (listType != Enums && listType != Bits)
        return QModelIndex();
    Item *tag = enclosingTag(index2item(index));
    if (!tag)
        return QModelIndex();
    // An existing list is reused and no command is pushed.
    if (Item *list = tag->findInTagByItemType(listType))
        return item2index(list);
    Item *list = newItem(listType);
    // A new list goes where listPosition puts it among the tag's children; the command keeps the
    // index that was passed in.
    push(new CommandNew(list, listPosition(tag, listType), tag, this, index));
    return item2index(list);
}

// --------------------------------------------------------------- removing

CommandDelete *EditorModel::prepareRemoveRow(int row, const QModelIndex &parent)
{
    Item *parentItem = index2item(parent);
    // No tree or a row out of range gives null. The command is not pushed; the caller sets its
    // mode and pushes it.
    if (!parentItem || row < 0 || row >= parentItem->children.size())
        return nullptr;
    // A top-level row gets the invalid index as its cell.
    const QModelIndex at = parent.isValid() ? index(row, 0, parent) : QModelIndex();
    return new CommandDelete(row, parentItem, this, at);
}

bool EditorModel::removeRow(int row, const QModelIndex &parent)
{
    CommandDelete *command = prepareRemoveRow(row, parent);
    if (!command)
        return false;
    command->setMode(CommandDelete::Remove);
    push(command);
    return true;
}

// -------------------------------------------------------------- clipboard

QMimeData *EditorModel::copy(const QModelIndex &index) const
{
    if (!index.isValid() || !index2item(index))
        return nullptr;
    const Item *item = index2item(index);
    QMimeData *mime = new QMimeData;
    // Name and shown code joined by a space; for a list row both edit values are empty, so the
    // text is a single space.
    mime->setText(editData(item, NameColumn).toString() + QLatin1Char(' ') + editData(item, TagColumn).toString());
    WriterXml writer;
    const QByteArray xml = writer.encode(item);
    // Without an encoding only the text is offered, and paste() then treats it as cell text.
    if (!xml.isEmpty())
        mime->setData(QLatin1String(XmlMimeType), xml);
    return mime;
}

QMimeData *EditorModel::cut(const QModelIndex &index)
{
    // The entry is encoded before its row leaves the tree.
    QMimeData *mime = copy(index);
    if (!mime)
        return nullptr;
    // Without a removable row the copied data is deleted and nothing is returned, so the caller is
    // not left with data for an entry that is still there.
    CommandDelete *command = prepareRemoveRow(index.row(), parent(index));
    if (!command) {
        delete mime;
        return nullptr;
    }
    command->setMode(CommandDelete::Cut);
    push(command);
    return mime;
}

QModelIndex EditorModel::paste(const QModelIndex &index, const QMimeData *mime)
{
    if (!index.isValid() || !mime)
        return QModelIndex();
    // Definitions from copy() are preferred to the plain text that travels with them.
    const QByteArray xml = mime->data(QLatin1String(XmlMimeType));
    if (!xml.isEmpty()) {
        Parser parser;
        parser.parse(xml);
        // The unique_ptr frees the parsed tree on every early return.
        std::unique_ptr<Item> tree = std::move(parser.root);
        if (!tree)
            return QModelIndex();
        // Any item holding text that a file cannot carry refuses the whole paste, with a reason
        // naming that item.
        if (const Item *bad = findNonXmlText(tree.get())) {
            emit refused(tr("Not pasted: %1 holds characters that a definitions file cannot carry.")
                             .arg(describeItem(bad)));
            return QModelIndex();
        }
        const QModelIndex result = insertRow(index.row(), parent(index), tree.get());
        // The tree is handed over only when insertRow took it; otherwise the unique_ptr deletes it
        // here.
        if (result.isValid())
            tree.release();
        return result;
    }
    if (!mime->hasText() || !takesText(mime->text()))
        return QModelIndex();
    // Plain text sets the pasted cell like an edit, in that cell's column and with the same
    // checks.
    return setData(index, mime->text(), Qt::EditRole) ? index : QModelIndex();
}

// Text from a paste or drop that no definitions file can carry is refused
// with a reason.
bool EditorModel::takesText(const QString &text)
{
    if (isXmlText(text))
        return true;
    emit refused(tr("Not taken: the text holds characters that a definitions file cannot carry "
                    "(control characters, U+FFFE, U+FFFF or half of a surrogate pair)."));
    return false;
}

// ---------------------------------------------------------- drag and drop

QStringList EditorModel::mimeTypes() const
{
    // Drops take plain text only, so a drop never inserts rows.
    return QStringList(QStringLiteral("text/plain"));
}

QMimeData *EditorModel::mimeData(const QModelIndexList &indexes) const
{
    // Only single-cell drags; the text is the cell's edit value.
    if (indexes.size() != 1)
        return nullptr;
    QMimeData *mime = new QMimeData;
    mime->setText(indexes.first().data(Qt::EditRole).toString());
    return mime;
}

bool EditorModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                               const QModelIndex &parent)
{
    // IgnoreAction counts as handled.
    if (action == Qt::IgnoreAction)
        return true;
    // Only drops onto an item are taken (row and column are then -1); drops between rows are
    // refused, and the text sets the target cell like an edit.
    if (row >= 0 || column >= 0 || !data || !data->hasText() || !takesText(data->text()))
        return false;
    return setData(parent, data->text(), Qt::EditRole);
}

Qt::DropActions EditorModel::supportedDropActions() const
{
    // A drop copies the text; the dragged cell keeps its value.
    return Qt::CopyAction;
}

// ------------------------------------------------------------- whole tree

void EditorModel::setTags(Item *root)
{
    // The stack is cleared first, so no earlier step can be undone onto the new tree.
    if (m_undoStack)
        m_undoStack->clear();
    // cmdReplaceTags hands back the previous root, which is deleted here; it gives null when
    // `root` is already installed.
    delete cmdReplaceTags(root);
}

void EditorModel::undoableSetTags(Item *root, const QModelIndex &index)
{
    // Installing the current tree again pushes nothing.
    if (root && root == m_root)
        return;
    push(new CommandReplaceAll(root, this, index));
}

void EditorModel::undoableClear(const QModelIndex &index)
{
    // An empty or absent tree pushes nothing.
    if (m_root && !m_root->children.isEmpty())
        undoableSetTags(nullptr, index);
}

void EditorModel::allChildrenChanged(Item *item)
{
    if (!item || item->children.isEmpty())
        return;
    const QModelIndex parentIndex = item2index(item);
    // One signal covers every row and column, from (0, 0) to the last row's Comment cell.
    emit dataChanged(index(0, 0, parentIndex), index(item->children.size() - 1, ColumnCount - 1, parentIndex));
}

// ------------------------------------------------------------- primitives

void EditorModel::cmdInsertRow(Item *parent, Item *item, int row)
{
    beginInsertRows(item2index(parent), row, row);
    // The caches are dropped before the insert, since every later sibling moves down one row.
    dropCaches();
    parent->insertChildBefore(row, item);
    // The new row is known: a merge of many entries then asks for each
    // one's index without a search through the list.
    m_rowCache.insert(item, qBound(0, row, int(parent->children.size()) - 1));
    endInsertRows();
}

Item *EditorModel::cmdTakeRow(Item *parent, int row)
{
    beginRemoveRows(item2index(parent), row, row);
    Item *item = parent->takeChild(row);
    // The caches are dropped after the take, since later siblings move up; the taken item goes
    // back to the command that asked for it.
    dropCaches();
    endRemoveRows();
    return item;
}

// The whole sibling range is reported: a changed name or code can start or
// end a clash that marks the siblings' cells as well.
void EditorModel::cmdItemChanged(Item *item)
{
    dropCaches();
    // For a top-level item the parent is m_root, so all top-level rows are reported.
    allChildrenChanged(item->parent);
}

Item *EditorModel::cmdReplaceTags(Item *root)
{
    // Setting the same root does nothing and hands back null, so a caller that deletes the result
    // deletes nothing.
    if (root == m_root)
        return nullptr;
    beginResetModel();
    Item *previous = m_root;
    m_root = root;
    dropCaches();
    endResetModel();
    // The old root is handed back, not deleted; setTags deletes it, and an undo command may keep
    // it.
    return previous;
}

void EditorModel::cmdUndone(const QModelIndex &index)
{
    // Passes the index of an undone command on to listeners through the undone signal.
    emit undone(index);
}

} // namespace MTD16
