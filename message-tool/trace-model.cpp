#include "trace-model.h"

#include "mainwindow.h"
#include "mtd16-lut.h"
#include "mtd16-message-writer.h"
#include "mtd16.h"

#include <QAbstractProxyModel>
#include <QFontMetrics>
#include <QPainter>
#include <QSize>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

#include <utility>

using MTD16::Message;
using MTD16::MessageWriter;

namespace {

// A new row moves in front of rows that are later by less than this...
const qint64 ReorderWindowMs = 2000;
// ...looking back over at most this many top rows.
const int ReorderDepth = 100;

// "yyyy-MM-dd?hh:mm:ss.zzz" in local time, '?' being the separator.
QString formatTime(const QDateTime &time, char separator)
{
    if (!time.isValid())
        return QString();
    const QDateTime local = time.timeSpec() == Qt::UTC || time.timeSpec() == Qt::TimeZone
        ? time.toLocalTime() : time;
    const QDate d = local.date();
    const QTime t = local.time();
    return QString::asprintf("%04d-%02d-%02d%c%02d:%02d:%02d.%03d", d.year(), d.month(), d.day(), separator,
                             t.hour(), t.minute(), t.second(), t.msec());
}

// A log field: empty stays empty, anything else goes between double quotes
// with its quotes doubled. Line breaks are written as \r and \n so that
// one row stays one line: device text cannot forge further lines.
void appendQuoted(QString *line, const QString &value)
{
    if (value.isEmpty())
        return;
    line->reserve(line->size() + value.size() + 2);
    *line += QLatin1Char('"');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '"': *line += QLatin1String("\"\""); break;
        case '\r': *line += QLatin1String("\\r"); break;
        case '\n': *line += QLatin1String("\\n"); break;
        default: *line += c; break;
        }
    }
    *line += QLatin1Char('"');
}

void appendNumber(QString *line, int value)
{
    if (value >= 0)
        *line += QString::number(value);
}

// The digits of a count, plus one; empty when the text is not a plain
// unsigned decimal number. Any length: the digits are added up by hand.
QString incremented(const QStringRef &digits)
{
    if (digits.isEmpty())
        return QString();
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString();
    QString n = digits.toString();
    int first = 0;
    while (first < n.size() - 1 && n.at(first) == QLatin1Char('0'))
        ++first;
    n.remove(0, first);
    int i = n.size() - 1;
    for (; i >= 0; --i) {
        if (n.at(i) != QLatin1Char('9')) {
            n[i] = QChar(n.at(i).unicode() + 1);
            return n;
        }
        n[i] = QLatin1Char('0');
    }
    return QLatin1Char('1') + n;
}

int depthOf(const TraceItem *item)
{
    int depth = 0;
    for (const TraceItem *p = item->parent(); p; p = p->parent())
        ++depth;
    return depth > 0 ? depth - 1 : 0;   // the root does not count
}

void subtreeSize(const TraceItem *item, qint64 *rows, qint64 *characters)
{
    *rows += 1;
    *characters += item->data.label.size() + item->data.text.size();
    for (int i = 0; i < item->childCount(); ++i)
        subtreeSize(item->child(i), rows, characters);
}

} // namespace

// ---- TraceItem

TraceItem::TraceItem(const TraceData &data)
    : data(data)
{
}

TraceItem::TraceItem(TraceData &&data)
    : data(std::move(data))
{
}

TraceItem::~TraceItem()
{
    qDeleteAll(m_children);
}

int TraceItem::row() const
{
    return m_parent ? int(m_slot - m_parent->m_removed) : 0;
}

void TraceItem::appendChild(TraceItem *child)
{
    insertBefore(m_children.size(), child);
}

void TraceItem::insertBefore(int i, TraceItem *child)
{
    i = qBound(0, i, m_children.size());
    child->m_parent = this;
    child->m_slot = m_removed + i;
    if (i == m_children.size()) {
        m_children.append(child);
        if (m_childCounts) {
            m_childCounts->push_back(child->m_childCount);
            m_childSizes->emplace_back();
        }
    } else {
        m_children.insert(i, child);
        if (m_childCounts) {
            m_childCounts->insert(m_childCounts->begin() + i, child->m_childCount);
            m_childSizes->insert(m_childSizes->begin() + i, Size());
        }
        for (int j = i + 1; j < m_children.size(); ++j)
            ++m_children.at(j)->m_slot;
    }
    childCountChanged();
}

