// The trace model: time-ordered insertion, the two trim rules and their
// deferral, duplicate counts, element rows down to the nesting limit, the
// data of each column and role, the log line and the Time column, and the
// separator drawing.
#include "mainwindow.h"
#include "mtd16-lut.h"
#include "mtd16-message-writer.h"
#include "mtd16.h"
#include "sim-messages.h"
#include "trace-fixture.h"
#include "trace-model.h"
#include "trace-view-model.h"

#include <QAbstractItemModelTester>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

using MTD16::Message;

// Registers TraceData with the meta-type system so that logLine_data can use it as a QTest data
// column, which keeps each value in a QVariant.
Q_DECLARE_METATYPE(TraceData)

namespace {

// MainWindow::global is shared static state that the trace model reads when it makes or shows
// rows. This clears every flag first, then sets only the three these tests vary: names from the
// lookup table, Hungarian notation and relative times. Without the clear, a flag left on by an
// earlier test function would carry into the next.
void setToggles(bool lut, bool hungarian, bool relative)
{
    std::fill(std::begin(MainWindow::global), std::end(MainWindow::global), false);
    MainWindow::global[MainWindow::TraceLut] = lut;
    MainWindow::global[MainWindow::HungarianNotation] = hungarian;
    MainWindow::global[MainWindow::TraceRelTime] = relative;
}

} // namespace

// QtTest runs each private slot in turn on one instance, so the lut member lasts across all of
// them.
class TestTraceModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void insertionOrder_data();
    void insertionOrder();
    void limitOfTopRows();
    void totalLimits_data();
    void totalLimits();
    void tester();
    void countLabel_data();
    void countLabel();
    void removals();
    void topRowChildren();
    void deferredTrims();
    void deferredTrimLimit();
    void amendLastRow_data();
    void amendLastRow();
    void elementRows();
    void shortMessages();
    void messageText_data();
    void messageText();
    void messageTextOfRandomMessages();
    void nesting_data();
    void nesting();
    void headers();
    void addressColumn_data();
    void addressColumn();
    void styleRoles();
    void timeColumn_data();
    void timeColumn();
    void logLine_data();
    void logLine();
    void separatorDrawing_data();
    void separatorDrawing();

private:
    // Built from the simulated definitions on the first init() and kept for the whole run. Models
    // get only the raw pointer through setLookupTable, and every model here is a local of one test
    // function, so the table outlives each of them.
    std::unique_ptr<MTD16::TagDataLut> lut;
};

void TestTraceModel::init()
{
    // Every test function and data row starts with table names on, plain notation and absolute
    // times; tests that need other settings call setToggles themselves.
    setToggles(true, false, false);
    if (!lut) {
        // The definition tree is deleted when this block ends, right after the table has been
        // built from it.
        std::unique_ptr<MTD16::Item> root(Sim::definitions());
        lut.reset(new MTD16::TagDataLut(root.get()));
    }
}

// Each data row has fill() put in the given rows, appends one new row or separator, and names
// where it must land. The rule the data rows show: the new row moves back past each row that is
// later than it by less than 2000 ms. It stops at an earlier or equal row, at a row 2000 ms or
// more later, or at a separator, and a separator always goes at the end. For "between", 3000 is
// only 1500 ms later than 1500, so the new row passes it and stops after 0, at position 1.
void TestTraceModel::insertionOrder_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<qint64>("time");   // ms after traceBase(); -1000000 for a separator
    QTest::addColumn<int>("position");

    // A time that no other data row uses; the test function reads it as "append a separator".
    const qint64 separator = -1000000;
    QTest::newRow("empty trace") << "" << qint64(0) << 0;
    QTest::newRow("500 ms earlier") << "0" << qint64(-500) << 0;
    QTest::newRow("1 ms earlier") << "0" << qint64(-1) << 0;
    QTest::newRow("1999 ms earlier") << "0" << qint64(-1999) << 0;
    QTest::newRow("2000 ms earlier") << "0" << qint64(-2000) << 1;
    QTest::newRow("same time") << "0" << qint64(0) << 1;
    QTest::newRow("later") << "0" << qint64(5) << 1;
    QTest::newRow("between") << "0 3000" << qint64(1500) << 1;
    // 2500 is exactly 2000 ms later than 500, so the search stops there and the row goes at the
    // end, position 3. In the next data row 2400 is only 1900 ms later, so the new row passes 2400
    // and 1000 and stops after 0.
    QTest::newRow("2000 ms later stops it") << "0 1000 2500" << qint64(500) << 3;
    QTest::newRow("past two later rows") << "0 1000 2400" << qint64(500) << 1;
    QTest::newRow("separator stops") << "1000 sep" << qint64(500) << 2;
    QTest::newRow("separator at the end") << "0 1000" << separator << 2;
    QTest::newRow("separator after an earlier row") << "1000 0" << separator << 2;
    // Builds 150 rows, all at 1000, for the next data row.
    QString many;
    for (int i = 0; i < 150; ++i)
        many += QStringLiteral("1000 ");
    // Each of the 150 rows is 1000 ms later than the new row, so only the 100-row bound stops it:
    // 150 − 100 = 50.
    QTest::newRow("at most 100 back") << many << qint64(0) << 50;
}

// Checks the returned row against the expected position. It also checks that exactly one insertion
// was reported, with first and last both at that position, and that the returned index and a fresh
// index at that row reach the same item.
void TestTraceModel::insertionOrder()
{
    QFETCH(QString, rows);
    QFETCH(qint64, time);
    QFETCH(int, position);
    TraceModel model;
    fill(model, rows);
    const int before = model.rowCount();
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // The sentinel time chooses appendSeparator, which takes no time of its own.
    const QModelIndex index = time == -1000000 ? model.appendSeparator()
                                               : model.append(QStringLiteral("new"), QString(), -1, at(time));
    QCOMPARE(index.row(), position);
    QCOMPARE(model.rowCount(), before + 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), position);
    QCOMPARE(inserted.at(0).at(2).toInt(), position);
    QCOMPARE(model.index2item(index), model.index2item(model.index(position, 0)));
}

// The first rule caps top rows at MaxRows. Text rows have no element rows, so the totals stay at
// the cap too. The extra append removes only the oldest row, row 0, in one removal, and the
// persistent index of the old row 1 moves up to 0.
void TestTraceModel::limitOfTopRows()
{
    TraceModel model;
    for (int i = 0; i < TraceModel::MaxRows; ++i)
        model.append(QString::number(i), QString(), -1, at(i));
    // Pins MaxRows to 100000 so the numbers below hold.
    QCOMPARE(model.rowCount(), 100000);
    const QPersistentModelIndex second = model.index(1, 0);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsAboutToBeRemoved);
    const QModelIndex last = model.append(QStringLiteral("new"), QString(), -1, at(TraceModel::MaxRows));
    QCOMPARE(model.rowCount(), 100000);
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 0);
    QCOMPARE(last.row(), 99999);
    QCOMPARE(last.sibling(last.row(), 2).data().toString(), "new");
    // Column 2 holds the label. The first row now carries "1", so the row labelled "0" is the one
    // that went.
    QCOMPARE(model.index(0, 2).data().toString(), "1");
    QCOMPARE(second.row(), 0);
    QCOMPARE(model.totalRows(), qint64(100000));
}

