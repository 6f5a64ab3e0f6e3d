// kzmake's build driver in-process: the tool runner, the start-up script,
// paths seen from the translations folder, temporary files and the Lua walk.
#include "interruption.h"
#include "project.h"
#include "special_file.h"
#include "test_tmp.h"
#include "project_build.h"
#include "project_make.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Sets a file's modification time to `base` plus `offset` microseconds.
bool setTime(const QString &path, qint64 base, qint64 offset)
{
    // Microseconds since the epoch. For offset 500700 this gives base seconds and 500700000
    // nanoseconds.
    const qint64 us = base * 1000000 + offset;
    const struct timespec times[2] = {{time_t(us / 1000000), long(us % 1000000) * 1000},
                                      {time_t(us / 1000000), long(us % 1000000) * 1000}};
    // Access and modification times get the same value, and flag 0 follows a link to its target.
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// Collects what the driver reports.
class RecordingProject : public Project
{
public:
    explicit RecordingProject(const ProjectSpec &spec) : Project(spec) {}
    // Each report becomes one entry, so tests can compare echoes line by line.
    void msg(const QString &text) override { lines << text; }
    QStringList lines;
};

// The driver of make copying the Lua sources below sourceRoot unchanged.
void copyOnly(ProjectMake *make, const QString &sourceRoot, const QString &objectRoot)
{
    // With both flags 0 the walk neither preprocesses nor compiles, so each Lua file is copied to
    // its object path.
    make->process.preprocessFlag = 0;
    make->process.compileFlag = 0;
    make->sourceRoot = sourceRoot;
    make->objectRoot = objectRoot;
}

// Gives "a1" up to "aN", or an empty list for zero.
QStringList numbered(int count)
{
    QStringList args;
    for (int i = 1; i <= count; ++i)
        args << QStringLiteral("a%1").arg(i);
    return args;
}

} // namespace

// Each slot works in a fresh temporary folder made by init; tmp() and write() name files inside
// it.
class TestUnits : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void autoexec_data();
    void autoexec();
    void pathFromFolder_data();
    void pathFromFolder();
    void runCommand_data();
    void runCommand();
    void runCommandFailures();
    void toolStartState();
    void toolStartFailures_data();
    void toolStartFailures();
    void responseFileText_data();
    void responseFileText();
    void prepareTemporaryFile();
    void plainNeedRebuild();
    void luaWalkCopies();
    void luaWalkLinksAndOddEntries();
    void luaWalkSingleFile();
    void luaWalkUpToDate_data();
    void luaWalkUpToDate();
    void luaWalkBusyFolder();

private:
    QString tmp(const QString &name = QString()) const
    {
        // An empty name gives the folder itself.
        return name.isEmpty() ? dir->path() : dir->path() + QLatin1Char('/') + name;
    }
    void write(const QString &name, const QByteArray &data = "x")
    {
        // Makes the parent folders first. The file is truncated and closed when it leaves scope.
        QDir().mkpath(QFileInfo(tmp(name)).path());
        QFile file(tmp(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    QScopedPointer<QTemporaryDir> dir;
};

void TestUnits::init()
{
    // Runs before each test, so one test's files never reach the next.
    dir.reset(new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("units"))));
    QVERIFY(dir->isValid());
}

void TestUnits::autoexec_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::addColumn<QByteArray>("expected");

    // The common start when neither strictness nor a base folder applies: nil indexing stays on,
    // the translation line is empty, and the script changes into the main file's folder.
    const QByteArray head =
        "local function traceback(msg)\n"
        "  if (type(msg) ~= \"string\") then return msg end\n"
        "  return debug.traceback(msg, 2)\n"
        "end\n"
        "\n"
        "if (table._set_allow_nil_index) then\n"
        "  table._set_allow_nil_index(true)\n"
        "end\n"
        "\n"
        "\n"
        "os.chdir(\"/usr/lib/lua\")\n"
        "local code, res, err\n"
        "code, err = loadfile(\"/usr/lib/lua/main.lua\")\n"
        "if (code) then\n"
        "  res, err = xpcall(code, traceback)\n";
    const QByteArray tail =
        "end\n"
        "\n"
        "print(string.format(\"lua: %s\", tostring(err)))\n"
        "os.syslog(string.format(\"[Lua] %s\", tostring(err)))\n";
    // The standard script treats a normal return as an unexpected end and exits with status 1
    // after reporting.
    QTest::newRow("standard") << false
        << head + "  if (res) then err = \"Application terminated unexpectedly.\" end\n" + tail
               + "os.exit(1)\n";
    // The interactive one reports "OK." on return and does not exit.
    QTest::newRow("interactive") << true << head + "  if (res) then err = \"OK.\" end\n" + tail;
}

