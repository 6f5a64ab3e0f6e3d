#include "registry_model.h"
#include "header.h"
#include "md5crypt.h"
#include "tagmap.h"

#include "ipv4.h"
#include "mac.h"
#include "numbers.h"
#include "random-linux.h"

#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>

#include <climits>
#include <cstring>

namespace {

const QDate Epoch(1990, 1, 1);
const int SecondsPerDay = 86400;
// Bytes shown by the display text of a Binary or BitArray value.
const unsigned DisplayBinaryBytes = 64;
const unsigned DisplayBitBytes = 8;

quint32 peek32(const unsigned char *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 peek64(const unsigned char *p)
{
    return quint64(peek32(p)) | quint64(peek32(p + 4)) << 32;
}

qint16 peekS16(const unsigned char *p)
{
    return qint16(quint16(p[0] | p[1] << 8));
}

void poke16(QByteArray &out, int v)
{
    out.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
}

void poke32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

void poke64(QByteArray &out, quint64 v)
{
    poke32(out, quint32(v));
    poke32(out, quint32(v >> 32));
}

bool write(registry_handle *handle, unsigned int key, const QByteArray &bytes)
{
    return reg_set_value(handle, key, bytes.constData(), unsigned(bytes.size())) != 0;
}

unsigned typeOf(unsigned int key)
{
    return key >> 24;
}

// Length of a newly created value of the type; -1 for a type that cannot be
// created (Password, unlisted types).
int newEntryLength(unsigned type)
{
    switch (type) {
    case RegistryModel::Binary:
    case RegistryModel::String:
    case RegistryModel::BitArray:
        return 0;
    case RegistryModel::Bool:
        return 1;
    case RegistryModel::Int:
    case RegistryModel::Date:
    case RegistryModel::Time:
    case RegistryModel::Enum:
    case RegistryModel::UInt:
    case RegistryModel::IPv4Address:
    case RegistryModel::Point:
    case RegistryModel::Size:
        return 4;
    case RegistryModel::MacAddress:
        return 6;
    case RegistryModel::DateTime:
    case RegistryModel::Int64:
    case RegistryModel::UInt64:
    case RegistryModel::Rect:
        return 8;
    case RegistryModel::IPv6Address:
        return 16;
    default:
        return -1;
    }
}

bool isListed(unsigned type)
{
    return newEntryLength(type) >= 0 || type == RegistryModel::Password;
}

// Whether the entries of a section's data fill it exactly, so that the
// store reaches all of them and appends a new one as the last row.
bool entriesFill(const unsigned char *data, quint64 length)
{
    quint64 p = 0;
    while (p < length) {
        if (length - p < 8)
            return false;
        const quint64 size = 8 + quint64(peek32(data + p + 4));
        if (size > length - p)
            return false;
        p += size;
    }
    return true;
}

const char HexDigits[] = "0123456789ABCDEF";

QString hexNumber(quint64 value, int digits)
{
    QString text(digits + 2, QLatin1Char('0'));
    text[1] = QLatin1Char('x');
    for (int i = digits + 1; i >= 2; --i, value >>= 4)
        text[i] = QLatin1Char(HexDigits[value & 0xF]);
    return text;
}

QString hexKey(unsigned int key)
{
    return hexNumber(key, 8);
}

QString hexBytes(const unsigned char *data, unsigned length, unsigned limit)
{
    QString text;
    const unsigned shown = qMin(length, limit);
    text.reserve(int(shown) * 3 + 4);
    for (unsigned i = 0; i < shown; ++i) {
        if (i)
            text += QLatin1Char(' ');
        text += QLatin1Char(HexDigits[data[i] >> 4]);
        text += QLatin1Char(HexDigits[data[i] & 0xF]);
    }
    if (length > limit)
        text += QLatin1String(" ...");
    return text;
}

QString bitGroups(const unsigned char *data, unsigned length, unsigned limit)
{
    QString text;
    const unsigned shown = qMin(length, limit);
    text.reserve(int(shown) * 9 + 4);
    for (unsigned i = 0; i < shown; ++i) {
        if (i)
            text += QLatin1Char(' ');
        for (int bit = 0; bit < 8; ++bit)
            text += QLatin1Char(data[i] & (1 << bit) ? '1' : '0');
    }
    if (length > limit)
        text += QLatin1String(" ...");
    return text;
}

// Groups of `width` characters, white space around them skipped; a shorter
// rest at the end is ignored. `decode` turns one group into a byte.
template<typename Decode>
bool readGroups(const QString &text, int width, Decode decode, QByteArray *out)
{
    int i = 0;
    const int n = text.size();
    for (;;) {
        while (i < n && text.at(i).isSpace())
            ++i;
        if (n - i < width)
            return true;
        int byte = decode(text.midRef(i, width));
        if (byte < 0)
            return false;
        out->append(char(byte));
        i += width;
    }
}

int hexGroup(const QStringRef &group)
{
    int value = 0;
    for (const QChar c : group) {
        const int d = Numbers::cton(c.unicode());
        if (d < 0 || d > 15)
            return -1;
        value = value * 16 + d;
    }
    return value;
}

int bitGroup(const QStringRef &group)
{
    int value = 0;
    for (int bit = 0; bit < group.size(); ++bit) {
        const QChar c = group.at(bit);
        if (c != QLatin1Char('0') && c != QLatin1Char('1'))
            return -1;
        if (c == QLatin1Char('1'))
            value |= 1 << bit;
    }
    return value;
}

// A whole number in [min, max] from a number or a decimal text; nothing is
// wrapped.
bool toInteger(const QVariant &value, qint64 min, qint64 max, qint64 *out)
{
    bool ok = false;
    qint64 v = 0;
    switch (value.userType()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        v = value.toString().toLongLong(&ok);
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        ok = d >= double(min) && d <= double(max) && d == double(qint64(d));
        v = ok ? qint64(d) : 0;
        break;
    }
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong(&ok);
        ok = ok && u <= qulonglong(LLONG_MAX);
        v = qint64(u);
        break;
    }
    default:
        v = value.toLongLong(&ok);
        break;
    }
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// A number in [min, max] as 4 bytes.
bool write32(registry_handle *handle, unsigned int key, const QVariant &value, qint64 min, qint64 max)
{
    qint64 v = 0;
    if (!toInteger(value, min, max, &v))
        return false;
    QByteArray bytes;
    poke32(bytes, quint32(v));
    return write(handle, key, bytes);
}

// The decimal digits of a text; a leading "-" is kept, so that the parts of
// a negative point or size read back as they were written.
QString digitsOnly(const QString &text)
{
    QString digits;
    const QString trimmed = text.trimmed();
    for (int i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (i == 0 && c == QLatin1Char('-')))
            digits += c;
    }
    return digits;
}

