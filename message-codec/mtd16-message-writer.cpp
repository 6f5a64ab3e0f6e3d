/*
 * Turns messages into the text form that MessageParser reads back. Each element is written as its
 * tag followed by "=value". The tag is a lookup-table name, optionally with a type prefix, or else
 * a hex code. valueText chooses the value's form from the data type in the tag code. toText uses
 * writeRun to put everything on one line, or writeLines when MultiLine is set to give one indented
 * line per element. Both recurse into nested runs through childRun, which stops at MaxNesting. Any
 * payload that cannot be shown in its type's form is written as "@" plus base64, so no bytes are
 * lost.
 */
#include "mtd16-message-writer.h"

#include "byteorder.h"
#include "mtd16-lut.h"
#include "mtd16.h"

#include <QLocale>
#include <QtEndian>

#include <climits>

namespace MTD16 {

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// Upper-case hexadecimal with at least `width` digits.
QString hexNumber(quint64 value, int width)
{
    // Digits are filled from the end of buf backwards, and at most 16 are needed for 64 bits. For
    // example, 0x1A3 with width 4 gives n=3 and "1A3" in buf[14..16], then one padding zero,
    // giving "01A3". The do-while still writes "0" for a value of zero.
    char buf[17];
    int n = 0;
    do {
        buf[16 - n++] = HexDigits[value & 0xF];
        value >>= 4;
    } while (value);
    QString s;
    s.reserve(qMax(n, width));
    for (int i = n; i < width; ++i)
        s += QLatin1Char('0');
    s += QLatin1String(buf + 17 - n, n);
    return s;
}

// Texts that hold one of these are quoted so that the parser reads them as
// one value.
bool needsQuotes(const QString &text)
{
    // An empty text is not quoted, so the caller writes no value for it at all.
    for (QChar c : text) {
        if (c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            return true;
    }
    return false;
}

// Values are separated by commas with no spaces, for example {3,-4} gives "[3,-4]".
QString pairText(const QList<qint64> &values)
{
    QString s = QStringLiteral("[");
    for (int i = 0; i < values.size(); ++i) {
        if (i)
            s += QLatin1Char(',');
        s += QString::number(values.at(i));
    }
    s += QLatin1Char(']');
    return s;
}

// Points, sizes (two values) and rectangles (four): 16-bit or 32-bit signed
// values; an empty payload gives zeros.
QString bracketText(const char *p, int n, int count)
{
    // The value width is chosen by payload length. For two values, 4 bytes are read as 16-bit and
    // 8 bytes as 32-bit. For four values, 8 bytes are 16-bit and 16 bytes are 32-bit. Any other
    // non-empty length gives "[]".
    QList<qint64> values;
    if (n == 0) {
        for (int i = 0; i < count; ++i)
            values.append(0);
    } else if (n == 2 * count) {
        for (int i = 0; i < count; ++i)
            values.append(qFromLittleEndian<qint16>(p + 2 * i));
    } else if (n == 4 * count) {
        for (int i = 0; i < count; ++i)
            values.append(qFromLittleEndian<qint32>(p + 4 * i));
    } else {
        return QStringLiteral("[]");
    }
    return pairText(values);
}

} // namespace

// The options are kept exactly as given.
MessageWriter::MessageWriter(const TagDataLut *lut, Message::TextOptions options)
    : m_lut(lut), m_options(options)
{
}

// Only the TypePrefixes, EnumComments and MultiLine bits of the int are kept, and any other bits
// are dropped.
MessageWriter::MessageWriter(const TagDataLut *lut, int options)
    : m_lut(lut), m_options(Message::TextOptions(options & (Message::TypePrefixes | Message::EnumComments
                                                             | Message::MultiLine)))
{
}

namespace {

// Data types without a case get an empty prefix, so the tag name is written alone.
QLatin1String prefixOf(int tag)
{
    switch (tagDataType(tag)) {
    case DataType::Binary: return QLatin1String("d");
    case DataType::Integer: return QLatin1String("i");
    case DataType::Bool: return QLatin1String("b");
    case DataType::String: return QLatin1String("s");
    case DataType::Date: return QLatin1String("de");
    case DataType::Time: return QLatin1String("tm");
    case DataType::DateTime: return QLatin1String("dt");
    case DataType::BitArray: return QLatin1String("ba");
    case DataType::NetworkAddress: return QLatin1String("adr");
    case DataType::List: return QLatin1String("lst");
    case DataType::Request: return QLatin1String("req");
    case DataType::Answer: return QLatin1String("ans");
    case DataType::Message: return QLatin1String("msg");
    case DataType::ExtPoint: return QLatin1String("pt");
    case DataType::ExtRect: return QLatin1String("bx");
    case DataType::ExtSize: return QLatin1String("sz");
    default: return QLatin1String();
    }
}

} // namespace

QString MessageWriter::typePrefix(int tag)
{
    return prefixOf(tag);
}

// Control characters without a short escape, and DEL, become "\x" plus two hex digits, so 0x1B
// gives "\x1B". NUL becomes "\000". Characters of 128 and above are copied unchanged.
QString MessageWriter::quoted(const QString &text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case 9: out += QLatin1String("\\t"); break;
        case 7: out += QLatin1String("\\a"); break;
        case 8: out += QLatin1String("\\b"); break;
        case 13: out += QLatin1String("\\r"); break;
        case 10: out += QLatin1String("\\n"); break;
        case 0: out += QLatin1String("\\000"); break;
        default:
            if (u < 32 || u == 127) {
                out += QLatin1String("\\x");
                out += QLatin1Char(HexDigits[u >> 4]);
                out += QLatin1Char(HexDigits[u & 0xF]);
            } else {
                out += c;
            }
            break;
        }
    }
    out += QLatin1Char('"');
    return out;
}

