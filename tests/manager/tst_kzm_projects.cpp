// kzmgr's main window at work with projects, offscreen: opening (with the
// pool state file standing for its project and the warnings), tabs and the
// current project, closing, the two project lists and reopening at start,
// the command line of a start, dropped files, and the firmware server's
// lines and boot notices routed to the project of the device.
#include "main_window_fixture.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QLineEdit>
#include <QTreeView>
#include <QUrl>

#include "fws_pool_config_dialog.h"
#include "fws_state_widget.h"

#include <sys/stat.h>

using namespace WindowTest;

class TestKzmProjects : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetSettings(); }
    void openAndRecognise();
    void openFailures_data();
    void openFailures();
    void loadNotesInBuildLog();
    void oversizedFiles();
    void enteredDevicesKeepPoolUnfolded();
    void poolStateFileOfOpenProject();
    void currentProject();
    void closing();
    void openListAndRestart();
    void commands_data();
    void commands();
    void buildRememberedProjectAtStart();
    void secondStartBuilds();
    void drops();
    void routing_data();
    void routing();
    void lineNotCausedByDeviceMakesNoLog();
    void deviceBooting();
    void actionsFollowProject();
    void closeQuestion();
    void closeWritesWaitingPools();
};

void TestKzmProjects::openAndRecognise()
{
    Projects projects;
    const QString path = projects.add(QStringLiteral("Demo"));
    const QString folder = QFileInfo(path).path();
    QVERIFY(QFile::link(path, projects.root() + QStringLiteral("/link.kzp")));

    Window w;
    w.open(path);
    QCOMPARE(w.projectTabs().size(), 1);
    KzProjectWidget *tab = w.projectTabs().first();
    KzProject *project = tab->project();
    QVERIFY(project);
    QCOMPARE(w.tabTexts(), (QStringList{"Firmware Server", "Messages", "Demo"}));
    QCOMPARE(w.current(), project);
    // Opened while the firmware server tab was shown: the tab stays.
    QCOMPARE(w.tabs()->currentIndex(), 0);
    QCOMPARE(project->projectFileName(), path);
    QVERIFY(project->pool());
    QCOMPARE(project->pool()->project(), static_cast<FWSProjectLink *>(project));
    QVERIFY(w.server.model()->state()->pools.contains(project->pool()));
    QCOMPARE(setting("MainWindow/MRU"), QStringList{path});
    QCOMPARE(setting("MainWindow/OpenProjects"), QStringList{path});

    // The same file again, exactly or spelled otherwise: its tab is shown,
    // nothing else changes.
    for (const QString &again : {path, folder + QStringLiteral("/./demo.kzp"), projects.root() + QStringLiteral("/link.kzp"),
                                 QDir::toNativeSeparators(folder + QStringLiteral("/../Demo/demo.kzp"))}) {
        w.tabs()->setCurrentIndex(1);
        w.open(again);
        QCOMPARE(w.projectTabs().size(), 1);
        QCOMPARE(w.currentTab(), tab);
        QCOMPARE(setting("MainWindow/MRU"), QStringList{path});
        QCOMPARE(setting("MainWindow/OpenProjects"), QStringList{path});
    }
    QCOMPARE(w.server.model()->state()->poolCount(), 2); // the project's and "Other"
}

void TestKzmProjects::openFailures_data()
{
    QTest::addColumn<QString>("given");      // relative to the folder of the files
    QTest::addColumn<QString>("answer");     // "Ok" or "Discard"
    QTest::addColumn<QString>("error");      // the warning; "first" = the error of loading `given`
    QTest::addColumn<QString>("recorded");   // the recent entry after a good open; empty: none opened

    const QString missing = QStringLiteral("The file \"%1\" does not exist.");
    QTest::newRow("missing, Ok") << "gone.kzp" << "Ok" << missing << "";
    QTest::newRow("missing, Discard") << "gone.kzp" << "Discard" << missing << "";
    QTest::newRow("not a project, Ok") << "notes.txt" << "Ok" << "first" << "";
    QTest::newRow("not a project, Discard") << "notes.txt" << "Discard" << "first" << "";
    QTest::newRow("folder") << "Plain" << "Ok" << "first" << "";
    QTest::newRow("pool state file of a project") << "Good/demo.kzn" << "" << "" << "Good/demo.kzp";
    QTest::newRow("pool state file, upper case") << "Good/DEMO.KZN" << "" << "" << "Good/DEMO.kzp";
    QTest::newRow("pool state file, broken project") << "Bad/demo.kzn" << "Discard" << "first" << "";
    QTest::newRow("pool state file alone") << "Alone/demo.kzn" << "Ok" << "first" << "";
}

