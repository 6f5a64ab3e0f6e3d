#ifndef VZ_TRACE_MODEL_H
#define VZ_TRACE_MODEL_H

#include "mtd16-message.h"
#include "style-settings.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDateTime>
#include <QItemDelegate>
#include <QList>
#include <QString>

#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace MTD16 {
class MessageWriter;
class TagDataLut;
}

// One row of the trace.
class TraceData
{
public:
    TraceData() = default;
    TraceData(QString label, StyleColor colour, QString text, QDateTime time, int source = -1,
              int destination = -1)
        : label(std::move(label)), colour(colour), text(std::move(text)), time(std::move(time)), source(source),
          destination(destination)
    {
    }

    QString label;
    StyleColor colour = StyleColor::None;
    QString text;
    QDateTime time;
    int source = -1;
    int destination = -1;
};

// A node of the row tree; owns its children.
class TraceItem
{
public:
    explicit TraceItem(const TraceData &data = TraceData());
    explicit TraceItem(TraceData &&data);
    ~TraceItem();
    TraceItem(const TraceItem &) = delete;
    TraceItem &operator=(const TraceItem &) = delete;

    TraceItem *child(int i) const { return i >= 0 && i < m_children.size() ? m_children.at(i) : nullptr; }
    int childCount() const { return m_childCount; }
    // Makes the item keep its children's child counts in a list of its own
    // (the root of the trace: see m_childCounts), and beside it what the
    // model counted of each child's subtree.
    void keepChildCounts();
    // The child count of child i: from that list when kept, else from the
    // child.
    int childCountAt(int i) const
    {
        return m_childCounts ? (*m_childCounts)[size_t(i)] : m_children.at(i)->childCount();
    }
    // The rows and characters of child i's subtree as the model counted
    // them; only while child counts are kept.
    struct Size
    {
        qint64 rows = 0;
        qint64 characters = 0;
    };
    Size &sizeAt(int i) { return (*m_childSizes)[size_t(i)]; }
    const Size &sizeAt(int i) const { return (*m_childSizes)[size_t(i)]; }
    int row() const;
    TraceItem *parent() const { return m_parent; }

    void appendChild(TraceItem *child);
    // Appends n children at once, with room for exactly them.
    void appendChildren(TraceItem *const *children, int n);
    void insertBefore(int i, TraceItem *child);
    void remove(int i);
    void removeFirst();
    // Child i, no longer a child (no parent); the caller owns it.
    TraceItem *take(int i);
    // Asks the processor for what deleting the item reads, without waiting
    // for it: step 0 the item, 1 its text and child list, 2 its children,
    // 3 their texts and child lists. A step finds its addresses in what the
    // one before fetched.
    void prefetch(int step) const;

    TraceData data;

private:
    void childCountChanged();
    const void *childListData() const;

    QList<TraceItem *> m_children;
    // The size of m_children, kept beside it, so that the item answers
    // without a second cache miss in the list's storage.
    int m_childCount = 0;
    // Each child's child count, in the order of m_children; the root's
    // only, the other items hold a null pointer (that costs no memory: the
    // item's allocation has the room). A tree view asks every top row
    // whether it has children after each change of the top rows; this
    // answers from one list instead of from 100000 rows scattered in memory.
    std::unique_ptr<std::deque<int>> m_childCounts;
    // Kept beside it: the model takes the oldest row off its totals without
    // walking memory last used 100000 rows ago.
    std::unique_ptr<std::deque<Size>> m_childSizes;
    TraceItem *m_parent = nullptr;
    // The position among the parent's children is m_slot - parent's
    // m_removed: dropping the first child only counts up m_removed, so the
    // oldest of many top rows goes in constant time and row() stays cheap.
    qint64 m_slot = 0;
    qint64 m_removed = 0;
};

class TraceModel;

// A top row of the trace, kept while it is there, more cheaply than by a
// persistent index: nothing moves when rows before it come or go, and the
// model lets go of it when the row goes (or is cleared).
class TraceRowRef
{
public:
    TraceRowRef() = default;
    ~TraceRowRef();
    TraceRowRef(const TraceRowRef &) = delete;
    TraceRowRef &operator=(const TraceRowRef &) = delete;

