#ifndef VZ_TRACE_VIEW_FOLLOWER_H
#define VZ_TRACE_VIEW_FOLLOWER_H

#include "trace-model.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

class QTimer;
class QTreeView;
class TraceViewModel;

// Keeps a tree view of the trace cheap while rows pour in. A tree view lays
// out all the rows it shows again after top rows come or go, at the latest
// when it next has to know where a row is, and it has to know that whenever
// its current row changes; the model besides moves every index the view
// keeps of an expanded row when the oldest row goes. So:
// - follow() makes the newest row current once per event-loop turn, however
//   many rows were appended in it;
// - when the oldest rows are trimmed and the current row is among them, the
//   next row becomes current without the view hearing of it; the view only
//   repaints (scrolling would move the user's place anyway);
// - while the view shows many rows, the model it shows (a TraceViewModel)
//   holds new and trimmed top rows back and the view hears of them now and
//   then, so that laying out takes a small share of the time however much
//   is expanded and however fast rows come;
// - while it keeps the place (Auto scroll off), rows that go from above
//   those in sight scroll the view by as many rows, so that the same rows
//   stay in sight until they go themselves.
class TraceViewFollower : public QObject
{
    Q_OBJECT

public:
    // Rows shown from which the view's model holds back, and below which it
    // stops.
    enum { HoldFromRows = 10000, StopHoldingRows = 7500 };
    // The view is told of held rows after at least this many times the
    // time the last telling took (at first after FirstWaitMs while many
    // rows are expanded, else at the next turn), but never later than
    // after MaxWaitMs.
    enum { WaitFactor = 20, FirstWaitMs = 1000, MaxWaitMs = 10000 };

    // Shows model in view through a TraceViewModel; the follower must see
    // removals before the view and its selection do, so it sets the view's
    // model itself.
    TraceViewFollower(QTreeView *view, TraceModel *model, QObject *parent = nullptr);

    // The model the view shows.
    TraceViewModel *viewModel() const { return m_viewModel; }

    // Makes the top row at index (of the trace model) current and scrolls
    // to it when control returns to the event loop (for a row held back:
    // when the view is told of it); a later call in the same turn replaces
    // the row.
    void follow(const QModelIndex &index);

    // The rows the view lays out, from its scroll bar.
    int shownRows() const;

    // Whether rows that go from above those in sight leave these where
    // they are on the screen; off at first.
    void setKeepingPlace(bool keep) { m_keepingPlace = keep; }
    bool isKeepingPlace() const { return m_keepingPlace; }

public slots:
    // Tells the view of the rows held back now.
    void release();

private slots:
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent);
    void onRowsInserted(const QModelIndex &parent);
    void checkHold();
    void onHeld();
    void applyFollow();

private:
    int scrolledAwayBy(int first, int last) const;
    int expandedRowsBelow(const QModelIndex &row) const;

    QPointer<QTreeView> m_view;
    TraceViewModel *m_viewModel;
    // A row of the trace, kept by a reference (a persistent index costs
    // more, and every appended row is followed); a row held back has no
    // index in the view's model yet.
    TraceRowRef m_pending;
    bool m_scheduled = false;
    bool m_holdCheckScheduled = false;
    bool m_keepingPlace = false;
    // What the removal under way takes from above the top of the viewport,
    // in the units of the view's scroll bar.
    int m_removedAbove = 0;
    QTimer *m_releaseTimer;
    QElapsedTimer m_sinceRelease;
    // What telling the view took last; until known, as if the first wait
    // were FirstWaitMs.
    qint64 m_releaseNs = qint64(FirstWaitMs) * 1000000 / WaitFactor;
};

#endif