const TagData *MessageWriter::tagData(int tag) const
{
    // Returns null when there is no table or the tag is negative, which callers treat as an
    // unnamed tag.
    return m_lut && tag >= 0 ? m_lut->findTag(quint32(tag)) : nullptr;
}

QString MessageWriter::tagToText(int tag) const
{
    return tagToText(tag, tagData(tag));
}

QString MessageWriter::tagToText(int tag, const TagData *tagData) const
{
    QString text;
    appendTag(&text, tag, tagData);
    return text;
}

void MessageWriter::appendTag(QString *out, int tag, const TagData *tagData) const
{
    // A name is used only when the table gives a non-empty one, and a type prefix is added only in
    // that case.
    if (tagData && !tagData->name.isEmpty()) {
        if (m_options & Message::TypePrefixes)
            *out += prefixOf(tag);
        *out += tagData->name;
        return;
    }
    const quint32 code = quint32(tag);
    // Codes are written with at least four hex digits, so 0x2A gives "002A". A code above 0xFFFF,
    // such as 0x12345, gives "12345".
    if (code <= 0xFFFF) {
        const char digits[4] = { HexDigits[code >> 12], HexDigits[(code >> 8) & 0xF],
                                 HexDigits[(code >> 4) & 0xF], HexDigits[code & 0xF] };
        *out += QLatin1String(digits, 4);
    } else {
        *out += hexNumber(code, 4);
    }
}

QString MessageWriter::printBitArray(quint64 value, const TagData *tagData) const
{
    // Zero gives "0" even when the table names bits. Without bit names, the value is shown as "0x"
    // plus hex.
    if (value == 0)
        return QStringLiteral("0");
    if (!tagData || tagData->bits.isEmpty())
        return QStringLiteral("0x") + hexNumber(value, 4);
    QString text;
    // Each set bit that has a name is written and then cleared. Whatever is left is written once
    // as hex. For example, 0x13 with bits 0 and 1 named A and B gives "A|B|0x0010".
    for (unsigned bit = 0; bit < 64; ++bit) {
        const quint64 mask = quint64(1) << bit;
        if (!(value & mask))
            continue;
        const ItemData *b = tagData->bits.find(bit);
        if (!b)
            continue;
        if (!text.isEmpty())
            text += QLatin1Char('|');
        text += b->name;
        value &= ~mask;
    }
    if (value) {
        if (!text.isEmpty())
            text += QLatin1Char('|');
        text += QStringLiteral("0x") + hexNumber(value, 4);
    }
    return text;
}

QString MessageWriter::prettyPrintInteger(qint64 value, const TagData *tagData) const
{
    if (!tagData)
        return QString::number(value);
    // The order of choices is: enum name, then number plus enum comment when EnumComments is set,
    // then bit names, then formatNumber with the tag's display mode. The enum lookup uses only the
    // low 32 bits of the value.
    if (const ItemData *e = tagData->enums.find(quint32(value))) {
        if (!e->name.isEmpty())
            return e->name;
        if ((m_options & Message::EnumComments) && !e->comment.isEmpty())
            return formatNumber(quint64(value), tagData->displayMode)
                + QStringLiteral(" (") + e->comment + QLatin1Char(')');
    }
    if (!tagData->bits.isEmpty())
        return printBitArray(quint64(value), tagData);
    return formatNumber(quint64(value), tagData->displayMode);
}

bool MessageWriter::childRun(const Message::Iterator &it, int depth, Message::Iterator *child) const
{
    // Contents that are not well-formed elements, and nesting deeper than
    // the parser reads, are written in the "@" form so that nothing is lost.
    if (depth >= MaxNesting)
        return false;
    int n;
    const char *p = it.getData(&n);
    if (!p || !isElementRun(p, n))
        return false;
    *child = it.getIterator();
    return true;
}