void TraceItem::appendChildren(TraceItem *const *children, int n)
{
    m_children.reserve(m_children.size() + n);
    for (int k = 0; k < n; ++k) {
        TraceItem *child = children[k];
        child->m_parent = this;
        child->m_slot = m_removed + m_children.size();
        m_children.append(child);
        if (m_childCounts) {
            m_childCounts->push_back(child->m_childCount);
            m_childSizes->emplace_back();
        }
    }
    childCountChanged();
}

void TraceItem::remove(int i)
{
    delete take(i);
}

void TraceItem::removeFirst()
{
    delete take(0);
}

TraceItem *TraceItem::take(int i)
{
    if (i < 0 || i >= m_children.size())
        return nullptr;
    TraceItem *child;
    if (i == 0) {
        child = m_children.takeFirst();
        if (m_childCounts) {
            m_childCounts->pop_front();
            m_childSizes->pop_front();
        }
        ++m_removed;
    } else {
        child = m_children.takeAt(i);
        if (m_childCounts) {
            m_childCounts->erase(m_childCounts->begin() + i);
            m_childSizes->erase(m_childSizes->begin() + i);
        }
        for (int j = i; j < m_children.size(); ++j)
            --m_children.at(j)->m_slot;
    }
    child->m_parent = nullptr;
    childCountChanged();
    return child;
}

namespace {

void fetch(const void *p)
{
    __builtin_prefetch(p);
    __builtin_prefetch(static_cast<const char *>(p) + 64);
}

// The block of an implicitly shared string, without reading it.
const void *sharedData(const QString &s)
{
    return const_cast<QString &>(s).data_ptr();
}

} // namespace

// The block of the child list, without reading it: a QList holds nothing
// but the pointer to it.
const void *TraceItem::childListData() const
{
    static_assert(sizeof m_children == sizeof(void *), "a list is one pointer");
    const void *data;
    std::memcpy(&data, &m_children, sizeof data);
    return data;
}

void TraceItem::prefetch(int step) const
{
    switch (step) {
    case 0:
        fetch(this);
        break;
    case 1:
        fetch(sharedData(data.text));
        if (m_childCount > 0)
            fetch(childListData());
        break;
    default:
        for (int i = 0; i < m_childCount; ++i) {
            const TraceItem *c = m_children.at(i);
            if (step == 2)
                fetch(c);
            else
                c->prefetch(1);
        }
        break;
    }
}

void TraceItem::keepChildCounts()
{
    m_childCounts.reset(new std::deque<int>);
    m_childSizes.reset(new std::deque<Size>);
    for (const TraceItem *child : qAsConst(m_children)) {
        m_childCounts->push_back(child->childCount());
        qint64 rows = 0, characters = 0;
        subtreeSize(child, &rows, &characters);
        m_childSizes->push_back(Size{ rows, characters });
    }
}

void TraceItem::childCountChanged()
{
    m_childCount = m_children.size();
    if (m_parent && m_parent->m_childCounts)
        (*m_parent->m_childCounts)[size_t(row())] = m_childCount;
}

// ---- TraceRowRef

TraceRowRef::~TraceRowRef()
{
    reset();
}

void TraceRowRef::set(TraceModel *model, const QModelIndex &index)
{
    const TraceItem *item = model && index.isValid() && index.model() == model ? model->index2item(index) : nullptr;
    if (!item || item->parent() != model->m_root) {
        reset();
        return;
    }
    if (m_model != model) {
        reset();
        m_model = model;
        model->m_refs.push_back(this);
    }
    m_item = item;
}

void TraceRowRef::reset()
{
    if (m_model) {
        auto &refs = m_model->m_refs;
        refs.erase(std::remove(refs.begin(), refs.end(), this), refs.end());
    }
    m_model = nullptr;
    m_item = nullptr;
}

QModelIndex TraceRowRef::index() const
{
    return m_item ? m_model->item2index(m_item) : QModelIndex();
}

// ---- TraceModel

TraceModel::TraceModel(QObject *parent)
    : QAbstractItemModel(parent), m_root(new TraceItem)
{
    m_root->keepChildCounts();
}

TraceModel::~TraceModel()
{
    for (TraceRowRef *ref : m_refs) {
        ref->m_model = nullptr;
        ref->m_item = nullptr;
    }
    delete m_root;
}

