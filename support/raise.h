#ifndef VZ_RAISE_H
#define VZ_RAISE_H

#include <QPointer>
#include <QWidget>

namespace Tools {

// Shows the window, restores it when it is minimized and raises it above
// the others, without activating it.
void raiseWindow(QWidget *window);

// A window kept once: when it is open it is raised and the answer is false;
// else a new one is made (deleted when closed) and the answer is true, for
// the caller to set it up and show it.
template <class Window>
bool openOnce(QPointer<Window> &window, QWidget *parent)
{
    if (window) {
        raiseWindow(window);
        return false;
    }
    window = new Window(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return true;
}

} // namespace Tools

#endif
