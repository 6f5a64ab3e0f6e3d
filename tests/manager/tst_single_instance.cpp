// kzmgr as the one instance per user: real kzmgr processes against each
// other, and the test process serving a real main window while the real
// kzmgr starts second. Every first kzmgr runs offscreen with folders of its
// own and its firmware server disabled, so no port is bound.
#include "bytes_folder.h"
#include "fws_server.h"
#include "mainwindow.h"
#include "requirement.h"
#include "single_instance_guard.h"
#include "terminal_widget.h"
#include "test_files.h"
#include "workspace_fixture.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtEndian>
#include <QtTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace WorkspaceTest;

namespace {

const char Program[] = VZ_BIN_DIR "/kzmgr";
const char Id[] = "MorvaneVantrelManager";
// A project file of the smallest kind, the project "Demo".
const QByteArray DemoProject = "<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"http://morvane.example/Vantrel/"
                               "Project/2009/42\"><Project Name=\"Demo\" Version=\"1.0\"/></VantrelProject>\n";

// One kzmgr process with a home and settings folder of its own; the
// runtime folder, where the instances meet, is the test's.
class Kzmgr
{
public:
    explicit Kzmgr(const QString &base, const QString &name)
    {
        home = base + QLatin1Char('/') + name;
        QDir().mkpath(home + QStringLiteral("/config/Morvane"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedChannels);
    }
    ~Kzmgr()
    {
        if (process.state() != QProcess::NotRunning) {
            ::kill(pid_t(process.processId()), SIGCONT);
            process.kill();
            process.waitForFinished(10000);
        }
    }
    // The server stays off: nothing binds UDP port 65533.
    void disableServer()
    {
        TestFiles::writeAll(home + QStringLiteral("/config/Morvane/VantrelManager.conf"),
                            "[FWSServer]\nEnabled=false\n");
    }
    void start(const QStringList &args = {}) { process.start(QLatin1String(Program), args); }
    // Arguments as bytes, also those that are no text in the locale's encoding.
    void startBytes(const QList<QByteArray> &args) { TestChild::startBytes(process, QLatin1String(Program), args); }
    // The runtime and temporary folders given to kzmgr; an empty runtime
    // folder is left unset.
    void setFolders(const QString &runtime, const QString &tmp)
    {
        QProcessEnvironment env = process.processEnvironment();
        if (runtime.isEmpty())
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        else
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        process.setProcessEnvironment(env);
    }
    // Standard error is kept for the test instead of passed on.
    void keepErrors()
    {
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process, &QProcess::readyReadStandardError,
                         [this] { errors += process.readAllStandardError(); });
    }
    bool endsWithin(int ms)
    {
        if (process.state() == QProcess::NotRunning)
            return true;
        QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        return finished.wait(ms) || process.state() == QProcess::NotRunning;
    }