// One coordinate of a point, size or rectangle: a 32-bit signed number.
bool toCoordinate(const QString &digits, qint64 *out)
{
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    if (!ok || v < INT_MIN || v > INT_MAX)
        return false;
    *out = v;
    return true;
}

// Two coordinates separated by `separator`; each part reduced to its digits.
bool twoCoordinates(const QString &text, const QRegularExpression &separator, qint64 *a, qint64 *b)
{
    const QStringList parts = text.split(separator);
    return parts.size() == 2 && toCoordinate(digitsOnly(parts.at(0)), a)
        && toCoordinate(digitsOnly(parts.at(1)), b);
}

bool fits16(qint64 v)
{
    return v >= -32768 && v <= 32767;
}

bool fits32(qint64 v)
{
    return v >= INT_MIN && v <= INT_MAX;
}

QString rectText(const QRectF &r)
{
    const qint64 x = qint64(r.x()), y = qint64(r.y());
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(qint64(r.width()))
        .arg(qint64(r.height()))
        .arg(x >= 0 ? QStringLiteral("+") : QString())
        .arg(x)
        .arg(y >= 0 ? QStringLiteral("+") : QString())
        .arg(y);
}

// Whether a new value is the one the entry shows already, so that an edit
// that changed nothing writes nothing, also where the display form is not
// the only byte form of the value.
bool sameValue(const QVariant &current, const QVariant &value)
{
    if (!current.isValid() || current.userType() != value.userType())
        return false;
    if (current.userType() == QMetaType::QDateTime) {
        const QDateTime a = current.toDateTime(), b = value.toDateTime();
        return a.date() == b.date() && a.time() == b.time();
    }
    return current == value;
}

void append(void *context, const char *line)
{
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
    if (parent.column() != 0)
        return QModelIndex();
    registry_handle *handle = indexToHandle(parent);
    if (!handle || unsigned(row) >= reg_count(handle))
        return QModelIndex();
    return createIndex(row, column, handle);
}

