#ifndef KZMAKE_PROJECT_MTD16_H
#define KZMAKE_PROJECT_MTD16_H

#include <QString>

class Project;

// Keeps the generated MTD16 header and Lua table up to date with the
// project's definition file by running kzmkmtd.
class ProjectMtd16
{
public:
    explicit ProjectMtd16(Project *project);

    bool compile();
    // `inputTime` in milliseconds since the epoch (Tools::modificationTime).
    bool needRebuild(qint64 inputTime, const QString &output);

    Project *project;
    int verbosity;
    QString input;
    QString header;
    QString lua;
    bool force;
    QString error;
};

#endif // KZMAKE_PROJECT_MTD16_H
