#include "constants.h"
#include "project_parser2.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestFiles;

namespace {

// Line 1 the declaration, line 2 the root; callers add from line 3 on.
QByteArray head()
{
    return QByteArray("<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"")
        + Vz::ProjectNamespace2 + "\">\n";
}

// A document whose Project (line 3) holds the given content (from line 4 on).
QByteArray project(const QByteArray &content, const QByteArray &attributes = "Name=\"p\"")
{
    return head() + "<Project " + attributes + ">\n" + content + "\n</Project>\n</VantrelProject>\n";
}

// Shared by collect() and the tests. Only fullFile and unknownElements clear it and read it back;
// the other tests just keep debug output off the console.
QStringList debugLines;

// Keeps debug messages only. Warnings and other types are dropped while this handler is installed,
// not passed on.
void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtDebugMsg)
        debugLines << text;
}

} // namespace

class TestProjectParser2 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void errors_data();
    void errors();
    void missingFile();
    void fullFile();
    void defaults();
    void values_data();
    void values();
    void unknownElements();
    void startsFresh();

private:
    QString write(const QByteArray &data);
    // Writes the bytes to a new numbered file and reads that file, so the path can be found later
    // through spec->projectFile.
    bool parse(const QByteArray &data, ProjectSpec *spec, ProjectParser2 *parser);

    QTemporaryDir dir{tempBase("parser2")};
    int files = 0;
};

QString TestProjectParser2::write(const QByteArray &data)
{
    const QString name = dir.filePath(QStringLiteral("p%1.kzp").arg(++files));
    writeAll(name, data);
    return name;
}

bool TestProjectParser2::parse(const QByteArray &data, ProjectSpec *spec, ProjectParser2 *parser)
{
    return parser->parseProjectFile(write(data), spec);
}

