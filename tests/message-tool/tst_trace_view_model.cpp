// The model a trace view shows: while held, appended top rows wait and the
// rows due to go stay until one release tells of both; everything else
// reaches the view at once, and indexes and selections kept of either model
// name the same rows throughout.
#include "mainwindow.h"
#include "mtd16-lut.h"
#include "sim-messages.h"
#include "trace-fixture.h"
#include "trace-model.h"
#include "trace-view-model.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

QStringList topLabels(const QAbstractItemModel &model)
{
    QStringList labels;
    for (int i = 0; i < model.rowCount(); ++i)
        labels << model.index(i, TraceModel::LabelColumn).data().toString();
    return labels;
}

// An index kept of either model, and the label of the row it must name; an
// empty label for a row that is gone.
struct Kept
{
    QPersistentModelIndex index;
    QString label;
};

// The first kept index that does not name its row as a view finds it, by
// its row number below its parent; empty when all do.
QString misnamed(const QVector<Kept> &kept)
{
    for (const Kept &k : kept) {
        if (k.label.isEmpty() != !k.index.isValid())
            return k.label + QStringLiteral(" is valid: ") + QString::number(k.index.isValid());
        if (!k.index.isValid())
            continue;
        const QAbstractItemModel *model = k.index.model();
        const QModelIndex parent = k.index.parent();
        const QString found = model->index(k.index.row(), TraceModel::LabelColumn, parent).data().toString();
        if (k.index.row() >= model->rowCount(parent) || found != k.label)
            return k.label + QStringLiteral(" found as ") + found;
    }
    return QString();
}

QStringList selectedLabels(const QItemSelectionModel &selection)
{
    QStringList labels;
    for (const QModelIndex &row : selection.selectedRows())
        labels << row.sibling(row.row(), TraceModel::LabelColumn).data().toString();
    labels.sort();
    return labels;
}

// A trace and the model its view shows, both watched by the model tester.
struct ViewedTrace
{
    TraceModel model;
    TraceViewModel view{ &model };
    QAbstractItemModelTester checkTrace{ &model, QAbstractItemModelTester::FailureReportingMode::QtTest };
    QAbstractItemModelTester checkView{ &view, QAbstractItemModelTester::FailureReportingMode::QtTest };
};

} // namespace

class TestTraceViewModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void heldRows();
    void heldTrimming();
    void heldRemovalsAndChanges();
    void heldDueRowChanges();
    void heldRowAmongShownOnes();
    void heldLimit();
    void keepsIndexesAndSelection();

private:
    std::unique_ptr<MTD16::TagDataLut> lut;
};

void TestTraceViewModel::init()
{
    std::fill(std::begin(MainWindow::global), std::end(MainWindow::global), false);
    MainWindow::global[MainWindow::TraceLut] = true;
    if (!lut) {
        std::unique_ptr<MTD16::Item> root(Sim::definitions());
        lut.reset(new MTD16::TagDataLut(root.get()));
    }
}

// Held: appended top rows wait at the end of the trace, with indexes and
// data for those who appended them; the release tells the view of them in
// one insertion.
void TestTraceViewModel::heldRows()
{
    ViewedTrace trace;
    TraceModel &model = trace.model;
    TraceViewModel &view = trace.view;
    model.setLookupTable(lut.get());
    fill(model, QStringLiteral("0 1000"));
    view.setHeld(true);
    QVERIFY(view.isHeld());
    QSignalSpy inserted(&view, &QAbstractItemModel::rowsInserted);
    QSignalSpy held(&view, &TraceViewModel::held);
    const QPersistentModelIndex a = model.append(QStringLiteral("a"), QStringLiteral("x"), StyleColor::None, at(2000));
    const QPersistentModelIndex b = model.append(QStringLiteral("b"), Sim::withList(), StyleColor::MessageRx1, at(3000));
    QCOMPARE(view.rowCount(), 2);
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(view.pendingRows(), 2);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(held.count(), 1);
    QCOMPARE(a.row(), 2);
    QCOMPARE(b.row(), 3);
    QVERIFY(!view.mapFromSource(a).isValid());
    QCOMPARE(a.sibling(2, TraceModel::TextColumn).data().toString(), QStringLiteral("x"));
    QVERIFY(a.data(Qt::UserRole).toString().contains(QStringLiteral("\"a\",\"x\"")));

    view.release();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 2);
    QCOMPARE(inserted.at(0).at(2).toInt(), 3);
    QCOMPARE(view.rowCount(), 4);
    QCOMPARE(view.pendingRows(), 0);
    QCOMPARE(a.row(), 2);
    QCOMPARE(view.index(3, TraceModel::LabelColumn).data().toString(), QStringLiteral("b"));
    QCOMPARE(view.rowCount(view.mapFromSource(b)), 2);
    QCOMPARE(view.mapToSource(view.index(3, 0)), QModelIndex(b));

    // Held again, the next change is signalled again; ending the hold
    // releases, and after it each row is told of at once.
    model.append(QStringLiteral("c"), QStringLiteral("y"), StyleColor::None, at(4000));
    QCOMPARE(held.count(), 2);
    view.setHeld(false);
    QVERIFY(!view.isHeld());
    QCOMPARE(view.rowCount(), 5);
    QCOMPARE(inserted.count(), 2);
    model.append(QStringLiteral("d"), QStringLiteral("z"), StyleColor::None, at(5000));
    QCOMPARE(view.rowCount(), 6);
    QCOMPARE(inserted.count(), 3);
    QCOMPARE(held.count(), 2);
}

