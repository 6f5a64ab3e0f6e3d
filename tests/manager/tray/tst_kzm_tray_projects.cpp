// kzmgr's tray menu with open projects, on a real X display with a tray
// host beside it (see with-tray.sh): one "Build %1" entry per named project,
// each building its own project.
#include "../main_window_fixture.h"
#include "tray_host.h"

#include <QSystemTrayIcon>

using namespace WindowTest;

class TestKzmTrayProjects : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetSettings(); }
    void buildEntries();
};

void TestKzmTrayProjects::buildEntries()
{
    VZ_REQUIRE_TRAY();
    StubPrograms stubs;
    Projects projects;
    QSettings().setValue(QStringLiteral("MainWindow/MinimizeToTray"), true);
    Window w;
    auto *tray = w.window.findChild<QSystemTrayIcon *>();
    QVERIFY(tray);
    auto entries = [tray] {
        emit tray->contextMenu()->aboutToShow();
        QStringList list;
        for (QAction *action : tray->contextMenu()->actions())
            list << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return list;
    };
    QCOMPARE(entries(), QStringList{"E&xit"});

    // One entry per named project; a project without a name has none.
    w.open(projects.add(QStringLiteral("One")));
    w.open(projects.add(QStringLiteral("Nameless")));
    w.open(projects.add(QStringLiteral("Two")));
    QCOMPARE(w.projectTabs().size(), 3);
    ProjectSpec nameless = w.projectTabs().at(1)->project()->spec();
    nameless.name.clear();
    w.projectTabs().at(1)->project()->setSpec(nameless);
    QStringList list = entries();
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.mid(2), (QStringList{"--", "E&xit"}));
    list = list.mid(0, 2);
    list.sort();
    QCOMPARE(list, (QStringList{"Build One", "Build Two"}));

    // An entry builds its project.
    for (QAction *action : tray->contextMenu()->actions()) {
        if (action->text() == QLatin1String("Build Two"))
            action->trigger();
    }
    QTRY_COMPARE_WITH_TIMEOUT(stubs.starts().size(), 1, 20000);
    QCOMPARE(stubs.starts().first().cwd, projects.root() + QStringLiteral("/Two"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.projectTabs().at(2)->project()->isBuilding(), 20000);
}

QTEST_MAIN(TestKzmTrayProjects)
#include "tst_kzm_tray_projects.moc"
