/*
 * Implements the project description's value types. It covers how a ProcessSpec takes over the set
 * flags of another level, field-by-field equality for every spec, and the path resolution that
 * turns settings into file names. Relative paths go through projectFilePath, which expands a
 * leading "$SDK" through sdkPath and otherwise resolves against projectDirectory or the project
 * file's folder. Object, output, translation and state paths all build on it. SDK paths read
 * sdkDirCache, which only refreshSdkCache fills, so setSdk must be followed by refreshSdkCache
 * before "$SDK" forms reach the SDK folder. SDKInfo::docPath does that refresh itself before it
 * looks for the SDK's documentation.
 */
#include "project_spec.h"

#include "dirsep.h"
#include "fileext.h"
#include "personal-name.h"
#include "sdkdir.h"
#include "sdkinfo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

// Initial values that the constructor gives mtd16Header and mtd16Lua.
static const char DefaultMtd16Header[] = "include/mtd16.lh";
static const char DefaultMtd16Lua[] = "root/usr/lib/lua/mtd16.lua";
// Marks a path as lying in the SDK folder. projectFilePath accepts it alone or followed by a
// slash, as in "$SDK/doc".
static const char SdkPrefix[] = "$SDK";

// The empty check makes an empty path count as relative, so it falls through to the joining code
// in the callers.
static bool isAbsolute(const QString &path)
{
    return !path.isEmpty() && QDir::isAbsolutePath(path);
}

