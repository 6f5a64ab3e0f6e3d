#ifndef TEST_FILES_H
#define TEST_FILES_H

// Small file helpers shared by the tests.
#include "test_tmp.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace TestFiles {

// A QTemporaryDir template below the test's private temporary folder.
inline QString tempBase(const char *prefix)
{
    return TestTmp::folderTemplate(QLatin1String(prefix));
}

inline QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes the whole data to a new or truncated file; a test cannot go on
// without its input, so a failure ends it.
inline void writeAll(const QString &path, const QByteArray &data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace TestFiles

#endif
