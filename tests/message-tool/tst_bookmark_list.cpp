// The bookmarks in memory: the list's order, ownership and dirty flag, and
// the model's rows, flags, moves and drag-and-drop reordering.

#include "bookmark-list.h"
#include "bookmark-model.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// A list of bookmarks labelled by the letters of names.
void fill(BookmarkList &list, const QString &names)
{
    // Each character becomes one bookmark whose text is that letter and whose data is "Msg"
    // followed by it, so "ABC" appends three parentless actions in that order, which the list then
    // takes over.
    for (const QChar c : names) {
        auto *action = new QAction(QString(c), nullptr);
        action->setData(QStringLiteral("Msg%1").arg(c));
        list.addAction(action);
    }
}

// Joins the texts of the list's actions in order, writing "_" for an empty text so that a bookmark
// without text still counts as one character and the string's length matches list.count().
QString names(const BookmarkList &list)
{
    QString out;
    for (int i = 0; i < list.count(); ++i) {
        const QString text = list.action(i)->text();
        out += text.isEmpty() ? QStringLiteral("_") : text;
    }
    return out;
}

// Builds the drag payload the model's drop handler reads: the row as text under the
// "x-bookmark-move" format; the caller owns the object, which drop() wraps in a unique_ptr.
QMimeData *moveData(const QByteArray &row)
{
    auto *data = new QMimeData;
    data->setData(QStringLiteral("x-bookmark-move"), row);
    return data;
}

} // namespace

class TestBookmarkList : public QObject
{
    Q_OBJECT

private slots:
    void addAction_data();
    void addAction();
    void moveAction_data();
    void moveAction();
    void takeAndRemove();
    void dirtyFlag();
    void activation();
    void menuMirror();
    void modelContents();
    void insertAndRemoveRows_data();
    void insertAndRemoveRows();
    void moveRow_data();
    void moveRow();
    void drop_data();
    void drop();
    void mimeData();
};

// Where addAction(action, index) puts X in a list of A, B, C: a negative index, the count 3 or
// anything above it appends, while 0 and 1 insert before the action at that position.
void TestBookmarkList::addAction_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("-1 appends") << -1 << "ABCX";
    QTest::newRow("above the count appends") << 7 << "ABCX";
    QTest::newRow("the count appends") << 3 << "ABCX";
    QTest::newRow("0 inserts in front") << 0 << "XABC";
    QTest::newRow("1 inserts before B") << 1 << "AXBC";
}

void TestBookmarkList::addAction()
{
    QFETCH(int, index);
    QFETCH(QString, expected);
    BookmarkList list;
    fill(list, QStringLiteral("ABC"));
    auto *x = new QAction(QStringLiteral("X"), nullptr);
    // Besides the position, the list must become the parent of the action it was given, so it owns
    // it from then on.
    list.addAction(x, index);
    QCOMPARE(names(list), expected);
    QCOMPARE(x->parent(), &list);
}

// For "0 to 2", A is taken out of ABCD, leaving BCD, and inserted at 2, giving BCAD; a target
// equal to the original count 4 puts the action last. Same-place moves, a from outside 0..3 or a
// to above 4 change neither the order nor the clean state.
void TestBookmarkList::moveAction_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("dirty");
    QTest::newRow("0 to 2") << 0 << 2 << "BCAD" << true;
    QTest::newRow("3 to 1") << 3 << 1 << "ADBC" << true;
    QTest::newRow("0 to the count") << 0 << 4 << "BCDA" << true;
    QTest::newRow("same place") << 2 << 2 << "ABCD" << false;
    QTest::newRow("from below 0") << -1 << 2 << "ABCD" << false;
    QTest::newRow("from the count") << 4 << 0 << "ABCD" << false;
    QTest::newRow("to past the count") << 0 << 5 << "ABCD" << false;
}

