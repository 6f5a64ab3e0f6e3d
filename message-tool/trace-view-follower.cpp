#include "trace-view-follower.h"

#include "trace-model.h"

#include <QItemSelectionModel>
#include <QSignalBlocker>
#include <QTimer>
#include <QTreeView>

TraceViewFollower::TraceViewFollower(QTreeView *view, TraceModel *model, QObject *parent)
    : QObject(parent ? parent : view), m_view(view), m_model(model)
{
    // Connected before the view takes the model: runs ahead of the view's
    // and the selection model's own handling of the removal.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &TraceViewFollower::onRowsAboutToBeRemoved);
    view->setModel(model);
}

void TraceViewFollower::follow(const QModelIndex &index)
{
    m_pending = index;
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &TraceViewFollower::applyFollow);
}

void TraceViewFollower::applyFollow()
{
    m_scheduled = false;
    if (!m_view || !m_pending.isValid())
        return;
    const QModelIndex index = m_pending;
    m_pending = QPersistentModelIndex();
    m_view->setCurrentIndex(index);
    m_view->scrollTo(index);
}

void TraceViewFollower::onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    if (!m_view || parent.isValid() || m_view->model() != m_model)
        return;
    QItemSelectionModel *selection = m_view->selectionModel();
    if (!selection)
        return;
    const QModelIndex current = selection->currentIndex();
    if (!current.isValid() || current.parent().isValid() || current.row() < first || current.row() > last)
        return;
    QModelIndex next;
    if (last + 1 < m_model->rowCount())
        next = m_model->index(last + 1, current.column());
    else if (first > 0)
        next = m_model->index(first - 1, current.column());
    {
        const QSignalBlocker quiet(selection);
        if (selection->hasSelection()) {
            selection->select(QItemSelection(m_model->index(first, 0),
                                             m_model->index(last, m_model->columnCount() - 1)),
                              QItemSelectionModel::Deselect);
        }
        selection->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
    }
    m_view->viewport()->update();
}
