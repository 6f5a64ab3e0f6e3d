/*
 * Decodes LTD16 payloads with a per-byte state machine: states 0 and 1 read the little-endian
 * element length, 2 and 3 the tag, and 4 the data. When the tag is complete, initDatatype picks
 * how data is shown, and dataByte renders each data byte under that choice. Container data goes to
 * a nested decoder one level deeper, created on first use, which shares the sink and forwards
 * print to its parent's. done and reset finish the nested decoder first while inside a container,
 * then close the open element and clear the state.
 */
#include "ltd16trace.h"

#include "byteorder.h"
#include "trace-piece.h"

#include <QDate>

#include <cstdio>

namespace {

enum DataType {
    Raw = 0,
    Integer = 1,
    Boolean = 2,
    String = 3,
    Date = 4,
    Time = 5,
    DateTime = 6,
    BitSet = 7,
    FirstContainer = 12
};

// The date that many days after 1990-01-01 as "YYYY-MM-DD"; a count of 0 or
// less, or one past the calendar, gives the empty date "0000-00-00".
void formatDate(qint64 days, char (&text)[24])
{
    // Days count from this Julian day, so 1 gives 1990-01-02 and 31 gives 1990-02-01.
    static const qint64 epoch = QDate(1990, 1, 1).toJulianDay();
    const QDate date = days > 0 ? QDate::fromJulianDay(epoch + days) : QDate();
    if (date.isValid())
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    else
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", 0, 0, 0);
}

// Midnight plus that many seconds as "HH-MM-SS", wrapping at 24 hours both
// ways.
void formatTime(qint64 seconds, char (&text)[16])
{
    // C++ remainder keeps the sign, so -1 stays -1 here and becomes 86399, printed "23-59-59";
    // 90061 becomes 3661, printed "01-01-01".
    qint64 s = seconds % 86400;
    if (s < 0)
        s += 86400;
    std::snprintf(text, sizeof text, "%02d-%02d-%02d", int(s / 3600), int(s / 60 % 60), int(s % 60));
}

// Four bytes make a signed 32-bit number, fewer an unsigned one; bytes past
// the fourth count for nothing.
qint64 littleEndian(const quint8 *bytes, int count)
{
    // Four bytes FF FF FF FF give -1, while three bytes FF FF FF give 16777215.
    const quint32 value = quint32(Tools::peekLittleEndian(bytes, qMin(count, 4)));
    return count >= 4 ? qint64(qint32(value)) : qint64(value);
}

} // namespace

LTD16Trace::LTD16Trace(QObject *parent)
    : TraceDecoder(parent)
{
}

// A child decoder starts with its parent's typed flag and sink, and its print output reaches the
// parent's print.
LTD16Trace::LTD16Trace(LTD16Trace *parent, int depth)
    : TraceDecoder(parent), m_typed(parent->m_typed), m_depth(depth)
{
    connect(this, &LTD16Trace::print, parent, &LTD16Trace::print);
    TraceDecoder::setSink(parent->sink());
}

void LTD16Trace::setSink(QString *sink)
{
    TraceDecoder::setSink(sink);
    if (m_nested)
        m_nested->setSink(sink);
}

void LTD16Trace::setTyped(bool typed)
{
    m_typed = typed;
    if (m_nested)
        m_nested->setTyped(typed);
}

LTD16Trace *LTD16Trace::nested()
{
    // Created once and reused for every container at this depth, so its state runs on from element
    // to element.
    if (!m_nested)
        m_nested = new LTD16Trace(this, m_depth + 1);
    return m_nested;
}

// Only the data of a container element reaches the nested decoder, so it
// needs finishing only then.
bool LTD16Trace::inContainer() const
{
    return m_nested && m_state == 4 && m_dataType >= FirstContainer;
}

void LTD16Trace::initState()
{
    if (m_nested)
        m_nested->initState();
    clear();
}

void LTD16Trace::clear()
{
    m_state = 0;
    m_remaining = 0;
    m_tag = -1;
    m_dataType = 0;
    m_stringOpen = false;
    m_collectCount = 0;
    m_payloadLength = 0;
}

// An element is open once its length is printed with the opening parenthesis.
bool LTD16Trace::elementOpen() const
{
    return m_state >= 2;
}

void LTD16Trace::reset()
{
    if (inContainer())
        m_nested->reset();
    if (elementOpen()) {
        TracePiece piece;
        // The open element is closed with a red marker, so an output line never keeps a dangling
        // parenthesis.
        put(piece.add(" \033[31m???\033[0m)"));
    }
    clear();
}

void LTD16Trace::done()
{
    if (inContainer())
        m_nested->done();
    if (elementOpen()) {
        TracePiece piece;
        put(piece.add(')'));
    }
    clear();
}

void LTD16Trace::process(const char *data, int length)
{
    for (int i = 0; i < length; ++i)
        processChar(static_cast<unsigned char>(data[i]));
}

