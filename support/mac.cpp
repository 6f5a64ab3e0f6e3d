/*
 * Converts a 48-bit Ethernet address, kept in the low bits of a 64-bit value, to and from hex text
 * with ':' or '-' separators and six network-order bytes. fromString reads one to six groups,
 * shifting every hex digit into one running value, then refuses zero and may complete a short
 * value with a 24-bit prefix.
 */
#include "mac.h"
#include "numbers.h"

#include <QtEndian>

// 0..15 for a hexadecimal digit of either case, else -1 (also above 127).
static int hexDigit(unsigned char c)
{
    const int d = Numbers::cton(c);
    // cton maps letters up to 35, so the limit keeps only 0-9, A-F and a-f.
    return d < 16 ? d : -1;
}

QString Mac::toString(int separator) const
{
    static const char hex[] = "0123456789ABCDEF";
    const char sep = separator < 0 ? ':' : char(separator);
    // Six digit pairs and five separators fill 17 characters; no terminator is needed because the
    // length is passed to fromLatin1.
    char text[17];
    for (int i = 0; i < 6; ++i) {
        // For i = 0 this takes bits 47..40, the first byte on the wire.
        const unsigned byte = unsigned(addr >> (40 - 8 * i)) & 0xFF;
        text[3 * i] = hex[byte >> 4];
        text[3 * i + 1] = hex[byte & 0xF];
        if (i < 5)
            text[3 * i + 2] = sep;
    }
    return QString::fromLatin1(text, 17);
}

bool Mac::fromString(const char *text, unsigned prefix)
{
    addr = 0;
    if (!text)
        return false;
    quint64 value = 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    for (int group = 0; group < 6; ++group) {
        int digits = 0;
        int d;
        while ((d = hexDigit(*p)) >= 0) {
            if (++digits > 2)
                return false;
            // Every digit shifts the value by four bits whatever group it is in, so "1:2:3" reads
            // as 0x123 and "01:02:03" as 0x10203.
            value = (value << 4) | unsigned(d);
            ++p;
        }
        if (digits == 0)
            return false;               // empty group or a stray character
        // The text may end after any group, which is what allows fewer than six groups.
        if (*p == 0)
            break;
        if (*p != ':' && *p != '-')
            return false;
        if (group == 5)
            return false;               // something after the sixth group
        ++p;
    }
    // Zero is refused because 0 stands for no address.
    if (value == 0)
        return false;
    // Example: "12:34:56" gives 0x123456; with prefix 0x001122 it becomes 0x001122123456.
    if (prefix != 0 && value < 0x1000000)
        value |= quint64(prefix) << 24;
    addr = value;
    return true;
}

bool Mac::fromString(const QString &text, unsigned prefix)
{
    // A character outside Latin-1 becomes '?' and fails.
    const QByteArray bytes = text.toLatin1();
    return fromString(bytes.constData(), prefix);
}

bool Mac::fromBinary(const void *p)
{
    if (!p)
        return false;
    // Six bytes, most significant first: a 16-bit and a 32-bit half.
    const unsigned char *b = static_cast<const unsigned char *>(p);
    // The first two bytes give bits 47..32 and the next four bits 31..0.
    addr = quint64(qFromBigEndian<quint16>(b)) << 32 | qFromBigEndian<quint32>(b + 2);
    return true;
}

void Mac::toBinary(void *p) const
{
    unsigned char *b = static_cast<unsigned char *>(p);
    qToBigEndian<quint16>(quint16(addr >> 32), b);
    qToBigEndian<quint32>(quint32(addr), b + 2);
}
