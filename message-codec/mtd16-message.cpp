/*
 * Builds, reads and buffers a binary element format in which each element is a little-endian
 * 16-bit length field, a 16-bit tag, then the payload, and the length counts the tag field plus
 * the payload. Elements sit back to back in runs, and an element's payload may itself be a run,
 * which gives nesting. Message owns its bytes and appends elements; beginMessage and endMessage
 * must pair, innermost first, because endMessage patches the length of the most recently opened
 * element. Iterator holds a pointer to bytes it does not own, steps through one run by the length
 * fields, and its typed getters decode the current payload; Message's tag getters find the first
 * match and delegate to them. MessageCollector gathers stream bytes and cuts out whole messages by
 * their length fields.
 */
#include "mtd16-message.h"

#include "byteorder.h"
#include "mtd16.h"

#include <QtEndian>

#include <climits>
#include <cstring>

namespace MTD16 {

namespace {

// Used by getDateTime to wrap the time of day, so a seconds field of 86400 reads as midnight.
const qint64 MsecsPerDay = 86400000;

// Julian day of 1990-01-01, the day before day 1 of the message calendar.
const qint64 Epoch = QDate(1990, 1, 1).toJulianDay();

// Picks the narrow encodings: pairs and rectangles whose values all pass are written with 2-byte
// fields instead of 4-byte ones.
inline bool fits16(qint64 v)
{
    return v >= -32768 && v <= 32767;
}

// Two's-complement wrap without undefined behaviour.
inline int wrapped(quint32 v)
{
    // Turns a raw unsigned 32-bit payload value into a signed int, so 0xFFFFFFFF reads as -1.
    return int(v);
}

// Bytes of a value without its high zero bytes; at least one.
inline int shortestLength(quint64 v, int n)
{
    // Drops zero bytes from the top down. Example: 0x1234 with n = 4 loses two zero bytes and
    // gives 2; 0 gives 1; -1 as 0xFFFFFFFF keeps all 4.
    while (n > 1 && ((v >> (8 * (n - 1))) & 0xFF) == 0)
        --n;
    return n;
}

} // namespace

// Succeeds only when the bytes split exactly into elements, each with a whole header and a length
// no shorter than the tag field; the loop steps by each length plus the length field, and a last
// element that overshoots n fails the final equality.
bool isElementRun(const char *p, int n)
{
    int pos = 0;
    while (pos < n) {
        if (n - pos < Message::HeaderSize)
            return false;
        const int length = qFromLittleEndian<quint16>(p + pos);
        if (length < Message::TagFieldSize)
            return false;
        pos += length + Message::LengthFieldSize;
    }
    return pos == n;
}

// Day 1 is 1990-01-02; 1990-01-01, earlier dates, invalid dates and counts beyond int all give 0,
// which daysSince1990ToDate turns back into an invalid date.
int dateToDaysSince1990(const QDate &date)
{
    if (!date.isValid())
        return 0;
    const qint64 days = date.toJulianDay() - Epoch;
    if (days <= 0 || days > INT_MAX)
        return 0;
    return int(days);
}

// Inverse of dateToDaysSince1990: 1 gives 1990-01-02, and 0 or less gives an invalid date.
QDate daysSince1990ToDate(int days)
{
    if (days <= 0)
        return QDate();
    return QDate::fromJulianDay(Epoch + days);
}

// ---------------------------------------------------------------------------
// Iterator

Message::Iterator::Iterator(const QByteArray *data, int start, int pos, int end)
    : m_data(data), m_start(start), m_pos(pos), m_end(end)
{
    // A run never reaches past the bytes it lies in.
    if (m_data && m_end > m_data->size())
        m_end = m_data->size();
}

// A dead cursor has position -1, so atEnd is true, isValid and hasHeader are false, and rewind
// leaves it dead.
void Message::Iterator::die()
{
    m_start = 0;
    m_pos = -1;
    m_end = 0;
}

// Live and on an element: the position lies in [start, end).
bool Message::Iterator::isValid() const
{
    return m_data && m_start <= m_pos && m_pos < m_end;
}

bool Message::Iterator::atEnd() const
{
    return !m_data || m_pos < 0 || m_pos >= m_end;
}

// Only a live cursor goes back to its run's start.
void Message::Iterator::rewind()
{
    if (m_pos >= 0)
        m_pos = m_start;
}

// At the exact end the cursor stays put. A length that points past the end, or into a tail too
// short for another header, kills the cursor rather than leaving it on a partial header.
Message::Iterator &Message::Iterator::operator++()
{
    if (m_pos == m_end)
        return *this;
    if (!hasHeader()) {
        die();
        return *this;
    }
    // The next element must end the run or leave room for a header.
    const int next = m_pos + int(qFromLittleEndian<quint16>(m_data->constData() + m_pos)) + LengthFieldSize;
    if (next == m_end || next <= m_end - HeaderSize)
        m_pos = next;
    else
        die();
    return *this;
}

// Every reader checks this before touching the bytes, so a dead cursor or a cursor at the end
// never reads.
bool Message::Iterator::hasHeader() const
{
    return m_data && m_pos >= 0 && m_pos <= m_end - HeaderSize;
}

// -1 when no header is in reach, so it never matches a real 16-bit tag in find.
int Message::Iterator::tag() const
{
    if (!hasHeader())
        return -1;
    return int(qFromLittleEndian<quint16>(m_data->constData() + m_pos + LengthFieldSize));
}

// Taken from the length field alone, without checking that the payload fits in the run; payload
// does that check.
int Message::Iterator::size() const
{
    if (!hasHeader())
        return -1;
    const int length = int(qFromLittleEndian<quint16>(m_data->constData() + m_pos));
    return length < TagFieldSize ? 0 : length - TagFieldSize;
}

// Outputs are cleared first, so every failure leaves null and 0. Besides a header, the element
// must end inside the run.
bool Message::Iterator::payload(const char **data, int *size) const
{
    *data = nullptr;
    *size = 0;
    if (!hasHeader())
        return false;
    const int length = int(qFromLittleEndian<quint16>(m_data->constData() + m_pos));
    if (length < TagFieldSize || m_pos + length + LengthFieldSize > m_end)
        return false;
    *data = m_data->constData() + m_pos + HeaderSize;
    *size = length - TagFieldSize;
    return true;
}

// Ignores payload's result: on failure it returns null with size 0.
const char *Message::Iterator::getData(int *size) const
{
    const char *p;
    int n;
    payload(&p, &n);
    if (size)
        *size = n;
    return p;
}

namespace {

// Stores success only when the caller passed ok, and passes the value through, so each getter
// returns in one statement.
template <typename T>
inline T result(bool *ok, bool success, const T &value)
{
    if (ok)
        *ok = success;
    return value;
}

} // namespace

QByteArray Message::Iterator::getByteArray(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n))
        return result(ok, false, QByteArray());
    return result(ok, true, QByteArray(p, n));
}

