/*
 * Converts the stored bytes of a registry value to display text or an editor value, and parses
 * edited values back into bytes, each case chosen by the type. Display and edit forms differ:
 * wrong-sized bytes show as hex but give no edit value, and tag-map names replace numbers only for
 * display. Dates count days from 1990-01-01 and times count seconds of the day, both as
 * little-endian 32-bit numbers. Points, sizes and rectangles use 16-bit fields when every part
 * fits, else 32-bit ones. Encoding builds into a scratch buffer first, so a failed parse leaves
 * the caller's bytes as they were.
 */
#include "registry_value.h"
#include "md5crypt.h"
#include "tagmap.h"

#include "byteorder.h"
#include "ipv4.h"
#include "mac.h"
#include "numbers.h"
#include "random-linux.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHostAddress>
#include <QLocale>
#include <QRegularExpression>
#include <QtEndian>

#include <climits>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace {

using Type = RegistryType;

// A stored date of 31 days therefore reads as 1990-02-01.
const QDate Epoch(1990, 1, 1);
const int SecondsPerDay = 86400;
// Bytes shown by the display text of a Binary or BitArray value.
const unsigned DisplayBinaryBytes = 64;
const unsigned DisplayBitBytes = 8;

// The texts keep the translation context of the model that shows them.
QString notSet()
{
    return QCoreApplication::translate("RegistryModel", "Not set");
}

// --- reading -----------------------------------------------------------------

const char HexDigits[] = "0123456789ABCDEF";

QString hexBytes(const unsigned char *data, unsigned length, unsigned limit)
{
    QString text;
    const unsigned shown = qMin(length, limit);
    // Each byte takes up to three characters, and the extra four hold the " ..." marker.
    text.reserve(int(shown) * 3 + 4);
    for (unsigned i = 0; i < shown; ++i) {
        if (i)
            text += QLatin1Char(' ');
        text += QLatin1Char(HexDigits[data[i] >> 4]);
        text += QLatin1Char(HexDigits[data[i] & 0xF]);
    }
    // For example, 100 bytes under a limit of 64 show 64 bytes followed by " ...".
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
        // Bit 0 is printed first, matching bitGroup, so the text reads back into the same byte.
        // For example, 0x01 prints as "10000000".
        for (int bit = 0; bit < 8; ++bit)
            text += QLatin1Char(data[i] & (1 << bit) ? '1' : '0');
    }
    if (length > limit)
        text += QLatin1String(" ...");
    return text;
}

QString rectText(const QRectF &r)
{
    const qint64 x = qint64(r.x()), y = qint64(r.y());
    // For example, width 640, height 480, x 10 and y -5 give "640x480+10-5". A negative part
    // brings its own "-", so only non-negative parts get a "+".
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(qint64(r.width()))
        .arg(qint64(r.height()))
        .arg(x >= 0 ? QStringLiteral("+") : QString())
        .arg(x)
        .arg(y >= 0 ? QStringLiteral("+") : QString())
        .arg(y);
}

QVariant binaryValue(const unsigned char *data, unsigned length, bool edit)
{
    if (!edit)
        return hexBytes(data, length, DisplayBinaryBytes);
    // Binary values longer than MaxEditBytes give no edit value at all rather than a cut-off text
    // that would drop bytes when written back.
    return length > Type::MaxEditBytes ? QVariant() : QVariant(hexBytes(data, length, length));
}

// A type whose rule the bytes do not fit.
QVariant invalidValue(const unsigned char *data, unsigned length, bool edit)
{
    // With no edit value, bytes that do not fit their type cannot be edited as that type.
    return edit ? QVariant() : QVariant(hexBytes(data, length, DisplayBinaryBytes));
}

