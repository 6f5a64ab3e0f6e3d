// Paints the message tool's own icons (the 24 x 24 connection, lock, link
// and disturbance icons, the 16 x 16 verdict and revert marks and the main
// window's commands) and writes them as PNG files into the folder given on
// the command line. The images are committed; run this only to change them:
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

// The main window's commands, on 16 x 16 unless named i24.

// A small plug going into its socket: the connection settings.
void connectSettings(QPainter &p)
{
    p.setPen(pen(ink));
    p.drawLine(QPointF(0.5, 8), QPointF(3.5, 8));
    p.setPen(pen(green.darker(160)));
    p.setBrush(lightGreen);
    p.drawRoundedRect(QRectF(3.5, 5, 4, 6), 1, 1);
    p.setPen(pen(ink));
    p.drawLine(QPointF(7.5, 6.5), QPointF(9, 6.5));
    p.drawLine(QPointF(7.5, 9.5), QPointF(9, 9.5));
    p.setPen(pen(grey.darker(140)));
    p.setBrush(lightGrey);
    p.drawRoundedRect(QRectF(9.5, 4.5, 4, 7), 1, 1);
    p.setPen(pen(ink));
    p.drawLine(QPointF(13.5, 8), QPointF(15.5, 8));
}

// A page of trace lines with a mark that tells what is traced.
Draw traceKind(char kind)
{
    return [=](QPainter &p) {
        p.setPen(pen(grey.darker(130)));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(pen(grey));
        for (qreal y : { 4.5, 7.5, 10.5 })
            p.drawLine(QPointF(3.5, y), QPointF(6.5, y));
        if (kind == 'r') {
            // Loose bytes: a row of bits.
            p.setPen(pen(red, 1.5));
            for (qreal x : { 8.0, 10.0, 12.0 })
                p.drawLine(QPointF(x, 4), QPointF(x, x == 10.0 ? 7 : 12));
        } else if (kind == 'm') {
            // A framed message: its length and tag in a box.
            p.setPen(pen(blue));
            p.setBrush(QColor(114, 159, 207));
            p.drawRect(QRectF(7.5, 4.5, 6, 7));
            p.setPen(pen(ink));
            p.drawLine(QPointF(9, 8), QPointF(12, 8));
        } else {
            // Named fields: a tree of two levels.
            p.setPen(pen(green.darker(130)));
            p.drawLine(QPointF(8.5, 4), QPointF(8.5, 11.5));
            p.drawLine(QPointF(8.5, 8), QPointF(11, 8));
            p.drawLine(QPointF(8.5, 11.5), QPointF(11, 11.5));
            p.setBrush(lightGreen);
            p.drawEllipse(QRectF(7, 2.5, 3, 3));
            p.drawEllipse(QRectF(11, 6.5, 3, 3));
            p.drawEllipse(QRectF(11, 10, 3, 3));
        }
    };
}

// Rows of a tree, shown open (expanded) or closed.
Draw treeRows(bool expand)
{
    return [=](QPainter &p) {
        p.setPen(pen(grey.darker(120)));
        p.setBrush(Qt::white);
        for (qreal y : { 1.5, 9.5 }) {
            p.drawRect(QRectF(1.5, y, 5, 5));
            p.drawLine(QPointF(2.8, y + 2.5), QPointF(5.2, y + 2.5));
            if (!expand)
                p.drawLine(QPointF(4, y + 1.3), QPointF(4, y + 3.7));
        }
        p.setPen(pen(blue, 1.5));
        p.drawLine(QPointF(8.5, 4), QPointF(14.5, 4));
        p.drawLine(QPointF(8.5, 12), QPointF(14.5, 12));
        if (expand) {
            p.setPen(pen(grey));
            p.drawLine(QPointF(4, 6.5), QPointF(4, 8.5));
            p.drawLine(QPointF(10.5, 8), QPointF(14.5, 8));
        }
    };
}

// Two chain links, joined or broken apart.
Draw chain(bool joined)
{
    return [=](QPainter &p) {
        const qreal gap = joined ? 0 : 2.5;
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(joined ? green.darker(120) : grey.darker(120), 2.5));
        p.drawRoundedRect(QRectF(2.5 - gap, 8.5 - gap, 11, 7), 3.5, 3.5);
        p.setPen(pen(joined ? green : grey, 2.5));
        p.drawRoundedRect(QRectF(10.5 + gap, 8.5 + gap, 11, 7), 3.5, 3.5);
        if (!joined) {
            p.setPen(pen(red, 1.5));
            p.drawLine(QPointF(11, 5), QPointF(12.5, 7.5));
            p.drawLine(QPointF(13, 16.5), QPointF(14.5, 19));
        }
    };
}

// A lightning bolt over a cable: line pulses on channel n.
Draw disturb(int n)
{
    return [=](QPainter &p) {
        p.setPen(pen(ink, 1.5));
        p.drawLine(QPointF(1.5, 19.5), QPointF(22.5, 19.5));
        p.setPen(pen(gold.darker(130)));
        p.setBrush(yellow);
        QPainterPath bolt;
        bolt.addPolygon(QPolygonF({ QPointF(13, 1.5), QPointF(5.5, 11.5), QPointF(10.5, 11.5), QPointF(8, 18),
                                    QPointF(16.5, 8), QPointF(11.5, 8), QPointF(13, 1.5) }));
        p.drawPath(bolt);
        QFont f(QStringLiteral("Sans"));
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(blue);
        p.drawText(QRectF(15, 8, 9, 11), Qt::AlignCenter, QString::number(n));
    };
}