void TestUnits::autoexec()
{
    QFETCH(bool, interactive);
    QFETCH(QByteArray, expected);
    // Arguments: interactive, not strict, the main file and an empty base folder.
    const QByteArray script = autoexecScript(interactive, false, QStringLiteral("/usr/lib/lua/main.lua"),
                                             QString());
    QCOMPARE(script, expected);
    // The templates themselves: 543 and 499 bytes with the placeholders.
    const int placeholders = int(qstrlen("~~NILINDEX~~~~TRANSLATION_BASE_DIR_STATEMENT~~~~DIR~~~~MAIN~~"))
        - int(qstrlen("true/usr/lib/lua/usr/lib/lua/main.lua"));
    QCOMPARE(script.size() + placeholders, interactive ? 499 : 543);

    // A value that looks like a placeholder is not expanded again, and its
    // quotes and backslashes cannot end the string.
    const QByteArray odd = autoexecScript(interactive, true, QStringLiteral("a\\\"~~MAIN~~\n.lua"),
                                          QStringLiteral("~~DIR~~"));
    QVERIFY(odd.contains("tr._translation_base_dir = \"~~DIR~~\"\n\n"));
    // A main file without a folder makes the script change into ".".
    QVERIFY(odd.contains("os.chdir(\".\")\n"));
    // A backslash becomes \\, a quote \" and a line feed \n.
    QVERIFY(odd.contains("loadfile(\"a\\\\\\\"~~MAIN~~\\n.lua\")\n"));
    QVERIFY(odd.contains("table._set_allow_nil_index(false)\n"));
}

void TestUnits::pathFromFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // %CWD stands for the working folder

    QTest::newRow("usual") << "translations" << "obj/translations/report.xml"
                           << "../obj/translations/report.xml";
    QTest::newRow("trailing separator kept") << "translations" << "root/" << "../root/";
    QTest::newRow("project in a sub-folder") << "p/translations" << "p/root/a.lua" << "../../p/root/a.lua";
    QTest::newRow("absolute path") << "translations" << "/src/a.lua" << "/src/a.lua";
    QTest::newRow("absolute folder") << "/elsewhere/translations" << "root/a.lua" << "%CWD/root/a.lua";
    QTest::newRow("folder above") << "../translations" << "root/" << "%CWD/root/";
}

// A project-relative path as seen from inside folder. A relative folder n levels deep gets n
// "../", an absolute path is kept, and an absolute folder or one starting with ".." gets the
// current folder put in front.
void TestUnits::pathFromFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // The working folder is only known at run time.
    expected.replace(QLatin1String("%CWD"), QDir::currentPath());
    QCOMPARE(::pathFromFolder(folder, path), expected);
}

void TestUnits::runCommand_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("verbosity");
    QTest::addColumn<QString>("workDir");
    QTest::addColumn<bool>("viaFile");
    QTest::addColumn<QString>("logged");

    // 16 arguments go directly and 17 through a response file. The echo shows at most 20
    // arguments, then "...". Verbosity 0 echoes nothing, and a working folder adds "(in folder)"
    // before the command.
    QTest::newRow("16 direct") << 16 << 1 << "" << false << "tool " + numbered(16).join(QLatin1Char(' '));
    QTest::newRow("17 in a file") << 17 << 1 << "" << true << "tool " + numbered(17).join(QLatin1Char(' '));
    QTest::newRow("25 shows 20") << 25 << 1 << "" << true
                                 << "tool " + numbered(20).join(QLatin1Char(' ')) + " ...";
    QTest::newRow("quiet") << 3 << 0 << "" << false << "";
    QTest::newRow("in a folder") << 1 << 2 << "sub" << false << "(in sub) tool a1";
}

