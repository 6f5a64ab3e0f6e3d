// Arbitrary bytes through the gzip reading device. Reads of one size and of
// another must give the same bytes and end the same way.

#include "qtiocompressor.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

// All the device gives, up to 1 MiB (enough to cross many buffer refills;
// more only slows each run), in reads of `piece` bytes; whether it
// ended cleanly.
QByteArray inflateAll(const QByteArray &packed, int piece, bool *clean)
{
    QBuffer source;
    source.setData(packed);
    source.open(QIODevice::ReadOnly);
    QtIOCompressor gz(&source, 6, 1 + packed.size() % 300);
    gz.setStreamFormat(QtIOCompressor::GzipFormat);
    if (!gz.open(QIODevice::ReadOnly))
        std::abort();
    QByteArray out;
    QByteArray chunk(piece, '\0');
    qint64 n = 0;
    while (out.size() < (1 << 20) && (n = gz.read(chunk.data(), piece)) > 0)
        out.append(chunk.constData(), int(n));
    *clean = n == 0;
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 16))
        return 0;
    const QByteArray packed(reinterpret_cast<const char *>(data), int(size));
    bool wholeClean = false, piecesClean = false;
    const QByteArray whole = inflateAll(packed, 1 << 16, &wholeClean);
    const QByteArray pieces = inflateAll(packed, 1 + int(size % 13), &piecesClean);
    const int common = qMin(whole.size(), pieces.size());
    if (whole.left(common) != pieces.left(common))
        std::abort();
    if (whole.size() < (1 << 20) && pieces.size() < (1 << 20)
        && (whole.size() != pieces.size() || wholeClean != piecesClean))
        std::abort();
    return 0;
}