void TestKzmProjects::openFailures()
{
    QFETCH(QString, given);
    QFETCH(QString, answer);
    QFETCH(QString, error);
    QFETCH(QString, recorded);

    Projects projects;
    projects.write(QStringLiteral("notes.txt"), "just some notes\n");
    QDir().mkpath(projects.root() + QStringLiteral("/Plain"));
    projects.add(QStringLiteral("Good"));
    projects.write(QStringLiteral("Good/demo.kzn"), "<pool/>\n");
    projects.add(QStringLiteral("Good"), QString(), QStringLiteral("DEMO.kzp"));
    projects.write(QStringLiteral("Good/DEMO.KZN"), "<pool/>\n");
    projects.write(QStringLiteral("Bad/demo.kzn"), "<pool/>\n");
    projects.write(QStringLiteral("Bad/demo.kzp"), "<VantrelProject");
    projects.write(QStringLiteral("Alone/demo.kzn"), "<pool/>\n");

    const QString path = projects.root() + QLatin1Char('/') + given;
    const QString other = projects.root() + QStringLiteral("/other.kzp");
    QSettings().setValue(QStringLiteral("MainWindow/MRU"), QStringList{path, other});
    if (error == QLatin1String("first")) {
        KzProject probe;
        QVERIFY(!probe.loadFile(path));
        error = probe.errorString();
        QVERIFY(!error.isEmpty());
    }

    Window w;
    QString text, title;
    const auto box = TestModal::press(answer == QLatin1String("Discard") ? QMessageBox::Discard : QMessageBox::Ok, &text, &title);
    // The recent entry of the File menu opens the file.
    for (QMenu *menu : w.window.findChildren<QMenu *>()) {
        if (menu->title() == QLatin1String("&File"))
            emit menu->aboutToShow();
    }
    QAction *entry = nullptr;
    for (QAction *act : w.window.findChildren<QAction *>()) {
        if (act->property("ProjectFileName").toString() == path)
            entry = act;
    }
    QVERIFY(entry);
    entry->trigger();

    if (recorded.isEmpty()) {
        QVERIFY(box->answered());
        QCOMPARE(title, QStringLiteral("Open project"));
        QCOMPARE(text, error.contains(QLatin1String("%1")) ? error.arg(QDir::toNativeSeparators(path)) : error);
        QCOMPARE(w.projectTabs().size(), 0);
        QCOMPARE(w.server.model()->state()->poolCount(), 1);
        QCOMPARE(setting("MainWindow/MRU"),
                 answer == QLatin1String("Discard") ? QStringList{other} : (QStringList{path, other}));
        QCOMPARE(setting("MainWindow/OpenProjects"), QStringList());
    } else {
        QVERIFY(!box->answered());
        const QString projectFile = projects.root() + QLatin1Char('/') + recorded;
        QCOMPARE(w.projectTabs().size(), 1);
        QCOMPARE(w.projectTabs().first()->project()->projectFileName(), projectFile);
        QCOMPARE(setting("MainWindow/MRU"), (QStringList{path, other, projectFile}));
        QCOMPARE(setting("MainWindow/OpenProjects"), QStringList{projectFile});
    }
}

// What the load of a project says reaches the build log of its tab: a user
// who opens a file of the old format learns that it will be upgraded.
void TestKzmProjects::loadNotesInBuildLog()
{
    Projects projects;
    const QString path = projects.write(
        QStringLiteral("Old/old.kzp"),
        "<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"http://morvane.example/Vantrel/Project/2009\">"
        "<Project Name=\"Old\" Version=\"0.9\"/></VantrelProject>\n");
    Window w;
    w.open(path);
    QCOMPARE(w.projectTabs().size(), 1);
    auto *log = w.projectTabs().first()->findChild<TerminalWidget *>();
    QVERIFY(log);
    // Joined as the rows were wrapped at the log's width.
    const QString text = logText(log).join(QString());
    QVERIFY2(text.contains(QStringLiteral("[Project] old.kzp: Old file format detected. Will be upgraded to new "
                                          "format on next save.[Project] old.kzp: Loaded")),
             qPrintable(text));
}

// A project or pool state file far beyond any real one is refused before
// it is parsed, with the reader's message.
void TestKzmProjects::oversizedFiles()
{
    Projects projects;
    const QString huge(17 << 20, QLatin1Char('N'));
    const QString big = projects.write(QStringLiteral("Big/demo.kzp"), projectXml(huge));
    const QString small = projects.add(QStringLiteral("Small"));
    const QString pool = projects.write(QStringLiteral("Small/demo.kzn"), "<?xml version=\"1.0\"?>\n<!--"
                                            + QByteArray(17 << 20, ' ') + "-->\n<FirmwareServer/>\n");
    struct stat original;
    QCOMPARE(::stat(QFile::encodeName(pool).constData(), &original), 0);

    Window w;
    QString text;
    const auto box = TestModal::press(QMessageBox::Ok, &text);
    w.open(big);
    QVERIFY(box->answered());
    QCOMPARE(text, QStringLiteral("The file cannot be read: larger than 16MB"));
    QVERIFY(w.projectTabs().isEmpty());

    // The pool state file is refused like a damaged one: a warning names
    // it, and it is kept under a name that no save replaces.
    w.open(small);
    QCOMPARE(w.projectTabs().size(), 1);
    QVERIFY(w.current()->pool());
    QCOMPARE(w.current()->pool()->clientCount(), 0);
    const QString native = QDir::toNativeSeparators(pool);
    QTRY_VERIFY2_WITH_TIMEOUT(w.messageLines().join(QString()).contains(
                                  "Cannot read device pool " + native + ": larger than 16MB. The file is kept as "
                                  + native + ".damaged."),
                              qPrintable(w.messageLines().join(QLatin1Char('|'))), 10000);
    // Kept as a second name of the same file, not read into a copy.
    const QFileInfo kept(pool + QStringLiteral(".damaged"));
    QVERIFY(kept.isFile());
    struct stat copy;
    QCOMPARE(::stat(QFile::encodeName(kept.filePath()).constData(), &copy), 0);
    QCOMPARE(copy.st_ino, original.st_ino);
}

