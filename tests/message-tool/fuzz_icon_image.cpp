// Fuzz target: bytes as a picture offered for a bookmark's icon, read from a
// device and as dropped data of an image type. Whatever the bytes, the
// result is no picture or one of at most 1024 pixels each way, and a
// picture announced larger is refused.
#include "fuzz_app.h"
#include "icon-image.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkResult(const QImage &image, bool tooBig)
{
    check(image.isNull() || IconImage::fits(image.size()));
    check(!(tooBig && !image.isNull()));
}

} // namespace

VZ_FUZZ_OFFSCREEN_APP(QGuiApplication)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(qMin<size_t>(size, 1 << 20)));

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    bool tooBig = false;
    checkResult(IconImage::read(&buffer, &tooBig), tooBig);

    // As a drop brings it: the same bytes as an image type and as a picture
    // object, which must not be taken once the bytes were looked at.
    QMimeData mime;
    mime.setData(QStringLiteral("image/png"), bytes);
    mime.setImageData(QImage(2000, 1, QImage::Format_RGB32));
    bool carries = false;
    const QImage dropped = IconImage::fromMimeData(&mime, &carries);
    check(carries);
    check(dropped.isNull() || IconImage::fits(dropped.size()));
    return 0;
}
