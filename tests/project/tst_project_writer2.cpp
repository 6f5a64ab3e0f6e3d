#include "constants.h"
#include "project_loader.h"
#include "project_parser1.h"
#include "project_parser2.h"
#include "project_writer2.h"
#include "test_files.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace TestFiles;

namespace {

QByteArray written(const ProjectSpec &spec)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ProjectWriter2 writer(spec);
    if (!writer.save(&buffer))
        return QByteArray();
    return buffer.data();
}

// A description that sets every field the format stores.
ProjectSpec fullSpec()
{
    ProjectSpec spec;
    spec.name = "Full <&> \"quoted\"";
    spec.version = "2.0";
    spec.svnversion = 1;
    spec.projectDirectory = "base dir";
    spec.verbose = 0;
    spec.outputDirectory = "out";
    spec.objectDirectory = "$SDK/obj";
    spec.buildInstaller = 0;
    spec.encryptInstaller = 1;
    spec.includeMbr = 1;
    spec.setSdk("1.2.3#x");
    spec.keyFile = "k\r\n\t.pem";
    spec.tagMap = "t.csv";
    spec.stateFileName = "s.kzn";
    spec.startupFile = "/usr/lib/lua/start.lua";
    spec.startupInteractive = 1;
    spec.translationFlag = 1;
    spec.translationBaseDir = "/usr/lib/lua";
    spec.translationDefault = "e\r\n\tn";
    spec.translationLanguages = QStringList{ "de", "fr", "de" };
    spec.mtd16Flag = 0;
    spec.mtd16Source = "defs/x.mtdef";
    spec.mtd16Header.value = "include/h.lh";
    spec.mtd16Lua.value = "root/x.lua";
    spec.process.preprocessFlag = 1;
    spec.process.simplifyWhitespaceFlag = 0;
    spec.process.removeCommentsFlag = 1;
    spec.process.includes = QStringList{ "include", " spaced " };
    spec.process.compileFlag = 1;
    spec.process.stripFlag = 1;
    spec.process.strictFlag = 0;
    spec.process.translationFlag = 1;

    TargetSpec a;
    a.model = "z7a";
    a.buildInstaller = 1;
    a.includeMbr = 0;
    a.verbose = 4;
    TargetSpec b;
    b.model = "";
    spec.targets << a << b;

    FilesystemSpec fs;
    fs.label = "root";
    fs.includeBase = 0;
    fs.verbose = 2;
    fs.process.translationFlag = 0;
    MergeSpec m1;
    m1.type = MergeSpec::Archive;
    m1.source = "$SDK/kernel/lua.romfs";
    MergeSpec m2;
    m2.type = MergeSpec::Directory;
    m2.source = "root";
    m2.destination = "/usr";
    m2.process.includes << "inc";
    m2.process.stripFlag = 0;
    MergeSpec m3;
    m3.type = MergeSpec::File;
    fs.merges << m1 << m2 << m3;
    FilesystemSpec second;
    spec.filesystems << fs << second;
    return spec;
}

} // namespace

class TestProjectWriter2 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir.isValid()); }
    void document();
    void omissions_data();
    void omissions();
    void roundTrip();
    void roundTripChanges();
    void formatOneUpgraded();
    void refusals_data();
    void refusals();
    void saveKeepsBackup();
    void loader_data();
    void loader();

private:
    QString path(const QString &name) { return dir.filePath(name); }

    QTemporaryDir dir{tempBase("writer2")};
};

void TestProjectWriter2::document()
{
    ProjectSpec spec;
    spec.name = QStringLiteral("Demo");
    spec.version = QStringLiteral("1.0");
    spec.verbose = 2;
    spec.buildInstaller = 1;
    spec.setSdk(QStringLiteral("1.0.0#r1"));
    spec.process.includes << QStringLiteral("include");
    spec.process.compileFlag = 1;
    TargetSpec target;
    target.model = QStringLiteral("z7");
    spec.targets << target;
    FilesystemSpec fs;
    fs.type = 3; // always written as romfs
    MergeSpec merge;
    merge.type = MergeSpec::Directory;
    merge.source = QStringLiteral("root");
    fs.merges << merge;
    spec.filesystems << fs;

    const QByteArray expected = QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <!-- -*- nxml -*- -->\n"
        "<VantrelProject xmlns=\"") + Vz::ProjectNamespace2 + "\">\n"
        "  <Project Name=\"Demo\" Version=\"1.0\" Verbose=\"2\" BuildInstaller=\"true\" SDK=\"1.0.0#r1\">\n"
        "    <Startup Interactive=\"false\"/>\n"
        "    <Process>\n"
        "      <Preprocess Type=\"Kzlpp\">\n"
        "        <Include>include</Include>\n"
        "      </Preprocess>\n"
        "      <Compile Type=\"Lua\" Enabled=\"true\"/>\n"
        "    </Process>\n"
        "    <Target Model=\"z7\"/>\n"
        "    <Filesystem Type=\"romfs\">\n"
        "      <Merge Type=\"Directory\">\n"
        "        <Source>root</Source>\n"
        "      </Merge>\n"
        "    </Filesystem>\n"
        "  </Project>\n"
        "</VantrelProject>\n";
    QCOMPARE(written(spec), expected);
}

