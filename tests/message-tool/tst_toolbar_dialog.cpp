// The tool bar dialog and the edit behind it: nothing reaches the window
// before Apply or OK, which alone announce a change; the buttons of the
// dialog make, name, fill, order and remove tool bars.

#include "toolbar-dialog.h"
#include "toolbar-fixture.h"

#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Drives a QtToolBarDialog through its named children. A missing name calls qFatal, which ends the
// whole test program, not just one slot.
struct DialogDriver {
    QtToolBarDialog *dialog;

    template<class T> T *child(const char *name) const
    {
        T *found = dialog->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qFatal("no %s in the tool bar dialog", name);
        return found;
    }
    void click(const char *name) const { QTest::mouseClick(child<QAbstractButton>(name), Qt::LeftButton); }
    // Picks an action (or "< Separator >") in the tree by its shown text.
    bool pick(const QString &text) const
    {
        auto *tree = child<QTreeWidget>("actionTree");
        const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        if (found.isEmpty())
            return false;
        tree->setCurrentItem(found.first());
        return true;
    }
    // Types a name into the open editor of the tool bar list.
    void rename(const QString &name) const
    {
        // Expects an editor already open, from newButton or renameButton. selectAll makes the
        // typed text replace the old name, and Return commits it; the wait ends when the editor is
        // gone.
        auto *list = child<QListWidget>("toolBarList");
        auto *editor = list->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, name);
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!list->viewport()->findChild<QLineEdit *>(), 5000);
    }
    // The texts of itemList, i.e. the items of the tool bar currently selected in the dialog.
    QStringList content() const
    {
        QStringList texts;
        auto *list = child<QListWidget>("itemList");
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }
};

} // namespace

class TestToolBarDialog : public QObject
{
    Q_OBJECT
private slots:
    void editTouchesWindowOnlyWhenApplied();
    void editKeepsFormToolBars();
    void buttonsAnnounceOnlyApplyAndOk_data();
    void buttonsAnnounceOnlyApplyAndOk();
    void widgetsBuildAToolBar();
    void widgetsRemoveAndRestore();
};

void TestToolBarDialog::editTouchesWindowOnlyWhenApplied()
{
    ToolBarWindow w;
    const QStringList look = w.describe();
    ToolBarEdit edit(w.manager);
    // At the start only the window's form tool bar exists, so the first added bar gets index 1.
    QCOMPARE(edit.count(), 1);
    QVERIFY(!edit.isModified());

    // Trace of the inserts: [Raw], [Raw Msg], [| Raw Msg], [| Raw Msg Lut]. A second Raw is
    // refused as a duplicate, and index 9 is past the end. After inserting a separator at 4,
    // moving 0 to 2 and removing 4, the bar is [Raw Msg | Lut]. Moving to 4 is then out of range.
    const int mine = edit.addToolBar(QStringLiteral("Mine"));
    QCOMPARE(mine, 1);
    QVERIFY(edit.insertItem(mine, 0, w.action("actRaw")));
    QVERIFY(edit.insertItem(mine, 1, w.action("actMsg")));
    QVERIFY(edit.insertItem(mine, 0, nullptr));
    QVERIFY(edit.insertItem(mine, 3, w.action("actLut")));
    QVERIFY(!edit.insertItem(mine, 0, w.action("actRaw")));
    QVERIFY(!edit.insertItem(mine, 9, w.action("actOpen")));
    QVERIFY(edit.insertItem(mine, 4, nullptr));
    QVERIFY(edit.moveItem(mine, 0, 2));
    QVERIFY(edit.removeItem(mine, 4));
    QVERIFY(!edit.moveItem(mine, 0, 4));
    QVERIFY(edit.renameToolBar(mine, QStringLiteral("Mine too")));
    QVERIFY(edit.isModified());
    // Nothing has reached the window before apply.
    QCOMPARE(w.describe(), look);

    QVERIFY(edit.apply());
    QVERIFY(!edit.isModified());
    // With nothing pending, apply returns false.
    QVERIFY(!edit.apply());
    // The edit's entry holds a real QToolBar only after apply has created it.
    QToolBar *made = edit.bar(mine).toolBar;
    QVERIFY(made && w.manager->isOwnToolBar(made));
    QCOMPARE(made->windowTitle(), QStringLiteral("Mine too"));
    QCOMPARE(w.items(made), QStringList({ "actRaw", "actMsg", "|", "actLut" }));

    QVERIFY(edit.removeToolBar(mine));
    // The removal is still pending, so the bar still exists until the next apply.
    QVERIFY(w.toolBar(made->objectName()));
    QVERIFY(edit.apply());
    QCOMPARE(w.describe(), look);
}

