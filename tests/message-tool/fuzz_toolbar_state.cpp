// Stored tool bar state as the settings file hands it back: any bytes go
// to restoreState of a fresh window. Whatever it takes must be a sound
// arrangement (own tool bars named and unique, each action once per tool
// bar, only offered actions) that saves and restores to itself.

#include "fuzz_app.h"
#include "toolbar-fixture.h"

#include <QApplication>
#include <QSet>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkSound(const ToolBarWindow &w)
{
    QSet<QString> names;
    for (QToolBar *toolBar : w.manager->toolBars()) {
        if (w.manager->isOwnToolBar(toolBar)) {
            check(!toolBar->objectName().isEmpty());
            check(!names.contains(toolBar->objectName()));
        }
        names.insert(toolBar->objectName());
        const QList<QAction *> defaults = w.manager->defaultToolBarItems(toolBar);
        QSet<QAction *> seen;
        for (QAction *action : w.manager->toolBarItems(toolBar)) {
            if (!action)
                continue;
            check(!seen.contains(action));
            seen.insert(action);
            check(!w.manager->actionCategory(action).isNull() || defaults.contains(action));
        }
    }
}

} // namespace

VZ_FUZZ_OFFSCREEN_APP(QApplication)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const QByteArray state(reinterpret_cast<const char *>(data), int(size));
    ToolBarWindow w;
    const QStringList before = w.describe();
    if (!w.manager->restoreState(state, 0)) {
        check(w.describe() == before);
        return 0;
    }
    checkSound(w);
    const QStringList taken = w.describe(false);
    const QByteArray again = w.manager->saveState(0);
    check(w.manager->restoreState(again, 0));
    check(w.describe(false) == taken);
    return 0;
}