// The second rule with messages as large as a peer can make them: whole
// oldest rows go until both totals fit, the newest row always stays. The
// limits are lowered to a few dozen such messages.
void TestTraceModel::totalLimits_data()
{
    // Each data row lowers one total so that it binds. "most elements" uses a row limit of 200000,
    // "longest text" a character limit of 8 << 20 = 8388608, and the list case a row limit of
    // exactly three messages. count is always more messages than fit, which the test function
    // checks.
    QTest::addColumn<Message>("message");
    QTest::addColumn<qint64>("rowLimit");
    QTest::addColumn<qint64>("characterLimit");
    QTest::addColumn<int>("count");
    QTest::newRow("most elements") << Sim::mostElements() << qint64(200000) << TraceModel::MaxTotalCharacters << 20;
    QTest::newRow("longest text") << Sim::longestBlob() << TraceModel::MaxTotalRows << qint64(8 << 20) << 70;
    // Five rows each (the message row, Count, Items and its two elements):
    // three messages fill the row limit exactly and all stay.
    QTest::newRow("exactly at the row limit")
        << Sim::withList() << qint64(3 * 5) << TraceModel::MaxTotalCharacters << 4;
}

// Appends count identical messages at rising times, so each goes at the end and trims take the
// oldest first.
void TestTraceModel::totalLimits()
{
    QFETCH(Message, message);
    QFETCH(qint64, rowLimit);
    QFETCH(qint64, characterLimit);
    QFETCH(int, count);
    TraceModel model;
    model.setLookupTable(lut.get());
    model.setTotalLimits(rowLimit, characterLimit);
    qint64 rowsEach = 0;
    qint64 charactersEach = 0;
    QModelIndex last;
    for (int i = 0; i < count; ++i) {
        last = model.append(QStringLiteral("1 Msg"), message, StyleColor::MessageRx1, at(i));
        QVERIFY(last.isValid());
        // The first message is measured while nothing has been trimmed. All messages are the same,
        // so each later one adds the same rows and characters.
        if (i == 0) {
            rowsEach = model.totalRows();
            charactersEach = model.totalCharacters();
        }
        QVERIFY(model.totalRows() <= rowLimit);
        QVERIFY(model.totalCharacters() <= characterLimit);
    }
    // Exactly as many rows as fit, the newest last.
    const qint64 fit = qMin(rowLimit / rowsEach, characterLimit / charactersEach);
    // fit is the smaller of the two quotients. In the list case 15 / 5 = 3 messages fit, and 4 are
    // appended, so exactly one was trimmed.
    QVERIFY(fit > 1 && fit < count);
    QCOMPARE(model.rowCount(), int(fit));
    QCOMPARE(model.totalRows(), fit * rowsEach);
    QCOMPARE(model.totalCharacters(), fit * charactersEach);
    QCOMPARE(last.row(), int(fit) - 1);
    // The oldest kept row is message count − fit; in the list case 4 − 3 = 1, so its time is
    // at(1).
    QCOMPARE(model.index2item(model.index(0, 0))->data.time, at(count - fit));
}

// QAbstractItemModelTester checks the model's structure and signals on every change while appends,
// separators, counts, trims, removals and clear run under small bounds.
void TestTraceModel::tester()
{
    TraceModel model;
    model.setLookupTable(lut.get());
    QAbstractItemModelTester check(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Small bounds, so that the second rule trims at once.
    model.setTotalLimits(40, 100000);
    for (int i = 0; i < 30; ++i) {
        // A separator goes in before rows 3, 10, 17 and 24.
        if (i % 7 == 3)
            model.appendSeparator();
        // Every fifth row is 600 ms earlier than its place in the sequence, so it is inserted back
        // among earlier rows, as far as a separator. Each row carries source i and no destination.
        const QModelIndex row = model.append(QStringLiteral("1 Msg"), Sim::withList(), StyleColor::MessageRx1,
                                             at(i % 5 == 4 ? 100 * i - 600 : 100 * i), i, -1);
        // Every fourth row is counted, which relabels it in place.
        if (i % 4 == 0)
            model.count(row);
        QVERIFY(model.totalRows() <= 40);
    }
    QVERIFY(model.rowCount() < 30);
    // Removes element row 1 of the last top row and then the whole first top row, so the tester
    // also sees both removal paths.
    QVERIFY(model.remove(model.index(1, 0, model.index(model.rowCount() - 1, 0))));
    QVERIFY(model.remove(model.index(0, 0)));
    model.append(QStringLiteral("1 Con"), QStringLiteral("text"), StyleColor::None);
    // After clear the row count and both totals must be back at zero.
    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.totalRows(), qint64(0));
    QCOMPARE(model.totalCharacters(), qint64(0));
    model.append(QStringLiteral("1 Msg"), Sim::nested(5), StyleColor::MessageRx1);
    // Sim::nested(5) opens six levels below the message row (levels + 1, as nesting() shows), so
    // the total is 1 + 6 = 7 rows.
    QCOMPARE(model.totalRows(), qint64(7));
}

// Only the last "(digits)" pair in the label is raised by one, wherever it stands. A pair holding
// anything but digits, an empty pair, or no pair at all gets " (2)" appended instead. The number
// is handled as decimal text, so leading zeros drop (007 becomes 8) and a number past 64 bits
// still counts up.
void TestTraceModel::countLabel_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("counted");
    QTest::newRow("no parentheses") << "1 Msg" << "1 Msg (2)";
    QTest::newRow("2 to 3") << "1 Msg (2)" << "1 Msg (3)";
    QTest::newRow("9 to 10") << "1 Msg (9)" << "1 Msg (10)";
    QTest::newRow("no number") << "1 Msg (x)" << "1 Msg (x) (2)";
    QTest::newRow("empty parentheses") << "a ()" << "a () (2)";
    QTest::newRow("empty label") << "" << " (2)";
    QTest::newRow("last pair") << "(1)(2)" << "(1)(3)";
    QTest::newRow("text behind") << "a (4) b" << "a (5) b";
    QTest::newRow("close before open") << "a )(" << "a )( (2)";
    QTest::newRow("sign") << "a (-3)" << "a (-3) (2)";
    QTest::newRow("blank") << "a ( 3)" << "a ( 3) (2)";
    QTest::newRow("leading zeros") << "a (007)" << "a (8)";
    QTest::newRow("beyond 64 bits") << "a (99999999999999999999)" << "a (100000000000000000000)";
}

