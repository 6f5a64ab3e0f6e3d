// Draws the firmware server's 16x16 icons into the folder given on the
// command line. The PNG files are committed; run this again after changing a
// drawing:
//   cmake --build <build> --target fws-draw-icons
//   QT_QPA_PLATFORM=offscreen <build>/bin/fws-draw-icons firmware-server/icons
#include "icon-sheet.h"

#include <cmath>

namespace {

using IconSheet::signalRed;

void brick(QPainter &p, const QRectF &r)
{
    // The brick is lit from the top: a lighter orange at the top edge fades to a darker one at the
    // bottom, inside a dark brown outline.
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(236, 122, 84));
    g.setColorAt(1, QColor(176, 62, 36));
    p.setPen(QPen(QColor(110, 38, 20), 1));
    p.setBrush(g);
    p.drawRect(r);
    p.setPen(QPen(QColor(255, 190, 160, 160), 1));
    // A pale, half-transparent highlight runs one pixel inside the top edge.
    p.drawLine(QPointF(r.left() + 1, r.top() + 1), QPointF(r.right() - 1, r.top() + 1));
}

// The bricks keep to whole pixels: they are drawn without antialiasing.
void bricks(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    // Half-pixel coordinates put each 1-pixel outline exactly on a pixel column or row. A 7 px
    // wide brick at 0.5 covers pixels 0 .. 7 and one at 8.5 covers 8 .. 15, so neighbours touch
    // without overlapping. Two bricks sit at the bottom, one is centred in the middle and two are
    // at the top.
    brick(p, QRectF(0.5, 10.5, 7, 4));
    brick(p, QRectF(8.5, 10.5, 7, 4));
    brick(p, QRectF(4.5, 5.5, 7, 4));
    brick(p, QRectF(0.5, 0.5, 7, 4));
    brick(p, QRectF(8.5, 0.5, 7, 4));
}

void singleBrick(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing, false);
    // One brick fills the full width, from pixel row 4 to row 11.
    brick(p, QRectF(0.5, 4.5, 15, 7));
    p.setPen(QPen(QColor(110, 38, 20), 1));
    // A mortar line at x = 8 splits the brick into two halves.
    p.drawLine(QPointF(8, 5), QPointF(8, 11));
}

// A single brick, leaving the lower right corner to a badge.
void badgedBrick(QPainter &p)
{
    brick(p, QRectF(0.5, 2.5, 13, 6));
}

void linkBadge(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 120, 40), 2));
    // Two 2-pixel green rings are offset so that they overlap slightly, like chain links in the
    // corner.
    p.drawEllipse(QRectF(5, 9.5, 5, 4));
    p.drawEllipse(QRectF(9.5, 11, 5, 4));
}

void errorBadge(QPainter &p)
{
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(signalRed);
    // A red disk fills the 7x7 corner from 8.5 to 15.5, centred at 12.
    p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
    p.setPen(QPen(Qt::white, 1.6));
    // The two strokes of the white cross are symmetric about the disk's centre, (12, 12).
    p.drawLine(QPointF(10.3, 10.3), QPointF(13.7, 13.7));
    p.drawLine(QPointF(13.7, 10.3), QPointF(10.3, 13.7));
}

void tagNew(QPainter &p)
{
    p.setPen(QPen(QColor(150, 110, 10), 1));
    p.setBrush(QColor(250, 210, 80));
    // A tag shape with its point at the left. The white circle drawn next, centred at (6, 6),
    // forms its hole.
    p.drawPath(IconSheet::polygon({ { 1.5, 6 }, { 6, 1.5 }, { 14.5, 1.5 }, { 14.5, 10.5 }, { 6, 10.5 } }));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4.5, 4.5, 3, 3));
    // A small green star: new.
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        // Ten points alternate between an outer radius of 3.8 and an inner radius of 1.6, 36
        // degrees apart. For example, i = 0 gives the top tip at (11.5, 8.2).
        const double r = i % 2 ? 1.6 : 3.8;
        const double a = 3.14159265 / 5 * i - 3.14159265 / 2;
        const QPointF pt(11.5 + r * std::cos(a), 12 + r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(20, 100, 20), 1));
    p.setBrush(QColor(80, 200, 60));
    p.drawPath(star);
}

void bell(QPainter &p)
{
    QPainterPath body;
    body.moveTo(3, 12);
    // Two mirrored cubic curves run from (3, 12) up to the crown at (8, 2.5) and back down to (13,
    // 12).
    body.cubicTo(4.5, 10, 3.5, 3, 8, 2.5);
    body.cubicTo(12.5, 3, 11.5, 10, 13, 12);
    body.closeSubpath();
    QLinearGradient g(0, 0, 16, 0);
    g.setColorAt(0, QColor(255, 230, 110));
    g.setColorAt(1, QColor(210, 150, 20));
    p.setPen(QPen(QColor(130, 90, 0), 1));
    p.setBrush(g);
    p.drawPath(body);
    // The rim is drawn over the bell's open bottom.
    p.drawRoundedRect(QRectF(2, 11.5, 12, 2), 1, 1);
    p.setBrush(QColor(130, 90, 0));
    // The clapper below the rim and the knob on the crown are filled in the outline's brown.
    p.drawEllipse(QRectF(6.5, 13, 3, 2.5));
    p.drawEllipse(QRectF(7, 1, 2, 2));
}

void exclamation(QPainter &p)
{
    p.setPen(QPen(QColor(140, 0, 0), 1));
    p.setBrush(QColor(225, 35, 35));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    // No pen here, so the white bar and dot have no outline.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The bar is centred at x = 8 and runs from y = 3 to 10. The dot starts below it at y = 11.
    p.drawRoundedRect(QRectF(6.8, 3, 2.4, 7), 1, 1);
    p.drawEllipse(QRectF(6.8, 11, 2.4, 2.4));
}

} // namespace

int main(int argc, char **argv)
{
    using IconSheet::layered;
    // Each entry pairs an output file name with its drawing function. The badged icons combine
    // badgedBrick with a badge through IconSheet::layered.
    return IconSheet::run(argc, argv, "fws-draw-icons", {
        { "i16_bricks.png", bricks },
        { "i16_brick.png", singleBrick },
        { "i16_brick_link.png", layered(badgedBrick, linkBadge) },
        { "i16_brick_error.png", layered(badgedBrick, errorBadge) },
        { "i16_tag_new.png", tagNew },
        { "i16_bell.png", bell },
        { "i16_exclamation.png", exclamation },
    });
}
