#include "trace-view-follower.h"

#include "trace-model.h"
#include "trace-view-model.h"

#include <QItemSelectionModel>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>
#include <QVector>

TraceViewFollower::TraceViewFollower(QTreeView *view, TraceModel *model, QObject *parent)
    : QObject(parent ? parent : view), m_view(view), m_viewModel(new TraceViewModel(model, this)),
      m_releaseTimer(new QTimer(this))
{
    m_releaseTimer->setSingleShot(true);
    connect(m_releaseTimer, &QTimer::timeout, this, &TraceViewFollower::release);
    m_sinceRelease.start();
    // Connected before the view takes the model: runs ahead of the view's
    // and the selection model's own handling of the removal.
    connect(m_viewModel, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &TraceViewFollower::onRowsAboutToBeRemoved);
    connect(m_viewModel, &QAbstractItemModel::rowsInserted, this, &TraceViewFollower::onRowsInserted);
    connect(m_viewModel, &TraceViewModel::held, this, &TraceViewFollower::onHeld);
    // Expanding shows more rows: looked at once the expanding is done.
    connect(view, &QTreeView::expanded, this, [this] {
        if (!m_holdCheckScheduled) {
            m_holdCheckScheduled = true;
            QTimer::singleShot(0, this, &TraceViewFollower::checkHold);
        }
    });
    view->setModel(m_viewModel);
    // After the view's own handling of the removal.
    connect(m_viewModel, &QAbstractItemModel::rowsRemoved, this, &TraceViewFollower::onRowsRemoved);
}

void TraceViewFollower::follow(const QModelIndex &index)
{
    m_pending.set(m_viewModel->trace(), index);
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &TraceViewFollower::applyFollow);
}

void TraceViewFollower::applyFollow()
{
    m_scheduled = false;
    if (!m_view)
        return;
    // A row held back is followed once the view is told of it.
    const QModelIndex index = m_viewModel->mapFromSource(m_pending.index());
    if (!index.isValid())
        return;
    m_pending.reset();
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

int TraceViewFollower::shownRows() const
{
    if (!m_view)
        return 0;
    const QScrollBar *bar = m_view->verticalScrollBar();
    const int extent = bar->maximum() + bar->pageStep();
    if (m_view->verticalScrollMode() == QAbstractItemView::ScrollPerItem)
        return extent;
    const QRect first = m_viewModel->rowCount() > 0 ? m_view->visualRect(m_viewModel->index(0, 0)) : QRect();
    return extent / qMax(first.height(), 1);
}

// Top rows came while the view hears of each: once it lays out many rows,
// the model holds back from now on.
void TraceViewFollower::onRowsInserted(const QModelIndex &parent)
{
    if (!parent.isValid())
        checkHold();
}

void TraceViewFollower::checkHold()
{
    m_holdCheckScheduled = false;
    if (m_viewModel->isHeld())
        return;
    const int shown = shownRows();
    if (shown >= HoldFromRows) {
        m_viewModel->setHeld(true);
        // Telling the view of rows below expanded ones may cost much and
        // is not known yet; top rows alone are told at the next turn,
        // which measures what it costs.
        m_releaseNs = shown - m_viewModel->rowCount() >= HoldFromRows ? qint64(FirstWaitMs) * 1000000 / WaitFactor : 0;
        m_sinceRelease.start();
    }
}

void TraceViewFollower::onHeld()
{
    if (m_releaseTimer->isActive())
        return;
    const qint64 waitMs = qMin(qint64(MaxWaitMs), m_releaseNs * WaitFactor / 1000000);
    m_releaseTimer->start(int(qMax(qint64(0), waitMs - m_sinceRelease.elapsed())));
}

// The view lays out at once, so that the time it takes counts; when it no
// longer shows many rows, the model holds back no more.
void TraceViewFollower::release()
{
    m_releaseTimer->stop();
    QElapsedTimer timer;
    timer.start();
    m_viewModel->release();
    if (m_view)
        m_view->doItemsLayout();
    m_releaseNs = timer.nsecsElapsed();
    m_sinceRelease.start();
    if (shownRows() < StopHoldingRows)
        m_viewModel->setHeld(false);
    if (m_pending.index().isValid() && !m_scheduled)
        applyFollow();
}

void TraceViewFollower::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (!m_view || parent.isValid() || m_view->model() != m_viewModel)
        return;
    m_removedAbove = m_keepingPlace ? scrolledAwayBy(first, last) : 0;
    QItemSelectionModel *selection = m_view->selectionModel();
    if (!selection)
        return;
    const QModelIndex current = selection->currentIndex();
    if (!current.isValid() || current.parent().isValid() || current.row() < first || current.row() > last)
        return;
    QModelIndex next;
    if (last + 1 < m_viewModel->rowCount())
        next = m_viewModel->index(last + 1, current.column());
    else if (first > 0)
        next = m_viewModel->index(first - 1, current.column());
    {
        const QSignalBlocker quiet(selection);
        if (selection->hasSelection()) {
            selection->select(QItemSelection(m_viewModel->index(first, 0),
                                             m_viewModel->index(last, m_viewModel->columnCount() - 1)),
                              QItemSelectionModel::Deselect);
        }
        selection->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
    }
    m_view->viewport()->update();
}

// The view keeps the value of its scroll bar when rows go, which shows
// later rows in their place: it goes back by what went from above. The
// view lays out anew after a removal anyway; hearing of the scroll, it
// would lay out at once to find the row under the mouse.
void TraceViewFollower::onRowsRemoved(const QModelIndex &parent)
{
    if (!m_view || parent.isValid() || m_removedAbove == 0)
        return;
    QScrollBar *bar = m_view->verticalScrollBar();
    const QSignalBlocker quiet(bar);
    bar->setValue(bar->value() - m_removedAbove);
    m_removedAbove = 0;
}

// Of what the top rows first..last take of the rows the view lays out
// (each with the rows open below it), the part above the top of the
// viewport: in rows, or in pixels when the view scrolls by pixels (its rows
// all of one height, as the trace's are).
int TraceViewFollower::scrolledAwayBy(int first, int last) const
{
    const int top = m_view->verticalScrollBar()->value();
    if (top <= 0)
        return 0;
    const int unit = m_view->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                         ? 1
                         : m_view->visualRect(m_viewModel->index(first, 0)).height();
    // Top row n is the n-th row the view lays out or a later one (open rows
    // come before it): none from the top of the viewport on goes from above.
    if (qint64(first) * unit >= top)
        return 0;
    int removed = 0;
    int at = 0;
    for (int row = 0; row <= last && at < top; ++row) {
        const int extent = (1 + expandedRowsBelow(m_viewModel->index(row, 0))) * unit;
        if (row >= first)
            removed += qMin(extent, top - at);
        at += extent;
    }
    return removed;
}

// The rows the view shows below row, over every level that is expanded.
int TraceViewFollower::expandedRowsBelow(const QModelIndex &row) const
{
    if (!m_view->isExpanded(row))
        return 0;
    int count = 0;
    QVector<QModelIndex> open{ row };
    while (!open.isEmpty()) {
        const QModelIndex parent = open.takeLast();
        const int rows = m_viewModel->rowCount(parent);
        count += rows;
        for (int i = 0; i < rows; ++i) {
            const QModelIndex child = m_viewModel->index(i, 0, parent);
            if (m_view->isExpanded(child))
                open.append(child);
        }
    }
    return count;
}
