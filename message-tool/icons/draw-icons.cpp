// Paints the message tool's own icons (the 24 x 24 connection and lock
// icons, the 16 x 16 verdict and revert marks) and writes them as PNG files
// into the folder given on the command line. The images are committed; run
// this only to change them:
//     cmake --build <build> --target draw-message-tool-icons
//     QT_QPA_PLATFORM=offscreen <build>/bin/draw-message-tool-icons message-tool/icons
#include "icon-sheet.h"

#include <QFont>

namespace {

const QColor ink(46, 52, 54);
const QColor green(78, 154, 6);
const QColor lightGreen(138, 226, 52);
const QColor red(204, 0, 0);
const QColor lightRed(239, 41, 41);
const QColor grey(136, 138, 133);
const QColor lightGrey(211, 215, 207);
const QColor blue(52, 101, 164);
const QColor gold(196, 160, 0);
const QColor yellow(237, 212, 0);

using Draw = IconSheet::Drawing;

QPen pen(const QColor &c, qreal w = 1.0)
{
    return IconSheet::roundPen(c, w);
}

// A plug seen from the side: body with two pins pointing right, its cable
// leaving to the left; x is the body's left edge.
void plug(QPainter &p, qreal x, qreal y, const QColor &fill)
{
    p.setPen(pen(ink));
    p.drawLine(QPointF(x - 4, y), QPointF(x, y));
    p.setPen(pen(fill.darker(160)));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(x, y - 3.5, 5, 7), 1.5, 1.5);
    p.setPen(pen(ink, 1.2));
    p.drawLine(QPointF(x + 5.5, y - 2), QPointF(x + 8, y - 2));
    p.drawLine(QPointF(x + 5.5, y + 2), QPointF(x + 8, y + 2));
}

// The socket the plug goes into, open to the left; x is its left edge.
void socket(QPainter &p, qreal x, qreal y, const QColor &fill)
{
    p.setPen(pen(fill.darker(160)));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(x, y - 3.5, 5, 7), 1.5, 1.5);
    p.setPen(pen(ink));
    p.drawLine(QPointF(x + 5, y), QPointF(x + 9, y));
}

// A small server box in the lower left corner.
void server(QPainter &p)
{
    p.setPen(pen(ink));
    p.setBrush(lightGrey);
    p.drawRect(QRectF(0.5, 14.5, 7, 9));
    p.setPen(pen(blue));
    p.drawLine(QPointF(2, 17), QPointF(6, 17));
    p.drawLine(QPointF(2, 19.5), QPointF(6, 19.5));
    p.setPen(pen(green));
    p.drawPoint(QPointF(5.5, 22));
}

// The channel number in the upper right corner, or below the plug.
void number(QPainter &p, int n, bool low)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(10);
    f.setBold(true);
    p.setFont(f);
    p.setPen(pen(blue.darker(130)));
    p.drawText(QRectF(low ? 12 : 15, low ? 13 : 0, 9, 11), Qt::AlignCenter, QString::number(n));
}

Draw connection(bool connected, bool listening, int n)
{
    return [=](QPainter &p) {
        const qreal y = listening ? 7.5 : 12.5;
        if (connected) {
            plug(p, 5, y, lightGreen);
            socket(p, 13, y, lightGreen);
        } else {
            plug(p, 4, y, lightRed);
            socket(p, 15, y, lightGrey);
        }
        if (listening)
            server(p);
        number(p, n, listening);
    };
}

Draw lock(bool open)
{
    return [=](QPainter &p) {
        p.setPen(pen(grey.darker(120), 2.0));
        p.setBrush(Qt::NoBrush);
        QPainterPath shackle;
        if (open) {
            shackle.moveTo(15.5, 11);
            shackle.lineTo(15.5, 6.5);
            shackle.arcTo(QRectF(15.5, 2, 7, 9), 180, -180);
            shackle.lineTo(22.5, 8);
        } else {
            shackle.moveTo(8, 11);
            shackle.lineTo(8, 7);
            shackle.arcTo(QRectF(8, 2, 8, 9), 180, -180);
            shackle.lineTo(16, 11);
        }
        p.drawPath(shackle);
        p.setPen(pen(gold.darker(130)));
        p.setBrush(open ? lightGrey : yellow);
        p.drawRoundedRect(QRectF(5.5, 11.5, 13, 10), 1.5, 1.5);
        p.setPen(pen(ink, 1.5));
        p.drawLine(QPointF(12, 15), QPointF(12, 18.5));
    };
}

// The connection and lock icons are drawn on a 24 x 24 grid.
IconSheet::Icon large(const QString &name, const Draw &draw)
{
    return { name + QStringLiteral(".png"), draw, 24, true };
}

// A green tick: a valid message, Apply.
void tick(QPainter &p)
{
    p.setPen(pen(green.darker(130), 3.2));
    p.drawPolyline(QPolygonF({ QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5) }));
    p.setPen(pen(lightGreen, 1.4));
    p.drawPolyline(QPolygonF({ QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5) }));
}

// A red cross: an error, Revert, deleting a line.
void cross(QPainter &p)
{
    for (const auto &[w, c] : { std::pair<qreal, QColor>(3.2, red.darker(130)), std::pair<qreal, QColor>(1.4, lightRed) }) {
        p.setPen(pen(c, w));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    }
}

// A blue arrow turning back to the left: going back to what was there.
void revert(QPainter &p)
{
    QPainterPath arc;
    arc.moveTo(4.5, 6.5);
    arc.lineTo(9.5, 6.5);
    arc.cubicTo(15, 6.5, 15, 13.5, 9.5, 13.5);
    arc.lineTo(6, 13.5);
    p.setPen(pen(blue, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    p.setPen(pen(blue.darker(130)));
    p.setBrush(blue);
    p.drawPath(IconSheet::polygon({ { 1.0, 6.5 }, { 6.0, 2.5 }, { 6.0, 10.5 } }));
}

QList<IconSheet::Icon> icons()
{
    QList<IconSheet::Icon> list;
    for (int n = 1; n <= 2; ++n) {
        const QString suffix = QString::number(n);
        list << large(QStringLiteral("i24_connect") + suffix, connection(true, false, n))
             << large(QStringLiteral("i24_disconnect") + suffix, connection(false, false, n))
             << large(QStringLiteral("i24_server_connect") + suffix, connection(true, true, n))
             << large(QStringLiteral("i24_server_disconnect") + suffix, connection(false, true, n));
    }
    list << large(QStringLiteral("i24_lock"), lock(false))
         << large(QStringLiteral("i24_lock_open"), lock(true))
         << IconSheet::Icon{ QStringLiteral("i16_tick.png"), tick }
         << IconSheet::Icon{ QStringLiteral("i16_cross.png"), cross }
         << IconSheet::Icon{ QStringLiteral("i16_revert.png"), revert };
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    return IconSheet::run(argc, argv, "draw-message-tool-icons", icons());
}
