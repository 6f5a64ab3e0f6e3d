// kzmake's command line, project file lookup, cleaning operations, the
// translation report, and every error message with its exit code.
#include "sandbox.h"
#include "special_file.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// Each test function makes its own Sandbox, so no state passes between functions or rows. The stub
// tools record their runs in the sandbox log, which the tests read through calls() and tools().
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void usage_data();
    void usage();
    void unknownOption();
    void readerErrors_data();
    void readerErrors();
    void unreadableProject_data();
    void unreadableProject();
    void profileLookup_data();
    void profileLookup();
    void verbosity_data();
    void verbosity();
    void lastOperationWins();
    void nonAsciiFileName();
    void namesAsBytes_data();
    void namesAsBytes();
    void cleanFirmwareFolder_data();
    void cleanFirmwareFolder();
    void cleanFirmwareFolderFailure();
    void clearObsolete();
    void clearObsoleteMissingTool();
    void report_data();
    void report();
    void errors_data();
    void errors();
    void failedToolRemovesOutputs_data();
    void failedToolRemovesOutputs();
    void failedImageStepRemovesOutputs_data();
    void failedImageStepRemovesOutputs();
    void textsOfAFailedBuild_data();
    void textsOfAFailedBuild();
    void symlinkLoop();
};

namespace {

// The exact standard error of a usage failure, starting with a blank line.
const char Usage[] = "\nUsage: kzmake [--all] [--clearobsolete] <projectfile>\n";

// One target of model M and one romfs filesystem, with nothing to compile. A full build then runs
// only kzmkromfs and kzlink, twice each, as lastOperationWins shows.
const QString SimpleProject = QStringLiteral("<Target Model=\"M\"/><Filesystem Type=\"romfs\"/>");

} // namespace

void TestCli::usage_data()
{
    // Every row must end in the usage text: three help spellings, and two cases of more than one
    // project file. After "--", "-b.kzp" counts as a file, not as an option.
    QTest::addColumn<QStringList>("args");
    QTest::newRow("-D") << QStringList("-D");
    QTest::newRow("-?") << QStringList("-?");
    QTest::newRow("--help") << QStringList("--help");
    QTest::newRow("two files") << strings({"a.kzp", "b.kzp"});
    QTest::newRow("two files after --") << strings({"--", "a.kzp", "-b.kzp"});
}

void TestCli::usage()
{
    QFETCH(QStringList, args);
    Sandbox box;
    QVERIFY(box.setUp());
    // Exit 1, stderr exactly the usage text, nothing on stdout, and no tool logged, since no
    // project is read.
    const Result r = box.run(args);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray(Usage));
    QVERIFY(r.out.isEmpty());
    QVERIFY(box.calls().isEmpty());
}

void TestCli::unknownOption()
{
    Sandbox box;
    QVERIFY(box.setUp());
    const Result r = box.run({QStringLiteral("--bogus")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY(r.err.endsWith(Usage));
    // sizeof counts the terminating zero, so the error must be at least two bytes longer than the
    // usage text itself.
    QVERIFY(r.err.size() > int(sizeof(Usage))); // the option parser's own line first
}

void TestCli::readerErrors_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("reason");

    // head ends in the namespace's "2009". Row one adds "/42" and row two closes the namespace
    // right there, so the two rows differ in which project format is read.
    const QByteArray head = "<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"http://morvane.example/Vantrel/Project/2009";
    // Format 2 with a Project element that has no name: the message carries the file, the line and
    // the reason.
    QTest::newRow("format 2, recognised") << head + "/42\">\n<Project SDK=\"x\"/></VantrelProject>\n"
                                          << QByteArray("[kzmake] demo.kzp: Error reading demo.kzp, Line ")
                                          << QByteArray("Project name missing or empty.");
    // Format 1 with a Target that has no Model: the reason must name the "Model" attribute.
    QTest::newRow("format 1, recognised") << head + "\">\n<Project Name=\"a\"><Target></Project></VantrelProject>\n"
                                          << QByteArray("[kzmake] demo.kzp: ")
                                          << QByteArray("\"Model\"");
    // An empty reason is contained in every error, so this row checks only how the error starts.
    QTest::newRow("no XML") << QByteArray("just text\n")
                            << QByteArray("[kzmake] demo.kzp: This is not a VantrelManager project file.\n")
                            << QByteArray("");
}

void TestCli::readerErrors()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, reason);
    Sandbox box;
    QVERIFY(box.setUp());
    box.write(QStringLiteral("demo.kzp"), text);
    const Result r = box.run({QStringLiteral("demo.kzp")});
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(r.err.startsWith(start), r.err.constData());
    QVERIFY2(r.err.contains(reason), r.err.constData());
    // A project that cannot be read is refused with exit 1 before any tool runs.
    QVERIFY(box.calls().isEmpty());
}

void TestCli::unreadableProject_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << "missing" << "The file cannot be read: No such file or directory";
    QTest::newRow("folder") << "folder" << "The file cannot be read: it is a folder.";
    QTest::newRow("links in a loop") << "loop" << "The file cannot be read: Too many levels of symbolic links";
}

