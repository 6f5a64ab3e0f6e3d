#ifndef VZ_DIRSEP_H
#define VZ_DIRSEP_H

#include <QString>

namespace Tools {

// The path with '/' appended unless it is empty or already ends in '/'.
QString ensureDirectorySeparator(const QString &path);

} // namespace Tools

#endif
