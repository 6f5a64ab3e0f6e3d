#ifndef PROJECT_CREATOR_H
#define PROJECT_CREATOR_H

#include "project_spec.h"

#include <QCoreApplication>
#include <QByteArray>
#include <QString>
#include <QStringList>

// Creates a new project tree on disk from the built-in template: the
// folders, the project file and an example start-up script.
class ProjectCreator
{
    Q_DECLARE_TR_FUNCTIONS(ProjectCreator)

public:
    bool createProject(const ProjectSpec &request);

    bool raiseError(const QString &text);
    bool mkpath(const QString &path);
    bool writeExampleFiles(const QString &rootDir, const QString &text);

    ProjectSpec spec;
    QString error;

private:
    void applyTemplate();
    void removeCreated();

    // What this creation made, so that a failure can take it back.
    QStringList createdDirs;
    QStringList createdFiles;
};

#endif // PROJECT_CREATOR_H
