#ifndef VZ_WINDOWSTATE_H
#define VZ_WINDOWSTATE_H

#include <QByteArray>

class QWidget;

namespace Tools {

// How a window is shown, as one signed big-endian 32-bit number: 0 normal,
// 1 maximized, 2 minimized (also when maximized as well), 3 not visible.
QByteArray saveWindowState(QWidget *window);
// Shows the window as saved; an empty blob or an unknown number changes
// nothing and gives false.
bool restoreWindowState(QWidget *window, const QByteArray &blob);

} // namespace Tools

#endif