void TestUnits::runCommand()
{
    QFETCH(int, count);
    QFETCH(int, verbosity);
    QFETCH(QString, workDir);
    QFETCH(bool, viaFile);
    QFETCH(QString, logged);

    // The child records its arguments and, for a response file, its lines.
    write(QStringLiteral("tool"), "#!/bin/sh\npwd > \"$OUT\"\nfor a in \"$@\"; do echo \"$a\" >> \"$OUT\"; done\n"
                                  "case \"$1\" in @*) cat \"${1#@}\" >> \"$OUT\";; esac\n");
    QFile::setPermissions(tmp(QStringLiteral("tool")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QDir().mkpath(tmp(QStringLiteral("sub")));
    // OUT reaches the child through its environment.
    qputenv("OUT", tmp(QStringLiteral("out.txt")).toLocal8Bit());

    ProjectSpec spec;
    spec.objectDirectory = tmp(QStringLiteral("obj"));
    QDir().mkpath(spec.objectDirectory);
    RecordingProject project(spec);
    const bool ok = project.runCommand(workDir.isEmpty() ? QString() : tmp(workDir), QStringLiteral("tool"),
                                       tmp(QStringLiteral("tool")), numbered(count), verbosity);
    QVERIFY2(ok, qPrintable(project.error));
    // The full folder path is only known at run time.
    logged.replace(QLatin1String("(in sub)"), QStringLiteral("(in ") + tmp(QStringLiteral("sub")) + QLatin1Char(')'));
    QCOMPARE(project.lines, logged.isEmpty() ? QStringList() : QStringList(logged));

    QFile out(tmp(QStringLiteral("out.txt")));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLocal8Bit(out.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // With a response file the lines are the folder, "@path" and then the file's arguments, so
    // once the first two are taken the rest equals numbered(count).
    QCOMPARE(lines.takeFirst(), workDir.isEmpty() ? QDir::currentPath() : tmp(workDir));
    if (viaFile) {
        const QString rsp = lines.takeFirst();
        QVERIFY(rsp.startsWith(QLatin1Char('@') + spec.objectDirectory + QStringLiteral("/args.")));
        QVERIFY(!QFileInfo::exists(rsp.mid(1))); // removed once the child ended
    }
    QCOMPARE(lines, numbered(count));
}

void TestUnits::runCommandFailures()
{
    write(QStringLiteral("fail"), "#!/bin/sh\nexit 2\n");
    // kill -SEGV on itself makes the shell die from a signal rather than exit with a status.
    write(QStringLiteral("crash"), "#!/bin/sh\nkill -SEGV $$\n");
    for (const char *name : {"fail", "crash"})
        QFile::setPermissions(tmp(QLatin1String(name)), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    ProjectSpec spec;
    spec.objectDirectory = tmp();
    RecordingProject project(spec);

    // The first two calls have verbosity 0, so only the missing program's call at verbosity 1 is
    // echoed, and that echo comes before the failed start.
    QVERIFY(!project.runCommand(QString(), QStringLiteral("fail"), tmp(QStringLiteral("fail")), {}, 0));
    QCOMPARE(project.error, QStringLiteral("Command exited with status 2"));
    QVERIFY(!project.runCommand(QString(), QStringLiteral("crash"), tmp(QStringLiteral("crash")), {}, 0));
    QCOMPARE(project.error, QStringLiteral("Command crashed"));
    QVERIFY(!project.runCommand(QString(), QStringLiteral("none"), tmp(QStringLiteral("none")), {}, 1));
    QCOMPARE(project.error, QStringLiteral("Command failed to run: ") + tmp(QStringLiteral("none")));
    QCOMPARE(project.lines, QStringList(QStringLiteral("none")));

    // A response file that cannot be made: the object folder would lie
    // below a file.
    spec.objectDirectory = tmp(QStringLiteral("fail/obj"));
    QVERIFY(!project.runCommand(QString(), QStringLiteral("fail"), tmp(QStringLiteral("fail")), numbered(17), 0));
    QVERIFY2(project.error.startsWith(QStringLiteral("Error writing ")), qPrintable(project.error));
}

void TestUnits::toolStartState()
{
    // What a tool finds at its start: its folder, an input that ends at
    // once, the signals that kzmake's caller ignores still ignored but
    // SIGPIPE, and kzmake's signal mask; kzmake's own handlers are gone.
    write(QStringLiteral("tool"), "#!/bin/sh\n{ pwd; [ -p /dev/stdin ] && echo pipe; cat; echo end; } > \"$OUT\"\n");
    // The script writes its folder, "pipe" if its input is a pipe, whatever cat reads, and "end"
    // once cat returns.
    QFile::setPermissions(tmp(QStringLiteral("tool")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QDir().mkpath(tmp(QStringLiteral("sub")));
    qputenv("OUT", tmp(QStringLiteral("out.txt")).toLocal8Bit());
    // A shell sets its own signal mask: sed reports what it was given.
    const QStringList report = {QStringLiteral("-n"),
                                QStringLiteral("/^Sig\\(Ign\\|Blk\\)/w ") + tmp(QStringLiteral("signals.txt")),
                                QStringLiteral("/proc/self/status")};

    // SIGHUP and SIGPIPE are ignored here as a caller might ignore them. The old SIGINT and
    // SIGTERM actions are saved because catchSignals replaces them.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction oldHup, oldPipe, oldInt, oldTerm;
    ::sigaction(SIGHUP, &ignore, &oldHup);
    ::sigaction(SIGPIPE, &ignore, &oldPipe);
    ::sigaction(SIGINT, nullptr, &oldInt);
    ::sigaction(SIGTERM, nullptr, &oldTerm);
    Interruption::catchSignals();
    // SIGUSR2 is blocked in this thread, and the child should inherit that mask.
    sigset_t blocked, oldMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR2);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &oldMask);

    ProjectSpec spec;
    spec.objectDirectory = tmp();
    RecordingProject project(spec);
    const bool ok = project.runCommand(tmp(QStringLiteral("sub")), QStringLiteral("tool"), tmp(QStringLiteral("tool")),
                                       {}, 0)
        && project.runCommand(QString(), QStringLiteral("sed"), QStringLiteral("sed"), report, 0);
    ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGHUP, &oldHup, nullptr);
    ::sigaction(SIGPIPE, &oldPipe, nullptr);
    ::sigaction(SIGINT, &oldInt, nullptr);
    ::sigaction(SIGTERM, &oldTerm, nullptr);
    // Every signal setting is restored before the first check can return early.
    QVERIFY2(ok, qPrintable(project.error));

    QFile out(tmp(QStringLiteral("out.txt")));
    QVERIFY(out.open(QIODevice::ReadOnly));
    // "pipe" then "end" shows that the input was a pipe which cat found ended at once.
    QCOMPARE(QString::fromLocal8Bit(out.readAll()), tmp(QStringLiteral("sub")) + QStringLiteral("\npipe\nend\n"));
    QFile dispositions(tmp(QStringLiteral("signals.txt")));
    QVERIFY(dispositions.open(QIODevice::ReadOnly));
    // Linux status masks: bit 11 (0x800) is SIGUSR2, still blocked, and bit 0 is SIGHUP, still
    // ignored. SIGPIPE's bit is clear, and SIGINT and SIGTERM are neither ignored nor blocked.
    QCOMPARE(dispositions.readAll(), QByteArray("SigBlk:\t0000000000000800\nSigIgn:\t0000000000000001\n"));
}

void TestUnits::toolStartFailures_data()
{
    QTest::addColumn<QString>("program"); // %T: the temporary folder
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("error");

    // A text file without execute permission, a folder and a missing working folder all fail to
    // start. "sh" is found through PATH and gives its own status 3.
    QTest::newRow("missing") << "%T/none" << "" << "Command failed to run: %T/none";
    QTest::newRow("not a program") << "%T/text" << "" << "Command failed to run: %T/text";
    QTest::newRow("a folder") << "%T" << "" << "Command failed to run: %T";
    QTest::newRow("no such working folder") << "%T/fail" << "%T/gone" << "Command failed to run: %T/fail";
    QTest::newRow("found in PATH") << "sh" << "" << "Command exited with status 3";
    QTest::newRow("bare name not in PATH") << "kzmake-no-such-tool" << ""
                                           << "Command failed to run: kzmake-no-such-tool";
}

void TestUnits::toolStartFailures()
{
    QFETCH(QString, program);
    QFETCH(QString, folder);
    QFETCH(QString, error);
    program.replace(QLatin1String("%T"), tmp());
    folder.replace(QLatin1String("%T"), tmp());
    error.replace(QLatin1String("%T"), tmp());
    write(QStringLiteral("text"), "plain text\n");
    write(QStringLiteral("fail"), "#!/bin/sh\nexit 2\n");
    QFile::setPermissions(tmp(QStringLiteral("fail")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    ProjectSpec spec;
    spec.objectDirectory = tmp();
    RecordingProject project(spec);
    // Every row passes -c "exit 3", which only sh acts on.
    QVERIFY(!project.runCommand(folder, QStringLiteral("tool"), program, {QStringLiteral("-c"), QStringLiteral("exit 3")},
                                0));
    QCOMPARE(project.error, error);
}

void TestUnits::responseFileText_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error"); // empty: the file holds the arguments

    // The 16 arguments plus the row's own make each row too long to go directly.
    const QStringList many = numbered(16);
    const auto strings = [](std::initializer_list<QString> items) { return QStringList(items); };
    // A space inside an argument is fine, since each argument takes a line of its own.
    QTest::newRow("ASCII") << many + QStringList(QStringLiteral("/usr/lib/lua/x y.lua")) << QString();
    QTest::newRow("other letters")
        << many + strings({"\u00e9t\u00e9", "\u65e5\u672c/\u00ff.lua", "a\u0080b", "\U0001F600"}) << QString();
    QTest::newRow("control characters") << many + strings({"a\tb", "\x01\x7f"}) << QString();
    // An argument holding LF or CR is refused. The error names the first such argument with the
    // break shown as a space; in the carriage-return row "/a\rb" comes before "/c\nd".
    QTest::newRow("line feed") << many + strings({"ok", "/a\nb"}) << QStringLiteral("/a b");
    QTest::newRow("carriage return") << many + strings({"/a\rb", "/c\nd"}) << QStringLiteral("/a b");
    QTest::newRow("line break among other letters") << many + strings({"\u00e9\n\u00e9"})
                                                    << QStringLiteral("\u00e9 \u00e9");
}

void TestUnits::responseFileText()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);

    // The child keeps a copy of its response file.
    write(QStringLiteral("tool"), "#!/bin/sh\ncat \"${1#@}\" > \"$OUT\"\n");
    QFile::setPermissions(tmp(QStringLiteral("tool")), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qputenv("OUT", tmp(QStringLiteral("out.txt")).toLocal8Bit());
    ProjectSpec spec;
    spec.objectDirectory = tmp(QStringLiteral("obj"));
    RecordingProject project(spec);
    const bool ok = project.runCommand(QString(), QStringLiteral("tool"), tmp(QStringLiteral("tool")), args, 0);
    if (!error.isEmpty()) {
        QVERIFY(!ok);
        QCOMPARE(project.error,
                 QStringLiteral("Cannot pass an argument holding a line break in a response file: ") + error);
        // Nothing was started and no file made.
        QVERIFY(!QFileInfo::exists(tmp(QStringLiteral("out.txt"))));
        QVERIFY(!QFileInfo::exists(spec.objectDirectory));
        return;
    }
    QVERIFY2(ok, qPrintable(project.error));
    QByteArray expected;
    // The file holds each argument in the local 8-bit encoding followed by a line feed.
    for (const QString &arg : qAsConst(args))
        expected += arg.toLocal8Bit() + '\n';
    QFile out(tmp(QStringLiteral("out.txt")));
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), expected);
}

// The path lies in the object folder, and any file already there is removed. After a new name, the
// file of the name used before is removed too.
void TestUnits::prepareTemporaryFile()
{
    ProjectSpec spec;
    spec.objectDirectory = tmp();
    RecordingProject project(spec);
    QString path;
    write(QStringLiteral("root.romfs"));
    QVERIFY(project.prepareTemporaryFile(QStringLiteral("root.romfs"), &path));
    QCOMPARE(path, tmp(QStringLiteral("root.romfs")));
    QVERIFY(!QFileInfo::exists(path));
    write(QStringLiteral("root.romfs"));
    QVERIFY(project.prepareTemporaryFile(QStringLiteral("root.romfs"), &path));
    QVERIFY(!QFileInfo::exists(path));

    // Another name: the file of the old one goes.
    write(QStringLiteral("root.romfs"));
    QVERIFY(project.prepareTemporaryFile(QStringLiteral("other.romfs"), &path));
    QVERIFY(!QFileInfo::exists(tmp(QStringLiteral("root.romfs"))));

    QDir().mkpath(tmp(QStringLiteral("folder.romfs")));
    // An existing folder is not removed, and the call fails with the error below.
    QVERIFY(!project.prepareTemporaryFile(QStringLiteral("folder.romfs"), &path));
    QCOMPARE(project.error, QStringLiteral("Refusing to overwrite non-file ") + tmp(QStringLiteral("folder.romfs")));
}

// needRebuild(source, target) is true with no target. Equal times count as current, and a target
// one second older needs a rebuild.
void TestUnits::plainNeedRebuild()
{
    write(QStringLiteral("s"));
    QVERIFY(needRebuild(tmp(QStringLiteral("s")), tmp(QStringLiteral("t"))));
    write(QStringLiteral("t"));
    const QDateTime time = QDateTime::currentDateTime().addSecs(-100);
    // Both get the same modification time, 100 s in the past.
    for (const char *name : {"s", "t"}) {
        QFile file(tmp(QLatin1String(name)));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(time, QFileDevice::FileModificationTime));
    }
    QVERIFY(!needRebuild(tmp(QStringLiteral("s")), tmp(QStringLiteral("t"))));
    QFile file(tmp(QStringLiteral("t")));
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(time.addSecs(-1), QFileDevice::FileModificationTime));
    QVERIFY(needRebuild(tmp(QStringLiteral("s")), tmp(QStringLiteral("t"))));
}