// Devices entered in a project's address pool: the pool stays unfolded in
// the "Firmware Server" tab, as the user left it.
void TestKzmProjects::enteredDevicesKeepPoolUnfolded()
{
    Projects projects;
    const QString path = projects.add(QStringLiteral("Demo"));
    Window w;
    w.window.resize(900, 600);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    w.open(path);
    FWSPoolItem *pool = w.current()->pool();
    QVERIFY(pool);
    auto *serverTab = w.window.findChild<FWSStateWidget *>();
    auto *view = serverTab->findChild<QTreeView *>(QStringLiteral("m_view"));
    w.tabs()->setCurrentWidget(serverTab);
    FWSStateModel *model = w.server.model();
    view->setCurrentIndex(model->modelIndex(pool));

    const auto edit = TestModal::answer<FWSPoolConfigDialog>([](FWSPoolConfigDialog *d) {
        d->findChild<QLineEdit *>(QStringLiteral("m_le_mac"))->setText(QStringLiteral("00:A0:B1:00:00:07, 00:A0:B1:00:00:08"));
        d->accept();
    });
    serverTab->findChild<QAction *>(QStringLiteral("m_act_edit_pool"))->trigger();
    QVERIFY(edit->answered());
    QCOMPARE(pool->clientCount(), 2);
    QVERIFY(pool->isExpanded());
    QTRY_VERIFY_WITH_TIMEOUT(view->isExpanded(model->modelIndex(pool)), 2000);
}

void TestKzmProjects::poolStateFileOfOpenProject()
{
    // The project of a pool state file is open already: a second pool on
    // the same state file would overwrite the first one's saves.
    Projects projects;
    const QString path = projects.add(QStringLiteral("Demo"));
    const QString stateFile = projects.write(QStringLiteral("Demo/demo.kzn"), "<pool/>\n");
    Window w;
    w.open(path);
    w.tabs()->setCurrentIndex(1);
    w.open(stateFile);
    QCOMPARE(w.projectTabs().size(), 1);
    QCOMPARE(w.currentTab(), w.projectTabs().first());
    QCOMPARE(w.server.model()->state()->poolCount(), 2);
    QCOMPARE(setting("MainWindow/MRU"), QStringList{path});
}

void TestKzmProjects::currentProject()
{
    Projects projects;
    Window w;
    w.open(projects.add(QStringLiteral("One")));
    KzProject *one = w.current();
    QVERIFY(one);

    // A project tab is shown: it stays, and its project stays current.
    w.tabs()->setCurrentIndex(2);
    w.open(projects.add(QStringLiteral("Two")));
    QCOMPARE(w.tabs()->currentIndex(), 2);
    QCOMPARE(w.current(), one);
    KzProject *two = w.projectTabs().at(1)->project();

    // The Messages tab is shown: the new project becomes current, its tab
    // is not shown.
    w.tabs()->setCurrentIndex(1);
    w.open(projects.add(QStringLiteral("Three")));
    QCOMPARE(w.tabs()->currentIndex(), 1);
    KzProject *three = w.projectTabs().at(2)->project();
    QCOMPARE(w.current(), three);

    // A fixed tab keeps the current project; a project tab makes its own.
    w.tabs()->setCurrentIndex(0);
    QCOMPARE(w.current(), three);
    w.tabs()->setCurrentIndex(3);
    QCOMPARE(w.current(), two);

    // Selecting a pool in the firmware server tab.
    QVERIFY(w.invoke("poolSelected", Q_ARG(FWSPoolItem *, one->pool())));
    QCOMPARE(w.current(), one);
    QVERIFY(w.invoke("poolSelected", Q_ARG(FWSPoolItem *, w.server.model()->state()->alienPool())));
    QVERIFY(w.invoke("poolSelected", Q_ARG(FWSPoolItem *, nullptr)));
    QCOMPARE(w.current(), one);

    // The pool view's "Close Project" closes the project of the pool.
    QVERIFY(w.invoke("closeRequested", Q_ARG(FWSPoolItem *, w.server.model()->state()->alienPool())));
    QCOMPARE(w.projectTabs().size(), 3);
    QVERIFY(w.invoke("closeRequested", Q_ARG(FWSPoolItem *, two->pool())));
    QCOMPARE(w.tabTexts(), (QStringList{"Firmware Server", "Messages", "One", "Three"}));
}

