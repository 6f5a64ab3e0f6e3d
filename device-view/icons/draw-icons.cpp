// Paints the device view's own 16 x 16 icons, those of the registry editor
// and of the firmware server tab (the value types and folders come from the
// support library's icons), and writes them as PNG files into the folder
// given on the command line. The images are committed; run this
// only to change them:
//     cmake --build <build> --target draw-device-view-icons
//     QT_QPA_PLATFORM=offscreen <build>/bin/draw-device-view-icons device-view/icons
#include "icon-sheet.h"

namespace {

using namespace IconSheet;

// The orange tone used by the pencil, the password icon and the lightning outline; the other
// colours come from IconSheet.
const QColor amber(230, 150, 20);

// A folder with its tab, as the file icons show it.
void folderShape(QPainter &p)
{
    // The back with its tab goes first, then the lighter front panel over its lower part, so the
    // tab shows only above the front.
    p.setPen(roundPen(yellow.darker(170)));
    p.setBrush(yellow.darker(115));
    p.drawPath(folderBack());
    p.setBrush(yellow);
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

// A device: one brick, upper left, leaving room for a badge.
void deviceBrick(QPainter &p)
{
    // A vertical gradient across the brick's height, lighter at the top.
    QLinearGradient g(0, 2, 0, 9);
    g.setColorAt(0, brick.lighter(150));
    g.setColorAt(1, brick);
    p.setPen(roundPen(brick.darker(170)));
    p.setBrush(g);
    // Half-pixel coordinates put one-pixel outlines on pixel centres; the rectangle spans x 0.5 to
    // 12.5 and y 2.5 to 8.5, leaving the lower right free for a badge.
    p.drawRect(QRectF(0.5, 2.5, 12, 6));
    // A line at x 6.5 splits the brick into two halves.
    p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 8.5));
}

// A pencil from the lower right corner towards the middle.
void longPencil(QPainter &p)
{
    p.setPen(roundPen(amber.darker(200)));
    p.setBrush(amber);
    // The body runs from the lower right corner to the tip end near (7, 15.5).
    p.drawPath(polygon({ { 15, 9.5 }, { 9.5, 15 }, { 7, 15.5 }, { 7.5, 13 }, { 13, 7.5 } }));
    p.setBrush(ink);
    // The ink triangle is the point, drawn over the body's tip.
    p.drawPolygon(QPolygonF({ QPointF(7, 15.5), QPointF(7.3, 14.2), QPointF(8.3, 15.2) }));
}

// A small table sheet, the configuration file.
void tableSheet(QPainter &p, const QRectF &r)
{
    p.setPen(roundPen(steel));
    p.setBrush(paper);
    p.drawRect(r);
    p.setBrush(teal);
    // A teal header band 2.5 high.
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 2.5));
    // Rules every 2.5, starting 5 below the top, while above the bottom: for (0.5, 0.5, 11, 10)
    // the bottom is 10.5, so the rules fall at 5.5 and 8.
    for (qreal y = r.top() + 5; y < r.bottom(); y += 2.5)
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    // One vertical rule down the middle, starting below the header band.
    p.drawLine(QPointF(r.center().x(), r.top() + 2.5), QPointF(r.center().x(), r.bottom()));
}

