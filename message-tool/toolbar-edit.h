#ifndef VZ_TOOLBAR_EDIT_H
#define VZ_TOOLBAR_EDIT_H

#include <QList>
#include <QPointer>
#include <QString>

class QAction;
class QToolBar;
class QtToolBarManager;

// The tool bars of a manager's window as the customising dialog edits them:
// a working copy that touches the window only when applied. Items are
// actions, or null for a separator. Only own tool bars are made, renamed
// and removed; every tool bar takes any registered action once.
class ToolBarEdit
{
public:
    struct Bar {
        QPointer<QToolBar> toolBar; // null until a new one is applied
        QString title;
        QList<QAction *> items;
        bool own;
        bool isNew; // made in this edit and not applied yet
    };

    explicit ToolBarEdit(QtToolBarManager *manager = nullptr);

    // Starts over from the window as it is now.
    void reload();
    QtToolBarManager *manager() const { return m_manager; }

    int count() const { return m_bars.size(); }
    const Bar &bar(int index) const { return m_bars.at(index); }

    // Return the new tool bar's index, or -1.
    int addToolBar(const QString &title);
    bool removeToolBar(int index);
    bool renameToolBar(int index, const QString &title);

    // A separator goes anywhere; an action only where it is not yet.
    bool canInsert(int index, QAction *action) const;
    bool insertItem(int index, int position, QAction *action);
    bool removeItem(int index, int position);
    bool moveItem(int index, int from, int to);

    // A window tool bar whose items differ from the ones it came with.
    bool canRestoreDefault(int index) const;
    bool restoreDefault(int index);

    bool isModified() const;
    // Carries the edit over to the window; true when that changed anything.
    bool apply();

private:
    bool validBar(int index) const { return index >= 0 && index < m_bars.size(); }

    QtToolBarManager *m_manager;
    QList<Bar> m_bars;
    QList<QPointer<QToolBar>> m_removed;
};

#endif
