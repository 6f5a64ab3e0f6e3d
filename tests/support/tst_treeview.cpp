/*
 * Checks RowTreeView's signals, subtree expansion and column-width prediction on a small
 * QStandardItemModel tree. init builds a fresh model and view before each test slot and cleanup
 * deletes both, so no expansion or selection state carries over between slots. item finds an index
 * by its text at any depth, and expandedItems turns the open state into a short string of names
 * that the subtree tests compare. columnWidthFor builds its own model and view, because it needs
 * two columns and its own fonts.
 */
#include "tree-view.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

// A small tree: a (b (c (d)), e), f (g).
class TestTreeView : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void selectionSignal();
    void firstSelectedItem();
    void currentSignal();
    void subtree();
    void wholeTree();
    void currentSubtree();
    void withoutModel();
    void columnWidthFor_data();
    void columnWidthFor();

private:
    QModelIndex item(const QString &name) const;
    QString expandedItems() const;

    QStandardItemModel *model = nullptr;
    RowTreeView *view = nullptr;
};

void TestTreeView::init()
{
    model = new QStandardItemModel;
    // Returns the new child so calls can nest and build a chain such as b, c, d in one line.
    auto add = [](QStandardItem *parent, const char *name) {
        auto *child = new QStandardItem(QString::fromLatin1(name));
        parent->appendRow(child);
        return child;
    };
    QStandardItem *root = model->invisibleRootItem();
    QStandardItem *a = add(root, "a");
    add(add(add(a, "b"), "c"), "d");
    add(a, "e");
    add(add(root, "f"), "g");
    view = new RowTreeView;
    view->setModel(model);
}

void TestTreeView::cleanup()
{
    delete view;
    delete model;
}

QModelIndex TestTreeView::item(const QString &name) const
{
    // MatchRecursive searches every depth from the first top-level row, and the hit limit of 1
    // returns the first match.
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, name, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    // value(0) yields an invalid index when nothing matches, for example after the model is
    // cleared.
    return found.value(0);
}

QString TestTreeView::expandedItems() const
{
    QString names;
    // Only items with children; a leaf's expanded flag shows nothing.
    for (const char *name : {"a", "b", "c", "f"}) {
        if (view->isExpanded(item(QString::fromLatin1(name))))
            names += QLatin1String(name);
    }
    return names;
}

void TestTreeView::selectionSignal()
{
    QSignalSpy spy(view, SIGNAL(selectionChanged(QModelIndex)));
    view->selectionModel()->select(item("c"), QItemSelectionModel::ClearAndSelect);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.last().at(0).toModelIndex(), item("c"));

    // Clearing emits the one-argument signal again, this time with an invalid index.
    view->clearSelection();
    QCOMPARE(spy.count(), 2);
    QVERIFY(!spy.last().at(0).toModelIndex().isValid());

    // A reset of the model says that nothing is selected.
    view->selectionModel()->select(item("f"), QItemSelectionModel::ClearAndSelect);
    spy.clear();
    model->clear();
    // A reset may emit more than once, so only the count's lower bound and the last argument are
    // checked.
    QVERIFY(spy.count() >= 1);
    QVERIFY(!spy.last().at(0).toModelIndex().isValid());
    QVERIFY(!view->selectedItem().isValid());
}

void TestTreeView::firstSelectedItem()
{
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    QVERIFY(!view->selectedItem().isValid());
    view->selectionModel()->select(item("f"), QItemSelectionModel::Select);
    view->selectionModel()->select(item("a"), QItemSelectionModel::Select);
    QCOMPARE(view->selectionModel()->selectedIndexes().size(), 2);
    // selectedItem is whichever index selectedIndexes lists first, here with f selected before a.
    QCOMPARE(view->selectedItem(), view->selectionModel()->selectedIndexes().first());
}

