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
    QCOMPARE(f->interval(), 100);
    QVERIFY(!map.flash(row, 10)); // never twice at a time
    QSignalSpy steps(f, &Flasher::flash);
    // When the count reached 0 and when the hold ended, taken as they
    // happen: a loaded machine may run the checks below much later.
    qint64 zeroAt = -1;
    qint64 goneAt = -1;
    connect(f, &Flasher::flash, this, [&](QPersistentModelIndex, int state) {
        if (state == 0)
            zeroAt = clock.elapsed();
    });
    connect(f, &QObject::destroyed, this, [&]() { goneAt = clock.elapsed(); });
    QTRY_COMPARE_WITH_TIMEOUT(steps.count(), 10, 20000);
    QVERIFY2(zeroAt >= 900, qPrintable(QString::number(zeroAt)));
    QList<int> states;
    for (const QList<QVariant> &s : qAsConst(steps))
        states << s.at(1).toInt();
    QCOMPARE(states, (QList<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    QCOMPARE(steps.last().at(0).value<QPersistentModelIndex>(), QPersistentModelIndex(row));

    // Held at 0 for 2000 ms: no new flasher for the row meanwhile.
    QCOMPARE(map.flashingState(row), 0);
    QCOMPARE(f->interval(), 2000);
    QVERIFY(f->isSingleShot());
    QVERIFY(!map.flash(row, 10));
    QTRY_COMPARE_WITH_TIMEOUT(map.flashingState(row), -1, 20000);
    QVERIFY(goneAt >= 0);
    // The length of the hold is checked above; here only that it was waited
    // for. A coarse timer fires up to 5 % early and both readings are cut
    // to whole milliseconds, so the margin stays well clear of 1900.
    QVERIFY2(goneAt - zeroAt >= 1800, qPrintable(QString::number(goneAt - zeroAt)));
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
    QTRY_COMPARE_WITH_TIMEOUT(map.size(), 0, 20000);
    QVERIFY(map.flash(model.index(16, 0), 1));
}

void TestFlasher::removedRowEndsQuietly()
{
    QStandardItemModel model(3, 1);
    FlasherMap map;
    Flasher *f = map.flash(model.index(1, 0), 10);
    QSignalSpy steps(f, &Flasher::flash);
    QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 1, 20000);
    model.removeRow(1);
    const int seen = steps.count();
    QTRY_COMPARE_WITH_TIMEOUT(map.size(), 0, 20000);
    QCOMPARE(steps.count(), seen);
    // Rows that moved keep their flasher's index.
    Flasher *g = map.flash(model.index(1, 0), 10);
    model.insertRow(0);
    QCOMPARE(g->index().row(), 2);
    QCOMPARE(map.flashingState(model.index(2, 0)), 10);
}

QTEST_MAIN(TestFlasher)
#include "tst_flasher.moc"
