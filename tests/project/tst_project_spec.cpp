/*
 * Tests ProjectSpec and its parts (ProcessSpec, FilesystemSpec, MergeSpec and TargetSpec)
 * directly, without a parser. It covers path resolution against the project, object, output,
 * translation and SDK folders; state file names; the tri-state flag accessors; layering of
 * processing settings; construction compared with clear(); equality; the MTD16 definition file
 * name; target lookup; SDK folder discovery; and SDKInfo::docPath. initTestCase points VANTRELSDK
 * at a temporary repository holding one SDK before any test runs a lookup. In the flag fields, -1
 * means unset, 0 means false, and any value above 0 means true.
 */
#include "project_spec.h"
#include "sdkinfo.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

// Needed so a std::function can be stored in a QTest data column for equality_data.
Q_DECLARE_METATYPE(std::function<void(ProjectSpec &)>)

using namespace TestFiles;

namespace {

// Creates the parent folders, then writes one byte. Returns true only when both the open and the
// one-byte write succeed.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

} // namespace

class TestProjectSpec : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void paths_data();
    void paths();
    void stateFile_data();
    void stateFile();
    void effectiveFlags_data();
    void effectiveFlags();
    void mergeFrom();
    void constructorAndClear();
    void equality_data();
    void equality();
    void mtd16DefinitionFile();
    void findTargetByName();
    void refreshSdkCache();
    void docPath();
    void toolPath();

private:
    QTemporaryDir repository{tempBase("project")};
};

void TestProjectSpec::initTestCase()
{
    QVERIFY(repository.isValid());
    // The SDK repository of this process; looked up once and kept.
    QVERIFY(QDir().mkpath(repository.path() + QStringLiteral("/sdk-2.0.0#r7")));
    // Set here so it is in place before refreshSdkCache first looks up an SDK in the repository.
    qputenv("VANTRELSDK", QFile::encodeName(repository.path()));
}

