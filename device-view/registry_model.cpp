/*
 * Presents a registry store, reached through the reg_* functions on registry_handle pointers, as a
 * three-column tree of tag, value and description. A single top-level row stands for the top
 * handle; every other index carries in its internal pointer the handle of the section holding its
 * row, and the row number is the entry's position there, so keys come from reg_index2key and
 * sub-sections from sectionOf. Values pass through RegistryValue with TagMap items for names,
 * descriptions and help. setData, insertTag and removeRows write the store directly and signal the
 * views, resetting them when store and announced rows could part.
 */
#include "registry_model.h"
#include "header.h"
#include "tagmap.h"

#include <QDateTime>
#include <QtEndian>

namespace {

bool write(registry_handle *handle, unsigned int key, const QByteArray &bytes)
{
    return reg_set_value(handle, key, bytes.constData(), unsigned(bytes.size())) != 0;
}

unsigned typeOf(unsigned int key)
{
    // The top byte of a key is its type: key 0x05000012 has type 5.
    return key >> 24;
}

// Whether the entries of a section's data fill it exactly, so that the
// store reaches all of them and appends a new one as the last row.
bool entriesFill(const unsigned char *data, quint64 length)
{
    // Each entry is an 8-byte header whose bytes 4 to 7 hold its data length, little-endian,
    // followed by that data: for length 20, a first length field of 4 takes 12 bytes and a second
    // header with length 0 takes the last 8.
    quint64 p = 0;
    while (p < length) {
        if (length - p < 8)
            return false;
        const quint64 size = 8 + quint64(qFromLittleEndian<quint32>(data + p + 4));
        if (size > length - p)
            return false;
        p += size;
    }
    return true;
}

QString hexNumber(quint64 value, int digits)
{
    return QLatin1String("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

QString hexKey(unsigned int key)
{
    return hexNumber(key, 8);
}

// Whether a new value is the one the entry shows already, so that an edit
// that changed nothing writes nothing, also where the display form is not
// the only byte form of the value.
bool sameValue(const QVariant &current, const QVariant &value)
{
    // A differing type never counts as the same, so the edit is written.
    if (!current.isValid() || current.userType() != value.userType())
        return false;
    if (current.userType() == QMetaType::QDateTime) {
        const QDateTime a = current.toDateTime(), b = value.toDateTime();
        // Date-times compare by date and time of day only, leaving the time spec out.
        return a.date() == b.date() && a.time() == b.time();
    }
    return current == value;
}

void append(void *context, const char *line)
{
    // Callback for reg_dump: each line is added as Latin-1 with a newline.
    QString *text = static_cast<QString *>(context);
    *text += QString::fromLatin1(line);
    *text += QLatin1Char('\n');
}

} // namespace

RegistryModel::RegistryModel(QObject *parent)
    : QAbstractItemModel(parent)
    , rootLabel(tr("Root"))
{
}

void RegistryModel::setRegistryHandle(registry_handle *handle)
{
    // Every existing index points into the old store, so the views must reset.
    beginResetModel();
    m_handle = handle;
    endResetModel();
}

void RegistryModel::setTagMap(const TagMap *map)
{
    beginResetModel();
    m_map = map;
    endResetModel();
}

bool RegistryModel::isDirty() const
{
    return reg_is_dirty(m_handle) != 0;
}

QString RegistryModel::dump() const
{
    QString text;
    reg_dump(m_handle, append, &text);
    return text;
}

// --- tree --------------------------------------------------------------------

unsigned int RegistryModel::keyAt(const QModelIndex &index) const
{
    // Invalid indexes and the root row give key 0, which callers treat as no entry.
    if (!index.isValid() || !index.internalPointer() || index.row() < 0)
        return 0;
    return reg_index2key(static_cast<registry_handle *>(index.internalPointer()), unsigned(index.row()));
}

// The sub-section of the entry at `row`. A second entry with the key of an
// earlier one has none (the store only reaches the first), and neither has
// an entry keyed like the root, which only the root may be.
registry_handle *RegistryModel::sectionOf(registry_handle *handle, int row) const
{
    const unsigned int key = reg_index2key(handle, unsigned(row));
    if (typeOf(key) != Section || key == REG_ROOT_KEY || reg_key2index(handle, key) != row)
        return nullptr;
    return reg_find_section(handle, key);
}

registry_handle *RegistryModel::indexToHandle(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // The root row stands for the top handle; any other row opens only when it is a reachable
    // section.
    if (!index.internalPointer())
        return m_handle;
    return sectionOf(static_cast<registry_handle *>(index.internalPointer()), index.row());
}

QModelIndex RegistryModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= 3)
        return QModelIndex();
    if (!parent.isValid())
        return row == 0 ? createIndex(0, column, nullptr) : QModelIndex();
    // Only column 0 holds children.
    if (parent.column() != 0)
        return QModelIndex();
    registry_handle *handle = indexToHandle(parent);
    if (!handle || unsigned(row) >= reg_count(handle))
        return QModelIndex();
    // A child's internal pointer is the handle of the section its parent opens.
    return createIndex(row, column, handle);
}

