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

} // namespace Tools