// Columns: the description's project file, ProjectDirectory, ObjectDirectory,
// OutputDirectory and resolved SDK folder, then the resolver, its argument
// and the result.
void TestProjectSpec::paths_data()
{
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<QString>("projectDirectory");
    QTest::addColumn<QString>("objectDirectory");
    QTest::addColumn<QString>("outputDirectory");
    QTest::addColumn<QString>("sdkDir");
    QTest::addColumn<QString>("resolver");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // A fixed SDK folder whose name contains '#'. Rows inject it through sdkDirCache, so no lookup
    // takes place.
    const QString sdk = QStringLiteral("/sdk/sdk-1.0.0#x");
    auto row = [](const char *name, const QString &file, const QString &dir, const QString &obj,
                  const QString &out, const QString &sdkDir, const QString &resolver,
                  const QString &path, const QString &expected) {
        QTest::newRow(name) << file << dir << obj << out << sdkDir << resolver << path << expected;
    };

    // An empty path with a bare file name gives an empty result; with an absolute project file it
    // gives the file's folder, "/p".
    row("project: empty, no folder", "demo.kzp", "", "", "", "", "project", "", "");
    row("project: empty, absolute file", "/p/demo.kzp", "", "", "", "", "project", "", "/p");
    row("project: relative, absolute file", "/p/demo.kzp", "", "", "", "", "project", "src/a.lua", "/p/src/a.lua");
    row("project: relative, bare file", "demo.kzp", "", "", "", "", "project", "src/a.lua", "src/a.lua");
    // The project file's folder is only prefixed when it has one: "./" and a bare name add
    // nothing, while "rel/" and "/" are kept.
    row("project: dot folder", "./demo.kzp", "", "", "", "", "project", "a", "a");
    row("project: relative file", "rel/demo.kzp", "", "", "", "", "project", "a", "rel/a");
    row("project: root file", "/demo.kzp", "", "", "", "", "project", "a", "/a");
    row("project: ProjectDirectory", "/p/demo.kzp", "/base", "", "", "", "project", "a", "/base/a");
    // A relative ProjectDirectory is used as written and is not joined with the project file's
    // folder.
    row("project: relative ProjectDirectory", "/p/demo.kzp", "base/", "", "", "", "project", "a", "base/a");
    row("project: absolute path", "/p/demo.kzp", "/base", "", "", "", "project", "/abs/a", "/abs/a");
    // "$SDK" is a case-sensitive prefix, followed by "/" or the end of the path. A bare "$SDK"
    // becomes the SDK folder plus "/". Without an SDK, "$SDK/x" becomes "x" and "$SDK" becomes "".
    // "$SDKfoo" is an ordinary relative path.
    row("project: $SDK/", "/p/demo.kzp", "", "", "", sdk, "project", "$SDK/kernel/a", sdk + "/kernel/a");
    row("project: $SDK", "/p/demo.kzp", "", "", "", sdk, "project", "$SDK", sdk + "/");
    row("project: $SDKfoo", "/p/demo.kzp", "", "", "", sdk, "project", "$SDKfoo", "/p/$SDKfoo");
    row("project: $sdk/ is no prefix", "/p/demo.kzp", "", "", "", sdk, "project", "$sdk/x", "/p/$sdk/x");
    row("project: $SDK/ without SDK", "/p/demo.kzp", "", "", "", "", "project", "$SDK/x", "x");
    row("project: $SDK without SDK", "/p/demo.kzp", "", "", "", "", "project", "$SDK", "");

    // With no folder set, object files go to "obj" and output to "firmware", both beside the
    // project file.
    row("object: default", "/p/demo.kzp", "", "", "", "", "object", "", "/p/obj");
    row("object: default, bare file", "demo.kzp", "", "", "", "", "object", "", "obj");
    row("object: absolute folder", "/p/demo.kzp", "", "/tmp/o", "", "", "object", "", "/tmp/o");
    row("object: relative folder", "/p/demo.kzp", "", "build/o", "", "", "object", "a.o", "/p/build/o/a.o");
    row("object: $SDK folder", "/p/demo.kzp", "", "$SDK/o", "", sdk, "object", "x", sdk + "/o/x");
    row("object: absolute path", "/p/demo.kzp", "", "o", "", "", "object", "/abs", "/abs");
    row("object: report", "/p/demo.kzp", "", "", "", "", "object", "translations/report.xml", "/p/obj/translations/report.xml");

    row("output: default", "/p/demo.kzp", "", "", "", "", "output", "", "/p/firmware");
    row("output: folder", "/p/demo.kzp", "", "", "out/", "", "output", "img.kzf", "/p/out/img.kzf");
    row("output: absolute path", "/p/demo.kzp", "", "", "out", "", "output", "/i.kzf", "/i.kzf");

    // ts files go to "translations" beside the project file, whatever ObjectDirectory holds. qm
    // files go to "translations" under the object folder.
    row("ts: empty", "/p/demo.kzp", "", "", "", "", "ts", "", "/p/translations");
    row("ts: name", "/p/demo.kzp", "", "o", "", "", "ts", "de.ts", "/p/translations/de.ts");
    row("qm: name", "/p/demo.kzp", "", "", "", "", "qm", "de.qm", "/p/obj/translations/de.qm");
    row("qm: absolute object folder", "/p/demo.kzp", "", "/o", "", "", "qm", "de.qm", "/o/translations/de.qm");

    // Without an SDK folder the path is returned unchanged. A trailing separator on the folder is
    // not doubled, and absolute paths pass through.
    row("sdk: no SDK", "/p/demo.kzp", "", "", "", "", "sdk", "x", "x");
    row("sdk: folder", "/p/demo.kzp", "", "", "", "/s", "sdk", "x", "/s/x");
    row("sdk: folder with separator", "/p/demo.kzp", "", "", "", "/s/", "sdk", "x", "/s/x");
    row("sdk: absolute path", "/p/demo.kzp", "", "", "", "/s", "sdk", "/y", "/y");
}

