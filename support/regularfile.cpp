/*
 * Opens files for reading only when they are regular and within a size limit, and opens files for
 * writing so that a pipe without a reader fails at once. For files on disk and for named pipes, a
 * raw non-blocking descriptor is checked first, then made blocking again and handed to QFile,
 * which closes it.
 */
#include "regularfile.h"

#include "sizeprint.h"
#include "syserr-posix.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tools {

namespace {

// A refusal of the file itself, as opposed to a failure of the system.
bool refuse(const QString &why, QString *reason, bool *refused)
{
    *reason = why;
    if (refused)
        *refused = true;
    return false;
}

// Sets the refusal and returns true only when a non-negative limit is exceeded. For example, size
// 2048 with limit 1024 is refused, while limit -1 accepts any size.
bool tooLarge(qint64 size, qint64 limit, QString *reason, bool *refused)
{
    if (limit < 0 || size <= limit)
        return false;
    refuse(QCoreApplication::translate("Tools", "larger than %1").arg(formatSize(quint64(limit))), reason, refused);
    return true;
}

// A built-in resource has no system descriptor, so its size comes from QFile before it is opened.
bool openResource(QFile *file, qint64 limit, QString *reason, bool *refused)
{
    if (tooLarge(file->size(), limit, reason, refused))
        return false;
    if (!file->open(QIODevice::ReadOnly)) {
        *reason = file->errorString();
        return false;
    }
    return true;
}

} // namespace

bool openRegularFile(QFile *file, qint64 limit, QString *reason, bool *refused)
{
    reason->clear();
    if (refused)
        *refused = false;
    // A resource built into the program is never a pipe or a device.
    if (file->fileName().startsWith(QLatin1Char(':')) && file->exists())
        return openResource(file, limit, reason, refused);
    // Not blocking: opening a pipe that nobody writes to would wait for ever.
    const int fd = ::open(QFile::encodeName(file->fileName()).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *reason = systemErrorString();
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        *reason = systemErrorString();
        ::close(fd);
        return false;
    }
    // The type is checked on the open descriptor rather than on the name, so the file tested is
    // the file read.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(QCoreApplication::translate("Tools", "not a regular file"), reason, refused);
    }
    if (tooLarge(st.st_size, limit, reason, refused)) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Once this succeeds, the QFile owns the descriptor and closes it itself.
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *reason = file->errorString();
        ::close(fd);
        return false;
    }
    return true;
}

bool openForWriting(QFile *file, QIODevice::OpenMode mode, QString *reason)
{
    reason->clear();
    const QByteArray name = QFile::encodeName(file->fileName());
    struct stat st;
    // A missing path, or anything other than a named pipe, goes straight to QFile::open, which
    // creates or truncates the file as `mode` says.
    if (::stat(name.constData(), &st) != 0 || !S_ISFIFO(st.st_mode)) {
        if (file->open(mode | QIODevice::WriteOnly))
            return true;
        *reason = file->errorString();
        return false;
    }
    const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // With O_NONBLOCK, a write-only open of a pipe that has no reader fails with ENXIO instead of
    // blocking.
    if (fd < 0) {
        *reason = errno == ENXIO ? QCoreApplication::translate("Tools", "nothing reads from the pipe")
                                 : systemErrorString();
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A pipe has no end to seek to and nothing to cut.
    const QIODevice::OpenMode pipeMode = (mode | QIODevice::WriteOnly) & ~(QIODevice::Append | QIODevice::Truncate);
    if (!file->open(fd, pipeMode, QFileDevice::AutoCloseHandle)) {
        *reason = file->errorString();
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace Tools
