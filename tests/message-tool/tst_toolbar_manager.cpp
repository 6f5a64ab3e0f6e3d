// The tool bar manager on a small main window: own tool bars and changed
// form tool bars come back after a restart in their places, although the
// window's layout is restored before them; damaged or foreign state changes
// nothing; contents keep to what the window offers.

#include "toolbar-fixture.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TestToolBarManager : public QObject
{
    Q_OBJECT
private slots:
    void ownToolBarsComeBackAfterRestart();
    void restoreAgainReplacesOwnToolBars();
    void unknownNamesAreSkipped();
    void badStateChangesNothing_data();
    void badStateChangesNothing();
    void itemsKeepToOfferedActions();
    void categoriesInOrderOfRegistration();
};

// The first run: an own tool bar with three actions and a separator moved
// to the left, one in front of the form tool bar, a hidden one on a line of
// its own and one at the bottom; the form tool bar changed. Closing stores
// the window's layout and the tool bars as the message tool does; the next
// run restores them in that order into a fresh window.
void TestToolBarManager::ownToolBarsComeBackAfterRestart()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString store = dir.filePath(QStringLiteral("store.ini"));
    QStringList before;
    {
        ToolBarWindow first;
        first.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first.window));
        QtToolBarManager *m = first.manager;
        QToolBar *mine = m->createToolBar(QStringLiteral("Mine"));
        QVERIFY(mine);
        m->setToolBarItems(mine, { first.action("actLut"), nullptr, first.action("actOpen"),
                                   first.action("actConnect") });
        first.window.addToolBar(Qt::LeftToolBarArea, mine);
        QToolBar *front = m->createToolBar(QStringLiteral("In front"));
        m->setToolBarItems(front, { first.action("actRaw") });
        first.window.insertToolBar(first.formBar, front);
        QToolBar *hidden = m->createToolBar(QStringLiteral("Hidden one"));
        m->setToolBarItems(hidden, { first.action("actClose") });
        first.window.insertToolBarBreak(hidden);
        hidden->hide();
        QToolBar *lower = m->createToolBar(QStringLiteral("Lower"));
        m->setToolBarItems(lower, { first.action("actMsg") });
        first.window.addToolBar(Qt::BottomToolBarArea, lower);
        m->setToolBarItems(first.formBar, { first.action("actRaw"), first.unregistered, nullptr });
        QCoreApplication::processEvents();
        QCOMPARE(first.window.toolBarArea(mine), Qt::LeftToolBarArea);
        QVERIFY(front->x() < first.formBar->x());
        QCOMPARE(front->y(), first.formBar->y());
        before = first.describe();

        QSettings settings(store, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MainWindow/State"), first.window.saveState(0));
        settings.setValue(QStringLiteral("MainWindow/ToolBars"), first.manager->saveState(0));
    }

    ToolBarWindow next;
    QSettings settings(store, QSettings::IniFormat);
    QVERIFY(next.window.restoreState(settings.value(QStringLiteral("MainWindow/State")).toByteArray(), 0));
    QVERIFY(next.manager->restoreState(settings.value(QStringLiteral("MainWindow/ToolBars")).toByteArray(), 0));
    next.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next.window));
    QCoreApplication::processEvents();
    QCOMPARE(next.describe(), before);
    QToolBar *mine = next.toolBar(QStringLiteral("UserToolBar1"));
    QVERIFY(mine && next.manager->isOwnToolBar(mine));
    QCOMPARE(next.items(mine), QStringList({ "actLut", "|", "actOpen", "actConnect" }));
    QCOMPARE(next.window.toolBarArea(mine), Qt::LeftToolBarArea);
    QVERIFY(mine->isVisible());
    QVERIFY(!next.toolBar(QStringLiteral("UserToolBar3"))->isVisible());
    QCOMPARE(next.items(next.formBar), QStringList({ "actRaw", "actAbout", "|" }));
    QVERIFY(next.dock->isVisible());
}