void TestProjectSpec::paths()
{
    QFETCH(QString, projectFile);
    QFETCH(QString, projectDirectory);
    QFETCH(QString, objectDirectory);
    QFETCH(QString, outputDirectory);
    QFETCH(QString, sdkDir);
    QFETCH(QString, resolver);
    QFETCH(QString, path);
    QFETCH(QString, expected);

    ProjectSpec spec;
    spec.projectFile = projectFile;
    spec.projectDirectory = projectDirectory;
    spec.objectDirectory = objectDirectory;
    spec.outputDirectory = outputDirectory;
    // The cache is filled directly, so these rows never look for an SDK on disk.
    spec.sdkDirCache = sdkDir;

    QString result;
    if (resolver == QLatin1String("project"))
        result = spec.projectFilePath(path);
    else if (resolver == QLatin1String("object"))
        result = spec.objectFilePath(path);
    else if (resolver == QLatin1String("output"))
        result = spec.outputFilePath(path);
    else if (resolver == QLatin1String("ts"))
        result = spec.tsFilePath(path);
    else if (resolver == QLatin1String("qm"))
        result = spec.qmFilePath(path);
    else
        result = spec.sdkPath(path);
    QCOMPARE(result, expected);
}

void TestProjectSpec::stateFile_data()
{
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<QString>("stateFileName");
    QTest::addColumn<QString>("shared");
    QTest::addColumn<QString>("personal");

    // The personal name puts "-ann-box" before the complete suffix, which starts at the first dot
    // of the file name: x.old.kzp gives x-ann-box.old.kzn. A dot in a folder name is not a suffix,
    // so "/a.d/pool" just gets "-ann-box" appended.
    QTest::newRow("derived") << QString("/p/demo.kzp") << QString("") << QString("/p/demo.kzn") << QString("/p/demo-ann-box.kzn");
    QTest::newRow("complete suffix") << QString("/p/x.old.kzp") << QString("") << QString("/p/x.old.kzn") << QString("/p/x-ann-box.old.kzn");
    // A relative StateFile is resolved against the project file's folder.
    QTest::newRow("StateFile") << QString("/p/demo.kzp") << QString("state/pool.kzn") << QString("/p/state/pool.kzn") << QString("/p/state/pool-ann-box.kzn");
    QTest::newRow("dot in folder only") << QString("/p/demo.kzp") << QString("/a.d/pool") << QString("/a.d/pool") << QString("/a.d/pool-ann-box");
}

void TestProjectSpec::stateFile()
{
    QFETCH(QString, projectFile);
    QFETCH(QString, stateFileName);
    QFETCH(QString, shared);
    QFETCH(QString, personal);

    ProjectSpec spec;
    spec.projectFile = projectFile;
    spec.stateFileName = stateFileName;
    QCOMPARE(spec.stateFile(), shared);
    QCOMPARE(spec.stateFile(QStringLiteral("ann"), QStringLiteral("box")), personal);
}

// Each flag's rule: "on unless false" accessors count an unset flag as on,
// "on only when true" accessors as off; any value above 0 is true.
void TestProjectSpec::effectiveFlags_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("onUnlessFalse");
    QTest::addColumn<bool>("onlyWhenTrue");

    QTest::newRow("not set") << -1 << true << false;
    QTest::newRow("false") << 0 << false << false;
    QTest::newRow("true") << 1 << true << true;
    QTest::newRow("above 1") << 2 << true << true;
}

