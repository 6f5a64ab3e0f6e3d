#ifndef VZ_TEST_TRAY_HOST_H
#define VZ_TEST_TRAY_HOST_H

// The system tray that with-tray.sh gives a tray test: a virtual X display
// of its own (xvfb-run, which needs xauth) with the tray host trayer on it.

#include "requirement.h"

#include <QGuiApplication>
#include <QStandardPaths>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QtTest>

namespace TrayHost {

// Whether a tray shows; the host may still be starting. Off an X display
// (offscreen, where with-tray.sh lacks a program) none ever does.
inline bool available()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    return QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000);
}

// What is missing where no tray shows.
inline TestNeeds::Need need()
{
    QStringList missing;
    for (const char *program : {"xvfb-run", "xauth", "trayer"})
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            missing << QLatin1String(program);
    if (!missing.isEmpty()) {
        const QString last = missing.takeLast();
        if (missing.isEmpty())
            return {last + QStringLiteral(", for a system tray on a display of the test's own"),
                    QStringLiteral("scripts/setup installs it")};
        return {missing.join(QLatin1String(", ")) + QStringLiteral(" and ") + last
                    + QStringLiteral(", for a system tray on a display of the test's own"),
                QStringLiteral("scripts/setup installs them")};
    }
    return {QStringLiteral("a system tray"),
            QStringLiteral("run the test through ctest, whose tests/manager/tray/with-tray.sh starts trayer on a "
                           "display of the test's own")};
}

} // namespace TrayHost

// Ends the test function where no tray shows: a skip, or in CI a failure.
#define VZ_REQUIRE_TRAY() VZ_REQUIRE(TrayHost::available(), TrayHost::need())

#endif