QString MessageWriter::dataToText(const Message::Iterator &it) const
{
    // Starts at depth 0, so nesting is counted from this element.
    return valueText(it, tagData(it.tag()), 0);
}

QString MessageWriter::dataToText(const Message::Iterator &it, const TagData *tagData) const
{
    return valueText(it, tagData, 0);
}

QString MessageWriter::valueText(const Message::Iterator &it, const TagData *r, int depth) const
{
    // A secure tag is hidden before its payload is read, whatever its type.
    if (r && r->secure)
        return QStringLiteral("<hidden>");
    const int tag = it.tag();
    if (tag < 0)
        return QString();
    int n;
    const char *p = it.getData(&n);
    const DataType type = tagDataType(tag);
    QString text;
    bool ok = false;
    // ok marks text that stands for the payload. When it stays false and there are bytes, the "@"
    // base64 form is used instead. mayQuote is cleared for types that write their own syntax.
    bool mayQuote = true;

    switch (type) {
    case DataType::Binary:
        // Hex is used only with a lookup table and for 1 to 64 bytes. A 65-byte payload, or any
        // payload written without a table, falls through to base64.
        if (m_lut && p && n >= 1 && n <= 64) {
            text = QString::fromLatin1(QByteArray(p, n).toHex().toUpper());
            ok = true;
        }
        break;
    case DataType::Integer: {
        mayQuote = false;
        // Payloads longer than 4 bytes are read as 64-bit values.
        qint64 value = n > 4 ? it.getInt64(&ok) : qint64(it.getInt(&ok));
        // Integers are 32-bit values (the parser writes negative ones in 8
        // bytes): unsigned, hexadecimal, octal and binary forms and bit
        // lists show them in 32 bits.
        const bool in32 = n <= 4 || (value < 0 && value >= qint64(INT_MIN));
        if (in32 && r && (!r->bits.isEmpty()
                            || (r->displayMode.mode >= DisplayMode::Unsigned
                                && r->displayMode.mode <= DisplayMode::Binary)))
            value = qint64(quint32(value));
        text = prettyPrintInteger(value, r);
        break;
    }
    case DataType::Bool: {
        const bool value = it.getBool(&ok);
        // With a table the value is written as true or false. Without a table it is written as 1
        // or 0.
        if (ok)
            text = m_lut ? (value ? QStringLiteral("true") : QStringLiteral("false"))
                         : (value ? QStringLiteral("1") : QStringLiteral("0"));
        break;
    }
    case DataType::String:
        mayQuote = false;
        text = quoted(it.getString(&ok));
        break;
    case DataType::Date: {
        const QDate date = it.getDate(&ok);
        // An invalid or missing date is written as "0".
        text = date.isValid() ? QLocale::c().toString(date, QStringLiteral("yyyy-MM-dd")) : QStringLiteral("0");
        break;
    }
    case DataType::Time: {
        const QTime time = it.getTime(&ok);
        text = time.isValid() ? QLocale::c().toString(time, QStringLiteral("hh:mm:ss")) : QStringLiteral("0");
        break;
    }
    case DataType::DateTime: {
        // A local time that a clock change skips leaves the date-time
        // invalid, yet its date and time are those the device sent.
        const QDateTime dt = it.getDateTime(&ok);
        if (dt.date().isValid()) {
            // In the C locale: a format string alone takes the user's digits.
            text = QLocale::c().toString(dt.date(), QStringLiteral("yyyy-MM-dd")) + QLatin1Char('T')
                + QLocale::c().toString(dt.time(), QStringLiteral("hh:mm:ss"));
            // Only payloads of at least 10 bytes get a millisecond part, padded to three digits,
            // so 5 ms gives ".005".
            if (n >= 10)
                text += QLatin1Char('.') + QString::number(dt.time().msec()).rightJustified(3, QLatin1Char('0'));
        } else {
            // No date: "0", which the parser reads back as no date.
            text = QStringLiteral("0");
        }
        break;
    }
    case DataType::BitArray:
        mayQuote = false;
        // Up to 8 bytes are read little-endian. Longer payloads fall through to base64. A missing
        // payload prints "0" with ok false, and since there are no bytes it stays "0".
        if (!p || n <= 8) {
            text = printBitArray(p ? Tools::peekLittleEndian(p, n) : 0, r);
            ok = p != nullptr;
        }
        break;
    case DataType::NetworkAddress:
        // An empty address payload is written as "0".
        if (p && n == 0) {
            text = QStringLiteral("0");
            ok = true;
        } else {
            const IPv4 address = it.getIPAddress(&ok);
            if (ok)
                text = address.toString();
        }
        break;
    case DataType::List:
    case DataType::Request:
    case DataType::Answer:
    case DataType::Message: {
        mayQuote = false;
        Message::Iterator child;
        // A run that writes nothing counts as shown only if the payload is empty. Otherwise, for
        // example a run whose elements all fail to read, its bytes go out as base64.
        if (childRun(it, depth, &child)) {
            ok = true;
            QString inner;
            writeRun(&inner, child, depth + 1);
            if (!inner.isEmpty())
                text = QLatin1Char('(') + inner + QLatin1Char(')');
            else
                ok = n == 0;
        }
        break;
    }
    case DataType::ExtPoint:
    case DataType::ExtSize:
        // Every payload counts as shown here, even lengths that bracketText cannot read and shows
        // as "[]".
        ok = true;
        text = p ? bracketText(p, n, 2) : QStringLiteral("[]");
        break;
    case DataType::ExtRect:
        ok = true;
        text = p ? bracketText(p, n, 4) : QStringLiteral("[]");
        break;
    default:
        break;
    }

    // An empty payload that could not be shown yields an empty text, so the caller writes the tag
    // alone.
    if (!ok && p && n > 0)
        return QLatin1Char('@') + QString::fromLatin1(QByteArray(p, n).toBase64());
    // Types that keep mayQuote are quoted only if their text holds a blank, a quote or a
    // backslash.
    if (mayQuote && needsQuotes(text))
        return quoted(text);
    return text;
}

