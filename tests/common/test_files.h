#ifndef TEST_FILES_H
#define TEST_FILES_H

// Small file helpers shared by the tests.
#include "test_tmp.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The names in a folder as the file system holds them, sorted, without "."
// and "..". Qt's listing would change a name that is no text in the
// locale's encoding.
inline QList<QByteArray> namesIn(const QByteArray &folder)
{
    QList<QByteArray> names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                names << name;
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

inline QList<QByteArray> namesIn(const QString &folder)
{
    return namesIn(QFile::encodeName(folder));
}

// Writes a new or truncated file named by bytes; a failure ends the test,
// which cannot go on without its input.
inline void writeAt(const QByteArray &path, const QByteArray &data)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written = fd >= 0 && ::write(fd, data.constData(), size_t(data.size())) == ssize_t(data.size());
    if (fd >= 0)
        ::close(fd);
    if (!written)
        qFatal("cannot write %s", path.constData());
}

// The same for a file named by bytes in `folder`.
inline void writeAt(const QString &folder, const QByteArray &name, const QByteArray &data)
{
    writeAt(QFile::encodeName(folder) + '/' + name, data);
}

// The content of a file named by bytes; empty when it cannot be read.
inline QByteArray readAt(const QByteArray &path)
{
    QByteArray data;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return data;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        data.append(buffer, int(n));
    ::close(fd);
    return data;
}

// Empties a folder at the end of a scope, names that are no text in the
// locale's encoding included, which QTemporaryDir cannot remove (it lists
// them under changed names). Made after the QTemporaryDir, it goes first.
class EmptiedAtEnd
{
public:
    explicit EmptiedAtEnd(const QString &folder) : path(QFile::encodeName(folder)) {}
    EmptiedAtEnd(const EmptiedAtEnd &) = delete;
    EmptiedAtEnd &operator=(const EmptiedAtEnd &) = delete;
    ~EmptiedAtEnd()
    {
        ::nftw(path.constData(), [](const char *entry, const struct stat *, int, FTW *walk) {
            if (walk->level > 0)
                std::remove(entry);
            return 0;
        }, 32, FTW_DEPTH | FTW_PHYS);
    }

private:
    QByteArray path;
};

} // namespace TestFiles

#endif