void TestProjectParser2::errors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("message");
    // recognised is the expected formatRecognised after the failure. It is false for rows where
    // the file is not a format-2 document at all.
    QTest::addColumn<bool>("recognised");

    const QByteArray ns1 = Vz::ProjectNamespace1;
    auto row = [](const char *name, const QByteArray &data, int line, int column,
                  const QString &message, bool recognised = true) {
        QTest::newRow(name) << data << line << column << message << recognised;
    };

    // Identity of the file.
    row("empty file", "", 1, 0, "(Invalid) This doesn't look like an XML file.", false);
    row("not XML", "hello", 1, 1, "(Invalid) This doesn't look like a Vantrel Project file.", false);
    row("other root", "<?xml version=\"1.0\"?>\n<Other/>", 2, 8,
        "(<Other>) This doesn't look like a Vantrel Project file.", false);
    // A DOCTYPE before the root is refused as not a project file.
    row("doctype first", "<?xml version=\"1.0\"?>\n<!DOCTYPE VantrelProject>\n<VantrelProject/>", 2, 25,
        "(DTD) This doesn't look like a Vantrel Project file.", false);
    row("format 1 namespace", "<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"" + ns1 + "\">\n"
        "<Project Name=\"p\"/>\n</VantrelProject>\n", 2, 68,
        "(<VantrelProject>) Namespace \"" + QString(ns1) + "\" not supported.", false);
    // A root without any namespace is refused, with the namespace quoted as empty.
    row("no namespace", "<?xml version=\"1.0\"?>\n<VantrelProject><Project Name=\"p\"/></VantrelProject>", 2, 16,
        "(<VantrelProject>) Namespace \"\" not supported.", false);

    // Project.
    row("no Project", head() + "<Other/>\n</VantrelProject>\n", 3, 8, "(<Other>) <Project> expected.");
    // Column 21 is just past `<Project Version="1">`: 8 for "<Project", 1 blank, 11 for
    // Version="1", and 1 for ">". With Name="" the same count gives 17.
    row("no Name", project("", "Version=\"1\""), 3, 21, "(<Project>) Project name missing or empty.");
    row("empty Name", project("", "Name=\"\""), 3, 17, "(<Project>) Project name missing or empty.");
    row("bad Svnversion", project("", "Name=\"p\" Svnversion=\"Maybe\""), 3, 37,
        "(<Project>) Expected \"Svnversion\" to be a boolean attribute, but got \"maybe\"");
    row("bad Verbose", project("", "Name=\"p\" Verbose=\"x\""), 3, 30,
        "(<Project>) Expected \"Verbose\" to be a number, but got \"x\"");
    // Two attributes are bad, but only the first one, BuildInstaller, is reported.
    row("first bad attribute wins", project("", "Name=\"p\" BuildInstaller=\"a\" IncludeMBR=\"b\""), 3, 52,
        "(<Project>) Expected \"BuildInstaller\" to be a boolean attribute, but got \"a\"");
    row("text in Project", project("text"), 5, 1, "(Characters) Element expected.");
    // Project has to be the last element inside the root; an element after it fails.
    row("Project does not end the root", head() + "<Project Name=\"p\"/>\n<Extra/>\n</VantrelProject>\n", 4, 8,
        "(<Extra>) End of <VantrelProject> expected.");
    row("text after the root", project("") + "text", 7, 1, "(Invalid) End of document expected");
    row("element after the root", project("") + "<X/>", 7, 4, "(Invalid) End of document expected");

    // Children.
    row("Startup with content", project("<Startup File=\"a\"><X/></Startup>"), 4, 22,
        "(<X>) End of <Startup> expected.");
    row("bad Interactive", project("<Startup Interactive=\"2\"/>"), 4, 26,
        "(<Startup>) Expected \"Interactive\" to be a boolean attribute, but got \"2\"");
    // Language and Default have to hold text alone. A child element before or after the text
    // fails, and so does a comment before it; a comment after the text is accepted, as the values
    // rows show.
    row("Language with child", project("<Translation><Language><b/></Language></Translation>"), 4, 27,
        "(<b>) Characters for Language element expected.");
    row("Language followed by an element", project("<Translation><Language>de<b/></Language></Translation>"), 4, 29,
        "(<b>) End of Language element expected.");
    row("comment before Default text", project("<Translation><Default><!-- c -->en</Default></Translation>"), 4, 32,
        "(Comment) Characters for Default element expected.");
    // Translation holds only elements; bare text in it fails.
    row("text in Translation", project("<Translation>de</Translation>"), 4, 16,
        "(Characters) Element expected.");
    row("bad MTD16 Enabled", project("<MTD16 Enabled=\"on\"/>"), 4, 21,
        "(<MTD16>) Expected \"Enabled\" to be a boolean attribute, but got \"on\"");
    // A Target with no attributes fails on Model. The values rows show that a Target with only
    // BuildInstaller, or with an empty Model, is still read.
    row("Target without attributes", project("<Target/>"), 4, 9,
        "(<Target>) \"Model\" attribute missing or empty in <Target> element.");
    row("Target with child", project("<Target Model=\"a\"><X/></Target>"), 4, 22,
        "(<X>) End of <Target> expected.");
    row("Target bad Verbose", project("<Target Model=\"a\" Verbose=\"1x\"/>"), 4, 32,
        "(<Target>) Expected \"Verbose\" to be a number, but got \"1x\"");
    row("Filesystem type ROMFS", project("<Filesystem Type=\"ROMFS\"/>"), 4, 26,
        "(<Filesystem>) \"Type\" attribute value \"ROMFS\" invalid.");
    row("Filesystem bad Verbose", project("<Filesystem Verbose=\"x\"/>"), 4, 25,
        "(<Filesystem>) Expected \"Verbose\" to be a number, but got \"x\"");
    // A missing Merge Type is quoted as "". Lowercase "file" is refused, so the Merge type is
    // case-sensitive.
    row("Merge without Type", project("<Filesystem><Merge><Source>a</Source></Merge></Filesystem>"), 4, 19,
        "(<Merge>) \"Type\" attribute value \"\" missing or invalid.");
    row("Merge type file", project("<Filesystem><Merge Type=\"file\"/></Filesystem>"), 4, 32,
        "(<Merge>) \"Type\" attribute value \"file\" missing or invalid.");
    // Preprocess must name its type; both an unknown type and no type at all are refused.
    row("Preprocess type", project("<Process><Preprocess Type=\"cpp\"/></Process>"), 4, 33,
        "(<Preprocess>) Preprocessing type \"cpp\" not supported");
    row("Preprocess without Type", project("<Process><Preprocess Enabled=\"true\"/></Process>"), 4, 37,
        "(<Preprocess>) Preprocessing type \"\" not supported");
    row("Compile type", project("<Process><Compile Type=\"luac\"/></Process>"), 4, 31,
        "(<Compile>) Compilation type \"luac\" not supported");
    row("Compile bad Strip", project("<Process><Compile Type=\"Lua\" Strip=\"2\"/></Process>"), 4, 40,
        "(<Compile>) Expected \"Strip\" to be a boolean attribute, but got \"2\"");
    // Compile takes no content.
    row("Compile with content", project("<Process><Compile Type=\"Lua\">x</Compile></Process>"), 4, 31,
        "(Characters) End of <Compile> expected.");
    row("Process Translation bad", project("<Process><Translation Enabled=\"t\"/></Process>"), 4, 35,
        "(<Translation>) Expected \"Enabled\" to be a boolean attribute, but got \"t\"");
    // These two messages come from the XML reader itself, so they carry no token prefix in
    // parentheses.
    row("Include not closed", project("<Process><Preprocess Type=\"Kzlpp\"><Include>a</Preprocess></Process>"), 4, 57,
        "Opening and ending tag mismatch.");
    row("Merge source not closed", project("<Filesystem><Merge Type=\"File\"><Source>a</Merge></Filesystem>"), 4, 48,
        "Opening and ending tag mismatch.");

    // Skipped content is still bounded.
    QByteArray deep;
    for (int i = 0; i < 21; ++i)
        deep += "<d>";
    for (int i = 0; i < 21; ++i)
        deep += "</d>";
    row("unknown element 21 deep", project(deep), 4, 63, "(<d>) File too deeply nested");
}