QVariant boolValue(const unsigned char *data, unsigned length, bool edit)
{
    bool on = false;
    // Any non-zero byte counts as true. No bytes at all counts as false.
    for (unsigned i = 0; i < length && !on; ++i)
        on = data[i] != 0;
    if (edit)
        return on;
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

QVariant dateValue(const unsigned char *data, unsigned length, bool edit)
{
    if (length != 4)
        return invalidValue(data, length, edit);
    const QDate date = Epoch.addDays(qFromLittleEndian<qint32>(data));
    return edit ? QVariant(date) : QVariant(QLocale::system().toString(date, QLocale::ShortFormat));
}

QVariant timeValue(const unsigned char *data, unsigned length, bool edit)
{
    if (length != 4)
        return invalidValue(data, length, edit);
    // The remainder keeps the time within one day; 90000 seconds shows as 01:00.
    const QTime time = QTime(0, 0).addSecs(int(qFromLittleEndian<quint32>(data) % SecondsPerDay));
    return edit ? QVariant(time) : QVariant(QLocale::system().toString(time, QLocale::ShortFormat));
}

// Date and time are combined as they are stored, without a time zone, so
// that an hour that a clock change skips keeps its value.
QVariant dateTimeValue(const unsigned char *data, unsigned length, bool edit)
{
    if (length != 8)
        return invalidValue(data, length, edit);
    const QDate date = Epoch.addDays(qFromLittleEndian<qint32>(data));
    const QTime time = QTime(0, 0).addSecs(int(qFromLittleEndian<quint32>(data + 4) % SecondsPerDay));
    // Qt::UTC means no time-zone rule shifts the stored fields.
    const QDateTime when(date, time, Qt::UTC);
    if (edit)
        return when;
    return QLocale::system().toString(when, QLocale::system().dateTimeFormat(QLocale::ShortFormat));
}

QVariant bitArrayValue(const unsigned char *data, unsigned length, bool edit)
{
    if (!edit)
        return bitGroups(data, length, DisplayBitBytes);
    return length > Type::MaxEditBytes ? QVariant() : QVariant(bitGroups(data, length, length));
}

QVariant ip4Value(const unsigned char *data, unsigned length, bool edit)
{
    if (length != 4)
        return invalidValue(data, length, edit);
    IPv4 address;
    address.fromBinary(data);
    // The display form shows "Not set" for a null address, while the edit form always gives the
    // address text.
    return !edit && address.isNull() ? notSet() : address.toString();
}

QVariant ip6Value(const unsigned char *data, unsigned length, bool edit)
{
    if (length != 16)
        return invalidValue(data, length, edit);
    // The same text serves display and editing; this constructor reads the 16 bytes as given.
    return QHostAddress(data).toString();
}

QVariant macValue(const unsigned char *data, unsigned length, bool edit)
{
    if (length != 6)
        return invalidValue(data, length, edit);
    Mac mac;
    mac.fromBinary(data);
    return !edit && mac.isNull() ? notSet() : mac.toString(':');
}

// The name the key's tag-map entry gives a number, so that plain numbers
// can name special values.
QVariant alternateEnumValue(const TagMapItem *item, unsigned int value)
{
    if (!item)
        return QVariant();
    // The lookup uses the entry's enum table, keyed by number; with no matching entry the caller
    // falls back to the plain number.
    const auto it = item->enums.constFind(value);
    return it == item->enums.constEnd() ? QVariant() : QVariant(it->name);
}

// A number of its own size shown by the name of its low 32 bits, where the
// display has one.
template<typename T>
QVariant numberValue(const TagMapItem *item, const unsigned char *data, unsigned length, bool edit)
{
    if (length != sizeof(T))
        return invalidValue(data, length, edit);
    const T value = qFromLittleEndian<T>(data);
    // Only the low 32 bits are looked up, so an Int64 of 0x100000005 would show the name of 5.
    // Editing always gets the plain number.
    const QVariant name = edit ? QVariant() : alternateEnumValue(item, quint32(value));
    return name.isValid() ? name : QVariant(value);
}

QVariant enumValue(const TagMapItem *item, const unsigned char *data, unsigned length, bool edit)
{
    if (edit || !item)
        return numberValue<qint32>(item, data, length, edit);
    if (length != 4)
        return invalidValue(data, length, edit);
    const auto it = item->enums.constFind(qFromLittleEndian<quint32>(data));
    if (it == item->enums.constEnd())
        return numberValue<qint32>(item, data, length, edit);
    // A known value displays as its key text and name joined by " - ". Unknown values and the edit
    // form fall back to the signed 32-bit number.
    return it->keyText() + QLatin1String(" - ") + it->name;
}

QVariant pointValue(const unsigned char *data, unsigned length)
{
    const QPoint p = RegistryValue::toPoint(data, length);
    // Display and edit forms are identical, and "%1,%2" is exactly what encodePoint splits on.
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

QVariant sizeValue(const unsigned char *data, unsigned length, bool edit)
{
    const QSize s = RegistryValue::toSize(data, length);
    // Zero or negative sizes read "Not set" only in display form; editing still gets "WxH" so the
    // value can be corrected.
    if (!edit && (s.width() < 1 || s.height() < 1))
        return notSet();
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

QVariant rectValue(const unsigned char *data, unsigned length, bool edit)
{
    const QRectF r = RegistryValue::toRect(data, length);
    if (!edit && (r.width() < 1 || r.height() < 1))
        return notSet();
    return rectText(r);
}

// --- encoding ----------------------------------------------------------------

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
        // A trailing group shorter than `width` ends the input without error. For example, "01 23
        // 4" gives 0x01 and 0x23 and ignores "4". Groups need no separator, so "0123" gives the
        // same two bytes.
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
        // Whatever cton returns for a character, only results 0 through 15 are accepted as hex
        // digits.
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
        // A double is taken only when it is whole and in range: 3.0 gives 3, while 3.5 or 1e30
        // fails. Range is checked before the cast so the cast never overflows.
        ok = d >= double(min) && d <= double(max) && d == double(qint64(d));
        v = ok ? qint64(d) : 0;
        break;
    }
    case QMetaType::ULongLong: {
        const qulonglong u = value.toULongLong(&ok);
        // Unsigned values above LLONG_MAX would turn negative in qint64, so they are refused here
        // instead.
        ok = ok && u <= qulonglong(LLONG_MAX);
        v = qint64(u);
        break;
    }
    default:
        v = value.toLongLong(&ok);
        break;
    }
    // The range check applies to every branch, so a text such as "4294967296" fails for Int, UInt
    // and Enum alike.
    if (!ok || v < min || v > max)
        return false;
    *out = v;
    return true;
}

