#ifndef TABLE_ROWS_H
#define TABLE_ROWS_H

class QAbstractItemView;

// Selects the whole row and makes its first cell current; a row that does
// not exist clears selection and current cell. Shared by glyphkiln's tables.
void selectTableRow(QAbstractItemView *view, int row);

// The view's current row, -1 when there is none.
int currentTableRow(const QAbstractItemView *view);

#endif
