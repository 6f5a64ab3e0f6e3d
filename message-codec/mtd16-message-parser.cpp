/*
 * Turns the text form of MTD16 messages into Message bytes. Each element is a tag, given as four
 * hex digits with or without 0x or as a table name perhaps behind a data-type prefix, optionally
 * followed by '=' and a value: nested in parentheses, base64 after '@', a quoted string with
 * escapes, or bare text decoded by the tag's data type. Parsing is recursive descent over one
 * text, with m_begin and m_end narrowing the window for nested contents and m_depth bounding
 * recursion, and every element appends to the one m_message builder. The first failure records its
 * text and span through raise and unwinds by returning false; line and column of that span are
 * computed only on request.
 */
#include "mtd16-message-parser.h"

#include "byteorder.h"
#include "ipv4.h"
#include "mtd16-lut.h"
#include "mtd16.h"
#include "numbers.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QVarLengthArray>

#include <algorithm>
#include <iterator>

namespace MTD16 {

namespace {

// ASCII letters, digits and underscore only; anything else, such as '=', a blank or a non-Latin
// letter, ends the tag.
inline bool isTagChar(QChar c)
{
    const ushort u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// 0 to 15 for a hexadecimal digit of either case, -1 otherwise: 'B' gives 11.
inline int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

struct Prefix
{
    QLatin1String text;
    DataType type;
};

// Tried in this order; the first that a tag name starts with is stripped.
const Prefix Prefixes[] = {
    { QLatin1String("lst"), DataType::List }, { QLatin1String("req"), DataType::Request },
    { QLatin1String("ans"), DataType::Answer }, { QLatin1String("msg"), DataType::Message },
    { QLatin1String("net"), DataType::NetworkAddress }, { QLatin1String("adr"), DataType::NetworkAddress },
    { QLatin1String("de"), DataType::Date }, { QLatin1String("tm"), DataType::Time },
    { QLatin1String("dt"), DataType::DateTime }, { QLatin1String("ba"), DataType::BitArray },
    { QLatin1String("pt"), DataType::ExtPoint }, { QLatin1String("bx"), DataType::ExtRect },
    { QLatin1String("sz"), DataType::ExtSize }, { QLatin1String("d"), DataType::Binary },
    { QLatin1String("i"), DataType::Integer }, { QLatin1String("b"), DataType::Bool },
    { QLatin1String("s"), DataType::String }
};

// The prefixes by their first letter, each letter's in the order above.
class PrefixIndex
{
public:
    // Lists each prefix under its first letter in table order: 'd' holds the indexes of "de", "dt"
    // and "d", then -1, so the two-letter forms are tried before the bare letter. No letter has
    // more than three prefixes here, which leaves the fourth slot as the -1 ending each list.
    PrefixIndex()
    {
        for (auto &letter : m_byLetter)
            std::fill(std::begin(letter), std::end(letter), -1);
        for (int i = 0; i < int(sizeof Prefixes / sizeof Prefixes[0]); ++i) {
            signed char *slot = m_byLetter[Prefixes[i].text.data()[0] - 'a'];
            while (*slot >= 0)
                ++slot;
            *slot = static_cast<signed char>(i);
        }
    }

    // The candidates for a name that starts with c, ended by -1.
    const signed char *candidates(QChar c) const
    {
        static const signed char none[1] = { -1 };
        const ushort u = c.unicode();
        return u >= 'a' && u <= 'z' ? m_byLetter[u - 'a'] : none;
    }

private:
    signed char m_byLetter[26][4];
};

// Case-sensitive, code unit against Latin-1 byte: "Lst" does not start with "lst".
inline bool startsWith(const QChar *text, int length, QLatin1String prefix)
{
    if (length < prefix.size())
        return false;
    for (int i = 0; i < prefix.size(); ++i) {
        if (text[i].unicode() != ushort(uchar(prefix.data()[i])))
            return false;
    }
    return true;
}

// A number as Numbers::to64 reads it (sign, "0x" or "0b" prefix, digits),
// and whether its magnitude stays within the limit: to64 itself wraps
// silently. Characters outside Latin-1 are never digits.
bool readNumber(const QString &text, quint64 limit, qint64 *value, bool *negative)
{
    // Up to nine decimal digits, the usual case, fit any limit as they are.
    if (text.size() >= 1 && text.size() <= 9) {
        qint64 v = 0;
        int i = 0;
        for (; i < text.size(); ++i) {
            const ushort u = text.at(i).unicode();
            if (u < '0' || u > '9')
                break;
            v = v * 10 + (u - '0');
        }
        // Only when every character was a digit; "12a", "+5" or "0x10" go on to the full reader.
        if (i == text.size()) {
            *value = v;
            *negative = false;
            return true;
        }
    }
    // to64 takes bytes: code units from 128 up become '?' in this copy, so none reaches to64 or
    // the digit check as itself.
    QVarLengthArray<char, 64> buf(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        buf[i] = u < 128 ? char(u) : '?';
    }
    bool ok;
    *value = Numbers::to64(buf.constData(), unsigned(buf.size()), &ok);
    if (!ok)
        return false;
    int i = 0;
    *negative = false;
    if (i < buf.size() && (buf[i] == '+' || buf[i] == '-')) {
        *negative = buf[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (buf.size() - i >= 2 && buf[i] == '0') {
        if (buf[i + 1] == 'x' || buf[i + 1] == 'X') {
            base = 16;
            i += 2;
        } else if (buf[i + 1] == 'b') {
            base = 2;
            i += 2;
        }
    }
    quint64 magnitude = 0;
    for (; i < buf.size(); ++i) {
        const int digit = Numbers::cton(buf[i]);
        if (digit < 0 || unsigned(digit) >= base)
            return false;
        // Checks before multiplying whether magnitude * base + digit would pass the limit. With
        // limit 4294967295 and 429496729 read so far, a last digit 5 gives 4294967290 / 10 =
        // 429496729, not exceeded, so 4294967295 is accepted; a 6 gives 429496728, exceeded, so
        // 4294967296 is refused.
        if (magnitude > (limit - unsigned(digit)) / base)
            return false;
        magnitude = magnitude * base + unsigned(digit);
    }
    return true;
}

// An Integer value: at least -2^31 and at most 2^32-1.
bool readInteger(const QString &text, qint32 *value)
{
    qint64 v;
    bool negative;
    if (!readNumber(text, quint64(0xFFFFFFFFu), &v, &negative))
        return false;
    // The magnitude limit lets positives reach 2^32-1 and this bounds negatives at -2^31; only 32
    // bits are kept, so "4294967295" and "-1" both give -1, while "-2147483649" is refused.
    if (negative && v < -qint64(0x80000000LL))
        return false;
    *value = qint32(quint32(quint64(v)));
    return true;
}

// A bit mask: anything that fits in 64 bits.
bool readMask(const QString &text, quint64 *value)
{
    qint64 v;
    bool negative;
    if (!readNumber(text, ~quint64(0), &v, &negative))
        return false;
    // Cast to unsigned, a genuine negative has its top bit set: "-1" gives all 64 bits, and "-0"
    // gives 0.
    if (negative && quint64(v) != 0 && quint64(v) < (quint64(1) << 63))
        return false; // a negative mask beyond -2^63 wrapped around
    *value = quint64(v);
    return true;
}

// "0" and the empty text stand for no date or time, as the writer writes
// them.
bool meansNone(const QString &value)
{
    return value.isEmpty() || value == QLatin1String("0");
}

// The day count of a date text or the second count of a time text; false
// when the text is neither.
bool readDayOrSecond(const QString &value, bool date, int *count)
{
    *count = 0;
    if (meansNone(value))
        return true;
    if (date) {
        const QDate day = QDate::fromString(value, Qt::ISODate);
        *count = dateToDaysSince1990(day);
        return day.isValid();
    }
    const QTime time = QTime::fromString(value, Qt::ISODate);
    if (time.isValid())
        *count = time.msecsSinceStartOfDay() / 1000;
    return time.isValid();
}

// A date and time that the text names. A local time that a clock change
// skips makes the date-time invalid, but it is still what was typed.
bool readable(const QDateTime &dt)
{
    return dt.date().isValid() && dt.time().isValid();
}

} // namespace

// Messages are built in one buffer kept from call to call; each result is
// a copy of just its bytes.
MessageParser::MessageParser(const TagDataLut *lut)
    : m_lut(lut), m_depth(0)
{
    m_message.reserve(256);
}

Message MessageParser::result() const
{
    const QByteArray &bytes = m_message.bytes();
    // A deep copy, so the returned Message does not share the builder's buffer, which the next
    // parse clears and refills.
    return Message(QByteArray(bytes.constData(), bytes.size()));
}

// A name or value inside the input, for lookups and readers that take a
// string: the holder points into the text, so nothing is copied or
// allocated once it exists.
const QString &MessageParser::view(QString *holder, const QChar *data, int size)
{
    // The holder must not outlive m_text, which keeps the input alive while a parse runs.
    holder->setRawData(data, size);
    return *holder;
}

// Resets the window to the whole text and forgets the last error, but leaves m_message to the
// callers: parse and parseRange clear it once, parseList once per element.
void MessageParser::init(const QString &text)
{
    m_text = text;
    m_begin = 0;
    m_end = text.size();
    m_pos = 0;
    m_tag = -1;
    m_tagData = nullptr;
    m_errorText.clear();
    m_errorStart = -1;
    m_errorLength = 0;
    m_coordinatesKnown = false;
}

Message MessageParser::parse(const QString &text)
{
    init(text);
    m_message.clear();
    if (!parseElement())
        return Message();
    skipBlanks();
    // Only one element may stand at the top level.
    if (!atEnd()) {
        raise(tr("Invalid trailing data"), m_pos, m_end);
        return Message();
    }
    return result();
}

QList<Message> MessageParser::parseList(const QString &text)
{
    init(text);
    QList<Message> list;
    for (;;) {
        skipBlanks();
        if (atEnd())
            break;
        m_message.clear();
        if (!parseElement())
            return QList<Message>();
        list.append(result());
    }
    // Blank input gives an empty list with an error set; a failing element empties the whole list.
    if (list.isEmpty())
        raise(tr("Empty data"), 0, m_end);
    return list;
}

Message MessageParser::parseNested(const QString &text)
{
    // Any number of elements go into one message; blank input gives an empty message and no error,
    // unlike parseList.
    return parseRange(text, 0, text.size());
}

// Parses the elements between begin and end of the text; positions and
// error spans stay those of the whole text.
Message MessageParser::parseRange(const QString &text, int begin, int end)
{
    init(text);
    m_begin = m_pos = begin;
    m_end = end;
    m_message.clear();
    for (;;) {
        skipBlanks();
        if (atEnd())
            break;
        if (!parseElement())
            return Message();
    }
    return result();
}

void MessageParser::skipBlanks()
{
    const QChar *const text = m_text.constData();
    int pos = m_pos;
    while (pos < m_end && text[pos].isSpace())
        ++pos;
    m_pos = pos;
}

// A bare text ends at a blank, a closing parenthesis or the end.
int MessageParser::bareEnd(int from) const
{
    const QChar *const text = m_text.constData();
    while (from < m_end) {
        const QChar c = text[from];
        // Quotes and '(' do not end it, but ')' does, so in "(n=12)" the value 12 leaves the
        // parenthesis to the nested level.
        if (c.isSpace() || c == QLatin1Char(')'))
            break;
        ++from;
    }
    return from;
}

bool MessageParser::raise(const QString &text, int start, int end)
{
    // Keeps the span inside the window and gives an empty span one character where it can: in a
    // window from 0 to 10, start and end 10 become 9 to 10; elsewhere the character after start is
    // marked. The false return lets callers write return raise(...).
    start = qBound(m_begin, start, m_end);
    end = qMin(end, m_end);
    if (end <= start) {
        if (m_end > end)
            end = start + 1;
        else if (start > m_begin)
            start = end - 1;
        if (end < start)
            start = end;
    }
    m_errorText = text;
    m_errorStart = start;
    m_errorLength = end - start;
    m_coordinatesKnown = false;
    return false;
}

bool MessageParser::parseElement()
{
    skipBlanks();
    if (atEnd())
        return raise(tr("Premature end of message"), m_pos, m_end);
    if (!parseTag())
        return false;
    skipBlanks();
    if (atEnd() || m_text.at(m_pos) != QLatin1Char('=')) {
        // A tag with no '=' after it is an element with an empty payload.
        m_message.appendSpace(m_tag, 0);
        return true;
    }
    ++m_pos;
    skipBlanks();
    if (atEnd())
        return raise(tr("Contents expected"), m_pos, m_end);
    // The first character after '=' picks the form of the value; anything but '(', '@' or '"' is
    // bare text.
    switch (m_text.at(m_pos).unicode()) {
    case '(':
        return parseNestedValue();
    case '@':
        return parseBase64Value();
    case '"':
        return parseQuotedValue();
    default:
        return parseBareValue();
    }
}

bool MessageParser::parseTag()
{
    const int start = m_pos;
    const QChar *const text = m_text.constData();
    int pos = start;
    while (pos < m_end && isTagChar(text[pos]))
        ++pos;
    m_pos = pos;
    if (m_pos == start)
        return raise(tr("Tag expected"), start, start + 1);
    const QChar *run = text + start;
    const int runLength = m_pos - start;

    // Four hexadecimal digits are a tag code, with or without a table.
    const QChar *hex = run;
    int hexLength = runLength;
    // An optional "0x" or "0X", then exactly four hexadecimal digits, make a numeric code:
    // "0x1A2b" and "1A2B" both give 6699. A name made of four such digits is therefore read as a
    // code, never looked up.
    if (runLength > 1 && run[0] == QLatin1Char('0') && (run[1] == QLatin1Char('x') || run[1] == QLatin1Char('X'))) {
        hex += 2;
        hexLength -= 2;
    }
    if (hexLength == 4) {
        int code = 0;
        for (int i = 0; i < 4 && code >= 0; ++i) {
            const int v = hexValue(hex[i]);
            code = v < 0 ? -1 : (code << 4 | v);
        }
        if (code >= 0) {
            m_tag = code;
            // A code missing from the table, or no table at all, still parses, with no tag data.
            m_tagData = m_lut ? m_lut->findTag(quint32(code)) : nullptr;
            return true;
        }
    }
    if (!m_lut) {
        return raise(hexLength == 4 ? tr("Tag is not a number") : tr("Tag must have four digits"),
                     start, m_pos);
    }

    // A name, perhaps behind the prefix of its data type. The names are
    // looked up in place, without copying them out of the text.
    static const PrefixIndex prefixIndex;
    const Prefix *prefix = nullptr;
    // The first candidate the run starts with is taken: "dtStart" fails "de", matches "dt", and
    // "Start" is looked up.
    for (const signed char *i = prefixIndex.candidates(run[0]); *i >= 0; ++i) {
        if (startsWith(run, runLength, Prefixes[*i].text)) {
            prefix = &Prefixes[*i];
            break;
        }
    }
    const int prefixLength = prefix ? prefix->text.size() : 0;
    const TagData *found = m_lut->findTag(QStringView(run + prefixLength, runLength - prefixLength));
    bool mismatch = false;
    // A name found behind a prefix of another data type is dropped and the whole run is looked up
    // instead, so a tag named "status" is found after "s" matched first; the mismatch is reported
    // only when that second lookup also fails.
    if (found && prefix && tagDataType(int(quint32(found->id))) != prefix->type) {
        mismatch = true;
        found = nullptr;
    }
    // A tag whose own name begins like a prefix.
    if (!found && prefix)
        found = m_lut->findTag(QStringView(run, runLength));
    if (!found) {
        if (mismatch)
            return raise(tr("Prefix does not match type"), start, m_pos);
        return raise(tr("Tag %1 not defined").arg(QString(run + prefixLength, runLength - prefixLength)), start,
                     m_pos);
    }
    m_tag = int(quint32(found->id));
    m_tagData = found;
    return true;
}

bool MessageParser::tooLong(bool appended, int start)
{
    if (appended)
        return true;
    return raise(tr("Element too long"), start, m_pos);
}

bool MessageParser::appendPayload(const QByteArray &payload, int start)
{
    return tooLong(m_message.appendByteArray(m_tag, payload), start);
}

bool MessageParser::parseNestedValue()
{
    const int start = m_pos;
    // m_depth counts the parentheses open around this value, so at most MaxNesting levels open.
    if (m_depth > MaxNesting - 1)
        return raise(tr("Nesting depth exceeded"), start, start + 1);
    if (atEnd() || m_text.at(m_pos) != QLatin1Char('('))
        return raise(tr("Opening parenthesis expected"), start, m_pos);
    ++m_pos;
    const int innerBegin = m_pos;
    // Finds the matching ')' without parsing: parentheses outside quotes count levels, and inside
    // quotes a backslash skips the next character, so in (a="x\")" b=(c)) only the last ')'
    // closes.
    int level = 1;
    bool inQuotes = false;
    int i = m_pos;
    const QChar *const text = m_text.constData();
    for (; i < m_end; ++i) {
        const QChar c = text[i];
        // Most characters are none of " ( ) and backslash.
        if (c.unicode() > ')' && c.unicode() != '\\')
            continue;
        if (inQuotes) {
            if (c == QLatin1Char('\\'))
                ++i;
            else if (c == QLatin1Char('"'))
                inQuotes = false;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
        } else if (c == QLatin1Char('(')) {
            ++level;
        } else if (c == QLatin1Char(')')) {
            if (--level == 0)
                break;
        }
    }
    // An unbalanced '(' marks everything from it to the end.
    if (i >= m_end) {
        m_pos = m_end;
        return raise(tr("End of data looking for closing parenthesis expected"), start, m_end);
    }
    // The contents are parsed in place, one level deeper, into an element
    // opened in the message being built; blanks alone make it empty.
    const int innerEnd = i;
    const int outerEnd = m_end;
    // The element opens before its contents are parsed into it, with the window narrowed to the
    // inside; window and m_pos are restored whether or not the contents parse, m_pos landing after
    // the ')'.
    m_message.beginMessage(m_tag);
    m_pos = innerBegin;
    m_end = innerEnd;
    ++m_depth;
    bool ok = true;
    for (;;) {
        skipBlanks();
        if (atEnd() || !(ok = parseElement()))
            break;
    }
    --m_depth;
    m_end = outerEnd;
    m_pos = innerEnd + 1;
    // The element stays open, but every entry point discards the message on failure.
    if (!ok)
        return false;
    return tooLong(m_message.endMessage(), start);
}

bool MessageParser::parseBase64Value()
{
    const int start = m_pos;
    ++m_pos; // "@"
    skipBlanks();
    const int begin = m_pos;
    m_pos = bareEnd(m_pos);
    // A bare '@' is an empty payload, and text decoding to no bytes is an error; "@ AAE=" gives
    // the bytes 0 and 1.
    if (m_pos == begin)
        return appendPayload(QByteArray(), start);
    const QByteArray bytes = QByteArray::fromBase64(m_text.mid(begin, m_pos - begin).toLatin1());
    if (bytes.isEmpty())
        return raise(tr("Invalid base64 encoding"), start, m_pos);
    return appendPayload(bytes, start);
}

bool MessageParser::parseQuotedValue()
{
    const int start = m_pos;
    if (atEnd() || m_text.at(m_pos) != QLatin1Char('"'))
        return raise(tr("Double quote expected"), m_pos, m_pos + 1);
    ++m_pos;
    QString &value = m_quoted;
    value.resize(0);
    for (;;) {
        if (atEnd())
            return raise(tr("End of data looking for closing double quote"), start, m_end);
        const QChar c = m_text.at(m_pos++);
        if (c == QLatin1Char('"'))
            break;
        if (c != QLatin1Char('\\')) {
            value += c;
            continue;
        }
        if (atEnd())
            return raise(tr("End of data looking for closing double quote"), start, m_end);
        const QChar e = m_text.at(m_pos++);
        switch (e.unicode()) {
        case 'a': value += QChar(7); break;
        case 'b': value += QChar(8); break;
        case 'n': value += QChar(10); break;
        case 'r': value += QChar(13); break;
        case 't': value += QChar(9); break;
        case 'x': {
            const int hi = m_pos < m_end ? hexValue(m_text.at(m_pos)) : -1;
            const int lo = m_pos + 1 < m_end ? hexValue(m_text.at(m_pos + 1)) : -1;
            // Both digits are required; the span marks the two places after the x.
            if (hi < 0 || lo < 0)
                return raise(tr("Not a proper hexadecimal escape sequence"), m_pos, m_pos + 2);
            value += QChar(ushort(hi << 4 | lo));
            m_pos += 2;
            break;
        }
        case '0': case '1': case '2': case '3':
        case '4': case '5': case '6': case '7': {
            // Only \000 is understood.
            int j = m_pos;
            while (j < m_end && j - m_pos < 2 && m_text.at(j) >= QLatin1Char('0')
                   && m_text.at(j) <= QLatin1Char('7'))
                ++j;
            // Up to two more octal digits are read; anything but exactly \000, such as \012, is
            // refused with its digits marked.
            if (e != QLatin1Char('0') || j - m_pos != 2 || m_text.at(m_pos) != QLatin1Char('0')
                || m_text.at(m_pos + 1) != QLatin1Char('0'))
                return raise(tr("Bad luck, octal escape sequence not supported"), m_pos, j);
            value += QChar(0);
            m_pos = j;
            break;
        }
        default:
            value += e;
            break;
        }
    }
    // Other types decode quoted text like bare text, so "12" and 12 give the same Integer.
    if (tagDataType(m_tag) == DataType::Binary) // the text as it stands
        return appendPayload(value.toUtf8(), start);
    return decodeValue(value, start);
}

bool MessageParser::parseBareValue()
{
    const int start = m_pos;
    // The value may be empty, as in "(s=)", where ')' follows the '='.
    m_pos = bareEnd(m_pos);
    // Read in place; the text outlives the call.
    return decodeValue(view(&m_value, m_text.constData() + start, m_pos - start), start);
}

bool MessageParser::decodeBits(const QString &value, quint64 *bits)
{
    quint64 result = 0;
    const QChar *const text = value.constData();
    const int size = value.size();
    // Parts between '|' are trimmed and ORed, each a bit name of the tag or a mask: "read | 0x10"
    // sets read's bit and bit 4. Looping until begin passes size gives a trailing '|' one more,
    // empty part.
    for (int begin = 0; begin <= size;) {
        int end = begin;
        while (end < size && text[end] != QLatin1Char('|'))
            ++end;
        const int next = end + 1;
        // Each part without its blanks.
        while (begin < end && text[begin].isSpace())
            ++begin;
        while (end > begin && text[end - 1].isSpace())
            --end;
        const QStringView part(text + begin, end - begin);
        begin = next;
        const ItemData *bit = m_tagData ? m_tagData->bits.find(part) : nullptr;
        if (bit) {
            // The bit's id is taken modulo 64: id 65 sets bit 1.
            result |= quint64(1) << (bit->id % 64);
            continue;
        }
        quint64 mask;
        if (!readMask(view(&m_part, part.data(), int(part.size())), &mask))
            return false;
        result |= mask;
    }
    *bits = result;
    return true;
}

// "[" a "," b ... "]" with count decimal values; later values are ignored.
bool MessageParser::decodeBracketed(const QString &value, int count, qint64 *values) const
{
    if (!value.startsWith(QLatin1Char('[')) || !value.endsWith(QLatin1Char(']')) || value.size() < 2)
        return false;
    int pos = 1;
    const int last = value.size() - 1;
    for (int i = 0; i < count; ++i) {
        if (pos > last)
            return false;
        // A missing comma ends the part at the ']': for "[1, 2]" the parts are "1" and " 2",
        // trimmed and read in base 10; "[1]" fails for want of a second value.
        int comma = value.indexOf(QLatin1Char(','), pos);
        if (comma < 0 || comma > last)
            comma = last;
        bool ok;
        values[i] = value.mid(pos, comma - pos).trimmed().toInt(&ok, 10);
        if (!ok)
            return false;
        pos = comma + 1;
    }
    return true;
}

bool MessageParser::decodeValue(const QString &value, int start)
{
    // Enum names first, whatever the data type.
    if (m_tagData && !m_tagData->enums.isEmpty()) {
        // A word the tag lists as an enum is stored as that value's number, even when it would
        // also read as the data type.
        if (const ItemData *e = m_tagData->enums.find(value)) {
            m_message.appendInt(m_tag, int(quint32(e->id)));
            return true;
        }
    }
    const DataType type = tagDataType(m_tag);
    switch (type) {
    case DataType::Binary: {
        if (value.isEmpty())
            return appendPayload(QByteArray(), start);
        const QByteArray bytes = QByteArray::fromHex(value.toLatin1());
        if (bytes.isEmpty())
            return raise(tr("Invalid hex encoding"), start, m_pos);
        return appendPayload(bytes, start);
    }
    case DataType::Integer: {
        qint32 v;
        if (!readInteger(value, &v))
            return raise(tr("Failed to decode value"), start, m_pos);
        // The 32-bit value widens with its sign, so "4294967295" is stored as -1.
        m_message.appendInt64(m_tag, v);
        return true;
    }
    case DataType::Bool: {
        // Only empty text, "0" and "false" in any case are false; "no" or "off" are true.
        const bool v = !(value.isEmpty() || value == QLatin1String("0")
                         || (value.size() == 5 && value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0));
        m_message.appendBool(m_tag, v);
        return true;
    }
    case DataType::String:
        return tooLong(m_message.appendString(m_tag, value), start);
    case DataType::Date:
    case DataType::Time: {
        int count;
        if (!readDayOrSecond(value, type == DataType::Date, &count))
            return raise(tr("Failed to decode value"), start, m_pos);
        m_message.appendInt(m_tag, count);
        return true;
    }
    case DataType::DateTime: {
        if (meansNone(value)) {
            m_message.appendSpace(m_tag, 8);
            return true;
        }
        // Exactly yyyy-MM-ddTHH:mm:ss.zzz: the three millisecond digits are read by hand and added
        // to the time parsed from the first 19 characters; 999 ms on top of 23:59:59 stays within
        // the day.
        if (value.size() == 23 && value.at(19) == QLatin1Char('.')) {
            int ms = 0;
            for (int i = 20; i < 23; ++i) {
                const QChar c = value.at(i);
                if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                    return raise(tr("Failed to decode value"), start, m_pos);
                ms = ms * 10 + (c.unicode() - '0');
            }
            QDateTime dt = QDateTime::fromString(value.left(19), Qt::ISODate);
            if (!readable(dt))
                return raise(tr("Failed to decode value"), start, m_pos);
            dt.setTime(QTime::fromMSecsSinceStartOfDay(dt.time().msecsSinceStartOfDay() + ms));
            m_message.appendDateTime(m_tag, dt, Message::MillisecondsAlways);
            return true;
        }
        // Text shorter than yyyy-MM-ddTHH:mm, 16 characters, is refused before parsing.
        if (value.size() < 16)
            return raise(tr("Failed to decode value"), start, m_pos);
        const QDateTime dt = QDateTime::fromString(value, Qt::ISODate);
        if (!readable(dt))
            return raise(tr("Failed to decode value"), start, m_pos);
        m_message.appendDateTime(m_tag, dt, Message::MillisecondsIfNeeded);
        return true;
    }
    case DataType::BitArray: {
        quint64 bits;
        if (!decodeBits(value, &bits))
            return raise(tr("Failed to decode value"), start, m_pos);
        m_message.appendInt64(m_tag, qint64(bits));
        return true;
    }
    case DataType::NetworkAddress: {
        if (value.isEmpty())
            return appendPayload(QByteArray(), start);
        IPv4 address;
        // A NUL would end the text early for the address parser.
        if (value.contains(QChar(0)) || !address.fromString(value))
            return raise(tr("Invalid IP Address"), start, m_pos);
        m_message.appendIPAddress(m_tag, address);
        return true;
    }
    case DataType::ExtPoint:
    case DataType::ExtSize: { // the same two values
        qint64 v[2];
        if (!decodeBracketed(value, 2, v))
            return raise(tr("Failed to decode value"), start, m_pos);
        m_message.appendPair(m_tag, qMakePair(int(v[0]), int(v[1])));
        return true;
    }
    case DataType::ExtRect: { // left, top, width, height as given
        qint64 v[4];
        if (!decodeBracketed(value, 4, v))
            return raise(tr("Failed to decode value"), start, m_pos);
        // Four 16-bit fields when every value lies in -32768..32767, else four 32-bit fields, each
        // little-endian: [0, 0, 640, 480] takes 8 bytes, [0, 0, 40000, 1] takes 16.
        bool small = true;
        for (qint64 x : v)
            small = small && x >= -32768 && x <= 32767;
        const int width = small ? 2 : 4;
        char *p = m_message.appendSpace(m_tag, 4 * width);
        for (int i = 0; i < 4; ++i)
            Tools::pokeLittleEndian(p + i * width, quint64(v[i]), width);
        return true;
    }
    default: // nested types and types without a text form
        return raise(tr("Failed to decode value"), start, m_pos);
    }
}

void MessageParser::calculateErrorCoordinates() const
{
    m_coordinatesKnown = true;
    // With no error at all every coordinate is 0; an error with an empty span leaves all four at
    // -1.
    if (m_errorStart < 0 && m_errorText.isEmpty()) {
        m_lineStart = m_columnStart = m_lineEnd = m_columnEnd = 0;
        return;
    }
    m_lineStart = m_columnStart = m_lineEnd = m_columnEnd = -1;
    if (m_errorLength <= 0)
        return;
    const int first = m_errorStart;
    const int last = m_errorStart + m_errorLength - 1;
    int line = 1;
    int column = 1;
    bool afterCR = false;
    for (int i = 0; i < m_text.size(); ++i) {
        if (i == first) {
            m_lineStart = line;
            m_columnStart = column;
        }
        if (i == last) {
            m_lineEnd = line;
            m_columnEnd = column;
            return;
        }
        const QChar c = m_text.at(i);
        if (c == QLatin1Char('\r')) {
            ++line;
            column = 1;
            afterCR = true;
            continue;
        }
        if (c == QLatin1Char('\n')) {
            if (!afterCR) {
                ++line;
                column = 1;
            }
        } else {
            ++column;
        }
        afterCR = false;
    }
}

// The coordinates are worked out on the first request of any of them.
int MessageParser::coordinate(const int &value) const
{
    // The member is taken by reference so it is read after the calculation fills it; a copy taken
    // at the call would hold the old value.
    if (!m_coordinatesKnown)
        calculateErrorCoordinates();
    return value;
}

int MessageParser::errorLineStart() const { return coordinate(m_lineStart); }
int MessageParser::errorColumnStart() const { return coordinate(m_columnStart); }
int MessageParser::errorLineEnd() const { return coordinate(m_lineEnd); }
int MessageParser::errorColumnEnd() const { return coordinate(m_columnEnd); }

} // namespace MTD16