// Deletes the oldest top row. That reads memory last used some 100000 rows
// ago: the rows next in line are fetched ahead, a step every other row, so
// that their memory has come when their turn comes.
void TraceModel::removeOldest()
{
    const int ahead[] = { 8, 6, 4, 2 };
    for (int step = 0; step < 4; ++step) {
        if (const TraceItem *next = m_root->child(ahead[step]))
            next->prefetch(step);
    }
    forgetRefs(m_root->child(0));
    m_root->removeFirst();
}

// The references that hold a top row about to go let go of it.
void TraceModel::forgetRefs(const TraceItem *top)
{
    for (TraceRowRef *ref : m_refs) {
        if (ref->m_item == top)
            ref->m_item = nullptr;
    }
}

QDateTime TraceModel::now()
{
    // Asking for the local time costs microseconds (the zone is looked up
    // each time); the offset is taken once a second, and the clock read
    // directly. A clock set back takes the offset anew.
    // Rows of the same millisecond share one date-time (it is allocated).
    static qint64 nextCheck = 0;
    static int offset = 0;
    static QDateTime last;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    if (ms >= nextCheck || ms < nextCheck - 2000) {
        offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        nextCheck = ms + 1000;
        last = QDateTime();
    }
    if (!last.isValid() || last.toMSecsSinceEpoch() != ms)
        last = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
    return last;
}

QDateTime TraceModel::rowTime(const QDateTime &time) const
{
    if (time.isValid())
        return time;
    return m_replayTime.isValid() ? m_replayTime : now();
}

QModelIndex TraceModel::append(const QString &label, const QString &text, StyleColor colour, QDateTime time)
{
    return append(new TraceItem(TraceData(label, colour, text, rowTime(time))));
}

// While building the rows of a message: its text, written from the rows
// (null once the writer would write it otherwise), and the rows and
// characters built.
struct TraceModel::Build
{
    QString *text = nullptr;
    qint64 rows = 0;
    qint64 characters = 0;
};

// The message's text is the writer's; when the element rows hold all of it
// (one element whose contents show in parentheses), it is joined from the
// rows' labels and texts instead of being written a second time.
QModelIndex TraceModel::append(const QString &label, const Message &message, StyleColor colour, QDateTime time,
                               int source, int destination)
{
    const MessageWriter writer(MainWindow::global[MainWindow::TraceLut] ? m_lut : nullptr,
                               MainWindow::global[MainWindow::HungarianNotation] ? 1 : 0);
    auto *item = new TraceItem(TraceData(label, colour, QString(), rowTime(time), source, destination));
    Message::Iterator top = message.topLevelIterator();
    const int tag = top.tag();
    const MTD16::TagData *tagData = writer.lookupTable() && tag >= 0 ? writer.lookupTable()->findTag(quint32(tag))
                                                                       : nullptr;
    int n = 0;
    const char *p = top.getData(&n);
    // Written into a kept buffer, then copied at its size.
    QString &text = m_textBuffer;
    text.truncate(0);
    Build build;
    if (tag >= 0 && MTD16::isNestedTag(tag) && !(tagData && tagData->secure) && p
        && n + Message::HeaderSize == message.size() && MTD16::isElementRun(p, n)) {
        text += writer.tagToText(tag, tagData);
        if (n > 0)
            text += QLatin1String("=(");
        build.text = &text;
    }
    Message::Iterator it = message.iterator();
    addElements(item, it, writer, 1, &build);
    if (build.text) {
        if (n > 0)
            text += QLatin1Char(')');
        item->data.text = QString(text.constData(), text.size());
    } else {
        item->data.text = writer.toText(top);
    }
    return appendTop(item, build.rows + 1, build.characters + item->data.label.size() + item->data.text.size());
}

QModelIndex TraceModel::appendSeparator()
{
    return append(new TraceItem(TraceData()));
}

void TraceModel::msg2item(TraceItem *parent, Message::Iterator &it)
{
    const MessageWriter writer(MainWindow::global[MainWindow::TraceLut] ? m_lut : nullptr,
                               MainWindow::global[MainWindow::HungarianNotation] ? 1 : 0);
    Build build;
    addElements(parent, it, writer, depthOf(parent) + 1, &build);
}

