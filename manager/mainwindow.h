#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include "filelist.h"
#include "ipv4.h"
#include "mac.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QSystemTrayIcon>

class FWSPoolItem;
class FWSServer;
class FWSStateWidget;
class KzBuildWidget;
class KzProject;
class KzProjectWidget;
class MRUDialog;
class QAction;
class QMenu;
class QTabWidget;
class TerminalWidget;

// kzmgr's main window: the tabs "Firmware Server" and "Messages" and one
// tab per open project, the actions and menus, the tool bar with the build
// strip, and the tray icon while minimise-to-tray is on.
class KzmMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit KzmMainWindow(FWSServer *server, QWidget *parent = nullptr);
    ~KzmMainWindow() override;

    // A message log: a terminal view with the parent, set up as below.
    static TerminalWidget *makeMessageWidget(QWidget *parent);
    // The one set-up of every message log of kzmgr: no blinking cursor or
    // 8-bit input, jump scroll, the log's icon, the cursor hidden, light
    // text on black, and F7 (separator line) and F8 (reset) on the log of
    // the visible tab.
    static void initMessageWidget(TerminalWidget *view);

    KzProject *currentProject() const { return current; }
    void setCurrentProject(KzProject *project);

public slots:
    void appendMessage(IPv4 peer, const QString &str, bool inbound);
    void appendMessage(Mac peer, const QString &str, bool inbound);
    void appendMessage(const QString &str);
    void about();
    void messageReceived(const QString &message);
    void processCommand(const QStringList &args);
    void showMe();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private slots:
    void currentTabChanged(int index);
    void tabCloseRequested(int index);
    void poolSelected(FWSPoolItem *pool);
    void toggleFirmwareServer();
    void toggleMessages();
    void updateTabVisibility();
    void layoutMain();
    void layoutProject();
    void updateActions();
    void updateFileMenu();
    void updateTranslationMenu();
    void updateTrayMenu();
    void saveRememberOpenProjects();
    void toggleMinimizeToTray(bool on);
    void systemTrayActivated(QSystemTrayIcon::ActivationReason reason);

private:
    void createActions();
    void createMenus();
    void layoutTab(QWidget *tab);
    KzProjectWidget *projectWidgetAt(int index) const;
    // Saves every project with unsaved changes and every pool left dirty;
    // false, after a warning that names each file, when a write failed.
    bool saveAll();
    void rememberOpenProjects();

    FWSServer *server;
    QTabWidget *tabs;
    FWSStateWidget *firmwareServerTab;
    TerminalWidget *messages;
    KzBuildWidget *buildStrip;
    QSet<KzProjectWidget *> projectTabs;
    KzProject *current = nullptr;
    FileList recentProjects;
    FileList openProjects;

    QAction *actFirmwareServer;
    QAction *actMessages;
    QAction *actToolBar;
    QAction *actNewProject;
    QAction *actOpenProject;
    QAction *actCloseProject;
    QAction *actRememberOpenProjects;
    QAction *actInstallSdk;
    QAction *actEditMru;
    QAction *actExit;
    QAction *actBuild;
    QAction *actProperties;
    QAction *actTagEditor;
    QAction *actSslKeyGenerator;
    QAction *actRunLinguist;
    QAction *actClearObsolete;
    QAction *actViewDoc;
    QAction *actAbout;
    QAction *actMinimizeToTray = nullptr;

    QMenu *fileMenu;
    QMenu *projectMenu;
    QMenu *translationMenu;
    QMenu *viewMenu;
    QMenu *helpMenu;

    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayMenu = nullptr;
    QPointer<MRUDialog> mruDialog;
};

#endif