QString Message::Iterator::getString(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n))
        return result(ok, false, QString());
    return result(ok, true, QString::fromUtf8(p, n));
}

// Reads at most the first 4 payload bytes and ignores the rest; an empty payload fails. A value
// written by appendInt with fewer bytes is read from those bytes alone.
int Message::Iterator::getInt(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n) || n < 1)
        return result(ok, false, 0);
    return result(ok, true, wrapped(quint32(Tools::peekLittleEndian(p, qMin(n, 4)))));
}

// Same as getInt with up to 8 bytes.
qint64 Message::Iterator::getInt64(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n) || n < 1)
        return result(ok, false, qint64(0));
    return result(ok, true, qint64(Tools::peekLittleEndian(p, qMin(n, 8))));
}

// Needs exactly one byte; any nonzero byte is true.
bool Message::Iterator::getBool(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n) || n != 1)
        return result(ok, false, false);
    return result(ok, true, *p != 0);
}

// A day count of 0 or less still succeeds, with ok true, but gives an invalid date.
QDate Message::Iterator::getDate(bool *ok) const
{
    bool good;
    const int days = getInt(&good);
    if (!good)
        return result(ok, false, QDate());
    return result(ok, true, daysSince1990ToDate(days));
}

// Example: 90000 seconds gives 3600, 01:00:00; -1 gives 86399, 23:59:59.
QTime Message::Iterator::getTime(bool *ok) const
{
    bool good;
    const int seconds = getInt(&good);
    if (!good)
        return result(ok, false, QTime());
    // Seconds from midnight, wrapping at 24 hours.
    qint64 s = qint64(seconds) % 86400;
    if (s < 0)
        s += 86400;
    return result(ok, true, QTime::fromMSecsSinceStartOfDay(int(s * 1000)));
}