// A number in [min, max] as 4 bytes.
bool encode32(const QVariant &value, qint64 min, qint64 max, QByteArray *out)
{
    qint64 v = 0;
    if (!toInteger(value, min, max, &v))
        return false;
    *out += Tools::littleEndianBytes<quint32>(quint32(v));
    return true;
}

// Text longer than "0x" in hexadecimal, else the value's own conversion.
template<typename T>
bool encode64(const QVariant &value, QByteArray *out)
{
    bool ok = false;
    T v = 0;
    const QString text = value.toString();
    // A text of just "0x" is not taken as hex and falls through to the value's own conversion.
    const bool hex = text.size() > 2 && (text.startsWith(QLatin1String("0x")) || text.startsWith(QLatin1String("0X")));
    if (std::is_signed<T>::value)
        v = T(hex ? text.mid(2).toLongLong(&ok, 16) : value.toLongLong(&ok));
    else
        v = T(hex ? text.mid(2).toULongLong(&ok, 16) : value.toULongLong(&ok));
    if (!ok)
        return false;
    *out += Tools::littleEndianBytes<quint64>(quint64(v));
    return true;
}

// Days since the epoch, or -1 for an invalid date or one before it.
qint64 epochDays(const QDate &date)
{
    const qint64 days = Epoch.daysTo(date);
    // The upper bound keeps the day count positive when read back as a signed 32-bit number.
    return date.isValid() && days >= 0 && days <= INT_MAX ? days : -1;
}

bool encodeDate(const QVariant &value, QByteArray *out)
{
    const qint64 days = epochDays(value.toDate());
    if (days < 0)
        return false;
    *out += Tools::littleEndianBytes<quint32>(quint32(days));
    return true;
}

bool encodeTime(const QVariant &value, QByteArray *out)
{
    const QTime time = value.toTime();
    if (!time.isValid())
        return false;
    *out += Tools::littleEndianBytes<quint32>(quint32(time.msecsSinceStartOfDay() / 1000));
    return true;
}

// Takes the date and time fields as they are: a local date-time in an hour
// that a clock change skips is stored as written, not shifted.
bool encodeDateTime(const QVariant &value, QByteArray *out)
{
    const QDateTime when = value.toDateTime();
    const qint64 days = epochDays(when.date());
    if (days < 0 || !when.time().isValid())
        return false;
    *out += Tools::littleEndianBytes<quint32>(quint32(days));
    *out += Tools::littleEndianBytes<quint32>(quint32(when.time().msecsSinceStartOfDay() / 1000));
    return true;
}

