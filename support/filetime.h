#ifndef VZ_FILETIME_H
#define VZ_FILETIME_H

#include <QString>

namespace Tools {

// A file's modification time in milliseconds since the epoch, as the file
// system keeps it (cut to whole milliseconds, no conversion to local time,
// so comparing many files costs one stat each); links are followed. -1 when
// there is no such file.
qint64 modificationTime(const QString &path);

} // namespace Tools

#endif
