/*
 * Tests ProjectParser1, the reader for format-1 project files. Each case builds a small document
 * with project(), which wraps the content in a root carrying Vz::ProjectNamespace1. write() saves
 * it to a temporary folder, and the test reads it back into a ProjectSpec through
 * parseProjectFile. Error rows compare errorString() word for word and check formatRecognised.
 * Value rows turn one field of the description into text. The remaining tests cover what a failed
 * read leaves behind, a full corpus file, a document with two Project elements, and a description
 * that already holds data.
 */
#include "constants.h"
#include "project_parser1.h"
#include "test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestFiles;

namespace {

// A format-1 document whose Project has the given attributes and content.
QByteArray project(const QByteArray &content, const QByteArray &attributes = "Name=\"p\"")
{
    // The content goes straight between the Project tags with no line breaks, so a row like
    // project("text") puts the characters directly inside Project. The default attribute Name="p"
    // keeps the project named unless a row passes its own attributes.
    return QByteArray("<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"") + Vz::ProjectNamespace1
        + "\">\n<Project " + attributes + ">" + content + "</Project>\n</VantrelProject>\n";
}

} // namespace

class TestProjectParser1 : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every other slot, so each write() below has an existing temporary folder to save
    // into.
    void initTestCase() { QVERIFY(dir.isValid()); }
    void errors_data();
    void errors();
    void storedBeforeFailure();
    void fullFile();
    void values_data();
    void values();
    void twoProjects();
    void appendsToDescription();

private:
    QString write(const QByteArray &data);

    // files numbers the documents written so far. It is shared by every test in this object, so
    // names never repeat within a run.
    QTemporaryDir dir{tempBase("parser1")};
    int files = 0;
};

QString TestProjectParser1::write(const QByteArray &data)
{
    // The counter is raised before use, so the first document is p1.kzp and the next p2.kzp. No
    // test overwrites a file that an earlier one read.
    const QString name = dir.filePath(QStringLiteral("p%1.kzp").arg(++files));
    writeAll(name, data);
    return name;
}