// count() must relabel the row in place: one dataChanged over columns 0 to 3 of that row and no
// inserted rows. The two element rows, the text and the time stay as they were.
void TestTraceModel::countLabel()
{
    QFETCH(QString, label);
    QFETCH(QString, counted);
    TraceModel model;
    const QModelIndex row = model.append(label, Sim::withList(), StyleColor::MessageRx1, at(0));
    // Column 3 holds the message text, kept here to compare after counting.
    const QString text = row.sibling(0, 3).data().toString();
    const qint64 characters = model.totalCharacters();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.count(row);
    QCOMPARE(row.sibling(0, 2).data().toString(), counted);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), row.sibling(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), row.sibling(0, 3));
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.rowCount(row), 2);
    QCOMPARE(row.sibling(0, 3).data().toString(), text);
    QCOMPARE(model.index2item(row)->data.time, at(0));
    // Only the label changed, so the characters move by its length difference: "1 Msg" (5) to "1
    // Msg (2)" (9) adds 4.
    QCOMPARE(model.totalCharacters(), characters + counted.size() - label.size());
    // An invalid index has no row to count into, so no signal may follow.
    model.count(QModelIndex());   // nothing to count into
    QCOMPARE(changed.count(), 1);
}

// The list message is five rows: the message row, Count, Items and the two elements of Items.
// Invalid indexes and out-of-range rows must return false and emit nothing. Row 2 fails because
// the message row has only rows 0 and 1 below it.
void TestTraceModel::removals()
{
    TraceModel model;
    const QModelIndex row = model.append(QStringLiteral("m"), Sim::withList(), -1, at(0));
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QVERIFY(!model.remove(QModelIndex()));
    QVERIFY(!model.removeRow(1, QModelIndex()));
    QVERIFY(!model.removeRow(-1, QModelIndex()));
    QVERIFY(!model.removeRow(2, row));
    QCOMPARE(removed.count(), 0);
    QCOMPARE(model.totalRows(), qint64(5));
    // A child row with its own children.
    QVERIFY(model.removeRow(1, row));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toModelIndex(), QModelIndex(row));
    QCOMPARE(model.rowCount(row), 1);
    // Removing Items takes it and its two elements off the totals: 5 − 3 = 2.
    QCOMPARE(model.totalRows(), qint64(2));
    // Removing the top row takes the message and its remaining Count row, leaving both totals at
    // zero.
    QVERIFY(model.remove(row));
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.totalRows(), qint64(0));
    QCOMPARE(model.totalCharacters(), qint64(0));
}

// A tree view asks each top row for its children after every change; the
// answer comes from the root's own list, which follows reordered appends,
// removals of top and element rows, trims and clear.
void TestTraceModel::topRowChildren()
{
    TraceModel model;
    model.setLookupTable(lut.get());
    // For each top row, lists how many rows sit directly below it, the question a tree view asks.
    auto counts = [&model] {
        QVector<int> found;
        for (int i = 0; i < model.rowCount(); ++i)
            found << model.rowCount(model.index(i, 0));
        return found;
    };
    model.append(QStringLiteral("a"), Sim::withList(), StyleColor::MessageRx1, at(1000));
    model.append(QStringLiteral("b"), QStringLiteral("text"), StyleColor::None, at(2000));
    // c at 1500 is 500 ms earlier than b at 2000, so it goes in front of b, at row 1.
    const QModelIndex c = model.append(QStringLiteral("c"), Sim::withList(), StyleColor::MessageRx1, at(1500));
    QCOMPARE(c.row(), 1);
    QCOMPARE(counts(), QVector<int>({ 2, 2, 0 }));
    // Removes Count from c, leaving only Items below it.
    QVERIFY(model.removeRow(0, c));
    QCOMPARE(counts(), QVector<int>({ 2, 1, 0 }));
    // Removing a moves c and b up, and their child counts move with them.
    QVERIFY(model.remove(model.index(0, 0)));
    QCOMPARE(counts(), QVector<int>({ 1, 0 }));

    // Each message is five rows: the oldest go until two of them fit.
    model.setTotalLimits(12, 100000);
    // Worked through: c (Items with two elements, 4 rows) and b (1 row) make 5. The first d brings
    // this to 10; the second makes 15, so c goes, leaving 11. The third makes 16, so b goes (15)
    // and then the older d (10), leaving two d.
    for (int i = 0; i < 3; ++i)
        model.append(QStringLiteral("d"), Sim::withList(), StyleColor::MessageRx1, at(3000 + i));
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(counts(), QVector<int>({ 2, 2 }));
    model.clear();
    // After clear, a nested message still shows a single row directly below its message row.
    model.append(QStringLiteral("e"), Sim::nested(5), StyleColor::MessageRx1);
    QCOMPARE(counts(), QVector<int>({ 1 }));
}

// Deferred, the rows due to go stay, counted and told of, until trimDue()
// takes them in one removal; a row that would go among them, more than
// MaxDeferredRows of them and the end of the deferral trim them at once.
void TestTraceModel::deferredTrims()
{
    // The tester also watches the deferral, so rows kept past the limit must still form a
    // consistent model.
    TraceModel model;
    QAbstractItemModelTester check(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A limit of three rows, which the three plain rows from fill() fill exactly.
    model.setTotalLimits(3, 100000);
    fill(model, QStringLiteral("0 1000 2000"));
    const QPersistentModelIndex oldest = model.index(0, 0);
    const QPersistentModelIndex newest = model.index(2, 0);
    model.setTrimsDeferred(true);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    // Three more rows pass the limit by three. While trims are deferred, all three are inserted
    // and the three oldest rows are only marked due.
    fill(model, QStringLiteral("3000 4000 5000"));
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.dueRows(), 3);
    QCOMPARE(model.totalRows(), qint64(6));
    QCOMPARE(oldest.row(), 0);

    // A due row removed, and one counted into, leave the rest due; the
    // trim takes the due ones off the totals as they are then.
    QVERIFY(model.remove(model.index(1, 0)));
    QCOMPARE(model.dueRows(), 2);
    // newest, the row at 2000, is also due and now sits at row 1. Counting into it relabels it but
    // leaves it due.
    model.count(newest);
    QCOMPARE(newest.row(), 1);
    removed.clear();
    // trimDue takes both remaining due rows, 0 and 1, in one removal. Both persistent indexes
    // become invalid and three rows remain.
    model.trimDue();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QVERIFY(!oldest.isValid() && !newest.isValid());
    QCOMPARE(model.dueRows(), 0);
    QCOMPARE(model.totalRows(), qint64(3));
    // The totals after the trim count only what is left, including any change made to the due rows
    // while they waited.
    QCOMPARE(model.totalCharacters(), qint64(6));
    QCOMPARE(model.index(0, TraceModel::LabelColumn).data().toString(), QStringLiteral("3"));

    // A row whose time puts it among the due rows trims them first; it
    // stays, and so do the rows after it.
    fill(model, QStringLiteral("5100 5200"));
    // With the rows at 5100 and 5200 added, five rows stand against a limit of three, so the rows
    // at 3000 and 4000 are due.
    QCOMPARE(model.dueRows(), 2);
    removed.clear();
    // 3900 comes before 4000, a due row, so both due rows go first in one removal (rows 0 to 1).
    // The new row then passes 5000, only 1100 ms later, and lands at row 0. Four rows remain with
    // none due, although the limit is three.
    const QModelIndex early = model.append(QStringLiteral("early"), QStringLiteral("t"), StyleColor::None, at(3900));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QCOMPARE(early.row(), 0);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.dueRows(), 0);

    // Ending the deferral trims; from then on every append trims at once.
    fill(model, QStringLiteral("8000"));
    // The row at 8000 makes five rows again, two of them due.
    QCOMPARE(model.dueRows(), 2);
    // Ending the deferral trims the two due rows at once, back to three.
    model.setTrimsDeferred(false);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.dueRows(), 0);
    removed.clear();
    // With deferral off, an append over the limit removes a row at once.
    fill(model, QStringLiteral("9000"));
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(removed.count(), 1);
}