// Held: the rows due to go stay shown, in the trace and on its totals,
// until the release tells of their removal at once.
void TestTraceViewModel::heldTrimming()
{
    ViewedTrace trace;
    TraceModel &model = trace.model;
    TraceViewModel &view = trace.view;
    model.setTotalLimits(3, 100000);
    fill(model, QStringLiteral("0 1000 2000"));
    const QPersistentModelIndex oldest = view.index(0, 0);
    const QPersistentModelIndex newest = view.index(2, 0);
    view.setHeld(true);
    QSignalSpy removed(&view, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&view, &QAbstractItemModel::rowsInserted);
    const QPersistentModelIndex third = model.append(QStringLiteral("3"), QStringLiteral("t"), StyleColor::None, at(3000));
    model.append(QStringLiteral("4"), QStringLiteral("t"), StyleColor::None, at(4000));
    QCOMPARE(view.rowCount(), 3);
    QCOMPARE(model.dueRows(), 2);
    QCOMPARE(view.pendingRows(), 2);
    QCOMPARE(model.totalRows(), qint64(5));
    QCOMPARE(removed.count(), 0);
    QVERIFY(oldest.isValid());
    QCOMPARE(view.index(0, TraceModel::LabelColumn).data().toString(), QStringLiteral("0"));

    view.release();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(1).toInt(), 0);
    QCOMPARE(removed.at(0).at(2).toInt(), 1);
    QCOMPARE(inserted.count(), 1);
    QVERIFY(!oldest.isValid());
    QCOMPARE(newest.row(), 0);
    QCOMPARE(third.row(), 1);
    QCOMPARE(topLabels(view), QStringList({ "2", "3", "4" }));
    QCOMPARE(model.totalRows(), qint64(3));
    QCOMPARE(model.totalCharacters(), qint64(6));

    // More due rows than are shown go in the same one removal.
    for (int i = 5; i < 10; ++i)
        model.append(QString::number(i), QStringLiteral("t"), StyleColor::None, at(1000 * i));
    QCOMPARE(model.dueRows(), 5);
    removed.clear();
    view.release();
    QCOMPARE(removed.count(), 1);
    QCOMPARE(topLabels(view), QStringList({ "7", "8", "9" }));
    QCOMPARE(model.totalRows(), qint64(3));
}

// Held: removing, counting or amending a row the view does not know tells
// it nothing; indexes kept of the rows name them throughout.
void TestTraceViewModel::heldRemovalsAndChanges()
{
    ViewedTrace trace;
    TraceModel &model = trace.model;
    TraceViewModel &view = trace.view;
    fill(model, QStringLiteral("0"));
    view.setHeld(true);
    QSignalSpy changed(&view, &QAbstractItemModel::dataChanged);
    QSignalSpy removed(&view, &QAbstractItemModel::rowsRemoved);
    const QPersistentModelIndex p1 = model.append(QStringLiteral("p1"), QStringLiteral("x"), StyleColor::None, at(1000));
    const QPersistentModelIndex p2 = model.append(QStringLiteral("p2"), QStringLiteral("y"), StyleColor::None, at(2000));
    const QPersistentModelIndex p3 = model.append(QStringLiteral("p3"), QStringLiteral("z"), StyleColor::None, at(3000));
    const QPersistentModelIndex p4 = model.append(QStringLiteral("p4"), QStringLiteral("w"), StyleColor::None);
    model.count(p2);
    QVERIFY(model.remove(p1));
    QVERIFY(!model.remove(p1));
    QVERIFY(model.remove(p3));
    QVERIFY(model.amendLastRow(p4, 1, QStringLiteral("!")));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(removed.count(), 0);
    QCOMPARE(view.pendingRows(), 2);
    QCOMPARE(model.totalRows(), qint64(3));
    QCOMPARE(p2.row(), 1);
    QCOMPARE(p4.row(), 2);

    view.release();
    QVERIFY(!p1.isValid());
    QVERIFY(!p3.isValid());
    QCOMPARE(p2.row(), 1);
    QCOMPARE(p4.row(), 2);
    QCOMPARE(view.index(1, TraceModel::LabelColumn).data().toString(), QStringLiteral("p2 (2)"));
    QCOMPARE(view.index(2, TraceModel::TextColumn).data().toString(), QStringLiteral("!"));

    // A shown row goes, and changes, at once also while held.
    QVERIFY(model.remove(model.index(0, 0)));
    QCOMPARE(removed.count(), 1);
    model.count(p2);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(view.rowCount(), 2);
}