void TestProjectSpec::effectiveFlags()
{
    QFETCH(int, value);
    QFETCH(bool, onUnlessFalse);
    QFETCH(bool, onlyWhenTrue);

    ProcessSpec p;
    p.preprocessFlag = p.simplifyWhitespaceFlag = p.removeCommentsFlag = value;
    p.compileFlag = p.stripFlag = p.strictFlag = p.translationFlag = value;
    QCOMPARE(p.preprocess(), onUnlessFalse);
    QCOMPARE(p.simplifyWhitespace(), onUnlessFalse);
    QCOMPARE(p.removeComments(), onUnlessFalse);
    QCOMPARE(p.compileLua(), onUnlessFalse);
    QCOMPARE(p.lupdateEnabled(), onUnlessFalse);
    QCOMPARE(p.stripLua(), onlyWhenTrue);
    QCOMPARE(p.strictLua(), onlyWhenTrue);
    // isActive() follows the "on unless false" rule for a level whose flags all hold the same
    // value.
    QCOMPARE(p.isActive(), onUnlessFalse);

    ProjectSpec spec;
    // The three switches on ProjectSpec itself are on only when true, so an unset value means off.
    spec.startupInteractive = spec.translationFlag = spec.mtd16Flag = value;
    QCOMPARE(spec.interactiveAfterStartup(), onlyWhenTrue);
    QCOMPARE(spec.lupdateEnabled(), onlyWhenTrue);
    QCOMPARE(spec.mtd16Enabled(), onlyWhenTrue);

    // Any one of the three main switches makes a level active.
    ProcessSpec one;
    one.preprocessFlag = one.compileFlag = one.translationFlag = 0;
    QVERIFY(!one.isActive());
    one.translationFlag = value;
    QCOMPARE(one.isActive(), onUnlessFalse);
}

void TestProjectSpec::mergeFrom()
{
    ProcessSpec project;
    project.preprocessFlag = 1;
    project.stripFlag = 0;
    project.includes << QStringLiteral("a");
    ProcessSpec filesystem;
    filesystem.preprocessFlag = 0;
    filesystem.stripFlag = 1;
    filesystem.includes << QStringLiteral("b") << QStringLiteral("a");
    ProcessSpec merge;
    merge.strictFlag = 0;
    merge.translationFlag = 1;
    merge.includes << QStringLiteral("c");

    // Each later level overrides only the flags it sets. Include folders are appended in order
    // with duplicates kept. For example, preprocess goes 1 then 0, ending at 0; strip goes 0 then
    // 1, ending at 1; strict is unset, unset, then 0, ending at 0. Includes become a, b, a, c.
    ProcessSpec result;
    result.mergeFrom(project);
    result.mergeFrom(filesystem);
    result.mergeFrom(merge);

    ProcessSpec expected;
    expected.preprocessFlag = 0;
    expected.stripFlag = 1;
    expected.strictFlag = 0;
    expected.translationFlag = 1;
    expected.includes = QStringList{ "a", "b", "a", "c" };
    QCOMPARE(result == expected, true);

    // A level with nothing set only adds its include folders.
    ProcessSpec before = result;
    ProcessSpec empty;
    empty.includes << QStringLiteral("d");
    result.mergeFrom(empty);
    before.includes << QStringLiteral("d");
    QVERIFY(result == before);
}

