/*
 * Manages one main window's tool bars for customisation: registered actions grouped by category,
 * the tool bars the manager made itself, and each window tool bar's first-seen content, which
 * serves as its default. toolBars lists the window's direct QToolBar children and also snapshots
 * defaults for any bar not seen before, so most other calls go through it. setToolBarItems filters
 * a list through cleanItems and rebuilds the bar with fresh separators. saveState writes the
 * changed window bars, plus the own bars with their dock places, into a QDataStream blob.
 * restoreState reads that blob through readState, rebuilds the own bars and positions them with
 * place.
 */
#include "toolbar-manager.h"

#include <QAction>
#include <QDataStream>
#include <QMainWindow>
#include <QSet>
#include <QToolBar>

#include <algorithm>
#include <utility>

namespace {

// The blob: marker, the caller's version, our format, the changed window
// tool bars, then the own tool bars with their places. Names stand for
// actions, an empty name for a separator.
const quint32 StateMarker = 0x7a74626d;
// readState rejects any blob whose format byte differs from this value.
const quint8 StateFormat = 1;
// The four dock areas, in the order saveState scans them; an area read from a blob must be one of
// these before place uses it.
const Qt::ToolBarArea Areas[] = { Qt::TopToolBarArea, Qt::BottomToolBarArea, Qt::LeftToolBarArea,
                                  Qt::RightToolBarArea };
// Bounds for reading; far above what a user makes by hand.
const quint32 MaxToolBars = 256;
const quint32 MaxItems = 1024;
// readState refuses a blob larger than this before it parses anything.
const int MaxStateSize = 4 * 1024 * 1024;

} // namespace

// An own tool bar's place: its area, its rank there, whether it starts a
// line, and the tool bar that followed it (with the same flag), so that it
// goes back among the window's tool bars wherever those were put.
struct QtToolBarManager::SavedPlace {
    qint32 area = Qt::TopToolBarArea;
    quint32 rank = 0;
    bool lineStart = false;
    QString next;
    bool nextLineStart = false;
    bool shown = true;
};

struct QtToolBarManager::SavedToolBar {
    QString name;
    QString title;
    QStringList items;
    SavedPlace place;
};

struct QtToolBarManager::SavedState {
    QList<SavedToolBar> windowToolBars;
    QList<SavedToolBar> ownToolBars;
};

QtToolBarManager::QtToolBarManager(QObject *parent) : QObject(parent) {}

QtToolBarManager::~QtToolBarManager() = default;

void QtToolBarManager::setMainWindow(QMainWindow *mainWindow)
{
    // Setting the same window again keeps the own-bar list and the defaults.
    if (mainWindow == m_mainWindow)
        return;
    // The own bars and defaults belong to the previous window, so they are forgotten here; the
    // QToolBar objects themselves are not deleted.
    m_ownToolBars.clear();
    m_defaults.clear();
    m_mainWindow = mainWindow;
    // toolBars is called for its side effect: it snapshots every current bar's content as the
    // default before any edit.
    toolBars(); // takes the defaults of the form's tool bars
}

QMainWindow *QtToolBarManager::mainWindow() const
{
    return m_mainWindow;
}

void QtToolBarManager::addAction(QAction *action, const QString &category)
{
    // A non-null category means the action is already registered, so a second call is ignored.
    if (!action || !actionCategory(action).isNull())
        return;
    m_actions.append({ action, category });
    if (!m_categories.contains(category))
        m_categories.append(category);
    // QObject::destroyed passes a QObject, which is why forgetAction takes that type rather than a
    // QAction.
    connect(action, &QObject::destroyed, this, &QtToolBarManager::forgetAction);
}

void QtToolBarManager::forgetAction(QObject *action)
{
    QString category;
    // The loop runs backwards so that removeAt does not skip the next entry.
    for (int i = m_actions.size() - 1; i >= 0; --i) {
        if (m_actions.at(i).action == action) {
            category = m_actions.at(i).category;
            m_actions.removeAt(i);
        }
    }
    // A category leaves the list once its last action is gone.
    if (!category.isNull() && categoryActions(category).isEmpty())
        m_categories.removeAll(category);
}

QStringList QtToolBarManager::categories() const
{
    return m_categories;
}