void TestUnits::luaWalkCopies()
{
    // The walk matches ".lua" in any letter case and skips .svn and non-Lua files.
    for (const char *name : {"src/a.lua", "src/B.LUA", "src/notes.txt", "src/lib/c.lua", "src/.svn/d.lua"})
        write(QLatin1String(name));
    ProjectSpec spec;
    // With translations on for the project, each Lua file copied anew is listed in
    // translationSources.
    spec.translationFlag = 1;
    RecordingProject project(spec);
    ProjectMake make(&project);
    copyOnly(&make, tmp(QStringLiteral("src")), tmp(QStringLiteral("obj/root")));
    QVERIFY2(make.compile(), qPrintable(make.error));

    QStringList sources;
    for (const CompiledObject &object : make.objects) {
        sources << object.source;
        // A copy keeps the source's relative path and name below the object root.
        QCOMPARE(object.object, tmp(QStringLiteral("obj/root/")) + object.source);
        QVERIFY(QFileInfo::exists(object.object));
    }
    sources.sort();
    QCOMPARE(sources, QStringList({QStringLiteral("B.LUA"), QStringLiteral("a.lua"), QStringLiteral("lib/c.lua")}));
    QCOMPARE(make.translationSources.size(), 3);
    QVERIFY(!QFileInfo::exists(tmp(QStringLiteral("obj/root/notes.txt"))));
    QVERIFY(!QFileInfo::exists(tmp(QStringLiteral("obj/root/.svn"))));

    // Nothing changed: the same objects, nothing processed anew.
    ProjectMake again(&project);
    again.process = make.process;
    again.sourceRoot = make.sourceRoot;
    again.objectRoot = make.objectRoot;
    QVERIFY(again.compile());
    QCOMPARE(again.objects.size(), 3);
    QVERIFY(again.translationSources.isEmpty());
}

