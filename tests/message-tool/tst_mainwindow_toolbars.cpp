// The tool bar customiser in kzmsgui's window: the commands offered by
// category, Edit Toolbars opening one dialog, an own tool bar made there
// marking the bookmarks changed and coming back at the left after a restart.

#include "mainwindow-fixture.h"
#include "modal_answer.h"
#include "toolbar-dialog.h"
#include "toolbar-manager.h"

#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>

class TestMainWindowToolBars : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once, before either slot, so every WindowRig made below is built after
    // setIdentity has run.
    void initTestCase() { WindowRig::setIdentity(); }
    void commandsOfferedByCategory();
    void ownToolBarSurvivesRestart();
};

// Checks the categories in their order, a total of 34 actions across them, and the seven
// Connection actions in order. Actions outside every category, such as m_act_about and
// m_act_show_bookmarks, get a null category string.
void TestMainWindowToolBars::commandsOfferedByCategory()
{
    WindowRig rig;
    const QtToolBarManager *manager = rig.window->toolBarManager();
    QCOMPARE(manager->categories(),
             QStringList({ "File", "Trace", "Bookmark Manager", "Preferences", "Connection", "View" }));
    int count = 0;
    for (const QString &category : manager->categories())
        count += manager->categoryActions(category).size();
    QCOMPARE(count, 34);
    QCOMPARE(WindowRig::names(manager->categoryActions(QStringLiteral("Connection"))),
             QStringLiteral("m_act_connect1 m_act_ssl1 m_act_connect2 m_act_ssl2 m_act_pause m_act_disturb1 "
                            "m_act_disturb2"));
    QVERIFY(manager->actionCategory(rig.action("m_act_about")).isNull());
    QVERIFY(manager->actionCategory(rig.action("m_act_show_bookmarks")).isNull());
}

// The inner block builds, edits and closes one window. The end of the block destroys that rig, so
// the second WindowRig can only see what the first left behind.
void TestMainWindowToolBars::ownToolBarSurvivesRestart()
{
    {
        WindowRig rig;
        rig.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(rig.window.get()));
        QAction *edit = rig.action("m_act_edit_toolbars");
        QVERIFY(edit->isEnabled());
        edit->trigger();
        // The QPointer turns null once the dialog is deleted after OK, which the wait further down
        // relies on.
        QPointer<QtToolBarDialog> dialog = rig.window->findChild<QtToolBarDialog *>();
        QVERIFY(dialog && dialog->isVisible());
        // A second trigger while the dialog is open must reuse it, so exactly one QtToolBarDialog
        // child exists.
        edit->trigger();
        QCOMPARE(rig.window->findChildren<QtToolBarDialog *>().size(), 1);

        // newButton makes a new tool bar and makes it current, so the three adds below go to it in
        // the order clear all, pause, expand all.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("newButton")), Qt::LeftButton);
        auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("actionTree"));
        for (const char *text : { "Clear all", "Pause", "Expand all" }) {
            const auto found = tree->findItems(QString::fromLatin1(text), Qt::MatchExactly | Qt::MatchRecursive);
            QCOMPARE(found.size(), 1);
            tree->setCurrentItem(found.first());
            QTest::mouseClick(dialog->findChild<QToolButton *>(QStringLiteral("addButton")), Qt::LeftButton);
        }
        // Edits inside the dialog do not touch the bookmark list until OK applies them.
        QVERIFY(!rig.window->bookmarkList()->isDirty());
        QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 5000);
        QVERIFY(rig.window->bookmarkList()->isDirty());

        auto *own = rig.window->findChild<QToolBar *>(QStringLiteral("UserToolBar1"));
        QVERIFY(own);
        QCOMPARE(WindowRig::names(own->actions()), QStringLiteral("m_act_clear_all m_act_pause m_act_expand_all"));
        // Moving the bar to the left area lets the restart below check that its position was kept.
        rig.window->addToolBar(Qt::LeftToolBarArea, own);
        // The changed tool bars count as unsaved bookmarks: closing asks.
        const auto box = TestModal::answer<QMessageBox>(
            [](QMessageBox *b) { b->button(QMessageBox::Discard)->click(); });
        // The answer helper clicks Discard in the unsaved-changes box, so close() succeeds.
        // answered() proves the box was shown.
        QVERIFY(rig.window->close());
        QVERIFY(box->answered());
    }

    WindowRig next;
    auto *own = next.window->findChild<QToolBar *>(QStringLiteral("UserToolBar1"));
    QVERIFY(own);
    // "Custom Toolbar" is the name newButton gives, since the bar was never renamed.
    QCOMPARE(own->windowTitle(), QStringLiteral("Custom Toolbar"));
    QCOMPARE(WindowRig::names(own->actions()), QStringLiteral("m_act_clear_all m_act_pause m_act_expand_all"));
    QCOMPARE(next.window->toolBarArea(own), Qt::LeftToolBarArea);
    auto *form = next.window->findChild<QToolBar *>(QStringLiteral("m_tb_connections"));
    // Only the own bar was moved; the form's tool bar stays at the top.
    QCOMPARE(next.window->toolBarArea(form), Qt::TopToolBarArea);
    QVERIFY(!next.window->bookmarkList()->isDirty());
}

QTEST_MAIN(TestMainWindowToolBars)
#include "tst_mainwindow_toolbars.moc"
