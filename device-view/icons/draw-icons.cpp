// Paints the device view's own 16 x 16 icons (the value types and folders
// come from the support library's icons) and writes them as PNG files into
// the folder given on the command line. The images are committed; run this
// only to change them:
//     cmake --build <build> --target draw-device-view-icons
//     QT_QPA_PLATFORM=offscreen <build>/bin/draw-device-view-icons device-view/icons
#include "icon-sheet.h"

namespace {

const QColor ink(46, 52, 54);
const QColor indigo(60, 80, 160);
const QColor amber(230, 150, 20);

using Draw = IconSheet::Drawing;

QPen pen(const QColor &c, qreal w = 1.0)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

const QList<IconSheet::Icon> &icons()
{
    static const QList<IconSheet::Icon> list = {
        { "i16_password.png", [](QPainter &p) {
             p.setPen(pen(amber.darker(160), 1.6));
             p.setBrush(Qt::NoBrush);
             p.drawArc(QRectF(4, 1.5, 8, 9), 0, 180 * 16);
             p.drawLine(QPointF(4, 6), QPointF(4, 7.5));
             p.drawLine(QPointF(12, 6), QPointF(12, 7.5));
             p.setPen(pen(amber.darker(170)));
             p.setBrush(amber);
             p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7.5), 1.5, 1.5);
             p.setPen(pen(ink, 1.4));
             p.drawLine(QPointF(8, 10), QPointF(8, 12.5));
         } },
        { "i16_vantrel.png", [](QPainter &p) {
             p.setPen(pen(indigo.darker(150)));
             p.setBrush(indigo);
             p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
             p.setPen(pen(Qt::white, 2.2));
             p.drawPolyline(QPolygonF({ QPointF(3.5, 4), QPointF(8, 12.5), QPointF(12.5, 4) }));
         } },
    };
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    return IconSheet::run(argc, argv, "draw-device-view-icons", icons());
}
