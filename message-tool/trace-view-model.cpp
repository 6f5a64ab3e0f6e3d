#include "trace-view-model.h"

#include "trace-model.h"

#include <climits>

TraceViewModel::TraceViewModel(TraceModel *trace, QObject *parent)
    : QAbstractProxyModel(parent), m_trace(trace)
{
    setSourceModel(trace);
    m_shown = trace->rowCount();
    connect(trace, &QAbstractItemModel::rowsAboutToBeInserted, this, &TraceViewModel::onRowsAboutToBeInserted);
    connect(trace, &QAbstractItemModel::rowsInserted, this, &TraceViewModel::onRowsInserted);
    connect(trace, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TraceViewModel::onRowsAboutToBeRemoved);
    connect(trace, &QAbstractItemModel::rowsRemoved, this, &TraceViewModel::onRowsRemoved);
    connect(trace, &QAbstractItemModel::dataChanged, this, &TraceViewModel::onDataChanged);
    // The trace changes its layout only for a new style, which moves no row.
    connect(trace, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
    connect(trace, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
    connect(trace, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(trace, &QAbstractItemModel::modelReset, this, &TraceViewModel::onModelReset);
    connect(trace, &QObject::destroyed, this, &TraceViewModel::onTraceDestroyed);
}

void TraceViewModel::setHeld(bool held)
{
    if (held == m_held || !m_trace)
        return;
    if (!held)
        release();
    m_held = held;
    m_trace->setTrimsDeferred(held);
}

void TraceViewModel::release()
{
    m_heldNoted = false;
    if (!m_trace)
        return;
    m_trace->trimDue();
    showPending();
}

int TraceViewModel::pendingRows() const
{
    return m_trace ? m_trace->rowCount() - m_shown : 0;
}

// At the end: no index the view keeps moves.
void TraceViewModel::showPending()
{
    const int n = m_trace->rowCount();
    if (m_shown >= n)
        return;
    beginInsertRows(QModelIndex(), m_shown, n - 1);
    m_shown = n;
    endInsertRows();
}

void TraceViewModel::noteHeld()
{
    if (m_heldNoted)
        return;
    m_heldNoted = true;
    emit held();
}

// Of the rows of the trace below parent, how many from the first on the
// view knows: all below a row it shows, none below one it does not, the
// first m_shown at the top.
int TraceViewModel::knownRows(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return m_shown;
    return mapFromSource(parent).isValid() ? INT_MAX : 0;
}

void TraceViewModel::onRowsAboutToBeInserted(const QModelIndex &parent, int first, int last)
{
    // While held, a top row is told of at once only among those shown.
    const int known = parent.isValid() || m_held ? knownRows(parent) : INT_MAX;
    m_telling = first < known;
    if (m_telling)
        beginInsertRows(mapFromSource(parent), first, last);
}

void TraceViewModel::onRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (m_telling) {
        if (!parent.isValid())
            m_shown += last - first + 1;
        m_telling = false;
        endInsertRows();
    }
    if (parent.isValid() || !m_held)
        return;
    const int pending = pendingRows();
    if (pending > MaxHeldRows)
        showPending();
    else if (pending > 0 || m_trace->dueRows() > 0)
        noteHeld();
}

void TraceViewModel::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    // Of the rows the view does not know, it hears nothing.
    const int lastKnown = qMin(last, knownRows(parent) - 1);
    m_telling = first <= lastKnown;
    if (m_telling)
        beginRemoveRows(mapFromSource(parent), first, lastKnown);
}

// m_shown is still what it was when the removal began: the view was told of
// the rows up to the last one it knew.
void TraceViewModel::onRowsRemoved(const QModelIndex &parent, int first, int last)
{
    if (!m_telling)
        return;
    if (!parent.isValid())
        m_shown -= qMin(last, m_shown - 1) - first + 1;
    m_telling = false;
    endRemoveRows();
}

void TraceViewModel::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                   const QVector<int> &roles)
{
    const QModelIndex from = mapFromSource(topLeft);
    if (!from.isValid())
        return;
    const int last = topLeft.parent().isValid() ? bottomRight.row() : qMin(bottomRight.row(), m_shown - 1);
    emit dataChanged(from, index(last, bottomRight.column(), from.parent()), roles);
}

void TraceViewModel::onModelReset()
{
    m_shown = m_trace ? m_trace->rowCount() : 0;
    m_heldNoted = false;
    endResetModel();
}

void TraceViewModel::onTraceDestroyed()
{
    // Gone already: nothing may read it while the view hears of the reset.
    m_trace = nullptr;
    beginResetModel();
    m_shown = 0;
    endResetModel();
}

QModelIndex TraceViewModel::mapFromSource(const QModelIndex &sourceIndex) const
{
    if (!m_trace || !sourceIndex.isValid() || sourceIndex.model() != m_trace)
        return QModelIndex();
    QModelIndex top = sourceIndex;
    for (QModelIndex up = top.parent(); up.isValid(); up = up.parent())
        top = up;
    if (top.row() >= m_shown)
        return QModelIndex();
    return createIndex(sourceIndex.row(), sourceIndex.column(), sourceIndex.internalPointer());
}

// The rows and their children are the trace's own, with the same numbers:
// the row is not read, which a view laying out many rows would wait for.
inline QModelIndex TraceViewModel::toSource(const QModelIndex &index) const
{
    return index.isValid() ? m_trace->createIndex(index.row(), index.column(), index.internalPointer())
                           : QModelIndex();
}

QModelIndex TraceViewModel::mapToSource(const QModelIndex &proxyIndex) const
{
    if (!m_trace || proxyIndex.model() != this)
        return QModelIndex();
    return toSource(proxyIndex);
}

// A view lays out every row it shows with index(), flags(), rowCount() and
// hasChildren(), and a removal asks parent() of every index it keeps: they
// answer as the trace does, without going through its virtual functions.
QModelIndex TraceViewModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!m_trace || (!parent.isValid() && row >= m_shown))
        return QModelIndex();
    TraceItem *child = m_trace->index2item(toSource(parent))->child(row);
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TraceViewModel::parent(const QModelIndex &index) const
{
    const TraceItem *p = m_trace && index.isValid() ? m_trace->parentItem(toSource(index)) : nullptr;
    return p ? createIndex(p->row(), 0, const_cast<TraceItem *>(p)) : QModelIndex();
}

Qt::ItemFlags TraceViewModel::flags(const QModelIndex &index) const
{
    return m_trace ? m_trace->rowFlags(toSource(index)) : Qt::NoItemFlags;
}

int TraceViewModel::rowCount(const QModelIndex &parent) const
{
    if (!m_trace)
        return 0;
    return parent.isValid() ? m_trace->rowsBelow(toSource(parent)) : m_shown;
}

bool TraceViewModel::hasChildren(const QModelIndex &parent) const
{
    return TraceViewModel::rowCount(parent) > 0;
}

QVariant TraceViewModel::data(const QModelIndex &index, int role) const
{
    return m_trace ? m_trace->data(toSource(index), role) : QVariant();
}

int TraceViewModel::columnCount(const QModelIndex &parent) const
{
    return m_trace ? m_trace->columnCount(toSource(parent)) : 0;
}

QVariant TraceViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_trace ? m_trace->headerData(section, orientation, role) : QVariant();
}