// Restoring twice, or a state without own tool bars, leaves exactly what
// the state holds: no doubled tool bars, and form tool bars back to their
// defaults where the state does not name them.
void TestToolBarManager::restoreAgainReplacesOwnToolBars()
{
    ToolBarWindow w;
    const QByteArray plain = w.manager->saveState(0);
    const QStringList defaults = w.describe();
    w.manager->setToolBarItems(w.manager->createToolBar(QStringLiteral("Mine")), { w.action("actRaw") });
    w.manager->setToolBarItems(w.formBar, { w.action("actMsg") });
    const QByteArray changed = w.manager->saveState(0);
    const QStringList changedLook = w.describe();

    QVERIFY(w.manager->restoreState(changed, 0));
    QVERIFY(w.manager->restoreState(changed, 0));
    QCOMPARE(w.describe(), changedLook);
    QCOMPARE(w.manager->toolBars().size(), 2);

    QVERIFY(w.manager->restoreState(plain, 0));
    QCOMPARE(w.describe(), defaults);
    QCOMPARE(w.manager->toolBars().size(), 1);
    // The form's separator was made anew, not piled up beside the old one.
    int separators = 0;
    for (const QAction *a : w.formBar->findChildren<QAction *>())
        separators += a->isSeparator();
    QCOMPARE(separators, 1);
}

// A state written by a window that had one more action and one more form
// tool bar, restored into a window without them; an own tool bar that
// took the name of a form tool bar of the new window stays out.
void TestToolBarManager::unknownNamesAreSkipped()
{
    QByteArray state;
    {
        ToolBarWindow old(true);
        QToolBar *mine = old.manager->createToolBar(QStringLiteral("Mine"));
        old.manager->setToolBarItems(mine, { old.action("actGone"), old.action("actRaw") });
        old.manager->setToolBarItems(old.extraBar, { old.action("actGone") });
        old.manager->setToolBarItems(old.formBar, { old.action("actGone"), old.action("actMsg") });
        mine->setObjectName(QStringLiteral("m_tb_clash"));
        QToolBar *second = old.manager->createToolBar(QStringLiteral("Second"));
        old.manager->setToolBarItems(second, { old.action("actOpen") });
        state = old.manager->saveState(0);
    }
    ToolBarWindow next;
    auto *clash = new QToolBar(QStringLiteral("Clash"), &next.window);
    clash->setObjectName(QStringLiteral("m_tb_clash"));
    next.window.addToolBar(clash);
    clash->addAction(next.action("actClose"));

    QVERIFY(next.manager->restoreState(state, 0));
    QCOMPARE(next.items(next.formBar), QStringList({ "actMsg" }));
    QCOMPARE(next.items(clash), QStringList({ "actClose" }));
    QVERIFY(!next.manager->isOwnToolBar(clash));
    QCOMPARE(next.manager->toolBars().size(), 3);
    QToolBar *second = next.toolBar(QStringLiteral("UserToolBar1"));
    QVERIFY(second && next.manager->isOwnToolBar(second));
    QCOMPARE(second->windowTitle(), QStringLiteral("Second"));
    QCOMPARE(next.items(second), QStringList({ "actOpen" }));
}

void TestToolBarManager::badStateChangesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("empty") << 0;
    QTest::newRow("garbage") << 1;
    QTest::newRow("other version") << 2;
    QTest::newRow("wrong marker") << 3;
    QTest::newRow("cut short") << 4;
    QTest::newRow("huge item count") << 5;
    QTest::newRow("odd string length") << 6;
}