// Empty text is the unset address (all zero bytes).
bool encodeIp4(const QVariant &value, QByteArray *out)
{
    const QString text = value.toString();
    unsigned char bytes[4] = {};
    if (!text.isEmpty()) {
        QHostAddress address;
        if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
            return false;
        // Only IPv4 text passes the protocol check above; IPv6 text returns false.
        IPv4(address.toIPv4Address()).toBinary(bytes);
    }
    out->append(reinterpret_cast<const char *>(bytes), int(sizeof bytes));
    return true;
}

bool encodeIp6(const QVariant &value, QByteArray *out)
{
    const QString text = value.toString();
    Q_IPV6ADDR bytes = {};
    if (!text.isEmpty()) {
        QHostAddress address;
        if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return false;
        bytes = address.toIPv6Address();
    }
    out->append(reinterpret_cast<const char *>(bytes.c), int(sizeof bytes.c));
    return true;
}

// Six two-digit groups separated all by ":" or all by "-".
bool encodeMac(const QVariant &value, QByteArray *out)
{
    const QString text = value.toString();
    unsigned char bytes[6] = {};
    if (!text.isEmpty()) {
        // "00:11:22:33:44:55" has 17 characters. Digit pairs start at 0, 3, …, 15, and separators
        // sit at 2, 5, …, 14.
        if (text.size() != 17)
            return false;
        // The first separator decides which kind every later one must match, so mixed text like
        // "00:11-22:33:44:55" fails.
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
    out->append(reinterpret_cast<const char *>(bytes), int(sizeof bytes));
    return true;
}

// The decimal digits of a text; a leading "-" is kept, so that the parts of
// a negative point or size read back as they were written.
QString digitsOnly(const QString &text)
{
    QString digits;
    const QString trimmed = text.trimmed();
    for (int i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        // For example, " -12 px" becomes "-12". A "-" after the first character is dropped, so
        // "1-2" becomes "12".
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (i == 0 && c == QLatin1Char('-')))
            digits += c;
    }
    return digits;
}

bool fits16(qint64 v)
{
    return v >= -32768 && v <= 32767;
}

bool fits32(qint64 v)
{
    return v >= INT_MIN && v <= INT_MAX;
}

// The numbers of a point, size or rectangle: all as signed 16-bit numbers
// when they all fit, else all as signed 32-bit ones.
bool packNumbers(std::initializer_list<qint64> numbers, QByteArray *bytes)
{
    bool narrow = true;
    for (qint64 n : numbers) {
        // One part outside 32 bits fails the whole value, and nothing is written.
        if (!fits32(n))
            return false;
        // For example, (3, 4) packs into 4 bytes, while (100, 40000) packs into 8 because 40000
        // does not fit 16 bits. The byte length tells toPoint and toRect which width to read.
        narrow = narrow && fits16(n);
    }
    QByteArray out;
    for (qint64 n : numbers) {
        if (narrow)
            out += Tools::littleEndianBytes<qint16>(qint16(n));
        else
            out += Tools::littleEndianBytes<qint32>(qint32(n));
    }
    *bytes = out;
    return true;
}

// One coordinate of a point, size or rectangle: a 32-bit signed number.
bool toCoordinate(const QString &digits, qint64 *out)
{
    bool ok = false;
    const qint64 v = digits.toLongLong(&ok);
    if (!ok || !fits32(v))
        return false;
    *out = v;
    return true;
}

// Two coordinates separated by `separator`; each part reduced to its digits.
bool encodeTwo(const QVariant &value, const QRegularExpression &separator, QByteArray *out)
{
    // Exactly two parts are required; "3,4,5" splits into three and fails.
    const QStringList parts = value.toString().split(separator);
    qint64 a = 0, b = 0;
    return parts.size() == 2 && toCoordinate(digitsOnly(parts.at(0)), &a)
        && toCoordinate(digitsOnly(parts.at(1)), &b) && RegistryValue::pointOrSizeBytes(a, b, out);
}

bool encodePoint(const QVariant &value, QByteArray *out)
{
    static const QRegularExpression comma(QStringLiteral(","));
    return encodeTwo(value, comma, out);
}

