/*
 * Finds out once whether the local 8-bit encoding maps ASCII onto itself both ways, then appends
 * text lines in that encoding, copying ASCII characters byte for byte when it does and converting
 * through Qt otherwise.
 */
#include "local8bit.h"

#include <QString>

namespace Local8Bit {

bool keepsAscii()
{
    static const bool keeps = [] {
        QByteArray ascii(0x80, Qt::Uninitialized);
        for (int c = 0; c < 0x80; ++c)
            ascii[c] = char(c);
        const QString text = QString::fromLocal8Bit(ascii.constData(), ascii.size());
        return text == QLatin1String(ascii.constData(), ascii.size()) && text.toLocal8Bit() == ascii;
    }();
    return keeps;
}

bool appendLine(QByteArray *out, QStringView text)
{
    // Most arguments are plain ASCII without control characters: looked at
    // once as a whole, then copied.
    bool plain = keepsAscii();
    for (const QChar c : text)
        plain &= c.unicode() >= 0x20 && c.unicode() < 0x80;
    if (!plain) {
        // The fast path admits no character below 0x20, so line breaks need checking only here.
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
            return false;
        out->append(text.toLocal8Bit());
        out->append('\n');
        return true;
    }
    const int start = out->size();
    out->resize(start + text.size() + 1);
    char *bytes = out->data() + start;
    for (const QChar c : text)
        *bytes++ = char(c.unicode());
    *bytes = '\n';
    return true;
}

} // namespace Local8Bit