void TestProjectSpec::constructorAndClear()
{
    const ProjectSpec fresh;
    // A fresh description has startupInteractive 0, mtd16Flag -1 and an empty translationBaseDir,
    // and holds the two MTD16 default paths.
    QCOMPARE(fresh.startupInteractive, 0);
    QCOMPARE(fresh.mtd16Flag, -1);
    QCOMPARE(fresh.translationBaseDir, QString());
    QCOMPARE(fresh.mtd16Header.defaultValue, QStringLiteral("include/mtd16.lh"));
    QCOMPARE(fresh.mtd16Lua.defaultValue, QStringLiteral("root/usr/lib/lua/mtd16.lua"));
    QCOMPARE(fresh.buildInstaller, -1);
    QCOMPARE(fresh.verbose, -1);
    QVERIFY(!fresh.dirty);

    ProjectSpec spec;
    spec.projectFile = spec.projectDirectory = spec.objectDirectory = spec.outputDirectory
        = spec.keyFile = spec.tagMap = spec.stateFileName = spec.version = spec.name
        = spec.startupFile = spec.mtd16Source = QStringLiteral("x");
    // setSdk followed by refreshSdkCache fills sdkDirCache, so the check after clear() shows it
    // was emptied.
    spec.setSdk(QStringLiteral("/sdk"));
    spec.refreshSdkCache();
    spec.mtd16Header.value = spec.mtd16Lua.value = QStringLiteral("v");
    spec.startupInteractive = spec.buildInstaller = spec.includeMbr = spec.encryptInstaller
        = spec.svnversion = spec.mtd16Flag = 1;
    spec.verbose = 3;
    spec.process.compileFlag = 1;
    spec.process.includes << QStringLiteral("i");
    spec.filesystems.append(FilesystemSpec());
    spec.targets.append(TargetSpec());
    spec.dirty = true;
    spec.translationDefault = QStringLiteral("en");
    spec.translationLanguages << QStringLiteral("de");
    spec.translationFlag = 1;
    spec.translationBaseDir = QStringLiteral("/other");

    spec.clear();

    ProjectSpec expected;
    // clear() sets different defaults than the constructor: startupInteractive -1, mtd16Flag 0 and
    // translationBaseDir "/usr/lib/lua". The translation default, languages and flag are not
    // touched.
    expected.startupInteractive = -1;
    expected.mtd16Flag = 0;
    expected.translationBaseDir = QStringLiteral("/usr/lib/lua");
    // Left alone by clear().
    expected.translationDefault = QStringLiteral("en");
    expected.translationLanguages << QStringLiteral("de");
    expected.translationFlag = 1;
    QVERIFY(spec == expected);
    QVERIFY(!spec.dirty);
    QVERIFY(spec.sdkDirCache.isEmpty());
    QVERIFY(spec.mtd16Header.value.isEmpty());
    QCOMPARE(spec.mtd16Header.defaultValue, QStringLiteral("include/mtd16.lh"));
    // Because of those values, a cleared description never equals a newly constructed one.
    QVERIFY(!(spec == ProjectSpec()));

    FilesystemSpec filesystem;
    filesystem.type = 0;
    filesystem.label = QStringLiteral("l");
    filesystem.merges.append(MergeSpec());
    filesystem.process.compileFlag = 1;
    filesystem.verbose = 2;
    // FilesystemSpec::clear() resets type, includeBase, label and merges, but keeps the process
    // settings and verbose.
    filesystem.clear();
    QCOMPARE(filesystem.type, -1);
    QCOMPARE(filesystem.includeBase, -1);
    QVERIFY(filesystem.label.isEmpty() && filesystem.merges.isEmpty());
    QCOMPARE(filesystem.process.compileFlag, 1);
    QCOMPARE(filesystem.verbose, 2);
}