// Rows wait to go only so far: one more trims them all in one removal.
void TestTraceModel::deferredTrimLimit()
{
    // A limit of one row and a character limit too large to matter, so each append after the first
    // adds one due row.
    TraceModel model;
    model.setTotalLimits(1, 1 << 24);
    model.setTrimsDeferred(true);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    // MaxDeferredRows + 1 rows go in; all but the newest are due and none are removed.
    for (int i = 0; i <= TraceModel::MaxDeferredRows; ++i)
        model.append(QStringLiteral("r"), QString(), StyleColor::None, at(i));
    QCOMPARE(model.dueRows(), TraceModel::MaxDeferredRows);
    QCOMPARE(removed.count(), 0);
    // One more due row would pass MaxDeferredRows, so all due rows, 0 to MaxDeferredRows, go in a
    // single removal and only the newest row stays. Deferral itself stays on.
    model.append(QStringLiteral("r"), QString(), StyleColor::None, at(TraceModel::MaxDeferredRows + 1));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(2).toInt(), TraceModel::MaxDeferredRows);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.dueRows(), 0);
    QVERIFY(model.trimsDeferred());
}

// A growing row changes in place only where removing and appending it again
// would leave it: the newest top row, not moved in front of the one before.
void TestTraceModel::amendLastRow_data()
{
    QTest::addColumn<QString>("rows");   // times as for fill(); the last row is amended
    QTest::addColumn<int>("amended");    // the row to amend
    QTest::addColumn<qint64>("replayAt"); // the new time, ms after traceBase()
    QTest::addColumn<bool>("inPlace");
    // The rule matches insertion. The newest row is amended in place only if its new time would
    // leave it where it is: the row before must not be later by less than 2000 ms, unless that row
    // is a separator.
    QTest::newRow("newest row") << "0 1000" << 1 << qint64(1500) << true;
    QTest::newRow("alone") << "1000" << 0 << qint64(0) << true;
    QTest::newRow("later than the row before") << "0 1000" << 1 << qint64(5000) << true;
    QTest::newRow("same time as the row before") << "0 1000" << 1 << qint64(0) << true;
    // 1000 is 500 ms later than 500, so a fresh append would go in front of it, and the row is not
    // amended in place. In the next data row 3000 is exactly 2000 ms later than 1000, which stops
    // the move, so the amend happens in place.
    QTest::newRow("500 ms before the row before") << "1000 2000" << 1 << qint64(500) << false;
    QTest::newRow("2000 ms before the row before") << "3000 4000" << 1 << qint64(1000) << true;
    QTest::newRow("after a separator") << "1000 sep 2000" << 2 << qint64(500) << true;
    // Row 1 is not the newest, so it is not amended in place even though 2500 is later than every
    // row.
    QTest::newRow("not the newest row") << "0 1000 2000" << 1 << qint64(2500) << false;
}

void TestTraceModel::amendLastRow()
{
    QFETCH(QString, rows);
    QFETCH(int, amended);
    QFETCH(qint64, replayAt);
    QFETCH(bool, inPlace);
    TraceModel model;
    fill(model, rows);
    const QModelIndex row = model.index(amended, 0);
    // The row's text is set directly to "abc" plus two more characters. Amending with 2 drops
    // those two and appends "defgh", giving "abcdefgh".
    model.index2item(row)->data.text = QStringLiteral("abc\x1B[");
    // The totals must change by the characters added less those dropped: 5 − 2 = 3.
    const qint64 characters = model.totalCharacters();
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // The replay time becomes the amended row's new time; together with the row before, it decides
    // whether the change can stay in place.
    model.setReplayTime(at(replayAt));
    QCOMPARE(model.amendLastRow(row, 2, QStringLiteral("defgh")), inPlace);
    // When the amend is not in place, the model must change nothing and emit no dataChanged.
    if (!inPlace) {
        QCOMPARE(changed.count(), 0);
        return;
    }
    QCOMPARE(model.index2item(row)->data.text, QStringLiteral("abcdefgh"));
    QCOMPARE(model.index2item(row)->data.time, at(replayAt));
    QCOMPARE(model.totalCharacters(), characters + 3);
    QCOMPARE(changed.count(), 1);
    // An invalid index is never amended.
    QVERIFY(!model.amendLastRow(QModelIndex(), 0, QStringLiteral("x")));
}

