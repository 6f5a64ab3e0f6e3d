// The build runner against a recording stand-in of kzmake: its command line
// and working folder, the lines it relays, and how a run ends.
#include "workspace_fixture.h"

#include "kz_make.h"

#include <QSignalSpy>
#include <QtTest>

using namespace WorkspaceTest;

// Runs KzMake against the recording stub and checks, for each case, the command line, the working
// folder, the relayed lines, the success flag and errorString.
class TestKzMake : public QObject
{
    Q_OBJECT

private slots:
    void operations_data();
    void operations();
    void output_data();
    void output();
    void end_data();
    void end();
    void missingProgram();
    void secondStartIgnored();

};

namespace {

// A runner with what it reported.
struct Runner
{
    // The connections capture this, so a Runner must stay where it was built; it is never copied
    // or moved.
    Runner()
    {
        QObject::connect(&make, &KzMake::message, [this](const QString &line) { messages << line; });
        QObject::connect(&make, &KzMake::done, [this](bool ok) { dones << ok; });
    }

    // Starts a build (ignored while one runs) and waits for its end.
    void run(const QString &project, int operation = Project::Build)
    {
        // Counting from the current size lets a Runner be reused, as secondStartIgnored does, each
        // run waiting for one more done.
        const int before = dones.size();
        // If a build is already running this start is ignored, and the wait below ends with the
        // running build's done instead.
        make.startBuild(project, Project::Operation(operation));
        QTRY_VERIFY_WITH_TIMEOUT(dones.size() > before, 20000);
        // A late end report of the same process must not end the run again.
        QTest::qWait(200);
        // After the 200 ms pause the runner must be idle and must not have reported a second done.
        QVERIFY(!make.isRunning());
    }

    KzMake make;
    QStringList messages;
    QList<bool> dones;
};

} // namespace

void TestKzMake::operations_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<QString>("project");
    QTest::addColumn<QStringList>("args");

    const QString file = QStringLiteral("demo.kzp");
    // Operations are passed as raw ints: 0 build, 1 rebuild, 2 clear obsolete, 3 clean firmware
    // folder. Only the file name goes after "--", because the process runs in the project's
    // folder.
    QTest::newRow("build") << 0 << file << QStringList{"--", file};
    QTest::newRow("rebuild") << 1 << file << QStringList{"--all", "--", file};
    QTest::newRow("clear obsolete") << 2 << file << QStringList{"--clearobsolete", "--", file};
    QTest::newRow("clean firmware folder")
        << 3 << file << QStringList{"--cleanfirmwarefolder", "--verbose", "--", file};
    // An operation outside the known ones falls back to the plain build's arguments.
    QTest::newRow("unknown operation") << 7 << file << QStringList{"--", file};
    // "--" ends kzmake's options, so a file named "-all.kzp" is read as a file, not as an option.
    QTest::newRow("name like an option") << 0 << QStringLiteral("-all.kzp") << QStringList{"--", "-all.kzp"};
    QTest::newRow("name with blanks") << 0 << QStringLiteral("my demo.kzp") << QStringList{"--", "my demo.kzp"};
}

void TestKzMake::operations()
{
    QFETCH(int, operation);
    QFETCH(QString, project);
    QFETCH(QStringList, args);

    StubPrograms stubs;
    QTemporaryDir dir(TestTmp::folderTemplate(QStringLiteral("ops")));
    // The folder name has a blank, so the working folder must be passed whole and not split at the
    // space.
    const QString folder = QDir(dir.path()).canonicalPath() + QStringLiteral("/p q");
    QVERIFY(QDir().mkpath(folder));

    Runner runner;
    runner.run(folder + QLatin1Char('/') + project, operation);
    QCOMPARE(runner.dones, QList<bool>{true});

    const QList<Start> starts = stubs.starts();
    QCOMPARE(starts.size(), 1);
    QCOMPARE(starts[0].program, QStringLiteral("kzmake"));
    QCOMPARE(starts[0].cwd, folder);
    QCOMPARE(starts[0].args, args);
}