// A project file that cannot be read says why, instead of calling it no
// project file.
void TestCli::unreadableProject()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    Sandbox box;
    QVERIFY(box.setUp());
    const QString file = box.project + QStringLiteral("/demo.kzp");
    // For "missing" nothing is made. "folder" makes a folder under the file's name. "loop" makes
    // demo.kzp and other.kzp links that point at each other, so resolving either of them fails.
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(file));
    } else if (kind == QLatin1String("loop")) {
        QVERIFY(QFile::link(QStringLiteral("other.kzp"), file));
        QVERIFY(QFile::link(QStringLiteral("demo.kzp"), box.project + QStringLiteral("/other.kzp")));
    }
    const Result r = box.run({QStringLiteral("demo.kzp")});
    QCOMPARE(r.exitCode, 1);
    // The whole error is one line, and the reason carries the system's text for the failure.
    QCOMPARE(QString::fromLocal8Bit(r.err), QStringLiteral("[kzmake] demo.kzp: ") + reason + QLatin1Char('\n'));
    QVERIFY(box.calls().isEmpty());
}

void TestCli::profileLookup_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("used"); // empty: none unique

    // Traces: in folder b, b.kzp wins over a.kzp because its base name matches the folder. In
    // folder c neither matches, and two files are no unique choice.
    QTest::newRow("base name equals folder") << "b" << strings({"a.kzp", "b.kzp"}) << "b.kzp";
    QTest::newRow("no match of two") << "c" << strings({"a.kzp", "b.kzp"}) << "";
    // A lone file counts whatever the case of its suffix. In folder demo, though, Demo.kzp does
    // not match, and with two files nothing is chosen. In folder q, the hidden .q.kzp and the
    // folder sub.kzp are not counted, which leaves only.kzp alone.
    QTest::newRow("only one, upper-case suffix") << "x" << QStringList("Demo.KZP") << "Demo.KZP";
    QTest::newRow("case of the base name counts") << "demo" << strings({"Demo.kzp", "x.kzp"}) << "";
    QTest::newRow("first by name") << "p" << strings({"p.old.kzp", "p.kzp"}) << "p.kzp";
    QTest::newRow("hidden and folders left out") << "q"
        << strings({".q.kzp", "sub.kzp/", "only.kzp"}) << "only.kzp";
    QTest::newRow("none") << "r" << QStringList("r.txt") << "";
}

void TestCli::profileLookup()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(QString, used);

    Sandbox box;
    QVERIFY(box.setUp());
    // The folder lies beside p under the sandbox root. kzmake runs in it with no project argument,
    // so it must look one up.
    const QString dir = box.root + QLatin1Char('/') + folder;
    QDir().mkpath(dir);
    // Not projects at all: the message names the file that was chosen.
    for (const QString &file : files) {
        if (file.endsWith(QLatin1Char('/')))
            QDir().mkpath(dir + QLatin1Char('/') + file);
        else
            box.write(dir + QLatin1Char('/') + file, "plain text\n");
    }
    const Result r = box.run(QStringList(), QProcessEnvironment(), dir);
    // Every file written is plain text, so even a chosen file fails. The message names the file,
    // which shows which one was picked.
    QCOMPARE(r.exitCode, 1);
    if (used.isEmpty())
        QCOMPARE(r.err, QByteArray("[kzmake] Cannot find a unique profile in current directory.\n"));
    else
        QCOMPARE(r.err, "[kzmake] " + used.toUtf8() + ": This is not a VantrelManager project file.\n");
}

void TestCli::verbosity_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("projectVerbose");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<QString>("firstImageArgument");

    // firstImageArgument is the first argument of the first tool run. It changes from "-x" to
    // "-vv" only with two -v options. echo says whether kzmake echoes the kzlink command. A later
    // -v undoes -q, and the project's Verbose attribute changes neither.
    QTest::newRow("default") << QStringList() << "" << true << "-x";
    QTest::newRow("project Verbose 0 is ignored") << QStringList() << "Verbose=\"0\"" << true << "-x";
    QTest::newRow("-q") << QStringList("-q") << "" << false << "-x";
    QTest::newRow("-q -v") << strings({"-q", "-v"}) << "" << true << "-x";
    QTest::newRow("-v -v") << strings({"-v", "--verbose"}) << "" << true << "-vv";
    QTest::newRow("--quiet") << QStringList("--quiet") << "Verbose=\"4\"" << false << "-x";
}

void TestCli::verbosity()
{
    QFETCH(QStringList, args);
    QFETCH(QString, projectVerbose);
    QFETCH(bool, echo);
    QFETCH(QString, firstImageArgument);

    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"N\" ") + projectVerbose, SimpleProject);
    // "--" ends the options, so demo.kzp is taken as the file after any row's options.
    const Result r = box.run(args + strings({"--", "demo.kzp"}));
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(r.messages().filter(QStringLiteral("kzlink --kernel")).isEmpty(), !echo);
    // With SimpleProject the first logged call is kzmkromfs, as lastOperationWins shows.
    QCOMPARE(box.calls().first().args.first(), firstImageArgument);
}

void TestCli::lastOperationWins()
{
    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"N\""), SimpleProject);
    // The later -A overrides the cleaning, so a build runs. With --cleanfirmwarefolder last, the
    // run only cleans and no tool runs.
    QCOMPARE(box.run({QStringLiteral("--cleanfirmwarefolder"), QStringLiteral("-A")}).exitCode, 0);
    QCOMPARE(box.tools(), strings({"kzmkromfs", "kzlink", "kzmkromfs", "kzlink"}));
    box.clearLog();
    QCOMPARE(box.run({QStringLiteral("--all"), QStringLiteral("--cleanfirmwarefolder")}).exitCode, 0);
    QVERIFY(box.calls().isEmpty());
}