QList<QAction *> QtToolBarManager::categoryActions(const QString &category) const
{
    QList<QAction *> result;
    for (const Registered &r : m_actions)
        if (r.category == category)
            result.append(r.action);
    return result;
}

QString QtToolBarManager::actionCategory(QAction *action) const
{
    for (const Registered &r : m_actions)
        if (r.action == action)
            return r.category.isNull() ? QLatin1String("") : r.category;
    return QString();
}

QList<QToolBar *> QtToolBarManager::toolBars() const
{
    if (!m_mainWindow)
        return {};
    const QList<QToolBar *> all = m_mainWindow->findChildren<QToolBar *>(QString(), Qt::FindDirectChildrenOnly);
    for (QToolBar *toolBar : all)
        rememberDefault(toolBar);
    return all;
}

bool QtToolBarManager::isOwnToolBar(QToolBar *toolBar) const
{
    return toolBar && m_ownToolBars.contains(toolBar);
}

void QtToolBarManager::rememberDefault(QToolBar *toolBar) const
{
    // Own bars get no defaults, and a bar already in m_defaults keeps its first snapshot.
    if (isOwnToolBar(toolBar) || m_defaults.contains(toolBar))
        return;
    QList<DefaultItem> items;
    for (QAction *action : toolBar->actions())
        items.append({ action->isSeparator() ? nullptr : action, action->isSeparator() });
    m_defaults.insert(toolBar, items);
    // Defaults are filled lazily from const calls, which is why m_defaults is mutable and this is
    // cast.
    auto *self = const_cast<QtToolBarManager *>(this);
    // The entry is erased when the tool bar dies, so a later tool bar at the same address gets a
    // fresh snapshot.
    connect(toolBar, &QObject::destroyed, self, [self](QObject *gone) {
        self->m_defaults.remove(gone);
    });
}

QList<QAction *> QtToolBarManager::toolBarItems(QToolBar *toolBar) const
{
    QList<QAction *> items;
    if (!toolBar)
        return items;
    for (QAction *action : toolBar->actions())
        items.append(action->isSeparator() ? nullptr : action);
    return items;
}

QList<QAction *> QtToolBarManager::defaultToolBarItems(QToolBar *toolBar) const
{
    QList<QAction *> items;
    for (const DefaultItem &item : m_defaults.value(toolBar))
        if (item.separator || item.action)
            items.append(item.action);
    return items;
}

QList<QAction *> QtToolBarManager::cleanItems(QToolBar *toolBar, const QList<QAction *> &items) const
{
    const QList<QAction *> defaults = defaultToolBarItems(toolBar);
    QList<QAction *> result;
    QSet<QAction *> seen;
    for (QAction *action : items) {
        if (action) {
            // An action is dropped if it repeats, or if it is neither registered nor one of this
            // bar's defaults; separators always pass. Example: {A, null, A, X}, with A registered
            // and X unknown, gives {A, null}.
            if (seen.contains(action) || (actionCategory(action).isNull() && !defaults.contains(action)))
                continue;
            seen.insert(action);
        }
        result.append(action);
    }
    return result;
}

void QtToolBarManager::setToolBarItems(QToolBar *toolBar, const QList<QAction *> &items)
{
    // The toolBars check limits this to the window's bars and records the defaults before
    // cleanItems reads them.
    if (!toolBar || !toolBars().contains(toolBar))
        return;
    const QList<QAction *> wanted = cleanItems(toolBar, items);
    // When the content already matches, nothing is rebuilt and the bar keeps its separator
    // objects.
    if (wanted == toolBarItems(toolBar))
        return;
    const QList<QAction *> old = toolBar->actions();
    // Separators parented to the bar are deleted after clear, so rebuilding does not pile up
    // orphaned separator actions.
    toolBar->clear();
    for (QAction *action : old)
        if (action->isSeparator() && action->parent() == toolBar)
            delete action;
    for (QAction *action : wanted) {
        if (action)
            toolBar->addAction(action);
        else
            toolBar->addSeparator();
    }
}

QToolBar *QtToolBarManager::findToolBar(const QString &name) const
{
    for (QToolBar *toolBar : toolBars())
        if (toolBar->objectName() == name)
            return toolBar;
    return nullptr;
}