void TestProjectParser1::errors_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("message");
    // recognised is the expected value of formatRecognised after the failed read. It is false
    // where the root or its namespace is not format 1, and true once a format-1 root was accepted.
    QTest::addColumn<bool>("recognised");

    const QString sorry = QStringLiteral("I'm sorry, but I can't find a valid project in that file.");
    const QByteArray ns1 = Vz::ProjectNamespace1;
    const QByteArray ns2 = Vz::ProjectNamespace2;
    // recognised defaults to true, so only the rows about the file's identity have to spell out
    // false.
    auto row = [](const char *name, const QByteArray &data, const QString &message,
                  bool recognised = true) {
        QTest::newRow(name) << data << message << recognised;
    };

    // A format-2 document is refused here with a namespace message, not read, and is not counted
    // as recognised.
    row("format 2 file", "<VantrelProject xmlns=\"" + ns2 + "\"><Project Name=\"p\"/></VantrelProject>",
        "Namespace \"" + QString(ns2) + "\" not supported.", false);
    row("no namespace", "<VantrelProject/>", "Namespace \"\" not supported.", false);
    row("other root", "<Other xmlns=\"" + ns1 + "\"/>", "Unexpected \"Other\" element", false);
    // Text that is not XML and an empty file both get the general apology rather than a specific
    // message.
    row("not XML", "hello", sorry, false);
    row("empty file", "", sorry, false);
    // A document cut off after a valid format-1 root still gets the general apology, but unlike
    // the rows above it counts as recognised.
    row("broken XML", "<VantrelProject xmlns=\"" + ns1 + "\"><Project>", sorry, true);
    // The namespace is right, but the element is named by its prefixed form, so p:VantrelProject
    // is rejected as unexpected.
    row("prefixed element", "<p:VantrelProject xmlns:p=\"" + ns1 + "\"/>",
        "Unexpected \"p:VantrelProject\" element", false);
    // Elements inside Project are checked for their namespace too, not only the root.
    row("inner element in another namespace", project("<Target xmlns=\"urn:x\" Model=\"a\"/>"),
        "Namespace \"urn:x\" not supported.");

    // The attribute holds "Maybe" while the message quotes "maybe", so the value is lowercased
    // before the test. The next rows show a leading blank is not trimmed, and "on" and "2" are not
    // taken as booleans.
    row("bad BuildInstaller", project("", "Name=\"n\" Version=\"1\" BuildInstaller=\"Maybe\""),
        "Expected a \"BuildInstaller\" boolean value, but got \"maybe\"");
    row("boolean with a blank", project("", "Name=\"n\" IncludeMBR=\" true\""),
        "Expected a \"IncludeMBR\" boolean value, but got \" true\"");
    row("boolean on", project("", "Name=\"n\" Svnversion=\"on\""),
        "Expected a \"Svnversion\" boolean value, but got \"on\"");
    row("bad CompileLua", project("", "Name=\"n\" CompileLua=\"2\""),
        "Expected a \"CompileLua\" boolean value, but got \"2\"");
    // An unknown or empty Filesystem Type fails. A Filesystem with no Type at all is accepted; see
    // the values rows.
    row("Filesystem type", project("<Filesystem Type=\"ext2\"/>"),
        "\"Type\" attribute value \"ext2\" invalid.");
    row("Filesystem empty type", project("<Filesystem Type=\"\"/>"),
        "\"Type\" attribute value \"\" invalid.");
    row("Filesystem bad IncludeBase", project("<Filesystem IncludeBase=\"x\"/>"),
        "Expected a \"IncludeBase\" boolean value, but got \"x\"");
    // Merge needs a Type. Lowercase "archive" fails here while "Archive" passes in the values
    // rows, so the Merge type is compared case-sensitively.
    row("Merge without Type", project("<Filesystem><Merge>a</Merge></Filesystem>"),
        "\"Type\" attribute missing in \"Merge\" element.");
    row("Merge type archive", project("<Filesystem><Merge Type=\"archive\">a</Merge></Filesystem>"),
        "\"Type\" attribute value \"archive\" invalid.");
    row("Merge bad CompileLua", project("<Filesystem><Merge Type=\"File\" CompileLua=\"y\"/></Filesystem>"),
        "Expected a \"CompileLua\" boolean value, but got \"y\"");
    // Target must carry a Model attribute, although an empty Model="" is accepted; see the values
    // rows.
    row("Target without Model", project("<Target BuildInstaller=\"1\"/>"),
        "\"Model\" attribute missing in \"Target\" element.");
    row("Target bad IncludeMBR", project("<Target Model=\"a\" IncludeMBR=\"-1\"/>"),
        "Expected a \"IncludeMBR\" boolean value, but got \"-1\"");
    // Each element is allowed only under its own parent: Target under Project, Merge under
    // Filesystem, and nothing inside Merge or Target.
    row("Target in Filesystem", project("<Filesystem><Target Model=\"a\"/></Filesystem>"),
        "Unexpected \"Target\" element");
    row("Merge in Project", project("<Merge Type=\"File\">a</Merge>"), "Unexpected \"Merge\" element");
    row("element in Merge", project("<Filesystem><Merge Type=\"File\"><x/></Merge></Filesystem>"),
        "Unexpected \"x\" element");
    row("element in Target", project("<Target Model=\"a\"><x/></Target>"), "Unexpected \"x\" element");
    row("unknown element", project("<Startup/>"), "Unexpected \"Startup\" element");
    // Text is refused both directly in Project and inside Target.
    row("text in Project", project("text"), "Characters not expected.");
    row("text in Target", project("<Target Model=\"a\">t</Target>"), "Characters not expected.");
}

void TestProjectParser1::errors()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, message);
    QFETCH(bool, recognised);

    ProjectParser1 parser;
    ProjectSpec spec;
    const QString file = write(data);
    QVERIFY(!parser.parseProjectFile(file, &spec));
    QCOMPARE(parser.errorString(), message);
    QCOMPARE(parser.formatRecognised, recognised);
    // Even a failed read records the path it was given in the description.
    QCOMPARE(spec.projectFile, file);
}

