/*
 * Main window: a tab widget holds two fixed tabs, the firmware server state and a message log,
 * plus one KzProjectWidget per open project, and the menus act on whichever project is current.
 * The current project follows the selected project tab or a pool chosen in the server tab, and
 * updateActions enables the project actions and feeds the build strip from it. The firmware
 * server's message and boot signals arrive through queued connections. Settings keep the window
 * state and geometry, the recent and open project lists and the tray choice. A close remembers the
 * open projects, then asks about unsaved changes before it stores geometry and state.
 */
#include "mainwindow.h"

#include "device_view_resources.h"
#include "elide.h"
#include "fws_server.h"
#include "fws_state.h"
#include "fws_state_model.h"
#include "fws_state_widget.h"
#include "geometry.h"
#include "kz_build_widget.h"
#include "kz_project.h"
#include "kz_project_widget.h"
#include "manager_resources.h"
#include "mru_dialog.h"
#include "mtd16-editor-resources.h"
#include "saved_state.h"
#include "terminal_widget.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QIcon>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>

namespace {

const char KeyState[] = "MainWindow/State";
const char KeyGeometry[] = "MainWindow/Geometry";
const char KeyMru[] = "MainWindow/MRU";
const char KeyOpenProjects[] = "MainWindow/OpenProjects";
const char KeyRememberOpenProjects[] = "MainWindow/RememberOpenProjects";
const char KeyMinimizeToTray[] = "MainWindow/MinimizeToTray";
// Caps both the recent and the open project lists.
const int ListMaximum = 15;
// Length that project paths in the File menu are elided to.
const int MenuPathLength = 40;

// The separator of a second start's arguments.
const QChar ArgumentSeparator(0x1C);

// The escape sequence that hides a terminal's cursor.
const char HideCursor[] = "\x1b[?25l";

// Builds a resource path under :/icons/ from a file name.
QIcon icon(const char *name)
{
    return QIcon(QStringLiteral(":/icons/") + QLatin1String(name));
}

} // namespace