void TestProjectParser2::errors()
{
    QFETCH(QByteArray, data);
    QFETCH(int, line);
    QFETCH(int, column);
    QFETCH(QString, message);
    QFETCH(bool, recognised);

    const QString file = write(data);
    ProjectParser2 parser;
    ProjectSpec spec;
    // The handler keeps debug lines off the console and is put back before any check runs, so a
    // failed check never leaves collect() installed.
    QtMessageHandler old = qInstallMessageHandler(collect);
    const bool ok = parser.parseProjectFile(file, &spec);
    qInstallMessageHandler(old);
    QVERIFY(!ok);
    QCOMPARE(parser.errorString(), QStringLiteral("Error reading %1, Line %2, Column %3:\n  %4")
                                       .arg(file).arg(line).arg(column).arg(message));
    QCOMPARE(parser.formatRecognised, recognised);
    // After a failure the parser no longer holds a spec pointer.
    QVERIFY(!parser.spec);
    // The path is stored in the description even when the read fails.
    QCOMPARE(spec.projectFile, file);
}

void TestProjectParser2::missingFile()
{
    ProjectParser2 parser;
    // Set to true first, so the check below shows that a file that fails to open resets it.
    parser.formatRecognised = true;
    ProjectSpec spec;
    // The name survives because a file that cannot be opened never reaches the point where
    // startsFresh shows the description being replaced.
    spec.name = QStringLiteral("untouched");
    const QString file = dir.filePath(QStringLiteral("missing.kzp"));
    QVERIFY(!parser.parseProjectFile(file, &spec));
    QVERIFY(!parser.formatRecognised);
    QCOMPARE(spec.name, QStringLiteral("untouched"));
    QVERIFY(parser.errorString().endsWith(
        QStringLiteral("(NoToken) Failed to open input file %1.").arg(file)));
}