void TestBookmarkList::moveAction()
{
    QFETCH(int, from);
    QFETCH(int, to);
    BookmarkList list;
    fill(list, QStringLiteral("ABCD"));
    // fill() itself dirties the list, so it is cleaned first; otherwise a move that changes
    // nothing could not be told apart from one that does.
    list.setClean();
    list.moveAction(from, to);
    // QTEST fetches "expected" and "dirty" from the current data row by name, so those columns
    // need no QFETCH.
    QTEST(names(list), "expected");
    QTEST(list.isDirty(), "dirty");
}

void TestBookmarkList::takeAndRemove()
{
    BookmarkList list;
    fill(list, QStringLiteral("ABC"));
    // Indices outside 0..count-1 give nullptr from both takeAction and action and leave the list
    // unchanged.
    QCOMPARE(list.takeAction(3), nullptr);
    QCOMPARE(list.takeAction(-1), nullptr);
    QVERIFY(!list.action(3));
    QVERIFY(!list.action(-1));

    // The spy exists before the take, so a trigger of the taken action would be counted if it were
    // still connected to the list.
    QSignalSpy activated(&list, &BookmarkList::activated);
    // takeAction hands the action back unparented; the caller must delete it, which the unique_ptr
    // does at the end of the test.
    std::unique_ptr<QAction> b(list.takeAction(1));
    QCOMPARE(b->text(), QStringLiteral("B"));
    QCOMPARE(b->parent(), nullptr);
    QCOMPARE(names(list), QStringLiteral("AC"));
    b->trigger(); // no longer the list's
    QCOMPARE(activated.count(), 0);

    // QPointer turns null once its object is destroyed, so this shows removeAction deletes the
    // action, unlike takeAction.
    QPointer<QAction> a = list.action(0);
    list.removeAction(0);
    QVERIFY(a.isNull());
    // An index past the end is ignored; C alone remains after B was taken and A removed.
    list.removeAction(5);
    QCOMPARE(names(list), QStringLiteral("C"));

    QPointer<QAction> c = list.action(0);
    // clear() likewise deletes every action it holds.
    list.clear();
    QVERIFY(c.isNull());
    QCOMPARE(list.count(), 0);
}

// dirtyChanged must fire only when the flag really changes, carrying the new value; clearing an
// empty list still counts as a change.
void TestBookmarkList::dirtyFlag()
{
    BookmarkList list;
    QSignalSpy dirty(&list, &BookmarkList::dirtyChanged);
    QVERIFY(!list.isDirty());
    list.clear(); // also on an empty list
    QVERIFY(list.isDirty());
    // The list is already dirty, so no second signal; the two setClean calls then add one signal
    // between them, with false as its argument.
    list.setDirty(); // once only
    QCOMPARE(dirty.count(), 1);
    list.setClean();
    list.setClean();
    QCOMPARE(dirty.count(), 2);
    QCOMPARE(dirty.at(1).at(0).toBool(), false);

    using Change = void (*)(BookmarkList &);
    // Each operation that alters the list must set the flag and emit dirtyChanged exactly once;
    // capture-less lambdas convert to the plain function pointer type Change.
    const Change changes[] = {
        [](BookmarkList &l) { l.addAction(new QAction(nullptr)); },
        [](BookmarkList &l) { delete l.takeAction(0); },
        [](BookmarkList &l) { l.removeAction(0); },
        [](BookmarkList &l) { l.moveAction(0, 2); },
        [](BookmarkList &l) { l.clear(); },
    };
    // Every round appends A and B again and cleans the list, and the spy is emptied so the count
    // covers only this change.
    for (Change change : changes) {
        fill(list, QStringLiteral("AB"));
        list.setClean();
        dirty.clear();
        change(list);
        QVERIFY(list.isDirty());
        QCOMPARE(dirty.count(), 1);
    }
}