KzmMainWindow::KzmMainWindow(FWSServer *fws, QWidget *parent)
    : QMainWindow(parent)
    , server(fws)
{
    // Resources are registered before any widget below loads its icons from them.
    initManagerResources();
    initDeviceViewResources();
    MTD16::initEditorResources();
    setWindowTitle(QCoreApplication::applicationName());

    tabs = new QTabWidget(this);
    tabs->setTabsClosable(true);
    tabs->setMovable(true);
    tabs->setUsesScrollButtons(true);
    connect(tabs, &QTabWidget::currentChanged, this, &KzmMainWindow::currentTabChanged);
    connect(tabs, &QTabWidget::tabCloseRequested, this, &KzmMainWindow::tabCloseRequested);
    setCentralWidget(tabs);

    firmwareServerTab = new FWSStateWidget(server);
    firmwareServerTab->setWindowTitle(tr("Firmware Server"));
    firmwareServerTab->setWindowIcon(icon("i16_server_firmware.png"));
    connect(firmwareServerTab, &FWSStateWidget::poolSelected, this, &KzmMainWindow::poolSelected);
    connect(firmwareServerTab, &FWSStateWidget::closeRequest, this, &KzmMainWindow::closeRequested);
    tabs->addTab(firmwareServerTab, firmwareServerTab->windowIcon(), firmwareServerTab->windowTitle());
    // The checkable View action records whether the tab is shown; updateTabVisibility reads it.
    actFirmwareServer = new QAction(firmwareServerTab->windowTitle(), this);
    actFirmwareServer->setCheckable(true);
    actFirmwareServer->setChecked(true);
    connect(actFirmwareServer, &QAction::triggered, this, &KzmMainWindow::toggleFirmwareServer);

    messages = makeMessageWidget(this);
    messages->setWindowTitle(tr("Messages"));
    tabs->addTab(messages, messages->windowIcon(), messages->windowTitle());
    actMessages = new QAction(tr("Messages"), this);
    actMessages->setCheckable(true);
    actMessages->setChecked(true);
    connect(actMessages, &QAction::triggered, this, &KzmMainWindow::toggleMessages);

    QToolBar *toolBar = new QToolBar(tr("Actions"), this);
    toolBar->setObjectName(QStringLiteral("ActionsToolbar"));
    // The build strip sits on a toolbar whose toggle action goes into the View menu.
    buildStrip = new KzBuildWidget;
    toolBar->addWidget(buildStrip);
    toolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    addToolBar(Qt::BottomToolBarArea, toolBar);
    actToolBar = toolBar->toggleViewAction();

    // Actions must exist before createMenus adds them, and actRememberOpenProjects is used further
    // down.
    createActions();
    createMenus();

    // QOverload picks one of the message overloads on each side. Queued connections deliver each
    // message through this window's event loop.
    connect(server, QOverload<Mac, QString, bool>::of(&FWSServer::message), this,
            QOverload<Mac, const QString &, bool>::of(&KzmMainWindow::appendMessage), Qt::QueuedConnection);
    connect(server, QOverload<IPv4, QString, bool>::of(&FWSServer::message), this,
            QOverload<IPv4, const QString &, bool>::of(&KzmMainWindow::appendMessage), Qt::QueuedConnection);
    connect(server, QOverload<QString>::of(&FWSServer::message), this,
            QOverload<const QString &>::of(&KzmMainWindow::appendMessage), Qt::QueuedConnection);
    connect(server, &FWSServer::deviceBooting, this, &KzmMainWindow::deviceBooting, Qt::QueuedConnection);
    setAcceptDrops(true);

    QSettings settings;
    // restoreState uses version 0, the same version closeEvent saves with; the saved geometry is
    // applied after the first-start placement.
    restoreState(Tools::checkedState(settings, QLatin1String(KeyState)), 0);
    Tools::placeFirstStart(this, sizeHint());
    Tools::restoreWidgetGeometry(this, settings.value(QLatin1String(KeyGeometry)).toByteArray());
    messages->reset(-1, -1);
    // The reset shows the cursor again; a log has none, as in the build logs.
    messages->input(HideCursor);

    recentProjects.setMaximumCount(ListMaximum);
    recentProjects.setSettingsPath(QLatin1String(KeyMru));
    recentProjects.restoreFromSettings();
    openProjects.setMaximumCount(ListMaximum);
    openProjects.setSettingsPath(QLatin1String(KeyOpenProjects));
    openProjects.restoreFromSettings();

    // Defaults to on when the setting was never written.
    actRememberOpenProjects->setChecked(settings.value(QLatin1String(KeyRememberOpenProjects), true).toBool());
    updateActions();

    // actMinimizeToTray is only created when a system tray is available.
    if (actMinimizeToTray) {
        toggleMinimizeToTray(actMinimizeToTray->isChecked());
        // A window that comes back minimized goes straight to the tray.
        if (isMinimized() && actMinimizeToTray->isChecked())
            hide();
    }

    server->start();
    if (actRememberOpenProjects->isChecked())
        restoreOpenProjects();
    // The zero-delay timer runs layoutMain once the event loop runs, after construction is done.
    QTimer::singleShot(0, this, &KzmMainWindow::layoutMain);
}

KzmMainWindow::~KzmMainWindow()
{
    // The fixed tabs may be out of the tab widget; they go with the window.
    delete firmwareServerTab;
}

// Static, so project tabs make their device logs the same way.
TerminalWidget *KzmMainWindow::makeMessageWidget(QWidget *parent)
{
    auto *view = new TerminalWidget(parent);
    initMessageWidget(view);
    return view;
}

void KzmMainWindow::initMessageWidget(TerminalWidget *view)
{
    initManagerResources();
    view->setBlinkingCursor(false);
    view->setUtf8Mode(false);
    view->setEightBitMode(false);
    view->setJumpScroll(true);
    // New output does not pull the view to the bottom, but a key press does.
    view->setJumpToBottomOnOutput(false);
    view->setJumpToBottomOnKeyPress(true);
    view->setWindowIcon(QIcon(QStringLiteral(":/icons/i16_log.png")));
    view->input(HideCursor);
    view->setWhiteOnBlackPalette();

    // A shortcut of a hidden view does not fire, so the keys act on the
    // log of the tab that is shown.
    auto *separator = new QShortcut(QKeySequence(Qt::Key_F7), view, nullptr, nullptr, Qt::WindowShortcut);
    // F7 calls printline and F8 resets the view, each on the log the shortcut belongs to.
    connect(separator, &QShortcut::activated, view, [view] { view->printline(); });
    auto *reset = new QShortcut(QKeySequence(Qt::Key_F8), view, nullptr, nullptr, Qt::WindowShortcut);
    connect(reset, &QShortcut::activated, view, [view] { view->reset(); });
}

