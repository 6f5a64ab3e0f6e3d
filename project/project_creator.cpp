/*
 * Builds a new project folder from a fixed template and removes whatever it made if any step
 * fails. createProject resets the error and the lists of created items, fills the unset parts of
 * the request with template values, then makes the folders, saves the project file and writes the
 * example script, stopping at the first failure. mkpath and writeExampleFiles record each folder
 * and file they make, and removeCreated walks those lists to undo.
 */
#include "project_creator.h"

#include "dirsep.h"
#include "luastring.h"
#include "project_writer2.h"
#include "savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// The example start-up script; "~~~~" stands for the message text.
const char ExampleScript[] =
    "--\n"
    "-- Automatically generated example file\n"
    "--\n"
    "print(\"~~~~\")\n"
    "\n"
    "fb = gfx.open()\n"
    "if (fb) then\n"
    "  fb:cls(0x000000)\n"
    "  fb:text(fb:width() / 2, fb:height() / 2, \"~~~~\", \"center\")\n"
    "end\n"
    "\n";

// Made under the project folder in this order; the lua folder later receives the example script.
const char *const ProjectFolders[] = {
    "firmware",
    "root/usr/lib/lua",
    "root/usr/lib/images",
    "root/usr/lib/sounds",
    "root/usr/lib/fonts",
    "include",
    "obj",
};

bool exists(const QString &path)
{
    const QFileInfo info(path);
    // isSymLink also counts a link whose target is gone, which exists() alone reports as absent.
    return info.exists() || info.isSymLink();
}

} // namespace

bool ProjectCreator::raiseError(const QString &text)
{
    error = text;
    return false;
}

bool ProjectCreator::mkpath(const QString &path)
{
    // Note the folders that do not exist yet, outermost first.
    QStringList missing;
    QString folder = QDir::cleanPath(path);
    // Example: for "new/p/firmware" where only the current folder exists, missing becomes new,
    // new/p, new/p/firmware. The parent check stops at a root, whose parent is itself.
    while (!folder.isEmpty() && !exists(folder)) {
        missing.prepend(folder);
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            break;
        folder = parent;
    }

    const bool ok = QDir().mkpath(path);
    // Folders are recorded even when mkpath fails part way, so the ones it did make are still
    // removed.
    for (const QString &made : qAsConst(missing)) {
        if (exists(made))
            createdDirs.append(made);
    }
    if (!ok)
        return raiseError(tr("Failed to create directory %1.").arg(path));
    return true;
}

bool ProjectCreator::writeExampleFiles(const QString &rootDir, const QString &text)
{
    const QString fileName = Tools::ensureDirectorySeparator(rootDir)
        + QStringLiteral("usr/lib/lua/main.lua");

    // QByteArray::replace changes both placeholders, the printed one and the one drawn on screen,
    // to the result of Tools::luaStringBody for the text.
    QByteArray script(ExampleScript);
    script.replace("~~~~", Tools::luaStringBody(text));

    // Written completely or not at all.
    createdFiles << fileName;
    // The name is already listed, so removeCreated deletes the file whichever later step fails.
    SaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return raiseError(tr("Failed to write %1: %2").arg(fileName, file.failureReason()));
    file.file()->write(script);
    if (!file.commit())
        return raiseError(tr("Failed to write %1: %2").arg(fileName, file.failureReason()));
    return true;
}

void ProjectCreator::applyTemplate()
{
    // A null string or a negative flag is treated as not given and takes the template value;
    // values set in the request are kept.
    if (spec.version.isNull())
        spec.version = QStringLiteral("0.0.0");
    if (spec.startupFile.isNull())
        spec.startupFile = QStringLiteral("/usr/lib/lua/main.lua");
    if (spec.startupInteractive < 0)
        spec.startupInteractive = 0;
    if (spec.buildInstaller < 0)
        spec.buildInstaller = 1;
    if (spec.process.preprocessFlag < 0)
        spec.process.preprocessFlag = 1;
    if (spec.process.simplifyWhitespaceFlag < 0)
        spec.process.simplifyWhitespaceFlag = 1;
    if (spec.process.removeCommentsFlag < 0)
        spec.process.removeCommentsFlag = 1;
    if (spec.process.compileFlag < 0)
        spec.process.compileFlag = 1;
    if (spec.process.stripFlag < 0)
        spec.process.stripFlag = 0;
    // Added on every call, after any includes of the request; it names the include folder made
    // from ProjectFolders.
    spec.process.includes.append(QStringLiteral("include"));

    FilesystemSpec filesystem;
    filesystem.type = FilesystemSpec::Romfs;
    MergeSpec base;
    base.type = MergeSpec::Archive;
    base.source = QStringLiteral("$SDK/kernel/lua.romfs");
    MergeSpec root;
    root.type = MergeSpec::Directory;
    root.source = QStringLiteral("root");
    // The SDK archive is merged first and the project's root folder over it; this replaces any
    // filesystems of the request.
    filesystem.merges << base << root;
    spec.filesystems = QList<FilesystemSpec>() << filesystem;
}

void ProjectCreator::removeCreated()
{
    // Files go first, since QDir::rmdir only removes empty folders.
    for (const QString &file : qAsConst(createdFiles))
        QFile::remove(file);
    // Innermost first; a folder that holds anything not made here stays.
    for (int i = createdDirs.size() - 1; i >= 0; --i)
        QDir().rmdir(createdDirs.at(i));
    createdFiles.clear();
    createdDirs.clear();
}

bool ProjectCreator::createProject(const ProjectSpec &request)
{
    // Clears what an earlier call recorded, so that one creator can be used again.
    spec = request;
    error.clear();
    createdDirs.clear();
    createdFiles.clear();

    applyTemplate();

    if (spec.projectFile.isEmpty())
        return raiseError(tr("The project filename is empty."));

    // Example: "p/x.vproj" gives the folder "p"; a bare file name gives ".", which exists and is
    // refused below.
    QString dir = QFileInfo(spec.projectFile).path();
    if (dir.isEmpty())
        dir = QStringLiteral(".");
    // A folder named through ".." may be an existing one under another name;
    // nothing that exists may be written into or taken back on failure.
    if (exists(dir) || exists(QDir::cleanPath(dir)))
        return raiseError(tr("The directory or file %1 already exists.").arg(dir));

    bool ok = mkpath(dir);
    const QString prefix = Tools::ensureDirectorySeparator(dir);
    // Stops at the first folder that cannot be made; later steps are then skipped through ok.
    for (const char *folder : ProjectFolders) {
        if (!ok)
            break;
        ok = mkpath(prefix + QLatin1String(folder));
    }

    if (ok) {
        const QString &file = spec.projectFile;
        // The .tmp and .bak names are listed beside the project file so that any files of those
        // names are also removed on failure.
        createdFiles << file << file + QStringLiteral(".tmp") << file + QStringLiteral(".bak");
        ProjectWriter2 writer(spec);
        if (!writer.saveFile(file))
            ok = raiseError(tr("Failed to save project to %1.").arg(file));
    }

    // The script lands under root, the folder the template merges, at the path of the default
    // start-up file.
    if (ok)
        ok = writeExampleFiles(prefix + QStringLiteral("root"),
                               tr("Empty project '%1'").arg(spec.name));

    // Any failure, the example script included, undoes the whole creation.
    if (!ok)
        removeCreated();
    return ok;
}
