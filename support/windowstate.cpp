/*
 * Saves a window's show state as one big-endian 32-bit number, and restores it by calling the
 * matching show or hide function.
 */
#include "windowstate.h"

#include <QDataStream>
#include <QWidget>

namespace Tools {

namespace {
enum ShowState { Normal = 0, Maximized = 1, Minimized = 2, Hidden = 3 };
}

QByteArray saveWindowState(QWidget *window)
{
    qint32 state = Normal;
    // Minimized is tested first because a minimized window may also report that it is maximized;
    // invisibility is tested before maximized, so a hidden maximized window is saved as 3.
    if (window->isMinimized())
        state = Minimized;
    else if (!window->isVisible())
        state = Hidden;
    else if (window->isMaximized())
        state = Maximized;

    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << state;
    return blob;
}

bool restoreWindowState(QWidget *window, const QByteArray &blob)
{
    if (!window || blob.isEmpty())
        return false;
    QDataStream in(blob);
    in.setByteOrder(QDataStream::BigEndian);
    qint32 state = -1;
    in >> state;
    // A blob shorter than four bytes leaves the stream in an error status, so it gives false.
    if (in.status() != QDataStream::Ok)
        return false;
    switch (state) {
    case Normal:
        window->showNormal();
        return true;
    case Maximized:
        window->showMaximized();
        return true;
    case Minimized:
        window->showMinimized();
        return true;
    case Hidden:
        window->hide();
        return true;
    default:
        return false;
    }
}

} // namespace Tools
