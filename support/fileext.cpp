/*
 * Swaps a path's extension; the last dot may sit in a folder name, so "a.d/f" with "txt" gives
 * "a.txt".
 */
#include "fileext.h"

namespace Tools {

QString replaceExtension(const QString &path, const QString &extension)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return path + QLatin1Char('.') + extension;
    return path.left(dot + 1) + extension;
}

} // namespace Tools