// One change per field: every compared field must make two descriptions
// differ, the two uncompared ones must not.
void TestProjectSpec::equality_data()
{
    using Change = std::function<void(ProjectSpec &)>;
    // Each row applies one change to a copy of the base description and states whether the copy
    // should still compare equal.
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("equal");

    auto row = [](const char *name, Change change, bool equal = false) {
        QTest::newRow(name) << change << equal;
    };
    row("projectFile", [](ProjectSpec &s) { s.projectFile = "a"; });
    row("projectDirectory", [](ProjectSpec &s) { s.projectDirectory = "a"; });
    row("objectDirectory", [](ProjectSpec &s) { s.objectDirectory = "a"; });
    row("outputDirectory", [](ProjectSpec &s) { s.outputDirectory = "a"; });
    row("sdk", [](ProjectSpec &s) { s.sdk = "a"; });
    row("keyFile", [](ProjectSpec &s) { s.keyFile = "a"; });
    row("tagMap", [](ProjectSpec &s) { s.tagMap = "a"; });
    row("stateFileName", [](ProjectSpec &s) { s.stateFileName = "a"; });
    row("version", [](ProjectSpec &s) { s.version = "a"; });
    row("startupFile", [](ProjectSpec &s) { s.startupFile = "a"; });
    row("startupInteractive -1", [](ProjectSpec &s) { s.startupInteractive = -1; });
    row("svnversion", [](ProjectSpec &s) { s.svnversion = 0; });
    row("name", [](ProjectSpec &s) { s.name = "a"; });
    row("buildInstaller", [](ProjectSpec &s) { s.buildInstaller = 1; });
    row("includeMbr", [](ProjectSpec &s) { s.includeMbr = 1; });
    row("encryptInstaller", [](ProjectSpec &s) { s.encryptInstaller = 1; });
    row("process", [](ProjectSpec &s) { s.process.strictFlag = 1; });
    row("process includes", [](ProjectSpec &s) { s.process.includes << "i"; });
    row("filesystems", [](ProjectSpec &s) { s.filesystems.append(FilesystemSpec()); });
    // These rows rely on the base having one target and one filesystem with two merges, built in
    // equality().
    row("filesystem label", [](ProjectSpec &s) { s.filesystems.first().label = "l"; });
    row("filesystem includeBase", [](ProjectSpec &s) { s.filesystems.first().includeBase = 0; });
    row("filesystem type", [](ProjectSpec &s) { s.filesystems.first().type = -1; });
    row("filesystem verbose", [](ProjectSpec &s) { s.filesystems.first().verbose = 1; });
    row("filesystem process", [](ProjectSpec &s) { s.filesystems.first().process.stripFlag = 0; });
    row("merge type", [](ProjectSpec &s) { s.filesystems.first().merges.first().type = MergeSpec::File; });
    row("merge source", [](ProjectSpec &s) { s.filesystems.first().merges.first().source = "s"; });
    row("merge destination", [](ProjectSpec &s) { s.filesystems.first().merges.first().destination = "d"; });
    row("merge process", [](ProjectSpec &s) { s.filesystems.first().merges.first().process.translationFlag = 0; });
    // Swapping the two merges makes the descriptions unequal, so order is compared.
    row("merges order", [](ProjectSpec &s) { s.filesystems.first().merges.move(0, 1); });
    row("targets", [](ProjectSpec &s) { s.targets.append(TargetSpec()); });
    row("target model", [](ProjectSpec &s) { s.targets.first().model = "m2"; });
    row("target buildInstaller", [](ProjectSpec &s) { s.targets.first().buildInstaller = 1; });
    row("target includeMbr", [](ProjectSpec &s) { s.targets.first().includeMbr = 0; });
    row("target verbose", [](ProjectSpec &s) { s.targets.first().verbose = 0; });
    row("translationDefault", [](ProjectSpec &s) { s.translationDefault = "en"; });
    row("translationLanguages", [](ProjectSpec &s) { s.translationLanguages << "de"; });
    row("translationFlag", [](ProjectSpec &s) { s.translationFlag = 0; });
    row("translationBaseDir", [](ProjectSpec &s) { s.translationBaseDir = "/b"; });
    row("verbose", [](ProjectSpec &s) { s.verbose = 0; });
    row("mtd16Flag", [](ProjectSpec &s) { s.mtd16Flag = 0; });
    row("mtd16Source", [](ProjectSpec &s) { s.mtd16Source = "a.mtdef"; });
    row("mtd16Header", [](ProjectSpec &s) { s.mtd16Header.value = "h.lh"; });
    row("mtd16Lua", [](ProjectSpec &s) { s.mtd16Lua.value = "m.lua"; });
    // dirty and sdkDirCache are not compared, and a header value equal to its default counts the
    // same as an empty one.
    row("dirty", [](ProjectSpec &s) { s.dirty = true; }, true);
    row("sdkDirCache", [](ProjectSpec &s) { s.sdkDirCache = "/x"; }, true);
    row("mtd16Header equal to default",
        [](ProjectSpec &s) { s.mtd16Header.value = "include/mtd16.lh"; }, true);
}

void TestProjectSpec::equality()
{
    using Change = std::function<void(ProjectSpec &)>;
    QFETCH(Change, change);
    QFETCH(bool, equal);

    ProjectSpec base;
    base.name = QStringLiteral("n");
    base.targets.append(TargetSpec());
    base.targets.first().model = QStringLiteral("m");
    FilesystemSpec filesystem;
    MergeSpec first;
    first.type = MergeSpec::Archive;
    MergeSpec second;
    second.type = MergeSpec::Directory;
    filesystem.merges << first << second;
    base.filesystems.append(filesystem);

    // The unchanged copy must compare equal first, so a row's result comes only from its change.
    ProjectSpec other = base;
    QVERIFY(other == base);
    change(other);
    QCOMPARE(other == base, equal);
    // Both operators are checked, so != has to stay the exact negation of ==.
    QCOMPARE(other != base, !equal);
}

