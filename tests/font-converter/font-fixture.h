#ifndef FONT_FIXTURE_H
#define FONT_FIXTURE_H

// Fonts drawn as text, byte strings written as hex, and the steps around the
// readers that opening a file takes.

#include "font-header.h"
#include "font.h"

#include <QByteArray>
#include <QStringList>
#include <climits>

namespace FontFixture {

// "0010 FF" -> the bytes 00 10 FF; blanks are ignored.
inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Draws a glyph from rows of text: '#' is ink, anything else background;
// the first row is row `top` and the first column `left` (glyph coordinates).
inline Glyph *draw(Font &font, QChar ch, int width, const QStringList &rows, int left = 0, int top = 0)
{
    Glyph *glyph = font.add(ch);
    glyph->width = width;
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows.at(y).size(); ++x)
            if (rows.at(y).at(x) == QLatin1Char('#'))
                glyph->setPixel(left + x, top + y, true);
    return glyph;
}

// Bearings and width extremes as the font scanner's first pass sets them.
inline void measure(Font &font)
{
    int minWidth = INT_MAX, maxWidth = 0;
    const int h = font.metrics.height;
    for (QChar ch : font.characterList()) {
        Glyph *glyph = font.at(ch);
        int left = INT_MAX, right = INT_MIN;
        for (int y = glyph->oy; y < glyph->oy + glyph->image.height(); ++y)
            for (int x = glyph->ox; x < glyph->ox + glyph->image.width(); ++x)
                if (glyph->pixel(x, y)) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        glyph->lb = left <= right ? left : glyph->width;
        glyph->rb = left <= right ? glyph->width - right - 1 : 0;
        if (glyph->width != 0 && h != 0) {
            minWidth = qMin(minWidth, glyph->width);
            maxWidth = qMax(maxWidth, glyph->width);
        }
    }
    font.metrics.minWidth = minWidth;
    font.metrics.maxWidth = maxWidth;
}

// What opening a file of the controllers' formats does with its bytes: clear
// the font, decode the header, check the length, take height and baseline,
// read the body. Returns the format tag, empty on failure.
inline QByteArray loadControllerFont(Font &font, const QByteArray &data)
{
    font.beginChange();
    font.clear();
    QByteArray tag;
    FontHeader header;
    if (!header.decode(data)) {
        font.errorString = QStringLiteral("no header");
    } else if (header.length != data.size()) {
        font.errorString = QStringLiteral("Invalid length in header");
    } else {
        font.metrics.height = header.height;
        font.metrics.baseline = header.baseline;
        if (header.mode == 1)
            tag = font.loadCFN(header, data);
        else if (header.mode == 2)
            tag = font.loadTFN(header, data);
        else
            tag = font.loadLarge(header, data);
    }
    font.endChange();
    return tag;
}

// The glyph as rows of text over a given rectangle of glyph coordinates.
inline QStringList picture(const Glyph &glyph, int left, int top, int width, int height)
{
    QStringList rows;
    for (int y = top; y < top + height; ++y) {
        QString row;
        for (int x = left; x < left + width; ++x)
            row += glyph.pixel(x, y) ? QLatin1Char('#') : QLatin1Char('.');
        rows << row;
    }
    return rows;
}

} // namespace FontFixture

#endif
