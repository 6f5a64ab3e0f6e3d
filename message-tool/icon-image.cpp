/*
 * Reads images from a device, a file or drag-and-drop data, refusing any image wider or taller
 * than MaxSize. The shared reader checks the size announced by the header before decoding and the
 * decoded size after, and tooBig reports whether a null result came from size.
 */
#include "icon-image.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QString>
#include <QStringList>

namespace IconImage {

bool fits(const QSize &size)
{
    return size.width() <= MaxSize && size.height() <= MaxSize;
}

static QImage read(QImageReader &reader, bool *tooBig)
{
    if (tooBig)
        *tooBig = false;
    const QSize announced = reader.size();
    // An invalid announced size means the header did not give one, so only the decoded size is
    // checked.
    if (announced.isValid() && !fits(announced)) {
        if (tooBig)
            *tooBig = true;
        return QImage();
    }
    const QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // Formats whose header does not tell the size are checked once decoded.
    if (!fits(image.size())) {
        if (tooBig)
            *tooBig = true;
        return QImage();
    }
    return image;
}

QImage read(QIODevice *device, bool *tooBig)
{
    QImageReader reader(device);
    return read(reader, tooBig);
}

QImage readFile(const QString &path, bool *tooBig)
{
    if (tooBig)
        *tooBig = false;
    // A missing path or a directory gives a null image with tooBig false.
    if (!QFileInfo(path).isFile())
        return QImage();
    QImageReader reader(path);
    return read(reader, tooBig);
}

QImage fromMimeData(const QMimeData *data, bool *carriesImage)
{
    *carriesImage = data->hasImage();
    if (!*carriesImage)
        return QImage();

    // Set once some image format carries bytes; from then on a failed decode gives a null image
    // and the fallback below is skipped.
    bool encoded = false;
    const QStringList formats = data->formats();
    for (const QString &format : formats) {
        if (!format.startsWith(QLatin1String("image/")))
            continue;
        QByteArray bytes = data->data(format);
        if (bytes.isEmpty())
            continue;
        encoded = true;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        bool tooBig = false;
        const QImage image = read(&buffer, &tooBig);
        // A size refusal ends the search, but an unreadable format lets the next one try.
        if (!image.isNull() || tooBig)
            return image;
    }
    if (encoded)
        return QImage();

    // A picture object from within this program is decoded already.
    const QImage image = qvariant_cast<QImage>(data->imageData());
    return fits(image.size()) ? image : QImage();
}

} // namespace IconImage