    QByteArray errors;
    // The files kzmgr left in its settings folder.
    QStringList settingsFiles() const
    {
        QStringList files;
        QDirIterator it(home + QStringLiteral("/config"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    QString home;
    QProcess process;
};

QString socketPath()
{
    return SingleInstanceGuard(QLatin1String(Id)).socketPath();
}

// True when an instance listens on the socket: the file of one that was
// killed stays behind, but nobody accepts on it.
bool serving(const QString &path)
{
    QLocalSocket probe;
    probe.connectToServer(path);
    const bool up = probe.waitForConnected(200);
    probe.abort();
    return up;
}

int mode(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

QByteArray frame(const QByteArray &text, quint32 length)
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(length, bytes.data());
    return bytes + text;
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void secondStartForwards();
    void privateFolderFallback();
    void receiving_data();
    void receiving();
    void badSendersDropped();
    void relativeArguments_data();
    void relativeArguments();
    void namesAsBytes_data();
    void namesAsBytes();
    void firstStartRefusesName();
    void runtimeFolderTooLong();
    void refusedFolder();
    void frames_data();
    void frames();

private:
    QTemporaryDir *dir = nullptr;
};

void TestSingleInstance::initTestCase()
{
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    QVERIFY2(QFileInfo(QLatin1String(Program)).isExecutable(), Program);
    dir = new QTemporaryDir(TestFiles::tempBase("instances"));
    QVERIFY(dir->isValid());
}

void TestSingleInstance::secondStartForwards()
{
    Kzmgr first(dir->path(), QStringLiteral("first"));
    first.disableServer();
    first.start();
    QVERIFY(first.process.waitForStarted(20000));
    const QString socket = socketPath();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 60000);

    // Socket and folder are the user's alone.
    QCOMPARE(mode(socket) & 077, 0);
    QCOMPARE(mode(QFileInfo(socket).path()) & 077, 0);

    Kzmgr second(dir->path(), QStringLiteral("second"));
    second.start({QStringLiteral("--build"), QStringLiteral("Demo")});
    QVERIFY(second.process.waitForFinished(30000));
    QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(first.process.state(), QProcess::Running);
    QCOMPARE(second.settingsFiles(), QStringList());

    // A first instance that does not answer keeps the second one for the
    // five seconds of its send, no longer.
    // It says so and fails: its command is lost.
    ::kill(pid_t(first.process.processId()), SIGSTOP);
    Kzmgr third(dir->path(), QStringLiteral("third"));
    third.keepErrors();
    QElapsedTimer clock;
    clock.start();
    third.start();
    QVERIFY(third.endsWithin(30000));
    QCOMPARE(third.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(third.process.exitCode(), 1);
    QVERIFY2(third.errors.contains("the running kzmgr cannot be reached"), third.errors.constData());
    QVERIFY2(clock.elapsed() >= 4500, qPrintable(QString::number(clock.elapsed())));
    ::kill(pid_t(first.process.processId()), SIGCONT);

    // After the first was killed, the next start serves.
    first.process.kill();
    QVERIFY(first.process.waitForFinished(20000));
    Kzmgr next(dir->path(), QStringLiteral("next"));
    next.disableServer();
    next.start();
    QVERIFY(next.process.waitForStarted(20000));
    QTRY_VERIFY_WITH_TIMEOUT(serving(socket), 60000);
    QCOMPARE(next.process.state(), QProcess::Running);
    Kzmgr last(dir->path(), QStringLiteral("last"));
    last.start();
    QVERIFY(last.process.waitForFinished(30000));
    QCOMPARE(last.process.exitCode(), 0);
    QCOMPARE(next.process.state(), QProcess::Running);
}

void TestSingleInstance::privateFolderFallback()
{
    // A runtime folder open to others is not used; a private one of the
    // temporary folder takes its place.
    const QString open = dir->path() + QStringLiteral("/open");
    QDir().mkpath(open);
    QFile::setPermissions(open, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                    | QFileDevice::ReadOther | QFileDevice::ExeOther);
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    qputenv("TMPDIR", QFile::encodeName(dir->path()));
    const QString path = SingleInstanceGuard(QStringLiteral("Fallback")).socketPath();
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("TMPDIR", tmp);
    QCOMPARE(QFileInfo(path).path(), dir->path() + QStringLiteral("/kzmgr-%1").arg(::getuid()));
    QCOMPARE(mode(QFileInfo(path).path()), 0700);
}

void TestSingleInstance::receiving_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("logged");

    QTest::newRow("none") << QStringList() << QString(Program);
    QTest::newRow("path of nothing") << QStringList{"/nothing/here.kzp"} << QString(Program) + " /nothing/here.kzp";
    QTest::newRow("empty argument") << QStringList{"", "x"} << QString(Program) + "  x";
    QTest::newRow("build") << QStringList{"--build", "Demo project"} << QString(Program) + " --build Demo project";
}

void TestSingleInstance::receiving()
{
    QFETCH(QStringList, args);
    QFETCH(QString, logged);

    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    QSettings().setValue(QStringLiteral("FWSServer/Enabled"), false);
    SingleInstanceGuard guard{QLatin1String(Id)};
    QVERIFY(!guard.isRunning());
    FWSServer server;
    KzmMainWindow window(&server);
    connect(&guard, &SingleInstanceGuard::messageReceived, &window, &KzmMainWindow::messageReceived);
    // Wide enough for the longest line of the table after a long build path.
    window.resize(1800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    TerminalWidget *messages = window.findChild<TerminalWidget *>();
    QVERIFY(messages);
    qobject_cast<QTabWidget *>(window.centralWidget())->setCurrentWidget(messages);

    Kzmgr second(dir->path(), QStringLiteral("sender"));
    QSignalSpy finished(&second.process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
    second.start(args);
    QVERIFY(finished.wait(30000));
    QCOMPARE(second.process.exitCode(), 0);
    QTRY_VERIFY2_WITH_TIMEOUT(logText(messages).contains(QStringLiteral("[Command] ") + logged),
                              qPrintable(logText(messages).join(QLatin1Char('|'))), 5000);
}

void TestSingleInstance::relativeArguments_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("logged"); // @ stands for the folder of the second start
    QTest::addColumn<bool>("opens");

    QTest::newRow("project file") << QStringList{"demo.kzp"} << QString(Program) + " @/demo.kzp" << true;
    QTest::newRow("build a project file") << QStringList{"--build", "demo.kzp"}
                                          << QString(Program) + " --build @/demo.kzp" << true;
    QTest::newRow("build by name") << QStringList{"--build", "Demo"} << QString(Program) + " --build Demo" << false;
    QTest::newRow("no such file") << QStringList{"nothing.kzp"} << QString(Program) + " nothing.kzp" << false;
}

// A second start in another folder than the running kzmgr's: a file named
// relative to it is the file the user means, a project's name stays a name.
void TestSingleInstance::relativeArguments()
{
    QFETCH(QStringList, args);
    QFETCH(QString, logged);
    QFETCH(bool, opens);

    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    QSettings().clear();
    QSettings().setValue(QStringLiteral("FWSServer/Enabled"), false);
    QTemporaryDir projects(TestFiles::tempBase("elsewhere"));
    const QString folder = QDir(projects.path()).canonicalPath();
    TestFiles::writeAll(folder + QStringLiteral("/demo.kzp"), DemoProject);
    QVERIFY(QDir::currentPath() != folder);

    SingleInstanceGuard guard{QLatin1String(Id)};
    QVERIFY(!guard.isRunning());
    FWSServer server;
    KzmMainWindow window(&server);
    connect(&guard, &SingleInstanceGuard::messageReceived, &window, &KzmMainWindow::messageReceived);
    window.resize(1800, 600);
    TerminalWidget *messages = window.findChild<TerminalWidget *>();
    auto *tabs = qobject_cast<QTabWidget *>(window.centralWidget());

    Kzmgr second(dir->path(), QStringLiteral("elsewhere"));
    second.process.setWorkingDirectory(folder);
    second.start(args);
    QVERIFY(second.endsWithin(30000));
    QCOMPARE(second.process.exitCode(), 0);
    const QString line = QStringLiteral("[Command] ") + QString(logged).replace(QLatin1Char('@'), folder);
    // Joined as the rows were wrapped at the log's width.
    QTRY_VERIFY2_WITH_TIMEOUT(logText(messages).join(QString()).contains(line),
                              qPrintable(logText(messages).join(QLatin1Char('|'))), 5000);
    QCOMPARE(tabs->count(), opens ? 3 : 2);
    if (opens)
        QCOMPARE(tabs->tabText(2), QStringLiteral("Demo"));
}

void TestSingleInstance::namesAsBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("refused"); // empty: the command is handed over
    QTest::addColumn<bool>("opens");

    const QByteArray refused = "kzmgr: p\\xFF.kzp: this name is not valid UTF-8 and cannot be used\n";
    QTest::newRow("project file") << QList<QByteArray>{"p\xff.kzp"} << refused << false;
    QTest::newRow("build a project file") << QList<QByteArray>{"--build", "p\xff.kzp"} << refused << false;
    QTest::newRow("UTF-8 name") << QList<QByteArray>{"\xc3\xb6.kzp"} << QByteArray() << true;
}

// A second start refuses a name that is no text in the locale's encoding
// before it sends: the running kzmgr would open the project of the name Qt
// makes of it (the decoy beside it here).
void TestSingleInstance::namesAsBytes()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, refused);
    QFETCH(bool, opens);

    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    QSettings().clear();
    QSettings().setValue(QStringLiteral("FWSServer/Enabled"), false);
    BytesFolder projects;
    QVERIFY(projects.isValid());
    for (const char *name : {"p\xff.kzp", "p\xef\xbf\xbd.kzp", "\xc3\xb6.kzp"})
        projects.write(name, DemoProject);

