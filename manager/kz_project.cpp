/*
 * Manages one open project. It loads the description from the project file, watches that file and
 * writes it on save, delays writes of the linked device pool, and runs kzmake through a KzMake
 * that lives for one build. File changes and triggerReload start reloadTimer, and its timeout
 * reloads only when there are no unsaved changes. A dirty pool starts poolSaveTimer, and
 * savePendingPool writes a waiting pool before a project save, a build or destruction. onBuildDone
 * reports the outcome, resets clients after build and rebuild, and drops the runner.
 */
#include "kz_project.h"

#include "fws_state.h"
#include "fws_state_model.h"
#include "project_loader.h"
#include "project_writer2.h"

#include <QDir>
#include <QFileInfo>

namespace {

const int ReloadDelayMs = 1000;
const int PoolSaveDelayMs = 1000;

const char ProjectPrefix[] = "[Project] ";
const char BuildPrefix[] = "[Build] ";

// Wraps text in an ANSI SGR colour sequence and a reset; the codes used below are 31 red, 32
// green, 33 yellow and 34 blue.
QString coloured(int sgr, const QString &text)
{
    return QStringLiteral("\x1b[%1m").arg(sgr) + text + QStringLiteral("\x1b[0m");
}

} // namespace

KzProject::KzProject(QObject *parent)
    : QObject(parent)
    , reloadTimer(this)
    , poolSaveTimer(this)
    , watcher(this)
{
    // Precise, so that two writes are never less than the delay apart.
    poolSaveTimer.setSingleShot(true);
    poolSaveTimer.setTimerType(Qt::PreciseTimer);
    poolSaveTimer.setInterval(PoolSaveDelayMs);
    connect(&poolSaveTimer, &QTimer::timeout, this, &KzProject::savePool);
    // Single-shot, so each restart within the delay pushes the reload back, and a burst of file
    // changes gives one reload.
    reloadTimer.setSingleShot(true);
    reloadTimer.setInterval(ReloadDelayMs);
    connect(&reloadTimer, &QTimer::timeout, this, &KzProject::reloadProject);
    connect(&watcher, &QFileSystemWatcher::fileChanged, this, &KzProject::onFileChanged);
}

KzProject::~KzProject()
{
    // A pending pool write is flushed before the pool is unlinked.
    savePendingPool();
    // The pointer is cleared before projectDestroyed, so a setPool(nullptr) call back from the
    // pool finds nothing to disconnect.
    if (FWSPoolItem *p = devicePool) {
        devicePool = nullptr;
        p->projectDestroyed();
    }
    // A running build ends with the project; its end reaches nobody.
    if (make) {
        make->disconnect(this);
        delete make;
        make = nullptr;
    }
}

QString KzProject::fileName() const
{
    return QFileInfo(description.projectFile).fileName();
}

bool KzProject::load(const QString &path, ProjectSpec *spec)
{
    ProjectLoader loader;
    if (!loader.load(path, spec)) {
        error = loader.errorString();
        return false;
    }
    // An old format still loads; the only effect is a note.
    if (loader.oldFormat())
        emit message(QLatin1String(ProjectPrefix)
                     + tr("%1: Old file format detected. Will be upgraded to new format on next save.")
                           .arg(QFileInfo(path).fileName()));
    return true;
}

bool KzProject::loadFile(const QString &path)
{
    ProjectSpec spec;
    if (!load(path, &spec))
        return false;
    emit message(QLatin1String(ProjectPrefix) + tr("%1: Loaded").arg(QFileInfo(path).fileName()));
    setSpec(spec);
    return true;
}

void KzProject::setSpec(const ProjectSpec &spec)
{
    // Relies on ProjectSpec equality: an equal spec emits no projectChanged and leaves the watch
    // as it is.
    if (spec == description)
        return;
    description = spec;
    // The watch moves only when the file path changes, for example to a file saved under a new
    // name.
    if (description.projectFile != watchedPath) {
        if (!watchedPath.isEmpty())
            watcher.removePath(watchedPath);
        watchedPath = description.projectFile;
        if (!watchedPath.isEmpty())
            watcher.addPath(watchedPath);
    }
    // The pool's row is redrawn only when the pool, its state and its model all exist.
    if (devicePool && devicePool->state() && devicePool->state()->model())
        devicePool->state()->model()->itemChanged(devicePool, FWSStateModel::DisplayOnly);
    emit projectChanged();
}

void KzProject::setPool(FWSPoolItem *pool)
{
    if (devicePool)
        disconnect(devicePool, nullptr, this, nullptr);
    poolSaveTimer.stop();
    devicePool = pool;
    if (devicePool)
        connect(devicePool, &FWSPoolItem::dirtyChanged, this, &KzProject::poolDirtyChanged);
}

bool KzProject::isDirty() const
{
    return (devicePool && devicePool->isDirty()) || description.dirty;
}

void KzProject::rewatch()
{
    if (watchedPath.isEmpty())
        return;
    watcher.removePath(watchedPath);
    // A file that is missing at this moment is not watched; a later rewatch picks it up again.
    if (QFileInfo::exists(watchedPath))
        watcher.addPath(watchedPath);
}