void TestToolBarDialog::editKeepsFormToolBars()
{
    ToolBarWindow w;
    ToolBarEdit edit(w.manager);
    // Bar 0 is the form's bar: it cannot be removed or renamed, and while unchanged it has no
    // default to restore. Raw is already on it, while a separator can always be inserted.
    QVERIFY(!edit.removeToolBar(0));
    QVERIFY(!edit.renameToolBar(0, QStringLiteral("Other")));
    QVERIFY(!edit.canRestoreDefault(0));
    QVERIFY(!edit.canInsert(0, w.action("actRaw")));
    QVERIFY(edit.canInsert(0, nullptr));
    QVERIFY(edit.removeItem(0, 0));
    QVERIFY(edit.insertItem(0, 0, w.action("actOpen")));
    QVERIFY(edit.canRestoreDefault(0));
    QVERIFY(edit.apply());
    QCOMPARE(w.items(w.formBar), QStringList({ "actOpen", "|", "actRaw", "actMsg", "actAbout" }));

    // The unregistered action can go and come back only with the default.
    QVERIFY(edit.removeItem(0, 4));
    QVERIFY(edit.apply());
    QVERIFY(!w.manager->toolBarItems(w.formBar).contains(w.unregistered));
    QVERIFY(edit.restoreDefault(0));
    QVERIFY(edit.apply());
    QCOMPARE(w.items(w.formBar), QStringList({ "actConnect", "|", "actRaw", "actMsg", "actAbout" }));
}

void TestToolBarDialog::buttonsAnnounceOnlyApplyAndOk_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("change");
    QTest::addColumn<int>("announced");
    QTest::addColumn<bool>("open");
    QTest::newRow("Apply") << int(QDialogButtonBox::Apply) << true << 1 << true;
    QTest::newRow("OK") << int(QDialogButtonBox::Ok) << true << 1 << false;
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << true << 0 << false;
    // A button value of 0 means pressing Escape instead of clicking a button.
    QTest::newRow("Escape") << 0 << true << 0 << false;
    QTest::newRow("OK, nothing changed") << int(QDialogButtonBox::Ok) << false << 0 << false;
}

void TestToolBarDialog::buttonsAnnounceOnlyApplyAndOk()
{
    QFETCH(int, button);
    QFETCH(bool, change);
    QFETCH(int, announced);
    QFETCH(bool, open);

    ToolBarWindow w;
    w.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    const QStringList look = w.describe();
    QPointer<QtToolBarDialog> dialog = new QtToolBarDialog(&w.window);
    // The dialog deletes itself when closed, which nulls the QPointer that the open check below
    // watches.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setToolBarManager(w.manager);
    QSignalSpy spy(dialog.data(), &QtToolBarDialog::toolbarsChanged);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(box);
    // Apply stays disabled until something is changed.
    QVERIFY(!box->button(QDialogButtonBox::Apply)->isEnabled());
    const DialogDriver d{ dialog };
    // Open goes onto the form bar, which is current at first. Then a new bar is made current and
    // Lut is added to it, giving the two checks made when the change is announced.
    if (change) {
        QVERIFY(d.pick(QStringLiteral("Open")));
        d.click("addButton");
        d.click("newButton");
        QVERIFY(d.pick(QStringLiteral("Lut")));
        d.click("addButton");
        QVERIFY(box->button(QDialogButtonBox::Apply)->isEnabled());
    }
    if (button)
        QTest::mouseClick(box->button(QDialogButtonBox::StandardButton(button)), Qt::LeftButton);
    else
        QTest::keyClick(dialog, Qt::Key_Escape);

    QCOMPARE(spy.count(), announced);
    QTRY_COMPARE_WITH_TIMEOUT(!dialog.isNull(), open, 5000);
    if (announced) {
        QCOMPARE(w.manager->toolBars().size(), 2);
        QCOMPARE(w.items(w.manager->toolBars().at(1)), QStringList({ "actLut" }));
        QCOMPARE(w.items(w.formBar).last(), QStringLiteral("actOpen"));
    } else {
        QCOMPARE(w.describe(), look);
    }
    // After Apply the dialog has nothing pending, so Apply is disabled again.
    if (open)
        QVERIFY(!box->button(QDialogButtonBox::Apply)->isEnabled());
    // Deletes the dialog if it is still open; if it has already closed and deleted itself, the
    // QPointer is null and this does nothing.
    delete dialog;
}