void TestKzmProjects::closing()
{
    Projects projects;
    const QString one = projects.add(QStringLiteral("One"));
    const QString two = projects.add(QStringLiteral("Two"));
    const QString three = projects.add(QStringLiteral("Three"));
    Window w;
    for (const QString &path : {one, two, three})
        w.open(path);
    QCOMPARE(setting("MainWindow/OpenProjects"), (QStringList{one, two, three}));

    // Closing the shown current project: the tab widget moves on to the
    // next project tab, whose project becomes current.
    w.tabs()->setCurrentIndex(2);
    QPointer<KzProject> first = w.current();
    QCOMPARE(first->projectFileName(), one);
    QPointer<KzProjectWidget> firstTab = w.currentTab();
    w.action(QStringLiteral("Close project"))->trigger();
    QCOMPARE(w.tabTexts(), (QStringList{"Firmware Server", "Messages", "Two", "Three"}));
    QCOMPARE(w.current()->projectFileName(), two);
    QCOMPARE(setting("MainWindow/OpenProjects"), (QStringList{two, three}));
    QTRY_VERIFY_WITH_TIMEOUT(!first && !firstTab, 5000);
    QCOMPARE(w.server.model()->state()->poolCount(), 3);

    // A tab that refuses: unsaved changes, Cancel.
    KzProject *second = w.current();
    ProjectSpec changed = second->spec();
    changed.version = QStringLiteral("2.0");
    changed.dirty = true;
    second->setSpec(changed);
    {
        QString text, title;
        const auto box = TestModal::press(QMessageBox::Cancel, &text, &title);
        QVERIFY(w.invoke("tabCloseRequested", Q_ARG(int, 2)));
        QVERIFY(box->answered());
        QCOMPARE(text, QStringLiteral("There are unsaved changes in Project \"Two\". What do you want to do?"));
        QCOMPARE(title, w.window.windowTitle());
        QCOMPARE(title, QStringLiteral("VantrelManager"));
    }
    QCOMPARE(w.projectTabs().size(), 2);
    QCOMPARE(w.current(), second);

    // Closing the current project while a fixed tab is shown clears it.
    w.tabs()->setCurrentIndex(0);
    {
        const auto box = TestModal::press(QMessageBox::Discard);
        w.action(QStringLiteral("Close project"))->trigger();
        QVERIFY(box->answered());
    }
    QCOMPARE(w.current(), static_cast<KzProject *>(nullptr));
    QVERIFY(!w.action(QStringLiteral("Close project"))->isEnabled());
    QCOMPARE(setting("MainWindow/OpenProjects"), QStringList{three});

    // The close button of a project tab.
    QVERIFY(w.invoke("tabCloseRequested", Q_ARG(int, 2)));
    QCOMPARE(w.projectTabs().size(), 0);
    QCOMPARE(setting("MainWindow/OpenProjects"), QStringList());
    // Without a current project the action does nothing.
    w.action(QStringLiteral("Close project"))->trigger();
    QCOMPARE(w.tabs()->count(), 2);
}

void TestKzmProjects::openListAndRestart()
{
    Projects projects;
    QStringList paths;
    for (int i = 0; i < 20; ++i)
        paths << projects.add(QStringLiteral("P%1").arg(i, 2, 10, QLatin1Char('0')));
    {
        Window w;
        for (const QString &path : paths)
            w.open(path);
        QCOMPARE(w.projectTabs().size(), 20);
        // The open list takes every project, in the pool order; the recent
        // list keeps its bound.
        QCOMPARE(setting("MainWindow/OpenProjects"), paths);
        QCOMPARE(setting("MainWindow/MRU").size(), 15);
        // A pool moved in the server's list moves in the open list, which
        // the window writes once more when it closes.
        w.server.model()->state()->pools.move(0, 19);
        QVERIFY(w.window.close());
        QCOMPARE(setting("MainWindow/OpenProjects"), QStringList(paths.mid(1) + paths.mid(0, 1)));
    }

    // The next start opens them again, in the list's order.
    {
        Window w;
        const QStringList order = QStringList(paths.mid(1) + paths.mid(0, 1));
        QCOMPARE(w.projectTabs().size(), 20);
        for (int i = 0; i < 20; ++i)
            QCOMPARE(w.projectTabs().at(i)->project()->projectFileName(), order.at(i));
        // Each new tab is current for a moment while the fixed tab is shown.
        QCOMPARE(w.current()->projectFileName(), order.last());
        QCOMPARE(setting("MainWindow/OpenProjects"), order);
    }

    // A project gone since: its warning, the others open.
    QVERIFY(QFile::remove(paths.at(3)));
    QSettings().setValue(QStringLiteral("MainWindow/OpenProjects"), QStringList(paths.mid(0, 5)));
    {
        QString text;
        const auto box = TestModal::press(QMessageBox::Ok, &text);
        Window w;
        QVERIFY(box->answered());
        QCOMPARE(text, QStringLiteral("The file \"%1\" does not exist.").arg(QDir::toNativeSeparators(paths.at(3))));
        QCOMPARE(w.projectTabs().size(), 4);
        QCOMPARE(setting("MainWindow/OpenProjects"), QStringList(paths.mid(0, 3) + paths.mid(4, 1)));
    }

    // Not remembered: nothing opens.
    QSettings().setValue(QStringLiteral("MainWindow/RememberOpenProjects"), false);
    {
        Window w;
        QCOMPARE(w.projectTabs().size(), 0);
    }
}