void TestCli::nonAsciiFileName()
{
    // The name is taken in the file system's encoding, so that it opens.
    Sandbox box;
    QVERIFY(box.setUp());
    const QString file = QStringLiteral("d\u00e9mo.kzp");
    box.writeProject(QStringLiteral("Name=\"N\""), SimpleProject, file);
    const Result r = box.run({QStringLiteral("-q"), file});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Four tool runs, the same build as lastOperationWins' -A run, show that the file opened.
    QCOMPARE(box.tools().size(), 4);
}

void TestCli::namesAsBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("folder"); // where kzmake runs, below the sandbox
    QTest::addColumn<QList<QByteArray>>("files"); // made there beside the project
    QTest::addColumn<QString>("locale");          // LC_ALL; empty: the test's own
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message"); // kzmake's last line; %ROOT: the sandbox
    QTest::addColumn<QStringList>("tools");
    QTest::addColumn<QList<QByteArray>>("made"); // what the run adds to the folder

    // Every refused name ends its message with this text. The name itself appears with the bad
    // byte written as \xFF.
    const QString refused = QStringLiteral(": this name is not valid UTF-8 and cannot be used");
    // The project named by the changed name of p\xff.kzp stands beside it.
    const QList<QByteArray> decoy{"p\xef\xbf\xbd.kzp"};
    QTest::newRow("project file") << QList<QByteArray>{"-q", "p\xff.kzp"} << QByteArray("p") << decoy << QString()
                                  << 1 << "p\\xFF.kzp" + refused << QStringList() << QList<QByteArray>();
    QTest::newRow("project file, C locale") << QList<QByteArray>{"p\xff.kzp"} << QByteArray("p") << decoy << "C" << 1
                                            << "p\\xFF.kzp" + refused << QStringList() << QList<QByteArray>();
    // Absolute paths made from a changed name of the folder lead elsewhere.
    QTest::newRow("current folder") << QList<QByteArray>{"-q", "demo.kzp"} << QByteArray("w\xff") << QList<QByteArray>()
                                    << QString() << 1 << "%ROOT/w\\xFF" + refused << QStringList()
                                    << QList<QByteArray>();
    // Passed over, the file would be missing from the image unseen. Only
    // the object folder is made before.
    QTest::newRow("Lua file of a processed merge")
        << QList<QByteArray>{"-q"} << QByteArray("p") << QList<QByteArray>{"root/x\xff.lua"} << QString() << 1
        << "root/x\\xFF.lua" + refused << QStringList() << QList<QByteArray>{"obj"};
    // The same build with a valid UTF-8 name. kzlpp gets the file, and since Compile is disabled,
    // kzluac does not run.
    QTest::newRow("UTF-8 names") << QList<QByteArray>{"-q"} << QByteArray("p")
                                 << QList<QByteArray>{"root/\xc3\xb6.lua"} << QString() << 0 << QString()
                                 << strings({"kzlpp", "kzmkromfs", "kzlink", "kzmkromfs", "kzlink"})
                                 << QList<QByteArray>();
}

// A name that is no text in the locale's encoding is refused before
// anything is written: Qt would turn it into another name.
void TestCli::namesAsBytes()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, folder);
    QFETCH(QList<QByteArray>, files);
    QFETCH(QString, locale);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    QFETCH(QStringList, tools);
    QFETCH(QList<QByteArray>, made);

    Sandbox box;
    QVERIFY(box.setUp());
    // The project preprocesses and merges root, so each file in root is passed to kzlpp. With
    // Compile disabled, kzluac never runs.
    box.writeProject(QStringLiteral("Name=\"N\""),
                     QStringLiteral("<Process><Preprocess Type=\"Kzlpp\" Enabled=\"true\"/>"
                                    "<Compile Type=\"Lua\" Enabled=\"false\"/></Process><Target Model=\"M\"/>"
                                    "<Filesystem Type=\"romfs\"><Merge Type=\"Directory\"><Source>root</Source>"
                                    "</Merge></Filesystem>"));
    const TestFiles::EmptiedAtEnd cleanup(box.root);
    const QByteArray root = QFile::encodeName(box.root);
    const QByteArray cwd = root + '/' + folder;
    // p is the project folder that setUp made, so EEXIST is allowed for it. The root folder below
    // it must be new.
    QVERIFY(::mkdir(cwd.constData(), 0755) == 0 || errno == EEXIST);
    QVERIFY(::mkdir((cwd + "/root").constData(), 0755) == 0);
    // The project file and every extra file get the same project text, so a decoy is itself a
    // valid project.
    TestFiles::writeAt(cwd + "/demo.kzp", box.read(QStringLiteral("demo.kzp")));
    for (const QByteArray &file : files)
        TestFiles::writeAt(cwd + '/' + file, box.read(QStringLiteral("demo.kzp")));
    // Snapshots of the sandbox root and of the run folder, taken before the run. A refused run may
    // add only what made lists.
    const QList<QByteArray> sandbox = TestFiles::namesIn(root);
    const QList<QByteArray> before = TestFiles::namesIn(cwd);

    QMap<QString, QString> env;
    // An empty locale leaves LC_ALL out, so kzmake runs in the test's own locale. The "C locale"
    // row checks that the refusal holds there too.
    if (!locale.isEmpty())
        env.insert(QStringLiteral("LC_ALL"), locale);
    const Result r = box.runBytes(args, cwd, env);
    QVERIFY2(r.exitCode == exitCode, r.err.constData());
    QVERIFY2(box.tools() == tools, qPrintable(box.tools().join(QLatin1Char(' '))));
    if (exitCode == 0) {
        QVERIFY2(r.messages().isEmpty(), r.err.constData());
        // The name reaches kzlpp as UTF-8 text. With -q there are no kzmake lines at all.
        QCOMPARE(box.calls().first().args.last(), QStringLiteral("root/\u00f6.lua"));
        return;
    }
    QVERIFY2(!r.messages().isEmpty(), r.err.constData());
    // %ROOT becomes the canonical sandbox root; replace changes message in place.
    QCOMPARE(r.messages().last(), message.replace(QLatin1String("%ROOT"), box.root));
    QCOMPARE(TestFiles::namesIn(root), sandbox);
    QList<QByteArray> after = before + made;
    // The combined list is sorted so that it can be compared as an ordered list with the folder's
    // names.
    std::sort(after.begin(), after.end());
    QCOMPARE(TestFiles::namesIn(cwd), after);
}

