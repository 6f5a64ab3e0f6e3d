// Paints the 16 x 16 icons that several libraries show (the value types, the
// folders, adding and removal, up and down, the window commands) and writes
// them as PNG files into the folder given on the command line. The images are
// committed; run this only to change them:
//     cmake --build <build> --target draw-support-icons
//     QT_QPA_PLATFORM=offscreen <build>/bin/draw-support-icons support/icons
#include "icon-sheet.h"

namespace {

// A tone used only in this file, for the enum plate.
const QColor plum(130, 70, 130);

using namespace IconSheet;

// A wide plate with a short label: the value type icons.
Drawing valueType(const QColor &fill, const QString &label, int pixels = 8)
{
    // Every value type plate shares one 15 x 11 tile with corner radius 3 and an outline darkened
    // by factor 160. Only the colour, the label and its pixel size vary; the data icon passes 7.
    return [=](QPainter &p) { plate(p, QRectF(0.5, 2.5, 15, 11), 3, fill, 160, label, pixels); };
}

// A calendar page: a steel-edged paper rectangle with a 3-pixel brick band across its top and a
// grid of dots below it.
void calendarSheet(QPainter &p, const QRectF &r)
{
    p.setPen(roundPen(steel));
    p.setBrush(paper);
    p.drawRect(r);
    p.setBrush(brick);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 3));
    p.setPen(roundPen(steel));
    // Dots start 5 below the top and 2 in from the left, and stop more than 1 short of the bottom
    // and right. For the date icon's rectangle at 1.5,2.5, 13 x 12, that gives rows 7.5, 10.0 and
    // 12.5 and columns 3.5, 6.5, 9.5 and 12.5.
    for (qreal y = r.top() + 5; y < r.bottom() - 1; y += 2.5)
        for (qreal x = r.left() + 2; x < r.right() - 1; x += 3)
            p.drawPoint(QPointF(x, y));
}

// A paper dial of the given radius around c, with a longer hand pointing up (0.7 of the radius,
// negative y) and a shorter hand pointing right (0.55).
void clockFace(QPainter &p, const QPointF &c, qreal radius)
{
    p.setPen(roundPen(indigo.darker(130)));
    p.setBrush(paper);
    p.drawEllipse(c, radius, radius);
    p.setPen(roundPen(ink, 1.2));
    p.drawLine(c, c + QPointF(0, -radius * 0.7));
    p.drawLine(c, c + QPointF(radius * 0.55, 0));
}

// The folder's body, its lighter crease or flap, and its outline.
const QColor folderFill(0xf0, 0xc0, 0x50);
const QColor folderLight(0xfa, 0xdc, 0x84);
const QColor folderLine(0x9a, 0x6a, 0x10);

// The qualified name reaches IconSheet's path builder, which this function of the same name would
// otherwise hide.
void folderBack(QPainter &p)
{
    p.setPen(QPen(folderLine, 1.0));
    p.setBrush(folderFill);
    p.drawPath(IconSheet::folderBack());
}

void folderClosed(QPainter &p)
{
    folderBack(p);
    p.setPen(QPen(folderLight, 1.0));
    p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
}

void folderOpen(QPainter &p)
{
    folderBack(p);
    // The front flap, tilted open.
    p.setPen(QPen(folderLine, 1.0));
    p.setBrush(folderLight);
    // The flap's top edge reaches 15.5, past the back's right edge at 14.5, so the open front
    // leans out to the right.
    p.drawPath(IconSheet::polygon({ { 3.5, 7.5 }, { 15.5, 7.5 }, { 13.0, 13.5 }, { 1.5, 13.5 } }));
}

// A round button with a plus or a minus: adding and removal.
void plusMinus(QPainter &p, bool plus, const QColor &c)
{
    edged(p, c, 140);
    p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    p.setPen(roundPen(Qt::white, 2));
    p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
    // Both buttons share the disc and the horizontal bar; only plus adds the vertical bar, which
    // crosses it at the centre 8,8.
    if (plus)
        p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
}

