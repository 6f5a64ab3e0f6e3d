// The trace view's follower: the newest row becomes current once per turn
// of the event loop, a trim that takes the current row moves it on to the
// next row without the view being told (which would lay it out), and a row
// that the view's model holds back is followed once the view is told of
// it.

#include "mainwindow.h"
#include "trace-model.h"
#include "trace-view-follower.h"
#include "trace-view-model.h"
#include "tree-view.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QtTest>

class TestTraceViewFollower : public QObject
{
    Q_OBJECT

private slots:
    void followsOncePerTurn();
    void trimOfTheCurrentRow_data();
    void trimOfTheCurrentRow();
    void heldRowFollowedOnceShown();
    void manyRowsToldOncePerTurn();
    void rowsInSightStay_data();
    void rowsInSightStay();
};

void TestTraceViewFollower::followsOncePerTurn()
{
    TraceModel model;
    RowTreeView view;
    TraceViewFollower follower(&view, &model);
    QCOMPARE(view.model(), follower.viewModel());
    QCOMPARE(follower.viewModel()->trace(), &model);
    view.show();
    QSignalSpy current(view.selectionModel(), &QItemSelectionModel::currentChanged);
    for (int i = 0; i < 5; ++i)
        follower.follow(model.append(QStringLiteral("r"), QString::number(i), StyleColor::None));
    QCOMPARE(current.count(), 0);
    QTRY_COMPARE(current.count(), 1);
    QCOMPARE(view.currentIndex().row(), 4);
    // A row gone before the turn ends is not followed.
    follower.follow(model.append(QStringLiteral("r"), QStringLiteral("gone"), StyleColor::None));
    model.remove(model.index(5, 0));
    QTest::qWait(50);
    QCOMPARE(current.count(), 1);
    QCOMPARE(view.currentIndex().row(), 4);
}

void TestTraceViewFollower::trimOfTheCurrentRow_data()
{
    QTest::addColumn<int>("currentRow");
    QTest::addColumn<bool>("trimmed");
    QTest::newRow("oldest row current") << 0 << true;
    QTest::newRow("a newer row current") << 3 << false;
}

void TestTraceViewFollower::trimOfTheCurrentRow()
{
    QFETCH(int, currentRow);
    QFETCH(bool, trimmed);
    TraceModel model;
    RowTreeView view;
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    TraceViewFollower follower(&view, &model);
    model.setTotalLimits(5, 1 << 20);
    for (int i = 0; i < 5; ++i)
        model.append(QStringLiteral("r"), QString::number(i), StyleColor::None);
    view.show();
    view.setCurrentIndex(follower.viewModel()->index(currentRow, 0));
    QCOMPARE(view.selectionModel()->selectedRows().size(), 1);
    QSignalSpy current(view.selectionModel(), &QItemSelectionModel::currentChanged);

    model.append(QStringLiteral("r"), QStringLiteral("5"), StyleColor::None); // trims row 0
    QCOMPARE(model.rowCount(), 5);
    QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("1"));
    QCOMPARE(current.count(), 0);
    const QModelIndex now = view.currentIndex();
    QVERIFY(now.isValid());
    // The oldest remaining row, or the same row as before, one place up.
    QCOMPARE(now.sibling(now.row(), 3).data().toString(), QString::number(trimmed ? 1 : currentRow));
    QCOMPARE(view.selectionModel()->selectedRows().size(), trimmed ? 0 : 1);
}

void TestTraceViewFollower::heldRowFollowedOnceShown()
{
    TraceModel model;
    RowTreeView view;
    TraceViewFollower follower(&view, &model);
    view.show();
    TraceViewModel *shown = follower.viewModel();
    model.append(QStringLiteral("r"), QStringLiteral("shown"), StyleColor::None);
    shown->setHeld(true);
    follower.follow(model.append(QStringLiteral("r"), QStringLiteral("held"), StyleColor::None));
    QTest::qWait(50);
    QCOMPARE(shown->rowCount(), 1);
    QVERIFY(view.currentIndex().row() != 1);

    // Few rows shown: the release also ends the holding back.
    follower.release();
    QCOMPARE(shown->rowCount(), 2);
    QVERIFY(!shown->isHeld());
    QTRY_COMPARE(view.currentIndex().row(), 1);
    QCOMPARE(view.currentIndex().sibling(1, TraceModel::TextColumn).data().toString(), QStringLiteral("held"));
}

