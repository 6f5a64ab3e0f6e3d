// Draws glyphkiln's icons into the folder given on the command line:
//   cmake --build <build> --target draw-glyph-editor-icons
//   QT_QPA_PLATFORM=offscreen <build>/bin/draw-glyph-editor-icons font-converter/icons
// The PNG files are committed; run this again after changing a drawing.
#include "icon-sheet.h"

namespace {

using namespace IconSheet;

const QColor darkTeal(0x00, 0x80, 0x80);

void bar(QPainter &p, const QRectF &r, const QColor &fill, const QColor &line)
{
    p.setPen(QPen(line, 1.0));
    p.setBrush(fill);
    p.drawRoundedRect(r, 1.2, 1.2);
}

void minus(QPainter &p)
{
    bar(p, QRectF(2.5, 6.5, 11.0, 3.0), redFill, redLine);
}

void plus(QPainter &p)
{
    p.setPen(QPen(greenLine, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(greenFill);
    p.drawPath(polygon({ { 6.5, 2.5 }, { 9.5, 2.5 }, { 9.5, 6.5 }, { 13.5, 6.5 }, { 13.5, 9.5 }, { 9.5, 9.5 },
                         { 9.5, 13.5 }, { 6.5, 13.5 }, { 6.5, 9.5 }, { 2.5, 9.5 }, { 2.5, 6.5 }, { 6.5, 6.5 } }));
}

// The side arrows (up and down are the support library's).
void right(QPainter &p) { arrow(p, 90); }
void left(QPainter &p) { arrow(p, 270); }

// The baseline as a green rule, with a small arrow that moves it.
void baseline(QPainter &p, qreal ruleY, bool upwards)
{
    bar(p, QRectF(0.5, ruleY - 1.5, 15.0, 3.0), greenFill, greenLine);
    const qreal from = upwards ? ruleY - 3.0 : ruleY + 3.0;
    const qreal tip = upwards ? 1.0 : 15.0;
    const qreal head = upwards ? tip + 4.0 : tip - 4.0;
    p.setPen(QPen(blueLine, 0.8, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(blueFill);
    p.drawPath(polygon({ { 8.0, tip }, { 12.0, head }, { 9.5, head }, { 9.5, from },
                         { 6.5, from }, { 6.5, head }, { 4.0, head } }));
}

void baselineUp(QPainter &p) { baseline(p, 12.5, true); }
void baselineDown(QPainter &p) { baseline(p, 3.5, false); }

// A pencil over three painted pixels.
void paint(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(1.0, 13.0, 2.0, 2.0));
    p.drawRect(QRectF(4.0, 13.0, 2.0, 2.0));
    p.drawRect(QRectF(1.0, 10.0, 2.0, 2.0));

    p.save();
    p.translate(9.5, 7.0);
    p.rotate(45.0);
    p.setPen(QPen(pencilLine, 0.8));
    p.setBrush(pencilFill);
    p.drawRect(QRectF(-1.8, -6.5, 3.6, 9.5));
    p.setBrush(QColor(0xe8, 0x90, 0xa0));
    p.drawRect(QRectF(-1.8, -8.0, 3.6, 1.5));
    p.setBrush(QColor(0xf0, 0xd8, 0xb0));
    p.drawPath(polygon({ { -1.8, 3.0 }, { 1.8, 3.0 }, { 0.0, 6.5 } }));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawPath(polygon({ { -0.7, 4.9 }, { 0.7, 4.9 }, { 0.0, 6.5 } }));
    p.restore();
}

// A selection frame: teal dashes over light ones, as the editor draws it.
void frame(QPainter &p)
{
    const QRectF r(2.5, 2.5, 11.0, 11.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(240, 240, 240), 2.0));
    p.drawRect(r);
    QPen dashes(darkTeal, 2.0, Qt::CustomDashLine, Qt::FlatCap);
    dashes.setDashPattern({ 1.5, 1.0 });
    p.setPen(dashes);
    p.drawRect(r);
}

// A black corner under the frame: what is selected.
void selected(QPainter &p)
{
    p.fillRect(QRectF(5.0, 5.0, 2.0, 6.0), Qt::black);
    p.fillRect(QRectF(5.0, 9.0, 6.0, 2.0), Qt::black);
    frame(p);
}

void selection(QPainter &p)
{
    p.fillRect(QRectF(3.5, 3.5, 9.0, 9.0), Qt::white);
    selected(p);
}

// The same frame over a checkerboard: the background stays see-through.
void transparentSelection(QPainter &p)
{
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x)
            p.fillRect(QRectF(3.5 + x * 2.25, 3.5 + y * 2.25, 2.25, 2.25),
                       (x + y) % 2 ? QColor(0xa8, 0xa8, 0xa8) : Qt::white);
    }
    selected(p);
}

// Rows of a bitmap letter, each '#' a square of 2 x 2 from `origin`.
void bitmap(QPainter &p, std::initializer_list<const char *> rows, const QPointF &origin)
{
    p.setPen(Qt::NoPen);
    p.setBrush(blueLine);
    qreal y = origin.y();
    for (const char *row : rows) {
        for (int x = 0; row[x]; ++x)
            if (row[x] == '#')
                p.drawRect(QRectF(origin.x() + x * 2.0, y, 2.0, 2.0));
        y += 2.0;
    }
}

// A capital A built of square pixels on a paper tile: a bitmap font.
void pixelLetter(QPainter &p)
{
    p.setPen(QPen(QColor(0x70, 0x70, 0x78), 1.0));
    p.setBrush(ivory);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15.0, 15.0), 2.0, 2.0);
    bitmap(p, { "..##..", ".#..#.", "#....#", "######", "#....#", "#....#" }, QPointF(2.0, 2.0));
    p.setBrush(redFill);
    p.drawRect(QRectF(1.5, 14.0, 13.0, 0.8));
}

