// Draws kzmgr's 16x16 icons into the folder given on the command line:
//   cmake --build <build> --target draw-manager-icons
//   QT_QPA_PLATFORM=offscreen <build>/bin/draw-manager-icons manager/icons
// The PNG files are committed; run this again after changing a drawing.
#include "icon-sheet.h"

namespace {

using namespace IconSheet;

const QColor machineLine(0x40, 0x48, 0x58);
const QColor paleBlue(0xe8, 0xf2, 0xff);

// A small round badge in the lower right corner.
void badge(QPainter &p, const QColor &fill, const QColor &line)
{
    p.setPen(QPen(line, 1.0));
    p.setBrush(fill);
    p.drawEllipse(QPointF(11.5, 11.5), 4.0, 4.0);
}

void plusBadge(QPainter &p)
{
    badge(p, greenFill, greenLine);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(9.2, 11.5), QPointF(13.8, 11.5));
    p.drawLine(QPointF(11.5, 9.2), QPointF(11.5, 13.8));
}

void minusBadge(QPainter &p)
{
    badge(p, redFill, redLine);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(9.2, 11.5), QPointF(13.8, 11.5));
}

// The small pencil over the lower right corner: editing.
void pencilBadge(QPainter &p)
{
    pencil(p, QPointF(8.3, 15.7));
}

void application(QPainter &p)
{
    p.setPen(QPen(frameLine, 1.0));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 1.5, 13.0, 11.0));
    p.setPen(Qt::NoPen);
    p.setBrush(blueFill);
    p.drawRect(QRectF(1.0, 2.0, 12.0, 3.0));
    p.setBrush(QColor(0xd0, 0xd8, 0xe4));
    p.drawRect(QRectF(2.0, 6.0, 5.0, 1.0));
    p.drawRect(QRectF(2.0, 8.0, 4.0, 1.0));
}

void help(QPainter &p)
{
    blueDisc(p);
    // The question mark: a hook, a short stem and a dot.
    QPainterPath hook;
    hook.moveTo(5.6, 6.2);
    hook.cubicTo(5.6, 3.6, 10.4, 3.6, 10.4, 6.0);
    hook.cubicTo(10.4, 7.6, 8.0, 7.8, 8.0, 9.6);
    p.setPen(roundPen(Qt::white, 1.9));
    p.setBrush(Qt::NoBrush);
    p.drawPath(hook);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(8.0, 12.2), 1.2, 1.2);
}

