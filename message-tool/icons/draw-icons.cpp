// Paints the message tool's own icons (the 24 x 24 connection, lock, link
// and disturbance icons, the 16 x 16 verdict and revert marks and the main
// window's commands) and writes them as PNG files into the folder given on
// the command line. The images are committed; run this only to change them:
//     cmake --build <build> --target draw-message-tool-icons
//     QT_QPA_PLATFORM=offscreen <build>/bin/draw-message-tool-icons message-tool/icons
#include "icon-sheet.h"

namespace {

using namespace IconSheet;

const QColor lightGreen(138, 226, 52);
const QColor lightRed(239, 41, 41);
const QColor lightGrey(211, 215, 207);

// A plug seen from the side: body with two pins pointing right, its cable
// leaving to the left; x is the body's left edge.
void plug(QPainter &p, qreal x, qreal y, const QColor &fill)
{
    p.setPen(roundPen(ink));
    p.drawLine(QPointF(x - 4, y), QPointF(x, y));
    edged(p, fill, 160);
    p.drawRoundedRect(QRectF(x, y - 3.5, 5, 7), 1.5, 1.5);
    p.setPen(roundPen(ink, 1.2));
    p.drawLine(QPointF(x + 5.5, y - 2), QPointF(x + 8, y - 2));
    p.drawLine(QPointF(x + 5.5, y + 2), QPointF(x + 8, y + 2));
}

// The socket the plug goes into, open to the left; x is its left edge.
void socket(QPainter &p, qreal x, qreal y, const QColor &fill)
{
    edged(p, fill, 160);
    p.drawRoundedRect(QRectF(x, y - 3.5, 5, 7), 1.5, 1.5);
    p.setPen(roundPen(ink));
    p.drawLine(QPointF(x + 5, y), QPointF(x + 9, y));
}

// A small server box in the lower left corner.
void server(QPainter &p)
{
    p.setPen(roundPen(ink));
    p.setBrush(lightGrey);
    p.drawRect(QRectF(0.5, 14.5, 7, 9));
    p.setPen(roundPen(blue));
    p.drawLine(QPointF(2, 17), QPointF(6, 17));
    p.drawLine(QPointF(2, 19.5), QPointF(6, 19.5));
    p.setPen(roundPen(green));
    p.drawPoint(QPointF(5.5, 22));
}

// The channel number in the upper right corner, or below the plug.
void number(QPainter &p, int n, bool low)
{
    p.setFont(boldFont(10));
    p.setPen(roundPen(blue.darker(130)));
    p.drawText(QRectF(low ? 12 : 15, low ? 13 : 0, 9, 11), Qt::AlignCenter, QString::number(n));
}

Drawing connection(bool connected, bool listening, int n)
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

Drawing lock(bool open)
{
    return [=](QPainter &p) {
        p.setPen(roundPen(grey.darker(120), 2.0));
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
        p.setPen(roundPen(gold.darker(130)));
        p.setBrush(open ? lightGrey : yellow);
        p.drawRoundedRect(QRectF(5.5, 11.5, 13, 10), 1.5, 1.5);
        p.setPen(roundPen(ink, 1.5));
        p.drawLine(QPointF(12, 15), QPointF(12, 18.5));
    };
}

// The i24 icons are drawn on a 24 x 24 grid.
Icon large(const QString &name, const Drawing &draw, bool straightAlpha = false)
{
    return { name + QStringLiteral(".png"), draw, 24, true, straightAlpha };
}

// A green tick: a valid message, Apply.
void tick(QPainter &p)
{
    p.setPen(roundPen(green.darker(130), 3.2));
    p.drawPolyline(QPolygonF({ QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5) }));
    p.setPen(roundPen(lightGreen, 1.4));
    p.drawPolyline(QPolygonF({ QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5) }));
}