void TestCli::cleanFirmwareFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("kept");

    // demo's firmware image and its installer go, the installer with its suffix in capitals and a
    // "#" in its version. Another project's image and a text file stay.
    const QStringList files = {"Z7r3-demo-1.2-firmware.kzf", "Z7r4-demo-1.3#12-INSTALL.kzf",
                               "Z7r3-other-1.0-firmware.kzf", "readme.txt"};
    QTest::newRow("demo") << "demo" << QStringList(files.mid(0, 2)) << QStringList(files.mid(2));
    // With the name "io", M-ioext-1-firmware.kzf is removed too. A ".txt" suffix or a hidden name
    // keeps a file.
    QTest::newRow("io also takes ioext")
        << "io" << strings({"M-ioext-1-firmware.kzf", "M-io-2-install.kzf"})
        << strings({"M-iox-firmware.txt", ".M-io-1-firmware.kzf"});
    // With the project named "?*", both M-a-1-firmware.kzf and M-b-install.kzf are removed, while
    // x.kzf stays.
    QTest::newRow("a name without file-name characters")
        << "?*" << strings({"M-a-1-firmware.kzf", "M-b-install.kzf"}) << QStringList("x.kzf");
    // The brackets match as plain characters, not as a range: only the name that holds "[a-z]"
    // literally goes.
    QTest::newRow("brackets are part of the name")
        << "[a-z]" << strings({"M-[a-z]-1-firmware.kzf"}) << strings({"M-x-1-firmware.kzf", "M-a-1-install.kzf"});
}

void TestCli::cleanFirmwareFolder()
{
    QFETCH(QString, name);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, kept);

    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"%1\"").arg(name), SimpleProject);
    for (const QString &file : removed + kept)
        box.write(QStringLiteral("firmware/") + file, "image");
    // A folder shaped like an image name must survive the cleaning.
    QDir().mkpath(box.project + QStringLiteral("/firmware/sub-demo-1-firmware.kzf"));

    // --verbose makes kzmake name each removed file. Cleaning runs no tool.
    const Result r = box.run({QStringLiteral("--cleanfirmwarefolder"), QStringLiteral("--verbose")});
    QCOMPARE(r.exitCode, 0);
    QVERIFY(box.calls().isEmpty());
    QStringList lines = r.messages();
    // Both lists are sorted, so the order of removals is not checked.
    lines.sort();
    QStringList expected;
    for (const QString &file : removed) {
        expected << QStringLiteral("Removing ") + file;
        QVERIFY2(!box.exists(QStringLiteral("firmware/") + file), qPrintable(file));
    }
    expected.sort();
    QCOMPARE(lines, expected);
    for (const QString &file : kept)
        QVERIFY2(box.exists(QStringLiteral("firmware/") + file), qPrintable(file));
    QVERIFY(box.exists(QStringLiteral("firmware/sub-demo-1-firmware.kzf")));

    // Quiet without --verbose; a missing folder is no error.
    QDir(box.project + QStringLiteral("/firmware")).removeRecursively();
    const Result again = box.run({QStringLiteral("--cleanfirmwarefolder")});
    QCOMPARE(again.exitCode, 0);
    QVERIFY(again.err.isEmpty());
}

// An image that cannot be removed is named in the log; the operation goes
// on and succeeds, as removing is all it does.
void TestCli::cleanFirmwareFolderFailure()
{
    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"demo\""), SimpleProject);
    box.write(QStringLiteral("firmware/M-demo-1-firmware.kzf"), "image");
    const QString folder = box.project + QStringLiteral("/firmware");
    // The firmware folder becomes read and search only, so removing a file in it fails with
    // EACCES.
    QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // The superuser passes over the folder's protection unless it gives up
    // that power first.
    QStringList command = {box.bin + QStringLiteral("/kzmake"), QStringLiteral("--cleanfirmwarefolder")};
    if (geteuid() == 0)
        command = QStringList{QStringLiteral("--bounding-set=-dac_override,-dac_read_search"), QStringLiteral("--")}
            + command;
    // For a normal user, takeFirst pulls the kzmake path off the list and leaves its option as the
    // only argument. As root, setpriv runs with the whole list.
    const Run run = runProgram(geteuid() == 0 ? QStringLiteral("setpriv") : command.takeFirst(), command,
                               box.project);
    // Write permission goes back before any check can leave the function, so the sandbox folder
    // can still be removed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Result r;
    // Wrapped into a Result only to use messages().
    static_cast<Run &>(r) = run;
    QCOMPARE(r.exitCode, 0);
    // The one kzmake line is the warning, with the system's text for EACCES.
    QCOMPARE(r.messages(), QStringList(QStringLiteral("Warning: Cannot remove firmware/M-demo-1-firmware.kzf: ")
                                           + QString::fromLocal8Bit(strerror(EACCES))));
    QVERIFY(box.exists(QStringLiteral("firmware/M-demo-1-firmware.kzf")));
}

