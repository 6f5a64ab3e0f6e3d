#ifndef TEST_FILES_H
#define TEST_FILES_H

// Small file helpers shared by the tests.
#include "test_tmp.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>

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

// A file's modification time to the nanosecond (QFileInfo keeps only
// milliseconds), to be put back after a write that must look like none.
inline timespec modifiedAt(const QString &path)
{
    struct stat st = {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        qFatal("cannot stat %s", qPrintable(path));
    return st.st_mtim;
}

// Sets the modification time, `seconds` after `time`; the access time stays.
inline bool setModifiedAt(const QString &path, timespec time, int seconds = 0)
{
    time.tv_sec += seconds;
    const timespec times[2] = { { 0, UTIME_OMIT }, time };
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Copies the files below one folder to another, making folders as needed.
inline bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}

} // namespace TestFiles

#endif