// An open folder with a bitmap letter rising from it: an installed font.
void openFont(QPainter &p)
{
    bitmap(p, { ".##.", "#..#", "####", "#..#" }, QPointF(7.0, 0.5));
    p.setPen(QPen(gold, 1.0));
    p.setBrush(yellow);
    p.drawPath(polygon({ { 0.5, 6.5 }, { 4.5, 6.5 }, { 5.5, 8.0 }, { 13.5, 8.0 }, { 13.5, 15.5 }, { 0.5, 15.5 } }));
    p.setBrush(lightYellow);
    p.drawPath(polygon({ { 0.5, 15.5 }, { 2.5, 10.5 }, { 15.5, 10.5 }, { 13.5, 15.5 } }));
}

// Three bars of a chart on a base line.
void stats(QPainter &p)
{
    p.setPen(QPen(QColor(0x40, 0x40, 0x48), 1.0));
    p.drawLine(QPointF(1.0, 14.5), QPointF(15.0, 14.5));
    bar(p, QRectF(2.5, 8.5, 3.0, 6.0), blueFill, blueLine);
    bar(p, QRectF(6.5, 3.5, 3.0, 11.0), greenFill, greenLine);
    bar(p, QRectF(10.5, 6.5, 3.0, 8.0), redFill, redLine);
}

// A magnifying glass with a plus or a minus in its lens.
void magnifier(QPainter &p, bool in)
{
    p.setPen(QPen(QColor(0x50, 0x38, 0x18), 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(10.5, 10.5), QPointF(14.5, 14.5));
    p.setPen(QPen(steel, 1.2));
    p.setBrush(QColor(0xe8, 0xf0, 0xfa));
    p.drawEllipse(QPointF(6.5, 6.5), 5.0, 5.0);
    p.setPen(QPen(blueLine, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(4.0, 6.5), QPointF(9.0, 6.5));
    if (in)
        p.drawLine(QPointF(6.5, 4.0), QPointF(6.5, 9.0));
}

void zoomIn(QPainter &p) { magnifier(p, true); }
void zoomOut(QPainter &p) { magnifier(p, false); }

} // namespace

int main(int argc, char **argv)
{
    return IconSheet::run(argc, argv, "draw-glyph-editor-icons", {
        { "i16_minus.png", minus },
        { "i16_plus.png", plus },
        { "i16_left.png", left },
        { "i16_right.png", right },
        { "i16_baseline_up.png", baselineUp },
        { "i16_baseline_down.png", baselineDown },
        { "i16_paint.png", paint },
        { "i16_select.png", selection },
        { "i16_select_bg.png", transparentSelection },
        { "i32_font.png", pixelLetter, 32 },
        { "i16_open_font.png", openFont },
        { "i16_stats.png", stats },
        { "i16_zoomin.png", zoomIn },
        { "i16_zoomout.png", zoomOut },
    });
}