// A view that shows many rows, none expanded, lays them all out after each
// change of the top rows: it hears of the rows of a turn at once, and then
// of the next ones again at once, the newest row followed.
void TestTraceViewFollower::manyRowsToldOncePerTurn()
{
    TraceModel model;
    RowTreeView view;
    view.setUniformRowHeights(true);
    TraceViewFollower follower(&view, &model);
    const int full = TraceViewFollower::HoldFromRows + 10;
    model.setTotalLimits(full, 1 << 24);
    for (int i = 0; i < full; ++i)
        model.append(QStringLiteral("r"), QString::number(i), StyleColor::None);
    view.show();
    QCoreApplication::processEvents();
    TraceViewModel *shown = follower.viewModel();
    int told = 0;
    const auto count = [&told](const QModelIndex &parent) { told += parent.isValid() ? 0 : 1; };
    connect(shown, &QAbstractItemModel::rowsInserted, count);
    connect(shown, &QAbstractItemModel::rowsRemoved, count);

    int next = full;
    for (int turn = 0; turn < 3; ++turn) {
        told = 0;
        for (int i = 0; i < 50; ++i)
            follower.follow(model.append(QStringLiteral("r"), QString::number(next++), StyleColor::None));
        QVERIFY2(told <= 2, qPrintable(QString::number(told)));   // the first append may find it not held yet
        QTRY_COMPARE(shown->pendingRows(), 0);
        QCOMPARE(model.dueRows(), 0);
        QCOMPARE(shown->rowCount(), full);
        QTRY_COMPARE(view.currentIndex().row(), full - 1);
        QCOMPARE(view.currentIndex().sibling(full - 1, TraceModel::TextColumn).data().toString(),
                 QString::number(next - 1));
        QCOMPARE(model.index(0, TraceModel::TextColumn).data().toString(), QString::number(next - full));
    }
    QVERIFY(shown->isHeld());
}

void TestTraceViewFollower::rowsInSightStay_data()
{
    QTest::addColumn<bool>("keeping");
    QTest::addColumn<bool>("byPixel");   // the view scrolls by pixels, its top row partly out of sight
    QTest::addColumn<int>("deleted");    // a row deleted instead of ten trimmed; -1 for none
    QTest::addColumn<int>("top");        // the row at the top afterwards, by its text

    QTest::newRow("oldest rows trimmed") << true << false << -1 << 50;
    QTest::newRow("oldest rows trimmed, by pixel") << true << true << -1 << 50;
    QTest::newRow("a row above deleted") << true << false << 7 << 50;
    QTest::newRow("a row above deleted, by pixel") << true << true << 7 << 50;
    QTest::newRow("a row in sight deleted") << true << false << 52 << 50;
    QTest::newRow("not keeping the place") << false << false << -1 << 60;
}

// Rows that go from above those in sight scroll the view back by as many
// rows (or their pixels), while the follower keeps the place; otherwise the
// view keeps the value of its scroll bar.
void TestTraceViewFollower::rowsInSightStay()
{
    QFETCH(bool, keeping);
    QFETCH(bool, byPixel);
    QFETCH(int, deleted);
    QFETCH(int, top);

    TraceModel model;
    RowTreeView view;
    view.setUniformRowHeights(true);
    view.setVerticalScrollMode(byPixel ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem);
    TraceViewFollower follower(&view, &model);
    QVERIFY(!follower.isKeepingPlace());
    follower.setKeepingPlace(keeping);
    model.setTotalLimits(200, 1 << 20);
    for (int i = 0; i < 200; ++i)
        model.append(QStringLiteral("r"), QString::number(i), StyleColor::None);
    view.resize(300, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, 10000));
    const int height = view.visualRect(follower.viewModel()->index(0, 0)).height();
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(byPixel ? 50 * height + height / 2 : 50);
    QCoreApplication::processEvents();
    const auto topRow = [&view] { return view.indexAt(QPoint(1, 1)); };
    QCOMPARE(topRow().sibling(topRow().row(), TraceModel::TextColumn).data().toString(), QStringLiteral("50"));
    const int y = view.visualRect(topRow()).top();

    if (deleted >= 0) {
        QVERIFY(model.remove(model.index(deleted, 0)));
    } else {
        for (int i = 0; i < 10; ++i)
            model.append(QStringLiteral("r"), QString::number(200 + i), StyleColor::None);
    }
    QCOMPARE(model.index(0, TraceModel::TextColumn).data().toString(), QString::number(deleted >= 0 ? 0 : 10));
    QCoreApplication::processEvents();
    QCOMPARE(topRow().sibling(topRow().row(), TraceModel::TextColumn).data().toString(), QString::number(top));
    QCOMPARE(view.visualRect(topRow()).top(), y);
}

QTEST_MAIN(TestTraceViewFollower)
#include "tst_trace_view_follower.moc"