void KzProject::onFileChanged(const QString &)
{
    rewatch();
    // Rewatched at once; the reload waits for the timer.
    reloadTimer.start();
}

void KzProject::triggerReload()
{
    reloadTimer.start();
}

void KzProject::reloadProject()
{
    // A file removed and written anew is watched again from here on.
    rewatch();
    // Unsaved changes win over the disk: the file is not read and a yellow note is emitted. The
    // timer is not restarted, so a later reload needs another change or triggerReload.
    if (description.dirty) {
        emit message(QLatin1String(ProjectPrefix)
                     + coloured(33, tr("%1: Changed on disk; unsaved changes kept").arg(fileName())));
        return;
    }
    ProjectSpec spec;
    // A failed load keeps the current description and sets errorString(), but emits no message.
    if (!load(description.projectFile, &spec))
        return;
    setSpec(spec);
    emit message(QLatin1String(ProjectPrefix) + tr("%1: Reloaded").arg(fileName()));
}

bool KzProject::saveProject()
{
    // The pool is flushed even when the description has no unsaved changes.
    savePendingPool();
    if (!description.dirty)
        return true;
    ProjectWriter2 writer(description);
    if (!writer.saveFile(description.projectFile)) {
        emit message(QLatin1String(ProjectPrefix) + tr("Cannot save project file %1").arg(description.projectFile));
        return false;
    }
    rewatch();
    emit message(QLatin1String(ProjectPrefix) + tr("%1: Saved").arg(fileName()));
    if (!writer.warningString().isEmpty())
        emit message(QLatin1String(ProjectPrefix) + coloured(33, writer.warningString()));
    // Cleared only after a successful write, so a failed save keeps the changes marked unsaved.
    description.dirty = false;
    emit projectChanged();
    return true;
}

void KzProject::poolDirtyChanged(bool dirty)
{
    // A pool that turns clean cancels its write. A pool that turns dirty starts the timer only
    // when it is idle, so repeated changes do not push the write back.
    if (!dirty)
        poolSaveTimer.stop();
    else if (!poolSaveTimer.isActive())
        poolSaveTimer.start();
}

void KzProject::savePendingPool()
{
    if (poolSaveTimer.isActive())
        savePool();
}

void KzProject::savePool()
{
    poolSaveTimer.stop();
    // Also runs from the timer, so a pool that went clean or was detached in the meantime writes
    // nothing.
    if (!devicePool || !devicePool->isDirty())
        return;
    devicePool->savePool();
    emit projectChanged();
}

void KzProject::resetClients()
{
    if (devicePool)
        devicePool->resetClients();
}

void KzProject::buildProject()
{
    // Build and rebuild reset the pool's clients on success; the cleaning operations do not.
    resetAfterBuild = true;
    runMake(Project::Build);
}

void KzProject::rebuildProject()
{
    resetAfterBuild = true;
    runMake(Project::RebuildAll);
}

void KzProject::clearObsolete()
{
    resetAfterBuild = false;
    runMake(Project::ClearObsolete);
}

void KzProject::cleanFirmwareFolder()
{
    resetAfterBuild = false;
    runMake(Project::CleanFirmwareFolder);
}

void KzProject::runMake(Project::Operation operation)
{
    // One build at a time: a request during a build does nothing.
    if (make)
        return;
    // Unsaved changes are written first; a failed save does not stop the build.
    saveProject();
    reloadTimer.start();
    emit message(QLatin1String(BuildPrefix) + coloured(34, QStringLiteral("Start")));
    emit buildStarted();

    make = new KzMake(this);
    connect(make, &KzMake::message, this, &KzProject::message);
    connect(make, &KzMake::done, this, &KzProject::onBuildDone);
    make->startBuild(description.projectFile, operation);
}

void KzProject::onBuildDone(bool ok)
{
    // Ignores a done from a runner that was already dropped.
    if (!make)
        return;
    if (ok) {
        error.clear();
        emit message(QLatin1String(BuildPrefix) + coloured(32, QStringLiteral("done")));
        if (resetAfterBuild)
            resetClients();
    } else {
        // The runner's reason is copied before the runner is deleted.
        error = make->errorString();
        emit message(QLatin1String(BuildPrefix) + coloured(31, QStringLiteral("failed")));
    }
    // The pointer is cleared before the signal, so a slot on buildDone sees isBuilding() false.
    // deleteLater is used because this runs inside the runner's own signal.
    KzMake *finished = make;
    make = nullptr;
    resetAfterBuild = false;
    finished->deleteLater();
    emit buildDone(ok);
}

QList<TranslationReport> KzProject::translationReport()
{
    // No report file gives an empty list without a message; a parse error gives a message and an
    // empty list.
    const QString path = description.objectFilePath(QStringLiteral("translations/report.xml"));
    if (!QFileInfo::exists(path))
        return QList<TranslationReport>();
    TranslationReportParser parser;
    if (!parser.parse(path)) {
        emit message(QStringLiteral("%1%2: %3\n")
                         .arg(QLatin1String(ProjectPrefix), QDir::toNativeSeparators(path), parser.errorString()));
        return QList<TranslationReport>();
    }
    return parser.reports;
}
