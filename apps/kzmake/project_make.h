#ifndef KZMAKE_PROJECT_MAKE_H
#define KZMAKE_PROJECT_MAKE_H

#include "project_spec.h"

#include <QCoreApplication>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class Project;

// One processed Lua file of a merge.
struct CompiledObject
{
    QString source; // relative to the merge's source root; empty for a single file
    QString object; // the file that goes into the image in its place
};

// The Lua processing of one merge: preprocessing, compiling or copying each
// Lua file below the source root into a tree below the object folder.
class ProjectMake
{
    Q_DECLARE_TR_FUNCTIONS(ProjectMake)

public:
    explicit ProjectMake(Project *project);

    bool compile();
    bool doCompile(const QString &relative);
    bool needRebuild(const QString &source, const QString &target);

    Project *project;
    int verbosity;
    QString sdkInclude;
    ProcessSpec process;
    QString sourceRoot;
    QString objectRoot;
    bool force;
    // The project file's modification time in milliseconds since the epoch
    // (-1: none): an object older than the project is rebuilt.
    qint64 projectTime = -1;
    QString error;
    QSet<QString> madeDirectories;
    QStringList includeArguments;
    QList<CompiledObject> objects;
    QStringList translationSources;

private:
    class Folder;

    bool raiseError(const QString &text);
    bool compileFolder(const QString &relative, const QString &sourcePath, const QString &objectPath);
    bool compileFile(const QString &relative, const QString &sourcePath, const QString &objectPath,
                     qint64 sourceTime);
    bool upToDate(const char *name, int length, qint64 sourceTime, Folder *objectFolder,
                  const QString &objectBase, QString *object);
    bool makeObjectFolder(const QString &folder);
    void prepareIncludes();
    bool isStale(const QString &target, qint64 inputTime, qint64 *targetTime) const;

    // The folders being walked (device and inode), to catch link loops.
    struct FolderId
    {
        quint64 device;
        quint64 inode;
        bool operator==(const FolderId &other) const { return device == other.device && inode == other.inode; }
    };
    QList<FolderId> walkStack;
};

#endif // KZMAKE_PROJECT_MAKE_H
