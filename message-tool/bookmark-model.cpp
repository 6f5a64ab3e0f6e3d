/*
 * Presents a BookmarkList as a flat list model and routes every edit through that list. Inserts,
 * removals and moves change the list inside the model's own notifications, mark it dirty and emit
 * bookmarksChanged. Drag and drop carries only a row number under a private MIME type, and a drop
 * becomes a moveRow call, so an action is never copied or rebuilt.
 */
#include "bookmark-model.h"

#include "bookmark-list.h"

#include <QAction>
#include <QMimeData>
#include <QSize>

namespace {
const QString MoveType = QStringLiteral("x-bookmark-move");
}

BookmarkModel::BookmarkModel(BookmarkList *list, QObject *parent) : QAbstractListModel(parent), m_list(list) {}

BookmarkModel::~BookmarkModel() = default;

QAction *BookmarkModel::index2action(const QModelIndex &index) const
{
    return m_list->action(index.row());
}

QModelIndex BookmarkModel::action2index(const QAction *action) const
{
    // This is a linear search by pointer. An action not in the list gives an invalid index, which
    // itemChanged then ignores.
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->action(i) == action)
            return index(i, 0);
    }
    return QModelIndex();
}

void BookmarkModel::itemChanged(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    emit dataChanged(index, index);
    m_list->setDirty();
    emit bookmarksChanged();
}

void BookmarkModel::itemChanged(const QAction *action)
{
    itemChanged(action2index(action));
}

bool BookmarkModel::insertRow(int row, QAction *action)
{
    if (row < 0 || row > m_list->count())
        row = m_list->count();
    // A missing action becomes a fresh empty one; addAction then reparents it to the list.
    if (!action)
        action = new QAction(nullptr);
    beginInsertRows(QModelIndex(), row, row);
    m_list->addAction(action, row);
    endInsertRows();
    emit bookmarksChanged();
    return true;
}

bool BookmarkModel::removeRow(int row)
{
    if (row < 0 || row >= m_list->count())
        return false;
    beginRemoveRows(QModelIndex(), row, row);
    m_list->removeAction(row);
    endRemoveRows();
    emit bookmarksChanged();
    return true;
}

bool BookmarkModel::moveRow(int from, int to)
{
    const int n = m_list->count();
    if (from < 0 || from >= n || to < 0 || to > n)
        return false;
    if (from == to)
        return true;
    m_list->moveAction(from, to);
    // Every row between the two ends shifted by one: all of them changed.
    const int last = to == n ? n - 1 : to;
    emit dataChanged(index(qMin(from, last), 0), index(qMax(from, last), 0));
    // The views are pointed at the row the moved item now occupies.
    emit selectIndex(index(last, 0));
    emit bookmarksChanged();
    return true;
}

int BookmarkModel::rowCount(const QModelIndex &parent) const
{
    // A list: its rows have no rows below them.
    return parent.isValid() ? 0 : m_list->count();
}

QVariant BookmarkModel::data(const QModelIndex &index, int role) const
{
    const QAction *action = m_list->action(index.row());
    if (!action)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return action->text();
    case Qt::DecorationRole:
        return action->icon();
    case Qt::ToolTipRole:
        return action->toolTip();
    case Qt::SizeHintRole:
        return QSize(64, 20);
    default:
        return QVariant();
    }
}

QStringList BookmarkModel::mimeTypes() const
{
    return { MoveType };
}

QMimeData *BookmarkModel::mimeData(const QModelIndexList &indexes) const
{
    // Only a single row can be dragged. A selection of several rows yields no data, and so no drag
    // starts.
    if (indexes.size() != 1)
        return nullptr;
    auto *data = new QMimeData;
    data->setData(MoveType, QByteArray::number(indexes.first().row()));
    return data;
}

bool BookmarkModel::dropMimeData(const QMimeData *data, Qt::DropAction, int row, int, const QModelIndex &parent)
{
    if (!data)
        return false;
    bool ok = false;
    const uint source = data->data(MoveType).toUInt(&ok);
    // A missing or non-numeric payload fails toUInt. The INT_MAX bound keeps the cast to int below
    // from turning negative.
    if (!ok || source > uint(INT_MAX))
        return false;
    // A drop between rows arrives with row set. A drop onto a row arrives with row -1 and that row
    // as parent, so dropping onto row 3 gives destination 3.
    const int destination = row >= 0 ? row : parent.row();
    if (destination < 0)
        return false;
    return moveRow(int(source), destination);
}

Qt::DropActions BookmarkModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

Qt::ItemFlags BookmarkModel::flags(const QModelIndex &index) const
{
    // The invalid index is the space around the items. It must accept drops so that items can be
    // dropped between rows and after the last one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
}
