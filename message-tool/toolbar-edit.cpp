/*
 * Keeps a working copy of a QtToolBarManager's tool bars, one Bar per tool bar with its title,
 * item list and ownership flag, so that edits never touch the window directly. An existing tool
 * bar that is removed waits in m_removed, and a new one has a null pointer with isNew set. apply
 * deletes the waiting bars, creates the new ones, and pushes titles and items through the manager.
 * It then reads the items back. reload drops every pending edit.
 */
#include "toolbar-edit.h"

#include "toolbar-manager.h"

#include <QToolBar>

ToolBarEdit::ToolBarEdit(QtToolBarManager *manager) : m_manager(manager)
{
    reload();
}

void ToolBarEdit::reload()
{
    // Both lists are cleared, so a reload also forgets pending removals and new bars that were
    // never applied.
    m_bars.clear();
    m_removed.clear();
    if (!m_manager)
        return;
    for (QToolBar *toolBar : m_manager->toolBars())
        m_bars.append({ toolBar, toolBar->windowTitle(), m_manager->toolBarItems(toolBar),
                        m_manager->isOwnToolBar(toolBar), false });
}

int ToolBarEdit::addToolBar(const QString &title)
{
    if (!m_manager || !m_manager->mainWindow())
        return -1;
    // A new bar has no QToolBar yet and is marked as own and new; apply creates it.
    m_bars.append({ nullptr, title, {}, true, true });
    return m_bars.size() - 1;
}

bool ToolBarEdit::removeToolBar(int index)
{
    if (!validBar(index) || !m_bars.at(index).own)
        return false;
    // A bar that is still new has a null pointer and is simply dropped; an existing one waits in
    // m_removed until apply deletes it.
    if (m_bars.at(index).toolBar)
        m_removed.append(m_bars.at(index).toolBar);
    m_bars.removeAt(index);
    return true;
}

bool ToolBarEdit::renameToolBar(int index, const QString &title)
{
    if (!validBar(index) || !m_bars.at(index).own)
        return false;
    m_bars[index].title = title;
    return true;
}

bool ToolBarEdit::canInsert(int index, QAction *action) const
{
    // A null action is a separator and may appear any number of times; a real action may appear
    // once per bar.
    return validBar(index) && (!action || !m_bars.at(index).items.contains(action));
}

bool ToolBarEdit::insertItem(int index, int position, QAction *action)
{
    if (!canInsert(index, action) || position < 0 || position > m_bars.at(index).items.size())
        return false;
    m_bars[index].items.insert(position, action);
    return true;
}

bool ToolBarEdit::removeItem(int index, int position)
{
    if (!validBar(index) || position < 0 || position >= m_bars.at(index).items.size())
        return false;
    m_bars[index].items.removeAt(position);
    return true;
}

bool ToolBarEdit::moveItem(int index, int from, int to)
{
    if (!validBar(index))
        return false;
    const int size = m_bars.at(index).items.size();
    // to must also be an existing index, because move places the item at that position in the same
    // list.
    if (from < 0 || from >= size || to < 0 || to >= size)
        return false;
    m_bars[index].items.move(from, to);
    return true;
}

bool ToolBarEdit::canRestoreDefault(int index) const
{
    if (!validBar(index) || m_bars.at(index).own)
        return false;
    // Only window bars have defaults, and a restore is offered only when the current items differ
    // from them.
    return m_bars.at(index).items != m_manager->defaultToolBarItems(m_bars.at(index).toolBar);
}

bool ToolBarEdit::restoreDefault(int index)
{
    if (!canRestoreDefault(index))
        return false;
    m_bars[index].items = m_manager->defaultToolBarItems(m_bars.at(index).toolBar);
    return true;
}

bool ToolBarEdit::isModified() const
{
    // A removal counts only while its tool bar still exists; one destroyed in the meantime changes
    // nothing.
    for (const QPointer<QToolBar> &toolBar : m_removed)
        if (toolBar)
            return true;
    for (const Bar &bar : m_bars) {
        if (bar.isNew)
            return true;
        if (!bar.toolBar)
            continue;
        // Titles are compared only for own bars, since the manager never renames the window's
        // bars.
        if ((bar.own && bar.title != bar.toolBar->windowTitle())
            || bar.items != m_manager->toolBarItems(bar.toolBar))
            return true;
    }
    return false;
}

bool ToolBarEdit::apply()
{
    if (!m_manager || !isModified())
        return false;
    for (const QPointer<QToolBar> &toolBar : m_removed)
        m_manager->deleteToolBar(toolBar);
    m_removed.clear();
    for (Bar &bar : m_bars) {
        if (bar.isNew) {
            // createToolBar returns null without a window, and such a bar is then skipped below.
            bar.toolBar = m_manager->createToolBar(bar.title);
            bar.isNew = false;
        }
        if (!bar.toolBar)
            continue;
        if (bar.own)
            m_manager->renameToolBar(bar.toolBar, bar.title);
        m_manager->setToolBarItems(bar.toolBar, bar.items);
    }
    // The window may have left out what it does not take.
    for (Bar &bar : m_bars)
        if (bar.toolBar)
            bar.items = m_manager->toolBarItems(bar.toolBar);
    return true;
}