// Layout: 4 bytes of day count, 4 bytes of seconds, optionally 2 bytes of milliseconds. Fewer than
// 8 bytes fail; a day count of 0 or less succeeds with a null date-time; the time of day wraps at
// 24 hours and is taken as local time.
QDateTime Message::Iterator::getDateTime(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n) || n < 8)
        return result(ok, false, QDateTime());
    const QDate date = daysSince1990ToDate(wrapped(qFromLittleEndian<quint32>(p)));
    if (!date.isValid())
        return result(ok, true, QDateTime());
    qint64 ms = qint64(qFromLittleEndian<quint32>(p + 4)) * 1000;
    if (n >= 10)
        ms += qFromLittleEndian<quint16>(p + 8);
    const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms % MsecsPerDay));
    return result(ok, true, QDateTime(date, time, Qt::LocalTime));
}

// Every payload byte gives 8 bits, so a 10-bit array written by appendBitArray comes back with 16
// bits, the last 6 cleared.
QBitArray Message::Iterator::getBitArray(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n))
        return result(ok, false, QBitArray());
    return result(ok, true, QBitArray::fromBits(p, qsizetype(n) * 8));
}

// An empty payload succeeds with a default address; any length other than 0 or 4 fails.
IPv4 Message::Iterator::getIPAddress(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n) || (n != 0 && n != 4))
        return result(ok, false, IPv4());
    IPv4 address;
    if (n == 4)
        address.fromBinary(p);
    return result(ok, true, address);
}

// 0 bytes give (0, 0); 4 bytes give two signed 16-bit values; 8 bytes give two 32-bit values;
// other lengths fail.
QPair<int, int> Message::Iterator::getPair(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n))
        return result(ok, false, QPair<int, int>(0, 0));
    switch (n) {
    case 0:
        return result(ok, true, QPair<int, int>(0, 0));
    case 4:
        return result(ok, true, QPair<int, int>(qFromLittleEndian<qint16>(p), qFromLittleEndian<qint16>(p + 2)));
    case 8:
        return result(ok, true, QPair<int, int>(wrapped(qFromLittleEndian<quint32>(p)),
                                                wrapped(qFromLittleEndian<quint32>(p + 4))));
    default:
        return result(ok, false, QPair<int, int>(0, 0));
    }
}

// Shares getPair's decoding and its ok result.
QPoint Message::Iterator::getPoint(bool *ok) const
{
    const QPair<int, int> v = getPair(ok);
    return QPoint(v.first, v.second);
}

QSize Message::Iterator::getSize(bool *ok) const
{
    const QPair<int, int> v = getPair(ok);
    return QSize(v.first, v.second);
}

// Fields are left, top, width and height: 8 bytes hold four sign-extended 16-bit values and 16
// bytes four 32-bit values; an empty payload gives a null rectangle.
QRect Message::Iterator::getRect(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n))
        return result(ok, false, QRect());
    quint32 v[4];
    if (n == 0)
        return result(ok, true, QRect());
    if (n == 8) {
        for (int i = 0; i < 4; ++i)
            v[i] = quint32(qint32(qFromLittleEndian<qint16>(p + 2 * i)));
    } else if (n == 16) {
        for (int i = 0; i < 4; ++i)
            v[i] = qFromLittleEndian<quint32>(p + 4 * i);
    } else {
        return result(ok, false, QRect());
    }
    // right = left + width - 1 must be a number too, and so must right -
    // left, which QRect computes for its width: a rectangle beyond that
    // range is refused rather than wrapped.
    const qint64 left = qint32(v[0]), top = qint32(v[1]);
    const qint64 width = qint32(v[2]), height = qint32(v[3]);
    const qint64 right = left + width - 1, bottom = top + height - 1;
    if (right < INT_MIN || right > INT_MAX || bottom < INT_MIN || bottom > INT_MAX
        || width == INT_MIN || height == INT_MIN)
        return result(ok, false, QRect());
    return result(ok, true, QRect(QPoint(int(left), int(top)), QPoint(int(right), int(bottom))));
}

