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
class KeygenDialog;
class KzBuildWidget;
class KzProject;
class KzProjectWidget;
class MRUDialog;
class ProjectSpec;
class QAction;
class QMimeData;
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
    void viewDoc();

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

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

    // Open projects (mainwindow_projects.cpp).
    KzProject *openProject();
    KzProject *openProject(const QString &path);
    void closeProject();
    void closeProject(KzProject *project);
    void closeProject(KzProjectWidget *tab);
    void buildProject();
    void deviceBooting(IPv4 peer);
    void closeRequested(FWSPoolItem *pool);
    void openMRU();
    void mruItemRemoved(const QString &path);

    // Project commands and tools (mainwindow_commands.cpp).
    KzProject *newProject();
    KzProject *newProject(const ProjectSpec &spec);
    void editMRU();
    void mruChanged();
    void mruSwitchTo(const QString &path);
    void propertiesProject();
    void editMtd16();
    void clearObsolete();
    void runLinguist();
    void generateSslKey();
    void installSDK();
    bool installSDK(const QString &path);

private:
    void createActions();
    void createMenus();
    void layoutTab(QWidget *tab);
    KzProjectWidget *projectWidgetAt(int index) const;
    // Saves every project with unsaved changes and every pool left dirty;
    // false, after a warning that names each file, when a write failed.
    bool saveAll();
    void rememberOpenProjects();
    void restoreOpenProjects();
    // Shows a new project's tab, made before the load so that its build log
    // has the load's notes.
    void addProjectWidget(KzProjectWidget *tab, KzProject *project);
    KzProjectWidget *findProjectWidget(KzProject *project) const;
    KzProjectWidget *findProjectWidgetByFilename(const QString &path) const;
    KzProject *findProjectByName(const QString &name) const;
    KzProjectWidget *findProjectWidgetForPeer(IPv4 peer) const;
    // The local file of the first dragged URL; empty when there is none.
    static QString filenameFromMimeData(const QMimeData *data);
    void error(const QString &text);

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
    QPointer<KeygenDialog> keygenDialog;
};

#endif
