#ifndef TREE_VIEW_H
#define TREE_VIEW_H

#include <QModelIndex>
#include <QTreeView>

// A tree view that reports its selected and current items as signals and
// opens or closes whole subtrees. The forms set the selection behaviour.
class RowTreeView : public QTreeView
{
    Q_OBJECT

public:
    explicit RowTreeView(QWidget *parent = nullptr);

    QModelIndex selectedItem() const;
    // The width that shows each text whole in a top row of the column, in
    // the font given, and the column's header: a column's size before its
    // rows are there.
    int columnWidthFor(int column, const QStringList &texts, const QFont &font) const;

    void reset() override;

signals:
    void selectionChanged(const QModelIndex &index);
    void currentIndexChanged(const QModelIndex &current, const QModelIndex &previous);

public slots:
    void expandSubtree(const QModelIndex &item);
    void collapseSubtree(const QModelIndex &item);
    void expandCurrentSubtree();
    void collapseCurrentSubtree();

protected slots:
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void walkSubtree(const QModelIndex &item, bool expanding);
};

#endif
