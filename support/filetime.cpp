/*
 * Reads a path's modification time with stat in whole milliseconds; 999999 ns adds 0 ms.
 */
#include "filetime.h"

#include <QFile>

#include <sys/stat.h>

namespace Tools {

qint64 modificationTime(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
}

} // namespace Tools
