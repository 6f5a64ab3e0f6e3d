// The build pipeline: MTD16 outputs, Lua processing of the merges, the root
// image, translations, start-up files, firmware and installer images.

#include "project_build.h"

#include "project.h"
#include "project_make.h"
#include "project_mtd16.h"
#include "translation_backlog.h"

#include "fileext.h"
#include "filetime.h"
#include "luastring.h"
#include "safefilename.h"
#include "savefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Lines 1 to 15 of both start-up templates.
const char AutoexecHead[] =
    "local function traceback(msg)\n"
    "  if (type(msg) ~= \"string\") then return msg end\n"
    "  return debug.traceback(msg, 2)\n"
    "end\n"
    "\n"
    "if (table._set_allow_nil_index) then\n"
    "  table._set_allow_nil_index(~~NILINDEX~~)\n"
    "end\n"
    "\n"
    "~~TRANSLATION_BASE_DIR_STATEMENT~~\n"
    "os.chdir(\"~~DIR~~\")\n"
    "local code, res, err\n"
    "code, err = loadfile(\"~~MAIN~~\")\n"
    "if (code) then\n"
    "  res, err = xpcall(code, traceback)\n";

const char AutoexecStandardResult[] =
    "  if (res) then err = \"Application terminated unexpectedly.\" end\n";
const char AutoexecInteractiveResult[] =
    "  if (res) then err = \"OK.\" end\n";

const char AutoexecTail[] =
    "end\n"
    "\n"
    "print(string.format(\"lua: %s\", tostring(err)))\n"
    "os.syslog(string.format(\"[Lua] %s\", tostring(err)))\n";

const char AutoexecExit[] = "os.exit(1)\n";

// The working values of one build.
struct BuildState
{
    // When set, every step rebuilds its outputs whatever their times; ProjectMake and ProjectMtd16
    // receive it as their own force flag.
    bool force = false;
    // buildProject sets this from spec.verbose, using 1 when that is negative.
    int verbosity = 1;
    // The full text from Project::generateVersion. It goes unchanged into version.txt and to
    // kzlink; only versionPart loses a trailing "#?".
    QString version;
    // Either "-" followed by the safe form of the project name, or empty (see filePart).
    QString namePart;
    QString versionPart;
    // A temporary file path from prepareTemporaryFile. kzmkromfs writes the root filesystem to it,
    // and kzlink then reads it for each target's firmware.
    QString rootImage;
    // One temporary file shared by every target. It is rebuilt for each target before that
    // target's installer is linked.
    QString installerImage;
    // True when the project declares its single filesystem. Without one, no root image and no
    // firmware are made, and installers can hold only an MBR.
    bool filesystemDeclared = false;
    int filesystemVerbosity = 1;
    // The kzmkromfs arguments for the root image. filesystemStep, mergesStep (with processMerge),
    // translationsStep and startupFilesStep append to it in that order. The merges repeat -D only
    // when the destination changes, so a -D stays in force for the entries after it.
    QStringList imageArgs;
    // One entry per merge that processMerge compiled successfully. It is appended in merge order
    // and read by translationsStep.
    QList<TranslationSources> translationSources;
    // Only with translations on: the sources whose texts are not collected yet.
    TranslationBacklog backlog;
};

// Keeps image names free of stray dashes. For example, model "m1" with an empty name and version
// gives "m1-firmware.kzf".
QString filePart(const QString &text)
{
    const QString safe = Tools::safeFileName(text);
    return safe.isEmpty() ? QString() : QLatin1Char('-') + safe;
}

} // namespace

bool needRebuild(const QString &source, const QString &target)
{
    const qint64 targetTime = Tools::modificationTime(target);
    // Tools::modificationTime gives a negative time for a missing file. A missing target therefore
    // always rebuilds, while a missing source never makes an existing target stale. Equal times
    // count as up to date.
    return targetTime < 0 || targetTime < Tools::modificationTime(source);
}

