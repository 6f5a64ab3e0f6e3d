// kzmgr's main window offscreen, with a firmware server that binds nothing:
// its menus and actions, the fixed tabs, the settings it reads at start and
// writes on an accepted close. With VZ_SCREENSHOT set to a file name the
// window is saved there as a picture.
#include "dialog_answers.h"
#include "fws_server.h"
#include "fws_state_widget.h"
#include "kzmgr.h"
#include "mainwindow.h"
#include "project_fixture.h"
#include "terminal_parser.h"
#include "terminal_widget.h"
#include "workspace_fixture.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

using namespace WorkspaceTest;

class TestKzmMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void menuBar();
    void fileMenu_data();
    void fileMenu();
    void projectActionsWithoutProject();
    void fixedTabs();
    void firmwareServerTab();
    void settings();
    void commands();
    void messagesWithoutCursor();
    void aboutShowsVersion();
    void openStartsAtHome();
    void screenshot();

private:
    // The server is declared before the window so that it exists when the window takes its
    // address, and it is destroyed after the window, since members are destroyed in reverse order.
    struct Window
    {
        FWSServer server;
        KzmMainWindow window{&server};
    };
    // Lists a menu's entries as the user would see them, separators written as "--", after
    // emitting aboutToShow so that menus which fill themselves on demand, such as the recent
    // projects, are complete.
    static QStringList texts(QMenu *menu);
    // Matches the title exactly, ampersand included, and returns nullptr when no entry of the menu
    // bar has that text.
    static QMenu *menu(KzmMainWindow *window, const QString &title);
    static QTabWidget *tabs(KzmMainWindow *window) { return qobject_cast<QTabWidget *>(window->centralWidget()); }
};

// The default QSettings constructor uses these names to pick its store, so every test here reads
// and writes the same one.
void TestKzmMainWindow::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
}

// Every test starts from an empty store, so recent lists, geometry or open projects left by an
// earlier test cannot change what a window shows at start.
void TestKzmMainWindow::init()
{
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("FWSServer/Enabled"), false);
}

