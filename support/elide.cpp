/*
 * Shortens a long path for one-line display to an ellipsis followed by its tail.
 */
#include "elide.h"

namespace Tools {

QString elideFileName(const QString &path, int maximum)
{
    if (path.size() <= maximum)
        return path;
    QString tail = path.right(qMax(maximum, 0));
    const int slash = tail.indexOf(QLatin1Char('/'));
    if (slash > 0)
        tail = tail.mid(slash);
    return QChar(0x2026) + tail;
}

} // namespace Tools
