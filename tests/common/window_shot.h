#ifndef VZ_TEST_WINDOW_SHOT_H
#define VZ_TEST_WINDOW_SHOT_H

// A picture of a shown window as the screen has it (under a real X server),
// or as the widget paints itself where the platform cannot grab windows.

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

namespace WindowShot {

inline QImage grab(QWidget *w)
{
    QPixmap pixmap = w->screen() ? w->screen()->grabWindow(w->winId()) : QPixmap();
    if (pixmap.isNull() || pixmap.size() != w->size() * pixmap.devicePixelRatio())
        pixmap = w->grab();
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// How many pixels have the colour (alpha ignored).
inline int count(const QImage &image, QRgb colour)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}

} // namespace WindowShot

#endif
