#ifndef VZ_TOOLBAR_MANAGER_H
#define VZ_TOOLBAR_MANAGER_H

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>

class QAction;
class QMainWindow;
class QToolBar;

// Lets the user arrange the tool bars of one main window: the window's own
// tool bars get other actions, and the user adds tool bars of their own.
// Actions are offered by category as the window registers them.
//
// A tool bar's content is a list of items, an action or a null pointer for
// a separator. Separators are owned by their tool bar and are made anew
// whenever a list is set.
//
// The state blob names tool bars and actions by their object names, so it
// survives a restart; unknown names in it are skipped.
class QtToolBarManager : public QObject
{
    Q_OBJECT
public:
    explicit QtToolBarManager(QObject *parent = nullptr);
    ~QtToolBarManager() override;

    // The window whose tool bars are edited. Its tool bars' present content
    // becomes their default.
    void setMainWindow(QMainWindow *mainWindow);
    QMainWindow *mainWindow() const;

    // Offers the action for tool bars under the category (which appears in
    // the order of first use). An action is registered once; a later call
    // for it is ignored. Destroyed actions drop out by themselves.
    void addAction(QAction *action, const QString &category);
    QStringList categories() const;
    QList<QAction *> categoryActions(const QString &category) const;
    QString actionCategory(QAction *action) const;

    // Every tool bar of the window in creation order, own ones included.
    QList<QToolBar *> toolBars() const;
    bool isOwnToolBar(QToolBar *toolBar) const;

    QList<QAction *> toolBarItems(QToolBar *toolBar) const;
    QList<QAction *> defaultToolBarItems(QToolBar *toolBar) const;
    // Actions that are neither registered nor among the tool bar's defaults
    // are left out; so is an action listed twice (after its first place).
    void setToolBarItems(QToolBar *toolBar, const QList<QAction *> &items);

    // A new own tool bar at the end of the top area, with a unique object
    // name; null without a window.
    QToolBar *createToolBar(const QString &title);
    // Own tool bars only; the window's own ones are never deleted or renamed.
    void deleteToolBar(QToolBar *toolBar);
    void renameToolBar(QToolBar *toolBar, const QString &title);

    QByteArray saveState(int version = 0) const;
    // Brings back what saveState stored: own tool bars with their titles,
    // contents and places, and the content of the window's tool bars (the
    // default where the blob has none). Another version, a damaged blob or
    // no window change nothing and return false.
    bool restoreState(const QByteArray &state, int version = 0);

private:
    struct Registered {
        QAction *action;
        QString category;
    };
    struct SavedPlace;
    struct SavedToolBar;
    struct SavedState;

    void forgetAction(QObject *action);
    void rememberDefault(QToolBar *toolBar) const;
    QList<QAction *> cleanItems(QToolBar *toolBar, const QList<QAction *> &items) const;
    QAction *findAction(QToolBar *toolBar, const QString &name) const;
    QList<QAction *> itemsByName(QToolBar *toolBar, const QStringList &names) const;
    QToolBar *findToolBar(const QString &name) const;
    QString uniqueToolBarName() const;
    QToolBar *makeToolBar(const QString &name, const QString &title);
    QList<QToolBar *> areaToolBars(Qt::ToolBarArea area) const;
    void place(QList<QPair<QToolBar *, SavedPlace>> toolBars);
    static bool readState(const QByteArray &state, int version, SavedState *out);

    QPointer<QMainWindow> m_mainWindow;
    QList<Registered> m_actions;
    QStringList m_categories;
    QList<QPointer<QToolBar>> m_ownToolBars;
    // The content each window tool bar had when it was first seen; a null
    // action with separator set stands for a separator.
    struct DefaultItem {
        QPointer<QAction> action;
        bool separator;
    };
    mutable QHash<const QObject *, QList<DefaultItem>> m_defaults;
};

#endif
