#ifndef VZ_GEOMETRY_H
#define VZ_GEOMETRY_H

#include <QByteArray>

class QWidget;

namespace Tools {

// A window's position, size and maximized flag as a 17-byte blob.
QByteArray saveWidgetGeometry(QWidget *window);
// Moves, sizes and, when so saved, maximizes the window, after checking that
// the saved place lies on a screen and fits there. An empty blob changes
// nothing and gives false.
bool restoreWidgetGeometry(QWidget *window, const QByteArray &blob);

} // namespace Tools

#endif
