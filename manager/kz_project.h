#ifndef KZ_PROJECT_H
#define KZ_PROJECT_H

#include "fws_project_link.h"
#include "kz_make.h"
#include "project_spec.h"
#include "report_parser.h"

#include <QFileSystemWatcher>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

class FWSPoolItem;

// One open project of kzmgr: its description, read from the project file
// and re-read when the file changes, its builds through kzmake, and its
// device pool in the firmware server, which points back at it.
//
// Every line for the project's build log leaves through message(), without
// a line end.
class KzProject : public QObject, public FWSProjectLink
{
    Q_OBJECT

public:
    explicit KzProject(QObject *parent = nullptr);
    // Unlinks the pool, which then leaves the firmware server.
    ~KzProject() override;

    // Reads the file into a fresh description; on failure the current one
    // stays and errorString() says why.
    bool loadFile(const QString &path);
    // Replaces the description; an equal one changes nothing.
    void setSpec(const ProjectSpec &spec);
    const ProjectSpec &spec() const override { return description; }

    FWSPoolItem *pool() const { return devicePool; }
    // Null detaches. The pool calls it with null when it goes first.
    void setPool(FWSPoolItem *pool) override;

    QString errorString() const { return error; }
    const QString &projectFileName() const { return description.projectFile; }
    // The pool is dirty, or the description has unsaved changes.
    bool isDirty() const;
    bool isBuilding() const { return make != nullptr; }

    // The translation report of the last build; empty when there is none.
    QList<TranslationReport> translationReport();

    // How long the file waits after its last change before it is re-read,
    // and a dirty pool before it is written, in ms: a second each, which
    // tests shorten so as not to wait it out.
    void setReloadDelay(int ms) { reloadTimer.setInterval(ms); }
    void setPoolSaveDelay(int ms) { poolSaveTimer.setInterval(ms); }

public slots:
    void buildProject();
    void rebuildProject();
    void cleanFirmwareFolder();
    void clearObsolete();
    // Writes the file when the description has unsaved changes. False when
    // that write failed (the changes are kept, a note says why).
    bool saveProject();
    // Writes the pool now when it is dirty.
    void savePool();
    // Writes the pool now when a write of it is waiting; a pool whose last
    // write failed waits for the next change or an explicit save.
    void savePendingPool();
    void resetClients();
    // Re-reads the project file a little later.
    void triggerReload();

signals:
    void message(const QString &str);
    void projectChanged();
    void buildStarted();
    void buildDone(bool ok);

private slots:
    void onBuildDone(bool ok);
    void poolDirtyChanged(bool dirty);
    void reloadProject();
    void onFileChanged(const QString &which);

private:
    bool load(const QString &path, ProjectSpec *spec);
    void runMake(Project::Operation operation);
    // Watches the project file again: a save that replaces the file by
    // renaming leaves the watch on the old file, or drops it.
    void rewatch();
    QString fileName() const;

    ProjectSpec description;
    QString error;
    KzMake *make = nullptr;
    FWSPoolItem *devicePool = nullptr;
    bool resetAfterBuild = false;
    QTimer reloadTimer;
    // Device reports can change the pool many times a second; its file is
    // written once at the end of such a burst, at most once a second.
    QTimer poolSaveTimer;
    QFileSystemWatcher watcher;
    QString watchedPath;
};

#endif