void TestKzMake::output_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<QStringList>("lines");

    // Bytes 0x80, 0xE4 and 0xFF come back as the characters with the same code points, meaning the
    // output is read as Latin-1.
    QString high;
    high += QChar(0x80);
    high += QChar(0xE4);
    high += QChar(0xFF);

    // Each row gives the stub two writes; the second comes after a pause and stays empty in most
    // rows.
    QTest::newRow("CRLF") << QByteArray("abc\r\n") << QByteArray() << QStringList{"abc"};
    // A line of blanks is trimmed to an empty message, not dropped.
    QTest::newRow("blank line") << QByteArray("one\n   \ntwo\n") << QByteArray() << QStringList{"one", "", "two"};
    QTest::newRow("white space trimmed") << QByteArray("\t x y \t\n") << QByteArray() << QStringList{"x y"};
    // A NUL cuts the rest of its line: "ab\0cd" gives "ab", and a line starting with NUL gives "".
    QTest::newRow("NUL") << QByteArray("ab\0cd\nef\n", 9) << QByteArray() << QStringList{"ab", "ef"};
    QTest::newRow("NUL first") << QByteArray("\0cd\n", 4) << QByteArray() << QStringList{""};
    QTest::newRow("bytes 0x80-0xFF") << QByteArray("\x80\xe4\xff\n") << QByteArray() << QStringList{high};
    QTest::newRow("colours pass") << QByteArray("\x1b[31mred\x1b[0m\n") << QByteArray()
                                  << QStringList{"\x1b[31mred\x1b[0m"};
    QTest::newRow("line over two writes") << QByteArray("first\nsec") << QByteArray("ond\n")
                                          << QStringList{"first", "second"};
    // Output left without a final newline when the process ends is never reported.
    QTest::newRow("final fragment dropped") << QByteArray("one\ntwo") << QByteArray() << QStringList{"one"};
    QTest::newRow("fragment after a pause dropped") << QByteArray("one\n") << QByteArray("tail")
                                                    << QStringList{"one"};
    QTest::newRow("no output") << QByteArray() << QByteArray() << QStringList();
}

void TestKzMake::output()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(QStringList, lines);

    StubPrograms stubs;
    stubs.setOutput(first, second);
    Runner runner;
    runner.run(stubs.folder() + QStringLiteral("/demo.kzp"));
    QCOMPARE(runner.messages, lines);
    QCOMPARE(runner.dones, QList<bool>{true});
    // A successful run leaves errorString empty.
    QCOMPARE(runner.make.errorString(), QString());
}

void TestKzMake::end_data()
{
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("signal");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("error");

    QTest::newRow("exit 0") << 0 << QByteArray() << true << QString();
    QTest::newRow("exit 1") << 1 << QByteArray() << false << QStringLiteral("Make process returned 1.");
    QTest::newRow("exit 255") << 255 << QByteArray() << false << QStringLiteral("Make process returned 255.");
    // A signal counts as unexpected termination even though the exit code is 0.
    QTest::newRow("killed") << 0 << QByteArray("KILL") << false
                            << QStringLiteral("Make process terminated unexpectedly.");
    QTest::newRow("terminated") << 0 << QByteArray("TERM") << false
                                << QStringLiteral("Make process terminated unexpectedly.");
}

void TestKzMake::end()
{
    QFETCH(int, exitCode);
    QFETCH(QByteArray, signal);
    QFETCH(bool, success);
    QFETCH(QString, error);

    StubPrograms stubs;
    stubs.setOutput("before the end\n");
    stubs.setExitCode(exitCode);
    if (!signal.isEmpty())
        stubs.setSignal(signal.constData());
    Runner runner;
    runner.run(stubs.folder() + QStringLiteral("/demo.kzp"));
    // Lines written before the process fails are still relayed.
    QCOMPARE(runner.messages, QStringList{"before the end"});
    QCOMPARE(runner.dones, QList<bool>{success});
    QCOMPARE(runner.make.errorString(), error);
}

void TestKzMake::missingProgram()
{
    // An empty program list leaves no kzmake for the runner to start.
    StubPrograms stubs(QStringList{});
    Runner runner;
    runner.run(stubs.folder() + QStringLiteral("/demo.kzp"));
    QCOMPARE(runner.dones, QList<bool>{false});
    QCOMPARE(runner.make.errorString(), QStringLiteral("Make process failed to start."));
    // A failed start relays no lines but still reports done(false).
    QVERIFY(runner.messages.isEmpty());
}

void TestKzMake::secondStartIgnored()
{
    StubPrograms stubs;
    stubs.setOutput("a\n", "b\n");
    stubs.setExitCode(1);
    Runner runner;
    // The first build is started directly so it is still running when run() asks for the second.
    runner.make.startBuild(stubs.folder() + QStringLiteral("/one.kzp"), Project::Build);
    QVERIFY(runner.make.isRunning());
    // This start is ignored, and run() waits for one.kzp's build to end, with its exit code 1 and
    // both output lines.
    runner.run(stubs.folder() + QStringLiteral("/two.kzp"), Project::RebuildAll);
    QCOMPARE(runner.dones, QList<bool>{false});
    QCOMPARE(runner.messages, QStringList({"a", "b"}));
    QCOMPARE(stubs.starts().size(), 1);
    // The single recorded start has one.kzp's arguments, which shows two.kzp never started.
    QCOMPARE(stubs.starts()[0].args, QStringList({"--", "one.kzp"}));
    QCOMPARE(runner.make.errorString(), QStringLiteral("Make process returned 1."));

    // Once idle the runner may run again; the new run starts without the old error.
    stubs.setExitCode(0);
    runner.run(stubs.folder() + QStringLiteral("/three.kzp"));
    QCOMPARE(runner.dones, QList<bool>({false, true}));
    QCOMPARE(runner.make.errorString(), QString());
    QCOMPARE(stubs.starts().size(), 2);
}

// No widgets are used, so a QCoreApplication without a GUI is enough.
QTEST_GUILESS_MAIN(TestKzMake)
#include "tst_kz_make.moc"