// A sheet of paper with lines of text: a message log.
void messageLog(QPainter &p)
{
    p.setPen(QPen(frameLine, 1.0));
    p.setBrush(logGround);
    p.drawRect(QRectF(1.5, 1.5, 13.0, 13.0));
    p.setPen(QPen(logText, 1.0));
    // The lines at 4.5 and 7.5 run to 12.5, and the last one at 10.5 stops at 9.5, a shorter final
    // line of text.
    for (const qreal y : {4.5, 7.5, 10.5})
        p.drawLine(QPointF(3.5, y), QPointF(y < 10 ? 12.5 : 9.5, y));
    p.setPen(QPen(greenFill, 1.0));
    p.drawLine(QPointF(3.5, 12.5), QPointF(5.5, 12.5));
}

// The window commands that several programs show: saving, leaving and the
// clipboard, in the colours of the definition editor, which showed them first.
namespace commands {

// The disk shared by save and save as: a blue body with an ivory rectangle at its top and a light
// blue one at its bottom.
void disk(QPainter &p)
{
    edged(p, blue, 140);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.setBrush(ivory);
    p.drawRect(QRectF(4, 1.5, 8, 5));
    p.setBrush(lightBlue);
    p.drawRect(QRectF(4, 9.5, 8, 5));
}

void scissors(QPainter &p)
{
    p.setPen(roundPen(grey, 1.4));
    p.drawLine(QPointF(4, 1.5), QPointF(11, 10));
    p.drawLine(QPointF(12, 1.5), QPointF(5, 10));
    p.setPen(roundPen(red, 1.4));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(2, 10, 4, 4));
    p.drawEllipse(QRectF(10, 10, 4, 4));
}

void save(QPainter &p)
{
    disk(p);
}

void saveAs(QPainter &p)
{
    // Save as is the same disk with an orange stroke across its lower right corner.
    disk(p);
    p.setPen(roundPen(orange, 2));
    p.drawLine(QPointF(9, 14), QPointF(15, 8));
}

void leave(QPainter &p)
{
    p.setPen(roundPen(slate));
    p.setBrush(wood);
    p.drawRect(QRectF(2.5, 1.5, 8, 13));
    p.setPen(roundPen(red, 2));
    p.drawLine(QPointF(7, 8), QPointF(14, 8));
    p.drawLine(QPointF(11.5, 5.5), QPointF(14, 8));
    p.drawLine(QPointF(11.5, 10.5), QPointF(14, 8));
}

void cut(QPainter &p)
{
    scissors(p);
}

// The second sheet is drawn after the first and covers it, and the text lines fall on this front
// sheet only.
void copyPages(QPainter &p)
{
    sheet(p, QRectF(1.5, 1.5, 9, 10));
    sheet(p, QRectF(5.5, 4.5, 9, 10));
    lines(p, 7.5, 12.5, 8, 3, grey);
}

// A wooden board with a grey clip across its top edge and a sheet lying over its lower right.
void paste(QPainter &p)
{
    p.setPen(roundPen(darkWood));
    p.setBrush(wood);
    p.drawRoundedRect(QRectF(1.5, 2.5, 11, 12), 1.5, 1.5);
    p.setBrush(grey);
    p.drawRect(QRectF(4.5, 1.5, 5, 3));
    sheet(p, QRectF(6.5, 6.5, 8, 8));
}

void font(QPainter &p)
{
    p.setFont(boldFont(15, QStringLiteral("DejaVu Serif")));
    p.setPen(slate);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("A"));
}

} // namespace commands