void TestProjectParser2::fullFile()
{
    const QString file = QStringLiteral(VZ_TEST_DATA_DIR "/corpus/project_parser2/full.kzp");
    ProjectParser2 parser;
    ProjectSpec spec;
    QtMessageHandler old = qInstallMessageHandler(collect);
    // Cleared so that only lines from this read are counted.
    debugLines.clear();
    const bool ok = parser.parseProjectFile(file, &spec);
    qInstallMessageHandler(old);
    QVERIFY2(ok, qPrintable(parser.errorString()));
    QVERIFY(parser.formatRecognised);
    // The corpus file holds exactly one unknown element, which is reported once at debug level and
    // does not stop the read.
    QCOMPARE(debugLines, QStringList{ "[Debug] <Unknown> element ignored" });

    ProjectSpec expected;
    expected.projectFile = file;
    expected.name = "Demo";
    expected.version = "1.2.3";
    expected.svnversion = 1;
    expected.projectDirectory = "base";
    expected.verbose = 2;
    expected.outputDirectory = "out";
    expected.objectDirectory = "o";
    expected.buildInstaller = 1;
    expected.encryptInstaller = 0;
    expected.includeMbr = 0;
    expected.sdk = "1.0.0#beta";
    expected.keyFile = "keys/k.pem";
    expected.tagMap = "tags.csv";
    expected.stateFileName = "pool.kzn";
    expected.startupFile = "/usr/lib/lua/main.lua";
    expected.startupInteractive = 1;
    expected.translationFlag = 1;
    expected.translationBaseDir = "/usr/lib/lua";
    expected.translationDefault = "en";
    expected.translationLanguages = QStringList{ "de", "fr" };
    expected.mtd16Flag = 1;
    expected.mtd16Source = "defs/demo.mtdef";
    // Header and Lua are set through .value, because their defaults are held separately in
    // defaultValue.
    expected.mtd16Header.value = "include/msg.lh";
    expected.mtd16Lua.value = "root/usr/lib/lua/msg.lua";
    expected.process.preprocessFlag = 1;
    expected.process.removeCommentsFlag = 0;
    expected.process.simplifyWhitespaceFlag = 1;
    expected.process.includes = QStringList{ "include", "$SDK/usr/include" };
    expected.process.compileFlag = 1;
    expected.process.stripFlag = 0;
    expected.process.strictFlag = 1;
    expected.process.translationFlag = 0;

    TargetSpec a;
    a.model = "z7a";
    a.buildInstaller = 1;
    a.includeMbr = 0;
    a.verbose = 1;
    TargetSpec b;
    b.model = "z7b";
    expected.targets << a << b;

    FilesystemSpec fs;
    fs.type = 0;
    fs.label = "root";
    fs.includeBase = 1;
    fs.verbose = 3;
    fs.process.compileFlag = 0;
    MergeSpec archive;
    archive.type = MergeSpec::Archive;
    archive.source = "$SDK/kernel/lua.romfs";
    MergeSpec directory;
    directory.type = MergeSpec::Directory;
    directory.source = "root";
    directory.destination = "/usr";
    directory.process.preprocessFlag = 0;
    MergeSpec single;
    single.type = MergeSpec::File;
    single.source = "extra/a.lua";
    fs.merges << archive << directory << single;
    expected.filesystems << fs;

    QVERIFY(spec == expected);
    // Reading does not resolve the SDK folder, so the cache stays empty.
    QVERIFY(spec.sdkDirCache.isEmpty());
}

void TestProjectParser2::defaults()
{
    ProjectParser2 parser;
    ProjectSpec spec;
    // Set beforehand so the read is seen to leave the description not dirty.
    spec.dirty = true;
    QVERIFY(parse(project(""), &spec, &parser));
    ProjectSpec expected;
    expected.projectFile = spec.projectFile;
    expected.name = QStringLiteral("p");
    // A Project with only a name yields a default description apart from the file path and the
    // name. startupInteractive 0 and mtd16Flag -1 are the constructor's values; clear() uses
    // different ones.
    QVERIFY(spec == expected);
    QCOMPARE(spec.startupInteractive, 0);
    QCOMPARE(spec.mtd16Flag, -1);
    QVERIFY(spec.translationBaseDir.isEmpty());
    QVERIFY(!spec.dirty);
}