void TestProjectSpec::mtd16DefinitionFile()
{
    ProjectSpec spec;
    // The dot in the folder "p.d" is ignored. The default name is the project file's base name
    // with ".mtdef" and no folder: demo.kzp gives demo.mtdef.
    spec.projectFile = QStringLiteral("/p.d/demo.kzp");
    QCOMPARE(spec.mtd16DefaultDefinitionFile(), QStringLiteral("demo.mtdef"));
    QCOMPARE(spec.mtd16DefinitionFile(), QStringLiteral("demo.mtdef"));

    spec.setMtd16DefinitionFile(QStringLiteral("defs/other.mtdef"));
    QCOMPARE(spec.mtd16Source, QStringLiteral("defs/other.mtdef"));
    QCOMPARE(spec.mtd16DefinitionFile(), QStringLiteral("defs/other.mtdef"));

    // Setting the default name stores an empty source, so the file name keeps following the
    // project file.
    spec.setMtd16DefinitionFile(QStringLiteral("demo.mtdef"));
    QVERIFY(spec.mtd16Source.isEmpty());
}

void TestProjectSpec::findTargetByName()
{
    ProjectSpec spec;
    TargetSpec a;
    a.model = QStringLiteral("z7");
    a.verbose = 1;
    TargetSpec b = a;
    b.verbose = 2;
    spec.targets << a << b;

    // Returns a pointer into the list itself, to the first target with that model. The match is
    // case-sensitive, and an empty name finds nothing.
    TargetSpec *found = spec.findTargetByName(QStringLiteral("z7"));
    QVERIFY(found == &spec.targets.first()); // the first of two, inside the list
    QCOMPARE(found->verbose, 1);
    QVERIFY(!spec.findTargetByName(QStringLiteral("Z7")));
    QVERIFY(!spec.findTargetByName(QString()));
}

void TestProjectSpec::refreshSdkCache()
{
    QTemporaryDir dir(tempBase("project"));
    QVERIFY(dir.isValid());
    const QString project = dir.path() + QStringLiteral("/proj");
    QVERIFY(QDir().mkpath(project + QStringLiteral("/sdk-1.0.0#beta")));
    QVERIFY(QDir().mkpath(project + QStringLiteral("/mysdk")));

    ProjectSpec spec;
    spec.projectFile = project + QStringLiteral("/demo.kzp");

    // Absolute: taken as it is, nothing probed.
    spec.setSdk(QStringLiteral("/nowhere/sdk"));
    spec.refreshSdkCache();
    QCOMPARE(spec.sdkDirCache, QStringLiteral("/nowhere/sdk"));

    // A version beside the project, a folder of the project, an installed SDK.
    spec.setSdk(QStringLiteral("1.0.0#beta"));
    // setSdk empties the cache, so it stays empty until refreshSdkCache runs.
    QVERIFY(spec.sdkDirCache.isEmpty());
    spec.refreshSdkCache();
    // A version name is found as the folder "sdk-<version>" beside the project file, and "$SDK"
    // paths then resolve into it.
    QCOMPARE(spec.sdkDirCache, project + QStringLiteral("/sdk-1.0.0#beta"));
    QCOMPARE(spec.projectFilePath(QStringLiteral("$SDK/kernel")),
             project + QStringLiteral("/sdk-1.0.0#beta/kernel"));

    spec.setSdk(QStringLiteral("mysdk"));
    spec.refreshSdkCache();
    // A plain name is found as a folder of that name in the project's folder.
    QCOMPARE(spec.sdkDirCache, project + QStringLiteral("/mysdk"));

    spec.setSdk(QStringLiteral("2.0.0#r7"));
    spec.refreshSdkCache();
    // Found in the repository that VANTRELSDK points to, set in initTestCase.
    QCOMPARE(spec.sdkDirCache, repository.path() + QStringLiteral("/sdk-2.0.0#r7"));

    // Not found: the cache is emptied, also after an earlier hit.
    spec.setSdk(QStringLiteral("9.9.9#none"));
    // A stale value is placed first to show that a failed lookup empties the cache rather than
    // keeping it.
    spec.sdkDirCache = QStringLiteral("/stale");
    spec.refreshSdkCache();
    QVERIFY(spec.sdkDirCache.isEmpty());

    // No SDK named: the development tree's SDK.
    const QString tree = dir.path() + QStringLiteral("/tree");
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/src/sdk")));
    // With no SDK named, the folder src/sdk under VANTRELDIR is used. The variable is removed
    // again so later lookups do not see it.
    qputenv("VANTRELDIR", QFile::encodeName(tree));
    spec.setSdk(QString());
    spec.refreshSdkCache();
    QCOMPARE(spec.sdkDirCache, tree + QStringLiteral("/src/sdk"));
    qunsetenv("VANTRELDIR");
}