// Element rows below parent, which lies at depth - 1 (a message row at 0).
// Nested elements open into rows as deep as the text form nests them; one
// at the last level is a single row with its value's text, so a message
// nested thousands of levels deep costs no more than that. Each row's
// label and text go on into build's text as the writer writes them there.
void TraceModel::addElements(TraceItem *parent, Message::Iterator &it, const MessageWriter &writer, int depth,
                             Build *build)
{
    const QDateTime &time = parent->data.time;
    const MTD16::TagDataLut *lut = writer.lookupTable();
    QVarLengthArray<TraceItem *, 32> rows;
    for (it.rewind(); !it.atEnd(); ++it) {
        const int tag = it.tag();
        if (tag < 0)
            continue;   // a remainder too short for an element: stepping ends the run
        const MTD16::TagData *tagData = lut ? lut->findTag(quint32(tag)) : nullptr;
        QString label = writer.tagToText(tag, tagData);
        if (build->text) {
            if (!rows.isEmpty())
                *build->text += QLatin1Char(' ');
            *build->text += label;
        }
        const bool nested = MTD16::isNestedTag(tag);
        TraceItem *row;
        if (nested && depth < MessageWriter::MaxNesting) {
            build->characters += label.size();
            row = new TraceItem(TraceData(std::move(label), StyleColor::Text, QString(), time));
            Message::Iterator inner = it.getIterator();
            QString *text = build->text;
            int n = 0;
            const char *p = it.getData(&n);
            if (text && ((tagData && tagData->secure) || !p || !MTD16::isElementRun(p, n))) {
                // The text shows the value as a whole, not the rows.
                const QString value = writer.dataToText(it, tagData);
                if (!value.isEmpty()) {
                    *text += QLatin1Char('=');
                    *text += value;
                }
                build->text = nullptr;
                addElements(row, inner, writer, depth + 1, build);
                build->text = text;
            } else if (text && n > 0) {
                *text += QLatin1String("=(");
                addElements(row, inner, writer, depth + 1, build);
                if (build->text)
                    *build->text += QLatin1Char(')');
            } else {
                addElements(row, inner, writer, depth + 1, build);
            }
        } else {
            QString value = writer.dataToText(it, tagData);
            if (build->text) {
                // Past the last level the text nests on where the row
                // cannot: the writer writes the message then.
                if (nested)
                    build->text = nullptr;
                else if (!value.isEmpty()) {
                    *build->text += QLatin1Char('=');
                    *build->text += value;
                }
            }
            build->characters += label.size() + value.size();
            row = new TraceItem(TraceData(std::move(label), StyleColor::Text, std::move(value), time));
        }
        ++build->rows;
        rows.append(row);
    }
    parent->appendChildren(rows.constData(), rows.size());
}

QModelIndex TraceModel::append(TraceItem *item)
{
    qint64 rows = 0, characters = 0;
    subtreeSize(item, &rows, &characters);
    return appendTop(item, rows, characters);
}

// Appends a top row of that many rows and characters in all.
QModelIndex TraceModel::appendTop(TraceItem *item, qint64 rows, qint64 characters)
{
    int position = insertPosition(item);
    // Never among rows that are due to go: they go first.
    if (position < m_due) {
        trimDue();
        position = insertPosition(item);
    }
    beginInsertRows(QModelIndex(), position, position);
    m_root->insertBefore(position, item);
    resizeTop(position, rows, characters);
    if (m_firstTimeKnown && (!m_firstTimed || position <= m_firstTimed->row()))
        m_firstTimeKnown = false;
    // Known before the views hear of the row: one that tells of rows in
    // batches learns with it that rows are due.
    if (m_trimsDeferred)
        makeDue(trimCount(position));
    endInsertRows();

    if (!m_trimsDeferred)
        trim(trimCount(position));
    else if (m_due > MaxDeferredRows)
        trimDue();
    return item2index(item);
}

// Where a new top row goes: at the end, or in front of the last rows that
// are later than it by less than the reorder window.
int TraceModel::insertPosition(const TraceItem *item) const
{
    const int n = m_root->childCount();
    int p = n - 1;
    if (item->data.time.isValid()) {
        const int bound = qMax(n - ReorderDepth, 0);
        for (; p >= bound; --p) {
            const QDateTime &t = m_root->child(p)->data.time;
            if (!t.isValid())
                break;
            const qint64 d = t.msecsTo(item->data.time);
            if (d <= -ReorderWindowMs || d >= 0)
                break;
        }
    }
    return p + 1;
}

