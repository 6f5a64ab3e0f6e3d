// KzmMainWindow and its open projects: opening and closing them, their tabs,
// the open-project list, the command line of a start, dropped files, and the
// firmware server's lines and boot notices on their way to a project.
#include "mainwindow.h"

#include "allfiles.h"
#include "fileext.h"
#include "lastpath.h"
#include "fws_server.h"
#include "fws_state.h"
#include "fws_state_model.h"
#include "fws_state_widget.h"
#include "kz_project.h"
#include "kz_project_widget.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>

namespace {

// One settings key, shared by lastPath and rememberPath, so the open dialog starts in the folder
// of the last project chosen.
const char KeyLastProject[] = "MainWindow/LastProject";

// Null for no pool and for a pool whose project is not a KzProject.
KzProject *projectOf(const FWSPoolItem *pool)
{
    return pool ? dynamic_cast<KzProject *>(pool->project()) : nullptr;
}

// An empty path is rejected without asking the file system.
bool exists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

KzProject *KzmMainWindow::openProject()
{
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Open project"), Tools::lastPath(QLatin1String(KeyLastProject)),
        tr("Vantrel Projects") + QStringLiteral(" (*.kzp);;") + Tools::allFilesFilter());
    // A cancelled dialog returns nullptr and leaves the remembered folder as it was.
    if (path.isEmpty())
        return nullptr;
    Tools::rememberPath(QLatin1String(KeyLastProject), path);
    return openProject(path);
}

KzProject *KzmMainWindow::openProject(const QString &path)
{
    // A project already open is not loaded twice: its tab is brought forward and its project
    // returned.
    if (KzProjectWidget *tab = findProjectWidgetByFilename(path)) {
        tabs->setCurrentWidget(tab);
        return tab->project();
    }

    // Ok keeps the entry of the recent list, Discard drops it.
    auto warn = [this, &path](const QString &text) {
        const QMessageBox::StandardButton answer = QMessageBox::warning(
            this, tr("Open project"), text, QMessageBox::Ok | QMessageBox::Discard, QMessageBox::NoButton);
        if (answer == QMessageBox::Discard)
            recentProjects.removeFile(path);
    };

    if (!exists(path)) {
        warn(tr("The file \"%1\" does not exist.").arg(QDir::toNativeSeparators(path)));
        return nullptr;
    }

    // Every failure path below deletes both the project and the tab, which are not yet in any
    // list.
    auto *project = new KzProject(this);
    // The tab's build log is there before the load, so that the load's own
    // notes (an old file format to be upgraded) reach it.
    auto *tab = new KzProjectWidget;
    connect(project, &KzProject::message, tab, QOverload<const QString &>::of(&KzProjectWidget::appendMessage));
    bool loaded = project->loadFile(path);
    // Kept from the first load so that the warning names the failure of the given path, not of the
    // .kzp tried after it.
    const QString firstError = project->errorString();
    QString opened = path;
    // For example a failed "board.kzn" (or "board.KZN") makes a second try with "board.kzp" in the
    // same folder, if that is a file.
    if (!loaded && QFileInfo(path).suffix().toLower() == QLatin1String("kzn")) {
        // A pool state file stands for the project file beside it.
        const QString projectFile = Tools::replaceExtension(path, QStringLiteral("kzp"));
        if (QFileInfo(projectFile).isFile() && project->loadFile(projectFile)) {
            loaded = true;
            opened = projectFile;
        }
    }
    if (!loaded) {
        delete project;
        delete tab;
        warn(firstError);
        return nullptr;
    }
    // The project file of a pool state file may be open already; a second
    // pool on the same state file would overwrite the first one's saves.
    if (opened != path) {
        if (KzProjectWidget *open = findProjectWidgetByFilename(opened)) {
            delete project;
            delete tab;
            tabs->setCurrentWidget(open);
            return open->project();
        }
    }

    // The pool is loaded only after the load succeeded and a duplicate was ruled out, so a
    // discarded project never gets a pool.
    project->setPool(server->model()->loadPool(project));
    addProjectWidget(tab, project);
    // The recent list records the file actually opened, such as the .kzp for a given .kzn.
    recentProjects.addFile(opened);
    rememberOpenProjects();
    return project;
}