void TestUnits::luaWalkLinksAndOddEntries()
{
    // Links count as what they lead to, a folder counts whatever its name;
    // broken links and entries that are neither file nor folder are left out.
    for (const char *name : {"src/a.lua", "src/UPPER.Lua", "src/real/b.lua", "src/folder.lua/e.lua", "other/c.lua"})
        write(QLatin1String(name));
    QVERIFY(QFile::link(tmp(QStringLiteral("src/real")), tmp(QStringLiteral("src/linkdir"))));
    QVERIFY(QFile::link(tmp(QStringLiteral("other/c.lua")), tmp(QStringLiteral("src/c.lua"))));
    QVERIFY(QFile::link(tmp(QStringLiteral("other/c.lua")), tmp(QStringLiteral("src/named"))));
    QVERIFY(QFile::link(tmp(QStringLiteral("nowhere.lua")), tmp(QStringLiteral("src/broken.lua"))));
    VZ_SPECIAL_FILE(tmp(QStringLiteral("src/fifo.lua")), SpecialFiles::Pipe);

    ProjectSpec spec;
    RecordingProject project(spec);
    ProjectMake make(&project);
    copyOnly(&make, tmp(QStringLiteral("src")), tmp(QStringLiteral("obj/root")));
    QVERIFY2(make.compile(), qPrintable(make.error));
    QStringList sources;
    for (const CompiledObject &object : make.objects)
        sources << object.source;
    sources.sort();
    // linkdir/b.lua and real/b.lua are both listed, because a linked folder is walked like its
    // target. "named" leads to a Lua file but lacks the ending, so it is left out.
    QCOMPARE(sources, QStringList({QStringLiteral("UPPER.Lua"), QStringLiteral("a.lua"), QStringLiteral("c.lua"),
                                   QStringLiteral("folder.lua/e.lua"), QStringLiteral("linkdir/b.lua"),
                                   QStringLiteral("real/b.lua")}));
}

