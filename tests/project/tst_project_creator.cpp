/*
 * Tests ProjectCreator: a request built by request() goes through createProject, which fills
 * template values into creator.spec, makes the project folders, saves the project file and writes
 * an example Lua script, or else sets creator.error and returns false. The saved file is read back
 * with ProjectParser2 and compared with creator.spec. writeExampleFiles is also called directly on
 * a root that must already hold usr/lib/lua, and the Lua 5.4 tools check the script for names that
 * could break its string literal. All tests write below one temporary folder shared by the class,
 * each in its own subfolder.
 */
#include "requirement.h"
#include "project_creator.h"
#include "project_parser2.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestFiles;

namespace {

// The folders that createProject makes beside the project file, each checked after creation.
const char *const Folders[] = {
    "firmware", "root/usr/lib/lua", "root/usr/lib/images", "root/usr/lib/sounds",
    "root/usr/lib/fonts", "include", "obj",
};

// Runs a program with a bounded wait; returns its exit code, -1 on failure.
int run(const QString &program, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    // Standard output stays captured for the caller, while standard error goes to the test log.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    if (!process.waitForFinished(10000)) {
        // A program still running after ten seconds is killed and counts as failed.
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    // A crash gives -1 rather than whatever exit code QProcess holds.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace

class TestProjectCreator : public QObject
{
    Q_OBJECT

private slots:
    // Every test writes below dir, so an unusable temporary folder ends the run here.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void createsTemplateProject();
    void keepsRequestValues();
    void exampleScriptExact();
    void exampleScriptSafe_data();
    void exampleScriptSafe();
    void failures_data();
    void failures();
    void failedCreationIsRemoved();
    void exampleScriptUnwritable();

private:
    ProjectSpec request(const QString &folder);

    // Kept for the whole test class; each test uses its own subfolder names so its projects do not
    // collide with others.
    QTemporaryDir dir{tempBase("creator")};
};

ProjectSpec TestProjectCreator::request(const QString &folder)
{
    ProjectSpec spec;
    // The spec is cleared first so that only the fields set below are given, and the project file
    // sits in the named folder below dir.
    spec.clear();
    spec.projectFile = dir.filePath(folder + QStringLiteral("/demo.kzp"));
    spec.name = QStringLiteral("Demo");
    spec.setSdk(QStringLiteral("1.0.0#r1"));
    TargetSpec target;
    target.model = QStringLiteral("z7a");
    spec.targets << target;
    return spec;
}

void TestProjectCreator::createsTemplateProject()
{
    // None of these folders exist yet, so createProject must make the whole chain.
    const ProjectSpec req = request(QStringLiteral("new/deeper/demo"));
    ProjectCreator creator;
    QVERIFY2(creator.createProject(req), qPrintable(creator.error));
    QVERIFY(creator.error.isEmpty());

    // d is the project folder, new/deeper/demo below dir.
    const QString d = QFileInfo(req.projectFile).path();
    for (const char *folder : Folders)
        QVERIFY2(QFileInfo(d + QLatin1Char('/') + QLatin1String(folder)).isDir(), folder);

    // These are the values the creator fills in for a request that left them unset: the version,
    // the start-up file, the flags, one include folder and one filesystem that merges the SDK
    // archive with the root folder.
    ProjectSpec expected = req;
    expected.version = QStringLiteral("0.0.0");
    expected.startupFile = QStringLiteral("/usr/lib/lua/main.lua");
    expected.startupInteractive = 0;
    expected.buildInstaller = 1;
    expected.process.preprocessFlag = 1;
    expected.process.simplifyWhitespaceFlag = 1;
    expected.process.removeCommentsFlag = 1;
    expected.process.compileFlag = 1;
    expected.process.stripFlag = 0;
    expected.process.includes << QStringLiteral("include");
    FilesystemSpec fs;
    MergeSpec base;
    base.type = MergeSpec::Archive;
    base.source = QStringLiteral("$SDK/kernel/lua.romfs");
    MergeSpec root;
    root.type = MergeSpec::Directory;
    root.source = QStringLiteral("root");
    fs.merges << base << root;
    expected.filesystems << fs;
    QVERIFY(creator.spec == expected);

    // The file on disk holds exactly the creator's description.
    ProjectParser2 parser;
    ProjectSpec back;
    QVERIFY2(parser.parseProjectFile(req.projectFile, &back), qPrintable(parser.errorString()));
    // The file holds what creator.spec says, so reading it back gives an equal spec.
    QVERIFY(back == creator.spec);
    QVERIFY(QFile::exists(d + QStringLiteral("/root/usr/lib/lua/main.lua")));
    // No file with the extra .tmp suffix is left next to the project file.
    QVERIFY(!QFile::exists(req.projectFile + QStringLiteral(".tmp")));
}

void TestProjectCreator::keepsRequestValues()
{
    ProjectSpec req = request(QStringLiteral("keeps"));
    // Values set in the request win over the template.
    req.startupInteractive = 1;
    req.buildInstaller = 0;
    req.version = QString(QLatin1String("")); // empty but not null: stays
    req.startupFile = QStringLiteral("/usr/lib/lua/other.lua");
    req.process.includes << QStringLiteral("include");
    req.process.strictFlag = 1;
    req.filesystems << FilesystemSpec() << FilesystemSpec();

    ProjectCreator creator;
    QVERIFY2(creator.createProject(req), qPrintable(creator.error));
    QCOMPARE(creator.spec.startupInteractive, 1);
    QCOMPARE(creator.spec.buildInstaller, 0);
    QVERIFY(creator.spec.version.isEmpty());
    QCOMPARE(creator.spec.startupFile, QStringLiteral("/usr/lib/lua/other.lua"));
    // The template's include is appended even though the request already names it, so it appears
    // twice.
    QCOMPARE(creator.spec.process.includes, (QStringList{ "include", "include" }));
    QCOMPARE(creator.spec.process.strictFlag, 1);
    // The two empty filesystems in the request end up as one filesystem with two merges.
    QCOMPARE(creator.spec.filesystems.size(), 1);
    QCOMPARE(creator.spec.filesystems.first().merges.size(), 2);
    QCOMPARE(creator.spec.targets, req.targets);
    QCOMPARE(creator.spec.sdk, req.sdk);
    // The example script goes to main.lua whatever the start-up file says.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("keeps/root/usr/lib/lua/main.lua"))));
}

void TestProjectCreator::exampleScriptExact()
{
    ProjectCreator creator;
    QVERIFY(creator.createProject(request(QStringLiteral("exact"))));
    const QByteArray expected =
        "--\n"
        "-- Automatically generated example file\n"
        "--\n"
        "print(\"Empty project 'Demo'\")\n"
        "\n"
        "fb = gfx.open()\n"
        "if (fb) then\n"
        "  fb:cls(0x000000)\n"
        "  fb:text(fb:width() / 2, fb:height() / 2, \"Empty project 'Demo'\", \"center\")\n"
        "end\n"
        "\n";
    QCOMPARE(readAll(dir.filePath(QStringLiteral("exact/root/usr/lib/lua/main.lua"))), expected);
    // The file is 207 bytes and holds the 20-byte name twice, so 207 - 40 + 8 = 175 holds only
    // while the text around the name keeps its length.
    QCOMPARE(expected.size() - 2 * int(qstrlen("Empty project 'Demo'")) + 8, 175);

    // Quotes get a backslash, as before; an empty name stays empty.
    const QString root = dir.filePath(QStringLiteral("direct"));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/usr/lib/lua")));
    // Each double quote in the name gets a backslash, so say "hi" is written as print("say
    // \"hi\"").
    QVERIFY(creator.writeExampleFiles(root, QStringLiteral("say \"hi\"")));
    QVERIFY(readAll(root + QStringLiteral("/usr/lib/lua/main.lua")).contains("print(\"say \\\"hi\\\"\")\n"));
    // Single quotes pass through unchanged.
    QVERIFY(creator.writeExampleFiles(root, QStringLiteral("Empty project ''")));
    QVERIFY(readAll(root + QStringLiteral("/usr/lib/lua/main.lua")).contains("print(\"Empty project ''\")\n"));
}

// Names that would end the string literal, or the line, in the script.
void TestProjectCreator::exampleScriptSafe_data()
{
    QTest::addColumn<QString>("name");

    QTest::newRow("quote and call") << QStringLiteral("x\") os.exit(3) print(\"");
    QTest::newRow("backslash before quote") << QStringLiteral("a\\\") os.exit(4) --");
    QTest::newRow("trailing backslash") << QStringLiteral("a\\");
    QTest::newRow("line break") << QStringLiteral("a\nos.exit(5)\n--");
    QTest::newRow("carriage return and tab") << QStringLiteral("a\r\tb");
    QTest::newRow("control characters") << QStringLiteral("a\x01\x1f\x7f" "9");
    // The NUL is put in through arg so that the name really holds that character.
    QTest::newRow("nul") << QString(QStringLiteral("a%1b")).arg(QChar(0));
    QTest::newRow("long bracket") << QStringLiteral("]] ..os.exit(6).. [[");
    QTest::newRow("non-ASCII") << QStringLiteral("Größe \u00e9\u4e2d");
}

void TestProjectCreator::exampleScriptSafe()
{
    QFETCH(QString, name);
    const QString luac = QStandardPaths::findExecutable(QStringLiteral("luac5.4"));
    const QString lua = QStandardPaths::findExecutable(QStringLiteral("lua5.4"));
    // This test needs both Lua 5.4 programs on the search path.
    VZ_REQUIRE_PROGRAM(!luac.isEmpty() && !lua.isEmpty(), "luac5.4 or lua5.4");

    // Each data row gets its own root, named from its tag, so rows do not overwrite each other's
    // script.
    const QString root = dir.filePath(QStringLiteral("safe-%1").arg(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/usr/lib/lua")));
    ProjectCreator creator;
    QVERIFY(creator.writeExampleFiles(root, name));
    const QString script = root + QStringLiteral("/usr/lib/lua/main.lua");

    // One valid chunk ...
    QCOMPARE(run(luac, { QStringLiteral("-p"), script }), 0);

    // ... that, run with a stand-in display, prints the name and shows it.
    const QString stub = QStringLiteral(
        "gfx = { open = function() return { cls = function() end,"
        " width = function() return 8 end, height = function() return 8 end,"
        " text = function(self, x, y, t, a) io.write('[', t, '|', a, ']') end } end }");
    QByteArray output;
    // The stub runs first and defines gfx, whose text call writes the text and its alignment in
    // brackets.
    QCOMPARE(run(lua, { QStringLiteral("-e"), stub, script }, &output), 0);
    const QByteArray utf8 = name.toUtf8();
    // print writes the name and a newline, then the text call writes the name again, so it must
    // reach Lua unchanged as UTF-8 bytes.
    QCOMPARE(output, utf8 + "\n[" + utf8 + "|center]");
}

void TestProjectCreator::failures_data()
{
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty file name") << QString() << "The project filename is empty.";
    // A bare file name has "." as its folder, which always exists.
    QTest::newRow("no folder part") << "demo.kzp" << "The directory or file . already exists.";
    QTest::newRow("existing folder") << "EXISTING/demo.kzp" << "The directory or file EXISTING already exists.";
    QTest::newRow("existing file") << "FILE/demo.kzp" << "The directory or file FILE already exists.";
    // A folder cannot be made below a plain file.
    QTest::newRow("folder below a file") << "FILE/sub/demo.kzp" << "Failed to create directory FILE/sub.";
    // The folder named through ".." is the existing one: its project stays untouched.
    QTest::newRow("existing folder through ..")
        << "EXISTING/new/../demo.kzp" << "The directory or file EXISTING/new/.. already exists.";
}

void TestProjectCreator::failures()
{
    QFETCH(QString, projectFile);
    QFETCH(QString, message);

    // All rows share these paths, so mkpath meets an existing folder and opening the file for
    // writing empties it again.
    const QString existing = dir.filePath(QStringLiteral("existing"));
    const QString file = dir.filePath(QStringLiteral("plainfile"));
    QVERIFY(QDir().mkpath(existing));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The placeholders in each row stand for these real paths, in both the file name and the
    // message.
    projectFile.replace(QLatin1String("EXISTING"), existing).replace(QLatin1String("FILE"), file);
    message.replace(QLatin1String("EXISTING"), existing).replace(QLatin1String("FILE"), file);

    ProjectSpec req = request(QStringLiteral("unused"));
    req.projectFile = projectFile;
    ProjectCreator creator;
    // A stale text must be replaced by the failure's own message.
    creator.error = QStringLiteral("stale");
    QVERIFY(!creator.createProject(req));
    QCOMPARE(creator.error, message);
    // A refused request leaves the existing folder empty and the plain file in place.
    QVERIFY(QDir(existing).isEmpty());
    QVERIFY(QFileInfo(file).isFile());
    // Even a refused request has the template applied.
    QCOMPARE(creator.spec.filesystems.size(), 1);
}

void TestProjectCreator::failedCreationIsRemoved()
{
    // The project file's name is too long for the file system, so the save
    // fails after the folders were made.
    ProjectSpec req = request(QStringLiteral("undo/inner"));
    const QString folder = QFileInfo(req.projectFile).path();
    const QString tooLong = folder + QLatin1Char('/') + QString(300, QLatin1Char('n')) + QStringLiteral(".kzp");
    req.projectFile = tooLong;
    const QString outer = dir.filePath(QStringLiteral("undo"));
    // The outer folder must not exist beforehand, or its absence afterwards would prove nothing.
    QVERIFY(!QFileInfo::exists(outer));

    ProjectCreator creator;
    QVERIFY(!creator.createProject(req));
    // The message names the full path that is too long.
    QCOMPARE(creator.error, QStringLiteral("Failed to save project to %1.").arg(tooLong));
    QVERIFY2(!QFileInfo::exists(outer), "a failed creation leaves nothing behind");

    // So that trying again with a good name works.
    req.projectFile = folder + QStringLiteral("/demo.kzp");
    // The same creator then succeeds with a normal file name in the same folder.
    QVERIFY2(creator.createProject(req), qPrintable(creator.error));

    // Folders that existed before are never removed: a failure inside an
    // existing parent leaves the parent and its other content alone.
    const QString parent = dir.filePath(QStringLiteral("parent"));
    QVERIFY(QDir().mkpath(parent + QStringLiteral("/other")));
    // The file name is 300 characters with no extension, inside a proj folder that does not exist
    // yet.
    req.projectFile = parent + QStringLiteral("/proj/") + QString(300, QLatin1Char('m'));
    QVERIFY(!creator.createProject(req));
    QVERIFY(QFileInfo(parent + QStringLiteral("/other")).isDir());
    // Only the folder made by this attempt goes away.
    QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/proj")));
}

void TestProjectCreator::exampleScriptUnwritable()
{
    // No usr/lib/lua below the root: the message carries the system's reason.
    const QString root = dir.filePath(QStringLiteral("bare-root"));
    QVERIFY(QDir().mkpath(root));
    ProjectCreator creator;
    QVERIFY(!creator.writeExampleFiles(root, QStringLiteral("x")));
    // The message ends with the system's text for the missing folder.
    QCOMPARE(creator.error, QStringLiteral("Failed to write %1/usr/lib/lua/main.lua: No such file or directory")
                                .arg(root));
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestProjectCreator)
#include "tst_project_creator.moc"
