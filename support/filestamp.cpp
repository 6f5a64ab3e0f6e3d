#include "filestamp.h"

#include "regularfile.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

void fill(const struct stat &st, quint64 *device, quint64 *inode, qint64 *size, qint64 *modifiedNs, bool *regular)
{
    *device = st.st_dev;
    *inode = st.st_ino;
    *size = st.st_size;
    *modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    *regular = S_ISREG(st.st_mode);
}

} // namespace

bool FileStamp::look(const QString &path, Meta *meta, int *error)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        *error = errno;
        return false;
    }
    fill(st, &meta->device, &meta->inode, &meta->size, &meta->modifiedNs, &meta->regular);
    return true;
}

QByteArray FileStamp::hashOf(const QByteArray &content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256);
}

bool FileStamp::sameFile(const Meta &a, const Meta &b)
{
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs
        && a.regular == b.regular;
}

// The hash of the regular file at `path`, when what was opened is the file
// `expected` describes (any file when its size is negative, which `expected`
// then receives) and it stayed so while it was read; else empty.
QByteArray FileStamp::readHash(const QString &path, Meta *expected)
{
    QFile file(path);
    QString reason;
    if (!Tools::openRegularFile(&file, expected->size, &reason))
        return QByteArray();
    struct stat st;
    Meta before;
    if (::fstat(file.handle(), &st) != 0)
        return QByteArray();
    fill(st, &before.device, &before.inode, &before.size, &before.modifiedNs, &before.regular);
    if (expected->size >= 0 && !sameFile(before, *expected))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    char buffer[65536];
    for (;;) {
        const qint64 n = file.read(buffer, sizeof buffer);
        if (n < 0)
            return QByteArray();
        if (n == 0)
            break;
        hash.addData(buffer, int(n));
    }
    Meta after;
    if (::fstat(file.handle(), &st) != 0)
        return QByteArray();
    fill(st, &after.device, &after.inode, &after.size, &after.modifiedNs, &after.regular);
    if (!sameFile(before, after))
        return QByteArray();
    *expected = before;
    return hash.result();
}

FileStamp FileStamp::read(const QString &path)
{
    FileStamp stamp;
    stamp.hash = readHash(path, &stamp.meta);
    return stamp;
}

FileStamp FileStamp::written(const QString &path, const QByteArray &content)
{
    FileStamp stamp;
    int error = 0;
    if (look(path, &stamp.meta, &error))
        stamp.hash = hashOf(content);
    return stamp;
}

FileStamp::Change FileStamp::check(const QString &path) const
{
    Meta now;
    int error = 0;
    if (!look(path, &now, &error))
        return error == ENOENT || error == ENOTDIR ? Missing : Changed;
    if (hash.isEmpty())
        return Changed;
    // A device or pipe has no content to compare: the same one is unchanged.
    if (!meta.regular || !now.regular)
        return meta.regular == now.regular && meta.device == now.device && meta.inode == now.inode ? Unchanged
                                                                                                  : Changed;
    if (!sameFile(meta, now))
        return Changed;
    // Same file, size and time: only the content can tell (a write within
    // the clock's grain, or a time put back).
    Meta expected = meta;
    return readHash(path, &expected) == hash ? Unchanged : Changed;
}