// Held: a row due to go, still shown, may be counted into and lose element
// rows, which the view hears of; its trim takes it off the totals as it
// is then.
void TestTraceViewModel::heldDueRowChanges()
{
    ViewedTrace trace;
    TraceModel &model = trace.model;
    TraceViewModel &view = trace.view;
    model.setLookupTable(lut.get());
    model.setTotalLimits(6, 100000);
    const QPersistentModelIndex message = model.append(QStringLiteral("m"), Sim::withList(), StyleColor::MessageRx1, at(0));
    QCOMPARE(model.totalRows(), qint64(5));
    view.setHeld(true);
    model.append(QStringLiteral("a"), QStringLiteral("t"), StyleColor::None, at(1000));
    model.append(QStringLiteral("b"), QStringLiteral("t"), StyleColor::None, at(2000));
    QCOMPARE(model.dueRows(), 1);
    QCOMPARE(model.totalRows(), qint64(7));

    QSignalSpy changed(&view, &QAbstractItemModel::dataChanged);
    model.count(message);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(view.index(0, TraceModel::LabelColumn).data().toString(), QStringLiteral("m (2)"));
    QSignalSpy removed(&view, &QAbstractItemModel::rowsRemoved);
    QVERIFY(model.removeRow(0, message));
    QCOMPARE(removed.count(), 1);
    QCOMPARE(removed.at(0).at(0).toModelIndex(), view.mapFromSource(message));
    QCOMPARE(model.totalRows(), qint64(6));
    QCOMPARE(model.dueRows(), 1);

    view.release();
    QVERIFY(!message.isValid());
    QCOMPARE(view.rowCount(), 2);
    QCOMPARE(model.totalRows(), qint64(2));
    QCOMPARE(model.totalCharacters(), qint64(4));
}

// A held row that its time puts among the rows the view knows reaches it
// at once, in its place; the rows held at the end stay held.
void TestTraceViewModel::heldRowAmongShownOnes()
{
    ViewedTrace trace;
    TraceModel &model = trace.model;
    TraceViewModel &view = trace.view;
    fill(model, QStringLiteral("0 1000"));
    view.setHeld(true);
    model.append(QStringLiteral("late"), QStringLiteral("t"), StyleColor::None, at(1200));
    // Only in front of the held row: nothing is told.
    model.append(QStringLiteral("sooner"), QStringLiteral("t"), StyleColor::None, at(1100));
    QCOMPARE(view.pendingRows(), 2);
    QSignalSpy inserted(&view, &QAbstractItemModel::rowsInserted);
    const QModelIndex early = model.append(QStringLiteral("early"), QStringLiteral("t"), StyleColor::None, at(900));
    QCOMPARE(early.row(), 1);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.at(0).at(1).toInt(), 1);
    QCOMPARE(view.pendingRows(), 2);
    QCOMPARE(topLabels(view), QStringList({ "0", "early", "1" }));
    view.release();
    QCOMPARE(topLabels(view), QStringList({ "0", "early", "1", "sooner", "late" }));
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(inserted.at(1).at(1).toInt(), 3);
}

// Rows are held back only so far: one more shows them all.
void TestTraceViewModel::heldLimit()
{
    TraceModel model;
    TraceViewModel view(&model);
    view.setHeld(true);
    QSignalSpy inserted(&view, &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < TraceViewModel::MaxHeldRows; ++i)
        model.append(QStringLiteral("r"), QString(), StyleColor::None, at(i));
    QCOMPARE(view.rowCount(), 0);
    QCOMPARE(inserted.count(), 0);
    model.append(QStringLiteral("r"), QString(), StyleColor::None, at(TraceViewModel::MaxHeldRows));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(view.rowCount(), TraceViewModel::MaxHeldRows + 1);
    QCOMPARE(view.pendingRows(), 0);
    QVERIFY(view.isHeld());
}

