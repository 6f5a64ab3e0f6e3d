#include "project_make.h"

#include "project.h"

#include "dirsep.h"
#include "fileext.h"
#include "filetime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

namespace {

// `path` with the extension of its file name replaced: a dot in a folder
// above (a single Lua file's object is named after its object folder) is no
// extension.
QString objectFile(const QString &path, const QString &extension)
{
    const int slash = path.lastIndexOf(QLatin1Char('/')) + 1;
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    // Tools::replaceExtension on the file name, in one piece.
    const int keep = dot >= slash ? dot + 1 : path.size();
    QString out;
    out.reserve(keep + 1 + extension.size());
    out.append(path.constData(), keep);
    if (dot < slash)
        out += QLatin1Char('.');
    out += extension;
    return out;
}

// The entries of a folder that the walk looks at, in the order the folder
// gives them: folders, and files named "*.lua" in any letter case; hidden
// ones left out. What the folder itself tells of an entry's type is enough
// for most; links and unknown types are left to the walk's own stat.
QStringList walkEntries(const QString &folder)
{
    QStringList entries;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return entries;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (name[0] == '.')
            continue;
        const size_t length = std::strlen(name);
        const bool lua = length >= 4 && name[length - 4] == '.' && (name[length - 3] | 0x20) == 'l'
                && (name[length - 2] | 0x20) == 'u' && (name[length - 1] | 0x20) == 'a';
        switch (entry->d_type) {
        case DT_DIR:
        case DT_LNK:
        case DT_UNKNOWN:
            break;
        case DT_REG:
            if (!lua)
                continue;
            break;
        default:
            continue;
        }
        entries.append(QFile::decodeName(QByteArray(name, int(length))));
    }
    ::closedir(dir);
    return entries;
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

    // One stat per entry tells folder or file, and the file's time.
    struct stat info;
    if (::stat(QFile::encodeName(sourcePath).constData(), &info) != 0)
        return true;
    if (S_ISDIR(info.st_mode)) {
        // A link back to a folder of the current walk would never end.
        const FolderId id{quint64(info.st_dev), quint64(info.st_ino)};
        if (walkStack.contains(id))
            return raiseError(tr("Symbolic link loop at %1").arg(sourcePath));
        walkStack.append(id);

        const QStringList entries = walkEntries(sourcePath);
        const QString prefix = relative.isEmpty() ? QString() : relative + QLatin1Char('/');
        for (const QString &entry : entries) {
            if (!doCompile(prefix + entry))
                return false;
        }
        walkStack.removeLast();
        return true;
    }
    if (!S_ISREG(info.st_mode))
        return true;
    if (!sourcePath.endsWith(QLatin1String(".lua"), Qt::CaseInsensitive))
        return true;
    const qint64 sourceTime = qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
    return compileFile(relative, sourcePath, objectPath, sourceTime);
}

bool ProjectMake::compileFile(const QString &relative, const QString &sourcePath,
                              const QString &objectPath, qint64 sourceTime)
{
    const QString folder = QFileInfo(objectPath).path();
    if (!madeDirectories.contains(folder)) {
        if (!QDir().mkpath(folder))
            return raiseError(tr("Cannot make directory %1").arg(folder));
        madeDirectories.insert(folder);
    }

    QString input = sourcePath;
    QString output = objectPath;
    // The time of the next step's input: each file is looked at once.
    qint64 inputTime = sourceTime;
    bool processedAnew = false;

    if (process.preprocess()) {
        output = objectFile(objectPath, QStringLiteral("lui"));
        if (includeArguments.isEmpty()) {
            if (!sdkInclude.isEmpty())
                includeArguments << QStringLiteral("-I") << QDir::toNativeSeparators(sdkInclude);
            // The project's include folders are the project's, wherever kzmake runs.
            for (const QString &include : qAsConst(process.includes))
                includeArguments << QStringLiteral("-I")
                                 << QDir::toNativeSeparators(project->spec.projectFilePath(include));
        }
        if (isStale(output, sourceTime, &inputTime)) {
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
            inputTime = Tools::modificationTime(output);
        }
        input = output;
    }

    if (process.compileLua()) {
        output = objectFile(objectPath, QStringLiteral("luo"));
        if (isStale(output, inputTime, nullptr)) {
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
        if (isStale(output, sourceTime, nullptr)) {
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
    return isStale(target, Tools::modificationTime(source), nullptr);
}

// Whether `target` must be made from an input of `inputTime`: when forced,
// missing, older than the project file or older than its input (equal times
// count as up to date). `targetTime`, when given, receives the target's time.
bool ProjectMake::isStale(const QString &target, qint64 inputTime, qint64 *targetTime) const
{
    const qint64 time = Tools::modificationTime(target);
    if (targetTime)
        *targetTime = time;
    return force || time < 0 || time < projectTime || time < inputTime;
}