// Takes the oldest count top rows in one removal.
void TraceModel::trim(int count)
{
    if (count <= 0)
        return;
    beginRemoveRows(QModelIndex(), 0, count - 1);
    for (int i = 0; i < count; ++i) {
        unaccountTop(0);
        removeOldest();
        m_due = qMax(0, m_due - 1);
    }
    m_firstTimeKnown = false;
    endRemoveRows();
}

// How many of the oldest top rows must go: those due already, those beyond
// MaxRows, and more while the totals pass their limits; never the row at
// keep or later.
int TraceModel::trimCount(int keep) const
{
    int drop = qMax(m_due, m_root->childCount() - m_maxRows);
    if (m_totalRows <= m_rowLimit && m_totalCharacters <= m_characterLimit)
        return qMax(0, qMin(drop, keep));
    // Those due are counted already: the rows looked at are the new ones.
    TraceItem::Size gone = m_dueSize;
    const auto add = [&](int row) {
        const TraceItem::Size &size = m_root->sizeAt(row);
        gone.rows += size.rows;
        gone.characters += size.characters;
    };
    for (int i = m_due; i < drop; ++i)
        add(i);
    while (drop < keep
           && (m_totalRows - gone.rows > m_rowLimit || m_totalCharacters - gone.characters > m_characterLimit))
        add(drop++);
    return qMax(0, qMin(drop, keep));
}

// The oldest count top rows are due to go (deferred), with those due
// already.
void TraceModel::makeDue(int count)
{
    for (; m_due < count; ++m_due) {
        const TraceItem::Size &size = m_root->sizeAt(m_due);
        m_dueSize.rows += size.rows;
        m_dueSize.characters += size.characters;
    }
}

void TraceModel::setTrimsDeferred(bool deferred)
{
    m_trimsDeferred = deferred;
    if (!deferred)
        trimDue();
}

void TraceModel::trimDue()
{
    trim(m_due);
}

// The top row that holds the item; null for the root.
const TraceItem *TraceModel::topRowOf(const TraceItem *item) const
{
    if (!item || item == m_root)
        return nullptr;
    while (item->parent() && item->parent() != m_root)
        item = item->parent();
    return item->parent() == m_root ? item : nullptr;
}

// The rows and characters that the top row at row gained (or lost, when
// negative): on its entry, on the totals, and on those due to go when it is.
void TraceModel::resizeTop(int row, qint64 rows, qint64 characters)
{
    TraceItem::Size &size = m_root->sizeAt(row);
    size.rows += rows;
    size.characters += characters;
    m_totalRows += rows;
    m_totalCharacters += characters;
    if (row < m_due) {
        m_dueSize.rows += rows;
        m_dueSize.characters += characters;
    }
}

// Takes a top row off the totals, as its entry counted it.
void TraceModel::unaccountTop(int row)
{
    const TraceItem::Size size = m_root->sizeAt(row);
    resizeTop(row, -size.rows, -size.characters);
}

// Takes a row and the rows below it off the totals and off its top row's
// entry.
void TraceModel::unaccount(const TraceItem *row)
{
    if (row->parent() == m_root) {
        unaccountTop(row->row());
        return;
    }
    qint64 rows = 0, characters = 0;
    subtreeSize(row, &rows, &characters);
    resizeTop(topRowOf(row)->row(), -rows, -characters);
}

// Characters that a row below top gained or lost.
void TraceModel::addCharacters(const TraceItem *top, qint64 characters)
{
    resizeTop(top->row(), 0, characters);
}

void TraceModel::setTotalLimits(qint64 rows, qint64 characters)
{
    m_rowLimit = rows;
    m_characterLimit = characters;
}

void TraceModel::count(const QModelIndex &index)
{
    if (!index.isValid())
        return;
    TraceItem *item = index2item(index);
    const TraceItem *top = topRowOf(item);
    if (!top)
        return;
    const QString &s = item->data.label;
    const int close = s.lastIndexOf(QLatin1Char(')'));
    const int open = close > 0 ? s.lastIndexOf(QLatin1Char('('), close - 1) : -1;
    QString label;
    const QString next = open >= 0 ? incremented(s.midRef(open + 1, close - open - 1)) : QString();
    if (!next.isEmpty())
        label = s.left(open + 1) + next + s.mid(close);
    else
        label = s + QStringLiteral(" (2)");
    addCharacters(top, label.size() - s.size());
    item->data.label = label;
    emit dataChanged(index.sibling(index.row(), 0), index.sibling(index.row(), ColumnCount - 1));
}