void TestCli::clearObsolete()
{
    Sandbox box;
    QVERIFY(box.setUp());
    // Even with translation disabled, --clearobsolete runs kzlupdate for both languages.
    box.writeProject(QStringLiteral("Name=\"N\""), QStringLiteral(
        "<Translation Enabled=\"false\"><Language>de</Language><Language>fr</Language></Translation>"));
    QDir().mkpath(box.project + QStringLiteral("/translations"));
    // Both spellings of the option must give the same single kzlupdate run.
    for (const QString &option : {QStringLiteral("--clearobsolete"), QStringLiteral("--noobsolete")}) {
        box.clearLog();
        const Result r = box.run({option});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QList<Call> calls = box.calls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls.at(0).tool, QStringLiteral("kzlupdate"));
        // kzlupdate runs in the translations folder, so the report path goes up one level into
        // obj, and the .ts files are named plainly.
        QCOMPARE(calls.at(0).cwd, box.project + QStringLiteral("/translations"));
        QCOMPARE(calls.at(0).args, strings({"--clearobsolete", "--xml-report",
                                                "../obj/translations/report.xml", "--ts", "de.ts",
                                                "--ts", "fr.ts"}));
        // The echo starts with "(in translations)" to show the working folder.
        QCOMPARE(r.messages(), QStringList("(in translations) kzlupdate --clearobsolete --xml-report "
                                           "../obj/translations/report.xml --ts de.ts --ts fr.ts"));
    }

    // Seven languages pass the limit of direct arguments: the response file
    // is made also before the first build has made the object folder.
    Sandbox many;
    QVERIFY(many.setUp());
    QString languages;
    QStringList expected = strings({"--clearobsolete", "--xml-report", "../obj/translations/report.xml"});
    for (const char *language : {"cs", "de", "es", "fr", "it", "nl", "pl"}) {
        languages += QStringLiteral("<Language>%1</Language>").arg(QLatin1String(language));
        expected << QStringLiteral("--ts") << QLatin1String(language) + QStringLiteral(".ts");
    }
    many.writeProject(QStringLiteral("Name=\"N\""),
                      QStringLiteral("<Translation>") + languages + QStringLiteral("</Translation>"));
    QDir().mkpath(many.project + QStringLiteral("/translations"));
    // No obj folder exists yet, so kzmake must make a place for the response file itself.
    QVERIFY(!many.exists(QStringLiteral("obj")));
    const Result r = many.run({QStringLiteral("--clearobsolete")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QList<Call> calls = many.calls();
    QCOMPARE(calls.size(), 1);
    // The arguments arrived through a response file, yet they were logged in the same order as
    // direct ones.
    QVERIFY(calls.at(0).viaResponseFile);
    QCOMPARE(calls.at(0).args, expected);
}

void TestCli::clearObsoleteMissingTool()
{
    Sandbox box;
    // An empty list installs no stub tools at all, so kzlupdate cannot be started.
    QVERIFY(box.setUp(QStringList()));
    box.writeProject(QStringLiteral("Name=\"N\""), QString());
    box.write(QStringLiteral("obj/translations/report.xml"), "stale");
    QDir().mkpath(box.project + QStringLiteral("/translations"));
    const Result r = box.run({QStringLiteral("--clearobsolete")});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.messages().last(), QStringLiteral("Command failed to run: ") + box.bin
                                      + QStringLiteral("/kzlupdate"));
    // The stale report from before is gone after the failed start.
    QVERIFY(!box.exists(QStringLiteral("obj/translations/report.xml")));
}

void TestCli::report_data()
{
    // report is the file's content, empty for no file. out is the expected stdout. error is text
    // expected in stderr, empty for none.
    QTest::addColumn<QByteArray>("report");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QString>("error");

    // fr.ts has no stats element and its own sourcelanguage C, which is printed instead of the
    // document's en. Missing counts print as 0.
    QTest::newRow("two sources")
        << QByteArray("<?xml version=\"1.0\"?>\n<!DOCTYPE TSREPORT>\n<TSREPORT sourcelanguage=\"en\">"
                      "<source filename=\"de.ts\" language=\"de\"><stats total=\"5\" unfinished=\"2\" obsolete=\"1\"/></source>"
                      "<source filename=\"fr.ts\" language=\"fr\" sourcelanguage=\"C\"/>"
                      "</TSREPORT>\n")
        << QByteArray("de.ts: en->de: 5 total, 2 unfinished, 1 obsolete\n"
                      "fr.ts: C->fr: 0 total, 0 unfinished, 0 obsolete\n")
        << "";
    QTest::newRow("no report") << QByteArray() << QByteArray() << "";
    QTest::newRow("not a report") << QByteArray("<?xml version=\"1.0\"?>\n<other/>\n") << QByteArray()
                                  << "This doesn't look like a translation report file.";
}

void TestCli::report()
{
    QFETCH(QByteArray, report);
    QFETCH(QByteArray, out);
    QFETCH(QString, error);

    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"N\""), QString());
    if (!report.isEmpty())
        box.write(QStringLiteral("obj/translations/report.xml"), report);
    // Printed after any successful operation.
    const Result r = box.run({QStringLiteral("--cleanfirmwarefolder"), QStringLiteral("-R")});
    // Even a report that cannot be read leaves the exit code 0.
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, out);
    if (error.isEmpty()) {
        QVERIFY(r.err.isEmpty());
    } else {
        // The reader's message names the file, the place and the reason.
        QVERIFY2(r.err.startsWith("[kzmake] Error reading obj/translations/report.xml, Line 2"),
                 r.err.constData());
        QVERIFY2(r.err.contains(error.toUtf8()), r.err.constData());
    }
}

