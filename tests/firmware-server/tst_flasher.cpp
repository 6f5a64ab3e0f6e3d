// The row flasher: states 10 down to 0, the hold, the limit of 16 rows and
// a row that goes away.
#include "flasher.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

class TestFlasher : public QObject
{
    Q_OBJECT

private slots:
    void countsDownThenHolds();
    void sixteenRowsAtMost();
    void removedRowEndsQuietly();
};

void TestFlasher::countsDownThenHolds()
{
    QStandardItemModel model(2, 4);
    FlasherMap map;
    const QModelIndex row = model.index(0, 0);
    QCOMPARE(map.flashingState(row), -1);
    QElapsedTimer clock;
    clock.start();
    Flasher *f = map.flash(row, 10);
    QVERIFY(f);
    QCOMPARE(map.flashingState(row), 10);
    QVERIFY(!map.flash(row, 10)); // never twice at a time
    QSignalSpy steps(f, &Flasher::flash);
    QTRY_COMPARE_WITH_TIMEOUT(steps.count(), 10, 3000);
    const qint64 counted = clock.elapsed();
    QVERIFY2(counted >= 900 && counted < 2500, qPrintable(QString::number(counted)));
    QList<int> states;
    for (const QList<QVariant> &s : qAsConst(steps))
        states << s.at(1).toInt();
    QCOMPARE(states, (QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    QCOMPARE(steps.last().at(0).value<QPersistentModelIndex>(), QPersistentModelIndex(row));

    // Held at 0 for 2000 ms: no new flasher for the row meanwhile.
    QCOMPARE(map.flashingState(row), 0);
    QVERIFY(!map.flash(row, 10));
    QTest::qWait(1500);
    QCOMPARE(map.flashingState(row), 0);
    QTRY_COMPARE_WITH_TIMEOUT(map.flashingState(row), -1, 2000);
    QCOMPARE(steps.count(), 10);
    QVERIFY(map.flash(row, 10));
}

void TestFlasher::sixteenRowsAtMost()
{
    QStandardItemModel model(20, 1);
    FlasherMap map;
    for (int i = 0; i < 16; ++i)
        QVERIFY(map.flash(model.index(i, 0), 1));
    QVERIFY(!map.flash(model.index(16, 0), 1));
    QCOMPARE(map.size(), 16);
    // Once an entry is gone, another row may flash.
    QTRY_COMPARE_WITH_TIMEOUT(map.size(), 0, 4000);
    QVERIFY(map.flash(model.index(16, 0), 1));
}

void TestFlasher::removedRowEndsQuietly()
{
    QStandardItemModel model(3, 1);
    FlasherMap map;
    Flasher *f = map.flash(model.index(1, 0), 10);
    QSignalSpy steps(f, &Flasher::flash);
    QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 1, 1000);
    model.removeRow(1);
    const int seen = steps.count();
    QTRY_COMPARE_WITH_TIMEOUT(map.size(), 0, 1000);
    QCOMPARE(steps.count(), seen);
    // Rows that moved keep their flasher's index.
    Flasher *g = map.flash(model.index(1, 0), 10);
    model.insertRow(0);
    QCOMPARE(g->index().row(), 2);
    QCOMPARE(map.flashingState(model.index(2, 0)), 10);
}

QTEST_MAIN(TestFlasher)
#include "tst_flasher.moc"
