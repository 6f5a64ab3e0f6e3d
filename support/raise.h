#ifndef VZ_RAISE_H
#define VZ_RAISE_H

class QWidget;

namespace Tools {

// Shows the window, restores it when it is minimized and raises it above
// the others, without activating it.
void raiseWindow(QWidget *window);

} // namespace Tools

#endif
