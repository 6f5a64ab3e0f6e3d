#ifndef VZ_TRACE_VIEW_FOLLOWER_H
#define VZ_TRACE_VIEW_FOLLOWER_H

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

class QTreeView;
class TraceModel;

// Keeps a tree view of the trace cheap while rows pour in. A tree view lays
// out all its rows again after rows come or go, at the latest when it next
// has to know where a row is, and it has to know that whenever its current
// row changes. So:
// - follow() makes the newest row current once per event-loop turn, however
//   many rows were appended in it;
// - when the oldest rows are trimmed and the current row is among them, the
//   next row becomes current without the view hearing of it; the view only
//   repaints (scrolling would move the user's place anyway).
class TraceViewFollower : public QObject
{
    Q_OBJECT

public:
    // Shows model in view; the follower must see removals before the view
    // and its selection do, so it sets the model itself.
    TraceViewFollower(QTreeView *view, TraceModel *model, QObject *parent = nullptr);

    // Makes index current and scrolls to it when control returns to the
    // event loop; a later call in the same turn replaces the row.
    void follow(const QModelIndex &index);

private slots:
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void applyFollow();

private:
    QPointer<QTreeView> m_view;
    TraceModel *m_model;
    QPersistentModelIndex m_pending;
    bool m_scheduled = false;
};

#endif