// Shows which parts of the description a failed read has already filled, and how the same parser
// object behaves when reused for later reads.
void TestProjectParser1::storedBeforeFailure()
{
    ProjectParser1 parser;
    ProjectSpec spec;
    // BuildInstaller="maybe" is the bad value. Name and Version are found stored afterwards and
    // SDK is not, so the read stops partway through the attributes.
    QVERIFY(!parser.parseProjectFile(
        write(project("", "Name=\"n\" Version=\"1\" BuildInstaller=\"maybe\" SDK=\"s\"")), &spec));
    QVERIFY(parser.formatRecognised);
    QCOMPARE(spec.name, QStringLiteral("n"));
    QCOMPARE(spec.version, QStringLiteral("1"));
    QVERIFY(spec.sdk.isEmpty());

    // A missing file.
    QVERIFY(!parser.parseProjectFile(dir.filePath(QStringLiteral("missing.kzp")), &spec));
    QCOMPARE(parser.errorString(),
             QStringLiteral("I'm sorry, but I can't find a valid project in that file."));
    QVERIFY(!parser.formatRecognised);

    // A success empties the message.
    QVERIFY(parser.parseProjectFile(write(project("")), &spec));
    QVERIFY(parser.errorString().isEmpty());
    QVERIFY(parser.formatRecognised);
}

// Reads the full corpus file and compares the whole description to one built by hand. The file's
// own contents are inferred only from the expected values below.
void TestProjectParser1::fullFile()
{
    const QString file = QStringLiteral(VZ_TEST_DATA_DIR "/corpus/project_parser1/full.kzp");
    ProjectParser1 parser;
    ProjectSpec spec;
    QVERIFY2(parser.parseProjectFile(file, &spec), qPrintable(parser.errorString()));

    ProjectSpec expected;
    expected.projectFile = file;
    expected.name = "Old";
    expected.version = "0.9";
    // Boolean attributes are stored as ints: 1 for true, 0 for false, and -1 where the attribute
    // was absent.
    expected.svnversion = 1;
    expected.projectDirectory = "base";
    expected.verbose = 1;
    expected.outputDirectory = "out";
    expected.objectDirectory = "o";
    expected.buildInstaller = 1;
    expected.includeMbr = 0;
    expected.sdk = "sdk1";
    expected.keyFile = "k.pem";
    expected.tagMap = "t.csv";
    expected.stateFileName = "s.kzn";
    // CompileLua="true" on the project still ends as false, with no preprocessing.
    expected.process.compileFlag = 0;
    expected.process.preprocessFlag = 0;

    TargetSpec a;
    a.model = "z7a";
    a.buildInstaller = 1;
    a.includeMbr = 0;
    a.verbose = -1; // "x" is no number, and no error
    // The second Target in the file leaves every field at its default, so a default-constructed
    // TargetSpec matches it.
    TargetSpec empty;
    FilesystemSpec fs;
    // Filesystem type 0 and a compile flag of 1 at that level, while the project level ends with
    // compileFlag 0.
    fs.type = 0;
    fs.label = "root";
    fs.includeBase = 1;
    fs.process.compileFlag = 1;
    fs.verbose = 2;
    MergeSpec archive;
    archive.type = MergeSpec::Archive;
    archive.source = "$SDK/kernel/lua.romfs";
    MergeSpec directory;
    directory.type = MergeSpec::Directory;
    directory.source = "root";
    directory.destination = "/usr";
    directory.process.compileFlag = 0;
    MergeSpec single;
    single.type = MergeSpec::File;
    single.source = "  a & b.lua\n"; // kept as written
    // Merges must appear in document order: archive, directory, single file.
    fs.merges << archive << directory << single;
    expected.targets << a << empty;
    expected.filesystems << fs;

    // One equality check covers every compared field. On failure it does not say which field
    // differs.
    QVERIFY(spec == expected);
}

void TestProjectParser1::values_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");

    auto row = [](const char *name, const QByteArray &data, const QString &field,
                  const QString &expected) {
        QTest::newRow(name) << data << field << expected;
    };
    // flags is printed as "buildInstaller,includeMbr". YES and True both give 1, no and 0 both
    // give 0, and absent attributes give -1.
    row("YES and True", project("", "Name=\"n\" BuildInstaller=\"YES\" IncludeMBR=\"True\""),
        "flags", "1,1");
    row("no and 0", project("", "Name=\"n\" BuildInstaller=\"no\" IncludeMBR=\"0\""), "flags", "0,0");
    row("absent", project("", "Name=\"n\""), "flags", "-1,-1");
    // A non-numeric Verbose is not an error and leaves -1. A number is stored as written.
    row("Verbose letters", project("", "Name=\"n\" Verbose=\"ab\""), "verbose", "-1");
    row("Verbose number", project("", "Name=\"n\" Verbose=\"7\""), "verbose", "7");
    // Without CompileLua, both compileFlag and preprocessFlag end at 0 rather than -1.
    row("no CompileLua", project("", "Name=\"n\""), "process", "0,0");
    // The merges field is "fs.type:merge type:source". A Filesystem without Type gets type 0, and
    // an Archive merge prints as 2 with an empty source, giving "0:2:". The next row shows
    // Directory as 1.
    row("Filesystem without Type",
        project("<Filesystem Label=\"l\"><Merge Type=\"Archive\"/></Filesystem>"), "merges", "0:2:");
    // The Merge text is kept with its line breaks and blanks, not trimmed.
    row("Merge text with blanks",
        project("<Filesystem><Merge Type=\"Directory\">\n  root  \n</Merge></Filesystem>"),
        "merges", "0:1:\n  root  \n");
    // An empty Model still produces one target, with an empty model.
    row("empty Model", project("<Target Model=\"\"/>"), "targets", "");
    // A Project without Name reads successfully and leaves the name empty.
    row("no Name", project("", "Version=\"2\""), "name", "");
}