void MessageWriter::writeRun(QString *out, Message::Iterator &it, int depth) const
{
    // Rewinding first lets the caller pass an iterator at any position.
    it.rewind();
    bool first = true;
    for (; !it.atEnd(); ++it) {
        const int tag = it.tag();
        if (tag < 0)
            continue; // a broken remainder: stepping ends the run
        const TagData *r = tagData(tag);
        if (!first)
            *out += QLatin1Char(' ');
        first = false;
        appendTag(out, tag, r);
        Message::Iterator child;
        // A secure nested tag skips this branch, so valueText writes it as "<hidden>". A nested
        // run with no elements writes the bare tag.
        if (isNestedTag(tag) && !(r && r->secure) && childRun(it, depth, &child)) {
            // Nested contents go straight into the output.
            if (!child.atEnd()) {
                *out += QLatin1String("=(");
                writeRun(out, child, depth + 1);
                *out += QLatin1Char(')');
            }
            continue;
        }
        const QString value = valueText(it, r, depth);
        if (!value.isEmpty()) {
            *out += QLatin1Char('=');
            *out += value;
        }
    }
}

void MessageWriter::writeLines(QString *out, Message::Iterator &it, int indent, int depth) const
{
    // A negative indent is treated as zero. Each nesting level adds two spaces.
    const QString pad(qMax(indent, 0), QLatin1Char(' '));
    it.rewind();
    for (; !it.atEnd(); ++it) {
        const int tag = it.tag();
        if (tag < 0)
            continue;
        const TagData *r = tagData(tag);
        Message::Iterator child;
        if (isNestedTag(tag) && childRun(it, depth, &child)) {
            // Nested elements are expanded here even when secure.
            QString inner;
            writeLines(&inner, child, indent + 2, depth + 1);
            *out += pad;
            appendTag(out, tag, r);
            // An empty nested run is written as "tag = ()" on a single line.
            if (inner.isEmpty()) {
                *out += QLatin1String(" = ()\n");
            } else {
                *out += QLatin1String(" = (\n");
                *out += inner;
                *out += pad + QLatin1String(")\n");
            }
            continue;
        }
        *out += pad;
        appendTag(out, tag, r);
        const QString value = valueText(it, r, depth);
        if (!value.isEmpty())
            *out += QLatin1String(" = ") + value;
        *out += QLatin1Char('\n');
    }
}

QString MessageWriter::toText(const Message &message) const
{
    Message::Iterator it = message.topLevelIterator();
    return toText(it);
}

QString MessageWriter::toText(Message::Iterator &it) const
{
    // MultiLine selects formatText at indent 0. Otherwise a single line is built by writeRun.
    if (m_options & Message::MultiLine)
        return formatText(it, 0);
    QString out;
    out.reserve(128);
    writeRun(&out, it, 0);
    return out;
}

QString MessageWriter::formatText(Message::Iterator &it, int indent) const
{
    QString out;
    // Depth starts at 0 whatever the indent, so the indent only affects layout and not the nesting
    // limit.
    writeLines(&out, it, indent, 0);
    return out;
}

QString Message::toText(const TagDataLut *lut, TextOptions options) const
{
    // A temporary writer is built for each call, so repeated calls can instead reuse one
    // MessageWriter.
    return MessageWriter(lut, options).toText(*this);
}

} // namespace MTD16