// What is kept of the trace stays true at every moment: indexes kept of
// either model and a selection in the view's name the same messages, by
// their row numbers as a view finds rows, across held appends and trims,
// rows removed before the view knows them, counts, removals of shown rows
// and releases; both models satisfy the model tester throughout.
void TestTraceViewModel::keepsIndexesAndSelection()
{
    ViewedTrace trace;
    TraceModel &model = trace.model;
    TraceViewModel &view = trace.view;
    model.setLookupTable(lut.get());
    // Five messages of five rows each fit.
    model.setTotalLimits(25, 100000);
    QVector<Kept> kept;
    // Every index the trace hands out lies among its rows.
    bool inside = true;
    const auto append = [&](int i) {
        const QString label = QStringLiteral("m%1").arg(i);
        const QModelIndex row = model.append(label, Sim::withList(), StyleColor::MessageRx1, at(1000 * i));
        inside = inside && row.row() < model.rowCount();
        kept.append({ row, label });
        return QPersistentModelIndex(row);
    };
    const auto relabel = [&kept](const QString &from, const QString &to) {
        for (Kept &k : kept) {
            if (k.label == from)
                k.label = to;
        }
    };
    QItemSelectionModel selection(&view);
    for (int i = 0; i < 5; ++i)
        append(i);
    for (int i = 0; i < 5; ++i)
        kept.append({ view.index(i, 0), QStringLiteral("m%1").arg(i) });
    // An element row below a message the view shows.
    const QModelIndex list = view.index(1, 0, view.index(1, 0));
    kept.append({ view.index(0, 0, list), view.index(0, TraceModel::LabelColumn, list).data().toString() });
    const QString element = kept.last().label;
    QVERIFY(!element.isEmpty());
    for (int row : { 1, 3 })
        selection.select(view.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QStringList selected({ "m1", "m3" });

    view.setHeld(true);
    QPersistentModelIndex held[3];
    for (int i = 5; i < 8; ++i) {
        held[i - 5] = append(i);
        QCOMPARE(misnamed(kept), QString());
        QCOMPARE(selectedLabels(selection), selected);
    }
    QVERIFY(inside);
    QCOMPARE(model.dueRows(), 3);
    QCOMPARE(view.rowCount(), 5);

    // A held row goes before the view knows it; one after it is counted.
    QVERIFY(model.remove(held[1]));
    relabel(QStringLiteral("m6"), QString());
    QCOMPARE(misnamed(kept), QString());
    model.count(held[2]);
    relabel(QStringLiteral("m7"), QStringLiteral("m7 (2)"));
    model.count(kept.at(3).index);
    relabel(QStringLiteral("m3"), QStringLiteral("m3 (2)"));
    selected = QStringList({ "m1", "m3 (2)" });
    QCOMPARE(misnamed(kept), QString());
    QCOMPARE(selectedLabels(selection), selected);

    // A shown row due to go is deleted by the user.
    QVERIFY(model.remove(view.mapToSource(view.index(2, 0))));
    relabel(QStringLiteral("m2"), QString());
    QCOMPARE(misnamed(kept), QString());
    QCOMPARE(model.dueRows(), 2);

    // The release trims m0 and m1 (and the element row below m1) and shows m5
    // and m7.
    view.release();
    relabel(QStringLiteral("m0"), QString());
    relabel(QStringLiteral("m1"), QString());
    relabel(element, QString());
    selected = QStringList({ "m3 (2)" });
    QCOMPARE(misnamed(kept), QString());
    QCOMPARE(selectedLabels(selection), selected);
    QCOMPARE(topLabels(view), QStringList({ "m3 (2)", "m4", "m5", "m7 (2)" }));
    QCOMPARE(topLabels(model), topLabels(view));
    QCOMPARE(view.mapFromSource(held[2]).row(), 3);

    // No longer held, every change is told at once.
    view.setHeld(false);
    append(8);
    append(9);
    QVERIFY(inside);
    relabel(QStringLiteral("m3 (2)"), QString());
    QCOMPARE(misnamed(kept), QString());
    QCOMPARE(selectedLabels(selection), QStringList());
    QCOMPARE(topLabels(view), QStringList({ "m4", "m5", "m7 (2)", "m8", "m9" }));
}

QTEST_MAIN(TestTraceViewModel)
#include "tst_trace_view_model.moc"
