#include "qtiocompressor.h"

#include <climits>
#include <cstring>

QtIOCompressor::QtIOCompressor(QIODevice *device, int, int bufferSize)
    : device(device), input(qMax(bufferSize, 1), '\0')
{
    std::memset(&zs, 0, sizeof zs);
}

QtIOCompressor::~QtIOCompressor()
{
    close();
}

void QtIOCompressor::setStreamFormat(StreamFormat streamFormat)
{
    format = streamFormat;
}

bool QtIOCompressor::open(OpenMode mode)
{
    if (isOpen()) {
        setErrorString(tr("The device is already open"));
        return false;
    }
    if (mode & (WriteOnly | Append)) {
        setErrorString(tr("Only reading is supported"));
        return false;
    }
    if (!device || !device->isReadable()) {
        setErrorString(tr("The underlying device is not open for reading"));
        return false;
    }
    const int windowBits = format == GzipFormat ? 15 + 16 : format == RawZipFormat ? -15 : 15;
    std::memset(&zs, 0, sizeof zs);
    if (inflateInit2(&zs, windowBits) != Z_OK) {
        setErrorString(tr("Cannot start decompression"));
        return false;
    }
    state = Reading;
    sourceAtEnd = false;
    return QIODevice::open(mode | Unbuffered);
}

void QtIOCompressor::close()
{
    if (state != Closed)
        inflateEnd(&zs);
    state = Closed;
    if (isOpen())
        QIODevice::close();
}

bool QtIOCompressor::atEnd() const
{
    return state == Finished || state == Failed || !isOpen();
}

// Reads more of the compressed stream when the input is used up; false
// when the source has ended (or failed, which sets the state).
bool QtIOCompressor::refill()
{
    if (zs.avail_in > 0)
        return true;
    if (sourceAtEnd)
        return false;
    const qint64 n = device->read(input.data(), input.size());
    if (n < 0) {
        state = Failed;
        setErrorString(tr("Cannot read the compressed stream: %1").arg(device->errorString()));
        return false;
    }
    if (n == 0) {
        sourceAtEnd = true;
        return false;
    }
    zs.next_in = reinterpret_cast<Bytef *>(input.data());
    zs.avail_in = uInt(n);
    return true;
}

qint64 QtIOCompressor::fail(const QString &reason, qint64 delivered)
{
    state = Failed;
    setErrorString(reason);
    return delivered > 0 ? delivered : -1;
}

qint64 QtIOCompressor::readData(char *data, qint64 maxSize)
{
    if (state == Failed)
        return -1;
    if (state != Reading || maxSize <= 0)
        return 0;

    qint64 delivered = 0;
    while (delivered < maxSize) {
        // Inflate runs even without new input: it may still hold output of
        // a match that the last read had no room for.
        if (!refill() && state == Failed)
            return delivered > 0 ? delivered : -1;
        const uInt room = uInt(qMin<qint64>(maxSize - delivered, UINT_MAX));
        zs.next_out = reinterpret_cast<Bytef *>(data + delivered);
        zs.avail_out = room;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        delivered += room - zs.avail_out;

        if (rc == Z_STREAM_END) {
            // Another gzip member may follow; anything else after a member
            // is not part of a gzip stream.
            if (format == GzipFormat && refill()) {
                inflateReset(&zs);
                continue;
            }
            if (state == Failed)
                return delivered > 0 ? delivered : -1;
            state = Finished;
            return delivered;
        }
        if (rc == Z_OK)
            continue;
        if (rc == Z_BUF_ERROR) {
            // No progress: more input is needed, and there is none.
            if (zs.avail_in == 0 && sourceAtEnd)
                return fail(tr("The compressed stream ends early"), delivered);
            continue;
        }
        return fail(tr("The compressed stream is damaged: %1").arg(QString::fromLatin1(zs.msg ? zs.msg : "error")),
                    delivered);
    }
    return delivered;
}

qint64 QtIOCompressor::writeData(const char *, qint64)
{
    setErrorString(tr("Only reading is supported"));
    return -1;
}