void TestCli::errors_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("env"); // KZSTUB_FAIL=tool:status; "mkdir:" or "fifo:" and a path
    QTest::addColumn<QString>("message"); // %SDK, %BIN stand for the folders
    QTest::addColumn<QStringList>("tools");

    const QString fs = QStringLiteral("<Filesystem Type=\"romfs\"/>");
    // The SDK rows put their own SDK attribute in place of the sandbox's, as errors() does. "SDK
    // is a file" points at kernel/k, which errors() writes as a plain file.
    QTest::newRow("SDK missing") << "Name=\"N\" SDK=\"/nonexistent/sdk\"" << "" << QByteArray()
                                 << "SDK /nonexistent/sdk does not exist." << QStringList();
    QTest::newRow("SDK is a file") << "Name=\"N\" SDK=\"%SDK/kernel/k\"" << "" << QByteArray()
                                   << "SDK %SDK/kernel/k is not a directory." << QStringList();
    QTest::newRow("no SDK") << "Name=\"N\" SDK=\"\"" << "" << QByteArray()
                            << "Cannot find SDK directory." << QStringList();
    // "kzlink:3" makes the stub kzlink exit with status 3 after kzmkromfs has run.
    QTest::newRow("exit status") << "Name=\"N\"" << SimpleProject << QByteArray("kzlink:3")
                                 << "Command exited with status 3"
                                 << strings({"kzmkromfs", "kzlink"});
    // A crashing kzmkromfs stops the build before kzlink.
    QTest::newRow("crash") << "Name=\"N\"" << SimpleProject << QByteArray("kzmkromfs:crash")
                           << "Command crashed" << QStringList("kzmkromfs");
    // kzmkmtd runs before the filesystems are counted, so it appears among the tools.
    QTest::newRow("two filesystems") << "Name=\"N\"" << "<MTD16 Enabled=\"true\"/>" + fs + fs
                                     << QByteArray()
                                     << "Project must contain exactly one filesystem, labelled \"root\"."
                                     << QStringList("kzmkmtd");
    // The label must be exactly "root"; "Root" is refused before any tool runs.
    QTest::newRow("label Root") << "Name=\"N\"" << "<Filesystem Type=\"romfs\" Label=\"Root\"/>"
                                << QByteArray()
                                << "Project must contain exactly one filesystem, labelled \"root\"."
                                << QStringList();
    // IncludeMBR with a target but no filesystem.
    QTest::newRow("installer of nothing") << "Name=\"N\" IncludeMBR=\"true\"" << "<Target Model=\"M\"/>"
                                          << QByteArray()
                                          << "Refusing to build an installer that installs nothing."
                                          << QStringList();
    QTest::newRow("definitions missing") << "Name=\"N\""
                                         << "<MTD16 Enabled=\"true\"><Source>defs/x.mtdef</Source></MTD16>"
                                         << QByteArray() << "MTD16 input file \"defs/x.mtdef\" not found."
                                         << QStringList();
    // Names with folder parts are refused. errors() then checks that no obj folder was made.
    QTest::newRow("model with a folder") << "Name=\"N\"" << "<Target Model=\"../../x\"/>" + fs
                                         << QByteArray()
                                         << "Target model \"../../x\" is not a plain name."
                                         << QStringList();
    QTest::newRow("language with a folder")
        << "Name=\"N\"" << "<Translation Enabled=\"true\"><Language>/etc/x</Language></Translation>"
        << QByteArray() << "Translation language \"/etc/x\" is not a plain name." << QStringList();
    // &#10; puts a line break into the first merge's destination. The message shows that argument.
    QTest::newRow("line break in a response file")
        << "Name=\"N\""
        << "<Filesystem Type=\"romfs\"><Merge Type=\"Archive\"><Source>a</Source>"
           "<Destination>/a&#10;b</Destination></Merge>"
           "<Merge Type=\"Archive\"><Source>b</Source><Destination>/c</Destination></Merge></Filesystem>"
        << QByteArray()
        << "Cannot pass an argument holding a line break in a response file: /a b"
        << QStringList();
    // A folder already stands at the root image's path, under the object folder o.
    QTest::newRow("root image is a folder") << "Name=\"N\" ObjectDirectory=\"o\"" << fs
                                            << QByteArray("mkdir:o/root.romfs")
                                            << "Refusing to overwrite non-file o/root.romfs"
                                            << QStringList();
    // With empty:lrelease the row expects kzmake to find no translations in lrelease's output.
    QTest::newRow("empty translation") << "Name=\"N\""
                                       << "<Translation Enabled=\"true\"><Language>de</Language></Translation>" + fs
                                       << QByteArray("empty:lrelease")
                                       << "lrelease wrote no translations to obj/translations/de.qm"
                                       << QStringList("lrelease");
    QTest::newRow("translation backlog is a pipe")
        << "Name=\"N\"" << "<Translation Enabled=\"true\"><Language>de</Language></Translation>" + fs
        << QByteArray("fifo:obj/translations/backlog.txt")
        << "Cannot read obj/translations/backlog.txt: not a regular file" << QStringList();
    QTest::newRow("version file is a folder") << "Name=\"N\" ObjectDirectory=\"o\"" << fs
                                              << QByteArray("mkdir:o/version.txt")
                                              << "Error writing o/version.txt: Is a directory"
                                              << QStringList();
}