void KzmMainWindow::addProjectWidget(KzProjectWidget *tab, KzProject *project)
{
    tabs->addTab(tab, tab->windowIcon(), project->spec().name);
    tab->setProject(project);
    connect(tab, &KzProjectWidget::layoutProject, this, QOverload<>::of(&KzmMainWindow::layoutProject));
    firmwareServerTab->selectPool(project->pool());
    projectTabs.insert(tab);
    // Only when nothing is current does a newly added project become current here.
    if (!current)
        setCurrentProject(project);
    updateTrayMenu();
    layoutTab(tab);
}

void KzmMainWindow::closeProject()
{
    if (current)
        closeProject(current);
}

void KzmMainWindow::closeProject(KzProject *project)
{
    if (KzProjectWidget *tab = findProjectWidget(project))
        closeProject(tab);
}

void KzmMainWindow::closeProject(KzProjectWidget *tab)
{
    // The tab lets go of its project when it closes.
    KzProject *project = tab->project();
    // The tab may refuse to close; then nothing below runs and the project stays open.
    if (!tab->close())
        return;
    // The current project is cleared before its tab goes, so current never points at a project
    // that is about to be deleted.
    if (project && project == current)
        setCurrentProject(nullptr);
    projectTabs.remove(tab);
    // indexOf gives -1 when the tab is no longer in the tab widget, which is then left alone.
    const int at = tabs->indexOf(tab);
    if (at >= 0)
        tabs->removeTab(at);
    // The project is the tab's child and goes with it.
    tab->deleteLater();
    rememberOpenProjects();
    updateTrayMenu();
}

void KzmMainWindow::restoreOpenProjects()
{
    // Each open rewrites the list.
    const QStringList paths = openProjects;
    // The loop runs over a copy, since openProject rewrites openProjects through
    // rememberOpenProjects.
    for (const QString &path : paths)
        openProject(path);
}

KzProjectWidget *KzmMainWindow::findProjectWidget(KzProject *project) const
{
    if (!project)
        return nullptr;
    // The parent is checked first; the scan covers a project whose parent is not its tab.
    if (auto *tab = qobject_cast<KzProjectWidget *>(project->parent()))
        return tab;
    for (KzProjectWidget *tab : projectTabs) {
        if (tab->project() == project)
            return tab;
    }
    return nullptr;
}

KzProjectWidget *KzmMainWindow::findProjectWidgetByFilename(const QString &path) const
{
    // A cheap exact string match first, then the canonical comparison.
    for (KzProjectWidget *tab : projectTabs) {
        if (tab->project() && tab->project()->projectFileName() == path)
            return tab;
    }
    // The same file under another spelling or through a link.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so such a path matches no tab.
    if (canonical.isEmpty())
        return nullptr;
    for (KzProjectWidget *tab : projectTabs) {
        if (tab->project() && QFileInfo(tab->project()->projectFileName()).canonicalFilePath() == canonical)
            return tab;
    }
    return nullptr;
}

KzProject *KzmMainWindow::findProjectByName(const QString &name) const
{
    // With two projects of the same name the match depends on QSet order, which is not defined.
    for (KzProjectWidget *tab : projectTabs) {
        if (tab->project() && tab->project()->spec().name == name)
            return tab->project();
    }
    return nullptr;
}

KzProjectWidget *KzmMainWindow::findProjectWidgetForPeer(IPv4 peer) const
{
    // A null address matches no project, and the caller falls back to the general log.
    if (peer.isNull())
        return nullptr;
    // A device that holds the address wins over one that only names it.
    for (KzProjectWidget *tab : projectTabs) {
        if (tab->project() && tab->project()->pool() && tab->project()->pool()->findFirstAssignedClient(peer))
            return tab;
    }
    for (KzProjectWidget *tab : projectTabs) {
        if (tab->project() && tab->project()->pool() && tab->project()->pool()->findFirstClient(peer))
            return tab;
    }
    return nullptr;
}

