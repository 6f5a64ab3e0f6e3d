#include "xr-tools.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QByteArray XrTools::saveWidgetGeometry(QWidget *widget)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    const QPoint pos = widget->pos();
    const QSize size = widget->size();
    out << qint32(pos.x()) << qint32(pos.y()) << qint32(size.width()) << qint32(size.height());
    return blob;
}

bool XrTools::restoreWidgetGeometry(QWidget *widget, const QByteArray &blob)
{
    if (blob.isEmpty())
        return false;

    QDataStream in(blob);
    qint32 x = 0, y = 0, w = -1, h = -1;
    in >> x >> y;
    if (in.status() != QDataStream::Ok)
        x = y = 0;
    in >> w >> h;
    if (in.status() != QDataStream::Ok)
        w = h = -1;
    const QPoint point(x, y);

    const QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        return false;
    // A little room beside the screen for window frames; none at the bottom,
    // where the title bar would vanish behind a panel.
    const QRect area = screen->availableGeometry().adjusted(-16, 0, 32, -50);
    if (area.width() < 50 || area.height() < 50 || !area.contains(point))
        return false;
    // A size beyond the screen is damage, not a size a user left there.
    const QSize available = screen->availableGeometry().size();
    if (w > available.width() || h > available.height())
        return false;

    widget->resize(QSize(w, h));
    widget->move(point);
    return true;
}
