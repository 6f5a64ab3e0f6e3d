#ifndef VZ_TEST_PRIVATE_DEVICE_H
#define VZ_TEST_PRIVATE_DEVICE_H

// Device nodes of a test's own, made in its temporary folder. Tests run as
// root in CI: a program under test that wrongly replaced a device would
// replace the machine's /dev/null or /dev/full if the test named those, so
// tests name nodes of their own instead.

#include "requirement.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace TestDevices {

// The kernel's memory devices: reads give nothing (Null) or endless zeros
// (Zero); writes vanish (Null, Zero) or fail with "No space left" (Full).
enum Kind { Null = 3, Zero = 5, Full = 7 };

// Makes `path` a character device of that kind; false, with errno set,
// where it cannot (EPERM: not the superuser).
inline bool make(const QString &path, Kind kind)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0666, makedev(1, unsigned(kind))) == 0;
}

inline TestNeeds::Need need()
{
    return TestNeeds::root(QStringLiteral("device nodes of the test's own (mknod(2) needs root)"));
}

inline QString failure(const QString &path, int error)
{
    return QStringLiteral("cannot make %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace TestDevices

// Ends the test function when a device node was not made (`made` false,
// errno set by the attempt): for want of root's rights a skip, or in CI a
// failure; for any other reason a failure.
#define VZ_REQUIRE_NODE(made, path)                                                                        \
    do {                                                                                                   \
        if (!(made)) {                                                                                     \
            const int vzNodeError = errno;                                                                 \
            VZ_REQUIRE(vzNodeError != EPERM, TestDevices::need());                                         \
            QFAIL(qPrintable(TestDevices::failure((path), vzNodeError)));                                  \
        }                                                                                                  \
    } while (false)

// Makes the node, or ends the test function as VZ_REQUIRE_NODE does.
#define VZ_PRIVATE_DEVICE(path, kind) VZ_REQUIRE_NODE(TestDevices::make((path), (kind)), (path))

#endif
