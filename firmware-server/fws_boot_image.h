#ifndef FWS_BOOT_IMAGE_H
#define FWS_BOOT_IMAGE_H

#include "tftp_packet.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <sys/types.h>
#include <time.h>

// A boot file opened for one transfer. It stays open while the transfer
// runs and its blocks are read as they are due, a window at a time, so that
// a large image costs no long read at the start. The open file is checked
// to be the regular file that the path resolves to, inside its folder once
// links are resolved; a file rewritten or cut short while it is served ends
// the transfer instead of sending a mix of two images. A file replaced by
// renaming keeps being served from the open one. Transfers of one file
// share its descriptor, so that a whole pool booting one image holds one.
class FWSBootImage
{
public:
    // Bytes read from the file at once.
    enum { Window = 64 * 1024 };

    FWSBootImage() = default;
    FWSBootImage(const FWSBootImage &) = delete;
    FWSBootImage &operator=(const FWSBootImage &) = delete;

    // Opens `path` when it resolves to a regular file of at most `limit`
    // bytes that lies inside `root` (a folder, or the resolved file itself).
    // On failure failure() (the TFTP error code to answer with) and
    // errorString() say why.
    bool open(const QString &filePath, const QString &root, qint64 limit);

    qint64 size() const { return fileSize; }
    // The name of the file, without its folder.
    QString fileName() const;
    TFTP::ErrorCode failure() const { return why; }
    QString errorString() const { return error; }

    // The `length` bytes at `offset` (within the size), read when they are
    // not in the window yet. Null when the file changed or could not be
    // read since it was opened; failure() and errorString() say why.
    const char *bytes(quint64 offset, unsigned length);

    // Takes over the open file of `other` when both opened the same file
    // unchanged; then this one's own descriptor is closed.
    bool shareFileOf(const FWSBootImage &other);

    // Seam for tests: called with the path after the file was opened and
    // before the path is resolved, where a link changed meanwhile makes the
    // two differ. Null (the default) calls nothing.
    using OpenedHook = void (*)(const QString &path);
    static void setOpenedHook(OpenedHook hook);

private:
    bool fail(TFTP::ErrorCode failure, const QString &text);
    // Whether the open file still has the size and time it was opened with.
    bool unchanged();

    std::shared_ptr<QFile> file;
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    qint64 fileSize = 0;
    timespec modified = {0, 0};
    QByteArray window;
    quint64 windowStart = 0;
    TFTP::ErrorCode why = TFTP::ErrorCode::AccessViolation;
    QString error;
};

#endif
