#include "fws_boot_image.h"

#include "regularfile.h"
#include "syserr-posix.h"

#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using TFTP::ErrorCode;

namespace {

FWSBootImage::OpenedHook openedHook = nullptr;

// The path with every link, "." and ".." resolved, as bytes; empty when it
// cannot be resolved.
QByteArray resolvedPath(const QString &path)
{
    if (path.isEmpty())
        return QByteArray();
    char *resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return QByteArray();
    const QByteArray result(resolved);
    std::free(resolved);
    return result;
}

// Whether a resolved path is the resolved root or lies below it.
bool isInside(const QByteArray &path, const QByteArray &root)
{
    if (path == root)
        return true;
    const QByteArray folder = root.endsWith('/') ? root : root + '/';
    return path.startsWith(folder);
}

bool sameTime(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

void FWSBootImage::setOpenedHook(OpenedHook hook)
{
    openedHook = hook;
}

bool FWSBootImage::open(const QString &filePath, const QString &root, qint64 limit)
{
    path = filePath;
    file = std::make_shared<QFile>(path);
    if (!file->exists())
        return fail(ErrorCode::FileNotFound, QStringLiteral("No such file or directory"));
    // Not blocking on a pipe that stands under the name now.
    QString reason;
    if (!Tools::openRegularFile(file.get(), -1, &reason))
        return fail(ErrorCode::AccessViolation, reason);
    struct stat opened;
    if (::fstat(file->handle(), &opened) != 0)
        return fail(ErrorCode::AccessViolation, Tools::systemErrorString());
    if (openedHook)
        openedHook(path);
    // The file that was opened must be the one its resolved path names, so
    // that a link changed between the check and the open serves nothing.
    const QByteArray folder = resolvedPath(root);
    const QByteArray target = resolvedPath(path);
    struct stat named;
    if (folder.isEmpty() || target.isEmpty() || !isInside(target, folder)
        || ::stat(target.constData(), &named) != 0)
        return fail(ErrorCode::AccessViolation, QStringLiteral("File lies outside the firmware folder"));
    if (named.st_dev != opened.st_dev || named.st_ino != opened.st_ino)
        return fail(ErrorCode::AccessViolation, QStringLiteral("File changed while it was opened"));
    if (opened.st_size > limit)
        return fail(ErrorCode::AccessViolation, QStringLiteral("File too large"));
    device = opened.st_dev;
    inode = opened.st_ino;
    fileSize = opened.st_size;
    modified = opened.st_mtim;
    return true;
}

bool FWSBootImage::shareFileOf(const FWSBootImage &other)
{
    if (!file || !other.file || other.device != device || other.inode != inode || other.fileSize != fileSize
        || !sameTime(other.modified, modified))
        return false;
    file = other.file;
    return true;
}

QString FWSBootImage::fileName() const
{
    return QFileInfo(path).fileName();
}

const char *FWSBootImage::bytes(quint64 offset, unsigned length)
{
    if (!file)
        return nullptr;
    if (length == 0)
        return "";
    if (offset >= windowStart && offset + length <= windowStart + quint64(window.size()))
        return window.constData() + (offset - windowStart);
    const qint64 want = qMin<qint64>(Window, fileSize - qint64(offset));
    if (qint64(offset) + qint64(length) > fileSize || want <= 0) {
        fail(ErrorCode::AccessViolation, QStringLiteral("Read beyond the end of the file"));
        return nullptr;
    }
    window.resize(int(want));
    qint64 done = 0;
    while (done < want) {
        const ssize_t n = ::pread(file->handle(), window.data() + done, size_t(want - done), off_t(offset) + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(ErrorCode::AccessViolation, Tools::systemErrorString());
            return nullptr;
        }
        if (n == 0)
            break;
        done += n;
    }
    // Cut short or written to since it was opened: the device must not get
    // a mix of two images.
    if (done < want || !unchanged()) {
        fail(ErrorCode::AccessViolation, QStringLiteral("File changed during the transfer"));
        return nullptr;
    }
    windowStart = offset;
    return window.constData();
}

bool FWSBootImage::unchanged()
{
    struct stat now;
    return ::fstat(file->handle(), &now) == 0 && now.st_size == fileSize && sameTime(now.st_mtim, modified);
}

bool FWSBootImage::fail(ErrorCode failure, const QString &text)
{
    // Other transfers of the file keep it open.
    file.reset();
    window.clear();
    windowStart = 0;
    why = failure;
    error = text;
    return false;
}