void KzmMainWindow::createActions()
{
    // A null icon name or an empty key sequence leaves that part unset.
    auto make = [this](const QString &text, const char *iconName, const QKeySequence &keys = QKeySequence()) {
        auto *action = new QAction(text, this);
        if (iconName)
            action->setIcon(icon(iconName));
        if (!keys.isEmpty())
            action->setShortcut(keys);
        return action;
    };
    // Shortcut texts pass through tr, so a translation can change them.
    actNewProject = make(tr("New project..."), "i16_application_add.png", QKeySequence(tr("Ctrl+N")));
    connect(actNewProject, &QAction::triggered, this, QOverload<>::of(&KzmMainWindow::newProject));
    actOpenProject = make(tr("Open project..."), "i16_folder_open.png", QKeySequence(tr("Ctrl+O")));
    connect(actOpenProject, &QAction::triggered, this, QOverload<>::of(&KzmMainWindow::openProject));
    actCloseProject = make(tr("Close project"), "i16_application_close.png");
    connect(actCloseProject, &QAction::triggered, this, QOverload<>::of(&KzmMainWindow::closeProject));
    actRememberOpenProjects = make(tr("Remember open projects"), nullptr);
    actRememberOpenProjects->setCheckable(true);
    connect(actRememberOpenProjects, &QAction::triggered, this, &KzmMainWindow::saveRememberOpenProjects);
    actInstallSdk = make(tr("Install SDK..."), "i16_package_add.png");
    connect(actInstallSdk, &QAction::triggered, this, QOverload<>::of(&KzmMainWindow::installSDK));
    actEditMru = make(tr("Edit..."), "i16_edit.png");
    connect(actEditMru, &QAction::triggered, this, &KzmMainWindow::editMRU);
    actExit = make(tr("E&xit"), "i16_exit.png", QKeySequence(tr("Ctrl+Q")));
    connect(actExit, &QAction::triggered, this, &QWidget::close);
    actBuild = make(tr("&Build"), "i16_application_go.png", QKeySequence(tr("F5")));
    connect(actBuild, &QAction::triggered, this, &KzmMainWindow::buildProject);
    actProperties = make(tr("&Properties"), "i16_application_edit.png");
    connect(actProperties, &QAction::triggered, this, &KzmMainWindow::propertiesProject);
    actTagEditor = make(tr("Message &tag editor"), "i16_table_edit.png", QKeySequence(tr("Ctrl+T")));
    connect(actTagEditor, &QAction::triggered, this, &KzmMainWindow::editMtd16);
    // kzmgr ships no picture for the key generator.
    actSslKeyGenerator = make(tr("SSL Key Generator"), nullptr);
    connect(actSslKeyGenerator, &QAction::triggered, this, &KzmMainWindow::generateSslKey);
    actRunLinguist = make(tr("Run Qt &Linguist"), "i16_linguist.png");
    connect(actRunLinguist, &QAction::triggered, this, &KzmMainWindow::runLinguist);
    actClearObsolete = make(tr("Clear &obsolete"), "i16_language_clear.png");
    actClearObsolete->setToolTip(tr("Removes unused entries"));
    connect(actClearObsolete, &QAction::triggered, this, &KzmMainWindow::clearObsolete);
    actViewDoc = make(tr("View SDK Documentation"), "i16_help.png", QKeySequence(Qt::Key_F1));
    connect(actViewDoc, &QAction::triggered, this, &KzmMainWindow::viewDoc);
    actAbout = make(tr("About Vantrel Manager"), "i16_information.png");
    connect(actAbout, &QAction::triggered, this, &KzmMainWindow::about);

    // Elsewhere actMinimizeToTray is never created, and each later use checks it first.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        actMinimizeToTray = make(tr("Minimize to tray"), nullptr);
        actMinimizeToTray->setCheckable(true);
        actMinimizeToTray->setChecked(QSettings().value(QLatin1String(KeyMinimizeToTray), false).toBool());
        // The connect comes after setChecked, so the saved value does not fire it here; the
        // constructor applies it by hand. toggled also reacts when the check is changed from code.
        connect(actMinimizeToTray, &QAction::toggled, this, &KzmMainWindow::toggleMinimizeToTray);
    }
}

