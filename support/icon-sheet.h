#ifndef VZ_ICON_SHEET_H
#define VZ_ICON_SHEET_H

// For the small programs that draw a folder's committed icons (16 x 16 unless
// an icon asks for more): each drawing paints one icon with QPainter
// (antialiased, on a transparent ground), and IconSheet::run writes them all
// as PNG files into the folder named on the command line. The palette and the
// shapes that several programs' icons have in common live here, so that they
// look alike everywhere. Header only: those programs link QtGui alone.

#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>

#include <cstdio>
#include <functional>
#include <initializer_list>

namespace IconSheet {

using Drawing = std::function<void(QPainter &)>;

// The colours the icons share.

// Broad fills and their darker outlines.
const QColor blueFill(0x3a, 0x78, 0xd0);
const QColor blueLine(0x1c, 0x48, 0x90);
const QColor greenFill(0x3c, 0xa8, 0x3c);
const QColor greenLine(0x1e, 0x6a, 0x1e);
const QColor redFill(0xd8, 0x3c, 0x30);
const QColor redLine(0x8a, 0x1c, 0x14);

// Inks and papers: the definition editor and the window commands it showed
// first draw with `slate` on `ivory`.
const QColor ink(46, 52, 54);
const QColor slate(40, 40, 48);
const QColor paper(252, 252, 248);
const QColor ivory(250, 250, 245);

// The muted tones of the value types and the devices.
const QColor steel(85, 87, 83);
const QColor teal(6, 152, 154);
const QColor indigo(60, 80, 160);
const QColor olive(115, 140, 20);
const QColor brick(180, 60, 40);

// The bright tones of the commands and marks.
const QColor red(204, 0, 0);
const QColor signalRed(220, 30, 30); // closing and error badges
const QColor green(78, 154, 6);
const QColor blue(52, 101, 164);
const QColor lightBlue(114, 159, 207);
const QColor orange(245, 121, 0);
const QColor grey(136, 138, 133);
const QColor gold(196, 160, 0);
const QColor yellow(237, 212, 0);
const QColor lightYellow(252, 233, 79);
const QColor wood(193, 125, 17);
const QColor darkWood(143, 89, 2);

// Pencils; windows and the dark pages of message logs.
const QColor pencilLine(0x70, 0x48, 0x10);
const QColor pencilFill(0xf4, 0xa8, 0x30);
const QColor frameLine(0x50, 0x58, 0x68);
const QColor logGround(0x20, 0x24, 0x2c);
const QColor logText(0xc8, 0xd0, 0xd8);

struct Icon
{
    QString name;   // the file name, "i16_....png"
    Drawing drawing;
    int size = 16;  // width and height; the drawing is made for 16 x 16 and scaled
    bool ownGrid = false; // the drawing is made for size x size: not scaled
    // Painted on straight (not premultiplied) colours, where the text of
    // the committed image was: its edges come out darker over a transparent
    // ground. Set only to draw such an image again as it is.
    bool straightAlpha = false;
};

// `top` painted over `base`: a sign over a shape.
inline Drawing layered(Drawing base, Drawing top)
{
    return [base, top](QPainter &p) {
        base(p);
        top(p);
    };
}

// A closed path through the points.
inline QPainterPath polygon(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(QVector<QPointF>(points)));
    path.closeSubpath();
    return path;
}

// A pen of round caps and joins, as the drawings use for lines.
inline QPen roundPen(const QColor &c, qreal w = 1.0)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Shapes that follow are filled in `fill` and edged in a darker line of it.
inline void edged(QPainter &p, const QColor &fill, int darker)
{
    p.setPen(roundPen(fill.darker(darker)));
    p.setBrush(fill);
}

// The bold face of the drawings' letters and numbers.
inline QFont boldFont(int pixels, const QString &family = QStringLiteral("DejaVu Sans"))
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(true);
    return f;
}