void TestToolBarManager::badStateChangesNothing()
{
    QFETCH(int, kind);
    QByteArray good;
    {
        ToolBarWindow source;
        QToolBar *mine = source.manager->createToolBar(QStringLiteral("Mine"));
        source.manager->setToolBarItems(mine, { source.action("actRaw"), nullptr, source.action("actMsg") });
        good = source.manager->saveState(kind == 2 ? 1 : 0);
    }
    QByteArray state;
    switch (kind) {
    case 1:
        state = QByteArray("\x7a\x74\x62\x6d\x00\x00\x00\x00\x01\xff\xfe\x00", 12) + QByteArray(300, '\xa5');
        break;
    case 2:
        state = good;
        break;
    case 3:
        state = good;
        state[0] = 'Z';
        break;
    case 4:
        state = good.left(good.size() - 5);
        break;
    case 5:
        // After the header and "no form tool bars": one own tool bar, no
        // name, no title, an absurd item count.
        state = good.left(13) + QByteArray("\x00\x00\x00\x01\xff\xff\xff\xff\xff\xff\xff\xff\x7f\xff\xff\xff", 16);
        break;
    case 6:
        // The same with a name of an odd byte count.
        state = good.left(13) + QByteArray("\x00\x00\x00\x01\x00\x00\x00\x03xyz", 11);
        break;
    }

    ToolBarWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    QToolBar *present = w.manager->createToolBar(QStringLiteral("Present"));
    w.manager->setToolBarItems(present, { w.action("actClose") });
    w.window.addToolBar(Qt::RightToolBarArea, present);
    const QStringList look = w.describe();
    const QByteArray layout = w.window.saveState();
    const QByteArray tools = w.manager->saveState();

    QVERIFY(!w.manager->restoreState(state, 0));
    QCOMPARE(w.describe(), look);
    QCOMPARE(w.window.saveState(), layout);
    QCOMPARE(w.manager->saveState(), tools);
}

// Only registered actions and the tool bar's own defaults go on a tool
// bar, each once; own tool bars alone are renamed and deleted.
void TestToolBarManager::itemsKeepToOfferedActions()
{
    ToolBarWindow w;
    QAction stray(QStringLiteral("Stray"));
    stray.setObjectName(QStringLiteral("actStray"));
    QToolBar *mine = w.manager->createToolBar(QStringLiteral("Mine"));
    w.manager->setToolBarItems(mine, { &stray, w.action("actRaw"), w.unregistered, nullptr,
                                       w.action("actRaw"), nullptr });
    QCOMPARE(w.items(mine), QStringList({ "actRaw", "|", "|" }));
    w.manager->setToolBarItems(w.formBar, { w.unregistered, w.action("actRaw"), w.action("actRaw") });
    QCOMPARE(w.items(w.formBar), QStringList({ "actAbout", "actRaw" }));

    w.manager->renameToolBar(w.formBar, QStringLiteral("Renamed"));
    w.manager->deleteToolBar(w.formBar);
    QCOMPARE(w.formBar->windowTitle(), QStringLiteral("toolBar"));
    QVERIFY(w.manager->toolBars().contains(w.formBar));
    w.manager->renameToolBar(mine, QStringLiteral("Renamed"));
    QCOMPARE(mine->windowTitle(), QStringLiteral("Renamed"));

    // A registered action that goes away is no longer offered or restored.
    const QByteArray state = w.manager->saveState();
    delete w.action("actRaw");
    QCOMPARE(w.manager->categoryActions(QStringLiteral("Trace")).size(), 2);
    QVERIFY(w.manager->restoreState(state));
    QCOMPARE(w.items(w.toolBar(QStringLiteral("UserToolBar1"))), QStringList({ "|", "|" }));
    QCOMPARE(w.items(w.formBar), QStringList({ "actAbout" }));

    w.manager->deleteToolBar(w.toolBar(QStringLiteral("UserToolBar1")));
    QCOMPARE(w.manager->toolBars(), QList<QToolBar *>({ w.formBar }));
}

void TestToolBarManager::categoriesInOrderOfRegistration()
{
    ToolBarWindow w;
    QCOMPARE(w.manager->categories(), QStringList({ "File", "Trace", "Connection" }));
    w.manager->addAction(w.action("actOpen"), QStringLiteral("Other"));
    QCOMPARE(w.manager->actionCategory(w.action("actOpen")), QStringLiteral("File"));
    QCOMPARE(w.manager->categoryActions(QStringLiteral("Trace")),
             QList<QAction *>({ w.action("actRaw"), w.action("actMsg"), w.action("actLut") }));
    QVERIFY(w.manager->actionCategory(w.unregistered).isNull());
    delete w.action("actConnect");
    QCOMPARE(w.manager->categories(), QStringList({ "File", "Trace" }));
}

QTEST_MAIN(TestToolBarManager)
#include "tst_toolbar_manager.moc"