QString pathFromFolder(const QString &folder, const QString &path)
{
    if (QDir::isAbsolutePath(path))
        return path;
    // cleanPath removes "." parts and doubled or trailing slashes, so the slash count below equals
    // the number of folder levels minus one.
    const QString clean = QDir::cleanPath(folder);
    // Only a relative folder below the working folder can be climbed out of with "../". A folder
    // that is ".", absolute, or above the working folder takes the absolute branch.
    if (!QDir::isAbsolutePath(clean) && clean != QLatin1String(".")
        && !clean.startsWith(QLatin1String("../")) && clean != QLatin1String("..")) {
        QString prefix;
        // One "../" per folder level, for example folder "obj/ts" and path "obj/report.xml" give
        // "../../obj/report.xml".
        for (int i = clean.count(QLatin1Char('/')); i >= 0; --i)
            prefix += QStringLiteral("../");
        return prefix + path;
    }
    // The folder lies elsewhere: an absolute path is right from anywhere.
    QString absolute = QDir::current().absoluteFilePath(path);
    // The trailing slash of a folder path is kept, because translationsStep looks at it before
    // appending the translation base folder.
    if (path.endsWith(QLatin1Char('/')) && !absolute.endsWith(QLatin1Char('/')))
        absolute += QLatin1Char('/');
    return absolute;
}

// The main script's folder comes from the last "/": "main.lua" gives ".", "/main.lua" gives "/",
// and "app/main.lua" gives "app".
QByteArray autoexecScript(bool interactive, bool strict, const QString &startupFile,
                          const QString &translationBaseDir)
{
    QByteArray script(AutoexecHead);
    script += interactive ? AutoexecInteractiveResult : AutoexecStandardResult;
    script += AutoexecTail;
    // Only a non-interactive start-up ends the process with status 1 after printing the error.
    if (!interactive)
        script += AutoexecExit;

    const int slash = startupFile.lastIndexOf(QLatin1Char('/'));
    const QString dir = slash < 0 ? QStringLiteral(".")
                      : slash == 0 ? QStringLiteral("/") : startupFile.left(slash);
    QByteArray baseStatement;
    // Without a base folder the placeholder becomes empty, which leaves a blank line in the
    // script.
    if (!translationBaseDir.isEmpty())
        baseStatement = "tr._translation_base_dir = \""
            + Tools::luaStringBody(translationBaseDir) + "\"\n";

    const QByteArray names[] = {
        "~~NILINDEX~~", "~~DIR~~", "~~MAIN~~", "~~TRANSLATION_BASE_DIR_STATEMENT~~",
    };
    const QByteArray values[] = {
        strict ? "false" : "true",
        Tools::luaStringBody(dir),
        Tools::luaStringBody(startupFile),
        baseStatement,
    };

    // One pass over the template, so that a value is never searched again
    // for placeholders.
    QByteArray out;
    int pos = 0;
    for (;;) {
        const int at = script.indexOf("~~", pos);
        if (at < 0)
            break;
        int which = -1;
        // The four names share no prefix, so at most one matches at a given "~~".
        for (int i = 0; i < 4 && which < 0; ++i) {
            if (script.mid(at, names[i].size()) == names[i])
                which = i;
        }
        // A "~~" that starts none of the names is copied with both tildes. The search then resumes
        // right after them, so a lone "~~" cannot hide a following placeholder.
        if (which < 0) {
            out += script.mid(pos, at + 2 - pos);
            pos = at + 2;
            continue;
        }
        // The value goes into the separate output buffer and the search continues in the template
        // after the name. A path containing "~~DIR~~" is therefore copied literally.
        out += script.mid(pos, at - pos);
        out += values[which];
        pos = at + names[which].size();
    }
    // This copies the text after the last placeholder, or the whole template when it has none.
    out += script.mid(pos);
    return out;
}