// A message with one integer and one list of two: the decoded rows, named
// from the table while decoding is on, by number otherwise.
void TestTraceModel::elementRows()
{
    TraceModel model;
    model.setLookupTable(lut.get());
    const Message msg = Sim::withList();
    // Source 3 and destination 5 belong to the message row; the element rows below it carry no
    // addresses.
    QModelIndex row = model.append(QStringLiteral("1 Msg"), msg, StyleColor::MessageRx1, at(0), 3, 5);
    // Column 3 of the message row holds the whole message as one text, built from the element
    // names.
    QCOMPARE(row.sibling(0, 3).data().toString(), "Msg=(Count=1 Items=(Count=2 Flag=true))");
    QCOMPARE(model.rowCount(row), 2);
    const QModelIndex count = model.index(0, 0, row);
    const QModelIndex list = model.index(1, 0, row);
    QCOMPARE(count.sibling(0, 2).data().toString(), "Count");
    QCOMPARE(count.sibling(0, 3).data().toString(), "1");
    QCOMPARE(list.sibling(1, 2).data().toString(), "Items");
    // A list row shows its elements as child rows and has no text of its own.
    QCOMPARE(list.sibling(1, 3).data().toString(), "");
    QCOMPARE(model.rowCount(list), 2);
    QCOMPARE(model.index(1, 2, list).data().toString(), "Flag");
    QCOMPARE(model.index(1, 3, list).data().toString(), "true");
    // Element rows take the message row's time, with colour Text and no addresses.
    const TraceData &element = model.index2item(model.index(0, 0, list))->data;
    QCOMPARE(int(element.colour), int(StyleColor::Text));
    QCOMPARE(element.time, at(0));
    QCOMPARE(element.source, -1);
    QCOMPARE(element.destination, -1);
    // An element row's parent is column 0 of the row one level up, at the row that row has among
    // its own siblings.
    QCOMPARE(model.parent(model.index(0, 0, list)), list.sibling(1, 0));
    QCOMPARE(model.parent(list), row.sibling(0, 0));

    // With Hungarian notation on, each name gets a prefix for its kind, in the text and in the
    // label column.
    setToggles(true, true, false);
    row = model.append(QStringLiteral("1 Msg"), msg, -1, at(1));
    QCOMPARE(row.sibling(row.row(), 3).data().toString(), "msgMsg=(iCount=1 lstItems=(iCount=2 bFlag=true))");
    QCOMPARE(model.index(1, 2, row).data().toString(), "lstItems");
    // With the table off, names become numbers in both the text and the label column.
    setToggles(false, true, false);
    row = model.append(QStringLiteral("1 Msg"), msg, -1, at(2));
    QCOMPARE(row.sibling(row.row(), 3).data().toString(), "F001=(1005=1 C001=(1005=2 2003=1))");
    QCOMPARE(model.index(0, 2, row).data().toString(), "1005");
    // Rows made earlier keep their text.
    QCOMPARE(model.index(0, 3).data().toString(), "Msg=(Count=1 Items=(Count=2 Flag=true))");
}

// Messages of 2 and 3 bytes have no tag: rows like any other, no elements.
void TestTraceModel::shortMessages()
{
    TraceModel model;
    // Both messages keep their label and have no element rows. The second has the same time as the
    // first, so it lands after it.
    for (const QByteArray &bytes : { QByteArray("\x00\x00", 2), QByteArray("\x01\x00\x7F", 3) }) {
        const QModelIndex row = model.append(QStringLiteral("1 FFFFFFFF"), Message(bytes), -1, at(0));
        QVERIFY(row.isValid());
        QCOMPARE(model.rowCount(row), 0);
        QCOMPARE(row.sibling(row.row(), 2).data().toString(), "1 FFFFFFFF");
    }
    QCOMPARE(model.rowCount(), 2);
}

namespace {

// An element: length, tag, payload.
QByteArray element(quint16 tag, const QByteArray &payload)
{
    // The length counts the two tag bytes as well as the payload and, like the tag, is written low
    // byte first: a 4-byte payload gives length 6.
    const int length = payload.size() + 2;
    QByteArray bytes;
    bytes += char(length & 0xFF);
    bytes += char(length >> 8);
    bytes += char(tag & 0xFF);
    bytes += char(tag >> 8);
    return bytes + payload;
}

QByteArray integer(quint16 tag, int value)
{
    // Copies the int's four bytes in the host's byte order.
    return element(tag, QByteArray(reinterpret_cast<const char *>(&value), 4));
}

// The test definitions with the Status message secure.
MTD16::TagDataLut *secureStatusTable()
{
    // The tree is deleted on return; the caller owns the returned table.
    std::unique_ptr<MTD16::Item> root(Sim::definitions());
    for (MTD16::Item *item : qAsConst(root->children)) {
        // Only the Status definition is changed; the rest keep the settings Sim::definitions()
        // gave them.
        if (item->id == Sim::Status)
            item->secure = true;
    }
    return new MTD16::TagDataLut(root.get());
}

// A random element of at most depth levels, sometimes with a broken length.
QByteArray randomElement(QRandomGenerator &random, int depth)
{
    // Each tag in this list has the same chance of being drawn.
    static const quint16 tags[] = { Sim::Msg, Sim::Status, Sim::Items, Sim::Get,   Sim::Count, Sim::Mode,
                                    Sim::Flag, Sim::Name,  Sim::Blob,  Sim::Secret, 0xE0F0,     0x7777 };
    const quint16 tag = tags[random.bounded(int(sizeof tags / sizeof tags[0]))];
    QByteArray payload;
    // A nested tag gets up to three random child elements while depth lasts. Any other tag, or a
    // nested tag at depth 0, gets up to five random bytes instead.
    if (MTD16::isNestedTag(tag) && depth > 0) {
        for (int n = random.bounded(4); n > 0; --n)
            payload += randomElement(random, depth - 1);
    } else {
        for (int n = random.bounded(6); n > 0; --n)
            payload += char(random.bounded(256));
    }
    QByteArray bytes = element(tag, payload);
    // About one element in twelve has its low length byte raised by 1 to 3, and about one in
    // sixteen loses its last byte, so the writer and the model meet broken lengths.
    if (random.bounded(12) == 0)
        bytes[0] = char(bytes[0] + random.bounded(1, 4));   // longer than it is
    if (random.bounded(16) == 0)
        bytes.chop(1);
    return bytes;
}

} // namespace

// A message row's text is the writer's text of the message, whatever its
// elements, the names and the notation.
void TestTraceModel::messageText_data()
{
    // The data rows cover empty elements and a secure message both alone and inside another. They
    // also cover a secure value, broken and left-over bytes, bytes after the message, nesting
    // around the limit and the largest messages.
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << Sim::counted(7, QStringLiteral("two words")).bytes();
    QTest::newRow("list") << Sim::withList().bytes();
    QTest::newRow("empty message") << element(Sim::Msg, QByteArray());
    QTest::newRow("empty list") << element(Sim::Msg, integer(Sim::Count, 1) + element(Sim::Items, QByteArray()));
    QTest::newRow("empty list last but one")
        << element(Sim::Msg, element(Sim::Items, QByteArray()) + integer(Sim::Count, 1));
    QTest::newRow("secure message inside") << element(Sim::Msg, element(Sim::Status, integer(Sim::Count, 2)));
    QTest::newRow("secure message") << element(Sim::Status, integer(Sim::Count, 2));
    QTest::newRow("secure value") << element(Sim::Msg, integer(Sim::Secret, 9) + integer(Sim::Mode, 3));
    QTest::newRow("broken list") << element(Sim::Msg, element(Sim::Items, QByteArray("\x05\x00\x05\x10", 4)));
    QTest::newRow("list with a remainder")
        << element(Sim::Msg, element(Sim::Items, integer(Sim::Count, 1) + QByteArray("\x01", 1)));
    QTest::newRow("message with a remainder") << element(Sim::Msg, integer(Sim::Count, 1) + QByteArray("\x01", 1));
    QTest::newRow("no message") << integer(Sim::Count, 5);
    QTest::newRow("more after the message") << element(Sim::Msg, integer(Sim::Count, 1)) + integer(Sim::Count, 2);
    QTest::newRow("98 lists") << Sim::nested(98).bytes();
    QTest::newRow("99 lists") << Sim::nested(99).bytes();
    QTest::newRow("100 lists") << Sim::nested(100).bytes();
    QTest::newRow("101 lists") << Sim::nested(101).bytes();
    QTest::newRow("most elements") << Sim::mostElements().bytes();
    QTest::newRow("longest blob") << Sim::longestBlob().bytes();
}

