#ifndef VZ_ICON_SHEET_H
#define VZ_ICON_SHEET_H

// For the small programs that draw a folder's committed icons (16 x 16 unless
// an icon asks for more): each drawing paints one icon with QPainter
// (antialiased, on a transparent ground), and IconSheet::run writes them all
// as PNG files into the folder named on the command line. Header only: those
// programs link QtGui alone.

#include <QColor>
#include <QDir>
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

// The colours the icons share: fills and their darker outlines.
const QColor blueFill(0x3a, 0x78, 0xd0);
const QColor blueLine(0x1c, 0x48, 0x90);
const QColor greenFill(0x3c, 0xa8, 0x3c);
const QColor greenLine(0x1e, 0x6a, 0x1e);
const QColor redFill(0xd8, 0x3c, 0x30);
const QColor redLine(0x8a, 0x1c, 0x14);

struct Icon
{
    QString name;   // the file name, "i16_....png"
    Drawing drawing;
    int size = 16;  // width and height; the drawing is made for 16 x 16 and scaled
    bool ownGrid = false; // the drawing is made for size x size: not scaled
};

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

// A sheet of paper with a folded top right corner.
inline void sheet(QPainter &p, const QRectF &r, const QColor &line, const QColor &fill)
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
        QImage image(icon.size, icon.size, QImage::Format_ARGB32);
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