QStringList TestKzmMainWindow::texts(QMenu *menu)
{
    // Without this signal, entries added only when the menu opens would be missing from the list.
    emit menu->aboutToShow();
    QStringList list;
    for (QAction *action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return list;
}

QMenu *TestKzmMainWindow::menu(KzmMainWindow *window, const QString &title)
{
    for (QAction *action : window->menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

void TestKzmMainWindow::menuBar()
{
    Window w;
    QStringList titles;
    for (QAction *action : w.window.menuBar()->actions())
        titles << action->text();
    QCOMPARE(titles, QStringList({"&File", "&Project", "&Translation", "&View", "Firmware &Server", "&Help"}));
    QCOMPARE(w.window.windowTitle(), QStringLiteral("VantrelManager"));

    QCOMPARE(texts(menu(&w.window, "&Project")),
             QStringList({"&Build", "&Properties", "Message &tag editor", "Close project", "--", "SSL Key Generator"}));
    QCOMPARE(texts(menu(&w.window, "&Translation")), QStringList({"Run Qt &Linguist", "--", "Clear &obsolete"}));
    // Offscreen there is no tray: the View menu ends with the tool bar.
    QCOMPARE(texts(menu(&w.window, "&View")), QStringList({"Firmware Server", "Messages", "Actions"}));
    QCOMPARE(texts(menu(&w.window, "&Help")), QStringList({"View SDK Documentation", "About Vantrel Manager"}));

    // Shortcuts and icons of the table.
    const struct { const char *text; const char *keys; bool icon; } actions[] = {
        {"New project...", "Ctrl+N", true}, {"Open project...", "Ctrl+O", true}, {"E&xit", "Ctrl+Q", true},
        {"&Build", "F5", true}, {"Message &tag editor", "Ctrl+T", true}, {"View SDK Documentation", "F1", true},
        {"SSL Key Generator", "", false}, {"Clear &obsolete", "", true}, {"Close project", "", true},
    };
    // Each row of the table is looked up among all the window's actions by text; when several
    // share a text the last one found is checked.
    for (const auto &a : actions) {
        QAction *found = nullptr;
        for (QAction *action : w.window.findChildren<QAction *>()) {
            if (action->text() == QLatin1String(a.text))
                found = action;
        }
        QVERIFY2(found, a.text);
        // An empty keys string gives an empty QKeySequence, so those rows assert that the action
        // has no shortcut.
        QCOMPARE(found->shortcut(), QKeySequence(QLatin1String(a.keys)));
        // The icon must be present exactly when the row says so: "SSL Key Generator" has false, so
        // its icon must be null.
        QVERIFY2(found->icon().isNull() != a.icon, a.text);
    }
    QToolBar *bar = w.window.findChild<QToolBar *>(QStringLiteral("ActionsToolbar"));
    QVERIFY(bar);
    QCOMPARE(bar->windowTitle(), QStringLiteral("Actions"));
    QCOMPARE(w.window.toolBarArea(bar), Qt::BottomToolBarArea);
}

void TestKzmMainWindow::fileMenu_data()
{
    QTest::addColumn<int>("recent");
    QTest::newRow("no recent projects") << 0;
    // Fifteen entries go past nine, so the case covers entries both with and without a numbered
    // accelerator.
    QTest::newRow("15 recent projects") << 15;
}

void TestKzmMainWindow::fileMenu()
{
    QFETCH(int, recent);
    QStringList paths;
    for (int i = 1; i <= recent; ++i)
        paths << QStringLiteral("/home/user/projects/a-rather-long-folder-name/p%1/p%1.kzp").arg(i);
    QSettings().setValue(QStringLiteral("MainWindow/MRU"), paths);
    Window w;
    QMenu *file = menu(&w.window, "&File");
    const QStringList all = texts(file);

    QStringList expected{"New project...", "Open project...", "Close project", "--", "Install SDK..."};
    if (recent) {
        expected << "--";
        for (int i = 0; i < recent; ++i) {
            const QString shown = QStringLiteral("\u2026/a-rather-long-folder-name/p%1/p%1.kzp").arg(i + 1);
            // Only the first nine entries get an accelerator: i = 0 gives "&1 …/p1/p1.kzp", while
            // i = 9 shows the shortened path alone.
            expected << (i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QString()) + shown;
        }
    }
    expected << "Edit..." << "--" << "Remember open projects" << "--" << "E&xit";
    QCOMPARE(all, expected);
    // Recent entries start at index 6, after New, Open, Close, a separator, Install SDK and a
    // second separator; each entry carries its full unshortened path in "ProjectFileName".
    for (int i = 0; i < recent; ++i)
        QCOMPARE(file->actions().at(6 + i)->property("ProjectFileName").toString(), paths[i]);
}

void TestKzmMainWindow::projectActionsWithoutProject()
{
    Window w;
    QVERIFY(!w.window.currentProject());
    QStringList disabled;
    // The window's own actions (the Messages view has its own).
    for (QAction *action : w.window.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        // Actions with empty text, such as separators, are left out of the comparison.
        if (!action->isEnabled() && !action->text().isEmpty())
            disabled << action->text();
    }
    // Sorting makes the comparison independent of the order in which the window creates its
    // actions.
    disabled.sort();
    QCOMPARE(disabled, QStringList({"&Build", "&Properties", "Clear &obsolete", "Close project", "Message &tag editor"}));
    // The widget of the first tool bar's first action must be disabled as well while no project is
    // open.
    QWidget *strip = w.window.findChild<QToolBar *>()->widgetForAction(w.window.findChild<QToolBar *>()->actions().value(0));
    QVERIFY(strip && !strip->isEnabled());
}

void TestKzmMainWindow::fixedTabs()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QTabWidget *t = tabs(&w.window);
    auto titles = [t] {
        QStringList list;
        for (int i = 0; i < t->count(); ++i)
            list << t->tabText(i);
        return list;
    };
    QCOMPARE(titles(), QStringList({"Firmware Server", "Messages"}));
    QMenu *view = menu(&w.window, "&View");
    // The View menu lists the server toggle first and the Messages toggle second, as menuBar
    // checks.
    QAction *messagesToggle = view->actions().at(1);
    QAction *serverToggle = view->actions().at(0);

    // The close button hides the tab and turns its toggle off.
    emit t->tabCloseRequested(1);
    QCOMPARE(titles(), QStringList({"Firmware Server"}));
    QVERIFY(!messagesToggle->isChecked());
    messagesToggle->trigger();
    QCOMPARE(titles(), QStringList({"Firmware Server", "Messages"}));
    // Turning a tab back on also makes it the shown tab.
    QCOMPARE(t->currentIndex(), 1);

    // Without the server tab, Messages comes back first.
    emit t->tabCloseRequested(0);
    // The first request removes the server tab, which moves Messages to index 0, so the second
    // request closes Messages.
    emit t->tabCloseRequested(0);
    QCOMPARE(titles(), QStringList());
    messagesToggle->trigger();
    QCOMPARE(titles(), QStringList({"Messages"}));

    // Moved tabs go back to the front, the server's first.
    serverToggle->trigger();
    t->tabBar()->moveTab(0, 1);
    QCOMPARE(titles(), QStringList({"Messages", "Firmware Server"}));
    // Hiding and showing the server tab again puts it back at the front, ahead of the Messages tab
    // that was moved there.
    serverToggle->trigger();
    serverToggle->trigger();
    QCOMPARE(titles(), QStringList({"Firmware Server", "Messages"}));
    QCOMPARE(t->currentIndex(), 0);
}

void TestKzmMainWindow::firmwareServerTab()
{
    ProjectFixture f;
    QVERIFY(f.open());
    // Unlike Window, this window uses the fixture's server, which already holds the fixture's open
    // project and its pool.
    KzmMainWindow window(f.server);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The first tab is the server's pool view, its menu the one in the menu bar.
    auto *tab = qobject_cast<FWSStateWidget *>(tabs(&window)->widget(0));
    QVERIFY(tab);
    QCOMPARE(tabs(&window)->currentWidget(), tab);
    QCOMPARE(tabs(&window)->tabText(0), QStringLiteral("Firmware Server"));
    QVERIFY(!tabs(&window)->tabIcon(0).isNull());
    QCOMPARE(menu(&window, "Firmware &Server"), tab->menu);
    QVERIFY(texts(tab->menu).contains(QStringLiteral("Close Project")));

    // Selecting a project's pool there makes the project current.
    QVERIFY(!window.currentProject());
    auto *view = tab->findChild<QTreeView *>(QStringLiteral("m_view"));
    QVERIFY(view);
    // Row 0 of the project's pool in the tree's model is the index selected here.
    view->setCurrentIndex(f.server->model()->modelIndex(f.project->pool(), 0));
    QCOMPARE(window.currentProject(), f.project.data());
    QAction *build = nullptr;
    for (QAction *action : window.findChildren<QAction *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (action->text() == QLatin1String("&Build"))
            build = action;
    }
    QVERIFY(build->isEnabled());

    // Leaving the tab, or selecting the pool "Other", keeps it current.
    tabs(&window)->setCurrentIndex(1);
    tabs(&window)->setCurrentIndex(0);
    view->clearSelection();
    QCOMPARE(window.currentProject(), f.project.data());
}

void TestKzmMainWindow::settings()
{
    // The setting must be stored before the window is built, because the window reads it when it
    // starts.
    QSettings().setValue(QStringLiteral("MainWindow/RememberOpenProjects"), false);
    {
        Window w;
        QAction *remember = nullptr;
        for (QAction *action : w.window.findChildren<QAction *>()) {
            if (action->text() == QLatin1String("Remember open projects"))
                remember = action;
        }
        QVERIFY(!remember->isChecked());
        // Nothing is written before the window closes.
        w.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.window));
        QVERIFY(!QSettings().contains(QStringLiteral("MainWindow/Geometry")));
        remember->trigger();
        // This setting is written as soon as it is toggled, while geometry waits for the close.
        QCOMPARE(QSettings().value(QStringLiteral("MainWindow/RememberOpenProjects")).toBool(), true);

        // Ctrl+Q closes it, and the close stores geometry, state and the
        // open-project list.
        QApplication::setActiveWindow(&w.window);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        // The size checked in the next window comes from this resize.
        w.window.resize(777, 555);
        QTest::keyClick(&w.window, Qt::Key_Q, Qt::ControlModifier);
        // The close is retried until the window is hidden, because it may finish only after
        // further events have run.
        QTRY_VERIFY_WITH_TIMEOUT(!w.window.isVisible(), 5000);
    }
    QSettings s;
    QVERIFY(!s.value(QStringLiteral("MainWindow/Geometry")).toByteArray().isEmpty());
    QVERIFY(!s.value(QStringLiteral("MainWindow/State")).toByteArray().isEmpty());
    QVERIFY(s.contains(QStringLiteral("MainWindow/OpenProjects")));

    // The next window comes back at that size.
    Window again;
    // A new window takes the stored geometry while it is being built, before it is shown.
    QCOMPARE(again.window.size(), QSize(777, 555));
}