void TestTraceModel::messageText()
{
    QFETCH(QByteArray, bytes);
    // The table is built with Status secure and lives as long as the model that points to it.
    const std::unique_ptr<MTD16::TagDataLut> table(secureStatusTable());
    const Message msg(bytes);
    TraceModel model;
    model.setLookupTable(table.get());
    // Covers all four combinations: bit 0 turns table names on and bit 1 Hungarian notation. The
    // writer is built with the same choices and must give the same text.
    for (int toggles = 0; toggles < 4; ++toggles) {
        const bool names = toggles & 1;
        setToggles(names, toggles & 2, false);
        // Rising times keep each row after the one before.
        const QModelIndex row = model.append(QStringLiteral("1 Msg"), msg, -1, at(toggles));
        const MTD16::MessageWriter writer(names ? table.get() : nullptr, toggles & 2 ? 1 : 0);
        QCOMPARE(row.sibling(row.row(), TraceModel::TextColumn).data().toString(), writer.toText(msg));
    }
    qint64 characters = 0;
    // Walks every row, top and element, adding the label and text lengths; totalCharacters must
    // equal that sum.
    std::function<void(const QModelIndex &)> add = [&](const QModelIndex &parent) {
        for (int i = 0; i < model.rowCount(parent); ++i) {
            const TraceItem *item = model.index2item(model.index(i, 0, parent));
            characters += item->data.label.size() + item->data.text.size();
            add(model.index(i, 0, parent));
        }
    };
    add(QModelIndex());
    QCOMPARE(model.totalCharacters(), characters);
}

void TestTraceModel::messageTextOfRandomMessages()
{
    const std::unique_ptr<MTD16::TagDataLut> table(secureStatusTable());
    TraceModel model;
    model.setLookupTable(table.get());
    // A fixed seed makes every run draw the same 3000 messages.
    QRandomGenerator random(48);
    for (int i = 0; i < 3000; ++i) {
        // Names are off for every third message and Hungarian notation is on for every fifth.
        // Every seventh message is a secure Status rather than a Msg.
        const bool names = i % 3 != 0;
        setToggles(names, i % 5 == 0, false);
        QByteArray payload;
        for (int n = random.bounded(5); n > 0; --n)
            payload += randomElement(random, 4);
        const Message msg(element(i % 7 == 0 ? Sim::Status : Sim::Msg, payload));
        const QModelIndex row = model.append(QStringLiteral("1 Msg"), msg, -1, at(i));
        const MTD16::MessageWriter writer(names ? table.get() : nullptr, i % 5 == 0 ? 1 : 0);
        QCOMPARE(row.sibling(row.row(), TraceModel::TextColumn).data().toString(), writer.toText(msg));
    }
}

// Element rows open as deep as the text form nests (100 levels below the
// message row); the list at the last level is one row with its text.
void TestTraceModel::nesting_data()
{
    QTest::addColumn<int>("levels");
    QTest::newRow("99 lists") << 99;
    QTest::newRow("100 lists") << 100;
    QTest::newRow("101 lists") << 101;
    QTest::newRow("16000 lists") << 16000;
}

// Walks down from the message row, always to its only child, counting levels.
void TestTraceModel::nesting()
{
    QFETCH(int, levels);
    TraceModel model;
    model.setLookupTable(lut.get());
    const Message msg = Sim::nested(levels);
    QVERIFY(msg.isValid());
    QModelIndex deepest = model.append(QStringLiteral("1 Msg"), msg, -1, at(0));
    int depth = 0;
    while (model.rowCount(deepest) > 0) {
        QCOMPARE(model.rowCount(deepest), 1);
        deepest = model.index(0, 0, deepest);
        ++depth;
    }
    // Each list adds one level and the innermost Count another, so 99 lists give 100 levels. The
    // walk stops at MaxNesting, so more lists end at a list row.
    QCOMPARE(depth, qMin(levels + 1, int(MTD16::MessageWriter::MaxNesting)));
    // The message row plus one row per level.
    QCOMPARE(model.totalRows(), qint64(depth + 1));
    const QString label = deepest.sibling(deepest.row(), 2).data().toString();
    const QString text = deepest.sibling(deepest.row(), 3).data().toString();
    // Below 100 lists, the walk reaches the innermost Count and its value.
    if (levels < 100) {
        QCOMPARE(label, "Count");
        QCOMPARE(text, "1");
        return;
    }
    QCOMPARE(label, "Items");
    // The writer's text for that list.
    const int below = levels - 99;
    QString expected;
    if (below <= MTD16::MessageWriter::MaxNesting) {
        expected = QStringLiteral("Count=1");
        for (int i = 1; i < below; ++i)
            expected = QStringLiteral("Items=(") + expected + QLatin1Char(')');
        expected = QLatin1Char('(') + expected + QLatin1Char(')');
        QCOMPARE(text, expected);
    } else {
        // With 16000 lists the text is too deep to spell out whole, so only its opening and "=@"
        // are checked.
        QVERIFY(text.startsWith(QStringLiteral("(Items=(Items=(")));
        QVERIFY(text.contains(QStringLiteral("=@")));
    }
}

