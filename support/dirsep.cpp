/*
 * Appends a trailing slash to a path, leaving an empty path untouched.
 */
#include "dirsep.h"

namespace Tools {

QString ensureDirectorySeparator(const QString &path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

} // namespace Tools