QModelIndex RegistryModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || !index.internalPointer())
        return QModelIndex();
    registry_handle *handle = static_cast<registry_handle *>(index.internalPointer());
    // Rows of the top handle hang under the root row.
    if (handle == m_handle)
        return createIndex(0, 0, nullptr);
    // The enclosing handle is looked up through REG_ROOT_KEY on the child's handle, and the parent
    // row is that handle's index of this section's key; a missing handle or key gives no parent.
    registry_handle *up = reg_find_section(handle, REG_ROOT_KEY);
    if (!up)
        return QModelIndex();
    const int row = reg_key2index(up, reg_section_key(handle));
    return row < 0 ? QModelIndex() : createIndex(row, 0, up);
}

int RegistryModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return 1;
    if (parent.column() != 0)
        return 0;
    registry_handle *handle = indexToHandle(parent);
    return handle ? int(reg_count(handle)) : 0;
}

int RegistryModel::columnCount(const QModelIndex &) const
{
    return 3;
}

bool RegistryModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

Qt::ItemFlags RegistryModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Only the value column of an entry is editable, and a row whose key reads 0 is disabled
    // there.
    if (index.internalPointer() && index.column() == 1)
        return keyAt(index) ? Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QModelIndex RegistryModel::buddy(const QModelIndex &index) const
{
    const unsigned int key = keyAt(index);
    // Editing any column of a value row goes to its value cell; sections and the root have no
    // buddy.
    if (!key || typeOf(key) == Section)
        return QModelIndex();
    return createIndex(index.row(), 1, index.internalPointer());
}

QVariant RegistryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return Tools::headerText(section, orientation, role, {tr("Tag"), tr("Value"), tr("Description")});
}

// --- data --------------------------------------------------------------------

QVariant RegistryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // Widths of 140 and 220 for tag and value, 0 for description, all 20 high.
    if (role == Qt::SizeHintRole)
        return QSize(index.column() == 0 ? 140 : index.column() == 1 ? 220 : 0, 20);
    if (index.internalPointer())
        return entryData(index, role);
    // The root row: a Section keyed REG_ROOT_KEY and labelled rootLabel.
    switch (role) {
    case TypeRole:
        return int(Section);
    case KeyRole:
        return uint(REG_ROOT_KEY);
    case Qt::DisplayRole:
        return index.column() == 0 ? QVariant(rootLabel) : QVariant();
    case Qt::DecorationRole:
        return index.column() == 0 && m_map ? QVariant(m_map->icon(REG_ROOT_KEY)) : QVariant();
    default:
        return QVariant();
    }
}

