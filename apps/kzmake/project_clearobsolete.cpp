// The two housekeeping operations: removing the project's images from the
// firmware folder, and dropping obsolete entries from the translations.

#include "project.h"
#include "project_build.h"

#include "safefilename.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace {

int operationVerbosity(const ProjectSpec &spec)
{
    return spec.verbose < 0 ? 1 : spec.verbose;
}

} // namespace

void Project::cleanFirmwareFolder()
{
    const int verbosity = operationVerbosity(spec);
    // "?" and "*" are gone from a safe name; a "[" would still open a set of
    // characters that matches other projects' images.
    QString name = Tools::safeFileName(spec.name);
    name.replace(QLatin1Char('['), QStringLiteral("[[]"));
    QStringList patterns;
    if (name.isEmpty()) {
        patterns << QStringLiteral("*-firmware.kzf") << QStringLiteral("*-install.kzf");
    } else {
        patterns << QStringLiteral("*-") + name + QStringLiteral("*-firmware.kzf")
                 << QStringLiteral("*-") + name + QStringLiteral("*-install.kzf");
    }

    const QString folder = spec.outputFilePath(QString());
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    if (!dir.exists())
        return;
    // Name filters ignore letter case; hidden files are not listed.
    const QStringList files = dir.entryList(patterns, QDir::Files, QDir::Unsorted);
    for (const QString &file : files) {
        if (verbosity >= 2)
            msg(tr("Removing ") + file);
        // An image that stays would be taken for one of this build.
        QFile image(dir.filePath(file));
        if (!image.remove())
            msg(tr("Warning: Cannot remove %1: %2").arg(QDir::toNativeSeparators(image.fileName()),
                                                         image.errorString()));
    }
}

bool Project::clearObsolete()
{
    const int verbosity = operationVerbosity(spec);
    const QString folder = spec.tsFilePath(QString());
    const QString report = spec.objectFilePath(QStringLiteral("translations/report.xml"));
    QFile::remove(report);

    QStringList args;
    args << QStringLiteral("--clearobsolete")
         << QStringLiteral("--xml-report")
         << QDir::toNativeSeparators(pathFromFolder(folder, report));
    for (const QString &language : spec.translationLanguages)
        args << QStringLiteral("--ts") << QDir::toNativeSeparators(language + QStringLiteral(".ts"));
    return runToolIn(folder, QStringLiteral("kzlupdate"), args, verbosity);
}
