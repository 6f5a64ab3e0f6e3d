/*
 * Regenerates the MTD16 header and Lua table from the definition file with at most one kzmkmtd
 * run. compile() checks the input's time, asks needRebuild() for each output, and passes only the
 * stale ones to the tool through Project::runTool, taking over the project's error text when the
 * run fails.
 */
#include "project_mtd16.h"

#include "project.h"

#include "filetime.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>

ProjectMtd16::ProjectMtd16(Project *project)
    : project(project)
    , verbosity(0)
    , force(false)
{
}

bool ProjectMtd16::needRebuild(qint64 inputTime, const QString &output)
{
    // An empty output name means that output is not wanted, so it is never rebuilt, not even when
    // forced.
    if (output.isEmpty())
        return false;
    if (force)
        return true;
    const qint64 outputTime = Tools::modificationTime(output);
    // A negative time means the output is missing; an output as new as the input counts as up to
    // date.
    return outputTime < 0 || outputTime < inputTime;
}

bool ProjectMtd16::compile()
{
    const qint64 t = Tools::modificationTime(input);
    if (t < 0) {
        error = QCoreApplication::translate("ProjectMtd16", "MTD16 input file \"%1\" not found.")
                    .arg(input);
        return false;
    }

    QStringList args;
    QStringList outputs;
    if (needRebuild(t, header)) {
        args << QStringLiteral("--header") << header;
        outputs << header;
    }
    if (needRebuild(t, lua)) {
        args << QStringLiteral("--lua") << lua;
        outputs << lua;
    }
    // Both outputs current: kzmkmtd is not run at all.
    if (outputs.isEmpty())
        return true;
    // A name that starts with "-" is still the definition file.
    args << QStringLiteral("--") << input;

    if (!project->runTool(QStringLiteral("kzmkmtd"), args, verbosity)) {
        error = project->error;
        // A partly written output must not pass for up to date next time.
        for (const QString &output : qAsConst(outputs))
            QFile::remove(output);
        return false;
    }
    return true;
}