// A rounded tile with a short white label: the value and data type icons.
inline void plate(QPainter &p, const QRectF &tile, qreal radius, const QColor &fill, int darker,
                  const QString &label, int pixels)
{
    edged(p, fill, darker);
    p.drawRoundedRect(tile, radius, radius);
    p.setFont(boldFont(pixels));
    p.setPen(Qt::white);
    p.drawText(tile.adjusted(-0.5, -0.5, 0.5, 0.5), Qt::AlignCenter, label);
}

// A sheet of paper with a folded top right corner.
inline void sheet(QPainter &p, const QRectF &r, const QColor &line = grey, const QColor &fill = ivory)
{
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 3, r.top());
    path.lineTo(r.right(), r.top() + 3);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(roundPen(line));
    p.setBrush(fill);
    p.drawPath(path);
}

// `count` lines of text, 2.5 pixels apart.
inline void lines(QPainter &p, qreal x0, qreal x1, qreal y0, int count, const QColor &c)
{
    p.setPen(roundPen(c));
    for (int i = 0; i < count; ++i)
        p.drawLine(QPointF(x0, y0 + 2.5 * i), QPointF(x1, y0 + 2.5 * i));
}

// The back of a folder with its tab on the upper left; the drawings give it
// their own colours and fronts.
inline QPainterPath folderBack()
{
    return polygon({ { 1.5, 3.5 }, { 6.0, 3.5 }, { 7.5, 5.0 }, { 14.5, 5.0 }, { 14.5, 13.5 }, { 1.5, 13.5 } });
}

// A round badge in the lower right corner, for a sign over a larger shape.
inline void cornerBadge(QPainter &p, const QColor &fill)
{
    edged(p, fill, 170);
    p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
}

// A blue disc over the whole icon, for a white sign: information and help.
inline void blueDisc(QPainter &p)
{
    p.setPen(QPen(blueLine, 1.0));
    p.setBrush(blueFill);
    p.drawEllipse(QPointF(8.0, 8.0), 7.0, 7.0);
}

// A small pencil lying from the upper right to the lower left, its tip at
// `tip`: editing what it lies over.
inline void pencil(QPainter &p, const QPointF &tip)
{
    const qreal x = tip.x();
    const qreal y = tip.y();
    p.setPen(roundPen(pencilLine, 0.8));
    p.setBrush(pencilFill);
    p.drawPolygon(QPolygonF({ QPointF(x + 6.5, y - 7.5), QPointF(x + 7.5, y - 6.5), QPointF(x + 1.7, y - 0.7),
                              QPointF(x, y), QPointF(x + 0.7, y - 1.7) }));
}

// A broad blue arrow pointing up, turned by `degrees` about the icon's centre.
inline void arrow(QPainter &p, qreal degrees)
{
    p.save();
    p.translate(8.0, 8.0);
    p.rotate(degrees);
    p.translate(-8.0, -8.0);
    p.setPen(QPen(blueLine, 1.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(blueFill);
    p.drawPath(polygon({ { 8.0, 1.5 }, { 14.5, 8.0 }, { 10.5, 8.0 }, { 10.5, 14.5 },
                         { 5.5, 14.5 }, { 5.5, 8.0 }, { 1.5, 8.0 } }));
    p.restore();
}

// The whole program: "<program> <folder>". Exit code 0 when every icon was
// written.
inline int run(int argc, char **argv, const char *program, const QList<Icon> &icons)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", program);
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    bool ok = true;
    for (const Icon &icon : icons) {
        QImage image(icon.size, icon.size,
                     icon.straightAlpha ? QImage::Format_ARGB32 : QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        if (!icon.ownGrid)
            painter.scale(icon.size / 16.0, icon.size / 16.0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        icon.drawing(painter);
        painter.end();
        const QString path = folder.filePath(icon.name);
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "%s: cannot write %s\n", program, qPrintable(path));
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

} // namespace IconSheet

#endif
