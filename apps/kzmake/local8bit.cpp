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
    const int start = out->size();
    out->resize(start + text.size() + 1);
    char *bytes = out->data() + start;
    const bool ascii = keepsAscii();
    for (int i = 0; i < text.size(); ++i) {
        const ushort c = text.at(i).unicode();
        if (c == '\n' || c == '\r') {
            out->truncate(start);
            return false;
        }
        if (c >= 0x80 || !ascii) {
            out->truncate(start);
            if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r')))
                return false;
            out->append(text.toLocal8Bit());
            out->append('\n');
            return true;
        }
        bytes[i] = char(c);
    }
    bytes[text.size()] = '\n';
    return true;
}

} // namespace Local8Bit