QModelIndex RegistryModel::parent(const QModelIndex &index) const
{
    if (!index.isValid() || !index.internalPointer())
        return QModelIndex();
    registry_handle *handle = static_cast<registry_handle *>(index.internalPointer());
    if (handle == m_handle)
        return createIndex(0, 0, nullptr);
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
    if (index.internalPointer() && index.column() == 1)
        return keyAt(index) ? Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled : Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QModelIndex RegistryModel::buddy(const QModelIndex &index) const
{
    const unsigned int key = keyAt(index);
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
    if (role == Qt::SizeHintRole)
        return QSize(index.column() == 0 ? 140 : index.column() == 1 ? 220 : 0, 20);
    if (index.internalPointer())
        return entryData(index, role);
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
            return item && !item->name.isEmpty() ? item->name : hexKey(key);
        case 1:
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
            const quint64 bits = digits == 8 ? quint64(quint32(value.toLongLong())) : value.toULongLong();
            return hexNumber(bits, digits);
        }
    }
    const TagMapItem *item = m_map ? m_map->lookup(key) : nullptr;
    if (item && !item->help.isEmpty())
        return QLatin1String("<HTML><BODY>") + item->help + QLatin1String("</BODY></HTML>");
    return QVariant();
}

QVariant RegistryModel::itemValue(registry_handle *handle, unsigned int key, bool edit) const
{
    unsigned length = 0;
    const unsigned char *data = static_cast<const unsigned char *>(reg_query_value(handle, key, &length));
    if (!data)
        return QVariant();
    switch (typeOf(key)) {
    case Binary:
        return binaryValue(data, length, edit);
    case Int:
        return integerValue(key, data, length, edit);
    case Bool:
        return boolValue(data, length, edit);
    case String:
        return QString::fromUtf8(reinterpret_cast<const char *>(data), int(length));
    case Date:
        return dateValue(data, length, edit);
    case Time:
        return timeValue(data, length, edit);
    case DateTime:
        return dateTimeValue(data, length, edit);
    case BitArray:
        return bitArrayValue(data, length, edit);
    case Int64:
        return int64Value(key, data, length, edit);
    case Enum:
        return enumValue(key, data, length, edit);
    case UInt:
        return uIntValue(key, data, length, edit);
    case IPv4Address:
        return ip4Value(data, length, edit);
    case MacAddress:
        return macValue(data, length, edit);
    case IPv6Address:
        return ip6Value(data, length, edit);
    case UInt64:
        return uInt64Value(key, data, length, edit);
    case Password:
        return length ? tr("Set") : tr("Empty");
    case Point:
        return pointValue(data, length, edit);
    case Rect:
        return rectValue(data, length, edit);
    case Size:
        return sizeValue(data, length, edit);
    default:
        return invalidValue(data, length, edit);
    }
}

QVariant RegistryModel::binaryValue(const unsigned char *data, unsigned length, bool edit) const
{
    if (!edit)
        return hexBytes(data, length, DisplayBinaryBytes);
    return length > MaxEditBytes ? QVariant() : QVariant(hexBytes(data, length, length));
}

QVariant RegistryModel::invalidValue(const unsigned char *data, unsigned length, bool edit) const
{
    return edit ? QVariant() : QVariant(hexBytes(data, length, DisplayBinaryBytes));
}