QString QtToolBarManager::uniqueToolBarName() const
{
    // Tries UserToolBar1, UserToolBar2 and so on, and returns the first name that no window tool
    // bar uses.
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("UserToolBar%1").arg(n);
        if (!findToolBar(name))
            return name;
    }
}

QToolBar *QtToolBarManager::makeToolBar(const QString &name, const QString &title)
{
    auto *toolBar = new QToolBar(title, m_mainWindow);
    toolBar->setObjectName(name);
    m_ownToolBars.append(toolBar);
    // The bar is added at the end of the top area; restoreState moves it later through place.
    m_mainWindow->addToolBar(Qt::TopToolBarArea, toolBar);
    toolBar->show();
    return toolBar;
}

QToolBar *QtToolBarManager::createToolBar(const QString &title)
{
    if (!m_mainWindow)
        return nullptr;
    return makeToolBar(uniqueToolBarName(), title);
}

void QtToolBarManager::deleteToolBar(QToolBar *toolBar)
{
    if (!isOwnToolBar(toolBar))
        return;
    // The bar is taken off the own list first, so it no longer counts as own while it is being
    // removed.
    m_ownToolBars.removeAll(toolBar);
    if (m_mainWindow)
        m_mainWindow->removeToolBar(toolBar);
    delete toolBar;
}

void QtToolBarManager::renameToolBar(QToolBar *toolBar, const QString &title)
{
    if (isOwnToolBar(toolBar))
        toolBar->setWindowTitle(title);
}

QList<QToolBar *> QtToolBarManager::areaToolBars(Qt::ToolBarArea area) const
{
    QList<QToolBar *> line;
    for (QToolBar *toolBar : toolBars())
        if (m_mainWindow->toolBarArea(toolBar) == area && !toolBar->isFloating())
            line.append(toolBar);
    // Lines run across a horizontal area and down a vertical one; a window
    // not laid out yet keeps the order of creation.
    const bool across = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
    // Horizontal areas sort by y and then x, vertical ones by x and then y. Example: top bars at
    // (200,0), (0,30) and (0,0) come out as (0,0), (200,0), (0,30).
    std::stable_sort(line.begin(), line.end(), [across](const QToolBar *a, const QToolBar *b) {
        const QPoint p = a->pos(), q = b->pos();
        return across ? std::make_pair(p.y(), p.x()) < std::make_pair(q.y(), q.x())
                      : std::make_pair(p.x(), p.y()) < std::make_pair(q.x(), q.y());
    });
    return line;
}

QByteArray QtToolBarManager::saveState(int version) const
{
    auto names = [](const QList<QAction *> &items) {
        QStringList result;
        for (QAction *action : items) {
            // An action without a name cannot be found again.
            if (!action || !action->objectName().isEmpty())
                result.append(action ? action->objectName() : QString());
        }
        return result;
    };
    QList<SavedToolBar> windowToolBars, ownToolBars;
    for (QToolBar *toolBar : toolBars()) {
        // restoreState finds bars only by object name, so a bar without one is not saved.
        if (toolBar->objectName().isEmpty())
            continue;
        const QList<QAction *> items = toolBarItems(toolBar);
        if (isOwnToolBar(toolBar)) {
            // A floating tool bar comes back docked, at the end of its area.
            SavedPlace place;
            const Qt::ToolBarArea area = m_mainWindow->toolBarArea(toolBar);
            place.area = area == Qt::NoToolBarArea ? Qt::TopToolBarArea : area;
            // MaxToolBars is the rank a bar keeps when it appears in no docked line, such as a
            // floating bar; it is higher than any docked rank.
            place.rank = quint32(MaxToolBars);
            place.shown = !toolBar->isHidden();
            ownToolBars.append({ toolBar->objectName(), toolBar->windowTitle(), names(items), place });
        } else if (items != defaultToolBarItems(toolBar))
            windowToolBars.append({ toolBar->objectName(), QString(), names(items), {} });
    }
    // For each own bar in a docked line, this records its index, whether it starts a line, and the
    // name and line-start flag of the bar after it.
    for (const Qt::ToolBarArea area : Areas) {
        const QList<QToolBar *> line = areaToolBars(area);
        for (int i = 0; i < line.size(); ++i) {
            for (SavedToolBar &own : ownToolBars) {
                if (own.name != line.at(i)->objectName())
                    continue;
                SavedPlace &place = own.place;
                place.area = area;
                place.rank = quint32(i);
                place.lineStart = m_mainWindow->toolBarBreak(line.at(i));
                if (i + 1 < line.size()) {
                    place.next = line.at(i + 1)->objectName();
                    place.nextLineStart = m_mainWindow->toolBarBreak(line.at(i + 1));
                }
            }
        }
    }

    QByteArray state;
    QDataStream out(&state, QIODevice::WriteOnly);
    // The stream version is pinned, and readState sets the same one, so both sides use one byte
    // layout.
    out.setVersion(QDataStream::Qt_5_15);
    out << StateMarker << qint32(version) << StateFormat;
    // The window list comes first and then the own list, each preceded by its count; only own
    // entries carry a title and place.
    for (const QList<SavedToolBar> *list : { &windowToolBars, &ownToolBars }) {
        out << quint32(list->size());
        for (const SavedToolBar &toolBar : *list) {
            out << toolBar.name;
            if (list == &ownToolBars) {
                const SavedPlace &place = toolBar.place;
                out << toolBar.title << place.area << place.rank << place.lineStart << place.next
                    << place.nextLineStart << place.shown;
            }
            out << quint32(toolBar.items.size());
            for (const QString &item : toolBar.items)
                out << item;
        }
    }
    return state;
}