void KzmMainWindow::createMenus()
{
    fileMenu = menuBar()->addMenu(tr("&File"));
    // The File menu is rebuilt every time it opens, so it lists the current recent projects.
    connect(fileMenu, &QMenu::aboutToShow, this, &KzmMainWindow::updateFileMenu);
    updateFileMenu();

    projectMenu = menuBar()->addMenu(tr("&Project"));
    projectMenu->addAction(actBuild);
    projectMenu->addAction(actProperties);
    projectMenu->addAction(actTagEditor);
    projectMenu->addAction(actCloseProject);
    projectMenu->addSeparator();
    projectMenu->addAction(actSslKeyGenerator);

    translationMenu = menuBar()->addMenu(tr("&Translation"));
    connect(translationMenu, &QMenu::aboutToShow, this, &KzmMainWindow::updateTranslationMenu);
    updateTranslationMenu();

    viewMenu = menuBar()->addMenu(tr("&View"));
    viewMenu->addAction(actFirmwareServer);
    viewMenu->addAction(actMessages);
    viewMenu->addAction(actToolBar);
    if (actMinimizeToTray) {
        viewMenu->addSeparator();
        viewMenu->addAction(actMinimizeToTray);
    }

    // The firmware server tab's own menu.
    menuBar()->addMenu(firmwareServerTab->menu);

    helpMenu = menuBar()->addMenu(tr("&Help"));
    helpMenu->addAction(actViewDoc);
    helpMenu->addAction(actAbout);
}

void KzmMainWindow::updateFileMenu()
{
    fileMenu->clear();
    fileMenu->addAction(actNewProject);
    fileMenu->addAction(actOpenProject);
    fileMenu->addAction(actCloseProject);
    fileMenu->addSeparator();
    fileMenu->addAction(actInstallSdk);
    if (!recentProjects.isEmpty()) {
        fileMenu->addSeparator();
        for (int i = 0; i < recentProjects.size(); ++i) {
            const QString &path = recentProjects.at(i);
            QString text = QDir::toNativeSeparators(Tools::elideFileName(path, MenuPathLength));
            // Only the first nine entries get an accelerator: i = 0 gives "&1 path" and so on up
            // to "&9"; later entries show the path alone.
            if (i < 9)
                text = QStringLiteral("&%1 ").arg(i + 1) + text;
            QAction *entry = fileMenu->addAction(text);
            // The full path is stored as a property for openMRU, because the text is elided.
            entry->setProperty("ProjectFileName", path);
            connect(entry, &QAction::triggered, this, &KzmMainWindow::openMRU);
        }
    }
    fileMenu->addAction(actEditMru);
    fileMenu->addSeparator();
    fileMenu->addAction(actRememberOpenProjects);
    fileMenu->addSeparator();
    fileMenu->addAction(actExit);
}

KzProjectWidget *KzmMainWindow::projectWidgetAt(int index) const
{
    // Null for the fixed tabs, which are not KzProjectWidgets.
    return qobject_cast<KzProjectWidget *>(tabs->widget(index));
}

void KzmMainWindow::updateTranslationMenu()
{
    translationMenu->clear();
    // Only the current project's tab adds its actions, and translateActions makes a fresh set each
    // time the menu opens.
    for (KzProjectWidget *tab : qAsConst(projectTabs)) {
        if (!current || tab->project() != current)
            continue;
        const QList<QAction *> actions = tab->translateActions();
        if (!actions.isEmpty()) {
            translationMenu->addActions(actions);
            translationMenu->addSeparator();
        }
        break;
    }
    translationMenu->addAction(actRunLinguist);
    translationMenu->addSeparator();
    translationMenu->addAction(actClearObsolete);
}

void KzmMainWindow::updateActions()
{
    // With no current project every project action is disabled; the && keeps spec() from being
    // called on null.
    const bool hasProject = current != nullptr;
    actCloseProject->setEnabled(hasProject);
    actBuild->setEnabled(hasProject);
    actProperties->setEnabled(hasProject);
    actTagEditor->setEnabled(hasProject && current->spec().mtd16Enabled());
    actClearObsolete->setEnabled(hasProject && current->spec().lupdateEnabled());
    buildStrip->setProject(current);
}

void KzmMainWindow::setCurrentProject(KzProject *project)
{
    // Setting the same project again does nothing, so the actions and build strip are not updated
    // again.
    if (project == current)
        return;
    current = project;
    updateActions();
}

void KzmMainWindow::currentTabChanged(int index)
{
    // A fixed tab leaves the current project as it is.
    if (KzProjectWidget *tab = projectWidgetAt(index))
        setCurrentProject(tab->project());
}

void KzmMainWindow::tabCloseRequested(int index)
{
    // A project tab is closed through closeProject; a fixed tab is only hidden, by unchecking its
    // View action.
    if (KzProjectWidget *tab = projectWidgetAt(index)) {
        closeProject(tab);
        return;
    }
    QWidget *page = tabs->widget(index);
    if (page == firmwareServerTab)
        actFirmwareServer->setChecked(false);
    else if (page == messages)
        actMessages->setChecked(false);
    else
        return;
    updateTabVisibility();
}

