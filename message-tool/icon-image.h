#ifndef VZ_ICON_IMAGE_H
#define VZ_ICON_IMAGE_H

#include <QImage>

class QIODevice;
class QMimeData;
class QString;

// Pictures that may become a bookmark's icon: at most MaxSize pixels each
// way. The size is taken from a picture's header where its format tells
// it, so that a huge picture is refused before it is decoded.
namespace IconImage {

constexpr int MaxSize = 1024;

bool fits(const QSize &size);

// The picture in the device, its format found from the content; a null
// image when it is none or too large (then *tooBig is set).
QImage read(QIODevice *device, bool *tooBig = nullptr);

// The same for a regular file; a pipe or device is not read, since it could
// block for ever.
QImage readFile(const QString &path, bool *tooBig = nullptr);

// The picture that dropped data carries: encoded bytes of an image type
// (as another program offers them) are read as above; otherwise a picture
// object of this program's own. *carriesImage tells whether the data holds a
// picture at all, usable or not.
QImage fromMimeData(const QMimeData *data, bool *carriesImage);

} // namespace IconImage

#endif
