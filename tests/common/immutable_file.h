#ifndef VZ_TEST_IMMUTABLE_FILE_H
#define VZ_TEST_IMMUTABLE_FILE_H

// While it lives, the file or folder (when a name is given) is immutable:
// nobody, not even root, may change, rename, remove it or give it a second
// name, nor add or remove names in a folder. The flag is cleared at the end.

#include "requirement.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class Immutable
{
public:
    explicit Immutable(const QString &path)
    {
        if (path.isEmpty())
            return;
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
            error = errno;
            return;
        }
        flags |= FS_IMMUTABLE_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) != 0)
            error = errno;
    }
    ~Immutable()
    {
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
    Immutable(const Immutable &) = delete;
    Immutable &operator=(const Immutable &) = delete;

    bool failed() const { return error != 0; }
    // What it takes to set the flag: root's rights, and a file system that
    // keeps it.
    TestNeeds::Need need() const
    {
        if (error == EPERM)
            return TestNeeds::root(QStringLiteral("the right to make a file immutable (CAP_LINUX_IMMUTABLE)"));
        return {QStringLiteral("the immutable flag in the temporary folder (%1)")
                    .arg(QString::fromLocal8Bit(strerror(error))),
                QStringLiteral("set TMPDIR to a folder on a file system that keeps it, such as ext4")};
    }

private:
    int fd = -1;
    int error = 0;
};

// Makes `path` immutable for the rest of the test function's scope, or ends
// the function as VZ_REQUIRE does.
#define VZ_IMMUTABLE(name, path)                                                                            \
    Immutable name(path);                                                                                  \
    VZ_REQUIRE(!name.failed(), name.need())

#endif
