/*
 * Escapes the three markup characters for rich-text display; the result is reserved at the input's
 * length and grows only where an entity replaces a character.
 */
#include "escaped.h"

namespace Tools {

QString escaped(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': result += QLatin1String("&amp;"); break;
        case '<': result += QLatin1String("&lt;"); break;
        case '>': result += QLatin1String("&gt;"); break;
        default: result += c; break;
        }
    }
    return result;
}

} // namespace Tools