void TestKzmProjects::commands_data()
{
    QTest::addColumn<QStringList>("args");     // after the program; @ = the project folder
    QTest::addColumn<int>("tabs");             // project tabs afterwards (one is open before)
    QTest::addColumn<int>("builds");           // kzmake starts
    QTest::addColumn<QString>("built");        // the folder of the built project
    QTest::addColumn<bool>("warning");         // the load warning shows

    QTest::newRow("none") << QStringList() << 1 << 0 << "" << false;
    QTest::newRow("a project file") << QStringList{"@/Two/demo.kzp"} << 2 << 0 << "" << false;
    QTest::newRow("a project folder") << QStringList{"@/Two"} << 1 << 0 << "" << true;
    QTest::newRow("a missing file") << QStringList{"@/gone.kzp"} << 1 << 0 << "" << false;
    QTest::newRow("an empty argument") << QStringList{""} << 1 << 0 << "" << false;
    QTest::newRow("build by name") << QStringList{"--build", "One"} << 1 << 1 << "One" << false;
    QTest::newRow("build by path, open") << QStringList{"--build", "@/One/demo.kzp"} << 1 << 1 << "One" << false;
    QTest::newRow("build by path") << QStringList{"--build", "@/Two/demo.kzp"} << 2 << 1 << "Two" << false;
    QTest::newRow("build an unknown name") << QStringList{"--build", "Three"} << 1 << 0 << "" << false;
    QTest::newRow("build, name in other case") << QStringList{"--build", "one"} << 1 << 0 << "" << false;
    QTest::newRow("build a missing file") << QStringList{"--build", "@/gone.kzp"} << 1 << 0 << "" << false;
    QTest::newRow("build without a name") << QStringList{"--build"} << 1 << 0 << "" << false;
    QTest::newRow("other option") << QStringList{"--make", "One"} << 1 << 0 << "" << false;
    QTest::newRow("too many") << QStringList{"--build", "One", "x"} << 1 << 0 << "" << false;
}

void TestKzmProjects::commands()
{
    QFETCH(QStringList, args);
    QFETCH(int, tabs);
    QFETCH(int, builds);
    QFETCH(QString, built);
    QFETCH(bool, warning);

    StubPrograms stubs;
    Projects projects;
    const QString one = projects.add(QStringLiteral("One"));
    projects.add(QStringLiteral("Two"));
    args.replaceInStrings(QStringLiteral("@"), QDir::toNativeSeparators(projects.root()));

    Window w;
    w.open(one);
    const auto box = TestModal::press(QMessageBox::Ok);
    w.command(args);
    QCOMPARE(box->answered(), warning);
    // The log wraps long lines; the blanks at a wrap are not kept.
    QString expected = QStringLiteral("[Command] ") + (QStringList{QStringLiteral("kzmgr")} + args).join(QLatin1Char(' '));
    const QString log = w.messageLines().join(QString()).remove(QLatin1Char(' '));
    QVERIFY2(log.mid(log.lastIndexOf(QLatin1String("[Command]"))).startsWith(expected.remove(QLatin1Char(' '))),
             qPrintable(log));
    QCOMPARE(w.projectTabs().size(), tabs);
    if (builds) {
        QTRY_COMPARE_WITH_TIMEOUT(stubs.starts().size(), builds, 20000);
        const Start start = stubs.starts().first();
        QCOMPARE(start.program, QStringLiteral("kzmake"));
        QCOMPARE(start.cwd, projects.root() + QLatin1Char('/') + built);
        QCOMPARE(start.args.last(), QStringLiteral("demo.kzp"));
        KzProject *project = w.projectTabs().at(built == QLatin1String("One") ? 0 : 1)->project();
        QTRY_VERIFY_WITH_TIMEOUT(!project->isBuilding(), 20000);
    } else {
        QTest::qWait(50);
        QCOMPARE(stubs.starts().size(), 0);
    }
}