QVariant RegistryModel::entryData(const QModelIndex &index, int role) const
{
    const unsigned int key = keyAt(index);
    if (!key)
        return QVariant();
    const TagMapItem *item = m_map ? m_map->lookup(key) : nullptr;
    registry_handle *handle = static_cast<registry_handle *>(index.internalPointer());
    switch (role) {
    case TypeRole:
        return typeOf(key);
    case KeyRole:
        return key;
    case Qt::DecorationRole:
        return index.column() == 0 && m_map ? QVariant(m_map->icon(key)) : QVariant();
    case Qt::ToolTipRole:
        return toolTip(index, key);
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case 0:
            // Falls back to the hex key, such as "0x05000012", when the tag map has no name.
            return item && !item->name.isEmpty() ? item->name : hexKey(key);
        case 1:
            // Sections show no value; EditRole asks RegistryValue for the edit form, DisplayRole
            // for the display form.
            return typeOf(key) == Section ? QVariant() : itemValue(handle, key, role == Qt::EditRole);
        case 2:
            return item && !item->description.isEmpty() ? QVariant(item->description) : QVariant();
        }
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant RegistryModel::toolTip(const QModelIndex &index, unsigned int key) const
{
    if (index.column() == 0) {
        // The tag column shows the type name and hex key, "Tag" when TagMap knows no type name.
        const QString type = TagMap::typeName(key);
        return (type.isEmpty() ? QStringLiteral("Tag") : type) + QLatin1Char(' ') + hexKey(key);
    }
    if (index.column() == 1) {
        const unsigned type = typeOf(key);
        registry_handle *handle = static_cast<registry_handle *>(index.internalPointer());
        const QVariant value = type == Int || type == UInt || type == Int64 || type == UInt64
            ? itemValue(handle, key, true)
            : QVariant();
        if (value.isValid()) {
            const int digits = type == Int || type == UInt ? 8 : 16;
            // 32-bit types are cut to 32 bits first, so an Int of -1 shows as 0xFFFFFFFF, not with
            // 16 digits.
            const quint64 bits = digits == 8 ? quint64(quint32(value.toLongLong())) : value.toULongLong();
            return hexNumber(bits, digits);
        }
    }
    const TagMapItem *item = m_map ? m_map->lookup(key) : nullptr;
    // Every other case shows the tag map's help, wrapped as HTML, when there is any.
    if (item && !item->help.isEmpty())
        return QLatin1String("<HTML><BODY>") + item->help + QLatin1String("</BODY></HTML>");
    return QVariant();
}

QVariant RegistryModel::itemValue(registry_handle *handle, unsigned int key, bool edit) const
{
    unsigned length = 0;
    const char *data = static_cast<const char *>(reg_query_value(handle, key, &length));
    if (!data)
        return QVariant();
    const TagMapItem *item = m_map ? m_map->lookup(key) : nullptr;
    return RegistryValue::read(typeOf(key), QByteArray::fromRawData(data, int(length)),
                               edit ? RegistryValue::Edit : RegistryValue::Display, item);
}

QPoint RegistryModel::toPoint(const void *data, unsigned length)
{
    return RegistryValue::toPoint(data, length);
}

QSize RegistryModel::toSize(const void *data, unsigned length)
{
    return RegistryValue::toSize(data, length);
}

QRectF RegistryModel::toRect(const void *data, unsigned length)
{
    return RegistryValue::toRect(data, length);
}

bool RegistryModel::putPointOrSize(registry_handle *handle, unsigned int key, qint64 a, qint64 b)
{
    QByteArray bytes;
    return RegistryValue::pointOrSizeBytes(a, b, &bytes) && write(handle, key, bytes);
}

bool RegistryModel::putRect(registry_handle *handle, unsigned int key, qint64 x, qint64 y, qint64 width,
                            qint64 height)
{
    QByteArray bytes;
    return RegistryValue::rectBytes(x, y, width, height, &bytes) && write(handle, key, bytes);
}

// --- edits -------------------------------------------------------------------

bool RegistryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the value column of an entry row takes edits.
    if (role != Qt::EditRole || index.column() != 1 || !index.internalPointer())
        return false;
    const unsigned int key = keyAt(index);
    const unsigned type = typeOf(key);
    // Sections and types RegistryValue does not list cannot be edited.
    if (!key || type == Section || !RegistryValue::isListed(type))
        return false;
    registry_handle *handle = static_cast<registry_handle *>(index.internalPointer());
    // An unchanged value counts as stored without a write; Password entries skip the comparison
    // and always go on to encoding.
    if (type != Password && sameValue(itemValue(handle, key, true), value))
        return true;

    QByteArray bytes;
    // A failed encoding or write returns false without a change signal.
    if (!RegistryValue::encode(type, value, &bytes) || !write(handle, key, bytes))
        return false;
    emit dataChanged(index, index);
    return true;
}

// --- rows --------------------------------------------------------------------