void TestCli::errors()
{
    QFETCH(QString, attributes);
    QFETCH(QString, body);
    QFETCH(QByteArray, env);
    QFETCH(QString, message);
    QFETCH(QStringList, tools);

    Sandbox box;
    QVERIFY(box.setUp());
    // kernel/k serves "SDK is a file", and demo.mtdef is there for rows that enable MTD16.
    box.write(box.sdk + QStringLiteral("/kernel/k"), "file");
    box.write(QStringLiteral("demo.mtdef"), "<mtd16/>");
    QString text = attributes;
    // %SDK is replaced in both the attributes and the expected message.
    text.replace(QLatin1String("%SDK"), box.sdk);
    message.replace(QLatin1String("%SDK"), box.sdk);
    // The sandbox's SDK attribute comes first; a second one in `attributes`
    // would be a duplicate, so it replaces the file's text instead.
    box.writeProject(text.contains(QLatin1String("SDK=")) ? QString() : text, body);
    if (text.contains(QLatin1String("SDK="))) {
        QByteArray xml = box.read(QStringLiteral("demo.kzp"));
        // Example: for "Name=\"N\" SDK=\"\"", the project was written with only SDK="<sandbox
        // sdk>". This line replaces that attribute by the whole text, which gives Name="N" SDK="".
        xml.replace(QStringLiteral("SDK=\"%1\"").arg(box.sdk).toUtf8(), text.toUtf8());
        box.write(QStringLiteral("demo.kzp"), xml);
    }
    QProcessEnvironment extra;
    // "empty:" sets KZSTUB_EMPTY to the tool. "mkdir:" and "fifo:" make their path below the
    // project before the run. Anything else is read as tool:status.
    if (env.startsWith("empty:")) {
        extra.insert(QStringLiteral("KZSTUB_EMPTY"), QString::fromUtf8(env.mid(6)));
    } else if (env.startsWith("mkdir:")) {
        QDir().mkpath(box.project + QLatin1Char('/') + QString::fromUtf8(env.mid(6)));
    } else if (env.startsWith("fifo:")) {
        const QString pipe = box.project + QLatin1Char('/') + QString::fromUtf8(env.mid(5));
        QDir().mkpath(QFileInfo(pipe).path());
        VZ_SPECIAL_FILE(pipe, SpecialFiles::Pipe);
    } else if (!env.isEmpty()) {
        // "kzlink:3" gives KZSTUB_FAIL=kzlink and KZSTUB_STATUS=3. Every such row holds a colon,
        // so parts.at(1) exists.
        const QList<QByteArray> parts = env.split(':');
        extra.insert(QStringLiteral("KZSTUB_FAIL"), QString::fromUtf8(parts.at(0)));
        extra.insert(QStringLiteral("KZSTUB_STATUS"), QString::fromUtf8(parts.at(1)));
    }
    const Result r = box.run(QStringList(), extra);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(!r.messages().isEmpty(), r.err.constData());
    // The error is kzmake's last line; earlier lines may be echoes of tool commands.
    QCOMPARE(r.messages().last(), message);
    QCOMPARE(box.tools(), tools);
    // Refused names stop the build before anything is written.
    if (message.contains(QLatin1String("plain name")) || message.contains(QLatin1String("SDK")))
        QVERIFY(!box.exists(QStringLiteral("obj")));
}

void TestCli::failedToolRemovesOutputs_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("tools");

    // Each row gives the failing tool, the outputs it must not leave behind, and the tools logged
    // up to the failure.
    QTest::newRow("kzmkmtd") << "kzmkmtd" << strings({"include/mtd16.lh", "root/usr/lib/lua/mtd16.lua"})
                             << QStringList("kzmkmtd");
    QTest::newRow("kzlpp") << "kzlpp" << QStringList("obj/root/lib/c.lui")
                           << strings({"kzmkmtd", "kzlpp"});
    QTest::newRow("kzluac") << "kzluac" << QStringList("obj/root/lib/c.luo")
                            << strings({"kzmkmtd", "kzlpp", "kzluac"});
}

void TestCli::failedToolRemovesOutputs()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, tools);

    Sandbox box;
    QVERIFY(box.setUp());
    // MTD16 is enabled, and two merges follow: root/lib first, then root2, so d.lua is reached
    // only after c.lua.
    box.writeProject(QStringLiteral("Name=\"N\""), QStringLiteral(
        "<MTD16 Enabled=\"true\"/><Filesystem Type=\"romfs\">"
        "<Merge Type=\"Directory\"><Source>root/lib</Source></Merge>"
        "<Merge Type=\"Directory\"><Source>root2</Source></Merge></Filesystem>"));
    box.write(QStringLiteral("demo.mtdef"), "<mtd16/>");
    box.write(QStringLiteral("root/lib/c.lua"), "print(1)\n");
    box.write(QStringLiteral("root2/d.lua"), "print(2)\n");
    // include is made ahead as the folder for mtd16.lh.
    QDir().mkpath(box.project + QStringLiteral("/include"));
    QProcessEnvironment extra;
    // No KZSTUB_STATUS is set here, and the expected failure is status 2.
    extra.insert(QStringLiteral("KZSTUB_FAIL"), tool);
    const Result r = box.run(QStringList(), extra);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.messages().last(), QStringLiteral("Command exited with status 2"));
    // The stub wrote its outputs before failing; they are gone, and the walk
    // stopped at the failing file.
    QCOMPARE(box.tools(), tools);
    for (const QString &file : removed)
        QVERIFY2(!box.exists(file.startsWith(QLatin1String("obj/root/lib"))
                                 ? QStringLiteral("obj/root/c.") + file.right(3) : file),
                 qPrintable(file));
}