// The copy starts at the header, so the result is a Message whose outer element is this one, and
// its isValid and tag work on it.
Message Message::Iterator::getMessage(bool *ok) const
{
    const char *p;
    int n;
    if (!payload(&p, &n))
        return result(ok, false, Message());
    return result(ok, true, Message(QByteArray(p - HeaderSize, n + HeaderSize)));
}

Message::Iterator Message::Iterator::getIterator(bool *ok) const
{
    // One byte tighter than the other getters: an empty nested element that
    // ends its run gives no child cursor (there are no children to visit).
    if (m_data && m_pos >= 0 && m_pos < m_end - HeaderSize) {
        const int length = int(qFromLittleEndian<quint16>(m_data->constData() + m_pos));
        const int end = m_pos + length + LengthFieldSize;
        if (length >= TagFieldSize && end <= m_end)
            return result(ok, true, Iterator(m_data, m_pos + HeaderSize, m_pos + HeaderSize, end));
    }
    // Failure gives a dead cursor on the same bytes.
    return result(ok, false, Iterator(m_data, 0, -1, 0));
}

// Dispatches on the data type the tag declares; types outside this switch, such as nested
// messages, addresses and pairs, give an invalid QVariant with ok false.
QVariant Message::Iterator::get(bool *ok) const
{
    if (atEnd())
        return result(ok, false, QVariant());
    bool good = false;
    QVariant v;
    switch (tagDataType(tag())) {
    case DataType::Binary: v = getByteArray(&good); break;
    case DataType::Integer: v = getInt(&good); break;
    case DataType::Bool: v = getBool(&good); break;
    case DataType::String: v = getString(&good); break;
    case DataType::Date: v = getDate(&good); break;
    case DataType::Time: v = getTime(&good); break;
    case DataType::DateTime: v = getDateTime(&good); break;
    case DataType::BitArray: v = getBitArray(&good); break;
    case DataType::ExtPoint: v = getPoint(&good); break;
    case DataType::ExtRect: v = getRect(&good); break;
    case DataType::ExtSize: v = getSize(&good); break;
    default: break;
    }
    if (!good)
        v = QVariant();
    return result(ok, good, v);
}

// Splits the payload into width-byte values and drops a trailing part: 7 bytes with width 2 give 3
// values.
QList<int> Message::Iterator::getIntList(bool *ok, int width) const
{
    const char *p;
    int n;
    if (width < 1 || width > 4 || !payload(&p, &n))
        return result(ok, false, QList<int>());
    QList<int> list;
    list.reserve(n / width);
    for (int i = 0; i + width <= n; i += width)
        list.append(wrapped(quint32(Tools::peekLittleEndian(p + i, width))));
    return result(ok, true, list);
}

// ---------------------------------------------------------------------------
// Message

Message::Message(const QByteArray &bytes)
    : m_bytes(bytes)
{
}

void Message::clear()
{
    // Space set aside with reserve stays for the bytes to come.
    m_bytes.truncate(0);
    // Pending beginMessage offsets are dropped too, since they would point into discarded bytes.
    m_open.clear();
}

void Message::reserve(int size)
{
    m_bytes.reserve(size);
}

// True only for exactly one element whose length spans all the bytes.
bool Message::isValid() const
{
    return m_bytes.size() >= HeaderSize
        && int(qFromLittleEndian<quint16>(m_bytes.constData())) + LengthFieldSize == m_bytes.size();
}

int Message::tag() const
{
    return isValid() ? int(qFromLittleEndian<quint16>(m_bytes.constData() + LengthFieldSize)) : -1;
}

// Walks the outer element's children: the run starts after the outer header.
Message::Iterator Message::iterator() const
{
    return Iterator(&m_bytes, HeaderSize, HeaderSize, m_bytes.size());
}

// Walks the bytes as a run of outer elements, starting with the outer element itself.
Message::Iterator Message::topLevelIterator() const
{
    return Iterator(&m_bytes, 0, 0, m_bytes.size());
}

// Linear scan for the first match; with none the cursor ends at the run's end, and every getter on
// it fails.
Message::Iterator Message::find(int tag) const
{
    Iterator it = iterator();
    while (!it.atEnd() && it.tag() != tag)
        ++it;
    return it;
}

bool Message::contains(int tag) const
{
    return !find(tag).atEnd();
}