bool encodeSize(const QVariant &value, QByteArray *out)
{
    // For example, "-3x-4" splits into "-3" and "-4", which is the form sizeValue writes for a
    // negative size.
    static const QRegularExpression times(QStringLiteral("[xX]"));
    return encodeTwo(value, times, out);
}

// Width and height may carry a "-" as well, so that the edit text of any
// stored rectangle reads back as it was.
bool encodeRect(const QVariant &value, QByteArray *out)
{
    // The captures are width, height, x and y in the order rectText writes them.
    static const QRegularExpression pattern(QStringLiteral("(-?[0-9]+)x(-?[0-9]+)([+-][0-9]+)([+-][0-9]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(value.toString());
    qint64 v[4];
    if (!match.hasMatch())
        return false;
    for (int i = 0; i < 4; ++i)
        if (!toCoordinate(match.captured(i + 1), &v[i]))
            return false;
    // rectBytes takes x and y first, so the captures are reordered. "640x480+10-5" stores x 10, y
    // -5, width 640, height 480 in 8 bytes.
    return RegistryValue::rectBytes(v[2], v[3], v[0], v[1], out);
}

// The clear text is wiped once it is hashed.
bool encodePassword(const QVariant &value, QByteArray *out)
{
    static const char alphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    QByteArray password = value.toString().toUtf8();
    // Empty text gives zero bytes, which read shows as "Empty".
    if (password.isEmpty())
        return true;

    unsigned char random[8];
    Random::random(random, sizeof random);
    // The salt is "$1$" plus eight characters plus the terminating zero, which makes 12 bytes.
    char salt[12] = "$1$";
    for (int i = 0; i < 8; ++i)
        salt[3 + i] = alphabet[random[i] & 0x3F];
    char text[120];
    const bool made = md5crypt_r(password.constData(), salt, text, sizeof text) != nullptr;
    password.fill('\0');
    if (made)
        out->append(text);
    std::memset(text, 0, sizeof text);
    return made;
}

bool encodeInto(unsigned type, const QVariant &value, QByteArray *out)
{
    switch (type) {
    case Type::Binary: return readGroups(value.toString(), 2, hexGroup, out);
    case Type::Int: return encode32(value, INT_MIN, INT_MAX, out);
    // Bool always stores a single byte, 1 or 0, matching newEntryLength.
    case Type::Bool: out->append(value.toBool() ? '\1' : '\0'); return true;
    case Type::String: out->append(value.toString().toUtf8()); return true;
    case Type::Date: return encodeDate(value, out);
    case Type::Time: return encodeTime(value, out);
    case Type::DateTime: return encodeDateTime(value, out);
    case Type::BitArray: return readGroups(value.toString(), 8, bitGroup, out);
    case Type::Int64: return encode64<qint64>(value, out);
    // An enum value is a 32-bit pattern: the editors hand it over unsigned.
    case Type::Enum: return encode32(value, INT_MIN, UINT_MAX, out);
    case Type::UInt: return encode32(value, 0, UINT_MAX, out);
    case Type::IPv4Address: return encodeIp4(value, out);
    case Type::MacAddress: return encodeMac(value, out);
    case Type::IPv6Address: return encodeIp6(value, out);
    case Type::UInt64: return encode64<quint64>(value, out);
    case Type::Password: return encodePassword(value, out);
    case Type::Point: return encodePoint(value, out);
    case Type::Rect: return encodeRect(value, out);
    case Type::Size: return encodeSize(value, out);
    // Types with no rule here cannot be encoded and return false.
    default: return false;
    }
}

} // namespace

namespace RegistryValue {

QVariant read(unsigned type, const QByteArray &bytes, Form form, const TagMapItem *item)
{
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const unsigned length = unsigned(bytes.size());
    const bool edit = form == Edit;
    switch (type) {
    case Type::Binary: return binaryValue(data, length, edit);
    case Type::Int: return numberValue<qint32>(item, data, length, edit);
    case Type::Bool: return boolValue(data, length, edit);
    // Both forms give the UTF-8 text unchanged, with no length check.
    case Type::String: return QString::fromUtf8(bytes.constData(), bytes.size());
    case Type::Date: return dateValue(data, length, edit);
    case Type::Time: return timeValue(data, length, edit);
    case Type::DateTime: return dateTimeValue(data, length, edit);
    case Type::BitArray: return bitArrayValue(data, length, edit);
    case Type::Int64: return numberValue<qint64>(item, data, length, edit);
    case Type::Enum: return enumValue(item, data, length, edit);
    case Type::UInt: return numberValue<quint32>(item, data, length, edit);
    case Type::IPv4Address: return ip4Value(data, length, edit);
    case Type::MacAddress: return macValue(data, length, edit);
    case Type::IPv6Address: return ip6Value(data, length, edit);
    case Type::UInt64: return numberValue<quint64>(item, data, length, edit);
    // Only whether a hash is stored is shown, never its bytes.
    case Type::Password:
        return length ? QCoreApplication::translate("RegistryModel", "Set")
                      : QCoreApplication::translate("RegistryModel", "Empty");
    case Type::Point: return pointValue(data, length);
    case Type::Rect: return rectValue(data, length, edit);
    case Type::Size: return sizeValue(data, length, edit);
    // Unknown types display as hex bytes and give no edit value.
    default: return invalidValue(data, length, edit);
    }
}

bool encode(unsigned type, const QVariant &value, QByteArray *bytes)
{
    QByteArray out;
    // The encoding goes into a local buffer first, so `bytes` changes only on success.
    if (!encodeInto(type, value, &out))
        return false;
    *bytes = out;
    return true;
}

// The byte length of a fresh entry: 0 for variable-length types, and -1 for types that cannot be
// created with a zero value. Point, Size and Rect use the 16-bit packed size.
int newEntryLength(unsigned type)
{
    switch (type) {
    case Type::Binary:
    case Type::String:
    case Type::BitArray:
        return 0;
    case Type::Bool:
        return 1;
    case Type::Int:
    case Type::Date:
    case Type::Time:
    case Type::Enum:
    case Type::UInt:
    case Type::IPv4Address:
    case Type::Point:
    case Type::Size:
        return 4;
    case Type::MacAddress:
        return 6;
    case Type::DateTime:
    case Type::Int64:
    case Type::UInt64:
    case Type::Rect:
        return 8;
    case Type::IPv6Address:
        return 16;
    default:
        return -1;
    }
}

bool isListed(unsigned type)
{
    // Password has no fresh length, since its zero state is zero bytes written through encoding,
    // yet it is still listed.
    return newEntryLength(type) >= 0 || type == Type::Password;
}

QPoint toPoint(const void *data, unsigned length)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    if (length == 4)
        return QPoint(qFromLittleEndian<qint16>(p), qFromLittleEndian<qint16>(p + 2));
    if (length == 8)
        return QPoint(qFromLittleEndian<qint32>(p), qFromLittleEndian<qint32>(p + 4));
    // Any length other than 4 or 8 reads as the origin.
    return QPoint(0, 0);
}

QSize toSize(const void *data, unsigned length)
{
    const QPoint p = toPoint(data, length);
    return QSize(p.x(), p.y());
}

// A floating-point rectangle holds any four 32-bit numbers exactly, where an
// integer one would overflow computing its far corner.
QRectF toRect(const void *data, unsigned length)
{
    const unsigned char *p = static_cast<const unsigned char *>(data);
    if (length == 8)
        return QRectF(qFromLittleEndian<qint16>(p), qFromLittleEndian<qint16>(p + 2), qFromLittleEndian<qint16>(p + 4),
                      qFromLittleEndian<qint16>(p + 6));
    if (length == 16)
        return QRectF(qFromLittleEndian<qint32>(p), qFromLittleEndian<qint32>(p + 4), qFromLittleEndian<qint32>(p + 8),
                      qFromLittleEndian<qint32>(p + 12));
    // Any length other than 8 or 16 gives a null rectangle, so rectValue shows it as "Not set".
    return QRectF();
}

bool pointOrSizeBytes(qint64 a, qint64 b, QByteArray *bytes)
{
    return packNumbers({ a, b }, bytes);
}

bool rectBytes(qint64 x, qint64 y, qint64 width, qint64 height, QByteArray *bytes)
{
    return packNumbers({ x, y, width, height }, bytes);
}

} // namespace RegistryValue
