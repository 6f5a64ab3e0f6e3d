// Paints the editor's own 16 x 16 icons (the value types and folders come
// from the support library's icons) and writes them as PNG files into the
// folder given on the command line. The images are committed; run this only
// to change them:
//     cmake --build <build> --target draw-editor-icons
//     QT_QPA_PLATFORM=offscreen <build>/bin/draw-editor-icons mtd16-editor/icons
#include "icon-sheet.h"

#include <QFont>

namespace {

const QColor ink(40, 40, 48);
const QColor blue(52, 101, 164);
const QColor lightBlue(114, 159, 207);
const QColor green(78, 154, 6);
const QColor lightGreen(138, 226, 52);
const QColor red(204, 0, 0);
const QColor orange(245, 121, 0);
const QColor yellow(252, 233, 79);
const QColor purple(117, 80, 123);
const QColor grey(136, 138, 133);
const QColor paper(250, 250, 245);

using Draw = IconSheet::Drawing;
using IconSheet::roundPen;

// A framed tile with one or two letters: the data type icons.
Draw badge(const QColor &fill, const QString &text, int pixelSize = 9)
{
    return [=](QPainter &p) {
        p.setPen(roundPen(fill.darker(150)));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2.5, 2.5);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(pixelSize);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(1, 1, 14, 14), Qt::AlignCenter, text);
    };
}

void arrow(QPainter &p, bool forward, const QColor &c)
{
    p.setPen(roundPen(c, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    if (forward) {
        arc.moveTo(3, 12);
        arc.cubicTo(2, 5, 9, 3, 12, 7);
    } else {
        arc.moveTo(13, 12);
        arc.cubicTo(14, 5, 7, 3, 4, 7);
    }
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    QPolygonF head;
    if (forward)
        head << QPointF(14.5, 4) << QPointF(14.5, 10) << QPointF(8.5, 9);
    else
        head << QPointF(1.5, 4) << QPointF(1.5, 10) << QPointF(7.5, 9);
    p.drawPolygon(head);
}

void bullet(QPainter &p, const QPointF &c, qreal r, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, r, r);
}

QList<IconSheet::Icon> icons()
{
    QList<IconSheet::Icon> list;
    auto add = [&list](const char *name, Draw d) { list.append({ QLatin1String(name) + QLatin1String(".png"), d }); };

    // Kinds of tag codes (the value types are the support library's).
    add("i16_list_bullets", [](QPainter &p) {
        for (int i = 0; i < 3; ++i) {
            bullet(p, QPointF(3, 3.5 + 4.5 * i), 1.6, blue);
            IconSheet::lines(p, 6, 14.5, 3.5 + 4.5 * i, 1, ink);
        }
    });
    add("i16_list", [](QPainter &p) {
        IconSheet::sheet(p, QRectF(2.5, 1.5, 11, 13), grey, paper);
        IconSheet::lines(p, 4.5, 11.5, 5, 4, blue);
    });
    add("i16_question", badge(orange, QStringLiteral("?"), 11));
    add("i16_answer", badge(green, QStringLiteral("!"), 11));
    add("i16_message", [](QPainter &p) {
        p.setPen(roundPen(blue.darker(140)));
        p.setBrush(paper);
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        p.drawLine(QPointF(1.5, 3.5), QPointF(8, 9));
        p.drawLine(QPointF(14.5, 3.5), QPointF(8, 9));
    });
    add("i16_point", [](QPainter &p) {
        p.setPen(roundPen(grey));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawLine(QPointF(8, 1.5), QPointF(8, 14.5));
        bullet(p, QPointF(8, 8), 2.6, red);
    });
    add("i16_rect", [](QPainter &p) {
        p.setPen(roundPen(blue.darker(140)));
        p.setBrush(lightBlue);
        p.drawRect(QRectF(2.5, 4.5, 11, 7));
    });
    add("i16_size", [](QPainter &p) {
        p.setPen(roundPen(ink));
        p.drawLine(QPointF(2, 13.5), QPointF(14, 13.5));
        p.drawLine(QPointF(2.5, 2), QPointF(2.5, 14));
        p.setPen(roundPen(orange, 1.5));
        p.drawLine(QPointF(4.5, 11.5), QPointF(13, 3));
        p.drawLine(QPointF(13, 3), QPointF(9, 3));
        p.drawLine(QPointF(13, 3), QPointF(13, 7));
    });

    // Entries of the tree.
    add("i16_tiny_bullet", [](QPainter &p) { bullet(p, QPointF(8, 8), 2, ink); });

    // Actions of the window (adding, the clipboard, saving and leaving are
    // the support library's).
    add("i16_bomb", [](QPainter &p) {
        bullet(p, QPointF(7, 10), 5, ink);
        bullet(p, QPointF(5.5, 8.5), 1.2, grey);
        p.setPen(roundPen(QColor(143, 89, 2), 1.2));
        p.drawLine(QPointF(10, 6), QPointF(12, 3.5));
        bullet(p, QPointF(13, 2.5), 1.8, orange);
        bullet(p, QPointF(13, 2.5), 0.9, yellow);
    });
    add("i16_header", [](QPainter &p) {
        IconSheet::sheet(p, QRectF(2.5, 1.5, 11, 13), grey, paper);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(blue);
        p.drawText(QRectF(2, 3, 12, 11), Qt::AlignCenter, QStringLiteral(".h"));
    });
    add("i16_lua", [](QPainter &p) {
        bullet(p, QPointF(7.5, 8.5), 6, QColor(0, 0, 128));
        bullet(p, QPointF(10, 6), 1.8, Qt::white);
        bullet(p, QPointF(14, 2), 1.6, QColor(0, 0, 128));
    });
    add("i16_undo", [](QPainter &p) { arrow(p, false, blue); });
    add("i16_redo", [](QPainter &p) { arrow(p, true, blue); });
    add("i16_undo_history", [](QPainter &p) {
        IconSheet::lines(p, 7, 14.5, 9, 3, grey);
        p.save();
        p.scale(0.7, 0.7);
        arrow(p, false, blue);
        p.restore();
    });
    add("i16_table_edit", [](QPainter &p) {
        p.setPen(roundPen(grey));
        p.setBrush(paper);
        p.drawRect(QRectF(1.5, 1.5, 12, 11));
        p.setBrush(lightBlue);
        p.drawRect(QRectF(1.5, 1.5, 12, 3));
        p.drawLine(QPointF(6, 4.5), QPointF(6, 12.5));
        p.drawLine(QPointF(1.5, 8.5), QPointF(13.5, 8.5));
        p.setPen(roundPen(orange, 2));
        p.drawLine(QPointF(8.5, 14.5), QPointF(15, 8));
    });
    return list;
}

} // namespace

int main(int argc, char **argv)
{
    return IconSheet::run(argc, argv, "draw-editor-icons", icons());
}
