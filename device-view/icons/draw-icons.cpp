// Paints the device view's 16 x 16 icons and writes them as PNG files into
// the folder given on the command line. The images are committed; run this
// only to change them:
//     cmake --build <build> --target draw-device-view-icons
//     QT_QPA_PLATFORM=offscreen <build>/bin/draw-device-view-icons device-view/icons
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <functional>

namespace {

const QColor ink(46, 52, 54);
const QColor steel(85, 87, 83);
const QColor teal(6, 152, 154);
const QColor indigo(60, 80, 160);
const QColor olive(115, 140, 20);
const QColor brick(180, 60, 40);
const QColor amber(230, 150, 20);
const QColor plum(130, 70, 130);
const QColor sand(237, 212, 0);
const QColor paper(252, 252, 248);

using Draw = std::function<void(QPainter &)>;

QPen pen(const QColor &c, qreal w = 1.0)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A rounded plate with a short label: the value type icons.
Draw plate(const QColor &fill, const QString &label, int pixels = 8)
{
    return [=](QPainter &p) {
        p.setPen(pen(fill.darker(160)));
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(0.5, 2.5, 15, 11), 3, 3);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(pixels);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 2, 16, 12), Qt::AlignCenter, label);
    };
}

void calendarSheet(QPainter &p, const QRectF &r)
{
    p.setPen(pen(steel));
    p.setBrush(paper);
    p.drawRect(r);
    p.setBrush(brick);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), 3));
    p.setPen(pen(steel));
    for (qreal y = r.top() + 5; y < r.bottom() - 1; y += 2.5)
        for (qreal x = r.left() + 2; x < r.right() - 1; x += 3)
            p.drawPoint(QPointF(x, y));
}

void clockFace(QPainter &p, const QPointF &c, qreal radius)
{
    p.setPen(pen(indigo.darker(130)));
    p.setBrush(paper);
    p.drawEllipse(c, radius, radius);
    p.setPen(pen(ink, 1.2));
    p.drawLine(c, c + QPointF(0, -radius * 0.7));
    p.drawLine(c, c + QPointF(radius * 0.55, 0));
}

void folderShape(QPainter &p)
{
    p.setPen(pen(sand.darker(170)));
    p.setBrush(sand.darker(115));
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(14.5, 5);
    back.lineTo(14.5, 13.5);
    back.lineTo(1.5, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(sand);
    p.drawRect(QRectF(1.5, 6.5, 13, 7));
}

const QList<QPair<QString, Draw>> &icons()
{
    static const QList<QPair<QString, Draw>> list = {
        { "i16_data", plate(steel, "01", 7) },
        { "i16_int", plate(indigo, "\u00b1") },
        { "i16_uint", plate(teal, "N") },
        { "i16_enum", plate(plum, "#") },
        { "i16_string", plate(olive, "ab") },
        { "i16_bool", [](QPainter &p) {
             p.setPen(pen(olive.darker(150)));
             p.setBrush(paper);
             p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
             p.setPen(pen(olive.darker(120), 2));
             p.drawPolyline(QPolygonF({ QPointF(4, 8.5), QPointF(7, 11.5), QPointF(12, 4.5) }));
         } },
        { "i16_date", [](QPainter &p) { calendarSheet(p, QRectF(1.5, 2.5, 13, 12)); } },
        { "i16_time", [](QPainter &p) { clockFace(p, QPointF(8, 8), 6.5); } },
        { "i16_datetime", [](QPainter &p) {
             calendarSheet(p, QRectF(0.5, 0.5, 11, 11));
             clockFace(p, QPointF(10.5, 10.5), 4.8);
         } },
        { "i16_network", [](QPainter &p) {
             p.setPen(pen(teal.darker(150)));
             p.setBrush(teal);
             p.drawRect(QRectF(5.5, 1.5, 5, 4));
             p.drawRect(QRectF(0.5, 10.5, 5, 4));
             p.drawRect(QRectF(10.5, 10.5, 5, 4));
             p.setPen(pen(ink));
             p.drawLine(QPointF(8, 5.5), QPointF(8, 8));
             p.drawLine(QPointF(3, 8), QPointF(13, 8));
             p.drawLine(QPointF(3, 8), QPointF(3, 10.5));
             p.drawLine(QPointF(13, 8), QPointF(13, 10.5));
         } },
        { "i16_password", [](QPainter &p) {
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
        { "i16_folder", folderShape },
        { "i16_empty", [](QPainter &) {} },
        { "i16_vantrel", [](QPainter &p) {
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
    QGuiApplication app(argc, argv);
    const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
    for (const auto &icon : icons()) {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        icon.second(p);
        p.end();
        const QString path = out.filePath(icon.first + QStringLiteral(".png"));
        if (!image.save(path)) {
            QTextStream(stderr) << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}