// Single values read from small files: the field, as text, after the read.
void TestProjectParser2::values_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    auto row = [](const char *name, const QByteArray &content, const QString &field,
                  const QString &expected) {
        QTest::newRow(name) << content << field << expected;
    };
    // A Header or Lua value equal to its default is stored as an empty value.
    row("Header equal to default", "<MTD16><Header>include/mtd16.lh</Header></MTD16>", "header", "");
    row("Header", "<MTD16><Header>h.lh</Header></MTD16>", "header", "h.lh");
    row("Lua equal to default", "<MTD16><Lua>root/usr/lib/lua/mtd16.lua</Lua></MTD16>", "lua", "");
    // values() always writes FILE.kzp, so the default definition file is FILE.mtdef, and a Source
    // of that name is stored as empty.
    row("Source equal to default", "<MTD16><Source>FILE.mtdef</Source></MTD16>", "source", "");
    row("Source", "<MTD16><Source>x.mtdef</Source></MTD16>", "source", "x.mtdef");
    // Repeated languages are all kept, in order.
    row("two equal languages", "<Translation><Language>de</Language><Language>de</Language></Translation>",
        "languages", "de,de");
    // Default text is kept with its blanks, an empty Default gives an empty string, and a comment
    // after the text is ignored.
    row("text kept unchanged", "<Translation><Default> en </Default></Translation>", "default", " en ");
    row("empty text element", "<Translation><Default/></Translation>", "default", "");
    row("comment after text", "<Translation><Default>en<!-- c --></Default></Translation>", "default", "en");
    // The second Preprocess sets the flags again from its own attributes: Enabled and
    // RemoveComments are absent, so -1, and SimplifyWhitespace is "no", so 0. Includes add up to
    // a;b, which gives "-1,0,-1,a;b".
    row("second Preprocess", "<Process><Preprocess Type=\"Kzlpp\" Enabled=\"1\" RemoveComments=\"1\">"
        "<Include>a</Include></Preprocess><Preprocess Type=\"Kzlpp\" SimplifyWhitespace=\"no\">"
        "<Include>b</Include></Preprocess></Process>", "process", "-1,0,-1,a;b");
    // The second, empty Startup clears the file and sets Interactive back to -1.
    row("repeated Startup", "<Startup File=\"a\" Interactive=\"yes\"/><Startup/>", "startup", ",-1");
    row("Target with only a flag", "<Target BuildInstaller=\"true\"/>", "targets", "[1]");
    row("Target with empty Model", "<Target Model=\"\"/>", "targets", "[-1]");
    // A Filesystem with no Type and one with Type="" both end with type 0; Verbose is -1 where it
    // was not given.
    row("Filesystem without Type", "<Filesystem/><Filesystem Type=\"\" Verbose=\"3\"/>", "filesystems", "0/-1,0/3");
    // The unknown X between Source and Destination is skipped. Directory prints as 1, giving
    // "1:s:d".
    row("Merge keeps its children", "<Filesystem><Merge Type=\"Directory\"><Source>s</Source><X>y</X>"
        "<Destination>d</Destination></Merge></Filesystem>", "merge", "1:s:d");
    // An empty Source gives an empty source, so Archive prints as "2::".
    row("Merge with empty Source", "<Filesystem><Merge Type=\"Archive\"><Source/></Merge></Filesystem>",
        "merge", "2::");
}

