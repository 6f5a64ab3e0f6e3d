/*
 * Measures a font's glyph ink without blocking the interface: a zero-interval timer calls
 * nextGlyph once per event-loop turn, and each call scans at most one glyph from a copy of the
 * character list. The first pass fills bearings, the ink union and the width extremes. The second
 * compares every glyph with those results to fill the character lists. scanFont starts or restarts
 * the work, scanDone marks its end, and waitScan blocks until then.
 */
#include "font-scanner.h"

#include "font.h"

#include <QEventLoop>
#include <QTimer>

void scanGlyph(const Glyph &glyph, Bounds &box)
{
    box.reset();
    const QImage &image = glyph.image;
    const int width = image.width();
    // A row's ink, first and last column, found a byte at a time on the
    // 1-bit lines (most significant bit first).
    for (int j = 0; j < image.height(); ++j) {
        const uchar *line = image.constScanLine(j);
        int first = -1, last = -1;
        // Whole bytes are scanned; a partial last byte is masked so padding past the image width
        // never counts as ink, e.g. width 10 keeps only the top two bits (0xC0) of byte 1.
        for (int b = 0; b * 8 < width; ++b) {
            uchar bits = line[b];
            if (b * 8 + 8 > width)
                bits &= uchar(0xFF << (8 - width % 8));
            if (!bits)
                continue;
            if (first < 0)
                first = b * 8 + __builtin_clz(bits) - 24;
            last = b * 8 + 7 - __builtin_ctz(bits);
        }
        if (first >= 0) {
            box.merge(glyph.ox + first, glyph.oy + j);
            box.merge(glyph.ox + last, glyph.oy + j);
        }
    }
}

FontScanner::FontScanner(Font *font, QObject *parent)
    : QObject(parent), font(font), timer(new QTimer(this))
{
    timer->setInterval(0);
    connect(timer, &QTimer::timeout, this, &FontScanner::nextGlyph);
}

void FontScanner::scanFont()
{
    // Resetting pass makes the next tick start over, so a scan already running restarts from
    // scratch and scanStarted is not sent again.
    pass = 0;
    if (timer->isActive())
        return;
    timer->start(0);
    emit scanStarted();
}

// A local event loop that leaves user input alone turns over until the
// scan reports its end.
void FontScanner::waitScan()
{
    if (!timer->isActive())
        return;
    QEventLoop loop;
    connect(this, &FontScanner::scanDone, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

void FontScanner::nextGlyph()
{
    GlyphMetrics &m = font->metrics;
    if (pass == 0) {
        inkUnion.reset();
        m.clearLists();
        m.minWidth = m.minCoreWidth = INT_MAX;
        m.maxWidth = m.maxCoreWidth = 0;
        index = 0;
        characters = font->characterList();
        tallest = 0;
        pass = 1;
    }

    if (index < characters.size()) {
        // A glyph deleted since the list was taken is skipped.
        if (Glyph *glyph = font->at(characters.at(index))) {
            if (pass == 1)
                firstPass(*glyph);
            else
                secondPass(*glyph);
        }
    }

    // With no characters the index test fails at once, so an empty font still runs both passes,
    // one tick each, and ends with scanDone.
    if (++index < characters.size())
        return;
    index = 0;
    if (pass == 1) {
        m.core = QRect(QPoint(inkUnion.left, inkUnion.top), QPoint(inkUnion.right, inkUnion.bottom));
        pass = 2;
    } else {
        pass = 0;
        timer->stop();
        emit scanDone();
    }
}

void FontScanner::firstPass(Glyph &glyph)
{
    GlyphMetrics &m = font->metrics;
    const int w = glyph.width;
    const int h = m.height;
    Bounds b;
    scanGlyph(glyph, b);
    if (!b.isEmpty()) {
        // Bearings come from the ink edges: width 8 with ink in columns 1 to 5 gives lb 1 and rb
        // 2; a glyph without ink gets lb equal to its width and rb 0.
        glyph.lb = b.left;
        glyph.rb = w - b.right - 1;
        // Only ink within rows 0 to height-1 counts toward the core widths, the tallest height and
        // the ink union.
        if (b.top >= 0 && b.bottom < h) {
            m.maxCoreWidth = qMax(m.maxCoreWidth, b.width());
            m.minCoreWidth = qMin(m.minCoreWidth, b.width());
            tallest = qMax(tallest, b.height());
            inkUnion.merge(b);
        }
    } else {
        glyph.lb = w;
        glyph.rb = 0;
    }
    if (w != 0 && h != 0) {
        m.maxWidth = qMax(m.maxWidth, w);
        m.minWidth = qMin(m.minWidth, w);
    }
}

void FontScanner::secondPass(const Glyph &glyph)
{
    GlyphMetrics &m = font->metrics;
    const int w = glyph.width;
    const int h = m.height;
    const QChar c = glyph.codepoint;
    Bounds b;
    scanGlyph(glyph, b);
    if (!b.isEmpty()) {
        if (b.left <= inkUnion.left)
            m.leftAligned += c;
        if (b.right >= inkUnion.right)
            m.rightAligned += c;
        if (b.top <= inkUnion.top)
            m.topAligned += c;
        if (b.bottom >= inkUnion.bottom)
            m.bottomAligned += c;
        // Glyphs inked outside the font height go to invalid instead of the core lists.
        if (b.top >= 0 && b.bottom < h) {
            if (b.height() >= tallest)
                m.tallest += c;
            if (b.width() >= m.maxCoreWidth)
                m.widestCore += c;
            if (b.width() <= m.minCoreWidth)
                m.narrowestCore += c;
        } else {
            m.invalid += c;
        }
    }
    if (w >= m.maxWidth)
        m.widest += c;
    if (w <= m.minWidth)
        m.narrowest += c;
}