void TestProjectParser1::values()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, field);
    QFETCH(QString, expected);

    ProjectParser1 parser;
    ProjectSpec spec;
    QVERIFY2(parser.parseProjectFile(write(data), &spec), qPrintable(parser.errorString()));

    QString value;
    // Each branch renders the one field named by the row as text, so a single QCOMPARE checks it.
    if (field == QLatin1String("flags")) {
        value = QStringLiteral("%1,%2").arg(spec.buildInstaller).arg(spec.includeMbr);
    } else if (field == QLatin1String("verbose")) {
        value = QString::number(spec.verbose);
    } else if (field == QLatin1String("process")) {
        value = QStringLiteral("%1,%2").arg(spec.process.compileFlag).arg(spec.process.preprocessFlag);
    } else if (field == QLatin1String("merges")) {
        // The merge check needs exactly one filesystem with exactly one merge; anything else fails
        // before the text is built.
        QCOMPARE(spec.filesystems.size(), 1);
        const FilesystemSpec &fs = spec.filesystems.first();
        QCOMPARE(fs.merges.size(), 1);
        value = QStringLiteral("%1:%2:%3").arg(fs.type).arg(int(fs.merges.first().type))
                    .arg(fs.merges.first().source);
    } else if (field == QLatin1String("targets")) {
        QCOMPARE(spec.targets.size(), 1);
        value = spec.targets.first().model;
    } else if (field == QLatin1String("name")) {
        value = spec.name;
    }
    QCOMPARE(value, expected);
}

// Two Project elements under one root. Scalar fields come from the last Project read, while the
// target and filesystem lists keep growing across both.
void TestProjectParser1::twoProjects()
{
    const QByteArray data = QByteArray("<VantrelProject xmlns=\"") + Vz::ProjectNamespace1 + "\">"
        "<Project Name=\"one\" Version=\"1\"><Target Model=\"a\"/><Filesystem/></Project>"
        "<Project Name=\"two\"><Target Model=\"b\"/></Project></VantrelProject>";
    ProjectParser1 parser;
    ProjectSpec spec;
    QVERIFY2(parser.parseProjectFile(write(data), &spec), qPrintable(parser.errorString()));
    QCOMPARE(spec.name, QStringLiteral("two"));
    // Name is replaced by "two", and Version is emptied even though only the first Project set it.
    QVERIFY(spec.version.isEmpty()); // absent the second time
    // One target from each Project, in document order. The single Filesystem came from the first
    // Project.
    QCOMPARE(spec.targets.size(), 2);
    QCOMPARE(spec.targets.at(1).model, QStringLiteral("b"));
    QCOMPARE(spec.filesystems.size(), 1);
}

void TestProjectParser1::appendsToDescription()
{
    // Only the format-2 reader empties the description; this one adds to it.
    ProjectSpec spec;
    // A target already in the description is kept, so after the read there are two.
    spec.targets.append(TargetSpec());
    // Set beforehand to see whether a read that carries no KeyFile attribute still replaces it.
    spec.keyFile = QStringLiteral("kept?");
    ProjectParser1 parser;
    QVERIFY(parser.parseProjectFile(write(project("<Target Model=\"m\"/>")), &spec));
    QCOMPARE(spec.targets.size(), 2);
    QVERIFY(spec.keyFile.isEmpty()); // the attribute overwrote it
}

// QTEST_GUILESS_MAIN supplies main() with a QCoreApplication. The .moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProjectParser1)
#include "tst_project_parser1.moc"