// Four columns with these titles. Vertical headers number rows from 1, so row 41 shows "42", and a
// fifth column or another role gives nothing.
void TestTraceModel::headers()
{
    TraceModel model;
    const QStringList titles = { "Time", "Addr", "#", "Text" };
    QCOMPARE(model.columnCount(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(model.headerData(i, Qt::Horizontal).toString(), titles.at(i));
    QVERIFY(!model.headerData(4, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), "1");
    QCOMPARE(model.headerData(41, Qt::Vertical).toString(), "42");
}

// The address reads "source -> destination" and shows -1 for a missing end; with neither end there
// is no value at all.
void TestTraceModel::addressColumn_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QVariant>("text");
    QTest::newRow("source only") << 3 << -1 << QVariant("3 -> -1");
    QTest::newRow("both") << 0 << 255 << QVariant("0 -> 255");
    QTest::newRow("destination only") << -1 << 4 << QVariant("-1 -> 4");
    QTest::newRow("none") << -1 << -1 << QVariant();
}

void TestTraceModel::addressColumn()
{
    QFETCH(int, source);
    QFETCH(int, destination);
    QFETCH(QVariant, text);
    TraceModel model;
    StyleSettings style;
    // A style is set so that the font and size-hint roles can have values at all; here they follow
    // whether there is an address.
    model.setStyle(&style);
    const QModelIndex row = model.append(QStringLiteral("1 Msg"), Sim::counted(1), -1, at(0), source, destination);
    const QModelIndex address = row.sibling(row.row(), TraceModel::AddressColumn);
    QCOMPARE(address.data(), text);
    QCOMPARE(address.data(Qt::FontRole).isValid(), text.isValid());
    QCOMPARE(address.data(Qt::SizeHintRole).isValid(), text.isValid());
    // The log line is there in every column.
    QVERIFY(address.data(Qt::UserRole).toString().endsWith(QLatin1Char('\n')));
    // Element rows have no addresses.
    QVERIFY(!model.index(0, TraceModel::AddressColumn, row).data().isValid());
}

void TestTraceModel::styleRoles()
{
    TraceModel model;
    // One row with a colour and one with StyleColor::None. Until a style is set, no row has a
    // font, size, background or foreground value in any column.
    const QModelIndex row = model.append(QStringLiteral("1 Hex"), QStringLiteral("00"), StyleColor::HexRx1, at(0));
    const QModelIndex plain = model.append(QStringLiteral("1 Con"), QStringLiteral("up"), StyleColor::None, at(1));
    for (const int role : { int(Qt::FontRole), int(Qt::SizeHintRole), int(Qt::BackgroundRole), int(Qt::ForegroundRole) })
        for (int column = 0; column < 4; ++column)
            QVERIFY2(!row.sibling(row.row(), column).data(role).isValid(), "no style, no value");
    for (const int role : { int(Qt::DecorationRole), int(Qt::ToolTipRole), int(Qt::EditRole) })
        QVERIFY(!row.sibling(row.row(), 3).data(role).isValid());

    StyleSettings style;
    style.colors[StyleColor::HexRx1] = QColor(1, 2, 3);
    style.colors[StyleColor::Background] = QColor(9, 9, 9);
    style.textFont = QFont(QStringLiteral("Sans"), 9);
    style.codeFont = QFont(QStringLiteral("Monospace"), 9);
    QSignalSpy layout(&model, &QAbstractItemModel::layoutChanged);
    // Setting a style emits layoutChanged exactly once, and rowHeight is then at least 16.
    model.setStyle(&style);
    QCOMPARE(layout.count(), 1);
    const int small = model.rowHeight();
    QVERIFY(small >= 16);
    QCOMPARE(row.sibling(0, 1).data(Qt::SizeHintRole), QVariant());   // no addresses
    // Only the label column gives a size hint, 64 wide and one row high. The address column gives
    // none because this row has no addresses.
    QCOMPARE(row.sibling(0, 2).data(Qt::SizeHintRole).toSize(), QSize(64, small));
    QVERIFY(!row.sibling(0, 0).data(Qt::SizeHintRole).isValid());
    QVERIFY(!row.sibling(0, 3).data(Qt::SizeHintRole).isValid());
    // The text font serves the time and label columns, and the code font the text column.
    QCOMPARE(row.sibling(0, 0).data(Qt::FontRole).value<QFont>(), style.textFont);
    QCOMPARE(row.sibling(0, 2).data(Qt::FontRole).value<QFont>(), style.textFont);
    QCOMPARE(row.sibling(0, 3).data(Qt::FontRole).value<QFont>(), style.codeFont);
    // Colours go only on the text column. The foreground comes from the row's own colour entry and
    // the background from Background. A None row gets the background but no foreground.
    QCOMPARE(row.sibling(0, 3).data(Qt::ForegroundRole).value<QColor>(), QColor(1, 2, 3));
    QCOMPARE(row.sibling(0, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(9, 9, 9));
    QVERIFY(!row.sibling(0, 2).data(Qt::ForegroundRole).isValid());
    QVERIFY(!row.sibling(0, 2).data(Qt::BackgroundRole).isValid());
    QVERIFY(!plain.sibling(1, 3).data(Qt::ForegroundRole).isValid());
    QCOMPARE(plain.sibling(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(9, 9, 9));

    // A larger code font makes the rows higher.
    style.codeFont.setPixelSize(60);
    model.setStyle(&style);
    QVERIFY(model.rowHeight() > small);
    // rowHeight follows the code font: with a 60-pixel code font it equals that font's line
    // height.
    QCOMPARE(model.rowHeight(), QFontMetrics(style.codeFont).height());
}

void TestTraceModel::timeColumn_data()
{
    QTest::addColumn<QString>("rows");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    // Absolute times keep milliseconds to three digits: at(-395) is 400 − 395 = 5 ms, shown as
    // .005. Relative times are seconds with three decimals since the first non-separator row.
    // 61500 ms shows as 61.500 and 90000001 ms as 90000.001, with no day part.
    QTest::newRow("absolute") << "0" << false << 0 << "2024-03-05 10:20:30.400";
    QTest::newRow("absolute, 5 ms") << "0 -395" << false << 0 << "2024-03-05 10:20:30.005";
    QTest::newRow("first row") << "0 61500" << true << 0 << "0.000";
    QTest::newRow("61.5 s later") << "0 61500" << true << 1 << "61.500";
    QTest::newRow("days later") << "0 90000001" << true << 1 << "90000.001";
    // The row at 1500 stays after the separator, as in insertionOrder, and is 3500 ms before the
    // first row at 5000: -3.500.
    QTest::newRow("older than the first") << "5000 sep 1500" << true << 2 << "-3.500";   // kept after the separator
    // The leading separator is not the base: 3250 − 1000 = 2250 ms.
    QTest::newRow("separator first") << "sep 1000 3250" << true << 2 << "2.250";
    // Separator rows have no time in either mode.
    QTest::newRow("separator row") << "0 sep" << true << 1 << "";
    QTest::newRow("separator row, absolute") << "0 sep" << false << 1 << "";
}

void TestTraceModel::timeColumn()
{
    QFETCH(QString, rows);
    QFETCH(bool, relative);
    QFETCH(int, row);
    QFETCH(QString, text);
    TraceModel model;
    fill(model, rows);
    // The toggles are set after the rows exist, because the Time column reads the relative flag
    // when its data is asked for.
    setToggles(true, false, relative);
    QCOMPARE(model.index(row, TraceModel::TimeColumn).data().toString(), text);
}

void TestTraceModel::logLine_data()
{
    // Each line holds, comma-separated, the absolute time with milliseconds, the quoted label and
    // the quoted text, then colour, source and destination. A -1 among the last three is an empty
    // field.
    QTest::addColumn<TraceData>("data");
    QTest::addColumn<QString>("line");
    const QDateTime t = at(0);
    QTest::newRow("status row") << TraceData("1 Con", -1, "Connection closed", t)
                                << "2024-03-05T10:20:30.400,\"1 Con\",\"Connection closed\",,,\n";
    QTest::newRow("message row")
        << TraceData("2 Msg", StyleColor::MessageRx2, "Msg=(Count=1)", t, 3, 0)
        << "2024-03-05T10:20:30.400,\"2 Msg\",\"Msg=(Count=1)\",13,3,0\n";
    // Quotes inside the label or text are doubled, and a comma inside the quotes stays as it is.
    QTest::newRow("quotes doubled, comma kept")
        << TraceData("1 \"x\"", 0, "a,\"b\"", t)
        << "2024-03-05T10:20:30.400,\"1 \"\"x\"\"\",\"a,\"\"b\"\"\",0,,\n";
    // CR and LF become backslash escapes, so a text that itself looks like a log line stays inside
    // one line.
    QTest::newRow("line breaks escaped")
        << TraceData("1\nCon", -1, "up\r\n2024-03-05T10:20:30.400,\"1 Raw\",\"0000: 41\",3,,", t)
        << "2024-03-05T10:20:30.400,\"1\\nCon\",\"up\\r\\n2024-03-05T10:20:30.400,\"\"1 Raw\"\",\"\"0000: 41\"\",3,,\","
           ",,\n";
    // An empty label or text is an empty field, not a pair of quotes.
    QTest::newRow("empty label and text") << TraceData("", -1, "", t) << "2024-03-05T10:20:30.400,,,,,\n";
    QTest::newRow("milliseconds 5") << TraceData("L", 1, "T", at(-395)) << "2024-03-05T10:20:30.005,\"L\",\"T\",1,,\n";
    QTest::newRow("destination only") << TraceData("L", -1, "T", t, -1, 7) << "2024-03-05T10:20:30.400,\"L\",\"T\",,,7\n";
}

void TestTraceModel::logLine()
{
    QFETCH(TraceData, data);
    QFETCH(QString, line);
    TraceModel model;
    QCOMPARE(model.logData(data), line);
    // A line has exactly one line feed, at its end, and no carriage return.
    QCOMPARE(line.count(QLatin1Char('\n')), 1);
    QVERIFY(!line.contains(QLatin1Char('\r')));
    // Absolute also while the view shows relative times, and the same in
    // every column of the row.
    setToggles(true, false, true);
    // Relative times are on when the row is added, yet the UserRole line must stay absolute and be
    // the same in all four columns.
    model.append(new TraceItem(data));
    for (int column = 0; column < 4; ++column)
        QCOMPARE(model.index(0, column).data(Qt::UserRole).toString(), line);
}

void TestTraceModel::separatorDrawing_data()
{
    // The cell runs from x 10 to 109. In the first column the line starts 4 pixels in, at 14; in
    // the last column it ends 4 pixels short, at 105; a middle column fills the width. Selection
    // changes only the colours, and the view model draws as the trace model does.
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("left");    // first and last pixel of the line
    QTest::addColumn<int>("right");
    QTest::addColumn<bool>("viewModel");   // the index is the view's (TraceViewModel)
    QTest::newRow("first column") << 0 << false << 14 << 109 << false;
    QTest::newRow("middle column") << 1 << false << 10 << 109 << false;
    QTest::newRow("last column") << 3 << false << 10 << 105 << false;
    QTest::newRow("selected") << 2 << true << 10 << 109 << false;
    QTest::newRow("as the view shows it") << 3 << false << 10 << 105 << true;
}

void TestTraceModel::separatorDrawing()
{
    QFETCH(int, column);
    QFETCH(bool, selected);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(bool, viewModel);
    TraceModel model;
    model.appendSeparator();
    model.append(QStringLiteral("1 Con"), QStringLiteral("text"), -1, at(0));
    // A TraceViewModel over the same trace. The static_cast lets either model be painted through
    // one reference.
    const TraceViewModel shown(&model);
    const QAbstractItemModel &painted = viewModel ? static_cast<const QAbstractItemModel &>(shown) : model;
    TraceDelegate delegate;
    // The 130 × 30 image leaves paper around the 100 × 20 cell, so any drawing outside the cell
    // shows.
    QImage image(130, 30, QImage::Format_ARGB32);
    const QRgb paper = qRgb(255, 255, 255);
    image.fill(paper);
    QStyleOptionViewItem option;
    option.rect = QRect(10, 5, 100, 20);   // y from 5 to 24: the line at 14
    option.palette.setColor(QPalette::Highlight, QColor(0, 0, 200));
    option.palette.setColor(QPalette::HighlightedText, QColor(255, 255, 0));
    option.state = QStyle::State_Enabled | QStyle::State_Active;
    if (selected)
        option.state |= QStyle::State_Selected;
    {
        QPainter painter(&image);
        // The pen is black, the colour the unselected check takes for the line.
        painter.setPen(QColor(0, 0, 0));
        delegate.paint(&painter, option, painted.index(0, column));
    }
    const QRgb background = selected ? qRgb(0, 0, 200) : paper;
    const QRgb ink = selected ? qRgb(255, 255, 0) : qRgb(0, 0, 0);
    int first = -1, last = -1, inked = 0;
    // Every pixel must be either the line colour on y = 14, or else the cell's background inside
    // the cell and paper outside it. The first and last line pixels give the span.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QRgb p = image.pixel(x, y);
            const bool inside = option.rect.contains(x, y);
            if (p == ink) {
                QCOMPARE(y, 14);
                if (first < 0)
                    first = x;
                last = x;
                ++inked;
            } else {
                QCOMPARE(p, inside ? background : paper);
            }
        }
    }
    QCOMPARE(first, left);
    QVERIFY(last >= right - 2 && last <= right);   // dots: the last pixel may be a gap
    // Dotted means more than a fifth of the span is inked, but not all of it.
    QVERIFY(inked > (right - left) / 5 && inked < right - left);   // dotted, not solid

    // A row with text is drawn as text, without the line.
    QImage text(130, 30, QImage::Format_ARGB32);
    text.fill(paper);
    {
        QPainter painter(&text);
        // The text row is drawn unselected, so anything on it shows as non-paper pixels.
        option.state &= ~QStyle::State_Selected;
        delegate.paint(&painter, option, painted.index(1, 3));
    }
    bool lineThere = true;
    // lineThere stays true only if every pixel on y = 14 from x 15 to 99 is painted.
    for (int x = 15; x < 100; ++x)
        lineThere = lineThere && text.pixel(x, 14) != paper;
    QVERIFY(!lineThere);
}

// QTEST_MAIN supplies main, which runs every private slot of TestTraceModel.
QTEST_MAIN(TestTraceModel)
#include "tst_trace_model.moc"