void TestCli::failedImageStepRemovesOutputs_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("tools");

    // The tools that run before the image steps, for one source and one language.
    const QStringList before = strings({"kzlpp", "kzluac", "kzlupdate", "lrelease"});
    QTest::newRow("lrelease") << "lrelease" << "1" << "obj/translations/de.qm" << before;
    QTest::newRow("lrelease crashed") << "lrelease" << "crash" << "obj/translations/de.qm" << before;
    QTest::newRow("kzmkromfs") << "kzmkromfs" << "1" << "obj/root.romfs" << before + strings({"kzmkromfs"});
    // With no version attribute, the firmware image is named M-N-firmware.kzf.
    QTest::newRow("kzlink") << "kzlink" << "1" << "firmware/M-N-firmware.kzf"
                            << before + strings({"kzmkromfs", "kzlink"});
}

// What a failed image step's tool left could pass for up to date, so that
// the next build would pack it: it is removed.
void TestCli::failedImageStepRemovesOutputs()
{
    QFETCH(QString, tool);
    QFETCH(QString, status);
    QFETCH(QString, removed);
    QFETCH(QStringList, tools);

    Sandbox box;
    QVERIFY(box.setUp());
    // BuildInstaller="false" leaves a single kzlink run, for the firmware image.
    box.writeProject(QStringLiteral("Name=\"N\""), QStringLiteral(
        "<Translation Enabled=\"true\"><Language>de</Language></Translation>"
        "<Target Model=\"M\" BuildInstaller=\"false\"/><Filesystem Type=\"romfs\">"
        "<Merge Type=\"Directory\"><Source>root</Source></Merge></Filesystem>"));
    box.write(QStringLiteral("root/a.lua"), "print(tr(\"a\"))\n");
    // The kernel for model M, which kzlink needs.
    box.write(box.sdk + QStringLiteral("/kernel/M-kernel.bin"), "kernel");
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("KZSTUB_FAIL"), tool);
    extra.insert(QStringLiteral("KZSTUB_STATUS"), status);
    const Result r = box.run(QStringList(), extra);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(box.tools(), tools);
    QVERIFY2(!box.exists(removed), qPrintable(removed));
}

void TestCli::textsOfAFailedBuild_data()
{
    QTest::addColumn<QString>("status");
    QTest::newRow("translation updater failed") << "1";
    QTest::newRow("translation updater crashed") << "crash";
}

// Sources compiled by a build that stopped before their texts were
// collected are passed to the translation updater by the next build, until
// it has run for them.
void TestCli::textsOfAFailedBuild()
{
    QFETCH(QString, status);
    Sandbox box;
    QVERIFY(box.setUp());
    // No target, so kzlink never runs. Each of the two sources holds one text.
    box.writeProject(QStringLiteral("Name=\"N\""), QStringLiteral(
        "<Translation Enabled=\"true\"><Language>de</Language></Translation>"
        "<Filesystem Type=\"romfs\"><Merge Type=\"Directory\"><Source>root</Source></Merge></Filesystem>"));
    box.write(QStringLiteral("root/a.lua"), "print(tr(\"a\"))\n");
    box.write(QStringLiteral("root/b.lua"), "print(tr(\"b\"))\n");
    QProcessEnvironment failing;
    failing.insert(QStringLiteral("KZSTUB_FAIL"), QStringLiteral("kzlupdate"));
    failing.insert(QStringLiteral("KZSTUB_STATUS"), status);
    // First build: both sources are compiled, then kzlupdate fails with status 1 or crashes.
    QCOMPARE(box.run(QStringList(), failing).exitCode, 1);

    // Nothing is compiled again, yet both sources reach the updater.
    box.clearLog();
    Result r = box.run(QStringList());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // No kzlpp or kzluac: the objects from the failed build count as up to date, yet kzlupdate
    // still runs.
    QCOMPARE(box.tools(), strings({"kzlupdate", "lrelease", "kzmkromfs"}));
    const QStringList updater = box.calls().at(0).args;
    // Its last two arguments are the two sources, named from the translations folder.
    QCOMPARE(updater.mid(updater.size() - 2), strings({"../root/a.lua", "../root/b.lua"}));

    // Collected once, they are not passed again.
    box.clearLog();
    r = box.run(QStringList());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    // Only the image step is left.
    QCOMPARE(box.tools(), QStringList("kzmkromfs"));
}

void TestCli::symlinkLoop()
{
    Sandbox box;
    QVERIFY(box.setUp());
    box.writeProject(QStringLiteral("Name=\"N\""), QStringLiteral(
        "<Filesystem Type=\"romfs\"><Merge Type=\"Directory\"><Source>root</Source></Merge></Filesystem>"));
    box.write(QStringLiteral("root/sub/a.lua"), "print(1)\n");
    // back points from root/sub to root, so root/sub/back/sub/back goes on without end.
    QVERIFY(QFile::link(QStringLiteral(".."), box.project + QStringLiteral("/root/sub/back")));
    const Result r = box.run(QStringList());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.messages().last(), QStringLiteral("Symbolic link loop at root/sub/back"));
}

QTEST_GUILESS_MAIN(TestCli)
#include "tst_kzmake_cli.moc"