bool QtToolBarManager::readState(const QByteArray &state, int version, SavedState *out)
{
    if (state.isEmpty() || state.size() > MaxStateSize)
        return false;
    QDataStream in(state);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 marker = 0;
    qint32 storedVersion = 0;
    quint8 format = 0;
    in >> marker >> storedVersion >> format;
    // A blob saved under a different caller version is rejected.
    if (in.status() != QDataStream::Ok || marker != StateMarker || storedVersion != version
        || format != StateFormat)
        return false;

    auto readList = [&in](QList<SavedToolBar> *list, bool withTitle) {
        quint32 count = 0;
        in >> count;
        // Counts above the bounds are rejected before anything is appended.
        if (in.status() != QDataStream::Ok || count > MaxToolBars)
            return false;
        for (quint32 i = 0; i < count; ++i) {
            SavedToolBar toolBar;
            quint32 items = 0;
            in >> toolBar.name;
            if (withTitle) {
                SavedPlace &place = toolBar.place;
                in >> toolBar.title >> place.area >> place.rank >> place.lineStart >> place.next
                    >> place.nextLineStart >> place.shown;
            }
            in >> items;
            if (in.status() != QDataStream::Ok || items > MaxItems)
                return false;
            // The loop stops once the stream fails; the status check after the list then rejects
            // the whole blob.
            for (quint32 j = 0; j < items && in.status() == QDataStream::Ok; ++j) {
                QString item;
                in >> item;
                toolBar.items.append(item);
            }
            list->append(toolBar);
        }
        return in.status() == QDataStream::Ok;
    };
    // The own list is read only if the window list was read without error.
    return readList(&out->windowToolBars, false) && readList(&out->ownToolBars, true);
}

QAction *QtToolBarManager::findAction(QToolBar *toolBar, const QString &name) const
{
    // Registered actions are searched by object name first, then this bar's defaults, so a default
    // action need not be registered; the first match wins.
    for (const Registered &r : m_actions)
        if (r.action->objectName() == name)
            return r.action;
    for (QAction *action : defaultToolBarItems(toolBar))
        if (action && action->objectName() == name)
            return action;
    return nullptr;
}

QList<QAction *> QtToolBarManager::itemsByName(QToolBar *toolBar, const QStringList &names) const
{
    QList<QAction *> items;
    for (const QString &name : names) {
        // An empty name becomes a separator, and a name that matches no action is dropped.
        if (name.isEmpty())
            items.append(nullptr);
        else if (QAction *action = findAction(toolBar, name))
            items.append(action);
    }
    return items;
}