void TestProjectParser2::values()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    // Every row reuses the same name, so the old file is removed before the new document is
    // written.
    const QString file = dir.filePath(QStringLiteral("FILE.kzp"));
    QFile::remove(file);
    writeAll(file, project(content));

    ProjectParser2 parser;
    ProjectSpec spec;
    QtMessageHandler old = qInstallMessageHandler(collect);
    const bool ok = parser.parseProjectFile(file, &spec);
    qInstallMessageHandler(old);
    QVERIFY2(ok, qPrintable(parser.errorString()));

    QString value;
    const ProcessSpec &p = spec.process;
    if (field == QLatin1String("header")) {
        value = spec.mtd16Header.value;
    } else if (field == QLatin1String("lua")) {
        value = spec.mtd16Lua.value;
    } else if (field == QLatin1String("source")) {
        value = spec.mtd16Source;
    } else if (field == QLatin1String("languages")) {
        value = spec.translationLanguages.join(QLatin1Char(','));
    } else if (field == QLatin1String("default")) {
        value = spec.translationDefault;
    } else if (field == QLatin1String("process")) {
        value = QStringLiteral("%1,%2,%3,%4").arg(p.preprocessFlag).arg(p.simplifyWhitespaceFlag)
                    .arg(p.removeCommentsFlag).arg(p.includes.join(QLatin1Char(';')));
    } else if (field == QLatin1String("startup")) {
        value = spec.startupFile + QLatin1Char(',') + QString::number(spec.startupInteractive);
    } else if (field == QLatin1String("targets")) {
        // The models and their buildInstaller values are joined with no separator; "[1]" means one
        // target with an empty model.
        for (const TargetSpec &t : qAsConst(spec.targets))
            value += t.model + QStringLiteral("[%1]").arg(t.buildInstaller);
    } else if (field == QLatin1String("filesystems")) {
        QStringList parts;
        for (const FilesystemSpec &f : qAsConst(spec.filesystems))
            parts << QStringLiteral("%1/%2").arg(f.type).arg(f.verbose);
        value = parts.join(QLatin1Char(','));
    } else if (field == QLatin1String("merge")) {
        QCOMPARE(spec.filesystems.size(), 1);
        QCOMPARE(spec.filesystems.first().merges.size(), 1);
        const MergeSpec &m = spec.filesystems.first().merges.first();
        value = QStringLiteral("%1:%2:%3").arg(int(m.type)).arg(m.source, m.destination);
    }
    QCOMPARE(value, expected);
}

void TestProjectParser2::unknownElements()
{
    // One unknown element is placed at each level the reader handles. Only the outermost skipped
    // element is reported, so nested and deeper inside A produce no line of their own.
    const QByteArray data = project(
        "<A><nested><deeper/></nested></A>\n"
        "<Startup/>\n"
        "<Translation><B/></Translation>\n"
        "<MTD16><C>text</C></MTD16>\n"
        "<Process><D/><Preprocess Type=\"Kzlpp\"><E/></Preprocess></Process>\n"
        "<Filesystem><F/><Merge Type=\"File\"><G/><Process><H/></Process></Merge></Filesystem>")
        + "<!-- comments after the root are fine -->\n";
    ProjectParser2 parser;
    ProjectSpec spec;
    debugLines.clear();
    QtMessageHandler old = qInstallMessageHandler(collect);
    const bool ok = parse(data, &spec, &parser);
    qInstallMessageHandler(old);
    QVERIFY2(ok, qPrintable(parser.errorString()));
    QStringList expected;
    for (const char *name : { "A", "B", "C", "D", "E", "F", "G", "H" })
        expected << QStringLiteral("[Debug] <%1> element ignored").arg(QLatin1String(name));
    QCOMPARE(debugLines, expected);
    // A Merge with unknown children is still recorded.
    QCOMPARE(spec.filesystems.size(), 1);
    QCOMPARE(spec.filesystems.first().merges.size(), 1);
}

void TestProjectParser2::startsFresh()
{
    // The reader starts from a newly constructed description, whatever the
    // caller's held before.
    ProjectSpec spec;
    // clear() sets startupInteractive to -1 and mtd16Flag to 0. Getting 0 and -1 afterwards shows
    // the read replaces the description with constructor values, not cleared ones.
    spec.clear();
    spec.targets.append(TargetSpec());
    spec.filesystems.append(FilesystemSpec());
    spec.process.includes << QStringLiteral("old");
    ProjectParser2 parser;
    QVERIFY(parse(project("<Target Model=\"new\"/>"), &spec, &parser));
    QCOMPARE(spec.targets.size(), 1);
    QCOMPARE(spec.targets.first().model, QStringLiteral("new"));
    QVERIFY(spec.filesystems.isEmpty());
    QVERIFY(spec.process.includes.isEmpty());
    QCOMPARE(spec.mtd16Flag, -1);
    QCOMPARE(spec.startupInteractive, 0);
}

// The .moc include is required because the Q_OBJECT test class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProjectParser2)
#include "tst_project_parser2.moc"
