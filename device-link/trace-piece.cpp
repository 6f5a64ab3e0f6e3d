/*
 * Builds trace text in a fixed buffer. add copies as much as fits, hex and decimal write digits
 * right to left into a local buffer and then add them, and appendTo turns the finished bytes into
 * QString text.
 */
#include "trace-piece.h"

namespace {

const char HexDigits[] = "0123456789ABCDEF";

} // namespace

TracePiece &TracePiece::add(const char *text, int length)
{
    // Text beyond the free space is dropped, so a full piece keeps its first 255 bytes and later
    // adds change nothing.
    const int n = qMin(length, Capacity - m_size);
    if (n > 0) {
        std::memcpy(m_data + m_size, text, size_t(n));
        m_size += n;
    }
    return *this;
}

TracePiece &TracePiece::hex(quint32 value, int digits)
{
    char buffer[8];
    int n = 0;
    do {
        buffer[7 - n++] = HexDigits[value & 0xFu];
        value >>= 4;
    } while (value);
    // Zero padding stops at 8 digits, the width of a quint32. For example, hex(0xA, 2) gives "0A"
    // and hex(0x1F3, 2) gives "1F3".
    for (; n < digits && n < 8; ++n)
        buffer[7 - n] = '0';
    return add(buffer + 8 - n, n);
}

TracePiece &TracePiece::decimal(qint64 value)
{
    char buffer[24];
    int n = 0;
    // The magnitude as unsigned, so that the smallest number has one too.
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        buffer[23 - n++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (value < 0)
        buffer[23 - n++] = '-';
    return add(buffer + 24 - n, n);
}

void TracePiece::appendTo(QString *line, const char *data, int length)
{
    for (int i = 0; i < length; ++i) {
        // Any byte of 0x80 or more makes the whole piece decode as UTF-8; pure ASCII goes in as
        // Latin-1.
        if (uchar(data[i]) >= 0x80) {
            line->append(QString::fromUtf8(data, length));
            return;
        }
    }
    line->append(QLatin1String(data, length));
}
