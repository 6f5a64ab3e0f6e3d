#ifndef VZ_TEST_FORM_CHECK_H
#define VZ_TEST_FORM_CHECK_H

// Looking at a form from a test: its widgets by object name, and the order
// in which the focus chain meets them.

#include <QString>
#include <QStringList>
#include <QWidget>

namespace FormCheck {

// The child of the given kind and name; a test cannot go on without it.
template <class W>
W *child(const QWidget *parent, const char *name)
{
    W *w = parent->findChild<W *>(QLatin1String(name));
    if (!w)
        qFatal("no %s", name);
    return w;
}

// The names among `names` in the order in which the focus chain of the
// window meets them, starting from the window itself; each once.
inline QStringList focusOrder(QWidget *window, const QStringList &names)
{
    QStringList met;
    QWidget *w = window;
    for (int i = 0; i < 2000; ++i) {
        w = w->nextInFocusChain();
        if (w == window)
            break;
        if (names.contains(w->objectName()) && !met.contains(w->objectName()))
            met << w->objectName();
    }
    return met;
}

} // namespace FormCheck

#endif