// Triggering an action the list owns re-emits it through activated, with that action as the
// argument.
void TestBookmarkList::activation()
{
    BookmarkList list;
    fill(list, QStringLiteral("AB"));
    QSignalSpy activated(&list, &BookmarkList::activated);
    list.action(1)->trigger();
    QCOMPARE(activated.count(), 1);
    QCOMPARE(activated.at(0).at(0).value<QAction *>(), list.action(1));
}

void TestBookmarkList::menuMirror()
{
    // The menu starts with an entry of its own, which the list must leave alone.
    QMenu menu;
    QAction *own = menu.addAction(QStringLiteral("Own"));
    BookmarkList list;
    list.setMenu(&menu);
    // While the list is empty it adds nothing to the menu, not even a separator.
    QCOMPARE(menu.actions().size(), 1); // no separator while empty
    fill(list, QStringLiteral("ABC"));
    list.moveAction(0, 3);
    // One character per menu entry: "|" for a separator, otherwise the first letter of the entry's
    // text.
    auto entries = [&menu] {
        QString out;
        for (QAction *a : menu.actions())
            out += a->isSeparator() ? QStringLiteral("|") : a->text().left(1);
        return out;
    };
    // The menu's own entry, a separator, then the bookmarks in list order: ABC moved from 0 to 3
    // is BCA, and taking index 1 then removes C, giving BA.
    QCOMPARE(entries(), QStringLiteral("O|BCA"));
    delete list.takeAction(1);
    QCOMPARE(entries(), QStringLiteral("O|BA"));
    QMenu other;
    // Switching menus strips the separator and bookmarks from the old menu, leaving only its own
    // entry, and gives the new menu three entries for the two remaining bookmarks.
    list.setMenu(&other);
    QCOMPARE(menu.actions(), QList<QAction *>() << own);
    QCOMPARE(other.actions().size(), 3);
    // After clear() the new menu is left with no entries at all, separator included.
    list.clear();
    QVERIFY(other.actions().isEmpty());
}

// Display shows the raw text with its "&"; with no tooltip set, the tooltip is the text without
// the "&"; the size hint is 64x20 for every row; edit and user roles give nothing.
void TestBookmarkList::modelContents()
{
    BookmarkList list;
    fill(list, QStringLiteral("AB"));
    list.action(0)->setText(QStringLiteral("&Ping"));
    list.action(1)->setToolTip(QStringLiteral("Says hello"));
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    list.action(1)->setIcon(QIcon(pixmap));
    BookmarkModel model(&list);
    // QAbstractItemModelTester checks the model's structural rules throughout and reports any
    // breach as a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.rowCount(), 2);
    const QModelIndex a = model.index(0, 0);
    const QModelIndex b = model.index(1, 0);
    QCOMPARE(a.data().toString(), QStringLiteral("&Ping"));
    QCOMPARE(a.data(Qt::ToolTipRole).toString(), QStringLiteral("Ping"));
    QCOMPARE(b.data(Qt::ToolTipRole).toString(), QStringLiteral("Says hello"));
    QVERIFY(!b.data(Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(a.data(Qt::SizeHintRole).toSize(), QSize(64, 20));
    QCOMPARE(b.data(Qt::SizeHintRole).toSize(), QSize(64, 20));
    QVERIFY(!a.data(Qt::EditRole).isValid());
    QVERIFY(!a.data(Qt::UserRole).isValid());
    // 0x2D is Selectable (0x1), DragEnabled (0x4), DropEnabled (0x8) and Enabled (0x20), with no
    // Editable bit; the root index is only DropEnabled (0x8).
    QCOMPARE(int(model.flags(a)), 0x2D);
    QCOMPARE(int(model.flags(QModelIndex())), 0x8);
    QCOMPARE(model.supportedDropActions(), Qt::MoveAction);
    QCOMPARE(model.mimeTypes(), QStringList() << QStringLiteral("x-bookmark-move"));

    // index2action and action2index convert between rows and actions; an invalid index gives
    // nullptr, and an action not in the list gives an invalid index.
    QCOMPARE(model.index2action(b), list.action(1));
    QCOMPARE(model.index2action(QModelIndex()), nullptr);
    QCOMPARE(model.action2index(list.action(1)), b);
    QAction stranger;
    QVERIFY(!model.action2index(&stranger).isValid());

    list.setClean();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy bookmarks(&model, &BookmarkModel::bookmarksChanged);
    // Given an invalid index itemChanged does nothing; given an action of the list it reports that
    // single row changed, top-left and bottom-right both b, emits bookmarksChanged once and
    // dirties the list.
    model.itemChanged(QModelIndex());
    QCOMPARE(changed.count(), 0);
    QVERIFY(!list.isDirty());
    model.itemChanged(list.action(1));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), b);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), b);
    QCOMPARE(bookmarks.count(), 1);
    QVERIFY(list.isDirty());
}