bool TraceModel::amendLastRow(const QModelIndex &index, int chop, const QString &more)
{
    const int n = m_root->childCount();
    TraceItem *item = index2item(index);
    if (!index.isValid() || item->parent() != m_root || item->row() != n - 1)
        return false;
    const QDateTime time = rowTime(QDateTime());
    if (n > 1) {
        const QDateTime &before = m_root->child(n - 2)->data.time;
        const qint64 d = before.isValid() ? before.msecsTo(time) : 0;
        if (d > -ReorderWindowMs && d < 0)
            return false;
    }
    QString &text = item->data.text;
    chop = qBound(0, chop, text.size());
    text.chop(chop);
    text += more;
    addCharacters(item, more.size() - chop);
    item->data.time = time;
    if (m_firstTimed == item)
        m_firstTimeKnown = false;
    emit dataChanged(index.sibling(index.row(), 0), index.sibling(index.row(), ColumnCount - 1));
    return true;
}

bool TraceModel::remove(const QModelIndex &index)
{
    return index.isValid() && index.model() == this && removeRow(index.row(), parent(index));
}

bool TraceModel::removeRow(int row, const QModelIndex &parent)
{
    TraceItem *item = index2item(parent);
    if (!item || row < 0 || row >= item->childCount())
        return false;
    const bool top = item == m_root;
    beginRemoveRows(parent, row, row);
    unaccount(item->child(row));
    forgetRefs(item->child(row));
    item->remove(row);
    if (top) {
        if (row < m_due)
            --m_due;
        m_firstTimeKnown = false;
    }
    endRemoveRows();
    return true;
}

void TraceModel::clear()
{
    beginResetModel();
    delete m_root;
    m_root = new TraceItem;
    m_root->keepChildCounts();
    m_totalRows = 0;
    m_totalCharacters = 0;
    m_firstTimeKnown = false;
    m_due = 0;
    m_dueSize = TraceItem::Size();
    for (TraceRowRef *ref : m_refs)
        ref->m_item = nullptr;
    endResetModel();
}

void TraceModel::setStyle(const StyleSettings *style)
{
    emit layoutAboutToBeChanged();
    m_style = style;
    if (style) {
        m_rowHeight = qMax(qMax(QFontMetrics(style->textFont).height(), QFontMetrics(style->codeFont).height()),
                           16);
    }
    emit layoutChanged();
}

QModelIndex TraceModel::item2index(const TraceItem *item) const
{
    if (!item || item == m_root)
        return QModelIndex();
    return createIndex(item->row(), 0, const_cast<TraceItem *>(item));
}

// The time of the first top row; when that is a separator, the time of the
// first row after it that has one.
QDateTime TraceModel::firstTime() const
{
    if (!m_firstTimeKnown) {
        m_firstTimed = nullptr;
        for (int i = 0; i < m_root->childCount() && !m_firstTimed; ++i) {
            if (m_root->child(i)->data.time.isValid())
                m_firstTimed = m_root->child(i);
        }
        m_firstTimeKnown = true;
    }
    return m_firstTimed ? m_firstTimed->data.time : QDateTime();
}

QString TraceModel::timestamp(const QDateTime &time) const
{
    if (!time.isValid())
        return QString();
    if (!MainWindow::global[MainWindow::TraceRelTime])
        return formatTime(time, ' ');
    // Seconds since the first top row; a row older than that shows a minus.
    const QDateTime first = firstTime();
    const qint64 d = first.isValid() ? first.msecsTo(time) : 0;
    const quint64 magnitude = d < 0 ? quint64(0) - quint64(d) : quint64(d);
    QString text = d < 0 ? QStringLiteral("-") : QString();
    text += QString::number(magnitude / 1000);
    text += QLatin1Char('.');
    text += QString::number(magnitude % 1000).rightJustified(3, QLatin1Char('0'));
    return text;
}

QString TraceModel::logData(const TraceData &data) const
{
    QString line = formatTime(data.time, 'T');
    line += QLatin1Char(',');
    appendQuoted(&line, data.label);
    line += QLatin1Char(',');
    appendQuoted(&line, data.text);
    line += QLatin1Char(',');
    appendNumber(&line, data.colour);
    line += QLatin1Char(',');
    appendNumber(&line, data.source);
    line += QLatin1Char(',');
    appendNumber(&line, data.destination);
    line += QLatin1Char('\n');
    return line;
}