// With a single file as source root, the object's source is empty and its object path is the
// object root itself, without an ending.
void TestUnits::luaWalkSingleFile()
{
    write(QStringLiteral("one.lua"), "print(1)\n");
    ProjectSpec spec;
    RecordingProject project(spec);
    ProjectMake make(&project);
    copyOnly(&make, tmp(QStringLiteral("one.lua")), tmp(QStringLiteral("obj/root01")));
    // Only the process flag is set, while the spec's translationFlag stays off.
    make.process.translationFlag = 1;
    QVERIFY(make.compile());
    QCOMPARE(make.objects.size(), 1);
    QCOMPARE(make.objects.first().source, QString());
    QCOMPARE(make.objects.first().object, tmp(QStringLiteral("obj/root01")));
    // The copy stands in the object's place: the file, not an empty folder.
    QFile copy(make.objects.first().object);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(copy.readAll(), QByteArray("print(1)\n"));
    // Translations are off for the project: nothing for the updater.
    QVERIFY(make.translationSources.isEmpty());
}

// Every case runs once for each of three names, 51 rows in all.
void TestUnits::luaWalkUpToDate_data()
{
    // Times in microseconds after the source's; -1 (or below): no such file.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("steps"); // 1: preprocess, 2: compile, 3: both, 0: copy
    QTest::addColumn<qint64>("lui");
    QTest::addColumn<qint64>("luo");
    QTest::addColumn<qint64>("project"); // the project file's time (-1: none)
    QTest::addColumn<bool>("force");
    QTest::addColumn<QString>("result"); // the tool that runs first, or the object

    // A missing object is marked by the smallest qint64.
    const qint64 none = std::numeric_limits<qint64>::min();
    struct Case
    {
        const char *tag;
        int steps;
        qint64 lui, luo, project;
        bool force;
        const char *result;
    };
    // In "same millisecond" the source is at 500700 µs, lui at 500300 and luo at 500000, all in
    // the same millisecond, so they compare as equal. In "project as old as the objects" the
    // project equals lui's time and is not newer.
    const Case cases[] = {
        {"both up to date", 3, 10000000, 20000000, -1, false, "%.luo"},
        {"equal times", 3, 0, 0, -1, false, "%.luo"},
        {"same millisecond", 3, -400, -700, -1, false, "%.luo"},
        {"preprocessed older than the source", 3, -1000, 20000000, -1, false, "kzlpp"},
        {"compiled older than the preprocessed", 3, 10000000, 5000000, -1, false, "kzluac"},
        {"preprocessed missing", 3, none, 20000000, -1, false, "kzlpp"},
        {"compiled missing", 3, 10000000, none, -1, false, "kzluac"},
        {"objects older than the project", 3, 10000000, 20000000, 15000000, false, "kzlpp"},
        {"project as old as the objects", 3, 10000000, 20000000, 10000000, false, "%.luo"},
        {"forced", 3, 10000000, 20000000, -1, true, "kzlpp"},
        {"preprocessed only", 1, 10000000, none, -1, false, "%.lui"},
        {"preprocessed only, stale", 1, -1000, none, -1, false, "kzlpp"},
        {"compiled only", 2, none, 10000000, -1, false, "%.luo"},
        {"compiled only, stale", 2, none, -1000, -1, false, "kzluac"},
        {"compiled only, older than the project", 2, none, 10000000, 20000000, false, "kzluac"},
        {"copy", 0, none, none, -1, false, "%"},
        {"copy, stale", 0, none, none, 20000000, false, "copied"},
    };
    // A plain ASCII name, one in other letters and one with a capital ending
    // take the same decisions.
    for (const char *name : {"a.lua", "\xc3\xa9t\xc3\xa9.lua", "B.x.LUA"}) {
        for (const Case &c : cases) {
            QTest::addRow("%s: %s", c.tag, name)
                << QString::fromUtf8(name) << c.steps << c.lui << c.luo << c.project << c.force
                << QString::fromLatin1(c.result);
        }
    }
}