QVariant RegistryModel::boolValue(const unsigned char *data, unsigned length, bool edit) const
{
    bool on = false;
    for (unsigned i = 0; i < length && !on; ++i)
        on = data[i] != 0;
    if (edit)
        return on;
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

QVariant RegistryModel::dateValue(const unsigned char *data, unsigned length, bool edit) const
{
    if (length != 4)
        return invalidValue(data, length, edit);
    const QDate date = Epoch.addDays(qint32(peek32(data)));
    return edit ? QVariant(date) : QVariant(QLocale::system().toString(date, QLocale::ShortFormat));
}

QVariant RegistryModel::timeValue(const unsigned char *data, unsigned length, bool edit) const
{
    if (length != 4)
        return invalidValue(data, length, edit);
    const QTime time = QTime(0, 0).addSecs(int(peek32(data) % SecondsPerDay));
    return edit ? QVariant(time) : QVariant(QLocale::system().toString(time, QLocale::ShortFormat));
}

// Date and time are combined as they are stored, without a time zone, so
// that an hour that a clock change skips keeps its value.
QVariant RegistryModel::dateTimeValue(const unsigned char *data, unsigned length, bool edit) const
{
    if (length != 8)
        return invalidValue(data, length, edit);
    const QDate date = Epoch.addDays(qint32(peek32(data)));
    const QTime time = QTime(0, 0).addSecs(int(peek32(data + 4) % SecondsPerDay));
    const QDateTime when(date, time, Qt::UTC);
    if (edit)
        return when;
    return QLocale::system().toString(when, QLocale::system().dateTimeFormat(QLocale::ShortFormat));
}

QVariant RegistryModel::bitArrayValue(const unsigned char *data, unsigned length, bool edit) const
{
    if (!edit)
        return bitGroups(data, length, DisplayBitBytes);
    return length > MaxEditBytes ? QVariant() : QVariant(bitGroups(data, length, length));
}

QVariant RegistryModel::ip4Value(const unsigned char *data, unsigned length, bool edit) const
{
    if (length != 4)
        return invalidValue(data, length, edit);
    IPv4 address;
    address.fromBinary(data);
    return !edit && address.isNull() ? tr("Not set") : address.toString();
}

QVariant RegistryModel::ip6Value(const unsigned char *data, unsigned length, bool edit) const
{
    if (length != 16)
        return invalidValue(data, length, edit);
    return QHostAddress(data).toString();
}

QVariant RegistryModel::macValue(const unsigned char *data, unsigned length, bool edit) const
{
    if (length != 6)
        return invalidValue(data, length, edit);
    Mac mac;
    mac.fromBinary(data);
    return !edit && mac.isNull() ? tr("Not set") : mac.toString(':');
}

QVariant RegistryModel::integerValue(unsigned int key, const unsigned char *data, unsigned length, bool edit) const
{
    if (length != 4)
        return invalidValue(data, length, edit);
    const qint32 value = qint32(peek32(data));
    const QVariant name = edit ? QVariant() : alternateEnumValue(key, quint32(value));
    return name.isValid() ? name : QVariant(value);
}

QVariant RegistryModel::uIntValue(unsigned int key, const unsigned char *data, unsigned length, bool edit) const
{
    if (length != 4)
        return invalidValue(data, length, edit);
    const quint32 value = peek32(data);
    const QVariant name = edit ? QVariant() : alternateEnumValue(key, value);
    return name.isValid() ? name : QVariant(value);
}

QVariant RegistryModel::int64Value(unsigned int key, const unsigned char *data, unsigned length, bool edit) const
{
    if (length != 8)
        return invalidValue(data, length, edit);
    const qint64 value = qint64(peek64(data));
    const QVariant name = edit ? QVariant() : alternateEnumValue(key, quint32(quint64(value)));
    return name.isValid() ? name : QVariant(value);
}

QVariant RegistryModel::uInt64Value(unsigned int key, const unsigned char *data, unsigned length, bool edit) const
{
    if (length != 8)
        return invalidValue(data, length, edit);
    const quint64 value = peek64(data);
    const QVariant name = edit ? QVariant() : alternateEnumValue(key, quint32(value));
    return name.isValid() ? name : QVariant(value);
}

QVariant RegistryModel::enumValue(unsigned int key, const unsigned char *data, unsigned length, bool edit) const
{
    const TagMapItem *item = m_map ? m_map->lookup(key) : nullptr;
    if (edit || !item)
        return integerValue(key, data, length, edit);
    if (length != 4)
        return invalidValue(data, length, edit);
    const auto it = item->enums.constFind(peek32(data));
    if (it == item->enums.constEnd())
        return integerValue(key, data, length, edit);
    return it->keyText() + QLatin1String(" - ") + it->name;
}

QVariant RegistryModel::pointValue(const unsigned char *data, unsigned length, bool) const
{
    const QPoint p = toPoint(data, length);
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

QVariant RegistryModel::sizeValue(const unsigned char *data, unsigned length, bool edit) const
{
    const QSize s = toSize(data, length);
    if (!edit && (s.width() < 1 || s.height() < 1))
        return tr("Not set");
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

QVariant RegistryModel::rectValue(const unsigned char *data, unsigned length, bool edit) const
{
    const QRectF r = toRect(data, length);
    if (!edit && (r.width() < 1 || r.height() < 1))
        return tr("Not set");
    return rectText(r);
}

QVariant RegistryModel::alternateEnumValue(unsigned int key, unsigned int value) const
{
    const TagMapItem *item = m_map ? m_map->lookup(key) : nullptr;
    if (!item)
        return QVariant();
    const auto it = item->enums.constFind(value);
    return it == item->enums.constEnd() ? QVariant() : QVariant(it->name);
}

QPoint RegistryModel::toPoint(const void *data, unsigned length)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    if (length == 4)
        return QPoint(peekS16(p), peekS16(p + 2));
    if (length == 8)
        return QPoint(qint32(peek32(p)), qint32(peek32(p + 4)));
    return QPoint(0, 0);
}

QSize RegistryModel::toSize(const void *data, unsigned length)
{
    const QPoint p = toPoint(data, length);
    return QSize(p.x(), p.y());
}

// A floating-point rectangle holds any four 32-bit numbers exactly, where an
// integer one would overflow computing its far corner.
QRectF RegistryModel::toRect(const void *data, unsigned length)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    if (length == 8)
        return QRectF(peekS16(p), peekS16(p + 2), peekS16(p + 4), peekS16(p + 6));
    if (length == 16)
        return QRectF(qint32(peek32(p)), qint32(peek32(p + 4)), qint32(peek32(p + 8)), qint32(peek32(p + 12)));
    return QRectF();
}

// --- setters -----------------------------------------------------------------

bool RegistryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || index.column() != 1 || !index.internalPointer())
        return false;
    const unsigned int key = keyAt(index);
    const unsigned type = typeOf(key);
    if (!key || type == Section || !isListed(type))
        return false;
    registry_handle *handle = static_cast<registry_handle *>(index.internalPointer());
    if (type != Password && sameValue(itemValue(handle, key, true), value))
        return true;

    bool written = false;
    switch (type) {
    case Binary: written = setBinaryValue(handle, key, value); break;
    case Int: written = setIntegerValue(handle, key, value); break;
    case Bool: written = setBoolValue(handle, key, value); break;
    case String: written = setStringValue(handle, key, value); break;
    case Date: written = setDateValue(handle, key, value); break;
    case Time: written = setTimeValue(handle, key, value); break;
    case DateTime: written = setDateTimeValue(handle, key, value); break;
    case BitArray: written = setBitArrayValue(handle, key, value); break;
    case Int64: written = setInt64Value(handle, key, value); break;
    case Enum: written = setEnumValue(handle, key, value); break;
    case UInt: written = setUIntValue(handle, key, value); break;
    case IPv4Address: written = setIp4Value(handle, key, value); break;
    case MacAddress: written = setMacValue(handle, key, value); break;
    case IPv6Address: written = setIp6Value(handle, key, value); break;
    case UInt64: written = setUInt64Value(handle, key, value); break;
    case Password: written = setPasswordValue(handle, key, value); break;
    case Point: written = setPointValue(handle, key, value); break;
    case Rect: written = setRectValue(handle, key, value); break;
    case Size: written = setSizeValue(handle, key, value); break;
    }
    if (written)
        emit dataChanged(index, index);
    return written;
}