void KzmMainWindow::poolSelected(FWSPoolItem *pool)
{
    // A pool of no project (or none at all) leaves the current project.
    if (auto *project = dynamic_cast<KzProject *>(pool ? pool->project() : nullptr))
        setCurrentProject(project);
}

void KzmMainWindow::updateTabVisibility()
{
    // Both fixed tabs are taken out and put back at index 0. Inserting Messages first and the
    // server tab second leaves the server tab first and Messages after it.
    for (QWidget *fixed : {static_cast<QWidget *>(firmwareServerTab), static_cast<QWidget *>(messages)}) {
        const int at = tabs->indexOf(fixed);
        if (at >= 0)
            tabs->removeTab(at);
    }
    if (actMessages->isChecked())
        tabs->insertTab(0, messages, messages->windowIcon(), messages->windowTitle());
    if (actFirmwareServer->isChecked())
        tabs->insertTab(0, firmwareServerTab, firmwareServerTab->windowIcon(), firmwareServerTab->windowTitle());
}

void KzmMainWindow::toggleFirmwareServer()
{
    updateTabVisibility();
    // Turning the tab on also brings it to the front.
    if (actFirmwareServer->isChecked())
        tabs->setCurrentWidget(firmwareServerTab);
}

void KzmMainWindow::toggleMessages()
{
    updateTabVisibility();
    if (actMessages->isChecked())
        tabs->setCurrentWidget(messages);
}

// Making the tab current and switching straight back forces its layout while the selection stays
// as it was; a tab that is not in the widget is skipped.
void KzmMainWindow::layoutTab(QWidget *tab)
{
    if (!tab || tabs->indexOf(tab) < 0)
        return;
    const int before = tabs->currentIndex();
    tabs->setCurrentWidget(tab);
    tabs->setCurrentIndex(before);
}

void KzmMainWindow::layoutMain()
{
    layoutTab(messages);
}

void KzmMainWindow::layoutProject()
{
    // sender() is the project widget that emitted layoutProject; a direct call gives null, which
    // layoutTab ignores.
    layoutTab(qobject_cast<KzProjectWidget *>(sender()));
}

void KzmMainWindow::appendMessage(const QString &str)
{
    if (!messages)
        return;
    messages->input(str);
    messages->input(QStringLiteral("\r\n"));
}

void KzmMainWindow::messageReceived(const QString &message)
{
    // Empty arguments are kept, so an empty field still holds its place in the list passed to
    // processCommand.
    processCommand(message.split(ArgumentSeparator, Qt::KeepEmptyParts));
}

void KzmMainWindow::showMe()
{
    // Together these bring the window back from hidden or minimized and put it in front.
    show();
    showNormal();
    raise();
    activateWindow();
}

void KzmMainWindow::about()
{
    QMessageBox::about(
        this, windowTitle(),
        tr("<h3>Vantrel Manager %1</h3>"
           "<p>A development tool for the Vantrel Z7 controller series: projects, builds, "
           "and the firmware server for devices that boot over the network.</p>"
           "<p>Its icons were drawn for this program. Its secure connections use the "
           "OpenSSL toolkit (https://www.openssl.org/).</p>")
            .arg(QCoreApplication::applicationVersion()));
}

void KzmMainWindow::saveRememberOpenProjects()
{
    // The choice is stored as soon as it is toggled, not on close.
    QSettings().setValue(QLatin1String(KeyRememberOpenProjects), actRememberOpenProjects->isChecked());
}

void KzmMainWindow::rememberOpenProjects()
{
    // The list is rebuilt in the order of the server's pools, not of the tabs; a project with no
    // pool in the server state is not remembered, and an empty list is saved as well.
    openProjects.clear();
    const FWSState *state = server->model()->state();
    for (int i = 0; i < state->poolCount(); ++i) {
        FWSPoolItem *pool = state->pool(i);
        for (KzProjectWidget *tab : qAsConst(projectTabs)) {
            if (tab->project() && tab->project()->pool() == pool)
                openProjects.append(tab->project()->projectFileName());
        }
    }
    openProjects.saveToSettings();
}

