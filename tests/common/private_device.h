#ifndef VZ_TEST_PRIVATE_DEVICE_H
#define VZ_TEST_PRIVATE_DEVICE_H

// Device nodes of a test's own, made in its temporary folder. Tests run as
// root in CI: a program under test that wrongly replaced a device would
// replace the machine's /dev/null or /dev/full if the test named those, so
// tests name nodes of their own instead.

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace TestDevices {

// The kernel's memory devices: reads give nothing (Null) or endless zeros
// (Zero); writes vanish (Null, Zero) or fail with "No space left" (Full).
enum Kind { Null = 3, Zero = 5, Full = 7 };

// Makes `path` a character device of that kind; false where nodes cannot be
// made (not the superuser), and the caller skips.
inline bool make(const QString &path, Kind kind)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, unsigned(kind))) == 0;
}

} // namespace TestDevices

// Makes the node or skips the test with the reason.
#define VZ_PRIVATE_DEVICE(path, kind)                                                                      \
    do {                                                                                                   \
        if (!TestDevices::make((path), (kind)))                                                            \
            QSKIP("device nodes cannot be made here (not the superuser)");                                \
    } while (false)

#endif
