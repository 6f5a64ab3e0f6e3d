/*
 * Brings a window to the front, restoring it first when minimized.
 */
#include "raise.h"

#include <QWidget>

namespace Tools {

void raiseWindow(QWidget *window)
{
    if (!window)
        return;
    window->show();
    if (window->isMinimized())
        window->showNormal();
    window->raise();
}

} // namespace Tools