// A globe: the languages of the world.
void globe(QPainter &p)
{
    const QPointF centre(7.0, 7.0);
    p.setPen(QPen(blueLine, 1.0));
    p.setBrush(QColor(0x4c, 0x94, 0xdc));
    p.drawEllipse(centre, 6.0, 6.0);
    p.setPen(QPen(paleBlue, 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 2.6, 6.0);
    p.drawLine(QPointF(1.0, 7.0), QPointF(13.0, 7.0));
    p.drawLine(QPointF(7.0, 1.0), QPointF(7.0, 13.0));
    p.drawLine(QPointF(2.2, 4.0), QPointF(11.8, 4.0));
    p.drawLine(QPointF(2.2, 10.0), QPointF(11.8, 10.0));
}

// A hammer: making the firmware.
void build(QPainter &p)
{
    p.setPen(QPen(QColor(0x6a, 0x40, 0x18), 1.0));
    p.setBrush(QColor(0xc0, 0x80, 0x40));
    p.drawPath(polygon({ { 6.2, 7.0 }, { 8.0, 8.8 }, { 2.8, 14.8 }, { 1.2, 13.2 } }));
    p.setPen(QPen(machineLine, 1.0));
    p.setBrush(QColor(0x90, 0x9c, 0xb0));
    p.drawPath(polygon({ { 5.0, 4.6 }, { 9.6, 0.8 }, { 15.2, 6.4 }, { 11.4, 11.0 } }));
}

// Two arrows chasing each other round a circle: everything again.
void rebuild(QPainter &p)
{
    p.setPen(QPen(blueLine, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(2.5, 2.5, 11.0, 11.0);
    p.drawArc(ring, 20 * 16, 140 * 16);
    p.drawArc(ring, 200 * 16, 140 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(blueFill);
    p.drawPath(polygon({ { 1.0, 6.0 }, { 6.0, 6.0 }, { 3.5, 9.5 } }));
    p.drawPath(polygon({ { 15.0, 10.0 }, { 10.0, 10.0 }, { 12.5, 6.5 } }));
}

// A green arrow head: start the devices again.
void start(QPainter &p)
{
    p.setPen(QPen(greenLine, 1.0));
    p.setBrush(greenFill);
    p.drawPath(polygon({ { 3.5, 1.5 }, { 14.0, 8.0 }, { 3.5, 14.5 } }));
}

// A speech bubble with a letter: translating the texts.
void linguist(QPainter &p)
{
    p.setPen(QPen(blueLine, 1.0));
    p.setBrush(paleBlue);
    QPainterPath bubble;
    bubble.addRoundedRect(QRectF(0.5, 1.5, 15.0, 10.0), 3.0, 3.0);
    bubble.addPolygon(QPolygonF(QVector<QPointF>{ { 3.5, 11.0 }, { 3.0, 15.0 }, { 7.5, 11.0 } }));
    p.drawPath(bubble.simplified());
    p.setPen(roundPen(blueFill, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF(QVector<QPointF>{ { 4.5, 9.5 }, { 8.0, 3.0 }, { 11.5, 9.5 } }));
    p.drawLine(QPointF(6.0, 7.2), QPointF(10.0, 7.2));
}

void applicationGo(QPainter &p)
{
    application(p);
    badge(p, greenFill, greenLine);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPath(polygon({ { 10.2, 9.4 }, { 13.8, 11.5 }, { 10.2, 13.6 } }));
}

// A pencil across the whole square.
void edit(QPainter &p)
{
    p.setPen(QPen(pencilLine, 1.0));
    p.setBrush(pencilFill);
    p.drawPath(polygon({ { 12.0, 1.5 }, { 14.5, 4.0 }, { 5.0, 13.5 }, { 1.5, 14.5 }, { 2.5, 11.0 } }));
    p.setBrush(QColor(0xe0, 0x70, 0x70));
    p.drawPath(polygon({ { 12.0, 1.5 }, { 14.5, 4.0 }, { 13.0, 5.5 }, { 10.5, 3.0 } }));
}

// A parcel tied with string: an SDK archive.
void package(QPainter &p)
{
    p.setPen(QPen(QColor(0x7a, 0x54, 0x20), 1.0));
    p.setBrush(QColor(0xd8, 0xa8, 0x60));
    p.drawRect(QRectF(1.5, 3.5, 11.0, 9.0));
    p.drawLine(QPointF(7.0, 3.5), QPointF(7.0, 12.5));
    p.drawLine(QPointF(1.5, 7.5), QPointF(12.5, 7.5));
}

// A globe with a broom stroke: unused translations swept out.
void languageClear(QPainter &p)
{
    globe(p);
    badge(p, QColor(0xf0, 0xd0, 0x60), QColor(0x8a, 0x6a, 0x10));
    p.setPen(QPen(QColor(0x8a, 0x6a, 0x10), 1.2));
    for (const qreal x : {10.0, 11.5, 13.0})
        p.drawLine(QPointF(x, 9.5), QPointF(x - 0.5, 13.5));
}

// A server box with a green chip: the firmware server.
void serverFirmware(QPainter &p)
{
    p.setPen(QPen(machineLine, 1.0));
    p.setBrush(QColor(0xa8, 0xb4, 0xc4));
    p.drawRect(QRectF(3.5, 0.5, 9.0, 15.0));
    for (const qreal y : {3.5, 6.5})
        p.drawLine(QPointF(5.0, y), QPointF(11.0, y));
    p.setPen(QPen(greenLine, 1.0));
    p.setBrush(greenFill);
    p.drawRect(QRectF(5.5, 9.5, 5.0, 4.0));
}

} // namespace

int main(int argc, char **argv)
{
    return IconSheet::run(argc, argv, "draw-manager-icons", {
        { "i16_application.png", application },
        { "i16_application_add.png", layered(application, plusBadge) },
        { "i16_application_edit.png", layered(application, pencilBadge) },
        { "i16_application_go.png", applicationGo },
        { "i16_build.png", build },
        { "i16_edit.png", edit },
        { "i16_help.png", help },
        { "i16_language_add.png", layered(globe, plusBadge) },
        { "i16_language_clear.png", languageClear },
        { "i16_language_edit.png", layered(globe, pencilBadge) },
        { "i16_language_remove.png", layered(globe, minusBadge) },
        { "i16_linguist.png", linguist },
        { "i16_package_add.png", layered(package, plusBadge) },
        { "i16_rebuild.png", rebuild },
        { "i16_server_firmware.png", serverFirmware },
        { "i16_start.png", start },
    });
}