// insertRow cases: any row below 0 or above the count appends, so -5 and 6 both give ABCX.
void TestBookmarkList::insertAndRemoveRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("expected");
    QTest::newRow("-5 appends") << -5 << "ABCX";
    QTest::newRow("count+3 appends") << 6 << "ABCX";
    QTest::newRow("front") << 0 << "XABC";
    QTest::newRow("middle") << 2 << "ABXC";
}

void TestBookmarkList::insertAndRemoveRows()
{
    QFETCH(int, row);
    BookmarkList list;
    fill(list, QStringLiteral("ABC"));
    BookmarkModel model(&list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy bookmarks(&model, &BookmarkModel::bookmarksChanged);
    // This insertRow takes an action rather than a row count; each successful insert or removal
    // emits bookmarksChanged once.
    QVERIFY(model.insertRow(row, new QAction(QStringLiteral("X"), nullptr)));
    QTEST(names(list), "expected");
    QCOMPARE(bookmarks.count(), 1);

    // A null action still adds a row, an empty bookmark, so the list grows to 5; removeRow then
    // refuses 5, the count, and -1 without emitting.
    QVERIFY(model.insertRow(row, nullptr)); // a new empty bookmark
    QCOMPARE(list.count(), 5);
    QVERIFY(!model.removeRow(5));
    QVERIFY(!model.removeRow(-1));
    QCOMPARE(bookmarks.count(), 2);
    const QString before = names(list);
    // Removing row 0 drops the first character of the names string, whatever rows X and the empty
    // bookmark went to.
    QVERIFY(model.removeRow(0));
    QCOMPARE(names(list), before.mid(1));
    QCOMPARE(bookmarks.count(), 3);
}

// Like moveAction's cases, plus the return value and the row selectIndex names afterwards: the
// moved bookmark's new row, e.g. 3 for "0 to the count" since A ends last in BCDA. A same-row move
// returns true yet emits nothing; out-of-range moves return false.
void TestBookmarkList::moveRow_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("selected"); // -1: no selectIndex
    QTest::newRow("0 to 2") << 0 << 2 << true << "BCAD" << 2;
    QTest::newRow("3 to 1") << 3 << 1 << true << "ADBC" << 1;
    QTest::newRow("0 to the count") << 0 << 4 << true << "BCDA" << 3;
    QTest::newRow("same row") << 2 << 2 << true << "ABCD" << -1;
    QTest::newRow("from outside") << 4 << 1 << false << "ABCD" << -1;
    QTest::newRow("to outside") << 1 << 5 << false << "ABCD" << -1;
}

