/*
 * Selecting a row also makes its first cell current, and that current cell is what currentTableRow
 * reads back.
 */
#include "table-rows.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>

void selectTableRow(QAbstractItemView *view, int row)
{
    QItemSelectionModel *selection = view->selectionModel();
    // A negative or too large row gives an invalid index, which is the clearing case.
    const QModelIndex first = view->model()->index(row, 0);
    if (!first.isValid()) {
        selection->clear();
        return;
    }
    selection->select(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(first, QItemSelectionModel::Current);
}

int currentTableRow(const QAbstractItemView *view)
{
    const QModelIndex current = view->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}
