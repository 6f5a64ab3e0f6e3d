/*
 * Presents a FileList it does not own as a one-column list and lets the view reorder it by
 * dragging. mimeData writes the dragged row numbers as comma-separated decimal text under
 * MimeType, and dropMimeData reads them back and moves each row in the FileList itself, between
 * beginMoveRows and endMoveRows. Moves and deleteIndexes change the list in place and emit
 * mruChanged; saving is left to the owner.
 */
#include "mru_model.h"

#include "filelist.h"

#include <QDir>
#include <QMimeData>

#include <algorithm>

const char MRUModel::MimeType[] = "x-private-kzmgr/mru-index";

MRUModel::MRUModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void MRUModel::setFiles(FileList *list)
{
    beginResetModel();
    files = list;
    endResetModel();
}

bool MRUModel::isRow(int row) const
{
    // Every row access goes through this check, so a model without a list shows nothing and
    // out-of-range rows give empty results.
    return files && row >= 0 && row < files->size();
}

QString MRUModel::file(int row) const
{
    return isRow(row) ? files->at(row) : QString();
}

int MRUModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !files ? 0 : files->size();
}

int MRUModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QModelIndex MRUModel::index(int row, int column, const QModelIndex &parent) const
{
    if (parent.isValid() || column != 0 || !isRow(row))
        return QModelIndex();
    return createIndex(row, column);
}

QVariant MRUModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !isRow(index.row()))
        return QVariant();
    return QDir::toNativeSeparators(files->at(index.row()));
}

Qt::ItemFlags MRUModel::flags(const QModelIndex &index) const
{
    // The space below the last row accepts drops too; there the view passes no row and no parent,
    // which dropMimeData turns into the end of the list.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

Qt::DropActions MRUModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions MRUModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QStringList MRUModel::mimeTypes() const
{
    return {QLatin1String(MimeType)};
}

QMimeData *MRUModel::mimeData(const QModelIndexList &indexes) const
{
    if (indexes.isEmpty())
        return nullptr;
    QByteArrayList rows;
    for (const QModelIndex &index : indexes)
        rows << QByteArray::number(index.row());
    auto *data = new QMimeData;
    data->setData(QLatin1String(MimeType), rows.join(','));
    return data;
}

bool MRUModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int, const QModelIndex &parent)
{
    if (action == Qt::IgnoreAction)
        return true;
    if (!files || !data)
        return false;
    QList<int> sources;
    // A part that is not a valid row number refuses the whole drop before anything moves; an empty
    // payload splits into one empty part and is refused as well.
    for (const QByteArray &part : data->data(QLatin1String(MimeType)).split(',')) {
        // Plain decimal digits only: no sign, no blanks.
        const bool digits = !part.isEmpty() && part.size() <= 9
                            && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int source = digits ? part.toInt() : -1;
        if (!isRow(source))
            return false;
        sources << source;
    }
    // Ascending order lets each move build on the last. Example: rows 0 and 2 of five dropped at
    // row 4: row 0 goes to 3, row 2 becomes 1 and also goes to 3, giving the order 1, 3, 0, 2, 4.
    std::sort(sources.begin(), sources.end());

    int destination = row >= 0 ? row : parent.row() >= 0 ? parent.row() : files->size();
    bool moved = false;
    for (int i = 0; i < sources.size(); ++i) {
        const int source = sources[i];
        // A row below the target moves up to it and the next one goes after it; a row at the
        // target or just above it stays put.
        if (source > destination) {
            beginMoveRows(QModelIndex(), source, source, QModelIndex(), destination);
            files->move(source, destination);
            endMoveRows();
            ++destination;
            moved = true;
        } else if (source < destination - 1) {
            beginMoveRows(QModelIndex(), source, source, QModelIndex(), destination);
            files->move(source, destination - 1);
            endMoveRows();
            // The rows between moved up by one.
            for (int j = i + 1; j < sources.size(); ++j) {
                if (sources[j] > 0 && sources[j] < destination)
                    --sources[j];
            }
            moved = true;
        }
    }
    if (moved)
        emit mruChanged();
    return true;
}

void MRUModel::deleteIndexes(const QModelIndexList &indexes)
{
    if (!files)
        return;
    QList<int> rows;
    for (const QModelIndex &index : indexes) {
        if (!rows.contains(index.row()))
            rows << index.row();
    }
    if (rows.isEmpty())
        return;
    std::sort(rows.begin(), rows.end());
    // From the highest row down, so the rows still to be removed keep their numbers.
    for (int i = rows.size() - 1; i >= 0; --i) {
        const int row = rows[i];
        if (!isRow(row))
            continue;
        const QString path = files->at(row);
        beginRemoveRows(QModelIndex(), row, row);
        files->removeAt(row);
        endRemoveRows();
        emit itemRemoved(path);
    }
    emit mruChanged();
}
