/*
 * Filters names for use in file names. The first function strips separators, ':' and wildcards.
 * The second only tests a name, rejecting "." and "..", slashes and control characters.
 */
#include "safefilename.h"

namespace Tools {

QString safeFileName(const QString &name)
{
    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u != ':' && u != '/' && u != '\\' && u != '?' && u != '*')
            result.append(c);
    }
    return result;
}

bool isPlainName(const QString &name)
{
    if (name == QLatin1String("..") || name == QLatin1String("."))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

} // namespace Tools
