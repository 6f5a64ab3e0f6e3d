#include "filestamp.h"

#include "regularfile.h"

#include <QCryptographicHash>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QCryptographicHash::Algorithm Algorithm = QCryptographicHash::Sha256;

} // namespace

FileStamp::Meta FileStamp::metaOf(const struct stat &st)
{
    Meta meta;
    meta.device = st.st_dev;
    meta.inode = st.st_ino;
    meta.size = st.st_size;
    meta.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    meta.regular = S_ISREG(st.st_mode);
    return meta;
}

bool FileStamp::look(const QString &path, Meta *meta, int *error)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        *error = errno;
        return false;
    }
    *meta = metaOf(st);
    return true;
}

bool FileStamp::look(const QFile &file, Meta *meta)
{
    struct stat st;
    if (::fstat(file.handle(), &st) != 0)
        return false;
    *meta = metaOf(st);
    return true;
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
    Meta before;
    if (!look(file, &before) || (expected->size >= 0 && !sameFile(before, *expected)))
        return QByteArray();
    QCryptographicHash hash(Algorithm);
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
    if (!look(file, &after) || !sameFile(before, after))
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
        stamp.hash = QCryptographicHash::hash(content, Algorithm);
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
