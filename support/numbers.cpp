/*
 * Parses digits and signed numbers from raw bytes. cton maps one character to a value up to 35,
 * atoi applies it over a fixed length in a given base, and toUnsigned reads a sign, a base prefix
 * and digits into a 64-bit unsigned value that the to64 and to32 overloads cut to their width.
 */
#include "numbers.h"

int Numbers::cton(int c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return -1;
}

unsigned Numbers::atoi(const char *p, unsigned len, unsigned base)
{
    if (!p)
        return 0xFFFFFFFFu;
    unsigned value = 0;
    // Example: atoi("1f", 2, 16) gives 1 * 16 + 15 = 31.
    for (unsigned i = 0; i < len; ++i) {
        const int d = cton(static_cast<unsigned char>(p[i]));
        if (d < 0 || unsigned(d) >= base)
            return 0xFFFFFFFFu;
        value = value * base + unsigned(d);
    }
    return value;
}

// Unsigned arithmetic, so that wrapping on overflow is well defined.
static quint64 toUnsigned(const void *data, unsigned len, bool *ok)
{
    bool ignored;
    if (!ok)
        ok = &ignored;
    *ok = false;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    // Null or empty input is a valid 0, with ok set to true.
    if (!p || len == 0) {
        *ok = true;
        return 0;
    }
    unsigned i = 0;
    bool negative = false;
    if (p[0] == '+' || p[0] == '-') {
        negative = p[0] == '-';
        ++i;
    }
    unsigned base = 10;
    // The prefix needs two bytes after the sign; "0b" takes only a lower-case 'b', so "0b1" is
    // binary 1, while "0B1" fails, since 'B' is no decimal digit.
    if (len - i >= 2 && p[i] == '0') {
        if (p[i + 1] == 'b') {
            base = 2;
            i += 2;
        } else if (p[i + 1] == 'x' || p[i + 1] == 'X') {
            base = 16;
            i += 2;
        }
    }
    quint64 value = 0;
    // After a lone sign or prefix the loop does not run, giving 0 with ok true.
    for (; i < len; ++i) {
        const int d = Numbers::cton(p[i]);
        if (d < 0 || unsigned(d) >= base)
            return 0;
        value = value * base + unsigned(d);
    }
    *ok = true;
    // Negation happens modulo 2^64: "-1" becomes 2^64-1, which the qint64 cast turns back into -1.
    return negative ? 0 - value : value;
}

qint64 Numbers::to64(const void *p, unsigned len, bool *ok)
{
    return qint64(toUnsigned(p, len, ok));
}

qint64 Numbers::to64(const QByteArray &bytes, bool *ok)
{
    return to64(bytes.constData(), unsigned(bytes.size()), ok);
}

qint64 Numbers::to64(const QString &text, bool *ok)
{
    // Through UTF-8 every non-ASCII character becomes bytes that cton rejects.
    return to64(text.toUtf8(), ok);
}

qint32 Numbers::to32(const void *p, unsigned len, bool *ok)
{
    // Only the low 32 bits survive: "0x100000001" gives 1 with ok true.
    return qint32(quint32(toUnsigned(p, len, ok)));
}

qint32 Numbers::to32(const QByteArray &bytes, bool *ok)
{
    return to32(bytes.constData(), unsigned(bytes.size()), ok);
}

qint32 Numbers::to32(const QString &text, bool *ok)
{
    return to32(text.toUtf8(), ok);
}