void TestProjectSpec::docPath()
{
    QTemporaryDir dir(tempBase("project"));
    QVERIFY(dir.isValid());
    const QString withDoc = dir.path() + QStringLiteral("/with");
    const QString withoutDoc = dir.path() + QStringLiteral("/without");
    const QString file = dir.path() + QStringLiteral("/file");
    QVERIFY(touch(withDoc + QStringLiteral("/doc/index.html")));
    QVERIFY(QDir().mkpath(withoutDoc));
    QVERIFY(touch(file));

    ProjectSpec spec;
    spec.projectFile = dir.path() + QStringLiteral("/demo.kzp");
    // Filled beforehand so each call is seen to overwrite the message.
    QString error = QStringLiteral("old");

    spec.setSdk(QStringLiteral("9.9.9#none"));
    // Each case fails with its own message: a version that cannot be found, an absolute path that
    // does not exist, a plain file, and a folder without doc/index.html.
    QCOMPARE(SDKInfo::docPath(spec, &error), QString());
    QCOMPARE(error, QStringLiteral("Cannot find SDK directory."));

    spec.setSdk(dir.path() + QStringLiteral("/missing"));
    QCOMPARE(SDKInfo::docPath(spec, &error), QString());
    QCOMPARE(error, QStringLiteral("Cannot find SDK."));

    spec.setSdk(file);
    QCOMPARE(SDKInfo::docPath(spec, &error), QString());
    QCOMPARE(error, QStringLiteral("This is not a directory."));

    spec.setSdk(withoutDoc);
    QCOMPARE(SDKInfo::docPath(spec, &error), QString());
    QCOMPARE(error, QStringLiteral("This SDK does not contain any documentation."));
    // A null error pointer is accepted and still gives an empty result.
    QCOMPARE(SDKInfo::docPath(spec, nullptr), QString());

    // "with" is resolved beside the project file to the folder holding doc/index.html. Success
    // empties the error message and updates the description's cache.
    spec.setSdk(QStringLiteral("with")); // relative to the project
    QCOMPARE(SDKInfo::docPath(spec, &error), withDoc + QStringLiteral("/doc/index.html"));
    QVERIFY(error.isEmpty());
    QCOMPARE(spec.sdkDirCache, withDoc); // the caller's description was refreshed
}

void TestProjectSpec::toolPath()
{
    ProjectSpec spec;
    const QString folder = QCoreApplication::applicationDirPath();
    // An empty name gives the application's folder, a relative name is joined to it, and an
    // absolute path is returned unchanged.
    QCOMPARE(spec.toolPath(QString()), folder);
    QCOMPARE(spec.toolPath(QStringLiteral("kzlpp")), folder + QStringLiteral("/kzlpp"));
    QCOMPARE(spec.toolPath(QStringLiteral("/usr/bin/svnversion")),
             QStringLiteral("/usr/bin/svnversion"));
}

QTEST_GUILESS_MAIN(TestProjectSpec)
#include "tst_project_spec.moc"