void LTD16Trace::processChar(int byte)
{
    const unsigned b = unsigned(byte) & 0xFFu;
    TracePiece piece;
    switch (m_state) {
    case 0:
        // Length bytes 05 00 give 5, which counts the two tag bytes plus three data bytes.
        m_remaining = int(b);
        m_state = 1;
        break;
    case 1:
        m_remaining |= int(b << 8);
        put(piece.add(" (").hex(unsigned(m_remaining), 4));
        m_state = 2;
        // A length of zero prints " (0000)" at once and waits for the next element.
        if (m_remaining <= 0)
            done();
        break;
    case 2:
        m_tag = int(b);
        if (--m_remaining <= 0) {
            // Too short for a whole tag.
            put(piece.add("??").hex(b, 2));
            TracePiece close;
            put(close.add(')'));
            clear();
        } else {
            m_state = 3;
        }
        break;
    case 3:
        m_tag |= int(b << 8);
        put(piece.add("\033[34m.").hex(unsigned(m_tag), 4).add("\033[0m"));
        // A length of exactly 2 is a bare tag with no data.
        if (--m_remaining <= 0) {
            done();
        } else {
            m_state = 4;
            initDatatype(m_tag);
        }
        break;
    default:
        --m_remaining;
        dataByte(b, m_remaining <= 0);
        if (m_remaining <= 0)
            done();
        break;
    }
}

void LTD16Trace::initDatatype(int tag)
{
    // Typed tag 0x1234 has top nibble 1 and is shown as Integer; untyped decoders treat every tag
    // as Raw.
    int type = m_typed ? (tag >> 12) & 0xF : Raw;
    m_collectCount = 0;
    m_stringOpen = false;
    // At this point the tag bytes are already counted off, so this is the data length alone.
    m_payloadLength = m_remaining;
    // Numbers of an unexpected size, and containers past the depth limit,
    // show as plain bytes.
    if ((type == Integer || type == Date || type == Time) && m_payloadLength > 4)
        type = Raw;
    else if (type == DateTime && m_payloadLength != 8)
        type = Raw;
    else if (type >= FirstContainer && m_depth >= MaxDepth)
        type = Raw;
    m_dataType = type;
}

void LTD16Trace::collectByte(int byte)
{
    TracePiece piece;
    put(piece.add(' ').hex(unsigned(byte) & 0xFFu, 2));
    // Every byte is printed in hex, but only the first eight are kept for decoding.
    if (m_collectCount < int(sizeof m_collected))
        m_collected[m_collectCount++] = quint8(byte);
}

quint32 LTD16Trace::decodeInteger() const
{
    return quint32(Tools::peekLittleEndian(m_collected, qMin(m_collectCount, 4)));
}

qint64 LTD16Trace::decodeInteger64() const
{
    return littleEndian(m_collected, m_collectCount);
}

void LTD16Trace::dataByte(unsigned byte, bool last)
{
    TracePiece piece;
    switch (m_dataType) {
    case Integer:
        collectByte(int(byte));
        if (last)
            put(piece.add(" {\033[33m").decimal(decodeInteger64()).add("\033[0m}"));
        break;
    case Boolean:
        collectByte(int(byte));
        if (last)
            put(piece.add(" {\033[33m").add(decodeInteger() ? "true" : "false").add("\033[0m}"));
        break;
    case String:
        if (!m_stringOpen) {
            TracePiece open;
            put(open.add(" \""));
            m_stringOpen = true;
        }
        // Control characters and DEL are escaped so the trace stays on one line and free of
        // terminal codes.
        if (byte == 0x7F || byte < 0x20)
            put(piece.add("\\x").hex(byte, 2));
        else
            put(piece.add(char(byte)));
        if (last) {
            TracePiece close;
            put(close.add('"'));
            m_stringOpen = false;
        }
        break;
    case Date:
        collectByte(int(byte));
        if (last) {
            char date[24];
            formatDate(decodeInteger64(), date);
            put(piece.add(" {\033[33m").add(date).add("\033[0m}"));
        }
        break;
    case Time:
        collectByte(int(byte));
        if (last) {
            char time[16];
            formatTime(decodeInteger64(), time);
            put(piece.add(" {\033[33m").add(time).add("\033[0m}"));
        }
        break;
    case DateTime:
        collectByte(int(byte));
        if (last) {
            char date[24], time[16];
            // Only an eight-byte payload reaches this case: four bytes of days, then four bytes of
            // seconds.
            formatDate(littleEndian(m_collected, 4), date);
            formatTime(littleEndian(m_collected + 4, 4), time);
            put(piece.add(" {\033[33m").add(date).add('T').add(time).add("\033[0m}"));
        }
        break;
    case BitSet:
        // The most significant bit comes first, so 0x05 shows as 00000101.
        piece.add(' ');
        for (int i = 0; i < 8; ++i)
            piece.add((byte & (0x80u >> i)) ? '1' : '0');
        put(piece);
        break;
    default:
        // A container's data is itself a run of elements, which the nested decoder parses with its
        // own length and tag states.
        if (m_dataType >= FirstContainer)
            nested()->processChar(int(byte));
        else
            put(piece.add(' ').hex(byte, 2));
        break;
    }
}