// A pencil lying from the upper right to the lower left, its tip at (x, y).
void pencil(QPainter &p, qreal x, qreal y)
{
    p.setPen(pen(QColor(112, 72, 16), 0.8));
    p.setBrush(QColor(244, 168, 48));
    p.drawPolygon(QPolygonF({ QPointF(x + 6.5, y - 7.5), QPointF(x + 7.5, y - 6.5), QPointF(x + 1.7, y - 0.7),
                              QPointF(x, y), QPointF(x + 0.7, y - 1.7) }));
}

// The tool bar: a strip of buttons with a pencil.
void toolbarEdit(QPainter &p)
{
    p.setPen(pen(grey.darker(130)));
    p.setBrush(lightGrey);
    p.drawRect(QRectF(0.5, 2.5, 15, 6));
    p.setBrush(QColor(114, 159, 207));
    for (qreal x : { 2.0, 6.0, 10.0 })
        p.drawRect(QRectF(x, 3.5, 3, 4));
    pencil(p, 7.8, 15.7);
}

// A closed book, with a pencil when it is edited.
Draw book(bool edit)
{
    return [=](QPainter &p) {
        p.setPen(pen(blue.darker(140)));
        p.setBrush(blue);
        p.drawRoundedRect(QRectF(2.5, 1.5, 10, 13), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(11.5, 2.5, 2, 11));
        p.setPen(pen(QColor(114, 159, 207)));
        p.drawLine(QPointF(4.5, 1.5), QPointF(4.5, 14.5));
        p.setPen(pen(Qt::white));
        p.drawLine(QPointF(6.5, 5), QPointF(10, 5));
        if (edit)
            pencil(p, 8.3, 15.7);
    };
}

// A ribbon with a notch: one bookmark.
void bookmark(QPainter &p)
{
    p.setPen(pen(red.darker(140)));
    p.setBrush(lightRed);
    p.drawPolygon(QPolygonF({ QPointF(4.5, 1.5), QPointF(11.5, 1.5), QPointF(11.5, 14.5), QPointF(8, 11),
                              QPointF(4.5, 14.5) }));
}

// The log page of the shared log icon with a sign in the corner.
Draw logWith(char sign)
{
    return [=](QPainter &p) {
        p.setPen(pen(QColor(0x50, 0x58, 0x68)));
        p.setBrush(QColor(0x20, 0x24, 0x2c));
        p.drawRect(QRectF(0.5, 0.5, 11, 11));
        p.setPen(pen(QColor(0xc8, 0xd0, 0xd8)));
        for (qreal y : { 3.5, 6.5 })
            p.drawLine(QPointF(2.5, y), QPointF(9.5, y));
        if (sign == 's') {
            p.setPen(pen(red.darker(140)));
            p.setBrush(red);
            p.drawRect(QRectF(8.5, 8.5, 7, 7));
        } else {
            p.setPen(pen(green.darker(140)));
            p.setBrush(lightGreen);
            p.drawPolygon(QPolygonF({ QPointF(8.5, 7.5), QPointF(15.5, 11.5), QPointF(8.5, 15.5) }));
        }
    };
}

void pauseSign(QPainter &p)
{
    p.setPen(pen(blue.darker(140)));
    p.setBrush(blue);
    p.drawRoundedRect(QRectF(3.5, 2.5, 3.5, 11), 1, 1);
    p.drawRoundedRect(QRectF(9, 2.5, 3.5, 11), 1, 1);
}

void playSign(QPainter &p)
{
    p.setPen(pen(green.darker(140)));
    p.setBrush(lightGreen);
    p.drawPolygon(QPolygonF({ QPointF(3.5, 2), QPointF(13.5, 8), QPointF(3.5, 14) }));
}

// An arrow to the right with the channel's number: send on channel n.
Draw send(int n)
{
    return [=](QPainter &p) {
        const QColor fill = n == 1 ? QColor(114, 159, 207) : QColor(252, 175, 62);
        p.setPen(pen(fill.darker(170)));
        p.setBrush(fill);
        p.drawPolygon(QPolygonF({ QPointF(0.5, 4.5), QPointF(8.5, 4.5), QPointF(8.5, 1.5), QPointF(15.5, 8),
                                  QPointF(8.5, 14.5), QPointF(8.5, 11.5), QPointF(0.5, 11.5) }));
        QFont f(QStringLiteral("Sans"));
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(1, 4, 8, 8), Qt::AlignCenter, QString::number(n));
    };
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
    for (int n = 1; n <= 2; ++n) {
        const QString suffix = QString::number(n);
        list << large(QStringLiteral("i24_disturb") + suffix, disturb(n))
             << IconSheet::Icon{ QStringLiteral("i16_send") + suffix + QStringLiteral(".png"), send(n) };
    }
    list << large(QStringLiteral("i24_link_on"), chain(true)) << large(QStringLiteral("i24_link_break"), chain(false));
    const QList<QPair<const char *, Draw>> small = {
        { "i16_connect", connectSettings },      { "i16_trace_raw", traceKind('r') },
        { "i16_trace_msg", traceKind('m') },     { "i16_trace_lut", traceKind('l') },
        { "i16_expand_all", treeRows(true) },    { "i16_collapse_all", treeRows(false) },
        { "i16_toolbar_edit", toolbarEdit },     { "i16_book", book(false) },
        { "i16_book_edit", book(true) },         { "i16_bookmark", bookmark },
        { "i16_log_stop", logWith('s') },        { "i16_log_play", logWith('p') },
        { "i16_pause", pauseSign },              { "i16_play", playSign },
    };
    for (const auto &icon : small)
        list << IconSheet::Icon{ QLatin1String(icon.first) + QStringLiteral(".png"), icon.second };
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    return IconSheet::run(argc, argv, "draw-message-tool-icons", icons());
}
