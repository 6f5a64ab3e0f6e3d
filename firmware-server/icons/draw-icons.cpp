// Draws the firmware server's 16x16 icons into the folder given as the only
// argument. The PNGs are kept in the tree; this program is built on demand
// (target fws-draw-icons) to make them again.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

QImage canvas()
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

void brick(QPainter &p, const QRectF &r)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, QColor(236, 122, 84));
    g.setColorAt(1, QColor(176, 62, 36));
    p.setPen(QPen(QColor(110, 38, 20), 1));
    p.setBrush(g);
    p.drawRect(r);
    p.setPen(QPen(QColor(255, 190, 160, 160), 1));
    p.drawLine(QPointF(r.left() + 1, r.top() + 1), QPointF(r.right() - 1, r.top() + 1));
}

QImage bricks()
{
    QImage image = canvas();
    QPainter p(&image);
    brick(p, QRectF(0.5, 10.5, 7, 4));
    brick(p, QRectF(8.5, 10.5, 7, 4));
    brick(p, QRectF(4.5, 5.5, 7, 4));
    brick(p, QRectF(0.5, 0.5, 7, 4));
    brick(p, QRectF(8.5, 0.5, 7, 4));
    return image;
}

QImage singleBrick()
{
    QImage image = canvas();
    QPainter p(&image);
    brick(p, QRectF(0.5, 4.5, 15, 7));
    p.setPen(QPen(QColor(110, 38, 20), 1));
    p.drawLine(QPointF(8, 5), QPointF(8, 11));
    return image;
}

// A single brick with a small badge in the lower right corner.
QImage badged(void (*badge)(QPainter &))
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    brick(p, QRectF(0.5, 2.5, 13, 6));
    badge(p);
    return image;
}

void linkBadge(QPainter &p)
{
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(30, 120, 40), 2));
    p.drawEllipse(QRectF(5, 9.5, 5, 4));
    p.drawEllipse(QRectF(9.5, 11, 5, 4));
}

void errorBadge(QPainter &p)
{
    p.setPen(QPen(QColor(120, 0, 0), 1));
    p.setBrush(QColor(220, 30, 30));
    p.drawEllipse(QRectF(8.5, 8.5, 7, 7));
    p.setPen(QPen(Qt::white, 1.6));
    p.drawLine(QPointF(10.3, 10.3), QPointF(13.7, 13.7));
    p.drawLine(QPointF(13.7, 10.3), QPointF(10.3, 13.7));
}

QImage tagNew()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tag;
    tag.moveTo(1.5, 6);
    tag.lineTo(6, 1.5);
    tag.lineTo(14.5, 1.5);
    tag.lineTo(14.5, 10.5);
    tag.lineTo(6, 10.5);
    tag.closeSubpath();
    p.setPen(QPen(QColor(150, 110, 10), 1));
    p.setBrush(QColor(250, 210, 80));
    p.drawPath(tag);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(4.5, 4.5, 3, 3));
    // A small green star: new.
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 1.6 : 3.8;
        const double a = 3.14159265 / 5 * i - 3.14159265 / 2;
        const QPointF pt(11.5 + r * std::cos(a), 12 + r * std::sin(a));
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(QPen(QColor(20, 100, 20), 1));
    p.setBrush(QColor(80, 200, 60));
    p.drawPath(star);
    return image;
}

QImage bell()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(3, 12);
    body.cubicTo(4.5, 10, 3.5, 3, 8, 2.5);
    body.cubicTo(12.5, 3, 11.5, 10, 13, 12);
    body.closeSubpath();
    QLinearGradient g(0, 0, 16, 0);
    g.setColorAt(0, QColor(255, 230, 110));
    g.setColorAt(1, QColor(210, 150, 20));
    p.setPen(QPen(QColor(130, 90, 0), 1));
    p.setBrush(g);
    p.drawPath(body);
    p.drawRoundedRect(QRectF(2, 11.5, 12, 2), 1, 1);
    p.setBrush(QColor(130, 90, 0));
    p.drawEllipse(QRectF(6.5, 13, 3, 2.5));
    p.drawEllipse(QRectF(7, 1, 2, 2));
    return image;
}

QImage exclamation()
{
    QImage image = canvas();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(140, 0, 0), 1));
    p.setBrush(QColor(225, 35, 35));
    p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(6.8, 3, 2.4, 7), 1, 1);
    p.drawEllipse(QRectF(6.8, 11, 2.4, 2.4));
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const struct
    {
        const char *name;
        QImage image;
    } icons[] = {
        {"i16_bricks.png", bricks()},
        {"i16_brick.png", singleBrick()},
        {"i16_brick_link.png", badged(linkBadge)},
        {"i16_brick_error.png", badged(errorBadge)},
        {"i16_tag_new.png", tagNew()},
        {"i16_bell.png", bell()},
        {"i16_exclamation.png", exclamation()},
    };
    for (const auto &icon : icons)
        if (!icon.image.save(dir + QLatin1Char('/') + QLatin1String(icon.name)))
            return 1;
    return 0;
}