bool QtToolBarManager::restoreState(const QByteArray &state, int version)
{
    SavedState saved;
    if (!m_mainWindow || !readState(state, version, &saved))
        return false;

    // The list is copied because deleteToolBar removes entries from m_ownToolBars.
    const QList<QPointer<QToolBar>> own = m_ownToolBars;
    for (QToolBar *toolBar : own)
        deleteToolBar(toolBar);

    QHash<QString, QToolBar *> windowToolBars;
    // The first bar with each object name wins; nameless bars and later duplicates are left as
    // they are.
    for (QToolBar *toolBar : toolBars())
        if (!toolBar->objectName().isEmpty() && !windowToolBars.contains(toolBar->objectName()))
            windowToolBars.insert(toolBar->objectName(), toolBar);

    QHash<QString, QStringList> stored;
    for (const SavedToolBar &toolBar : saved.windowToolBars)
        if (!stored.contains(toolBar.name))
            stored.insert(toolBar.name, toolBar.items);
    for (QToolBar *toolBar : windowToolBars) {
        const auto it = stored.constFind(toolBar->objectName());
        // A bar that the blob does not mention goes back to its default content.
        setToolBarItems(toolBar, it == stored.constEnd() ? defaultToolBarItems(toolBar)
                                                         : itemsByName(toolBar, *it));
    }

    // Window bar names are taken, so an own entry with the same name, a nameless entry or a
    // duplicate entry is skipped.
    QSet<QString> taken;
    for (auto it = windowToolBars.constBegin(); it != windowToolBars.constEnd(); ++it)
        taken.insert(it.key());
    QList<QPair<QToolBar *, SavedPlace>> made;
    for (const SavedToolBar &toolBar : saved.ownToolBars) {
        if (toolBar.name.isEmpty() || taken.contains(toolBar.name))
            continue;
        taken.insert(toolBar.name);
        QToolBar *own = makeToolBar(toolBar.name, toolBar.title);
        setToolBarItems(own, itemsByName(own, toolBar.items));
        made.append({ own, toolBar.place });
    }
    place(made);
    return true;
}

void QtToolBarManager::place(QList<QPair<QToolBar *, SavedPlace>> toolBars)
{
    // The window's layout was restored before these tool bars existed, so
    // each goes in front of the one that followed it, last ones first.
    std::stable_sort(toolBars.begin(), toolBars.end(), [](const auto &a, const auto &b) {
        // Sorting by descending (area, rank) places the later bars of an area first, so each bar's
        // next is already docked. Example: top-area ranks 1 and 0; rank 1 is added, then rank 0 is
        // inserted in front of it.
        return std::make_pair(a.second.area, a.second.rank) > std::make_pair(b.second.area, b.second.rank);
    });
    auto setLineStart = [this](QToolBar *toolBar, bool start) {
        // When the bar already has the wanted line start, no break is inserted or removed.
        if (m_mainWindow->toolBarBreak(toolBar) == start)
            return;
        if (start)
            m_mainWindow->insertToolBarBreak(toolBar);
        else
            m_mainWindow->removeToolBarBreak(toolBar);
    };
    for (const auto &entry : toolBars) {
        QToolBar *toolBar = entry.first;
        const SavedPlace &place = entry.second;
        // The area is an outside number until it is one of ours.
        const auto known = std::find_if(std::begin(Areas), std::end(Areas),
                                        [&place](Qt::ToolBarArea a) { return int(a) == place.area; });
        // An area number outside the four known ones leaves the bar where makeToolBar docked it.
        if (known == std::end(Areas))
            continue;
        const Qt::ToolBarArea area = *known;
        QToolBar *next = place.next.isEmpty() ? nullptr : findToolBar(place.next);
        // The bar goes in front of next only if next is another bar docked in the same area;
        // otherwise it is appended to the end of the area.
        if (next && next != toolBar && m_mainWindow->toolBarArea(next) == area && !next->isFloating()) {
            m_mainWindow->insertToolBar(next, toolBar);
            setLineStart(toolBar, place.lineStart);
            // Inserting in front of next can change whether next starts a line, so its saved flag
            // is set again.
            setLineStart(next, place.nextLineStart);
        } else {
            m_mainWindow->addToolBar(area, toolBar);
            setLineStart(toolBar, place.lineStart);
        }
        toolBar->setVisible(place.shown);
    }
}
