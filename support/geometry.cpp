#include "geometry.h"

#include <QDataStream>
#include <QDebug>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <climits>

namespace Tools {

QByteArray saveWidgetGeometry(QWidget *window)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    const QPoint pos = window->pos();
    const QSize size = window->size();
    out << qint32(pos.x()) << qint32(pos.y()) << qint32(size.width()) << qint32(size.height())
        << bool(window->isMaximized());
    return blob;
}

static void restoreDebug(const QString &line)
{
    qDebug().noquote() << QStringLiteral("\x1b[31m") + line + QStringLiteral("\x1b[0m");
}

static QString shape(int w, int h, int x, int y)
{
    return QString::asprintf("%ux%d%+d%+d", unsigned(w), h, x, y);
}

bool restoreWidgetGeometry(QWidget *window, const QByteArray &blob)
{
    if (!window || blob.isEmpty())
        return false;
    QDataStream in(blob);
    in.setByteOrder(QDataStream::BigEndian);
    qint32 x = 0, y = 0, w = -1, h = -1;
    bool maximized = false;
    in >> x >> y;
    if (in.status() != QDataStream::Ok)
        x = y = 0;
    in >> w >> h;
    if (in.status() != QDataStream::Ok)
        w = h = -1;
    in >> maximized;
    if (in.status() != QDataStream::Ok)
        maximized = false;

    QPoint pos(x, y);
    bool usable = true;
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen) {
        restoreDebug(QStringLiteral("Restore ") + shape(w, h, x, y) + QStringLiteral(": Not on any screen"));
        screen = QGuiApplication::primaryScreen();
        usable = false;
    }
    // Side panels may be overlapped a little; the bottom keeps room for
    // the task bar.
    QRect area = screen ? screen->availableGeometry() : QRect();
    area.adjust(-16, 0, 16, -50);

    bool sizeOk = true;
    if (!maximized && !(area.right() - area.left() > 48 && area.bottom() - area.top() > 48)) {
        restoreDebug(QStringLiteral("Restore ") + shape(w, h, x, y) + QStringLiteral(": Too small"));
        sizeOk = false;
    }
    // A size beyond the screen is no size a user left there: the window's
    // own size stays, and so does its place, since the blob is damaged.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    if (w > available.width() || h > available.height()) {
        restoreDebug(QStringLiteral("Restore ") + shape(w, h, x, y) + QStringLiteral(": Larger than ")
                     + shape(available.width(), available.height(), available.left(), available.top()));
        if (!maximized)
            return false;
        window->showMaximized();
        return true;
    }

    if (usable && !area.contains(pos)) {
        const QString areaShape = shape(area.width(), area.height(), area.left(), area.top());
        restoreDebug(QStringLiteral("Restore ") + shape(w, h, x, y) + QStringLiteral(": Does not fit ")
                     + areaShape + QStringLiteral(", trying centered"));
        // The size comes from the blob: work in 64 bits, so that no size
        // can overflow the sum.
        const qint64 cx = area.left() + (qint64(area.width()) - w) / 2;
        const qint64 cy = area.top() + (qint64(area.height()) - h) / 2;
        const bool inside = cx >= area.left() && cx <= area.right() && cy >= area.top() && cy <= area.bottom();
        const QPoint centred(int(qBound<qint64>(INT_MIN, cx, INT_MAX)), int(qBound<qint64>(INT_MIN, cy, INT_MAX)));
        const QString centredShape = shape(w, h, centred.x(), centred.y());
        if (inside) {
            pos = centred;
        } else if (maximized) {
            restoreDebug(QStringLiteral("Restore ") + centredShape + QStringLiteral(": Does not fit ")
                         + areaShape + QStringLiteral(", maximizing anyway"));
        } else {
            restoreDebug(QStringLiteral("Restore ") + centredShape + QStringLiteral(": Does not fit ") + areaShape);
            usable = false;
        }
    }

    if (usable) {
        window->move(pos);
        if (maximized)
            window->showMaximized();
        else if (sizeOk && w >= 0 && h >= 0)
            window->resize(w, h);
        return true;
    }
    if (maximized) {
        window->showMaximized();
        return true;
    }
    if (sizeOk && w >= 0 && h >= 0) {
        window->resize(w, h);
        return true;
    }
    return false;
}

} // namespace Tools