bool RegistryModel::setBinaryValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    QByteArray bytes;
    return readGroups(value.toString(), 2, hexGroup, &bytes) && write(handle, key, bytes);
}

bool RegistryModel::setIntegerValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    return write32(handle, key, value, INT_MIN, INT_MAX);
}

bool RegistryModel::setUIntValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    return write32(handle, key, value, 0, UINT_MAX);
}

// An enum value is a 32-bit pattern: the editors hand it over unsigned.
bool RegistryModel::setEnumValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    return write32(handle, key, value, INT_MIN, UINT_MAX);
}

bool RegistryModel::setBoolValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    return write(handle, key, QByteArray(1, value.toBool() ? '\1' : '\0'));
}

bool RegistryModel::setStringValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    return write(handle, key, value.toString().toUtf8());
}

bool RegistryModel::setDateValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    const QDate date = value.toDate();
    const qint64 days = Epoch.daysTo(date);
    if (!date.isValid() || days < 0 || days > INT_MAX)
        return false;
    QByteArray bytes;
    poke32(bytes, quint32(days));
    return write(handle, key, bytes);
}

bool RegistryModel::setTimeValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    const QTime time = value.toTime();
    if (!time.isValid())
        return false;
    QByteArray bytes;
    poke32(bytes, quint32(time.msecsSinceStartOfDay() / 1000));
    return write(handle, key, bytes);
}

