#include "project_make.h"

#include "project.h"

#include "dirsep.h"
#include "fileext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// `path` with the extension of its file name replaced: a dot in a folder
// above (a single Lua file's object is named after its object folder) is no
// extension.
QString objectFile(const QString &path, const QString &extension)
{
    const int slash = path.lastIndexOf(QLatin1Char('/')) + 1;
    return path.left(slash) + Tools::replaceExtension(path.mid(slash), extension);
}

} // namespace

ProjectMake::ProjectMake(Project *project)
    : project(project)
    , verbosity(-1)
    , force(false)
{
}

bool ProjectMake::raiseError(const QString &text)
{
    error = text;
    return false;
}

bool ProjectMake::compile()
{
    objects.clear();
    madeDirectories.clear();
    walkStack.clear();
    // A single Lua file's object is `objectRoot` itself: a folder made under
    // that name would take the place of its copy.
    const QString folder = QFileInfo(sourceRoot).isFile() ? QFileInfo(objectRoot).path()
                                                          : objectRoot;
    if (!QDir().mkpath(folder))
        return raiseError(tr("Cannot make directory %1").arg(folder));
    return doCompile(QString());
}

bool ProjectMake::doCompile(const QString &relative)
{
    QString sourcePath = sourceRoot;
    QString objectPath = objectRoot;
    if (!relative.isEmpty()) {
        sourcePath = Tools::ensureDirectorySeparator(sourceRoot) + relative;
        objectPath = Tools::ensureDirectorySeparator(objectRoot) + relative;
    }

    const QFileInfo info(sourcePath);
    if (info.isDir()) {
        // A link back to a folder of the current walk would never end.
        const QString canonical = info.canonicalFilePath();
        if (walkStack.contains(canonical))
            return raiseError(tr("Symbolic link loop at %1").arg(sourcePath));
        walkStack.append(canonical);

        const QDir dir(sourcePath);
        const QStringList entries = dir.entryList(
            QStringList(QStringLiteral("*.lua")),
            QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
        const QString prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
        for (const QString &entry : entries) {
            if (!doCompile(prefix + entry))
                return false;
        }
        walkStack.removeLast();
        return true;
    }
    if (!info.isFile())
        return true;
    if (info.suffix().toLower() != QLatin1String("lua"))
        return true;
    return compileFile(relative, sourcePath, objectPath);
}

bool ProjectMake::compileFile(const QString &relative, const QString &sourcePath,
                              const QString &objectPath)
{
    const QString folder = QFileInfo(objectPath).path();
    if (!madeDirectories.contains(folder)) {
        if (!QDir().mkpath(folder))
            return raiseError(tr("Cannot make directory %1").arg(folder));
        madeDirectories.insert(folder);
    }

    QString input = sourcePath;
    QString output = objectPath;
    bool processedAnew = false;

    if (process.preprocess()) {
        output = objectFile(objectPath, QStringLiteral("lui"));
        if (includeArguments.isEmpty()) {
            if (!sdkInclude.isEmpty())
                includeArguments << QStringLiteral("-I") << QDir::toNativeSeparators(sdkInclude);
            for (const QString &include : qAsConst(process.includes))
                includeArguments << QStringLiteral("-I") << QDir::toNativeSeparators(include);
        }
        if (needRebuild(input, output)) {
            QStringList args;
            if (process.removeComments())
                args << QStringLiteral("--strip");
            if (process.simplifyWhitespace())
                args << QStringLiteral("--trim");
            args << includeArguments
                 << QStringLiteral("--out") << QDir::toNativeSeparators(output)
                 << QStringLiteral("--root") << sourceRoot
                 << QStringLiteral("--") << QDir::toNativeSeparators(input);
            // kzlpp has no response-file form: it always gets its arguments
            // directly, however many there are.
            const QString kzlpp = QStringLiteral("kzlpp");
            if (!project->runCommand(QString(), kzlpp, project->spec.toolPath(kzlpp), args,
                                     verbosity, true)) {
                QFile::remove(output);
                return raiseError(project->error);
            }
            processedAnew = true;
        }
        input = output;
    }

    if (process.compileLua()) {
        output = objectFile(objectPath, QStringLiteral("luo"));
        if (needRebuild(input, output)) {
            QStringList args;
            if (process.stripLua())
                args << QStringLiteral("-s");
            args << QStringLiteral("-o") << QDir::toNativeSeparators(output)
                 << QStringLiteral("--") << QDir::toNativeSeparators(input);
            if (!project->runTool(QStringLiteral("kzluac"), args, verbosity)) {
                QFile::remove(output);
                return raiseError(project->error);
            }
            processedAnew = true;
        }
    } else if (!process.preprocess()) {
        output = objectPath;
        if (needRebuild(sourcePath, output)) {
            if (QFileInfo::exists(output) && !QFile::remove(output))
                return raiseError(tr("Cannot delete %1").arg(output));
            if (!QFile::copy(sourcePath, output))
                return raiseError(tr("Cannot write %1").arg(output));
            processedAnew = true;
        }
    }

    objects.append(CompiledObject{relative, output});
    if (processedAnew && project->spec.lupdateEnabled() && process.lupdateEnabled())
        translationSources.append(sourcePath);
    return true;
}

bool ProjectMake::needRebuild(const QString &source, const QString &target)
{
    if (force)
        return true;
    const QFileInfo targetInfo(target);
    if (!targetInfo.exists())
        return true;
    const QDateTime targetTime = targetInfo.lastModified();
    if (projectTime.isValid() && targetTime < projectTime)
        return true;
    return targetTime < QFileInfo(source).lastModified();
}
