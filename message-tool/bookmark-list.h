#ifndef VZ_BOOKMARK_LIST_H
#define VZ_BOOKMARK_LIST_H

#include <QList>
#include <QObject>
#include <QPointer>
#include <QMenu>

class QAction;

// The bookmarks in memory: actions in order, each owned by the list. Its
// text is the label (empty for a separator), its data the message text.
// The list knows whether it holds changes that no file has received yet.
class BookmarkList : public QObject
{
    Q_OBJECT

public:
    explicit BookmarkList(QObject *parent = nullptr);
    ~BookmarkList() override;

    int count() const { return m_actions.size(); }
    bool isDirty() const { return m_dirty; }
    QAction *action(int index);
    const QAction *action(int index) const;

    void addAction(QAction *action, int index = -1);
    QAction *takeAction(int index);
    void removeAction(int index);
    void moveAction(int from, int to);
    void clear();

    void setDirty();
    void setClean();

    // Mirrors the bookmarks into a menu (none detaches), behind a separator.
    void setMenu(QMenu *menu);

signals:
    void activated(QAction *action);
    void dirtyChanged(bool dirty);

private slots:
    void onActivated();

private:
    void detachMenu();
    void attachMenu();

    QAction *m_separator;
    QList<QAction *> m_actions;
    QPointer<QMenu> m_menu;
    bool m_dirty = false;
};

#endif