    // The top row at index of model; anything else keeps nothing.
    void set(TraceModel *model, const QModelIndex &index);
    void reset();
    // Invalid once the row is gone.
    QModelIndex index() const;

private:
    friend class TraceModel;
    TraceModel *m_model = nullptr;
    const TraceItem *m_item = nullptr;
};

// The trace: top rows in time order, each message row with the rows of its
// elements below it. At most MaxRows top rows are kept; besides, when the
// rows of all levels or the characters of all labels and texts pass their
// limits, the oldest top rows go until both fit again.
//
// Every change is told at once. Trims may be deferred (setTrimsDeferred):
// the rows due to go then stay, counted and told of, until trimDue() takes
// them in one removal, so that a view that lays out every row it shows
// after each removal is told of them now and then (see TraceViewModel).
class TraceModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { TimeColumn = 0, AddressColumn = 1, LabelColumn = 2, TextColumn = 3, ColumnCount = 4 };
    enum { MaxRows = 100000 };
    // Rows due to go wait at most this many: one more trims them all. Under
    // a flood a deferred trim comes once per this many rows, and trimmed
    // rows wait that long in memory (at most 30 % above MaxRows).
    enum { MaxDeferredRows = 30000 };
    // Far beyond ordinary traffic (100000 messages of 40 elements, or of
    // 1300 characters); reached only by a peer that sends huge messages.
    static constexpr qint64 MaxTotalRows = 4000000;
    static constexpr qint64 MaxTotalCharacters = 128 * 1024 * 1024;

    explicit TraceModel(QObject *parent = nullptr);
    ~TraceModel() override;

    QModelIndex append(const QString &label, const QString &text, StyleColor colour,
                       QDateTime time = QDateTime());
    QModelIndex append(const QString &label, const MTD16::Message &message, StyleColor colour,
                       QDateTime time = QDateTime(), int source = -1, int destination = -1);
    QModelIndex appendSeparator();
    QModelIndex append(TraceItem *item);
    void msg2item(TraceItem *parent, MTD16::Message::Iterator &it);

    void count(const QModelIndex &index);
    // Takes chop characters off the end of the text of the top row at index
    // and appends more, with a new time, when that row would stay where it
    // is if it were removed and appended again: it is the newest top row,
    // and the new time does not move it in front of the row before it.
    // False (nothing changed) otherwise. A line that grows piece by piece
    // so costs the piece, not the whole line.
    bool amendLastRow(const QModelIndex &index, int chop, const QString &more);
    bool remove(const QModelIndex &index);
    virtual bool removeRow(int row, const QModelIndex &parent);
    void clear();

    void setStyle(const StyleSettings *style);
    const StyleSettings *style() const { return m_style; }
    int rowHeight() const { return m_rowHeight; }

    // The name tables of the loaded definitions; not owned, may be null.
    void setLookupTable(const MTD16::TagDataLut *lut) { m_lut = lut; }
    const MTD16::TagDataLut *lookupTable() const { return m_lut; }

    // While valid, rows appended without a time take this one (replay).
    void setReplayTime(const QDateTime &time) { m_replayTime = time; }
    QDateTime replayTime() const { return m_replayTime; }

    // While deferred, the oldest top rows that are due to go stay until
    // trimDue(), or until more than MaxDeferredRows are due; a new row that
    // would go among them trims them first. Ending the deferral trims.
    void setTrimsDeferred(bool deferred);
    bool trimsDeferred() const { return m_trimsDeferred; }
    // The oldest top rows that are due to go.
    int dueRows() const { return m_due; }
    void trimDue();

    QModelIndex item2index(const TraceItem *item) const;
    // The root for an invalid index.
    TraceItem *index2item(const QModelIndex &index) const
    {
        return index.isValid() ? static_cast<TraceItem *>(index.internalPointer()) : m_root;
    }

    QString timestamp(const QDateTime &time) const;
    QString logData(const TraceData &data) const;

    // The current local time, cheaply: rows carry it with a fixed offset
    // from UTC, which is taken anew at most once a second.
    static QDateTime now();

    int maximumRows() const { return m_maxRows; }
    // The bounds of the second trim rule, lowered by tests.
    void setTotalLimits(qint64 rows, qint64 characters);
    // Rows of all levels (the root not counted) and characters of all
    // labels and texts now in the trace.
    qint64 totalRows() const { return m_totalRows; }
    qint64 totalCharacters() const { return m_totalCharacters; }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