// Parts of the document for small descriptions: what must and must not appear.
void TestProjectWriter2::omissions_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    QTest::newRow("cleared description")
        << 0 << QStringList{ "<Translation BaseDir=\"/usr/lib/lua\"/>", "<MTD16 Enabled=\"false\"/>" }
        << QStringList{ "<Startup", "<Process", "Verbose", "<Header" };
    QTest::newRow("include folder only")
        << 1 << QStringList{ "<Process>\n      <Preprocess Type=\"Kzlpp\">\n        <Include>i</Include>" }
        << QStringList{ "<Compile", "Enabled" };
    QTest::newRow("header equal to default")
        << 2 << QStringList{} << QStringList{ "<MTD16", "<Header" };
    QTest::newRow("translation default alone")
        << 3 << QStringList{ "<Translation>\n      <Default>en</Default>\n    </Translation>" }
        << QStringList{ "<Language" };
    QTest::newRow("merge with empty source")
        << 4 << QStringList{ "<Source></Source>", "<Filesystem Type=\"romfs\" Verbose=\"2\">" }
        << QStringList{ "<Destination", "Label" };
}

void TestProjectWriter2::omissions()
{
    QFETCH(int, which);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    ProjectSpec spec;
    switch (which) {
    case 0:
        spec.clear();
        break;
    case 1:
        spec.process.includes << QStringLiteral("i");
        break;
    case 2:
        spec.mtd16Header.value = QStringLiteral("include/mtd16.lh");
        break;
    case 3:
        spec.translationDefault = QStringLiteral("en");
        break;
    case 4: {
        FilesystemSpec fs;
        fs.verbose = 2;
        MergeSpec merge;
        merge.type = MergeSpec::File;
        fs.merges << merge;
        spec.filesystems << fs;
        break;
    }
    }
    spec.name = QStringLiteral("n");
    const QString text = QString::fromUtf8(written(spec));
    for (const QString &part : qAsConst(present))
        QVERIFY2(text.contains(part), qPrintable(part + QLatin1String(" missing in\n") + text));
    for (const QString &part : qAsConst(absent))
        QVERIFY2(!text.contains(part), qPrintable(part + QLatin1String(" present in\n") + text));
}

void TestProjectWriter2::roundTrip()
{
    const ProjectSpec spec = fullSpec();
    const QString file = path(QStringLiteral("full.kzp"));
    ProjectWriter2 writer(spec);
    QVERIFY2(writer.saveFile(file), qPrintable(writer.errorString()));

    ProjectParser2 parser;
    ProjectSpec back;
    QVERIFY2(parser.parseProjectFile(file, &back), qPrintable(parser.errorString()));
    ProjectSpec expected = spec;
    expected.projectFile = file;
    QVERIFY(back == expected);
    QCOMPARE(back.name, spec.name);
}

void TestProjectWriter2::roundTripChanges()
{
    ProjectSpec spec;
    spec.name = QStringLiteral("c");
    spec.projectFile = path(QStringLiteral("changes.kzp"));
    spec.startupInteractive = -1;
    spec.mtd16Source = QStringLiteral("changes.mtdef"); // the default definition file
    FilesystemSpec fs;
    fs.type = -1;
    spec.filesystems << fs;

    ProjectWriter2 writer(spec);
    QVERIFY(writer.saveFile(spec.projectFile));
    ProjectParser2 parser;
    ProjectSpec back;
    QVERIFY2(parser.parseProjectFile(spec.projectFile, &back), qPrintable(parser.errorString()));

    QCOMPARE(back.startupInteractive, 0);
    QCOMPARE(back.filesystems.first().type, 0);
    QVERIFY(back.mtd16Source.isEmpty());
    spec.startupInteractive = 0;
    spec.filesystems.first().type = 0;
    spec.mtd16Source.clear();
    QVERIFY(back == spec);
}

void TestProjectWriter2::formatOneUpgraded()
{
    const QString old = QStringLiteral(VZ_TEST_DATA_DIR "/corpus/project_parser1/full.kzp");
    ProjectParser1 parser1;
    ProjectSpec spec;
    QVERIFY(parser1.parseProjectFile(old, &spec));

    const QString file = path(QStringLiteral("upgraded.kzp"));
    ProjectWriter2 writer(spec);
    QVERIFY2(writer.saveFile(file), qPrintable(writer.errorString()));
    ProjectParser2 parser2;
    ProjectSpec back;
    QVERIFY2(parser2.parseProjectFile(file, &back), qPrintable(parser2.errorString()));
    spec.projectFile = file;
    QVERIFY(back == spec);
    QCOMPARE(back.filesystems.first().merges.at(2).source, QStringLiteral("  a & b.lua\n"));
}

