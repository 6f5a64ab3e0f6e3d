/*
 * Keeps the bookmark actions in order, owns them through Qt parenting, and mirrors them into an
 * optional menu behind a shared separator. Every edit runs detachMenu, changes the list, then
 * attachMenu, so the menu is rebuilt in list order, and then marks the list dirty. dirtyChanged
 * fires only when the flag flips. Each action's triggered signal comes back out as activated.
 */
#include "bookmark-list.h"

#include <QAction>
#include <QMenu>

BookmarkList::BookmarkList(QObject *parent) : QObject(parent), m_separator(new QAction(this))
{
    m_separator->setSeparator(true);
}

BookmarkList::~BookmarkList()
{
    clear();
}

QAction *BookmarkList::action(int index)
{
    return index >= 0 && index < m_actions.size() ? m_actions.at(index) : nullptr;
}

const QAction *BookmarkList::action(int index) const
{
    return index >= 0 && index < m_actions.size() ? m_actions.at(index) : nullptr;
}

void BookmarkList::addAction(QAction *action, int index)
{
    // Parenting the action to the list makes the list delete it later; takeAction undoes both this
    // and the connection, and hands ownership back to the caller.
    action->setParent(this);
    connect(action, &QAction::triggered, this, &BookmarkList::onActivated);
    if (index < 0 || index > m_actions.size())
        index = m_actions.size();
    // Rebuilt around the change, so the menu keeps the list's order and
    // shows its separator only while there are bookmarks.
    detachMenu();
    m_actions.insert(index, action);
    attachMenu();
    setDirty();
}

QAction *BookmarkList::takeAction(int index)
{
    // Out of range gives null, which removeAction then deletes as a no-op.
    if (index < 0 || index >= m_actions.size())
        return nullptr;
    detachMenu();
    QAction *action = m_actions.takeAt(index);
    attachMenu();
    disconnect(action, &QAction::triggered, this, &BookmarkList::onActivated);
    action->setParent(nullptr);
    setDirty();
    return action;
}

void BookmarkList::removeAction(int index)
{
    delete takeAction(index);
}

void BookmarkList::moveAction(int from, int to)
{
    if (from < 0 || from >= m_actions.size() || to < 0 || to > m_actions.size() || from == to)
        return;
    detachMenu();
    QAction *action = m_actions.takeAt(from);
    // to is the item's final index. After takeAt the list is one shorter, so qMin turns to == size
    // into the end: with 3 items, moveAction(0, 3) takes item 0 and inserts it at 2.
    m_actions.insert(qMin(to, m_actions.size()), action);
    attachMenu();
    setDirty();
}

void BookmarkList::clear()
{
    detachMenu();
    // The list is emptied before the actions are deleted, so m_actions holds no deleted pointer
    // while qDeleteAll runs.
    const QList<QAction *> actions = m_actions;
    m_actions.clear();
    qDeleteAll(actions);
    attachMenu();
    setDirty();
}

void BookmarkList::setDirty()
{
    if (m_dirty)
        return;
    m_dirty = true;
    emit dirtyChanged(true);
}

void BookmarkList::setClean()
{
    if (!m_dirty)
        return;
    m_dirty = false;
    emit dirtyChanged(false);
}

void BookmarkList::setMenu(QMenu *menu)
{
    detachMenu();
    m_menu = menu;
    attachMenu();
}

void BookmarkList::detachMenu()
{
    if (!m_menu)
        return;
    m_menu->removeAction(m_separator);
    for (QAction *action : qAsConst(m_actions))
        m_menu->removeAction(action);
}

void BookmarkList::attachMenu()
{
    // With no bookmarks the separator stays out of the menu too.
    if (!m_menu || m_actions.isEmpty())
        return;
    m_menu->addAction(m_separator);
    m_menu->addActions(m_actions);
}

void BookmarkList::onActivated()
{
    if (auto *action = qobject_cast<QAction *>(sender()))
        emit activated(action);
}
