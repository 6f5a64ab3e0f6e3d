#ifndef GLYPH_H
#define GLYPH_H

#include <QChar>
#include <QImage>
#include <QPoint>

class Font;
class GlyphMetrics;

// One character of a bitmap font. Glyph coordinates count columns from the
// left edge of the advance cell and rows from the font's top row; the 1-bit
// image lies at (ox, oy) in them and grows to hold ink on any side.
class Glyph
{
public:
    explicit Glyph(const Font *font = nullptr);

    void reset();

    // The owning font's height and metrics (not the image's).
    int height() const;
    const GlyphMetrics &metrics() const;

    // Ink at a glyph coordinate; false outside the image.
    bool pixel(int x, int y) const
    {
        const int i = x - ox;
        const int j = y - oy;
        if (i < 0 || j < 0 || i >= image.width() || j >= image.height())
            return false;
        return (image.constScanLine(j)[i >> 3] >> (7 - (i & 7))) & 1;
    }
    bool pixel(const QPoint &p) const { return pixel(p.x(), p.y()); }

    // Sets or clears a pixel, growing the image first; true when it grew.
    bool setPixel(int x, int y, bool on);
    bool setPixel(const QPoint &p, bool on) { return setPixel(p.x(), p.y(), on); }
    bool ensurePixelExists(int x, int y);

    // Takes the image and gives it the two-entry colour table (0 clear,
    // 1 ink); the origin stays.
    void setGlyphBitmap(const QImage &img);
    // The colour table of glyph images: 0 transparent white, 1 opaque black.
    static const QVector<QRgb> &inkColors();
    // The cell: columns min(lb, 0) .. min(lb, 0) + width - 1, rows 0 ..
    // height - 1; pixels outside the stored image are clear.
    QImage coreImage() const;
    void setCoreImage(const QImage &img);

    const Font *font;
    QImage image;
    int lb;
    int rb;
    int width;
    QChar codepoint;
    int ox;
    int oy;
};

#endif
