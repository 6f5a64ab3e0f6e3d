#include "tree-view.h"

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

private:
    QModelIndex item(const QString &name) const;
    QString expandedItems() const;

    QStandardItemModel *model = nullptr;
    RowTreeView *view = nullptr;
};

void TestTreeView::init()
{
    model = new QStandardItemModel;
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
    const QModelIndexList found = model->match(model->index(0, 0), Qt::DisplayRole, name, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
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

    view->clearSelection();
    QCOMPARE(spy.count(), 2);
    QVERIFY(!spy.last().at(0).toModelIndex().isValid());

    // A reset of the model says that nothing is selected.
    view->selectionModel()->select(item("f"), QItemSelectionModel::ClearAndSelect);
    spy.clear();
    model->clear();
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
    QCOMPARE(view->selectedItem(), view->selectionModel()->selectedIndexes().first());
}

void TestTreeView::currentSignal()
{
    QSignalSpy spy(view, &RowTreeView::currentIndexChanged);
    view->setCurrentIndex(item("a"));
    view->setCurrentIndex(item("g"));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.last().at(0).toModelIndex(), item("g"));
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
    QCOMPARE(expandedItems(), QStringLiteral("bc"));
}

void TestTreeView::wholeTree()
{
    view->expandSubtree(QModelIndex());
    QCOMPARE(expandedItems(), QStringLiteral("abcf"));
    view->collapseSubtree(QModelIndex());
    QCOMPARE(expandedItems(), QString());
}

void TestTreeView::currentSubtree()
{
    view->setCurrentIndex(item("b"));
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
    QCOMPARE(spy.count(), 1);
    QVERIFY(!empty.selectedItem().isValid());
}

QTEST_MAIN(TestTreeView)
#include "tst_treeview.moc"