namespace {

bool makeDirectory(Project &project, const QString &path)
{
    // An empty path means the working folder, which mkpath would otherwise refuse.
    if (!QDir().mkpath(path.isEmpty() ? QStringLiteral(".") : path))
        return project.raiseError(Project::tr("Cannot make directory %1").arg(path));
    return true;
}

QString verbosityOption(int verbosity)
{
    // The result has verbosity minus one letters, for example 3 gives "-vv". Callers pass only
    // values above 1, so at least one "v" follows the dash.
    return QLatin1Char('-') + QString(verbosity - 1, QLatin1Char('v'));
}

// First kzlupdate collects the texts of the sources compiled anew into the
// ".ts" files, once per merge; then lrelease compiles each language's ".ts"
// file into the ".qm" file that goes into the image, when it is out of date.
bool translationsStep(Project &project, BuildState &build)
{
    const ProjectSpec &spec = project.spec;
    // kzlupdate runs in the .ts folder. Every path it gets goes through pathFromFolder, and the
    // .ts names are relative to that folder.
    const QString folder = spec.tsFilePath(QString());
    const QString report = spec.objectFilePath(QStringLiteral("translations/report.xml"));

    for (const TranslationSources &entry : qAsConst(build.translationSources)) {
        // With the sources an earlier, stopped build compiled but never collected.
        QStringList files = entry.files;
        // Sources left in the backlog by an earlier stopped build are added, without duplicating
        // files compiled again this time.
        for (const QString &waiting : build.backlog.sources(entry.sourceRoot)) {
            if (!files.contains(waiting))
                files.append(waiting);
        }
        // With nothing to collect, kzlupdate is not run for this merge and its backlog entry stays
        // untouched.
        if (files.isEmpty())
            continue;
        // The old report is removed before each run, so that no report from an earlier merge or
        // build remains.
        QFile::remove(report);
        QStringList args;
        args << QStringLiteral("--xml-report") << pathFromFolder(folder, report);
        if (!spec.translationBaseDir.isEmpty()) {
            // This joins the source root and the base folder with exactly one "/" when neither
            // supplies one. For example, from folder "obj/ts", root "src" with base "tr" gives
            // "../../src/tr".
            QString base = pathFromFolder(folder, entry.sourceRoot);
            if (!base.endsWith(QLatin1Char('/'))
                && !spec.translationBaseDir.startsWith(QLatin1Char('/')))
                base += QLatin1Char('/');
            args << QStringLiteral("-B") << base + spec.translationBaseDir;
        }
        // Without a configured default, the source language is given as "C".
        args << QStringLiteral("--source-language")
             << (spec.translationDefault.isEmpty() ? QStringLiteral("C")
                                                   : spec.translationDefault);
        for (const QString &language : spec.translationLanguages) {
            args << QStringLiteral("--target-language") << language
                 << QStringLiteral("--ts") << language + QStringLiteral(".ts");
        }
        for (const QString &file : qAsConst(files))
            args << pathFromFolder(folder, file);
        // On failure the function returns before the backlog is cleared, so these sources are
        // collected by the next build.
        if (!project.runToolIn(folder, QStringLiteral("kzlupdate"), args,
                               build.filesystemVerbosity))
            return false;
        QString error;
        // The backlog is cleared only after kzlupdate has succeeded for this source root.
        if (!build.backlog.clear(entry.sourceRoot, &error))
            return project.raiseError(error);
    }

    for (const QString &language : spec.translationLanguages) {
        const QString source = spec.tsFilePath(language + QStringLiteral(".ts"));
        const QString target = spec.qmFilePath(language + QStringLiteral(".qm"));
        // This uses the free needRebuild, so the project file's time does not make a .qm stale.
        if (build.force || needRebuild(source, target)) {
            const QStringList args = {
                QStringLiteral("-silent"), QStringLiteral("-nounfinished"),
                QStringLiteral("-removeidentical"), native(source),
                QStringLiteral("-qm"), native(target),
            };
            if (!project.runToolMaking(QStringLiteral("lrelease"), args, build.filesystemVerbosity, {target}))
                return false;
            // A full disk can leave an empty file behind a tool that says it succeeded.
            if (QFileInfo(target).size() <= 0) {
                QFile::remove(target);
                return project.raiseError(Project::tr("lrelease wrote no translations to %1").arg(native(target)));
            }
        }
        // Each language's .qm goes into the image even when lrelease did not run this time.
        build.imageArgs << QStringLiteral("-D")
                        << QStringLiteral("usr/lib/translations/") + language + QStringLiteral(".qm")
                        << QStringLiteral("-i") << native(target);
    }
    return true;
}

// Whether `path` is a plain file that holds exactly `data`.
bool holdsExactly(const QString &path, const QByteArray &data)
{
    const QFileInfo info(path);
    // The type and size checks settle most cases without reading the file. A symbolic link is
    // never treated as holding the data, so it is always replaced.
    if (!info.isFile() || info.isSymLink() || info.size() != data.size())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.readAll() == data;
}

bool writeObjectFile(Project &project, const QString &path, const QByteArray &data)
{
    // The same bytes again are not written (and synced) again: a build with
    // nothing to do writes nothing.
    if (holdsExactly(path, data))
        return true;
    // Written completely or not at all.
    SaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return project.raiseError(Project::tr("Error writing %1: %2").arg(path, file.failureReason()));
    file.file()->write(data);
    if (!file.commit())
        return project.raiseError(Project::tr("Error writing %1: %2").arg(path, file.failureReason()));
    return true;
}

bool startupFilesStep(Project &project, BuildState &build)
{
    const ProjectSpec &spec = project.spec;
    const QString versionFile = spec.objectFilePath(QStringLiteral("version.txt"));
    // The version file holds the full version text followed by a newline.
    if (!writeObjectFile(project, versionFile, build.version.toUtf8() + '\n'))
        return false;
    build.imageArgs << QStringLiteral("-D") << QStringLiteral("/etc/version")
                    << QStringLiteral("-i") << native(versionFile);

    // Without a start-up file no autoexec.lua is written, and only /etc/version is added.
    if (spec.startupFile.isEmpty())
        return true;
    const QString script = spec.objectFilePath(QStringLiteral("autoexec.lua"));
    const QByteArray text = autoexecScript(spec.interactiveAfterStartup(),
                                           spec.process.strictLua(), spec.startupFile,
                                           spec.translationBaseDir);
    if (!writeObjectFile(project, script, text))
        return false;
    build.imageArgs << QStringLiteral("-D") << QStringLiteral("/etc/autoexec.lua")
                    << QStringLiteral("-i") << native(script);
    return true;
}

// The key file path is taken from the project's folder. The name and version options are left out
// when empty.
QStringList linkArguments(const ProjectSpec &spec, const QString &kernel, const QString &data,
                          const QString &output, bool withKey, const QString &name,
                          const QString &version)
{
    QStringList args;
    args << QStringLiteral("--kernel") << native(kernel)
         << QStringLiteral("--data") << native(data)
         << QStringLiteral("--output") << native(output);
    if (withKey)
        args << QStringLiteral("-C") << native(spec.projectFilePath(spec.keyFile));
    if (!name.isEmpty())
        args << QStringLiteral("--name") << name;
    if (!version.isEmpty())
        args << QStringLiteral("--version") << version;
    return args;
}

QString imageName(const QString &model, const BuildState &build, const char *ending)
{
    // For example, model "m1" with parts "-Demo" and "-1.2" gives "m1-Demo-1.2-firmware.kzf".
    // cleanFirmwareFolder's patterns match names of this shape.
    return model + build.namePart + build.versionPart + QLatin1String(ending);
}

bool imagesStep(Project &project, BuildState &build)
{
    const ProjectSpec &spec = project.spec;
    const auto kernelOf = [&spec](const QString &model) {
        return spec.sdkPath(QStringLiteral("kernel/") + model + QStringLiteral("-kernel.bin"));
    };

    // Firmware is linked only from a root image, which exists only when a filesystem is declared.
    if (build.filesystemDeclared) {
        for (const TargetSpec &target : spec.targets) {
            const QString firmware = spec.outputFilePath(
                imageName(target.model, build, "-firmware.kzf"));
            const QStringList args = linkArguments(spec, kernelOf(target.model), build.rootImage,
                                                   firmware, !spec.keyFile.isEmpty(), spec.name,
                                                   build.version);
            if (!project.runToolMaking(QStringLiteral("kzlink"), args, build.verbosity, {firmware}))
                return false;
        }
    }

    if (!project.prepareTemporaryFile(QStringLiteral("installer.romfs"), &build.installerImage))
        return false;
    const QString installBase = spec.sdkPath(QStringLiteral("kernel/install.romfs"));
    for (const TargetSpec &target : spec.targets) {
        // A negative target value falls back to the project value. Note the different tests: a
        // negative project value still builds an installer, but leaves out the MBR.
        const bool wanted = target.buildInstaller >= 0 ? target.buildInstaller != 0
                                                       : spec.buildInstaller != 0;
        const bool withMbr = target.includeMbr >= 0 ? target.includeMbr > 0
                                                    : spec.includeMbr > 0;
        if (!wanted)
            continue;
        int verbosity = target.verbose >= 0 ? target.verbose : build.verbosity;
        // With firmware built, the installer steps run one level quieter than the firmware link.
        if (build.filesystemDeclared)
            verbosity -= 1;

        QStringList args;
        if (verbosity > 1)
            args << verbosityOption(verbosity);
        args << QStringLiteral("-x") << QStringLiteral(".svn")
             << QStringLiteral("--out") << native(build.installerImage)
             << QStringLiteral("--label") << QStringLiteral("root")
             << QStringLiteral("--merge") << native(installBase);
        bool content = false;
        const QString firmware = spec.outputFilePath(
            imageName(target.model, build, "-firmware.kzf"));
        // This embeds the firmware that the first loop linked for this same target.
        if (build.filesystemDeclared) {
            args << QStringLiteral("--destination") << QStringLiteral("/usr/share/firmware.kzf")
                 << QStringLiteral("--in") << native(firmware);
            content = true;
        }
        const QString boot = spec.sdkPath(QStringLiteral("kernel/") + target.model
                                          + QStringLiteral("-boot.bin"));
        const QFileInfo bootInfo(boot);
        // A missing boot file is silently passed over. If no firmware exists either, the check
        // below stops the build.
        if (withMbr && bootInfo.isFile()) {
            args << QStringLiteral("--destination") << QStringLiteral("/usr/share/mbr.bin")
                 << QStringLiteral("--in") << native(boot);
            content = true;
        }
        if (!content)
            return project.raiseError(Project::tr("Refusing to build an installer that installs nothing."));
        // kzmkromfs rewrites the shared installer image, which kzlink then reads before the next
        // target overwrites it.
        if (!project.runToolMaking(QStringLiteral("kzmkromfs"), args, verbosity, {build.installerImage}))
            return false;

        const QString installer = spec.outputFilePath(
            imageName(target.model, build, "-install.kzf"));
        const QString name = spec.name.isEmpty()
            ? QString() : spec.name + QStringLiteral(" [Installer]");
        const QStringList linkArgs = linkArguments(
            spec, kernelOf(target.model), build.installerImage, installer,
            !spec.keyFile.isEmpty() && spec.encryptInstaller > 0, name, build.version);
        if (!project.runToolMaking(QStringLiteral("kzlink"), linkArgs, verbosity, {installer}))
            return false;
    }
    return true;
}

// The object folders, and the version and name parts of the image names.
bool prepareStep(Project &project, BuildState &build)
{
    const ProjectSpec &spec = project.spec;
    if (!makeDirectory(project, spec.objectFilePath(QString())))
        return false;
    // The .ts and .qm folders are made only when translations are enabled.
    if (spec.lupdateEnabled()) {
        if (!makeDirectory(project, spec.tsFilePath(QString()))
            || !makeDirectory(project, spec.qmFilePath(QString())))
            return false;
    }

    if (spec.lupdateEnabled()) {
        QString error;
        build.backlog.setPath(spec.qmFilePath(QStringLiteral("backlog.txt")));
        // The backlog is loaded before any merge is compiled, so processMerge adds to what an
        // earlier stopped build left.
        if (!build.backlog.load(&error))
            return project.raiseError(error);
    }

    build.version = project.generateVersion();
    build.namePart = filePart(spec.name);
    QString version = build.version;
    // A "#?" ending is dropped only from the file name part, for example "1.2#?" gives "-1.2".
    if (version.endsWith(QLatin1String("#?")))
        version.chop(2);
    build.versionPart = filePart(version);
    return true;
}

bool mtd16Step(Project &project, BuildState &build)
{
    const ProjectSpec &spec = project.spec;
    if (!spec.mtd16Enabled())
        return true;
    // Every path is taken from the project's folder, wherever kzmake runs.
    ProjectMtd16 mtd16(&project);
    // Without a configured source, the input is the project file with its extension replaced by
    // "mtdef".
    mtd16.input = spec.mtd16Source.isEmpty() ? Tools::replaceExtension(spec.projectFile, QStringLiteral("mtdef"))
                                             : spec.projectFilePath(spec.mtd16Source);
    const QString header = spec.mtd16Header.effectiveValue();
    const QString lua = spec.mtd16Lua.effectiveValue();
    // An empty effective value gives no header output; the same holds for the Lua output below.
    mtd16.header = header.isEmpty() ? QString() : spec.projectFilePath(header);
    mtd16.lua = lua.isEmpty() ? QString() : spec.projectFilePath(lua);
    mtd16.force = build.force;
    mtd16.verbosity = build.verbosity;
    if (!mtd16.compile())
        return project.raiseError(mtd16.error);
    return true;
}

// The one filesystem (labelled "root", or a default one when none is
// declared) and the options of its image.
bool filesystemStep(Project &project, BuildState &build, FilesystemSpec *filesystem)
{
    const ProjectSpec &spec = project.spec;
    // The temporary file is prepared even when no filesystem is declared. It is then neither
    // written nor used.
    if (!project.prepareTemporaryFile(QStringLiteral("root.romfs"), &build.rootImage))
        return false;

    // When nothing is declared, this default stays: a Romfs with an empty label, which passes the
    // label check below.
    filesystem->type = FilesystemSpec::Romfs;
    if (spec.filesystems.size() > 1)
        return project.raiseError(Project::tr("Project must contain exactly one filesystem, labelled \"root\"."));
    build.filesystemDeclared = !spec.filesystems.isEmpty();
    if (build.filesystemDeclared)
        *filesystem = spec.filesystems.first();
    // A filesystem with any non-empty label other than "root" is refused with the same message as
    // too many filesystems.
    if (!filesystem->label.isEmpty() && filesystem->label != QLatin1String("root"))
        return project.raiseError(Project::tr("Project must contain exactly one filesystem, labelled \"root\"."));

    // A negative value in the filesystem falls back to the build's verbosity.
    build.filesystemVerbosity = filesystem->verbose >= 0 ? filesystem->verbose : build.verbosity;
    if (build.filesystemVerbosity > 1)
        build.imageArgs << verbosityOption(build.filesystemVerbosity);
    build.imageArgs << QStringLiteral("-x") << QStringLiteral(".svn")
                    << QStringLiteral("-o") << native(build.rootImage)
                    << QStringLiteral("--label") << QStringLiteral("root");
    // Any non-zero value, including a negative one, merges the SDK's base image.
    if (filesystem->includeBase != 0)
        build.imageArgs << QStringLiteral("--merge") << native(spec.sdkPath(QStringLiteral("kernel/base.romfs")));
    return true;
}

// The Lua processing of one merge into the object folder `objectRoot`; its
// objects take the place of their sources in the image.
bool processMerge(Project &project, BuildState &build, const QString &source, const ProcessSpec &process,
                  const QString &objectRoot)
{
    const ProjectSpec &spec = project.spec;
    ProjectMake make(&project);
    make.verbosity = build.filesystemVerbosity;
    make.sdkInclude = spec.sdkPath(QStringLiteral("usr/include"));
    make.process = process;
    make.sourceRoot = source;
    make.objectRoot = objectRoot;
    make.force = build.force;
    make.projectTime = project.projectTime;
    // The result is kept, and acted on after the backlog update, so files compiled before a
    // failure still reach the backlog.
    const bool compiled = make.compile();
    // What was compiled before a failure is compiled: its texts are due.
    QString error;
    if (!make.translationSources.isEmpty() && !build.backlog.add(source, make.translationSources, &error))
        return project.raiseError(compiled ? error : make.error);
    if (!compiled)
        return project.raiseError(make.error);

    // This is reached only on success. After a failure, the compiled files are known only from the
    // backlog.
    build.translationSources.append(TranslationSources{source, make.translationSources});
    for (const CompiledObject &object : qAsConst(make.objects))
        build.imageArgs << QStringLiteral("-D") << object.source << QStringLiteral("-i") << native(object.object);
    return true;
}

// Each merge in order: archives are merged, files and folders added, and
// those with Lua processing compiled into an object folder of their own.
bool mergesStep(Project &project, BuildState &build, const FilesystemSpec &filesystem)
{
    const ProjectSpec &spec = project.spec;
    QString destination;
    int processed = 0;
    for (const MergeSpec &merge : filesystem.merges) {
        // `destination` starts empty, so a first merge into the root emits no -D at all.
        if (merge.destination != destination) {
            build.imageArgs << QStringLiteral("-D")
                            << (merge.destination.isEmpty() ? QStringLiteral("/") : merge.destination);
            destination = merge.destination;
        }
        ProcessSpec process;
        // The options are merged in this order: project, then filesystem, then this merge.
        process.mergeFrom(spec.process);
        process.mergeFrom(filesystem.process);
        process.mergeFrom(merge.process);
        const QString source = spec.projectFilePath(merge.source);

        if (merge.type == MergeSpec::Archive) {
            build.imageArgs << QStringLiteral("--merge") << native(source);
            continue;
        }
        // Merge types other than archive, file and folder add nothing to the image.
        if (merge.type != MergeSpec::File && merge.type != MergeSpec::Directory)
            continue;
        build.imageArgs << QStringLiteral("-i") << native(source);
        if (!process.isActive())
            continue;

        QString root = Tools::safeFileName(QStringLiteral("root"));
        if (processed > 0)
            root += QStringLiteral("%1").arg(processed, 2, 10, QLatin1Char('0'));
        ++processed;
        if (!processMerge(project, build, source, process, spec.objectFilePath(root)))
            return false;
    }
    return true;
}

bool rootImageStep(Project &project, BuildState &build)
{
    // Without a declared filesystem, the collected arguments are never used and no root image is
    // made.
    if (!build.filesystemDeclared)
        return true;
    return project.runToolMaking(QStringLiteral("kzmkromfs"), build.imageArgs, build.filesystemVerbosity,
                                 {build.rootImage});
}

} // namespace

bool Project::buildProject(bool force)
{
    BuildState build;
    build.force = force;
    build.verbosity = spec.verbose < 0 ? 1 : spec.verbose;

    FilesystemSpec filesystem;
    // The order matters. filesystemStep starts imageArgs before the merges, translations and
    // start-up files append to it. The root image must exist before imagesStep links it, and the
    // first failing step stops the build.
    if (!prepareStep(*this, build) || !mtd16Step(*this, build) || !filesystemStep(*this, build, &filesystem)
        || !mergesStep(*this, build, filesystem) || !translationsStep(*this, build)
        || !startupFilesStep(*this, build) || !rootImageStep(*this, build))
        return false;
    // Only the images of the latest build stay in the output folder.
    cleanFirmwareFolder();
    return imagesStep(*this, build);
}