// A red cross: an error, Revert, deleting a line.
void cross(QPainter &p)
{
    for (const auto &[w, c] : { std::pair<qreal, QColor>(3.2, red.darker(130)), std::pair<qreal, QColor>(1.4, lightRed) }) {
        p.setPen(roundPen(c, w));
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
    p.setPen(roundPen(blue, 2.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arc);
    edged(p, blue, 130);
    p.drawPath(polygon({ { 1.0, 6.5 }, { 6.0, 2.5 }, { 6.0, 10.5 } }));
}

// The main window's commands, on 16 x 16 unless named i24.

// A small plug going into its socket: the connection settings.
void connectSettings(QPainter &p)
{
    p.setPen(roundPen(ink));
    p.drawLine(QPointF(0.5, 8), QPointF(3.5, 8));
    p.setPen(roundPen(green.darker(160)));
    p.setBrush(lightGreen);
    p.drawRoundedRect(QRectF(3.5, 5, 4, 6), 1, 1);
    p.setPen(roundPen(ink));
    p.drawLine(QPointF(7.5, 6.5), QPointF(9, 6.5));
    p.drawLine(QPointF(7.5, 9.5), QPointF(9, 9.5));
    p.setPen(roundPen(grey.darker(140)));
    p.setBrush(lightGrey);
    p.drawRoundedRect(QRectF(9.5, 4.5, 4, 7), 1, 1);
    p.setPen(roundPen(ink));
    p.drawLine(QPointF(13.5, 8), QPointF(15.5, 8));
}

// A page of trace lines with a mark that tells what is traced.
Drawing traceKind(char kind)
{
    return [=](QPainter &p) {
        p.setPen(roundPen(grey.darker(130)));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(roundPen(grey));
        for (qreal y : { 4.5, 7.5, 10.5 })
            p.drawLine(QPointF(3.5, y), QPointF(6.5, y));
        if (kind == 'r') {
            // Loose bytes: a row of bits.
            p.setPen(roundPen(red, 1.5));
            for (qreal x : { 8.0, 10.0, 12.0 })
                p.drawLine(QPointF(x, 4), QPointF(x, x == 10.0 ? 7 : 12));
        } else if (kind == 'm') {
            // A framed message: its length and tag in a box.
            p.setPen(roundPen(blue));
            p.setBrush(lightBlue);
            p.drawRect(QRectF(7.5, 4.5, 6, 7));
            p.setPen(roundPen(ink));
            p.drawLine(QPointF(9, 8), QPointF(12, 8));
        } else {
            // Named fields: a tree of two levels.
            p.setPen(roundPen(green.darker(130)));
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
Drawing treeRows(bool expand)
{
    return [=](QPainter &p) {
        p.setPen(roundPen(grey.darker(120)));
        p.setBrush(Qt::white);
        for (qreal y : { 1.5, 9.5 }) {
            p.drawRect(QRectF(1.5, y, 5, 5));
            p.drawLine(QPointF(2.8, y + 2.5), QPointF(5.2, y + 2.5));
            if (!expand)
                p.drawLine(QPointF(4, y + 1.3), QPointF(4, y + 3.7));
        }
        p.setPen(roundPen(blue, 1.5));
        p.drawLine(QPointF(8.5, 4), QPointF(14.5, 4));
        p.drawLine(QPointF(8.5, 12), QPointF(14.5, 12));
        if (expand) {
            p.setPen(roundPen(grey));
            p.drawLine(QPointF(4, 6.5), QPointF(4, 8.5));
            p.drawLine(QPointF(10.5, 8), QPointF(14.5, 8));
        }
    };
}

// Two chain links, joined or broken apart.
Drawing chain(bool joined)
{
    return [=](QPainter &p) {
        const qreal gap = joined ? 0 : 2.5;
        p.setBrush(Qt::NoBrush);
        p.setPen(roundPen(joined ? green.darker(120) : grey.darker(120), 2.5));
        p.drawRoundedRect(QRectF(2.5 - gap, 8.5 - gap, 11, 7), 3.5, 3.5);
        p.setPen(roundPen(joined ? green : grey, 2.5));
        p.drawRoundedRect(QRectF(10.5 + gap, 8.5 + gap, 11, 7), 3.5, 3.5);
        if (!joined) {
            p.setPen(roundPen(red, 1.5));
            p.drawLine(QPointF(11, 5), QPointF(12.5, 7.5));
            p.drawLine(QPointF(13, 16.5), QPointF(14.5, 19));
        }
    };
}

// A lightning bolt over a cable: line pulses on channel n.
Drawing disturb(int n)
{
    return [=](QPainter &p) {
        p.setPen(roundPen(ink, 1.5));
        p.drawLine(QPointF(1.5, 19.5), QPointF(22.5, 19.5));
        p.setPen(roundPen(gold.darker(130)));
        p.setBrush(yellow);
        QPainterPath bolt;
        bolt.addPolygon(QPolygonF({ QPointF(13, 1.5), QPointF(5.5, 11.5), QPointF(10.5, 11.5), QPointF(8, 18),
                                    QPointF(16.5, 8), QPointF(11.5, 8), QPointF(13, 1.5) }));
        p.drawPath(bolt);
        p.setFont(boldFont(10, QStringLiteral("Sans")));
        p.setPen(blue);
        p.drawText(QRectF(15, 8, 9, 11), Qt::AlignCenter, QString::number(n));
    };
}

// The tool bar: a strip of buttons with a pencil.
void toolbarEdit(QPainter &p)
{
    p.setPen(roundPen(grey.darker(130)));
    p.setBrush(lightGrey);
    p.drawRect(QRectF(0.5, 2.5, 15, 6));
    p.setBrush(lightBlue);
    for (qreal x : { 2.0, 6.0, 10.0 })
        p.drawRect(QRectF(x, 3.5, 3, 4));
    pencil(p, QPointF(7.8, 15.7));
}

// A closed book, with a pencil when it is edited.
Drawing book(bool edit)
{
    return [=](QPainter &p) {
        edged(p, blue, 140);
        p.drawRoundedRect(QRectF(2.5, 1.5, 10, 13), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(11.5, 2.5, 2, 11));
        p.setPen(roundPen(lightBlue));
        p.drawLine(QPointF(4.5, 1.5), QPointF(4.5, 14.5));
        p.setPen(roundPen(Qt::white));
        p.drawLine(QPointF(6.5, 5), QPointF(10, 5));
        if (edit)
            pencil(p, QPointF(8.3, 15.7));
    };
}

// A ribbon with a notch: one bookmark.
void bookmark(QPainter &p)
{
    p.setPen(roundPen(red.darker(140)));
    p.setBrush(lightRed);
    p.drawPolygon(QPolygonF({ QPointF(4.5, 1.5), QPointF(11.5, 1.5), QPointF(11.5, 14.5), QPointF(8, 11),
                              QPointF(4.5, 14.5) }));
}

// The log page of the shared log icon with a sign in the corner.
Drawing logWith(char sign)
{
    return [=](QPainter &p) {
        p.setPen(roundPen(frameLine));
        p.setBrush(logGround);
        p.drawRect(QRectF(0.5, 0.5, 11, 11));
        p.setPen(roundPen(logText));
        for (qreal y : { 3.5, 6.5 })
            p.drawLine(QPointF(2.5, y), QPointF(9.5, y));
        if (sign == 's') {
            edged(p, red, 140);
            p.drawRect(QRectF(8.5, 8.5, 7, 7));
        } else {
            p.setPen(roundPen(green.darker(140)));
            p.setBrush(lightGreen);
            p.drawPolygon(QPolygonF({ QPointF(8.5, 7.5), QPointF(15.5, 11.5), QPointF(8.5, 15.5) }));
        }
    };
}

void pauseSign(QPainter &p)
{
    edged(p, blue, 140);
    p.drawRoundedRect(QRectF(3.5, 2.5, 3.5, 11), 1, 1);
    p.drawRoundedRect(QRectF(9, 2.5, 3.5, 11), 1, 1);
}

void playSign(QPainter &p)
{
    p.setPen(roundPen(green.darker(140)));
    p.setBrush(lightGreen);
    p.drawPolygon(QPolygonF({ QPointF(3.5, 2), QPointF(13.5, 8), QPointF(3.5, 14) }));
}

// An arrow to the right with the channel's number: send on channel n.
Drawing send(int n)
{
    return [=](QPainter &p) {
        const QColor fill = n == 1 ? lightBlue : QColor(252, 175, 62);
        edged(p, fill, 170);
        p.drawPolygon(QPolygonF({ QPointF(0.5, 4.5), QPointF(8.5, 4.5), QPointF(8.5, 1.5), QPointF(15.5, 8),
                                  QPointF(8.5, 14.5), QPointF(8.5, 11.5), QPointF(0.5, 11.5) }));
        p.setFont(boldFont(8, QStringLiteral("Sans")));
        p.setPen(ink);
        p.drawText(QRectF(1, 4, 8, 8), Qt::AlignCenter, QString::number(n));
    };
}

QList<Icon> icons()
{
    QList<Icon> list;
    for (int n = 1; n <= 2; ++n) {
        const QString suffix = QString::number(n);
        list << large(QStringLiteral("i24_connect") + suffix, connection(true, false, n))
             << large(QStringLiteral("i24_disconnect") + suffix, connection(false, false, n))
             << large(QStringLiteral("i24_server_connect") + suffix, connection(true, true, n))
             << large(QStringLiteral("i24_server_disconnect") + suffix, connection(false, true, n));
    }
    list << large(QStringLiteral("i24_lock"), lock(false))
         << large(QStringLiteral("i24_lock_open"), lock(true))
         << Icon{ QStringLiteral("i16_tick.png"), tick }
         << Icon{ QStringLiteral("i16_cross.png"), cross }
         << Icon{ QStringLiteral("i16_revert.png"), revert };
    for (int n = 1; n <= 2; ++n) {
        const QString suffix = QString::number(n);
        // Painted as their committed images were.
        list << large(QStringLiteral("i24_disturb") + suffix, disturb(n), true)
             << Icon{ QStringLiteral("i16_send") + suffix + QStringLiteral(".png"), send(n) };
    }
    list << large(QStringLiteral("i24_link_on"), chain(true)) << large(QStringLiteral("i24_link_break"), chain(false));
    const QList<QPair<const char *, Drawing>> small = {
        { "i16_connect", connectSettings },      { "i16_trace_raw", traceKind('r') },
        { "i16_trace_msg", traceKind('m') },     { "i16_trace_lut", traceKind('l') },
        { "i16_expand_all", treeRows(true) },    { "i16_collapse_all", treeRows(false) },
        { "i16_toolbar_edit", toolbarEdit },     { "i16_book", book(false) },
        { "i16_book_edit", book(true) },         { "i16_bookmark", bookmark },
        { "i16_log_stop", logWith('s') },        { "i16_log_play", logWith('p') },
        { "i16_pause", pauseSign },              { "i16_play", playSign },
    };
    for (const auto &icon : small)
        list << Icon{ QLatin1String(icon.first) + QStringLiteral(".png"), icon.second };
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    return IconSheet::run(argc, argv, "draw-message-tool-icons", icons());
}