void TestKzmProjects::buildRememberedProjectAtStart()
{
    StubPrograms stubs;
    Projects projects;
    const QString path = projects.add(QStringLiteral("Demo"));
    QSettings().setValue(QStringLiteral("MainWindow/OpenProjects"), QStringList{path});
    Window w;
    w.command({QStringLiteral("--build"), QStringLiteral("Demo")});
    QCOMPARE(w.projectTabs().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(stubs.starts().size(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!w.current()->isBuilding(), 20000);
    QCOMPARE(stubs.starts().size(), 1);
}

void TestKzmProjects::secondStartBuilds()
{
    // The real kzmgr, copied beside a recording kzmake so that this is the
    // kzmake it starts, with a home and runtime folder of its own.
    StubPrograms stubs({QStringLiteral("kzmake")});
    const QString program = stubs.folder() + QStringLiteral("/kzmgr");
    QVERIFY(QFile::copy(QStringLiteral(VZ_BIN_DIR "/kzmgr"), program));
    QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    Projects projects;
    const QString path = projects.add(QStringLiteral("Demo"));
    QTemporaryDir home(TestFiles::tempBase("home"));
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(program, {path});
    QVERIFY(first.waitForStarted(20000));
    // It listens once its socket is there.
    QTRY_VERIFY_WITH_TIMEOUT(!QDir(runtime).entryList(QDir::System | QDir::Files).isEmpty(), 60000);

    QProcess second;
    second.setProcessEnvironment(env);
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(program, {QStringLiteral("--build"), QStringLiteral("Demo")});
    QVERIFY(second.waitForFinished(60000));
    QCOMPARE(second.exitCode(), 0);

    QTRY_COMPARE_WITH_TIMEOUT(stubs.starts().size(), 1, 60000);
    QCOMPARE(stubs.starts().first().cwd, QFileInfo(path).path());
    QCOMPARE(stubs.starts().first().args.last(), QStringLiteral("demo.kzp"));
    QCOMPARE(first.state(), QProcess::Running);
    first.terminate();
    if (!first.waitForFinished(20000)) {
        first.kill();
        first.waitForFinished(20000);
    }
    QTest::qWait(200);
    QCOMPARE(stubs.starts().size(), 1);
}

void TestKzmProjects::drops()
{
    Projects projects;
    const QString path = projects.add(QStringLiteral("Demo"));
    const QString notes = projects.write(QStringLiteral("notes.txt"), "notes\n");
    Window w;
    w.window.show();
    QVERIFY(w.window.acceptDrops());

    auto drop = [&w](QMimeData *data) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        enter.ignore();
        QApplication::sendEvent(&w.window, &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        event.ignore();
        QApplication::sendEvent(&w.window, &event);
        return enter.isAccepted() && event.isAccepted();
    };

    // Other data: ignored.
    QMimeData text;
    text.setText(path);
    QVERIFY(!drop(&text));
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("http://192.0.2.1/demo.kzp"))});
    QVERIFY(!drop(&remote));
    QCOMPARE(w.projectTabs().size(), 0);

    // The first local file opens.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(notes)});
    QVERIFY(drop(&files));
    QCOMPARE(w.projectTabs().size(), 1);
    QCOMPARE(w.projectTabs().first()->project()->projectFileName(), path);

    // Any file is taken; one that is no project ends in the load warning.
    QMimeData other;
    other.setUrls({QUrl::fromLocalFile(notes)});
    QString text2;
    const auto box = TestModal::press(QMessageBox::Discard, &text2);
    QVERIFY(drop(&other));
    QVERIFY(box->answered());
    QVERIFY(!text2.isEmpty());
    QCOMPARE(w.projectTabs().size(), 1);
    QCOMPARE(setting("MainWindow/MRU"), QStringList{path});
}

// Two projects with devices: in One a device 02:..:01 at 192.0.2.10 (in
// the state given), a disabled one at 192.0.2.11 and one at 192.0.2.12; in
// Two a device at 192.0.2.10 (Assigned when One's is not) and the pool of
// Two is disabled when asked.
void TestKzmProjects::routing_data()
{
    QTest::addColumn<QString>("peer");       // "mac:<hex>" or an address
    QTest::addColumn<bool>("oneAssigned");
    QTest::addColumn<bool>("twoEnabled");
    QTest::addColumn<QString>("target");     // "One", "Two" or "Messages"
    QTest::addColumn<QString>("log");        // the device log that gets the line

    QTest::newRow("mac") << "mac:020000000001" << false << true << "One" << "192.0.2.10";
    QTest::newRow("mac in a disabled pool") << "mac:020000000002" << true << false << "Messages" << "";
    QTest::newRow("mac of a disabled device") << "mac:020000000003" << true << true << "Messages" << "";
    QTest::newRow("mac of no device") << "mac:02000000000f" << true << true << "Messages" << "";
    QTest::newRow("all-zero mac") << "mac:000000000000" << true << true << "Messages" << "";
    QTest::newRow("address, Assigned in Two") << "192.0.2.10" << false << true << "Two" << "192.0.2.10";
    QTest::newRow("address, Assigned in One") << "192.0.2.10" << true << true << "One" << "192.0.2.10";
    QTest::newRow("address, Two disabled") << "192.0.2.10" << false << false << "One" << "192.0.2.10";
    QTest::newRow("address of a disabled device") << "192.0.2.11" << true << true << "Messages" << "";
    QTest::newRow("address, any state") << "192.0.2.12" << true << true << "One" << "192.0.2.12";
    QTest::newRow("address of no device") << "192.0.2.99" << true << true << "Messages" << "";
    QTest::newRow("address 0") << "0.0.0.0" << true << true << "Messages" << "";
}

namespace {

FWSClientItem *addDevice(FWSServer &server, FWSPoolItem *pool, quint64 mac, const char *address, bool assigned,
                         bool enabled = true)
{
    auto *device = new FWSClientItem;
    device->info.mac = Mac(mac);
    device->info.address.setIp(IPv4(QHostAddress(QLatin1String(address)).toIPv4Address()));
    device->dhcp = assigned ? FWSClientItem::Assigned : FWSClientItem::Offered;
    device->enabled = enabled;
    server.model()->addClient(pool, device);
    return device;
}

} // namespace