// Takes the date and time fields as they are: a local date-time in an hour
// that a clock change skips is stored as written, not shifted.
bool RegistryModel::setDateTimeValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    const QDateTime when = value.toDateTime();
    const QDate date = when.date();
    const QTime time = when.time();
    const qint64 days = Epoch.daysTo(date);
    if (!date.isValid() || !time.isValid() || days < 0 || days > INT_MAX)
        return false;
    QByteArray bytes;
    poke32(bytes, quint32(days));
    poke32(bytes, quint32(time.msecsSinceStartOfDay() / 1000));
    return write(handle, key, bytes);
}

bool RegistryModel::setBitArrayValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    QByteArray bytes;
    return readGroups(value.toString(), 8, bitGroup, &bytes) && write(handle, key, bytes);
}

bool RegistryModel::setInt64Value(registry_handle *handle, unsigned int key, const QVariant &value)
{
    bool ok = false;
    qint64 v = 0;
    const QString text = value.toString();
    if (text.size() > 2 && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))))
        v = text.mid(2).toLongLong(&ok, 16);
    else
        v = value.toLongLong(&ok);
    if (!ok)
        return false;
    QByteArray bytes;
    poke64(bytes, quint64(v));
    return write(handle, key, bytes);
}

bool RegistryModel::setUInt64Value(registry_handle *handle, unsigned int key, const QVariant &value)
{
    bool ok = false;
    quint64 v = 0;
    const QString text = value.toString();
    if (text.size() > 2 && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X"))))
        v = text.mid(2).toULongLong(&ok, 16);
    else
        v = value.toULongLong(&ok);
    if (!ok)
        return false;
    QByteArray bytes;
    poke64(bytes, v);
    return write(handle, key, bytes);
}

bool RegistryModel::setIp4Value(registry_handle *handle, unsigned int key, const QVariant &value)
{
    const QString text = value.toString();
    unsigned char bytes[4] = {};
    if (!text.isEmpty()) {
        QHostAddress address;
        if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
            return false;
        IPv4(address.toIPv4Address()).toBinary(bytes);
    }
    return reg_set_value(handle, key, bytes, sizeof bytes) != 0;
}

bool RegistryModel::setIp6Value(registry_handle *handle, unsigned int key, const QVariant &value)
{
    const QString text = value.toString();
    Q_IPV6ADDR bytes = {};
    if (!text.isEmpty()) {
        QHostAddress address;
        if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return false;
        bytes = address.toIPv6Address();
    }
    return reg_set_value(handle, key, bytes.c, sizeof bytes.c) != 0;
}

bool RegistryModel::setMacValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    const QString text = value.toString();
    unsigned char bytes[6] = {};
    if (!text.isEmpty()) {
        if (text.size() != 17)
            return false;
        const QChar separator = text.at(2);
        if (separator != QLatin1Char(':') && separator != QLatin1Char('-'))
            return false;
        for (int i = 0; i < 6; ++i) {
            const int byte = hexGroup(text.midRef(3 * i, 2));
            if (byte < 0 || (i < 5 && text.at(3 * i + 2) != separator))
                return false;
            bytes[i] = static_cast<unsigned char>(byte);
        }
    }
    return reg_set_value(handle, key, bytes, sizeof bytes) != 0;
}

bool RegistryModel::setPointValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    static const QRegularExpression comma(QStringLiteral(","));
    qint64 x = 0, y = 0;
    return twoCoordinates(value.toString(), comma, &x, &y) && putPointOrSize(handle, key, x, y);
}

bool RegistryModel::setSizeValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    static const QRegularExpression times(QStringLiteral("[xX]"));
    qint64 width = 0, height = 0;
    return twoCoordinates(value.toString(), times, &width, &height) && putPointOrSize(handle, key, width, height);
}

