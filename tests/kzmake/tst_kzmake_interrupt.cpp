// Builds of the real chain stopped by Ctrl-C, SIGTERM or SIGKILL while each
// tool runs, and while the Lua compiler is half-way through writing: the
// next build succeeds with whole images.
#include "fault_chain.h"

#include <csignal>


class TestInterrupt : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void interruptedBuild_data();
    void interruptedBuild();

private:
    FaultChain chain;
};

void TestInterrupt::init()
{
    QVERIFY(chain.setUp());
}

void TestInterrupt::interruptedBuild_data()
{
    QTest::addColumn<QString>("tool");   // whose first run pauses
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("group");     // to every process of the build, as Ctrl-C

    const struct { const char *name; int signal; bool group; } signals_[] = {
        {"Ctrl-C", SIGINT, true}, {"SIGTERM", SIGTERM, false}, {"SIGKILL", SIGKILL, true}};
    for (const auto &s : signals_) {
        for (const char *tool : ChainTools)
            QTest::addRow("%s in %s", s.name, tool) << QString::fromLatin1(tool) << s.signal << s.group;
        QTest::addRow("%s in the Lua compiler's write", s.name) << "luac" << s.signal << s.group;
    }
}

// A build stopped while a tool runs leaves no file that the next build
// would take for finished: that build succeeds with whole images.
void TestInterrupt::interruptedBuild()
{
    QFETCH(QString, tool);
    QFETCH(int, signal);
    QFETCH(bool, group);
    VZ_REQUIRE_PROGRAM(QFileInfo::exists(QStringLiteral("/usr/bin/luac5.4")), "luac5.4");

    if (tool == QLatin1String("luac")) {
        QVERIFY(QDir().mkpath(chain.slow + QStringLiteral("/path")));
        QVERIFY(writeScript(chain.slow + QStringLiteral("/path/luac5.4"), SlowCompilerScript));
    } else {
        QVERIFY(chain.wrapTool(tool, PauseScript));
    }
    QProcessEnvironment env = chain.environment();
    env.insert(QStringLiteral("KZREAL"), tool == QLatin1String("luac") ? QStringLiteral("/usr/bin/luac5.4")
                                                                        : QStringLiteral(VZ_BIN_DIR "/") + tool);
    // kzmake leads a process group of its own, as a shell's job would.
    QProcess build;
    build.setProcessEnvironment(env);
    build.setWorkingDirectory(chain.project);
    build.setProcessChannelMode(QProcess::MergedChannels);
    build.start(QStringLiteral("setsid"), {chain.bin + QStringLiteral("/kzmake")});
    QVERIFY(build.waitForStarted(10000));
    const bool paused = waitForFile(chain.slow + QStringLiteral("/ready"), 120000);
    if (!paused) {
        build.waitForFinished(120000);
        QFAIL(qPrintable("the tool never paused: " + QString::fromLocal8Bit(build.readAll())));
    }
    const qint64 pid = build.processId();
    QCOMPARE(::kill(group ? -pid_t(pid) : pid_t(pid), signal), 0);
    QVERIFY(build.waitForFinished(120000));
    QVERIFY2(build.exitStatus() == QProcess::CrashExit || build.exitCode() != 0, build.readAll().constData());

    if (signal != SIGKILL) {
        // Temporary files go with the build: argument files and the
        // compiler's copies of the sources.
        QDirIterator it(chain.project + QStringLiteral("/obj"), {QStringLiteral("args.*")}, QDir::Files,
                        QDirIterator::Subdirectories);
        QVERIFY2(!it.hasNext(), qPrintable(it.hasNext() ? it.next() : QString()));
        QCOMPARE(QDir(chain.tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // The tools are themselves again, and the next build mends everything.
    if (tool != QLatin1String("luac"))
        QVERIFY(chain.restoreTool(tool));
    QDir(chain.slow).removeRecursively();
    const Run next = chain.kzmake();
    QVERIFY2(next.exitCode == 0, next.err.constData());
    chain.checkImages();
}

QTEST_GUILESS_MAIN(TestInterrupt)
#include "tst_kzmake_interrupt.moc"