// Descriptions that the reader would refuse are not written at all.
void TestProjectWriter2::refusals_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty name") << 0 << "Cannot save a project without a name.";
    QTest::newRow("unknown merge type")
        << 1 << "Cannot save merge 2 of filesystem 1: its type 7 is unknown.";
    QTest::newRow("merge type not set")
        << 2 << "Cannot save merge 1 of filesystem 1: its type -1 is unknown.";
    QTest::newRow("control character")
        << 3 << "Cannot save the project: Translation Language holds a character that a project file cannot store.";
    QTest::newRow("lone surrogate")
        << 4 << "Cannot save the project: Name holds a character that a project file cannot store.";
}

void TestProjectWriter2::refusals()
{
    QFETCH(int, which);
    QFETCH(QString, message);

    ProjectSpec spec = fullSpec();
    switch (which) {
    case 0:
        spec.name.clear();
        break;
    case 1:
        spec.filesystems.first().merges[1].type = MergeSpec::MergeType(7);
        break;
    case 2:
        spec.filesystems.last().merges << MergeSpec();
        spec.filesystems.removeFirst();
        break;
    case 3:
        spec.translationLanguages << QStringLiteral("d\x01");
        break;
    case 4:
        spec.name += QChar(0xd800);
        break;
    }

    const QString file = path(QStringLiteral("refused%1.kzp").arg(which));
    writeAll(file, "previous");

    ProjectWriter2 writer(spec);
    QVERIFY(!writer.saveFile(file));
    QCOMPARE(writer.errorString(), message);
    QCOMPARE(readAll(file), QByteArray("previous"));
    QVERIFY(!QFile::exists(file + QStringLiteral(".tmp")));
    QVERIFY(!QFile::exists(file + QStringLiteral(".bak")));

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(!writer.save(&buffer));
    QVERIFY(buffer.data().isEmpty());
}

void TestProjectWriter2::saveKeepsBackup()
{
    const QString file = path(QStringLiteral("twice.kzp"));
    ProjectSpec spec;
    spec.name = QStringLiteral("first");
    QVERIFY(ProjectWriter2(spec).saveFile(file));
    spec.name = QStringLiteral("second");
    QVERIFY(ProjectWriter2(spec).saveFile(file));
    QVERIFY(readAll(file + QStringLiteral(".bak")).contains("Name=\"first\""));
    QVERIFY(readAll(file).contains("Name=\"second\""));

    // A folder that does not exist: the save fails, with a reason.
    ProjectWriter2 writer(spec);
    QVERIFY(!writer.saveFile(path(QStringLiteral("no/such/folder/x.kzp"))));
    QVERIFY(!writer.errorString().isEmpty());
}

// The loading order: format 2, then format 1 only for files that the
// format-2 reader did not recognise.
void TestProjectWriter2::loader_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("old");
    QTest::addColumn<QString>("message");

    const QByteArray decl = "<?xml version=\"1.0\"?>\n";
    const QByteArray ns1 = Vz::ProjectNamespace1;
    const QByteArray ns2 = Vz::ProjectNamespace2;
    QTest::newRow("format 2") << decl + "<VantrelProject xmlns=\"" + ns2 + "\"><Project Name=\"p\"/></VantrelProject>"
                              << true << false << "";
    QTest::newRow("format 1") << decl + "<VantrelProject xmlns=\"" + ns1 + "\"><Project Name=\"p\"/></VantrelProject>"
                              << true << true << "";
    QTest::newRow("format 2 error")
        << decl + "<VantrelProject xmlns=\"" + ns2 + "\"><Project/></VantrelProject>" << false << false
        << "FILE, Line 2, Column 81:\n  (<Project>) Project name missing or empty.";
    QTest::newRow("format 1 error")
        << decl + "<VantrelProject xmlns=\"" + ns1 + "\"><Project><Merge/></Project></VantrelProject>"
        << false << false << "Unexpected \"Merge\" element";
    QTest::newRow("neither") << decl + "<Other/>" << false << false
                             << "This is not a VantrelManager project file.";
    QTest::newRow("other namespace")
        << decl + "<VantrelProject xmlns=\"urn:x\"/>" << false << false
        << "This is not a VantrelManager project file.";
}

void TestProjectWriter2::loader()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, ok);
    QFETCH(bool, old);
    QFETCH(QString, message);

    const QString file = path(QStringLiteral("load.kzp"));
    writeAll(file, data);

    ProjectLoader loader;
    ProjectSpec spec;
    spec.targets << TargetSpec(); // whatever was there before goes
    QCOMPARE(loader.load(file, &spec), ok);
    QCOMPARE(loader.oldFormat(), old);
    if (ok) {
        QCOMPARE(spec.name, QStringLiteral("p"));
        QCOMPARE(spec.projectFile, file);
        QVERIFY(spec.targets.isEmpty());
        QVERIFY(loader.errorString().isEmpty());
    } else if (message.startsWith(QLatin1String("FILE"))) {
        QCOMPARE(loader.errorString(), QStringLiteral("Error reading ") + file + message.mid(4));
    } else {
        QCOMPARE(loader.errorString(), message);
    }
}

QTEST_GUILESS_MAIN(TestProjectWriter2)
#include "tst_project_writer2.moc"