QModelIndex TraceModel::index(int row, int column, const QModelIndex &parent) const
{
    const TraceItem *p = index2item(parent);
    TraceItem *child = p ? p->child(row) : nullptr;
    return child ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex TraceModel::parent(const QModelIndex &index) const
{
    const TraceItem *p = index.isValid() ? parentItem(index) : nullptr;
    return p ? createIndex(p->row(), 0, const_cast<TraceItem *>(p)) : QModelIndex();
}

int TraceModel::rowCount(const QModelIndex &parent) const
{
    return rowsBelow(parent);
}

// As rowCount, without asking for the columns: a tree view asks this of
// every row it lays out.
bool TraceModel::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

int TraceModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

Qt::ItemFlags TraceModel::flags(const QModelIndex &index) const
{
    return rowFlags(index);
}

QVariant TraceModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QString::number(section + 1);
    switch (section) {
    case TimeColumn: return tr("Time");
    case AddressColumn: return tr("Addr");
    case LabelColumn: return tr("#");
    case TextColumn: return tr("Text");
    default: return QVariant();
    }
}

QVariant TraceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const TraceItem *item = index2item(index);
    const TraceData &d = item->data;
    if (role == Qt::UserRole)
        return logData(d);
    const int column = index.column();
    if (column == AddressColumn && d.source < 0 && d.destination < 0)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayData(d, column, item->parent() == m_root);
    case Qt::FontRole:
        return fontData(d, column);
    case Qt::DecorationRole:
        return decorationData(d, column);
    case Qt::ToolTipRole:
        return tooltipData(d, column);
    case Qt::SizeHintRole:
        if (!m_style)
            return QVariant();
        if (column == AddressColumn)
            return QSize(32, m_rowHeight);
        if (column == LabelColumn)
            return QSize(64, m_rowHeight);
        return QVariant();
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
        return column == TextColumn ? highlightData(d, role) : QVariant();
    default:
        return QVariant();
    }
}

QVariant TraceModel::fontData(const TraceData &, int column) const
{
    if (!m_style)
        return QVariant();
    return column == TextColumn ? m_style->codeFont : m_style->textFont;
}

QVariant TraceModel::decorationData(const TraceData &, int) const
{
    return QVariant();
}

QVariant TraceModel::tooltipData(const TraceData &, int) const
{
    return QVariant();
}

QVariant TraceModel::highlightData(const TraceData &data, int role) const
{
    if (!m_style)
        return QVariant();
    if (role == Qt::BackgroundRole)
        return m_style->colors[StyleColor::Background];
    if (role == Qt::ForegroundRole && data.colour.isValid())
        return m_style->colors[data.colour];
    return QVariant();
}

QVariant TraceModel::displayData(const TraceData &data, int column, bool topRow) const
{
    switch (column) {
    case TimeColumn:
        return topRow ? timestamp(data.time) : QString();
    case AddressColumn:
        return QString::number(data.source) + QStringLiteral(" -> ") + QString::number(data.destination);
    case LabelColumn:
        return data.label;
    case TextColumn:
        return data.text;
    default:
        return QVariant();
    }
}

// ---- TraceDelegate

TraceDelegate::TraceDelegate(QObject *parent)
    : QItemDelegate(parent)
{
}

void TraceDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The view may show the trace through a proxy (TraceViewModel).
    QModelIndex source = index;
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(source.model()))
        source = proxy->mapToSource(source);
    const auto *model = qobject_cast<const TraceModel *>(source.model());
    const TraceItem *item = model && source.isValid() ? model->index2item(source) : nullptr;
    if (!item || !item->data.label.isEmpty() || !item->data.text.isEmpty()) {
        QItemDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    QPen pen = painter->pen();
    pen.setStyle(Qt::DotLine);
    if (option.state & QStyle::State_Selected) {
        const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
            : (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        painter->fillRect(option.rect, option.palette.brush(group, QPalette::Highlight));
        pen.setColor(option.palette.color(group, QPalette::HighlightedText));
    }
    const QRect &r = option.rect;
    int left = r.left();
    int right = r.right();
    if (index.column() == 0)
        left = qMin(left + 4, right);
    if (index.column() == model->columnCount(source.parent()) - 1)
        right = qMax(right - 4, r.left());
    const int y = (r.top() + r.bottom()) / 2;
    painter->setPen(pen);
    painter->drawLine(left, y, right, y);
    painter->restore();
}
