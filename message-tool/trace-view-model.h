#ifndef VZ_TRACE_VIEW_MODEL_H
#define VZ_TRACE_VIEW_MODEL_H

#include <QAbstractProxyModel>

class TraceModel;

// The trace as its view shows it: the same rows, with the same row numbers
// and children, of which the view may be told in batches.
//
// A tree view lays out every row it shows after each change of the top
// rows, and moves every index it keeps of an expanded row when the oldest
// row goes. While held, top rows appended at the end of the trace wait
// unseen here, and the trace keeps the rows that are due to go
// (TraceModel::setTrimsDeferred); release() tells of both in one removal
// and one insertion. So the view shows the first rows of the trace, in its
// order, and everything else (rows inserted among them, removals, changes
// of their rows, a reset) reaches it at once: what it sees is consistent at
// every moment, and indexes kept of either model name the same rows.
class TraceViewModel : public QAbstractProxyModel
{
    Q_OBJECT

public:
    // Appended rows wait at most this many: one more shows them all.
    enum { MaxHeldRows = 30000 };

    explicit TraceViewModel(TraceModel *trace, QObject *parent = nullptr);

    TraceModel *trace() const { return m_trace; }

    void setHeld(bool held);
    bool isHeld() const { return m_held; }
    void release();
    // Top rows of the trace that the view is not told of yet.
    int pendingRows() const;

    // An index of a row not shown yet maps to none.
    QModelIndex mapFromSource(const QModelIndex &sourceIndex) const override;
    QModelIndex mapToSource(const QModelIndex &proxyIndex) const override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The first change held back since the last release.
    void held();

private:
    void onRowsAboutToBeInserted(const QModelIndex &parent, int first, int last);
    void onRowsInserted(const QModelIndex &parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last);
    void onRowsRemoved(const QModelIndex &parent, int first, int last);
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QVector<int> &roles);
    void onModelReset();
    void onTraceDestroyed();
    QModelIndex toSource(const QModelIndex &index) const;
    int knownRows(const QModelIndex &parent) const;
    void showPending();
    void noteHeld();

    // None once the trace is gone.
    TraceModel *m_trace;
    // The view knows the first m_shown top rows of the trace.
    int m_shown = 0;
    bool m_held = false;
    bool m_heldNoted = false;
    // The change the trace has begun is told to the view.
    bool m_telling = false;
};

#endif