// Saves every project and retries any dirty pool; returns false after one warning that lists every
// file that failed.
bool KzmMainWindow::saveAll()
{
    QStringList failed;
    for (KzProjectWidget *tab : qAsConst(projectTabs)) {
        KzProject *project = tab->project();
        if (!project)
            continue;
        // A failed project save does not stop the pool save; all failures are collected for that
        // one warning.
        if (!project->saveProject())
            failed << QDir::toNativeSeparators(project->projectFileName());
        // A pool whose last save failed is still dirty: try once more.
        if (FWSPoolItem *pool = project->pool()) {
            if (pool->isDirty()) {
                project->savePool();
                if (pool->isDirty())
                    failed << QDir::toNativeSeparators(pool->stateFile());
            }
        }
    }
    if (failed.isEmpty())
        return true;
    QMessageBox::warning(this, windowTitle(),
                         tr("These files could not be saved; the build logs of their projects say why:\n%1")
                             .arg(failed.join(QLatin1Char('\n'))));
    return false;
}

void KzmMainWindow::closeEvent(QCloseEvent *event)
{
    // Open projects are remembered before the question, so they are stored even if the close is
    // then cancelled.
    rememberOpenProjects();
    bool unsaved = false;
    for (KzProjectWidget *tab : qAsConst(projectTabs)) {
        // A pool write still waiting is made now; only one that fails asks.
        if (tab->project())
            tab->project()->savePendingPool();
        // The short-circuit only skips later isDirty checks; each pending pool write has already
        // been flushed above.
        unsaved = unsaved || (tab->project() && tab->project()->isDirty());
    }
    if (unsaved) {
        const QMessageBox::StandardButton answer =
            QMessageBox::question(this, windowTitle(), tr("There are unsaved changes. What do you want to do?"),
                                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Save) {
            // If any save fails the window stays open; saveAll has already named the files.
            if (!saveAll()) {
                event->ignore();
                return;
            }
        } else if (answer != QMessageBox::Discard) {
            event->ignore();
            return;
        }
    }
    // Reached only when nothing is unsaved or the user saved or discarded; the state is stored
    // with version 0 to match restoreState.
    QSettings settings;
    settings.setValue(QLatin1String(KeyGeometry), Tools::saveWidgetGeometry(this));
    Tools::storeCheckedState(settings, QLatin1String(KeyState), saveState(0));
    QMainWindow::closeEvent(event);
}

void KzmMainWindow::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    // With a tray icon, minimizing hides the window; the zero timer runs the hide after the
    // minimize has been handled.
    if (trayIcon && isMinimized())
        QTimer::singleShot(0, this, &QWidget::hide);
}

void KzmMainWindow::toggleMinimizeToTray(bool on)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // The choice is stored at once, even when the icon already matches it.
    QSettings().setValue(QLatin1String(KeyMinimizeToTray), on);
    if (on && !trayIcon) {
        trayIcon = new QSystemTrayIcon(windowIcon(), this);
        trayIcon->setToolTip(windowTitle());
        connect(trayIcon, &QSystemTrayIcon::activated, this, &KzmMainWindow::systemTrayActivated);
        trayMenu = new QMenu(this);
        connect(trayMenu, &QMenu::aboutToShow, this, &KzmMainWindow::updateTrayMenu);
        updateTrayMenu();
        trayIcon->setContextMenu(trayMenu);
        trayIcon->show();
    } else if (!on && trayIcon) {
        // The menu's parent is the window, not the icon, so it is deleted separately.
        delete trayIcon;
        trayIcon = nullptr;
        delete trayMenu;
        trayMenu = nullptr;
    }
}

void KzmMainWindow::systemTrayActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Only a plain click toggles the window; other activations are ignored.
    if (reason != QSystemTrayIcon::Trigger)
        return;
    if (isVisible())
        hide();
    else
        showMe();
}

void KzmMainWindow::updateTrayMenu()
{
    if (!trayMenu)
        return;
    trayMenu->clear();
    bool any = false;
    for (KzProjectWidget *tab : qAsConst(projectTabs)) {
        KzProject *project = tab->project();
        // Projects without a name get no entry. Each entry is connected to its own project, so it
        // builds that project rather than the current one.
        if (!project || project->spec().name.isEmpty())
            continue;
        QAction *build = trayMenu->addAction(actBuild->icon(), tr("Build %1").arg(project->spec().name));
        connect(build, &QAction::triggered, project, &KzProject::buildProject);
        any = true;
    }
    // Exit always comes last, after a separator when there are any build entries.
    if (any)
        trayMenu->addSeparator();
    trayMenu->addAction(actExit);
}
