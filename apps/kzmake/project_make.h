#ifndef KZMAKE_PROJECT_MAKE_H
#define KZMAKE_PROJECT_MAKE_H

#include "project_spec.h"

#include <QCoreApplication>
#include <QDateTime>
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
    QDateTime projectTime;
    QString error;
    QSet<QString> madeDirectories;
    QStringList includeArguments;
    QList<CompiledObject> objects;
    QStringList translationSources;

private:
    bool raiseError(const QString &text);
    bool compileFile(const QString &relative, const QString &sourcePath,
                     const QString &objectPath);

    // Canonical paths of the folders being walked, to catch link loops.
    QStringList walkStack;
};

#endif // KZMAKE_PROJECT_MAKE_H