// A section damaged behind its last reachable entry would hide a new one.
bool RegistryModel::sectionWhole(registry_handle *handle) const
{
    // The top handle's entries start 8 bytes into its buffer and run to its used size; used is
    // checked against the buffer size before reading.
    if (handle == m_handle) {
        const unsigned used = reg_used_size(handle);
        return used <= reg_buffer_size(handle)
            && entriesFill(static_cast<const unsigned char *>(reg_buffer(handle)) + 8, used - 8);
    }
    // A sub-section's bytes are the value of its key in the enclosing handle, found as in
    // parent().
    registry_handle *up = reg_find_section(handle, REG_ROOT_KEY);
    unsigned length = 0;
    const void *data = up ? reg_query_value(up, reg_section_key(handle), &length) : nullptr;
    return data && entriesFill(static_cast<const unsigned char *>(data), length);
}

bool RegistryModel::hasRoomFor(registry_handle *handle, unsigned int bytes) const
{
    const unsigned size = reg_buffer_size(handle), used = reg_used_size(handle);
    // used <= size is checked first so that size - used cannot wrap.
    return used <= size && size - used >= bytes;
}

QModelIndex RegistryModel::insertTag(const QModelIndex &parent, unsigned int key)
{
    registry_handle *handle = indexToHandle(parent);
    // A handle whose section key is 0 takes no new entries, and REG_ROOT_KEY is never added.
    if (!handle || !reg_section_key(handle) || key == REG_ROOT_KEY)
        return QModelIndex();
    const QModelIndex section = parent.sibling(parent.row(), 0);
    const int existing = reg_key2index(handle, key);
    // An existing key is returned as it is, so no duplicate is made.
    if (existing >= 0)
        return index(existing, 0, section);

    const bool isSection = typeOf(key) == Section;
    const int length = isSection ? 0 : RegistryValue::newEntryLength(typeOf(key));
    // A negative length means the type cannot be created; a value key needs nonzero low 24 bits,
    // and the section needs room for the 8-byte header plus the data.
    if (length < 0 || (!isSection && !(key & 0xFFFFFFu)) || !hasRoomFor(handle, 8 + unsigned(length))
        || !sectionWhole(handle))
        return QModelIndex();

    // The new entry becomes the last row.
    const int row = int(reg_count(handle));
    // The row is announced before the store changes, as Qt requires.
    beginInsertRows(section, row, row);
    bool created = false;
    if (isSection) {
        created = reg_create_section(handle, key) != nullptr;
    } else {
        // A new value starts as zero bytes of its type's new-entry length.
        const QByteArray zeros(length, '\0');
        created = write(handle, key, zeros);
    }
    endInsertRows();

    // Only running out of memory gets here: the views reload.
    const int newRow = reg_key2index(handle, key);
    // An entry that failed or landed on another row than announced leaves the views out of step
    // with the store.
    if (!created || newRow != row) {
        beginResetModel();
        endResetModel();
        return QModelIndex();
    }
    return index(newRow, 0, section);
}

bool RegistryModel::removeRows(int row, int count, const QModelIndex &parent)
{
    registry_handle *handle = indexToHandle(parent);
    if (!handle || count < 0 || row < 0)
        return false;
    const QModelIndex section = parent.sibling(parent.row(), 0);
    int removed = 0;
    // row stays fixed: each deletion moves the next row up into it.
    while (removed < count) {
        const unsigned int key = reg_index2key(handle, unsigned(row));
        // Removal stops at a zero key or at a row repeating an earlier key, since deleting by that
        // key would reach the earlier row.
        if (!key || reg_key2index(handle, key) != row)
            break;
        unsigned length = 0;
        reg_query_value(handle, key, &length);
        // A section that still has content stops the removal.
        if (typeOf(key) == Section && length)
            break;
        // A reachable entry always goes; the rows behind it move up, a
        // damaged rest of the section with them.
        beginRemoveRows(section, row, row);
        const bool done = reg_delete(handle, key) != 0;
        endRemoveRows();
        // A failed delete after the row was announced leaves the views out of step, so they reset.
        if (!done) {
            beginResetModel();
            endResetModel();
            break;
        }
        ++removed;
    }
    // True only when all count rows went; a count of 0 returns true.
    return removed == count;
}
