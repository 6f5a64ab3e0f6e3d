// kzmgr's tray icon on a real X display with a tray host beside it (see
// with-tray.sh): the "Minimize to tray" toggle, clicks on the icon and its
// menu. Without a tray host the test is skipped, or fails under CI.
#include "device_view_resources.h"
#include "fws_server.h"
#include "mainwindow.h"
#include "tray_host.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QtTest>

// Each case builds its own main window on the tray host's display. init wipes the settings first,
// so a "Minimize to tray" choice stored by one case does not carry into the next.
class TestKzmTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void toggle();
    void clicksHideAndShow();
    void minimizeHides();
    void menuWithoutProjects();

private:
    // Members are built in declaration order, so the server exists before the window takes its
    // address. They are destroyed in reverse, so the window goes first.
    struct Window
    {
        FWSServer server;
        KzmMainWindow window{&server};
    };
    static QAction *minimizeToTray(KzmMainWindow *window);
    static QSystemTrayIcon *trayIcon(KzmMainWindow *window) { return window->findChild<QSystemTrayIcon *>(); }
    static void showWindow(KzmMainWindow *window);
};

// The organization and application names pick the QSettings store that both the window and the
// test's own QSettings objects use, so they are set before anything reads settings. The tray check
// comes last: without a tray it ends initTestCase, and with it every case.
void TestKzmTray::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    // kzmgr's icon, which the tray shows.
    initDeviceViewResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/i16_vantrel.png")));
    VZ_REQUIRE_TRAY();
}

// Clearing leaves MinimizeToTray unset, so a new window starts without an icon. The FWSServer
// value is written after the clear so that it survives it.
void TestKzmTray::init()
{
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("FWSServer/Enabled"), false);
}

// Finds the View menu by its text and takes its last entry only when a separator sits right before
// it. For example, [A, separator, toggle] gives the toggle, while [A, toggle] or a one-entry menu
// gives nullptr.
QAction *TestKzmTray::minimizeToTray(KzmMainWindow *window)
{
    for (QAction *menu : window->menuBar()->actions()) {
        if (menu->text() != QLatin1String("&View"))
            continue;
        const QList<QAction *> entries = menu->menu()->actions();
        // A separator, then the toggle, end the View menu.
        if (entries.size() >= 2 && entries.at(entries.size() - 2)->isSeparator())
            return entries.last();
    }
    return nullptr;
}

void TestKzmTray::showWindow(KzmMainWindow *window)
{
    window->resize(800, 500);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// The toggle is triggered three times: on, off, on. The last trigger leaves the stored value true,
// which the window in `again` reads when it is built.
void TestKzmTray::toggle()
{
    {
        Window w;
        QAction *toggle = minimizeToTray(&w.window);
        QVERIFY(toggle);
        QCOMPARE(toggle->text(), QStringLiteral("Minimize to tray"));
        QVERIFY(toggle->isCheckable());
        QVERIFY(!toggle->isChecked());
        QVERIFY(!trayIcon(&w.window));

        toggle->trigger();
        QCOMPARE(QSettings().value(QStringLiteral("MainWindow/MinimizeToTray")).toBool(), true);
        QSystemTrayIcon *icon = trayIcon(&w.window);
        QVERIFY(icon);
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->toolTip(), QStringLiteral("VantrelManager"));

        toggle->trigger();
        QCOMPARE(QSettings().value(QStringLiteral("MainWindow/MinimizeToTray")).toBool(), false);
        QVERIFY(!trayIcon(&w.window));
        toggle->trigger();
    }
    // The next window starts with the icon.
    Window again;
    QVERIFY(minimizeToTray(&again.window)->isChecked());
    QVERIFY(trayIcon(&again.window));
}

// Context and DoubleClick must leave the window as it is. Each Trigger flips visibility, so two of
// them hide the window and then show it again.
void TestKzmTray::clicksHideAndShow()
{
    QSettings().setValue(QStringLiteral("MainWindow/MinimizeToTray"), true);
    Window w;
    showWindow(&w.window);
    QSystemTrayIcon *icon = trayIcon(&w.window);
    QVERIFY(icon);

    // Only a click counts.
    emit icon->activated(QSystemTrayIcon::Context);
    emit icon->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(w.window.isVisible());

    emit icon->activated(QSystemTrayIcon::Trigger);
    QVERIFY(!w.window.isVisible());
    emit icon->activated(QSystemTrayIcon::Trigger);
    QVERIFY(w.window.isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QVERIFY(!w.window.isMinimized());
}

// Minimizing hides the window only after the window system reports the state change, so the checks
// poll for up to 10 s.
void TestKzmTray::minimizeHides()
{
    QSettings().setValue(QStringLiteral("MainWindow/MinimizeToTray"), true);
    Window w;
    showWindow(&w.window);
    w.window.showMinimized();
    QTRY_VERIFY_WITH_TIMEOUT(!w.window.isVisible(), 10000);

    // A click brings it back, restored.
    emit trayIcon(&w.window)->activated(QSystemTrayIcon::Trigger);
    QTRY_VERIFY_WITH_TIMEOUT(w.window.isVisible() && !w.window.isMinimized(), 10000);

}

// No menu pops up here, so aboutToShow is emitted by hand to make the window fill the menu. With
// no project open, only Exit is left.
void TestKzmTray::menuWithoutProjects()
{
    QSettings().setValue(QStringLiteral("MainWindow/MinimizeToTray"), true);
    Window w;
    QMenu *menu = trayIcon(&w.window)->contextMenu();
    QVERIFY(menu);
    emit menu->aboutToShow();
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().at(0)->text(), QStringLiteral("E&xit"));
}

QTEST_MAIN(TestKzmTray)
#include "tst_kzm_tray.moc"