// Each tag getter reads only the first element with that tag; a missing tag gives the getter's
// failure value.
const char *Message::getData(int tag, int *size) const { return find(tag).getData(size); }
QByteArray Message::getByteArray(int tag, bool *ok) const { return find(tag).getByteArray(ok); }
QString Message::getString(int tag, bool *ok) const { return find(tag).getString(ok); }
QDateTime Message::getDateTime(int tag, bool *ok) const { return find(tag).getDateTime(ok); }
QDate Message::getDate(int tag, bool *ok) const { return find(tag).getDate(ok); }
QTime Message::getTime(int tag, bool *ok) const { return find(tag).getTime(ok); }
bool Message::getBool(int tag, bool *ok) const { return find(tag).getBool(ok); }
int Message::getInt(int tag, bool *ok) const { return find(tag).getInt(ok); }
qint64 Message::getInt64(int tag, bool *ok) const { return find(tag).getInt64(ok); }
QBitArray Message::getBitArray(int tag, bool *ok) const { return find(tag).getBitArray(ok); }
IPv4 Message::getIPAddress(int tag, bool *ok) const { return find(tag).getIPAddress(ok); }
QPair<int, int> Message::getPair(int tag, bool *ok) const { return find(tag).getPair(ok); }
QPoint Message::getPoint(int tag, bool *ok) const { return find(tag).getPoint(ok); }
QRect Message::getRect(int tag, bool *ok) const { return find(tag).getRect(ok); }
QSize Message::getSize(int tag, bool *ok) const { return find(tag).getSize(ok); }
Message Message::getMessage(int tag, bool *ok) const { return find(tag).getMessage(ok); }
Message::Iterator Message::getIterator(int tag, bool *ok) const { return find(tag).getIterator(ok); }
QVariant Message::get(int tag, bool *ok) const { return find(tag).get(ok); }
QList<int> Message::getIntList(int tag, bool *ok, int width) const { return find(tag).getIntList(ok, width); }

// Writes the header and a zeroed payload of n bytes and returns the payload pointer, or null for a
// negative or oversized n. The pointer holds only until the byte array next grows, since resize
// may move it.
char *Message::appendSpace(int tag, int n)
{
    if (n < 0 || n > MaxPayloadSize)
        return nullptr;
    const int offset = m_bytes.size();
    m_bytes.resize(offset + HeaderSize + n);
    char *p = m_bytes.data() + offset;
    qToLittleEndian<quint16>(quint16(n + TagFieldSize), p);
    qToLittleEndian<quint16>(quint16(tag), p + LengthFieldSize);
    std::memset(p + HeaderSize, 0, size_t(n));
    return p + HeaderSize;
}

bool Message::appendData(int tag, const void *data, int n)
{
    char *p = appendSpace(tag, n);
    if (!p)
        return false;
    if (n > 0)
        std::memcpy(p, data, size_t(n));
    return true;
}

bool Message::appendByteArray(int tag, const QByteArray &bytes)
{
    return appendData(tag, bytes.constData(), bytes.size());
}

bool Message::appendString(int tag, const QString &text)
{
    // Plain ASCII, the usual case, is its own UTF-8: no conversion buffer.
    const int n = text.size();
    const QChar *c = text.constData();
    for (int i = 0; i < n; ++i) {
        if (c[i].unicode() >= 0x80)
            return appendByteArray(tag, text.toUtf8());
    }
    char *p = appendSpace(tag, n);
    if (!p)
        return false;
    for (int i = 0; i < n; ++i)
        p[i] = char(c[i].unicode());
    return true;
}

// Writes the fewest bytes: 0 takes one byte, 300 takes two (0x2C, 0x01), negative values take
// four.
bool Message::appendInt(int tag, int value)
{
    const quint32 v = quint32(value);
    const int n = shortestLength(v, 4);
    Tools::pokeLittleEndian(appendSpace(tag, n), v, n);
    return true;
}

bool Message::appendInt64(int tag, qint64 value)
{
    const quint64 v = quint64(value);
    const int n = shortestLength(v, 8);
    Tools::pokeLittleEndian(appendSpace(tag, n), v, n);
    return true;
}

// Always one byte, 0 or 1, as getBool requires.
bool Message::appendBool(int tag, bool value)
{
    *appendSpace(tag, 1) = value ? 1 : 0;
    return true;
}