// Width and height may carry a "-" as well, so that the edit text of any
// stored rectangle reads back as it was.
bool RegistryModel::setRectValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    static const QRegularExpression pattern(QStringLiteral("(-?[0-9]+)x(-?[0-9]+)([+-][0-9]+)([+-][0-9]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(value.toString());
    qint64 v[4];
    if (!match.hasMatch())
        return false;
    for (int i = 0; i < 4; ++i)
        if (!toCoordinate(match.captured(i + 1), &v[i]))
            return false;
    return putRect(handle, key, v[2], v[3], v[0], v[1]);
}

bool RegistryModel::setPasswordValue(registry_handle *handle, unsigned int key, const QVariant &value)
{
    static const char alphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QByteArray password = value.toString().toUtf8();
    if (password.isEmpty())
        return reg_set_value(handle, key, nullptr, 0) != 0;

    unsigned char random[8];
    Random::random(random, sizeof random);
    char salt[12] = "$1$";
    for (int i = 0; i < 8; ++i)
        salt[3 + i] = alphabet[random[i] & 0x3F];
    char text[120];
    const bool made = md5crypt_r(password.constData(), salt, text, sizeof text) != nullptr;
    password.fill('\0');
    const bool written = made && reg_set_value(handle, key, text, unsigned(std::strlen(text))) != 0;
    std::memset(text, 0, sizeof text);
    return written;
}

bool RegistryModel::putPointOrSize(registry_handle *handle, unsigned int key, qint64 a, qint64 b)
{
    if (!fits32(a) || !fits32(b))
        return false;
    QByteArray bytes;
    if (fits16(a) && fits16(b)) {
        poke16(bytes, int(a));
        poke16(bytes, int(b));
    } else {
        poke32(bytes, quint32(a));
        poke32(bytes, quint32(b));
    }
    return write(handle, key, bytes);
}

bool RegistryModel::putRect(registry_handle *handle, unsigned int key, qint64 x, qint64 y, qint64 width,
                            qint64 height)
{
    const qint64 v[4] = { x, y, width, height };
    bool narrow = true;
    for (qint64 n : v) {
        if (!fits32(n))
            return false;
        narrow = narrow && fits16(n);
    }
    QByteArray bytes;
    for (qint64 n : v) {
        if (narrow)
            poke16(bytes, int(n));
        else
            poke32(bytes, quint32(n));
    }
    return write(handle, key, bytes);
}

// --- rows --------------------------------------------------------------------

// A section damaged behind its last reachable entry would hide a new one.
bool RegistryModel::sectionWhole(registry_handle *handle) const
{
    if (handle == m_handle) {
        const unsigned used = reg_used_size(handle);
        return used <= reg_buffer_size(handle)
            && entriesFill(static_cast<const unsigned char *>(reg_buffer(handle)) + 8, used - 8);
    }
    registry_handle *up = reg_find_section(handle, REG_ROOT_KEY);
    unsigned length = 0;
    const void *data = up ? reg_query_value(up, reg_section_key(handle), &length) : nullptr;
    return data && entriesFill(static_cast<const unsigned char *>(data), length);
}

bool RegistryModel::hasRoomFor(registry_handle *handle, unsigned int bytes) const
{
    const unsigned size = reg_buffer_size(handle), used = reg_used_size(handle);
    return used <= size && size - used >= bytes;
}

QModelIndex RegistryModel::insertTag(const QModelIndex &parent, unsigned int key)
{
    registry_handle *handle = indexToHandle(parent);
    if (!handle || !reg_section_key(handle) || key == REG_ROOT_KEY)
        return QModelIndex();
    const QModelIndex section = parent.sibling(parent.row(), 0);
    const int existing = reg_key2index(handle, key);
    if (existing >= 0)
        return index(existing, 0, section);

    const bool isSection = typeOf(key) == Section;
    const int length = isSection ? 0 : newEntryLength(typeOf(key));
    if (length < 0 || (!isSection && !(key & 0xFFFFFFu)) || !hasRoomFor(handle, 8 + unsigned(length))
        || !sectionWhole(handle))
        return QModelIndex();

    // The new entry becomes the last row.
    const int row = int(reg_count(handle));
    beginInsertRows(section, row, row);
    bool created = false;
    if (isSection) {
        created = reg_create_section(handle, key) != nullptr;
    } else {
        const QByteArray zeros(length, '\0');
        created = write(handle, key, zeros);
    }
    endInsertRows();

    // Only running out of memory gets here: the views reload.
    const int newRow = reg_key2index(handle, key);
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
    while (removed < count) {
        const unsigned int key = reg_index2key(handle, unsigned(row));
        if (!key || reg_key2index(handle, key) != row)
            break;
        unsigned length = 0;
        reg_query_value(handle, key, &length);
        if (typeOf(key) == Section && length)
            break;
        // A reachable entry always goes; the rows behind it move up, a
        // damaged rest of the section with them.
        beginRemoveRows(section, row, row);
        const bool done = reg_delete(handle, key) != 0;
        endRemoveRows();
        if (!done) {
            beginResetModel();
            endResetModel();
            break;
        }
        ++removed;
    }
    return removed == count;
}
