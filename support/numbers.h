#ifndef VZ_NUMBERS_H
#define VZ_NUMBERS_H

#include <QByteArray>
#include <QString>

// Text-to-number conversion.
class Numbers
{
public:
    // '0'..'9' give 0..9, letters give 10..35 (any case), anything else -1.
    static int cton(int c);
    // Unsigned value of exactly `len` characters in `base`, wrapping modulo
    // 2^32; a null pointer or a bad digit gives 0xFFFFFFFF, `len` 0 gives 0.
    static unsigned atoi(const char *p, unsigned len, unsigned base);

    // An optional sign, an optional "0b", "0x" or "0X" prefix, then digits;
    // wraps silently on overflow. An empty input, a lone sign or a lone prefix
    // give 0. `ok` is always written.
    static qint64 to64(const void *p, unsigned len, bool *ok);
    static qint64 to64(const QByteArray &bytes, bool *ok);
    static qint64 to64(const QString &text, bool *ok);
    static qint32 to32(const void *p, unsigned len, bool *ok);
    static qint32 to32(const QByteArray &bytes, bool *ok);
    static qint32 to32(const QString &text, bool *ok);
};

#endif