const QList<IconSheet::Icon> &icons()
{
    // Built on the first call and kept from then on. Entries rely on the Icon defaults, size 16
    // and a drawing scaled to it, unless they set them.
    static const QList<IconSheet::Icon> list = {
        { "i16_data.png", valueType(steel, "01", 7) },
        { "i16_int.png", valueType(indigo, "\u00b1") },
        { "i16_uint.png", valueType(teal, "N") },
        { "i16_enum.png", valueType(plum, "#") },
        { "i16_string.png", valueType(olive, "ab") },
        { "i16_bool.png", [](QPainter &p) {
             p.setPen(roundPen(olive.darker(150)));
             p.setBrush(paper);
             p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
             p.setPen(roundPen(olive.darker(120), 2));
             p.drawPolyline(QPolygonF({ QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12, 4.5) }));
         } },
        { "i16_date.png", [](QPainter &p) { calendarSheet(p, QRectF(1.5, 2.5, 13, 12)); } },
        { "i16_time.png", [](QPainter &p) { clockFace(p, QPointF(8, 8), 6.5); } },
        { "i16_datetime.png", [](QPainter &p) {
             // A smaller calendar in the upper left, then a clock drawn after it, so that the
             // clock covers the calendar's lower right corner.
             calendarSheet(p, QRectF(0.5, 0.5, 11, 11));
             clockFace(p, QPointF(10.5, 10.5), 4.8);
         } },
        { "i16_network.png", [](QPainter &p) {
             // Three teal boxes, one above and two below, joined through a horizontal bar at y 8.
             p.setPen(roundPen(teal.darker(150)));
             p.setBrush(teal);
             p.drawRect(QRectF(5.5, 1.5, 5, 4));
             p.drawRect(QRectF(0.5, 10.5, 5, 4));
             p.drawRect(QRectF(10.5, 10.5, 5, 4));
             p.setPen(roundPen(ink));
             p.drawLine(QPointF(8, 5.5), QPointF(8, 8));
             p.drawLine(QPointF(3, 8), QPointF(13, 8));
             p.drawLine(QPointF(3, 8), QPointF(3, 10.5));
             p.drawLine(QPointF(13, 8), QPointF(13, 10.5));
         } },
        { "i16_folder.png", folderClosed },
        { "i16_folder_open.png", folderOpen },
        { "i16_empty.png", [](QPainter &) {} },
        { "i16_save.png", commands::save },
        { "i16_save_as.png", commands::saveAs },
        { "i16_exit.png", commands::leave },
        { "i16_cut.png", commands::cut },
        { "i16_copy.png", commands::copyPages },
        { "i16_paste.png", commands::paste },
        // Painted as its committed image was.
        { "i16_font.png", commands::font, 16, false, true },
        { "i16_add.png", [](QPainter &p) { plusMinus(p, true, green); } },
        { "i16_remove.png", [](QPainter &p) { plusMinus(p, false, red); } },
        { "i16_up.png", [](QPainter &p) { arrow(p, 0); } },
        { "i16_down.png", [](QPainter &p) { arrow(p, 180); } },
        { "i16_log.png", messageLog },
        { "i16_information.png", [](QPainter &p) {
             // A white "i" on a blue disc.
             blueDisc(p);
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             p.drawEllipse(QPointF(8.0, 4.6), 1.3, 1.3);
             p.drawRoundedRect(QRectF(6.8, 6.8, 2.4, 6.0), 0.6, 0.6);
         } },
        { "i16_application_close.png", [](QPainter &p) {
             // A window with a red closing badge.
             p.setPen(roundPen(steel));
             p.setBrush(paper);
             p.drawRect(QRectF(0.5, 1.5, 15, 13));
             p.setBrush(indigo);
             p.drawRect(QRectF(0.5, 1.5, 15, 3));
             cornerBadge(p, signalRed);
             p.setPen(roundPen(Qt::white, 1.3));
             p.drawLine(QPointF(10.5, 10.5), QPointF(13.5, 13.5));
             p.drawLine(QPointF(13.5, 10.5), QPointF(10.5, 13.5));
         } },
    };
    return list;
}

} // namespace

// Writes every icon of the list into the folder named in argv[1]; the exit code is the one
// IconSheet::run returns.
int main(int argc, char **argv)
{
    return IconSheet::run(argc, argv, "draw-support-icons", icons());
}