protected:
    QVariant fontData(const TraceData &data, int column) const;
    QVariant decorationData(const TraceData &data, int column) const;
    QVariant tooltipData(const TraceData &data, int column) const;
    QVariant highlightData(const TraceData &data, int role) const;
    QVariant displayData(const TraceData &data, int column, bool topRow) const;

private:
    QDateTime rowTime(const QDateTime &time) const;
    struct Build;
    void addElements(TraceItem *parent, MTD16::Message::Iterator &it, const MTD16::MessageWriter &writer,
                     int depth, Build *build);
    QModelIndex appendTop(TraceItem *item, qint64 rows, qint64 characters);
    int insertPosition(const TraceItem *item) const;
    void trim(int count);
    int trimCount(int keep) const;
    void makeDue(int count);
    void resizeTop(int row, qint64 rows, qint64 characters);
    void unaccount(const TraceItem *row);
    void unaccountTop(int row);
    void addCharacters(const TraceItem *top, qint64 characters);
    const TraceItem *topRowOf(const TraceItem *item) const;
    friend class TraceRowRef;
    // Makes the trace's indexes of its own, with the same rows, and answers
    // through the functions below as the trace does.
    friend class TraceViewModel;

    // What a tree view asks of every row it lays out, after each change of
    // the top rows: inline, for this model and the view's.
    // The children of a row. A top row is answered from the root's list
    // without touching the row itself.
    int childRows(const QModelIndex &index) const
    {
        const int row = index.row();
        if (m_root->child(row) == index.internalPointer())
            return m_root->childCountAt(row);
        return index2item(index)->childCount();
    }
    int rowsBelow(const QModelIndex &parent) const
    {
        if (parent.column() > 0)
            return 0;
        return parent.isValid() ? childRows(parent) : m_root->childCount();
    }
    // Every row; the invalid index stands for the root, which is no row. A
    // row gets its children before it joins the trace: one without them
    // never has any, which spares a tree view looking up whether it is
    // expanded.
    Qt::ItemFlags rowFlags(const QModelIndex &index) const
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        return childRows(index) == 0 ? flags | Qt::ItemNeverHasChildren : flags;
    }
    // The row that holds the row at index; none for a top row.
    const TraceItem *parentItem(const QModelIndex &index) const
    {
        const TraceItem *p = index2item(index)->parent();
        return p == m_root ? nullptr : p;
    }
    void forgetRefs(const TraceItem *top);
    void removeOldest();
    QDateTime firstTime() const;

    int m_maxRows = MaxRows;
    TraceItem *m_root;
    const MTD16::TagDataLut *m_lut = nullptr;
    const StyleSettings *m_style = nullptr;
    int m_rowHeight = 32;
    QDateTime m_replayTime;

    qint64 m_rowLimit = MaxTotalRows;
    qint64 m_characterLimit = MaxTotalCharacters;
    qint64 m_totalRows = 0;
    qint64 m_totalCharacters = 0;
    // The first top row that has a time, for relative times; looked for
    // again once rows in front of it came or went.
    mutable const TraceItem *m_firstTimed = nullptr;
    mutable bool m_firstTimeKnown = false;

    bool m_trimsDeferred = false;
    // The first m_due top rows are due to go (deferred), that many rows
    // and characters in all.
    int m_due = 0;
    TraceItem::Size m_dueSize;
    // The row references that hold a row.
    std::vector<TraceRowRef *> m_refs;
    QString m_textBuffer;
};

// Draws rows without label and text as a dotted line through the row.
class TraceDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    explicit TraceDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

#endif