// An empty path counts as no directory and is not passed to QFileInfo, so empty SDK candidates are
// skipped.
static bool isDirectory(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// A folder with an optional path below it; an empty path gives the folder.
static QString below(const QString &folder, const QString &path)
{
    if (path.isEmpty())
        return folder;
    return Tools::ensureDirectorySeparator(folder) + path;
}

// ---------------------------------------------------------------------------
// ProcessSpec

void ProcessSpec::clear()
{
    *this = ProcessSpec();
}

// Lays another level over this one. Each flag that is set in other (0 or more) replaces this
// level's value, and an unset flag (-1) keeps it. For example, this preprocessFlag 1 with other's
// -1 stays 1, and with other's 0 becomes 0. Includes are appended rather than replaced, so {"a"}
// merged with {"b"} gives {"a", "b"}, and duplicates are kept.
void ProcessSpec::mergeFrom(const ProcessSpec &other)
{
    // Pointers to members let one loop handle every Tristate flag. includes is not a Tristate, so
    // it is handled after the loop.
    Tristate ProcessSpec::*const flags[] = {
        &ProcessSpec::preprocessFlag, &ProcessSpec::simplifyWhitespaceFlag,
        &ProcessSpec::removeCommentsFlag, &ProcessSpec::compileFlag,
        &ProcessSpec::stripFlag, &ProcessSpec::strictFlag,
        &ProcessSpec::translationFlag,
    };
    for (Tristate ProcessSpec::*flag : flags) {
        if (other.*flag >= 0)
            this->*flag = other.*flag;
    }
    includes += other.includes;
}

bool ProcessSpec::operator==(const ProcessSpec &other) const
{
    return preprocessFlag == other.preprocessFlag
        && simplifyWhitespaceFlag == other.simplifyWhitespaceFlag
        && removeCommentsFlag == other.removeCommentsFlag
        && includes == other.includes
        && compileFlag == other.compileFlag
        && stripFlag == other.stripFlag
        && strictFlag == other.strictFlag
        && translationFlag == other.translationFlag;
}

// ---------------------------------------------------------------------------
// TargetSpec, MergeSpec, FilesystemSpec

bool TargetSpec::operator==(const TargetSpec &other) const
{
    return model == other.model
        && buildInstaller == other.buildInstaller
        && includeMbr == other.includeMbr
        && verbose == other.verbose;
}

// Compares the nested ProcessSpec too, so a merge that differs only in its process options counts
// as different.
bool MergeSpec::operator==(const MergeSpec &other) const
{
    return type == other.type
        && source == other.source
        && destination == other.destination
        && process == other.process;
}

void FilesystemSpec::clear()
{
    type = -1;
    includeBase = -1;
    label.clear();
    merges.clear();
}

// Unlike clear, this also takes verbose and process into account.
bool FilesystemSpec::operator==(const FilesystemSpec &other) const
{
    return type == other.type
        && includeBase == other.includeBase
        && label == other.label
        && merges == other.merges
        && verbose == other.verbose
        && process == other.process;
}

// ---------------------------------------------------------------------------
// ProjectSpec

ProjectSpec::ProjectSpec()
    : mtd16Header(QString::fromLatin1(DefaultMtd16Header))
    , mtd16Lua(QString::fromLatin1(DefaultMtd16Lua))
{
}

// Empties every text setting, including the SDK cache, and sets the Tristate settings and verbose
// to -1, except mtd16Flag, which becomes 0.
void ProjectSpec::clear()
{
    projectFile.clear();
    projectDirectory.clear();
    objectDirectory.clear();
    outputDirectory.clear();
    keyFile.clear();
    tagMap.clear();
    stateFileName.clear();
    version.clear();
    name.clear();
    startupFile.clear();
    sdk.clear();
    sdkDirCache.clear();
    mtd16Source.clear();
    mtd16Header.value.clear();
    mtd16Lua.value.clear();

    startupInteractive = -1;
    buildInstaller = -1;
    includeMbr = -1;
    encryptInstaller = -1;
    svnversion = -1;
    verbose = -1;
    process.clear();
    filesystems.clear();
    targets.clear();
    dirty = false;

    mtd16Flag = 0;
    // A new project gets this base folder, while the constructor leaves it empty.
    translationBaseDir = QStringLiteral("/usr/lib/lua");
    // translationDefault, translationLanguages and translationFlag stay.
}

// dirty and sdkDirCache take no part, so marking a spec dirty or refreshing its SDK cache never
// makes it differ from a copy.
bool ProjectSpec::operator==(const ProjectSpec &other) const
{
    return projectFile == other.projectFile
        && projectDirectory == other.projectDirectory
        && objectDirectory == other.objectDirectory
        && outputDirectory == other.outputDirectory
        && sdk == other.sdk
        && keyFile == other.keyFile
        && tagMap == other.tagMap
        && stateFileName == other.stateFileName
        && version == other.version
        && startupFile == other.startupFile
        && startupInteractive == other.startupInteractive
        && svnversion == other.svnversion
        && name == other.name
        && buildInstaller == other.buildInstaller
        && includeMbr == other.includeMbr
        && encryptInstaller == other.encryptInstaller
        && process == other.process
        && filesystems == other.filesystems
        && targets == other.targets
        && translationDefault == other.translationDefault
        && translationLanguages == other.translationLanguages
        && translationFlag == other.translationFlag
        && translationBaseDir == other.translationBaseDir
        && verbose == other.verbose
        && mtd16Flag == other.mtd16Flag
        && mtd16Source == other.mtd16Source
        && mtd16Header == other.mtd16Header
        && mtd16Lua == other.mtd16Lua;
}

// Returns the first target whose model matches exactly, or null if none does. The pointer points
// into targets, so do not keep it across changes to that list.
TargetSpec *ProjectSpec::findTargetByName(const QString &model)
{
    for (TargetSpec &target : targets) {
        if (target.model == model)
            return &target;
    }
    return nullptr;
}

const TargetSpec *ProjectSpec::findTargetByName(const QString &model) const
{
    // The non-const search does not modify the spec, so casting const away here only shares its
    // loop.
    return const_cast<ProjectSpec *>(this)->findTargetByName(model);
}

QString ProjectSpec::mtd16DefaultDefinitionFile() const
{
    // Uses the project file's name without its folder: "/p/demo.prj" gives "demo.prj", whose
    // extension is then replaced with "mtdef".
    return Tools::replaceExtension(QFileInfo(projectFile).fileName(), QStringLiteral("mtdef"));
}

QString ProjectSpec::mtd16DefinitionFile() const
{
    // An empty mtd16Source stands for the default file derived from the project file name.
    return mtd16Source.isEmpty() ? mtd16DefaultDefinitionFile() : mtd16Source;
}

void ProjectSpec::setMtd16DefinitionFile(const QString &file)
{
    // Choosing the default stores nothing, so the file keeps following the project's name and the
    // writer leaves out the MTD16 Source element.
    if (file == mtd16DefaultDefinitionFile())
        mtd16Source.clear();
    else
        mtd16Source = file;
}

// "$SDK/lib" becomes sdkPath("lib"), a bare "$SDK" becomes sdkPath of an empty path, an absolute
// path is returned unchanged, and anything else is put below the project folder. "$SDKlib" matches
// neither SDK form and is taken as relative.
QString ProjectSpec::projectFilePath(const QString &path) const
{
    const QString sdkPrefix = QLatin1String(SdkPrefix);
    if (path.startsWith(sdkPrefix + QLatin1Char('/')))
        return sdkPath(path.mid(sdkPrefix.length() + 1));
    if (path == sdkPrefix)
        return sdkPath(QString());
    if (isAbsolute(path))
        return path;

    // ProjectDirectory itself is not resolved again: a relative one is
    // relative to the current folder.
    QString base = projectDirectory;
    // Without a project directory, the project file's folder is used. A project file with no
    // folder part yields ".", which is dropped so the path stays as given: projectFile "demo.prj"
    // with path "src" gives "src".
    if (base.isEmpty() && !projectFile.isEmpty()) {
        base = QFileInfo(projectFile).path();
        if (base == QLatin1String("."))
            base.clear();
    }
    return below(base, path);
}

// A path below one of the project's own folders (object, output): an empty
// setting stands for the folder's usual name in the project tree.
static QString belowProjectFolder(const ProjectSpec &spec, const QString &folder,
                                  const char *usualName, const QString &path)
{
    // An absolute path ignores the folder setting entirely. Otherwise an empty setting becomes
    // usualName, so an empty objectDirectory with "a.o" resolves as projectFilePath("obj") with
    // "a.o" below it. An absolute folder setting comes back from projectFilePath unchanged.
    if (isAbsolute(path))
        return path;
    return below(spec.projectFilePath(folder.isEmpty() ? QLatin1String(usualName) : folder), path);
}

QString ProjectSpec::objectFilePath(const QString &path) const
{
    return belowProjectFolder(*this, objectDirectory, "obj", path);
}

QString ProjectSpec::outputFilePath(const QString &path) const
{
    return belowProjectFolder(*this, outputDirectory, "firmware", path);
}

QString ProjectSpec::tsFilePath(const QString &name) const
{
    // Source translation files live below the project folder, while qmFilePath puts the built ones
    // below the object folder. An empty name gives the translations folder itself.
    return projectFilePath(name.isEmpty() ? QStringLiteral("translations")
                                          : QStringLiteral("translations/") + name);
}

QString ProjectSpec::qmFilePath(const QString &name) const
{
    return objectFilePath(name.isEmpty() ? QStringLiteral("translations")
                                         : QStringLiteral("translations/") + name);
}

QString ProjectSpec::sdkPath(const QString &path) const
{
    if (isAbsolute(path))
        return path;
    // Until refreshSdkCache finds a folder, relative paths come back unchanged, so "$SDK/doc"
    // resolves to "doc", relative to the current folder, and a bare "$SDK" resolves to an empty
    // path.
    if (sdkDirCache.isEmpty())
        return path;
    return Tools::ensureDirectorySeparator(sdkDirCache) + path;
}

QString ProjectSpec::toolPath(const QString &name) const
{
    if (isAbsolute(name))
        return name;
    // Tools are looked up beside the running application, whatever the project settings say.
    return below(QCoreApplication::applicationDirPath(), name);
}

void ProjectSpec::setSdk(const QString &newSdk)
{
    sdk = newSdk;
    // The cached folder belonged to the old setting. refreshSdkCache must run before sdkPath can
    // use the new one.
    sdkDirCache.clear();
}

void ProjectSpec::refreshSdkCache() const
{
    // Start from nothing, so that no earlier result leaks into "$SDK" forms.
    sdkDirCache.clear();
    if (sdk.isEmpty()) {
        // Without an SDK setting, the folder from the Tools lookup is kept only if it is a
        // directory. Otherwise the cache stays empty.
        const QString dir = Tools::vantrelSdkDir();
        if (isDirectory(dir))
            sdkDirCache = dir;
        return;
    }
    if (isAbsolute(sdk)) {
        // An absolute setting is taken as it is, with no check that it exists. docPath performs
        // that check later.
        sdkDirCache = sdk;
        return;
    }
    // The candidates are tried in order and the first directory wins. For sdk "2.1" they are
    // "sdk-2.1" and "2.1" below the project folder, then "sdk-2.1" in the repository folder from
    // Tools. If none is a directory, sdkDirCache stays empty.
    const QString candidates[] = {
        projectFilePath(QStringLiteral("sdk-") + sdk),
        projectFilePath(sdk),
        Tools::ensureDirectorySeparator(Tools::vantrelSDKRepositoryDir())
            + QStringLiteral("sdk-") + sdk,
    };
    for (const QString &candidate : candidates) {
        if (isDirectory(candidate)) {
            sdkDirCache = candidate;
            return;
        }
    }
}

QString ProjectSpec::stateFile() const
{
    // An explicit StateFile setting resolves against the project. Otherwise the project file path,
    // with its extension replaced by "kzn", is used.
    if (!stateFileName.isEmpty())
        return projectFilePath(stateFileName);
    return Tools::replaceExtension(projectFile, QStringLiteral("kzn"));
}

QString ProjectSpec::stateFile(const QString &user, const QString &host) const
{
    // Passes the shared state file, together with user and host, to Tools::personalFileName.
    return Tools::personalFileName(stateFile(), user, host);
}

// ---------------------------------------------------------------------------
// SDK documentation

QString SDKInfo::docPath(const ProjectSpec &spec, QString *error)
{
    // Sets the optional error text, translated in the SDKInfo context, and returns an empty
    // string, so every failure yields an empty path.
    const auto fail = [error](const char *message) {
        if (error)
            *error = QCoreApplication::translate("SDKInfo", message);
        return QString();
    };
    if (error)
        error->clear();

    // Refreshes first, so a changed sdk setting takes effect. This is why sdkDirCache is mutable
    // and refreshSdkCache is const.
    spec.refreshSdkCache();
    const QString dir = spec.sdkDirCache;
    if (dir.isEmpty())
        return fail(QT_TRANSLATE_NOOP("SDKInfo", "Cannot find SDK directory."));
    const QFileInfo info(dir);
    // Only an absolute sdk setting can reach these checks without being verified, because the
    // other branches of refreshSdkCache keep only existing directories.
    if (!info.exists())
        return fail(QT_TRANSLATE_NOOP("SDKInfo", "Cannot find SDK."));
    if (!info.isDir())
        return fail(QT_TRANSLATE_NOOP("SDKInfo", "This is not a directory."));

    // The page is looked up as doc/index.html inside the cached SDK folder.
    const QString page = spec.sdkPath(QStringLiteral("doc/index.html"));
    if (!QFileInfo::exists(page))
        return fail(QT_TRANSLATE_NOOP("SDKInfo", "This SDK does not contain any documentation."));
    return page;
}