const QList<Icon> &icons()
{
    // Built once on the first call; each entry pairs a file name with the function that paints it.
    static const QList<Icon> list = {
        { "i16_password.png", [](QPainter &p) {
             p.setPen(roundPen(amber.darker(160), 1.6));
             p.setBrush(Qt::NoBrush);
             // Angles are in sixteenths of a degree: 180 * 16 is a half circle from three o'clock
             // over the top to nine.
             p.drawArc(QRectF(4, 1.5, 8, 9), 0, 180 * 16);
             p.drawLine(QPointF(4, 6), QPointF(4, 7.5));
             p.drawLine(QPointF(12, 6), QPointF(12, 7.5));
             p.setPen(roundPen(amber.darker(170)));
             p.setBrush(amber);
             p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
             p.setPen(roundPen(ink, 1.4));
             p.drawLine(QPointF(8, 10), QPointF(8, 12.5));
         } },
        { "i16_brick_edit.png", layered(deviceBrick, longPencil) },
        { "i16_brick_info.png", [](QPainter &p) {
             deviceBrick(p);
             cornerBadge(p, indigo);
             p.setPen(roundPen(Qt::white, 1.4));
             p.drawLine(QPointF(12, 11.5), QPointF(12, 13.5));
             p.drawPoint(QPointF(12, 10));
         } },
        { "i16_brick_delete.png", [](QPainter &p) {
             deviceBrick(p);
             cornerBadge(p, signalRed);
             p.setPen(roundPen(Qt::white, 1.4));
             p.drawLine(QPointF(10.5, 12), QPointF(13.5, 12));
         } },
        { "i16_brick_lightning.png", [](QPainter &p) {
             deviceBrick(p);
             p.setPen(roundPen(amber.darker(200)));
             p.setBrush(yellow);
             p.drawPolygon(QPolygonF({ QPointF(12, 6), QPointF(8.5, 11.5), QPointF(11, 11.5), QPointF(9.5, 15.5),
                                       QPointF(14.5, 9.5), QPointF(12, 9.5), QPointF(14, 6) }));
         } },
        { "i16_bricks_edit.png", [](QPainter &p) {
             // Four bricks in staggered rows, all with the pen and brush that edged sets; the
             // pencil is painted last, over them.
             edged(p, brick, 170);
             p.drawRect(QRectF(0.5, 0.5, 6, 4));
             p.drawRect(QRectF(7.5, 0.5, 6, 4));
             p.drawRect(QRectF(3.5, 5.5, 6, 4));
             p.drawRect(QRectF(0.5, 10.5, 5, 4));
             longPencil(p);
         } },
        { "i16_music.png", [](QPainter &p) {
             p.setPen(roundPen(indigo.darker(150), 1.4));
             p.drawLine(QPointF(6, 12), QPointF(6, 3));
             p.drawLine(QPointF(13, 10.5), QPointF(13, 1.5));
             p.setBrush(indigo);
             p.drawPolygon(QPolygonF({ QPointF(6, 3), QPointF(13, 1.5), QPointF(13, 4), QPointF(6, 5.5) }));
             p.setPen(roundPen(indigo.darker(150)));
             p.drawEllipse(QRectF(2, 10.5, 4.5, 3.5));
             p.drawEllipse(QRectF(9, 9, 4.5, 3.5));
         } },
        { "i16_arrow_refresh.png", [](QPainter &p) {
             p.setPen(roundPen(olive.darker(130), 2));
             p.setBrush(Qt::NoBrush);
             // Starts at 100 degrees and runs 250 counter-clockwise, ending at 350 and leaving the
             // top right open for the arrowhead.
             p.drawArc(QRectF(2.5, 2.5, 11, 11), 100 * 16, 250 * 16);
             edged(p, olive, 130);
             // The arrowhead points right at the top of the circle.
             p.drawPolygon(QPolygonF({ QPointF(8, 0.5), QPointF(12, 3), QPointF(8, 5.5) }));
         } },
        { "i16_new.png", [](QPainter &p) {
             p.setPen(roundPen(steel));
             p.setBrush(paper);
             p.drawPolygon(QPolygonF({ QPointF(2.5, 0.5), QPointF(9.5, 0.5), QPointF(13.5, 4.5), QPointF(13.5, 15.5),
                                       QPointF(2.5, 15.5) }));
             p.drawPolyline(QPolygonF({ QPointF(9.5, 0.5), QPointF(9.5, 4.5), QPointF(13.5, 4.5) }));
             p.setPen(roundPen(amber.darker(120), 1.2));
             p.drawLine(QPointF(5, 7), QPointF(11, 13));
             p.drawLine(QPointF(11, 7), QPointF(5, 13));
             p.drawLine(QPointF(8, 6), QPointF(8, 14));
         } },
        { "i16_table_save.png", [](QPainter &p) {
             tableSheet(p, QRectF(0.5, 0.5, 11, 10));
             edged(p, indigo, 150);
             // A square over the sheet's lower right corner, with a paper panel at its top edge.
             p.drawRect(QRectF(7.5, 7.5, 8, 8));
             p.setBrush(paper);
             p.drawRect(QRectF(9.5, 7.5, 4, 3));
         } },
        { "i16_folder_table.png", [](QPainter &p) {
             folderShape(p);
             tableSheet(p, QRectF(7.5, 6.5, 8, 9));
         } },
        { "i16_bug.png", [](QPainter &p) {
             p.setPen(roundPen(ink, 1.1));
             // The legs go first as three crossing pairs, so the body drawn afterwards covers
             // their middles.
             for (qreal y : { 6.5, 9.5, 12.5 }) {
                 p.drawLine(QPointF(2, y - 1.5), QPointF(14, y + 1.5));
                 p.drawLine(QPointF(14, y - 1.5), QPointF(2, y + 1.5));
             }
             // Antennae from the head up to the top edge.
             p.drawLine(QPointF(6.5, 3), QPointF(5, 0.5));
             p.drawLine(QPointF(9.5, 3), QPointF(11, 0.5));
             edged(p, brick, 170);
             p.drawEllipse(QRectF(4.5, 4.5, 7, 10.5));
             p.setBrush(ink);
             p.drawEllipse(QRectF(5.5, 2, 5, 4));
             p.setPen(roundPen(ink));
             // The centre line splits the body down its length.
             p.drawLine(QPointF(8, 6), QPointF(8, 15));
         } },
        { "i16_vantrel.png", [](QPainter &p) {
             edged(p, indigo, 150);
             p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
             // White strokes drawn on top of the filled square, 2.2 wide.
             p.setPen(roundPen(Qt::white, 2.2));
             p.drawPolyline(QPolygonF({ QPointF(3.5, 4), QPointF(8, 12.5), QPointF(12.5, 4) }));
         } },
    };
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    // Hands the arguments, the tool's name and the list to IconSheet::run, whose result is the
    // exit code.
    return IconSheet::run(argc, argv, "draw-device-view-icons", icons());
}
