#ifndef QTIOCOMPRESSOR_H
#define QTIOCOMPRESSOR_H

#include <QIODevice>

#include <zlib.h>

// A read-only device that inflates the stream of another, open device: gzip
// (any number of members one after the other), zlib or raw deflate. It
// inflates no more than each read asks for, so a reader's own limit also
// bounds the memory that a small stream can claim. A stream that is damaged,
// not of the chosen format or cut short ends in a read error (-1) with the
// reason in errorString; the bytes before it are delivered first.
class QtIOCompressor : public QIODevice
{
    Q_OBJECT

public:
    enum StreamFormat { ZlibFormat, GzipFormat, RawZipFormat };

    // The compression level matters to writing only; this device reads.
    explicit QtIOCompressor(QIODevice *device, int compressionLevel = 6, int bufferSize = 65500);
    ~QtIOCompressor() override;

    void setStreamFormat(StreamFormat format);
    StreamFormat streamFormat() const { return format; }
    static bool isGzipSupported() { return true; }

    bool open(OpenMode mode) override;
    void close() override;
    bool isSequential() const override { return true; }
    bool atEnd() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 maxSize) override;

private:
    enum State { Closed, Reading, Finished, Failed };

    bool refill();
    qint64 fail(const QString &reason, qint64 delivered);

    QIODevice *device;
    QByteArray input;
    StreamFormat format = ZlibFormat;
    State state = Closed;
    bool sourceAtEnd = false;
    z_stream zs;
};

#endif
