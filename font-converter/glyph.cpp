/*
 * Keeps a glyph's pixels as a 1-bit image placed at an origin (ox, oy), so glyph pixel (x, y) is
 * image pixel (x - ox, y - oy). Setting a pixel outside the image grows it and moves the origin so
 * existing ink stays put. setGlyphBitmap brings images to the 1-bit format with a fixed colour
 * table.
 */
#include "glyph.h"

#include "font.h"

#include <QRect>

namespace {

// The model keeps 1-bit images with the most significant bit first; other
// images are converted (dark pixels become ink).
QImage asMono(const QImage &img)
{
    if (img.isNull() || img.format() == QImage::Format_Mono)
        return img;
    return img.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::AvoidDither);
}

} // namespace

const QVector<QRgb> &Glyph::inkColors()
{
    // Index 0 is transparent background, index 1 opaque black ink.
    static const QVector<QRgb> colors = { qRgba(255, 255, 255, 0), qRgba(0, 0, 0, 255) };
    return colors;
}

Glyph::Glyph(const Font *font)
    : font(font), codepoint(0)
{
    reset();
}

void Glyph::reset()
{
    image = QImage();
    lb = rb = width = ox = oy = 0;
}

int Glyph::height() const
{
    return metrics().height;
}

const GlyphMetrics &Glyph::metrics() const
{
    // A glyph without a font reads default metrics, so its height is 0.
    static const GlyphMetrics none;
    return font ? font->metrics : none;
}

bool Glyph::setPixel(int x, int y, bool on)
{
    const bool grew = ensurePixelExists(x, y);
    image.setPixel(x - ox, y - oy, on ? 1 : 0);
    return grew;
}

bool Glyph::ensurePixelExists(int x, int y)
{
    const int w = image.width();
    const int h = image.height();
    const int i = x - ox;
    const int j = y - oy;
    if (i >= 0 && i < w && j >= 0 && j < h)
        return false;

    const int l = qMin(i, 0);
    const int t = qMin(j, 0);
    // Example: an 8 x 8 image at origin 0 and x = -2 gives l = -2 and width 10; the copy shifts
    // old pixels right by 2 and ox becomes -2.
    const int newWidth = w + (i < 0 ? -i : 0) + (i >= w ? i - w + 1 : 0);
    const int newHeight = h + (j < 0 ? -j : 0) + (j >= h ? j - h + 1 : 0);

    QImage grown;
    if (image.isNull()) {
        grown = QImage(newWidth, newHeight, QImage::Format_Mono);
        grown.fill(0);
    } else {
        // copy() fills what lies outside the old image with 0: background.
        grown = image.copy(QRect(l, t, newWidth, newHeight));
    }
    setGlyphBitmap(grown);
    ox += l;
    oy += t;
    return true;
}

void Glyph::setGlyphBitmap(const QImage &img)
{
    image = asMono(img);
    // Setting an equal table would still detach an image shared with others.
    if (!image.isNull() && image.colorTable() != inkColors())
        image.setColorTable(inkColors());
}

QImage Glyph::coreImage() const
{
    if (image.isNull())
        return QImage();
    const int m = qMin(lb, 0);
    // The copy starts at glyph column min(lb, 0) and row 0 and spans the advance width and the
    // font height.
    return image.copy(QRect(m - ox, 0 - oy, width, height()));
}

void Glyph::setCoreImage(const QImage &img)
{
    image = asMono(img);
    // Mirrors coreImage: the given image is placed at row 0 and column min(lb, 0).
    oy = 0;
    ox = qMin(lb, 0);
}