void TestToolBarDialog::widgetsBuildAToolBar()
{
    ToolBarWindow w;
    w.window.show();
    QtToolBarDialog dialog(&w.window);
    dialog.setToolBarManager(w.manager);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const DialogDriver d{ &dialog };

    auto *toolBars = d.child<QListWidget>("toolBarList");
    QCOMPARE(toolBars->count(), 1);
    QVERIFY(!d.child<QPushButton>("removeButton")->isEnabled());
    QVERIFY(!d.child<QPushButton>("renameButton")->isEnabled());
    d.click("newButton");
    QCOMPARE(toolBars->count(), 2);
    QCOMPARE(toolBars->currentRow(), 1);
    QCOMPARE(toolBars->item(1)->text(), QStringLiteral("Custom Toolbar"));
    // The name is typed in place; a blank one is not taken.
    d.rename(QStringLiteral("  "));
    QCOMPARE(toolBars->item(1)->text(), QStringLiteral("Custom Toolbar"));
    d.click("renameButton");
    d.rename(QStringLiteral(" Mine "));
    QCOMPARE(toolBars->item(1)->text(), QStringLiteral("Mine"));

    for (const char *text : { "Raw", "Msg", "< Separator >", "Lut" }) {
        QVERIFY(d.pick(QString::fromLatin1(text)));
        d.click("addButton");
    }
    // addButton is disabled for Raw, which the bar already holds, and for the Trace entry.
    QVERIFY(d.pick(QStringLiteral("Raw")));
    QVERIFY(!d.child<QToolButton>("addButton")->isEnabled());
    QVERIFY(d.pick(QStringLiteral("Trace")));
    QVERIFY(!d.child<QToolButton>("addButton")->isEnabled());
    QCOMPARE(d.content(), QStringList({ "Raw", "Msg", "< Separator >", "Lut" }));
    // Lut, the last item added, is current at row 3. Two up clicks move it to row 1: [Raw Msg |
    // Lut], [Raw Msg Lut |], [Raw Lut Msg |].
    d.click("upButton");
    d.click("upButton");
    QCOMPARE(d.content(), QStringList({ "Raw", "Lut", "Msg", "< Separator >" }));
    d.child<QListWidget>("itemList")->setCurrentRow(0);
    QVERIFY(!d.child<QToolButton>("upButton")->isEnabled());
    // Down from row 0 gives [Lut Raw Msg |]. Then row 3 is selected, so the separator is what
    // removeItemButton removes.
    d.click("downButton");
    d.child<QListWidget>("itemList")->setCurrentRow(3);
    QVERIFY(!d.child<QToolButton>("downButton")->isEnabled());
    d.click("removeItemButton");
    QCOMPARE(d.content(), QStringList({ "Lut", "Raw", "Msg" }));
    // The window still has one tool bar until OK applies the edit.
    QCOMPARE(w.manager->toolBars().size(), 1);

    QTest::mouseClick(d.child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Ok), Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(w.manager->toolBars().size(), 2);
    QToolBar *mine = w.manager->toolBars().at(1);
    QCOMPARE(mine->windowTitle(), QStringLiteral("Mine"));
    QCOMPARE(w.items(mine), QStringList({ "actLut", "actRaw", "actMsg" }));
    QVERIFY(mine->isVisible());
}

void TestToolBarDialog::widgetsRemoveAndRestore()
{
    ToolBarWindow w;
    QToolBar *mine = w.manager->createToolBar(QStringLiteral("Mine"));
    // The form bar is changed to [Open], so it differs from its default and restore is enabled at
    // row 0.
    w.manager->setToolBarItems(w.formBar, { w.action("actOpen") });
    QtToolBarDialog dialog(&w.window);
    dialog.setToolBarManager(w.manager);
    dialog.show();
    const DialogDriver d{ &dialog };
    QSignalSpy spy(&dialog, &QtToolBarDialog::toolbarsChanged);

    auto *toolBars = d.child<QListWidget>("toolBarList");
    QCOMPARE(toolBars->currentRow(), 0);
    QVERIFY(d.child<QPushButton>("restoreButton")->isEnabled());
    d.click("restoreButton");
    QCOMPARE(d.content(), QStringList({ "Connect", "< Separator >", "Raw", "Msg", "About" }));
    QVERIFY(!d.child<QPushButton>("restoreButton")->isEnabled());
    toolBars->setCurrentRow(1);
    // Row 1 is the own bar made above, which has no default to restore.
    QVERIFY(!d.child<QPushButton>("restoreButton")->isEnabled());
    d.click("removeButton");
    QCOMPARE(toolBars->count(), 1);

    // Apply announces once and keeps the dialog open. The own bar is gone from the window, and the
    // form bar has its default items again.
    QTest::mouseClick(d.child<QDialogButtonBox>("buttonBox")->button(QDialogButtonBox::Apply), Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(dialog.isVisible());
    QCOMPARE(w.manager->toolBars(), QList<QToolBar *>({ w.formBar }));
    QVERIFY(!w.toolBar(QStringLiteral("UserToolBar1")));
    QCOMPARE(w.items(w.formBar), QStringList({ "actConnect", "|", "actRaw", "actMsg", "actAbout" }));
    Q_UNUSED(mine);
}

QTEST_MAIN(TestToolBarDialog)
#include "tst_toolbar_dialog.moc"
