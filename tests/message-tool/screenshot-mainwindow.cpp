// Takes a picture of kzmsgui's main window as a user sees it after a short
// session against the simulated device: rows named through the test
// definitions, a few bookmarks in the dock, a typed message in the send box.
// Run under a display server (xvfb-run) with a private HOME:
//     screenshot-mainwindow <file.png>
#include "mainwindow-fixture.h"
#include "channel-fixture.h"

#include <QApplication>
#include <QLineEdit>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        qWarning("usage: screenshot-mainwindow <file.png>");
        return 2;
    }
    WindowRig::setIdentity();
    QSettings().clear();

    SimDevice device;
    if (!device.listen())
        qFatal("the simulated device cannot listen");
    clientOf(device.port()).saveToSettings(QStringLiteral("Connection1"));
    const QString definitions = WindowRig::writeDefinitions(QStringLiteral("screenshot.mtdef"));

    WindowRig rig({ QStringLiteral("-d"), definitions });
    MainWindow &w = *rig.window;
    auto *list = new BookmarkList;
    list->addAction(WindowRig::bookmark(QStringLiteral("Count 1"), QStringLiteral("Msg=(Count=1 Name=one)")));
    list->addAction(WindowRig::bookmark(QStringLiteral("Status fast"), QStringLiteral("Status=(Mode=Fast)")));
    list->addAction(WindowRig::bookmark(QStringLiteral("Get items"), QStringLiteral("Get=(Count=2)")));
    w.setBookmarks(list);
    w.resize(900, 560);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w, 10000) || !device.waitForPeer(10000))
        qFatal("no window or no connection");
    QTest::qWait(300);

    for (int i = 1; i <= 3; ++i)
        device.send(Sim::counted(i, QStringLiteral("tick")));
    device.send(Sim::withList());
    QTest::keyClicks(rig.box(), QStringLiteral("Msg=(Count=8 Name=out)"));
    QTest::keyClick(rig.box(), Qt::Key_Return);
    device.waitForBytes(1, 5000);
    QTest::qWait(500);
    rig.view()->expandAll();
    QTest::qWait(200);

    const QString file = QString::fromLocal8Bit(argv[1]);
    if (!w.grab().save(file))
        qFatal("cannot write %s", argv[1]);
    return 0;
}