bool Message::appendDate(int tag, const QDate &date)
{
    return appendInt(tag, dateToDaysSince1990(date));
}

// Stored as whole seconds, so milliseconds are lost; an invalid time stores 0.
bool Message::appendTime(int tag, const QTime &time)
{
    return appendInt(tag, time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0);
}

// 12:00:00.250 gives 43200 seconds and 250 ms in 10 bytes; 12:00:00.000 gives 8 bytes unless the
// mode asks for milliseconds always. An invalid time writes 0 seconds, and an out-of-range date
// writes day 0.
bool Message::appendDateTime(int tag, const QDateTime &dateTime, MillisecondsMode mode)
{
    const quint32 days = quint32(dateToDaysSince1990(dateTime.date()));
    const QTime time = dateTime.time();
    const int ms = time.isValid() ? time.msecsSinceStartOfDay() : 0;
    const int seconds = ms / 1000;
    const int rest = ms - 1000 * seconds;
    const bool withMs = rest != 0 || mode == MillisecondsAlways;
    char *p = appendSpace(tag, withMs ? 10 : 8);
    qToLittleEndian<quint32>(days, p);
    qToLittleEndian<quint32>(quint32(seconds), p + 4);
    if (withMs)
        qToLittleEndian<quint16>(quint16(rest), p + 8);
    return true;
}

// Bits are packed into whole bytes and the unused high bits of the last byte are cleared: 10 bits
// take 2 bytes, the last masked with 0x03.
bool Message::appendBitArray(int tag, const QBitArray &bits)
{
    const int count = bits.size();
    const int n = (count + 7) / 8;
    char *p = appendSpace(tag, n);
    if (!p)
        return false;
    if (n > 0) {
        std::memcpy(p, bits.bits(), size_t(n));
        if (count % 8)
            p[n - 1] = char(uchar(p[n - 1]) & ((1u << (count % 8)) - 1u));
    }
    return true;
}

bool Message::appendIPAddress(int tag, const IPv4 &address)
{
    address.toBinary(appendSpace(tag, 4));
    return true;
}

// (100, -5) fits 16 bits and takes 4 bytes; (100, 40000) takes 8, matching getPair's two accepted
// lengths.
bool Message::appendPairOf(int tag, qint64 a, qint64 b)
{
    if (fits16(a) && fits16(b)) {
        char *p = appendSpace(tag, 4);
        qToLittleEndian<quint16>(quint16(a), p);
        qToLittleEndian<quint16>(quint16(b), p + 2);
    } else {
        char *p = appendSpace(tag, 8);
        qToLittleEndian<quint32>(quint32(a), p);
        qToLittleEndian<quint32>(quint32(b), p + 4);
    }
    return true;
}

bool Message::appendPair(int tag, const QPair<int, int> &pair)
{
    return appendPairOf(tag, pair.first, pair.second);
}

bool Message::appendPoint(int tag, const QPoint &point)
{
    return appendPairOf(tag, point.x(), point.y());
}

bool Message::appendSize(int tag, const QSize &size)
{
    return appendPairOf(tag, size.width(), size.height());
}

bool Message::appendRect(int tag, const QRect &rect)
{
    // QRect keeps right and bottom; width and height are computed without
    // overflow for any rectangle.
    const qint64 v[4] = {
        rect.left(), rect.top(),
        wrapped(quint32(rect.right()) - quint32(rect.left()) + 1u),
        wrapped(quint32(rect.bottom()) - quint32(rect.top()) + 1u)
    };
    // One value beyond 16 bits moves all four fields to 4 bytes: left 0, top 0, right 99, bottom
    // 49 give width 100, height 50 and 8 bytes.
    const bool small = fits16(v[0]) && fits16(v[1]) && fits16(v[2]) && fits16(v[3]);
    const int width = small ? 2 : 4;
    char *p = appendSpace(tag, 4 * width);
    for (int i = 0; i < 4; ++i)
        Tools::pokeLittleEndian(p + i * width, quint64(v[i]), width);
    return true;
}

// Each value keeps only its low width bytes. The size check divides rather than multiplies, so a
// huge list is refused without overflowing.
bool Message::appendIntList(int tag, const QList<int> &list, int width)
{
    if (width < 1 || width > 4 || list.size() > MaxPayloadSize / width)
        return false;
    char *p = appendSpace(tag, width * list.size());
    for (int v : list) {
        Tools::pokeLittleEndian(p, quint32(v), width);
        p += width;
    }
    return true;
}

