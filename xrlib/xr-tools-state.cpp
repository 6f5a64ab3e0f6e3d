#include "xr-tools.h"

#include <QDataStream>
#include <QWidget>

namespace {
enum ShowState { Normal = 0, Maximized = 1, Minimized = 2, Hidden = 3 };
}

QByteArray XrTools::saveWindowState(QWidget *widget)
{
    qint32 state = Normal;
    if (widget->isMinimized())
        state = Minimized;
    else if (!widget->isVisible())
        state = Hidden;
    else if (widget->isMaximized())
        state = Maximized;

    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out << state;
    return blob;
}

bool XrTools::restoreWindowState(QWidget *widget, const QByteArray &blob)
{
    if (blob.isEmpty())
        return false;
    QDataStream in(blob);
    qint32 state = -1;
    in >> state;
    if (in.status() != QDataStream::Ok)
        return false;
    switch (state) {
    case Normal:
        widget->showNormal();
        return true;
    case Maximized:
        widget->showMaximized();
        return true;
    case Minimized:
        widget->showMinimized();
        return true;
    case Hidden:
        widget->hide();
        return true;
    default:
        return false;
    }
}