void TestBookmarkList::moveRow()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(int, selected);
    BookmarkList list;
    fill(list, QStringLiteral("ABCD"));
    BookmarkModel model(&list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy select(&model, &BookmarkModel::selectIndex);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy bookmarks(&model, &BookmarkModel::bookmarksChanged);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    // rowsMoved is never emitted; the move is reported as data changes instead.
    QTEST(model.moveRow(from, to), "result");
    QTEST(names(list), "expected");
    QCOMPARE(moved.count(), 0);
    if (selected < 0) {
        QCOMPARE(select.count(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(bookmarks.count(), 0);
        return;
    }
    QCOMPARE(select.count(), 1);
    QCOMPARE(select.at(0).at(0).toModelIndex().row(), selected);
    QCOMPARE(bookmarks.count(), 1);
    // Every row whose bookmark changed is reported changed.
    int low = INT_MAX, high = -1;
    // The lowest top row and highest bottom row of the dataChanged ranges must span exactly from
    // the old row to the new one; for "3 to 1" that is rows 1 to 3, holding D, B and C, all of
    // which moved.
    for (const auto &args : changed) {
        low = qMin(low, args.at(0).toModelIndex().row());
        high = qMax(high, args.at(1).toModelIndex().row());
    }
    QCOMPARE(low, qMin(from, selected));
    QCOMPARE(high, qMax(from, selected));
}

// The payload is the source row as text. Dropping onto an item (row -1, parent row n) moves to row
// n, so D onto B gives ADBC; dropping between rows uses row. A drop on no item, or a payload that
// is empty, not a number, negative, outside the list or too big for an int, fails and changes
// nothing.
void TestBookmarkList::drop_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("parentRow"); // -1: the root
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("expected");
    QTest::newRow("A onto C") << QByteArray("0") << -1 << 2 << true << "BCAD";
    QTest::newRow("A between C and D") << QByteArray("0") << 3 << -1 << true << "BCDA";
    QTest::newRow("A below the last row") << QByteArray("0") << 4 << -1 << true << "BCDA";
    QTest::newRow("D onto B") << QByteArray("3") << -1 << 1 << true << "ADBC";
    QTest::newRow("empty part of the view") << QByteArray("0") << -1 << -1 << false << "ABCD";
    QTest::newRow("not a number") << QByteArray("x1") << 2 << -1 << false << "ABCD";
    QTest::newRow("negative") << QByteArray("-1") << 2 << -1 << false << "ABCD";
    QTest::newRow("no data") << QByteArray() << 2 << -1 << false << "ABCD";
    QTest::newRow("row outside the list") << QByteArray("9") << 2 << -1 << false << "ABCD";
    QTest::newRow("huge number") << QByteArray("99999999999999999999") << 2 << -1 << false << "ABCD";
}

void TestBookmarkList::drop()
{
    QFETCH(QByteArray, payload);
    QFETCH(int, row);
    QFETCH(int, parentRow);
    BookmarkList list;
    fill(list, QStringLiteral("ABCD"));
    BookmarkModel model(&list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::unique_ptr<QMimeData> data(moveData(payload));
    const QModelIndex parent = parentRow >= 0 ? model.index(parentRow, 0) : QModelIndex();
    // The drop is accepted even though CopyAction is passed while the model declares only
    // MoveAction.
    QTEST(model.dropMimeData(data.get(), Qt::CopyAction, row, 0, parent), "result");
    QTEST(names(list), "expected");
}

void TestBookmarkList::mimeData()
{
    BookmarkList list;
    fill(list, QStringLiteral("ABC"));
    BookmarkModel model(&list);
    // mimeData encodes a drag of exactly one row; for two rows or none it returns null.
    QVERIFY(!model.mimeData({ model.index(0, 0), model.index(1, 0) }));
    QVERIFY(!model.mimeData({}));
    std::unique_ptr<QMimeData> data(model.mimeData({ model.index(2, 0) }));
    QVERIFY(data);
    QCOMPARE(data->formats(), QStringList() << QStringLiteral("x-bookmark-move"));
    // The row is written as decimal text, so C at row 2 gives "2".
    QCOMPARE(data->data(QStringLiteral("x-bookmark-move")), QByteArray("2"));
}

QTEST_MAIN(TestBookmarkList)
#include "tst_bookmark_list.moc"
