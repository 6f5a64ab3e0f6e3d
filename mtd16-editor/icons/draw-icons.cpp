// Paints the editor's own 16 x 16 icons (the value types and folders come
// from the support library's icons) and writes them as PNG files into the
// folder given on the command line. The images are committed; run this only
// to change them:
//     cmake --build <build> --target draw-editor-icons
//     QT_QPA_PLATFORM=offscreen <build>/bin/draw-editor-icons mtd16-editor/icons
#include "icon-sheet.h"

namespace {

using namespace IconSheet;

const QColor navy(0, 0, 128);

// A square tile with a sign: the kinds of tag codes.
Drawing badge(const QColor &fill, const QString &text, int pixelSize)
{
    return [=](QPainter &p) { plate(p, QRectF(1.5, 1.5, 13, 13), 2.5, fill, 150, text, pixelSize); };
}

// A bent arrow to the right (redo) or, mirrored, to the left (undo).
void turnArrow(QPainter &p, bool forward, const QColor &c)
{
    const auto at = [forward](qreal x, qreal y) { return QPointF(forward ? x : 16 - x, y); };
    p.setPen(roundPen(c, 2));
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    arc.moveTo(at(3, 12));
    arc.cubicTo(at(2, 5), at(9, 3), at(12, 7));
    p.drawPath(arc);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF({ at(14.5, 4), at(14.5, 10), at(8.5, 9) }));
}

void bullet(QPainter &p, const QPointF &c, qreal r, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, r, r);
}

QList<Icon> icons()
{
    QList<Icon> list;
    auto add = [&list](const char *name, Drawing d) { list.append({ QLatin1String(name) + QLatin1String(".png"), d }); };

    // Kinds of tag codes (the value types are the support library's).
    add("i16_list_bullets", [](QPainter &p) {
        for (int i = 0; i < 3; ++i) {
            bullet(p, QPointF(3, 3.5 + 4.5 * i), 1.6, blue);
            lines(p, 6, 14.5, 3.5 + 4.5 * i, 1, slate);
        }
    });
    add("i16_list", [](QPainter &p) {
        sheet(p, QRectF(2.5, 1.5, 11, 13));
        lines(p, 4.5, 11.5, 5, 4, blue);
    });
    add("i16_question", badge(orange, QStringLiteral("?"), 11));
    add("i16_answer", badge(green, QStringLiteral("!"), 11));
    add("i16_message", [](QPainter &p) {
        p.setPen(roundPen(blue.darker(140)));
        p.setBrush(ivory);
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
        p.setPen(roundPen(slate));
        p.drawLine(QPointF(2, 13.5), QPointF(14, 13.5));
        p.drawLine(QPointF(2.5, 2), QPointF(2.5, 14));
        p.setPen(roundPen(orange, 1.5));
        p.drawLine(QPointF(4.5, 11.5), QPointF(13, 3));
        p.drawLine(QPointF(13, 3), QPointF(9, 3));
        p.drawLine(QPointF(13, 3), QPointF(13, 7));
    });

    // Entries of the tree.
    add("i16_tiny_bullet", [](QPainter &p) { bullet(p, QPointF(8, 8), 2, slate); });

    // Actions of the window (adding, the clipboard, saving and leaving are
    // the support library's).
    add("i16_bomb", [](QPainter &p) {
        bullet(p, QPointF(7, 10), 5, slate);
        bullet(p, QPointF(5.5, 8.5), 1.2, grey);
        p.setPen(roundPen(darkWood, 1.2));
        p.drawLine(QPointF(10, 6), QPointF(12, 3.5));
        bullet(p, QPointF(13, 2.5), 1.8, orange);
        bullet(p, QPointF(13, 2.5), 0.9, lightYellow);
    });
    add("i16_header", [](QPainter &p) {
        sheet(p, QRectF(2.5, 1.5, 11, 13));
        p.setFont(boldFont(8));
        p.setPen(blue);
        p.drawText(QRectF(2, 3, 12, 11), Qt::AlignCenter, QStringLiteral(".h"));
    });
    add("i16_lua", [](QPainter &p) {
        bullet(p, QPointF(7.5, 8.5), 6, navy);
        bullet(p, QPointF(10, 6), 1.8, Qt::white);
        bullet(p, QPointF(14, 2), 1.6, navy);
    });
    add("i16_undo", [](QPainter &p) { turnArrow(p, false, blue); });
    add("i16_redo", [](QPainter &p) { turnArrow(p, true, blue); });
    add("i16_undo_history", [](QPainter &p) {
        lines(p, 7, 14.5, 9, 3, grey);
        p.save();
        p.scale(0.7, 0.7);
        turnArrow(p, false, blue);
        p.restore();
    });
    add("i16_table_edit", [](QPainter &p) {
        p.setPen(roundPen(grey));
        p.setBrush(ivory);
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
