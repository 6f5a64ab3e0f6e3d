/*
 * Declares the value types that describe a firmware project: the project itself, its filesystems
 * with their merges, and its targets. Each of the three process levels (project, filesystem and
 * merge) carries a ProcessSpec whose unset flags (-1) are filled from another level through
 * mergeFrom. ProjectSpec also resolves settings into file paths. Its SDK paths depend on
 * refreshSdkCache having filled sdkDirCache.
 */
#ifndef PROJECT_SPEC_H
#define PROJECT_SPEC_H

#include "defaultstring.h"
#include "tristate.h"

#include <QList>
#include <QString>
#include <QStringList>

// Lua processing options of one level: the project, a filesystem or a merge.
// A flag that is not set (-1) lets an outer level decide (see mergeFrom).
struct ProcessSpec
{
    Tristate preprocessFlag = -1;
    Tristate simplifyWhitespaceFlag = -1;
    Tristate removeCommentsFlag = -1;
    // When levels are merged, include entries add up instead of replacing each other.
    QStringList includes;
    Tristate compileFlag = -1;
    Tristate stripFlag = -1;
    Tristate strictFlag = -1;
    Tristate translationFlag = -1;

    bool preprocess() const { return tristateOnUnlessFalse(preprocessFlag); }
    bool simplifyWhitespace() const { return tristateOnUnlessFalse(simplifyWhitespaceFlag); }
    bool removeComments() const { return tristateOnUnlessFalse(removeCommentsFlag); }
    bool compileLua() const { return tristateOnUnlessFalse(compileFlag); }
    bool stripLua() const { return tristateOnlyWhenTrue(stripFlag); }
    bool strictLua() const { return tristateOnlyWhenTrue(strictFlag); }
    bool lupdateEnabled() const { return tristateOnUnlessFalse(translationFlag); }
    // True if any of preprocessing, compiling or translation is on for this level.
    bool isActive() const { return preprocess() || compileLua() || lupdateEnabled(); }

    void clear();
    void mergeFrom(const ProcessSpec &other);

    bool operator==(const ProcessSpec &other) const;
    bool operator!=(const ProcessSpec &other) const { return !(*this == other); }
};

// One firmware target.
struct TargetSpec
{
    QString model;
    Tristate buildInstaller = -1;
    Tristate includeMbr = -1;
    // -1 means not set, and the writer then leaves the Verbose attribute out.
    int verbose = -1;

    bool operator==(const TargetSpec &other) const;
    bool operator!=(const TargetSpec &other) const { return !(*this == other); }
};

// One item merged into a filesystem image.
struct MergeSpec
{
    // A fixed underlying type, so that "not known yet" (-1) is a valid value.
    enum MergeType : int { File = 0, Directory = 1, Archive = 2 };

    // Starts as -1, which the writer rejects with an error until a real type is chosen.
    MergeType type = MergeType(-1);
    QString source;
    QString destination;
    ProcessSpec process;

    bool operator==(const MergeSpec &other) const;
    bool operator!=(const MergeSpec &other) const { return !(*this == other); }
};

// One romfs image of the project.
struct FilesystemSpec
{
    enum { Romfs = 0 };

    // The writer writes type "romfs" for every filesystem, whatever this field holds.
    int type = Romfs;
    Tristate includeBase = -1;
    QString label;
    QList<MergeSpec> merges;
    ProcessSpec process;
    int verbose = -1;

    // Leaves process and verbose alone.
    void clear();

    bool operator==(const FilesystemSpec &other) const;
    bool operator!=(const FilesystemSpec &other) const { return !(*this == other); }
};

// The description of one firmware project.
class ProjectSpec
{
public:
    ProjectSpec();

    QString projectFile;
    QString projectDirectory;
    QString objectDirectory;
    QString outputDirectory;
    QString keyFile;
    QString tagMap;
    QString stateFileName;
    QString version;
    QString name;
    QString startupFile;
    // Starts at 0 here, but clear sets it to -1, so a cleared spec and a new one differ.
    Tristate startupInteractive = 0;
    Tristate buildInstaller = -1;
    Tristate includeMbr = -1;
    Tristate encryptInstaller = -1;
    QList<FilesystemSpec> filesystems;
    QList<TargetSpec> targets;
    QString translationDefault;
    QStringList translationLanguages;
    Tristate translationFlag = -1;
    // Empty after construction. clear sets it to /usr/lib/lua.
    QString translationBaseDir;
    ProcessSpec process;
    Tristate svnversion = -1;
    int verbose = -1;
    // Takes no part in equality. clear resets it to false.
    bool dirty = false;
    // Starts at -1 here. clear sets it to 0.
    Tristate mtd16Flag = -1;
    // Empty means the default definition file derived from the project file name, as
    // mtd16DefinitionFile shows.
    QString mtd16Source;
    DefaultString mtd16Header;
    DefaultString mtd16Lua;
    QString sdk;
    // Filled only by refreshSdkCache, and emptied by setSdk and clear. It is mutable so that the
    // const refresh, called from docPath, can update it. It takes no part in equality.
    mutable QString sdkDirCache;

    // The state of a new project (differs from the constructor's).
    void clear();

    bool operator==(const ProjectSpec &other) const;
    bool operator!=(const ProjectSpec &other) const { return !(*this == other); }

    // Returns null when no target has that model.
    TargetSpec *findTargetByName(const QString &model);
    const TargetSpec *findTargetByName(const QString &model) const;

    bool interactiveAfterStartup() const { return tristateOnlyWhenTrue(startupInteractive); }
    bool lupdateEnabled() const { return tristateOnlyWhenTrue(translationFlag); }
    bool mtd16Enabled() const { return tristateOnlyWhenTrue(mtd16Flag); }

    QString mtd16DefaultDefinitionFile() const;
    QString mtd16DefinitionFile() const;
    void setMtd16DefinitionFile(const QString &file);

    // projectFilePath is the base for all of these: the object, output and translation paths are
    // built from it, and sdkPath serves its "$SDK" forms.
    QString projectFilePath(const QString &path) const;
    QString objectFilePath(const QString &path) const;
    QString outputFilePath(const QString &path) const;
    QString tsFilePath(const QString &name) const;
    QString qmFilePath(const QString &name) const;
    QString sdkPath(const QString &path) const;
    QString toolPath(const QString &name) const;

    // Call refreshSdkCache afterwards. Until then, sdkPath sees an empty cache.
    void setSdk(const QString &sdk);
    void refreshSdkCache() const;

    QString stateFile() const;
    QString stateFile(const QString &user, const QString &host) const;
};

#endif // PROJECT_SPEC_H