void TestKzmMainWindow::commands()
{
    Window w;
    w.window.resize(900, 600);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    TerminalWidget *messages = w.window.findChild<TerminalWidget *>();
    // Each \x1c separates an argument, so the empty argument between the two separators becomes
    // the double blank in "/usr/bin/kzmgr  --build".
    w.window.messageReceived(QStringLiteral("/usr/bin/kzmgr\x1c\x1c--build"));
    w.window.processCommand({QStringLiteral("/usr/bin/kzmgr"), QStringLiteral("/none.kzp")});
    // Only lines starting with "[Command] " are compared, so any other message in the log does not
    // affect the result.
    const QStringList commandLines = logText(messages).filter(QRegularExpression(QStringLiteral("^\\[Command\\] ")));
    QCOMPARE(commandLines, QStringList({"[Command] /usr/bin/kzmgr  --build", "[Command] /usr/bin/kzmgr /none.kzp"}));
}

// The Messages view is a log: no cursor box, however it was set up.
void TestKzmMainWindow::messagesWithoutCursor()
{
    Window w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    TerminalWidget *messages = w.window.findChild<TerminalWidget *>();
    QVERIFY(messages);
    // Checked again after a line is appended, because writing text could turn the cursor back on.
    QVERIFY(!(messages->frame()->core()->mode & TERM_MODE_CURSOR_VISIBLE));
    w.window.appendMessage(QStringLiteral("a line"));
    QVERIFY(!(messages->frame()->core()->mode & TERM_MODE_CURSOR_VISIBLE));
}