    SingleInstanceGuard guard{QLatin1String(Id)};
    QVERIFY(!guard.isRunning());
    FWSServer server;
    KzmMainWindow window(&server);
    QStringList received;
    connect(&guard, &SingleInstanceGuard::messageReceived, this, [&](const QString &m) { received << m; });
    connect(&guard, &SingleInstanceGuard::messageReceived, &window, &KzmMainWindow::messageReceived);
    auto *tabs = qobject_cast<QTabWidget *>(window.centralWidget());

    Kzmgr second(dir->path(), QStringLiteral("names"));
    second.keepErrors();
    second.process.setWorkingDirectory(projects.path());
    second.startBytes(args);
    QVERIFY(second.endsWithin(30000));
    QCOMPARE(second.process.exitCode(), refused.isEmpty() ? 0 : 1);
    QCOMPARE(second.errors, refused);
    if (opens)
        QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    // A message that was sent has arrived by the time its sender ended.
    QCOMPARE(received.size(), opens ? 1 : 0);
    QCOMPARE(tabs->count(), opens ? 3 : 2);
}

// The first start refuses such a name too, says so and opens nothing; it
// serves all the same.
void TestSingleInstance::firstStartRefusesName()
{
    BytesFolder projects;
    QVERIFY(projects.isValid());
    projects.write("p\xff.kzp", DemoProject);
    projects.write("p\xef\xbf\xbd.kzp", DemoProject);

    Kzmgr first(dir->path(), QStringLiteral("first-names"));
    first.disableServer();
    first.keepErrors();
    first.process.setWorkingDirectory(projects.path());
    first.startBytes({"p\xff.kzp"});
    QTRY_VERIFY2_WITH_TIMEOUT(first.errors.contains("kzmgr: p\\xFF.kzp: this name is not valid UTF-8 and cannot "
                                                    "be used\n"),
                              first.errors.constData(), 60000);
    QCOMPARE(first.process.state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(serving(socketPath()), 60000);
    // An opened project would stand in the recent list at once.
    const QSettings stored(first.home + QStringLiteral("/config/Morvane/VantrelManager.conf"), QSettings::IniFormat);
    QCOMPARE(stored.value(QStringLiteral("MainWindow/MRU")).toStringList(), QStringList());
}

// A runtime folder too deep for a socket path: the instances meet in the
// private temporary folder instead.
void TestSingleInstance::runtimeFolderTooLong()
{
    const QString runtime = dir->path() + QStringLiteral("/") + QString(120, QLatin1Char('r'));
    const QString tmp = dir->path() + QStringLiteral("/tmp-long");
    QVERIFY(QDir().mkpath(runtime) && QDir().mkpath(tmp));
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", QFile::encodeName(tmp));
    SingleInstanceGuard guard{QLatin1String(Id)};
    qputenv("XDG_RUNTIME_DIR", oldRuntime);
    qputenv("TMPDIR", oldTmp);
    QCOMPARE(QFileInfo(guard.socketPath()).path(), tmp + QStringLiteral("/kzmgr-%1").arg(::getuid()));
    QVERIFY(!guard.isRunning());
    QCOMPARE(guard.errorString(), QString());
    QStringList received;
    connect(&guard, &SingleInstanceGuard::messageReceived, this, [&](const QString &m) { received << m; });

    Kzmgr second(dir->path(), QStringLiteral("long"));
    second.setFolders(runtime, tmp);
    second.start({QStringLiteral("--build"), QStringLiteral("Demo")});
    QVERIFY(second.endsWithin(30000));
    QCOMPARE(second.process.exitCode(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1, 5000);
    QVERIFY(received.first().endsWith(QStringLiteral("\x1c--build\x1c" "Demo")));
}

// Another user made the temporary folder's kzmgr folder first (and there is
// no runtime folder): the first start says so and still serves alone, in a
// folder of the user's home, where the next start finds it.
void TestSingleInstance::refusedFolder()
{
    const QString tmp = dir->path() + QStringLiteral("/tmp-taken");
    const QString taken = tmp + QStringLiteral("/kzmgr-%1").arg(::getuid());
    QVERIFY(QDir().mkpath(taken));
    VZ_REQUIRE(::chown(QFile::encodeName(taken).constData(), 65534, 65534) == 0,
               TestNeeds::root(QStringLiteral("the right to give a folder to another user (chown(2))")));

    Kzmgr first(dir->path(), QStringLiteral("refused"));
    first.disableServer();
    first.setFolders(QString(), tmp);
    first.keepErrors();
    first.start();
    QTRY_VERIFY2_WITH_TIMEOUT(first.errors.contains("is not a private folder"), first.errors.constData(), 60000);
    QCOMPARE(first.process.state(), QProcess::Running);

    Kzmgr second(dir->path(), QStringLiteral("refused")); // the same user, the same home
    second.setFolders(QString(), tmp);
    second.start({QStringLiteral("--build"), QStringLiteral("Demo")});
    QVERIFY2(second.endsWithin(30000), "the second start serves as a manager of its own");
    QCOMPARE(second.process.exitCode(), 0);
    QCOMPARE(first.process.state(), QProcess::Running);
}

void TestSingleInstance::badSendersDropped()
{
    SingleInstanceGuard guard(QStringLiteral("Dropping"));
    QVERIFY(!guard.isRunning());
    QStringList received;
    connect(&guard, &SingleInstanceGuard::messageReceived, this, [&](const QString &m) { received << m; });

    struct Sender
    {
        const char *name;
        QByteArray bytes;
    };
    const Sender senders[] = {
        {"oversized", frame(QByteArray(16, 'x'), SingleInstanceGuard::MaxMessage + 1)},
        {"not UTF-8", frame("\xff\xfe", 2)},
        {"bytes after the message", frame("ab", 2) + "more"},
        {"silent", QByteArray()},
    };
    QList<QLocalSocket *> sockets;
    for (const Sender &s : senders) {
        auto *socket = new QLocalSocket(this);
        socket->connectToServer(guard.socketPath());
        QVERIFY2(socket->waitForConnected(5000), s.name);
        socket->write(s.bytes);
        socket->flush();
        sockets << socket;
    }
    // Each is dropped without a message, the silent one after its time.
    for (int i = 0; i < sockets.size(); ++i)
        QTRY_VERIFY2_WITH_TIMEOUT(sockets[i]->state() == QLocalSocket::UnconnectedState, senders[i].name, 15000);
    QCOMPARE(received, QStringList());
    qDeleteAll(sockets);

    // And the guard still serves, with a receipt for the sender.
    QLocalSocket socket;
    socket.connectToServer(guard.socketPath());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(frame("hello", 5));
    QTRY_COMPARE_WITH_TIMEOUT(received, QStringList{"hello"}, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() > 0 || socket.waitForReadyRead(10), 5000);
    QCOMPARE(socket.read(1), QByteArray("\x06"));
}

void TestSingleInstance::frames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");

    const int complete = SingleInstanceGuard::FrameComplete;
    const int incomplete = SingleInstanceGuard::FrameIncomplete;
    const int bad = SingleInstanceGuard::FrameBad;
    QTest::newRow("nothing yet") << QByteArray() << incomplete << QString();
    QTest::newRow("part of the length") << QByteArray("\0\0", 2) << incomplete << QString();
    QTest::newRow("part of the text") << frame("ab", 3) << incomplete << QString();
    QTest::newRow("empty text") << frame("", 0) << complete << QString("");
    QTest::newRow("text") << frame("/usr/bin/kzmgr\x1cx", 16) << complete << QString("/usr/bin/kzmgr\x1cx");
    // Kept as sent: neither cut at a NUL nor stripped of a byte order mark.
    QTest::newRow("NUL and byte order mark") << frame(QByteArray("\xef\xbb\xbf" "a\0b", 6), 6) << complete
                                             << QString(QChar(0xFEFF)) + QString("a") + QChar(0) + QString("b");
    QTest::newRow("largest") << frame(QByteArray(SingleInstanceGuard::MaxMessage, 'x'), SingleInstanceGuard::MaxMessage)
                             << complete << QString(SingleInstanceGuard::MaxMessage, QLatin1Char('x'));
    QTest::newRow("too long") << frame("", SingleInstanceGuard::MaxMessage + 1) << bad << QString();
    QTest::newRow("bytes after") << frame("ab", 2) + "c" << bad << QString();
    QTest::newRow("not UTF-8") << frame("\xc3", 1) << bad << QString();
    QTest::newRow("encoded surrogate") << frame("\xed\xa0\x80", 3) << bad << QString();
}

void TestSingleInstance::frames()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    QFETCH(QString, message);

    QString decoded;
    QCOMPARE(int(SingleInstanceGuard::decodeFrame(bytes, &decoded)), result);
    QCOMPARE(decoded, message);
    if (result == SingleInstanceGuard::FrameComplete)
        QCOMPARE(SingleInstanceGuard::encodeFrame(decoded), bytes);
}

QTEST_MAIN(TestSingleInstance)
#include "tst_single_instance.moc"
