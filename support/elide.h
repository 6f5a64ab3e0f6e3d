#ifndef VZ_ELIDE_H
#define VZ_ELIDE_H

#include <QString>

namespace Tools {

// For one-line display of file names: a path longer than `maximum` becomes
// the ellipsis (U+2026) and its last `maximum` characters, cut to begin at
// their first '/' when they hold one.
QString elideFileName(const QString &path, int maximum);

} // namespace Tools

#endif