// The About box names the version of the build, as kzmgr's start sets it.
void TestKzmMainWindow::aboutShowsVersion()
{
    // The version text of the About box is set by this call, so it has to run before the window
    // exists.
    Kzmgr::setIdentity();
    Window w;
    QString text;
    const auto box = TestModal::answer<QMessageBox>([&text](QMessageBox *b) {
        text = b->text();
        b->accept();
    });
    // A direct connection runs the slot before this returns, so the box has been shown and
    // answered by the next line; the call fails if no such invokable exists.
    QVERIFY(QMetaObject::invokeMethod(&w.window, "about", Qt::DirectConnection));
    QVERIFY(box->answered());
    QVERIFY2(text.contains(QStringLiteral("<h3>Vantrel Manager " VZ_VERSION "</h3>")), qPrintable(text));
}

// Without a Documents folder the open dialog starts in the home folder,
// with no file name proposed.
void TestKzmMainWindow::openStartsAtHome()
{
    // Precondition: the test's home holds no Documents folder.
    QVERIFY(!QFileInfo::exists(QDir::home().filePath(QStringLiteral("Documents"))));
    Window w;
    // The name starts as "unset" so that a missing file name field makes the comparison below fail
    // instead of passing unnoticed.
    QString folder, name = QStringLiteral("unset");
    const auto dialog = TestModal::answer<QFileDialog>([&](QFileDialog *d) {
        folder = d->directory().absolutePath();
        if (auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name = edit->text();
        d->reject();
    });
    QVERIFY(QMetaObject::invokeMethod(&w.window, "openProject", Qt::DirectConnection));
    QVERIFY(dialog->answered());
    QCOMPARE(folder, QDir::homePath());
    QCOMPARE(name, QString());
}

void TestKzmMainWindow::screenshot()
{
    Window w;
    w.window.resize(900, 600);
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    // The coloured message gives the screenshot a line drawn in the server's colours.
    w.window.appendMessage(QStringLiteral("[FWS] \x1b[33mFirmware server disabled\x1b[0m"));
    QTest::qWait(100);
    const QString shot = qEnvironmentVariable("VZ_SCREENSHOT");
    // Without VZ_SCREENSHOT the test ends here, after it has still shown the window and appended
    // the line.
    if (shot.isEmpty())
        return;
    QVERIFY(w.window.grab().save(shot));
    // The message log beside it, as "<name>-messages.png".
    tabs(&w.window)->setCurrentIndex(1);
    QTest::qWait(100);
    // For VZ_SCREENSHOT=/tmp/shot.png the second picture is written to /tmp/shot-messages.png,
    // since completeBaseName of "shot.png" is "shot".
    QVERIFY(w.window.grab().save(QFileInfo(shot).path() + QLatin1Char('/') + QFileInfo(shot).completeBaseName()
                                 + QStringLiteral("-messages.png")));
}

QTEST_MAIN(TestKzmMainWindow)
#include "tst_kzm_main_window.moc"