void TestKzmProjects::routing()
{
    QFETCH(QString, peer);
    QFETCH(bool, oneAssigned);
    QFETCH(bool, twoEnabled);
    QFETCH(QString, target);
    QFETCH(QString, log);

    Projects projects;
    Window w;
    w.open(projects.add(QStringLiteral("One")));
    w.open(projects.add(QStringLiteral("Two")));
    KzProjectWidget *one = w.projectTabs().at(0);
    KzProjectWidget *two = w.projectTabs().at(1);
    addDevice(w.server, one->project()->pool(), 0x020000000001, "192.0.2.10", oneAssigned);
    addDevice(w.server, one->project()->pool(), 0x020000000004, "192.0.2.11", true, false);
    addDevice(w.server, one->project()->pool(), 0x020000000005, "192.0.2.12", false);
    addDevice(w.server, two->project()->pool(), 0x020000000002, "192.0.2.10", !oneAssigned);
    addDevice(w.server, two->project()->pool(), 0x020000000003, "192.0.2.13", true, false);
    two->project()->pool()->setEnabled(twoEnabled);
    w.messages()->reset();

    const QString line = QStringLiteral("[FWS] a line about the device");
    if (peer.startsWith(QLatin1String("mac:")))
        emit w.server.message(Mac(peer.mid(4).toULongLong(nullptr, 16)), line, true);
    else
        emit w.server.message(IPv4(QHostAddress(peer).toIPv4Address()), line, true);
    // The server's lines come queued; a plain line after it marks the end.
    emit w.server.message(QStringLiteral("end"));
    QTRY_VERIFY_WITH_TIMEOUT(w.messageLines().contains(QStringLiteral("end")), 5000);

    const bool toMessages = target == QLatin1String("Messages");
    QCOMPARE(w.messageLines().contains(line), toMessages);
    for (KzProjectWidget *tab : {one, two}) {
        const bool chosen = tab->project()->spec().name == target;
        QCOMPARE(innerTabs(tab), chosen ? (QStringList{"Summary", log}) : QStringList{"Summary"});
        if (chosen) {
            QVERIFY(deviceLog(tab, log));
            QCOMPARE(logText(deviceLog(tab, log)), QStringList{line});
        }
    }
}