// The payload is the whole child, header included, so the result nests the child element inside a
// new one with this tag.
bool Message::appendMessage(int tag, const Message &message)
{
    return appendByteArray(tag, message.m_bytes);
}

// Appends the raw bytes as sibling elements of whatever is already written, with no wrapper.
bool Message::appendMessage(const Message &message)
{
    m_bytes.append(message.m_bytes);
    return true;
}

// Converts by the tag's declared data type; types outside this switch return false and write
// nothing.
bool Message::append(int tag, const QVariant &value)
{
    switch (tagDataType(tag)) {
    case DataType::Binary: return appendByteArray(tag, value.toByteArray());
    case DataType::Integer: return appendInt(tag, value.toInt());
    case DataType::Bool: return appendBool(tag, value.toBool());
    case DataType::String: return appendString(tag, value.toString());
    case DataType::Date: return appendDate(tag, value.toDate());
    case DataType::Time: return appendTime(tag, value.toTime());
    case DataType::DateTime: return appendDateTime(tag, value.toDateTime(), MillisecondsIfNeeded);
    case DataType::BitArray: return appendBitArray(tag, value.toBitArray());
    case DataType::ExtPoint: return appendPoint(tag, value.toPoint());
    case DataType::ExtRect: return appendRect(tag, value.toRect());
    case DataType::ExtSize: return appendSize(tag, value.toSize());
    default: return false;
    }
}

// The offset is kept on a stack and the length placeholder counts only the tag field, so an
// element closed with no children is empty.
void Message::beginMessage(int tag)
{
    m_open.append(m_bytes.size());
    char header[HeaderSize];
    qToLittleEndian<quint16>(quint16(TagFieldSize), header);
    qToLittleEndian<quint16>(quint16(tag), header + LengthFieldSize);
    m_bytes.append(header, HeaderSize);
}

// Closes the most recently opened element, counting everything written since its length field. A
// length that does not fit removes the element with all its children.
bool Message::endMessage()
{
    if (m_open.isEmpty())
        return false;
    const int offset = m_open.takeLast();
    const int length = m_bytes.size() - offset - LengthFieldSize;
    if (length > MaxLength) {
        // Too long for its length field: never write a wrapped length.
        m_bytes.truncate(offset);
        return false;
    }
    qToLittleEndian<quint16>(quint16(length), m_bytes.data() + offset);
    return true;
}

// ---------------------------------------------------------------------------
// MessageCollector

void MessageCollector::reset()
{
    m_buffer.clear();
    m_pos = 0;
}

void MessageCollector::append(const QByteArray &bytes)
{
    append(bytes.constData(), unsigned(bytes.size()));
}

// Consumed bytes are dropped before appending once they make up at least half the buffer: 100
// buffered bytes with 60 read drop the 60. Empty blocks and blocks that would push the size past
// INT_MAX are ignored.
void MessageCollector::append(const void *data, unsigned size)
{
    if (m_pos > 0 && (m_pos == m_buffer.size() || m_pos >= m_buffer.size() / 2)) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    // A block that a byte array cannot hold is never a real one.
    if (size > 0 && size <= unsigned(INT_MAX - m_buffer.size()))
        m_buffer.append(static_cast<const char *>(data), int(size));
}

// Needs a whole header and the whole element it announces after the read position.
bool MessageCollector::hasMessage() const
{
    const int available = m_buffer.size() - m_pos;
    return available >= Message::HeaderSize
        && int(qFromLittleEndian<quint16>(m_buffer.constData() + m_pos)) + Message::LengthFieldSize <= available;
}

// Returns an empty Message until a whole element is buffered. When the buffer holds exactly one
// message it is handed over whole instead of sliced; once everything is consumed the buffer is
// reset.
Message MessageCollector::nextMessage()
{
    if (!hasMessage())
        return Message();
    const int length = int(qFromLittleEndian<quint16>(m_buffer.constData() + m_pos)) + Message::LengthFieldSize;
    Message message(m_pos == 0 && length == m_buffer.size() ? m_buffer : m_buffer.mid(m_pos, length));
    m_pos += length;
    if (m_pos == m_buffer.size())
        reset();
    return message;
}

} // namespace MTD16