void KzmMainWindow::buildProject()
{
    if (current)
        current->buildProject();
}

void KzmMainWindow::processCommand(const QStringList &args)
{
    appendMessage(QStringLiteral("[Command] ") + args.join(QLatin1Char(' ')));
    // The first argument is not read. Two forms act: [x, path] opens an existing file, and [x,
    // "--build", name-or-path] builds; for example ["kzmgr", "--build", "demo"] builds the open
    // project named demo, else opens a file "demo" if it exists and builds it. Any other argument
    // count is only logged.
    if (args.size() == 2) {
        const QString path = QDir::fromNativeSeparators(args.at(1));
        if (exists(path))
            openProject(path);
    } else if (args.size() == 3 && args.at(1) == QLatin1String("--build")) {
        KzProject *project = findProjectByName(args.at(2));
        if (!project) {
            const QString path = QDir::fromNativeSeparators(args.at(2));
            if (exists(path))
                project = openProject(path);
        }
        if (project)
            project->buildProject();
    }
}

QString KzmMainWindow::filenameFromMimeData(const QMimeData *data)
{
    if (!data)
        return QString();
    for (const QString &format : data->formats()) {
        // Only uri-list formats count, and only the first URL is looked at; a non-local URL gives
        // an empty path and the loop goes on.
        if (!format.startsWith(QLatin1String("text/uri-list")) || !data->hasUrls())
            continue;
        const QList<QUrl> urls = data->urls();
        const QString path = urls.isEmpty() ? QString() : urls.first().toLocalFile();
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

void KzmMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    // Without a local file the base class handles the event and the drag is not accepted here.
    if (filenameFromMimeData(event->mimeData()).isEmpty())
        QMainWindow::dragEnterEvent(event);
    else
        event->acceptProposedAction();
}

void KzmMainWindow::dropEvent(QDropEvent *event)
{
    const QString path = filenameFromMimeData(event->mimeData());
    if (path.isEmpty()) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    // Any dropped local file goes to openProject, which warns when it is not a project it can
    // load.
    openProject(path);
}

void KzmMainWindow::appendMessage(Mac peer, const QString &str, bool inbound)
{
    // A null MAC skips the search. The first tab whose pool knows the device gets the line under
    // the device's IPv4 address; if that tab declines it, the search stops and the line goes to
    // the general log.
    if (!peer.isNull()) {
        for (KzProjectWidget *tab : qAsConst(projectTabs)) {
            FWSPoolItem *pool = tab->project() ? tab->project()->pool() : nullptr;
            FWSClientItem *device = pool ? pool->findFirstClient(peer) : nullptr;
            if (!device)
                continue;
            if (tab->appendMessage(device->info.address.ip(), str, inbound))
                return;
            break;
        }
    }
    appendMessage(str);
}

void KzmMainWindow::appendMessage(IPv4 peer, const QString &str, bool inbound)
{
    // Lines for no known device, or declined by the tab, go to the general message log.
    KzProjectWidget *tab = findProjectWidgetForPeer(peer);
    if (!tab || !tab->appendMessage(peer, str, inbound))
        appendMessage(str);
}

void KzmMainWindow::deviceBooting(IPv4 peer)
{
    KzProjectWidget *tab = findProjectWidgetForPeer(peer);
    // A booting device makes the project of its pool reload.
    if (tab && tab->project())
        tab->project()->triggerReload();
}

void KzmMainWindow::closeRequested(FWSPoolItem *pool)
{
    if (KzProject *project = projectOf(pool))
        closeProject(project);
}

void KzmMainWindow::openMRU()
{
    // The path travels in the sending action's "ProjectFileName" property; a direct call has no
    // sender and opens nothing.
    auto *entry = qobject_cast<QAction *>(sender());
    const QString path = entry ? entry->property("ProjectFileName").toString() : QString();
    if (!path.isEmpty())
        openProject(path);
}

void KzmMainWindow::mruItemRemoved(const QString &path)
{
    // Dropping an entry from the recent list also closes that project when it is open.
    if (KzProjectWidget *tab = findProjectWidgetByFilename(path))
        closeProject(tab);
}