void TestKzmProjects::lineNotCausedByDeviceMakesNoLog()
{
    Projects projects;
    Window w;
    w.open(projects.add(QStringLiteral("One")));
    KzProjectWidget *one = w.projectTabs().first();
    addDevice(w.server, one->project()->pool(), 0x020000000001, "192.0.2.10", true);

    // The user's own action: no log is made, the line goes to "Messages".
    emit w.server.message(Mac(0x020000000001), QStringLiteral("reset sent"), false);
    emit w.server.message(IPv4(QHostAddress(QStringLiteral("192.0.2.10")).toIPv4Address()), QStringLiteral("scan"), false);
    emit w.server.message(QStringLiteral("end"));
    QTRY_VERIFY_WITH_TIMEOUT(w.messageLines().contains(QStringLiteral("end")), 5000);
    QVERIFY(w.messageLines().contains(QStringLiteral("reset sent")));
    QVERIFY(w.messageLines().contains(QStringLiteral("scan")));
    QCOMPARE(innerTabs(one), QStringList{"Summary"});

    // Once the device's traffic made its log, the user's lines go there too.
    emit w.server.message(Mac(0x020000000001), QStringLiteral("booting"), true);
    emit w.server.message(Mac(0x020000000001), QStringLiteral("reset sent"), false);
    QTRY_VERIFY_WITH_TIMEOUT(deviceLog(one, QStringLiteral("192.0.2.10")), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(logText(deviceLog(one, QStringLiteral("192.0.2.10"))),
                              (QStringList{"booting", "reset sent"}), 5000);
}

void TestKzmProjects::deviceBooting()
{
    Projects projects;
    Window w;
    w.open(projects.add(QStringLiteral("One")));
    w.open(projects.add(QStringLiteral("Two")));
    KzProject *one = w.projectTabs().at(0)->project();
    KzProject *two = w.projectTabs().at(1)->project();
    addDevice(w.server, one->pool(), 0x020000000001, "192.0.2.10", true);
    QStringList oneLog, twoLog;
    connect(one, &KzProject::message, this, [&](const QString &line) { oneLog << line; });
    connect(two, &KzProject::message, this, [&](const QString &line) { twoLog << line; });

    // The device's project re-reads its file a second later.
    QElapsedTimer clock;
    clock.start();
    emit w.server.deviceBooting(IPv4(QHostAddress(QStringLiteral("192.0.2.10")).toIPv4Address()));
    emit w.server.deviceBooting(IPv4(QHostAddress(QStringLiteral("192.0.2.77")).toIPv4Address()));
    emit w.server.deviceBooting(IPv4());
    QTRY_COMPARE_WITH_TIMEOUT(oneLog, QStringList{"[Project] demo.kzp: Reloaded"}, 10000);
    QVERIFY(clock.elapsed() >= 900);
    QTest::qWait(200);
    QCOMPARE(twoLog, QStringList());
}

void TestKzmProjects::actionsFollowProject()
{
    Projects projects;
    const QString plain = projects.add(QStringLiteral("Plain"));
    const QString full = projects.add(QStringLiteral("Full"),
                                      QStringLiteral("<Translation Enabled=\"true\"><Default>en</Default>"
                                                     "<Language>de</Language><Language>fr</Language></Translation>\n"
                                                     "<MTD16 Enabled=\"true\"><Source>tags.mtd</Source></MTD16>\n"));
    Window w;
    const QStringList projectActions{"Close project", "&Build", "&Properties", "Message &tag editor", "Clear &obsolete"};
    auto enabled = [&] {
        QStringList list;
        for (const QString &text : projectActions) {
            if (w.action(text)->isEnabled())
                list << text;
        }
        return list;
    };
    auto translationMenu = [&] {
        QMenu *menu = nullptr;
        for (QMenu *m : w.window.findChildren<QMenu *>()) {
            if (m->title() == QLatin1String("&Translation"))
                menu = m;
        }
        emit menu->aboutToShow();
        QStringList list;
        for (QAction *action : menu->actions())
            list << (action->isSeparator() ? QStringLiteral("--") : action->text());
        return list;
    };

    QCOMPARE(enabled(), QStringList());
    QCOMPARE(translationMenu(), (QStringList{"Run Qt &Linguist", "--", "Clear &obsolete"}));
    w.open(plain);
    QCOMPARE(enabled(), (QStringList{"Close project", "&Build", "&Properties"}));
    QCOMPARE(translationMenu(), (QStringList{"Run Qt &Linguist", "--", "Clear &obsolete"}));
    w.open(full);
    w.tabs()->setCurrentIndex(3);
    QCOMPARE(w.current()->spec().name, QStringLiteral("Full"));
    QCOMPARE(enabled(), projectActions);
    const QStringList menu = translationMenu();
    QCOMPARE(menu.size(), 6);
    QCOMPARE(menu.mid(2), (QStringList{"--", "Run Qt &Linguist", "--", "Clear &obsolete"}));
    QVERIFY(menu.at(0).startsWith(QLatin1String("Translate ")));
    QVERIFY(menu.at(1).startsWith(QLatin1String("Translate ")));
    w.tabs()->setCurrentIndex(2);
    QCOMPARE(enabled(), (QStringList{"Close project", "&Build", "&Properties"}));
}

void TestKzmProjects::closeQuestion()
{
    Projects projects;
    const QString path = projects.add(QStringLiteral("Demo"));
    Window w;
    w.open(path);
    KzProject *project = w.current();
    ProjectSpec changed = project->spec();
    changed.version = QStringLiteral("2.0");
    changed.dirty = true;
    project->setSpec(changed);

    // The file cannot be written (a folder took its name): the window
    // stays, and the changes too.
    QVERIFY(QFile::remove(path));
    QVERIFY(QDir().mkdir(path));
    {
        QString question, warning;
        const auto box = TestModal::press(QMessageBox::Save, &question);
        const auto failed = TestModal::answer<QMessageBox>(
            [&](QMessageBox *b) {
                warning = b->text();
                b->button(QMessageBox::Ok)->click();
            },
            [&](QMessageBox *b) { return b->text() != question; });
        QVERIFY(!w.window.close());
        QVERIFY(box->answered());
        QCOMPARE(question, QStringLiteral("There are unsaved changes. What do you want to do?"));
        QVERIFY(failed->answered());
        QVERIFY2(warning.contains(QDir::toNativeSeparators(path)), qPrintable(warning));
        QVERIFY(project->isDirty());
    }
    QVERIFY(QDir().rmdir(path));

    // Cancel keeps the window; Save writes the file and closes.
    {
        const auto box = TestModal::press(QMessageBox::Cancel);
        QVERIFY(!w.window.close());
        QVERIFY(box->answered());
    }
    {
        const auto box = TestModal::press(QMessageBox::Save);
        QVERIFY(w.window.close());
        QVERIFY(box->answered());
    }
    QVERIFY(TestFiles::readAll(path).contains("Version=\"2.0\""));
}

void TestKzmProjects::closeWritesWaitingPools()
{
    Projects projects;
    Window w;
    QStringList poolFiles;
    for (const QString &name : {QStringLiteral("One"), QStringLiteral("Two")}) {
        w.open(projects.add(name));
        FWSPoolItem *pool = w.current()->pool();
        poolFiles << pool->stateFile();
        auto *device = new FWSClientItem;
        device->info.mac = Mac(0x02a75e000001);
        w.server.model()->addClient(pool, device);
        QVERIFY(pool->isDirty());
    }

    // The writes still waiting are made, and nothing is asked.
    const auto box = TestModal::answer<QMessageBox>([](QMessageBox *b) { b->button(QMessageBox::Cancel)->click(); });
    QVERIFY(w.window.close());
    QVERIFY(!box->answered());
    for (const QString &file : qAsConst(poolFiles))
        QVERIFY2(TestFiles::readAll(file).contains("02:A7:5E:00:00:01"), qPrintable(file));
}

QTEST_MAIN(TestKzmProjects)
#include "tst_kzm_projects.moc"