void TestTreeView::currentSignal()
{
    QSignalSpy spy(view, &RowTreeView::currentIndexChanged);
    view->setCurrentIndex(item("a"));
    view->setCurrentIndex(item("g"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toModelIndex(), item("g"));
    // The new index comes first and the previous one second.
    QCOMPARE(spy.last().at(1).toModelIndex(), item("a"));
}

// Opening a subtree opens every level below, also under closed parents;
// closing it closes them all, so that opening the item alone shows its
// children closed.
void TestTreeView::subtree()
{
    view->expandSubtree(item("a"));
    QCOMPARE(expandedItems(), QStringLiteral("abc"));

    view->collapseSubtree(item("a"));
    QCOMPARE(expandedItems(), QString());
    view->expand(item("a"));
    QCOMPARE(expandedItems(), QStringLiteral("a"));

    view->collapse(item("a"));
    view->expand(item("c"));
    view->expandSubtree(item("b"));
    // c was already open, and expanding b's subtree adds b; a stays closed because a subtree
    // expansion does not open its ancestors.
    QCOMPARE(expandedItems(), QStringLiteral("bc"));
}

void TestTreeView::wholeTree()
{
    // An invalid index stands for the invisible root, so every item with children is opened, and
    // closing from it closes them all.
    view->expandSubtree(QModelIndex());
    QCOMPARE(expandedItems(), QStringLiteral("abcf"));
    view->collapseSubtree(QModelIndex());
    QCOMPARE(expandedItems(), QString());
}

void TestTreeView::currentSubtree()
{
    view->setCurrentIndex(item("b"));
    // Acts on the current index, which here is b, not on the selection.
    view->expandCurrentSubtree();
    QCOMPARE(expandedItems(), QStringLiteral("bc"));
    view->collapseCurrentSubtree();
    QCOMPARE(expandedItems(), QString());
}

void TestTreeView::withoutModel()
{
    RowTreeView empty;
    QSignalSpy spy(&empty, SIGNAL(selectionChanged(QModelIndex)));
    empty.expandSubtree(QModelIndex());
    empty.collapseCurrentSubtree();
    empty.reset();
    // With no model the subtree calls emit nothing, and reset emits selectionChanged exactly once.
    QCOMPARE(spy.count(), 1);
    QVERIFY(!empty.selectedItem().isValid());
}

void TestTreeView::columnWidthFor_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("decorated");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("texts");

    const QStringList texts = { "short", "2026-12-15 07:01:59.952", "" };
    QTest::newRow("first column, decorated") << 0 << true << "Time" << texts;
    QTest::newRow("first column, plain") << 0 << false << "Time" << texts;
    QTest::newRow("second column") << 1 << true << "#" << texts;
    // The header text here is wider than any row, so the width must cover the header too.
    QTest::newRow("header wider than the texts") << 1 << true << "A rather long column title" << QStringList{ "x" };
}

// The width for texts not yet in the view is the one the view fits the
// column to once they are its top rows, in their font.
void TestTreeView::columnWidthFor()
{
    QFETCH(int, column);
    QFETCH(bool, decorated);
    QFETCH(QString, header);
    QFETCH(QStringList, texts);

    QFont font = view->font();
    // A font unlike the view's own shows that columnWidthFor measures with the font it is given.
    font.setPointSize(font.pointSize() * 2);
    QStandardItemModel rows(0, 2);
    rows.setHorizontalHeaderItem(column, new QStandardItem(header));
    RowTreeView fresh;
    fresh.setRootIsDecorated(decorated);
    // Otherwise column 1, the last section, could be stretched to the viewport and its size would
    // not come from the contents.
    fresh.header()->setStretchLastSection(false);
    fresh.setModel(&rows);
    // Computed while the model has no rows, and compared below with what the view chooses once the
    // texts are present.
    const int expected = fresh.columnWidthFor(column, texts, font);

    for (const QString &text : texts) {
        QList<QStandardItem *> row = { new QStandardItem, new QStandardItem };
        row.at(column)->setText(text);
        row.at(column)->setFont(font);
        rows.appendRow(row);
    }
    fresh.resizeColumnToContents(column);
    QCOMPARE(expected, fresh.header()->sectionSize(column));
    // Rules out both widths agreeing on some value too small to hold the first text.
    QVERIFY(expected > QFontMetrics(font).horizontalAdvance(texts.first()));
}

QTEST_MAIN(TestTreeView)
#include "tst_treeview.moc"