void TestUnits::luaWalkUpToDate()
{
    QFETCH(QString, name);
    QFETCH(int, steps);
    QFETCH(qint64, lui);
    QFETCH(qint64, luo);
    QFETCH(qint64, project);
    QFETCH(bool, force);
    QFETCH(QString, result);

    // The source at a second with a fraction, the objects around it.
    const qint64 base = QDateTime::currentSecsSinceEpoch() - 100000;
    const qint64 sourceOffset = 500700;
    write(QStringLiteral("src/sub/") + name, "return 1\n");
    QVERIFY(setTime(tmp(QStringLiteral("src/sub/")) + name, base, sourceOffset));
    // The stem is the name without "lua", dot kept: "B.x.LUA" gives "B.x.", so the objects are
    // B.x.lui and B.x.luo.
    const QString stem = tmp(QStringLiteral("obj/sub/")) + name.left(name.size() - 3);
    const QString copy = tmp(QStringLiteral("obj/sub/")) + name;
    // Writes "old" at path and sets its time relative to the source's; a missing-object mark
    // writes nothing. mid() strips the folder and separator, since write() takes a name under
    // tmp().
    const auto object = [&](const QString &path, qint64 offset) {
        if (offset == std::numeric_limits<qint64>::min())
            return true;
        write(path.mid(tmp().size() + 1), "old");
        return setTime(path, base, sourceOffset + offset);
    };
    QVERIFY(object(stem + QStringLiteral("lui"), lui));
    QVERIFY(object(stem + QStringLiteral("luo"), luo));
    // For copying, the copy starts with the source's own time.
    if (steps == 0)
        QVERIFY(object(copy, 0));

    ProjectSpec spec;
    RecordingProject recorder(spec);
    ProjectMake make(&recorder);
    make.verbosity = 1;
    make.process.preprocessFlag = steps & 1 ? 1 : 0;
    make.process.compileFlag = steps & 2 ? 1 : 0;
    make.sourceRoot = tmp(QStringLiteral("src"));
    make.objectRoot = tmp(QStringLiteral("obj"));
    make.force = force;
    // In milliseconds: for project +15000000 this is (base·1000000 + 500700 + 15000000) / 1000 =
    // base·1000 + 15500, the fraction dropped.
    if (project >= 0)
        make.projectTime = (base * 1000000 + sourceOffset + project) / 1000;

    const bool ok = make.compile();
    // The echo comes before the failed start, so the single line's first word names the first step
    // with work to do.
    if (result == QLatin1String("kzlpp") || result == QLatin1String("kzluac")) {
        // The tool is not there to run: the step that has work to do shows.
        QVERIFY(!ok);
        QVERIFY(make.error.startsWith(QStringLiteral("Command failed to run: ")));
        QCOMPARE(recorder.lines.size(), 1);
        QCOMPARE(recorder.lines.first().section(QLatin1Char(' '), 0, 0), result);
        return;
    }
    QVERIFY2(ok, qPrintable(make.error));
    QVERIFY(recorder.lines.isEmpty());
    QCOMPARE(make.objects.size(), 1);
    QCOMPARE(make.objects.first().source, QStringLiteral("sub/") + name);
    if (result == QLatin1String("copied")) {
        QCOMPARE(make.objects.first().object, copy);
        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("return 1\n"));
    } else {
        // "%" becomes the stem without its dot, so "%.luo" names sub/a.luo. For copying, "%" is
        // the copy's path itself.
        result.replace(QLatin1String("%"), steps == 0 ? copy : stem.left(stem.size() - 1));
        QCOMPARE(make.objects.first().object, result);
    }
}

