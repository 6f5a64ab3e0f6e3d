#ifndef VZ_TEST_SPECIAL_FILE_H
#define VZ_TEST_SPECIAL_FILE_H

// The files a reader must refuse unread, made one way for every test: a
// pipe nobody has open would hold the reader in open(2) for ever, an
// endless device would never let it finish, and a file far above any real
// one would fill the memory. The device is a node of the test's own, never
// the machine's (tests run as root in CI).

#include "private_device.h"

#include <QFile>
#include <QMetaType>
#include <QString>
#include <QTest>

#include <sys/stat.h>

namespace SpecialFiles {

enum Kind {
    Pipe,       // a named pipe nobody has open
    Endless,    // a device node that reads endless zeros
    Oversized,  // a sparse file of the given size: no disk space
};

// Makes `path` that kind; false where it cannot. An oversized file keeps
// what was written at its start and grows, sparse, to `size`.
inline bool make(const QString &path, Kind kind, qint64 size = 0)
{
    switch (kind) {
    case Pipe:
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case Endless:
        return TestDevices::make(path, TestDevices::Zero);
    case Oversized: {
        QFile file(path);
        return size > 0 && file.open(QIODevice::ReadWrite) && file.resize(size);
    }
    }
    return false;
}

// The data rows of a reader that must neither wait nor read for ever: a
// "kind" column holding a pipe and an endless device.
inline void addStallingRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::newRow("pipe") << Pipe;
    QTest::newRow("endless device") << Endless;
}

// The kind out of the macro's arguments.
inline Kind kindOf(Kind kind, qint64 = 0) { return kind; }

} // namespace SpecialFiles

Q_DECLARE_METATYPE(SpecialFiles::Kind)

// Makes the file inside a test function: VZ_SPECIAL_FILE(path, kind) or
// VZ_SPECIAL_FILE(path, SpecialFiles::Oversized, size). A device node that
// cannot be made ends the test as VZ_REQUIRE_NODE does (a skip for want of
// root's rights, a failure in CI); anything else fails.
#define VZ_SPECIAL_FILE(path, ...)                                                                         \
    do {                                                                                                   \
        if (SpecialFiles::kindOf(__VA_ARGS__) == SpecialFiles::Endless)                                    \
            VZ_REQUIRE_NODE(SpecialFiles::make((path), __VA_ARGS__), (path));                              \
        else if (!SpecialFiles::make((path), __VA_ARGS__))                                                 \
            QFAIL(qPrintable(QStringLiteral("cannot make %1").arg(path)));                                  \
    } while (false)

#endif
