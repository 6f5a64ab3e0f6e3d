/*
 * Extends a tree view so that selection and current-item changes are sent again as simpler
 * signals, and whole subtrees can be expanded or collapsed. Each overridden selection or reset
 * hook first lets the base view do its work, then emits the first selected index. expandSubtree
 * and collapseSubtree share walkSubtree, which visits every descendant in column 0. columnWidthFor
 * measures sample texts through the column's delegate, so a width can be set before any rows
 * exist.
 */
#include "tree-view.h"

#include <QHeaderView>
#include <QStack>
#include <QStandardItemModel>

RowTreeView::RowTreeView(QWidget *parent)
    : QTreeView(parent)
{
}

QModelIndex RowTreeView::selectedItem() const
{
    const QModelIndexList indexes = selectedIndexes();
    // selectedIndexes can hold several indexes for one selected row, so only the first is taken;
    // with nothing selected the result is an invalid index.
    return indexes.isEmpty() ? QModelIndex() : indexes.first();
}

int RowTreeView::columnWidthFor(int column, const QStringList &texts, const QFont &font) const
{
    // Each text is measured as a cell of the view's own delegate, as the
    // view measures its rows when it fits a column to them.
    QAbstractItemDelegate *delegate = itemDelegateForColumn(column);
    if (!delegate)
        delegate = itemDelegate();
    const QStyleOptionViewItem option = viewOptions();
    // Only the column that draws the branch lines is widened by the indentation: with indentation
    // 20 and a delegate hint of 80 pixels, that text needs 100.
    const int indent = rootIsDecorated() && column == treePosition() ? indentation() : 0;
    // A throwaway one-cell model gives the delegate a real index whose text and font can be set
    // for each sample.
    QStandardItemModel cell(1, 1);
    const QModelIndex index = cell.index(0, 0);
    cell.setData(index, font, Qt::FontRole);
    // Starting from the header's hint keeps the result from being narrower than the header itself.
    int width = header()->sectionSizeHint(column);
    for (const QString &text : texts) {
        cell.setData(index, text);
        width = qMax(width, delegate->sizeHint(option, index).width() + indent);
    }
    return width;
}

void RowTreeView::reset()
{
    QTreeView::reset();
    // Listeners also hear about the selection after a model reset, not only after a selection
    // change.
    emit selectionChanged(selectedItem());
}

void RowTreeView::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    emit selectionChanged(selectedItem());
}

void RowTreeView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    emit currentIndexChanged(current, previous);
}

void RowTreeView::expandSubtree(const QModelIndex &item)
{
    walkSubtree(item, true);
    expand(item);
}

void RowTreeView::collapseSubtree(const QModelIndex &item)
{
    collapse(item);
    walkSubtree(item, false);
}

void RowTreeView::expandCurrentSubtree()
{
    expandSubtree(currentIndex());
}

void RowTreeView::collapseCurrentSubtree()
{
    collapseSubtree(currentIndex());
}

// Depth-first over column 0 with an explicit stack, so deep trees cannot
// exhaust the call stack. An invalid item stands for the whole tree.
void RowTreeView::walkSubtree(const QModelIndex &item, bool expanding)
{
    const QAbstractItemModel *m = model();
    if (!m)
        return;
    QStack<QModelIndex> stack;
    stack.push(item);
    while (!stack.isEmpty()) {
        const QModelIndex parent = stack.pop();
        const int rows = m->rowCount(parent);
        for (int row = 0; row < rows; ++row) {
            const QModelIndex child = m->index(row, 0, parent);
            if (!child.isValid())
                continue;
            // Every valid child is pushed whether or not it has rows of its own, and the expand or
            // collapse is applied to each descendant but never to the starting item, which the
            // callers handle themselves.
            stack.push(child);
            if (expanding)
                expand(child);
            else
                collapse(child);
        }
    }
}