void TestUnits::luaWalkBusyFolder()
{
    // Many files around folders, some reached through links or named in
    // other letters, all up to date but one.
    QStringList expected;
    // 40 files, with ü names where i % 10 is 3 (3, 13, 23, 33). For i = 0, 8, 16, 24 and 32 a
    // g.lua also goes in its own folder. With link.lua that makes 46 sources.
    for (int i = 0; i < 40; ++i) {
        const QString name = (i % 10 == 3 ? QStringLiteral("\u00fc%1.lua") : QStringLiteral("f%1.lua")).arg(i);
        write(QStringLiteral("src/") + name);
        expected << name;
        if (i % 8 == 0) {
            write(QStringLiteral("src/d%1/g.lua").arg(i));
            expected << QStringLiteral("d%1/g.lua").arg(i);
        }
    }
    write(QStringLiteral("src/texts/notes.txt"));
    QVERIFY(QFile::link(tmp(QStringLiteral("src/f1.lua")), tmp(QStringLiteral("src/link.lua"))));
    expected << QStringLiteral("link.lua");
    const qint64 base = QDateTime::currentSecsSinceEpoch() - 1000;
    // Each source and its copy get the same time, which counts as current.
    for (const QString &source : expected) {
        QVERIFY(setTime(tmp(QStringLiteral("src/")) + source, base, 0));
        write(QStringLiteral("obj/") + source);
        QVERIFY(setTime(tmp(QStringLiteral("obj/")) + source, base, 0));
    }

    ProjectSpec spec;
    RecordingProject recorder(spec);
    ProjectMake make(&recorder);
    copyOnly(&make, tmp(QStringLiteral("src")), tmp(QStringLiteral("obj")));
    QVERIFY2(make.compile(), qPrintable(make.error));
    QStringList sources;
    for (const CompiledObject &object : make.objects) {
        sources << object.source;
        QCOMPARE(object.object, tmp(QStringLiteral("obj/")) + object.source);
    }
    sources.sort();
    expected.sort();
    QCOMPARE(sources, expected);
    QVERIFY(make.translationSources.isEmpty());
    // No object folder for a folder without Lua files.
    QVERIFY(!QFileInfo::exists(tmp(QStringLiteral("obj/texts"))));

    // One file anywhere in the folder newer than its copy: that one alone.
    for (const QString &changed : {QStringLiteral("f37.lua"), QStringLiteral("\u00fc23.lua"), QStringLiteral("d8/g.lua")}) {
        QVERIFY(setTime(tmp(QStringLiteral("src/")) + changed, base + 10, 0));
        ProjectMake again(&recorder);
        again.process = make.process;
        again.process.translationFlag = 1;
        spec.translationFlag = 1;
        again.sourceRoot = make.sourceRoot;
        again.objectRoot = make.objectRoot;
        QVERIFY2(again.compile(), qPrintable(again.error));
        // All 46 objects are still listed, and only the changed one is queued for translation.
        QCOMPARE(again.objects.size(), expected.size());
        QCOMPARE(again.translationSources, QStringList(tmp(QStringLiteral("src/")) + changed));
        spec.translationFlag = 0;
    }
}

QTEST_GUILESS_MAIN(TestUnits)
#include "tst_kzmake_units.moc"
