// kzreset as its users run it: options, conflicts and usage text, messages,
// and runs through pool state files in temporary folders. The program runs
// in a network namespace of its own with one link address, so that TCP
// targets on loopback resolve and the broadcast is routable.
#include "bytes_folder.h"
#include "child_process.h"
#include "netns.h"
#include "personal-name.h"
#include "private_device.h"
#include "pty_pair.h"
#include "special_file.h"
#include "test_files.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Path of the built binary, taken from the VZ_BIN_DIR macro at compile time; initTestCase checks
// that it is executable before any test runs.
const QString Program = QStringLiteral(VZ_BIN_DIR "/kzreset");

// Usage text as kzreset writes it to standard error, with a blank line before and after; usage()
// requires every refused command line to end with exactly these bytes.
const QByteArray UsageText = "\n"
                             "Usage: kzreset --device=<serial-device> [--pin=RTS|DTR] [--random=<min>-<max>]\n"
                             "       kzreset --host=<host> --port=<port> --text=<text> [--random=<min>-<max>]\n"
                             "       kzreset --mac=<mac> [--source=<source-ip>] [--random=<min>-<max>]\n"
                             "       kzreset\n"
                             "\n";

// Runs kzreset in the given folder, or in the inherited one when folder is empty, with USER fixed
// so the personal copy of a state file has a predictable name. The 20-second limit keeps a blocked
// child from hanging the suite.
TestChild::Run kzreset(const QStringList &args, const QString &folder = QString(), int timeoutMs = 20000)
{
    TestChild::Options options;
    options.workingDirectory = folder;
    options.environment.insert(QStringLiteral("USER"), QStringLiteral("ann"));
    options.timeoutMs = timeoutMs;
    return TestChild::run(Program, args, options);
}

// Lines the listener received, one per connection, in order.
QList<QByteArray> received(QTcpServer &server)
{
    QList<QByteArray> lines;
    // Keeps taking connections while one is queued or one arrives within 200 ms, so the result
    // covers every run that has already finished. A connection that comes later than that is not
    // counted.
    while (server.hasPendingConnections() || server.waitForNewConnection(200)) {
        QTcpSocket *peer = server.nextPendingConnection();
        QByteArray data;
        QElapsedTimer t;
        t.start();
        // Reads until the peer closes or 3 seconds pass; the readAll after the loop picks up bytes
        // that arrived with the close. Line endings are kept, so callers compare against "\r\n".
        while (peer->state() == QAbstractSocket::ConnectedState && t.elapsed() < 3000) {
            peer->waitForReadyRead(100);
            data += peer->readAll();
        }
        lines << data + peer->readAll();
        delete peer;
    }
    return lines;
}

// Wraps the given Client elements in the XML declaration and root element of a pool state file; an
// empty argument gives a file with no clients.
QByteArray stateFile(const QByteArray &clients)
{
    return "<?xml version=\"1.0\"?>\n"
           "<VantrelFirmwareServer xmlns=\"http://morvane.example/Vantrel/FirmwareServer/2009\">\n"
        + clients + "</VantrelFirmwareServer>\n";
}

QByteArray tcpClient(const QByteArray &mac, quint16 port, const QByteArray &text, bool enabled = true)
{
    return "<Client MAC=\"" + mac + "\" Enabled=\"" + (enabled ? "true" : "false") + "\">"
        + "<Reset Mode=\"TCP\" Location=\"127.0.0.1:" + QByteArray::number(port) + "\">" + text
        + "</Reset></Client>\n";
}

// QVERIFY and QCOMPARE only return from this helper on failure, so the calling test goes on after
// a failed write.
void write(const QString &path, const QByteArray &data)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(data), qint64(data.size()));
}

// Returns a loopback port that was just bound and then released when s goes out of scope, so a
// connect there is expected to be refused.
quint16 closedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    return s.serverPort();
}

} // namespace

// Each slot starts kzreset as a child process and checks its exit code, standard output and
// standard error byte for byte. Most TCP targets point at QTcpServer listeners on loopback, so
// what the program sent can be checked.
class TestKzreset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void usage_data();
    void usage();
    void verbosityOrder_data();
    void verbosityOrder();
    void tcpLineOnListener();
    void bareMacLikeOption_data();
    void bareMacLikeOption();
    void failedSecondEntryStopsRun();
    void disabledClientsAndForce();
    void personalCopyPreferred_data();
    void personalCopyPreferred();
    void severalProjectsNamed();
    void noFileOrNoActiveEntries_data();
    void noFileOrNoActiveEntries();
    void stateFileNotReadable_data();
    void stateFileNotReadable();
    void serialNeedsTerminal_data();
    void serialNeedsTerminal();
    void randomRepeatsUntilFailure();
    void namesAsBytes_data();
    void namesAsBytes();

private:
    // True only when initTestCase ran isolated and every ip command succeeded; tests that need a
    // routable broadcast depend on it.
    bool link = false;
};

void TestKzreset::initTestCase()
{
    QVERIFY2(QFileInfo(Program).isExecutable(), qPrintable(Program));
    if (TestNet::isolated())
        link = TestNet::ip(QStringLiteral("link add v0 type veth peer name v1"))
            && TestNet::ip(QStringLiteral("addr add 192.0.2.1/24 dev v0"))
            && TestNet::ip(QStringLiteral("link set v0 up")) && TestNet::ip(QStringLiteral("link set v1 up"))
            && TestNet::ip(QStringLiteral("route add default via 192.0.2.254 dev v0"));
}

// Each row is a command line that must be refused with the usage text. An empty diagnostic means
// nothing may come before the usage; otherwise the given phrase must appear in the parser's
// message.
void TestKzreset::usage_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("diagnostic");

    QTest::newRow("--help") << QStringList{"--help"} << QByteArray();
    QTest::newRow("-?") << QStringList{"-?"} << QByteArray();
    // "--he" is a prefix of --help only, so it counts as --help.
    QTest::newRow("abbreviated --he") << QStringList{"--he"} << QByteArray();
    QTest::newRow("unknown option") << QStringList{"--bogus"} << QByteArray("unrecognized option");
    QTest::newRow("missing argument") << QStringList{"--pin"} << QByteArray("requires an argument");
    // The rows up to host-with-pin mix options from different usage lines, such as a serial device
    // with a MAC or a TCP host with a pin, and are refused without a message of their own.
    QTest::newRow("device with a bare MAC") << QStringList{"--device=/dev/ttyS0", "00:11:22:33:44:55"} << QByteArray();
    QTest::newRow("device with host") << QStringList{"-d", "/dev/ttyS0", "-h", "x"} << QByteArray();
    QTest::newRow("device with text") << QStringList{"--device=/dev/ttyS0", "--text=x"} << QByteArray();
    QTest::newRow("device with source") << QStringList{"--device=/dev/ttyS0", "-s", "192.0.2.1"} << QByteArray();
    QTest::newRow("mac with port") << QStringList{"--mac=00:11:22:33:44:55", "--port=1"} << QByteArray();
    QTest::newRow("mac with pin") << QStringList{"00:11:22:33:44:55", "--pin=DTR"} << QByteArray();
    QTest::newRow("host with source") << QStringList{"--host=x", "--source=192.0.2.1"} << QByteArray();
    QTest::newRow("host with pin") << QStringList{"--host=x", "-p", "RTS"} << QByteArray();
    // A minimum of 0, a minimum above the maximum and a missing dash are each refused.
    QTest::newRow("random 0-5") << QStringList{"--random=0-5"} << QByteArray();
    QTest::newRow("random 7-5") << QStringList{"--random=7-5"} << QByteArray();
    QTest::newRow("random 5") << QStringList{"--random=5"} << QByteArray();
    QTest::newRow("random too large") << QStringList{"--random=1-99999999999"} << QByteArray();
    // 4294967297 is 2^32 + 1; cut to 32 bits the pair would become the valid range 1-2, so this
    // row shows that the bounds are not truncated.
    QTest::newRow("random wrapping to positive") << QStringList{"--random=4294967297-4294967298"} << QByteArray();
}

void TestKzreset::usage()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, diagnostic);
    // Running in an empty folder ensures that no state file nearby changes the outcome.
    QTemporaryDir empty;
    const TestChild::Run r = kzreset(args, empty.path());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    // QVERIFY2 prints the actual standard error when it fails.
    QVERIFY2(r.err.endsWith(UsageText), r.err.constData());
    if (diagnostic.isEmpty())
        QCOMPARE(r.err, UsageText);
    else
        QVERIFY(r.err.contains(diagnostic));
}

// The last of -q and -v decides whether the target line is printed.
void TestKzreset::verbosityOrder_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("printed");
    QTest::newRow("default") << QStringList() << true;
    QTest::newRow("-q") << QStringList{"-q"} << false;
    QTest::newRow("-q -v") << QStringList{"-q", "-v"} << true;
    QTest::newRow("-v -q") << QStringList{"-v", "--quiet"} << false;
}

void TestKzreset::verbosityOrder()
{
    QFETCH(QStringList, flags);
    QFETCH(bool, printed);
    // Using a closed port makes each run fail fast. Only stdout then differs between rows, and
    // stderr shows that the failure is reported in every row.
    const quint16 port = closedPort();
    const TestChild::Run r = kzreset(flags + QStringList{"--host=127.0.0.1", "--port=" + QString::number(port)});
    QCOMPARE(r.exitCode, 1);
    // Without --text the TCP target falls back to "RTS=1 PAUSE=10 RTS=0", which also shows in the
    // target line.
    const QByteArray line = "[kzreset] TCP(127.0.0.1:" + QByteArray::number(port) + ",RTS=1 PAUSE=10 RTS=0)\n";
    QCOMPARE(r.out, printed ? line : QByteArray());
    // Errors are shown whatever the verbosity.
    QCOMPARE(r.err, QByteArray("kzreset: Cannot connect to 127.0.0.1\n"));
}

void TestKzreset::tcpLineOnListener()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString port = QString::number(server.serverPort());
    // Options after the target word and abbreviated long names.
    TestChild::Run r = kzreset({"--ho", "127.0.0.1", "--po=" + port, "-t", "reboot now"});
    // The first run's connection waits in the server's queue until received() below, which then
    // returns both lines in the order the runs made them.
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, "[kzreset] TCP(127.0.0.1:" + port.toLatin1() + ",reboot now)\n");
    QCOMPARE(r.err, QByteArray());
    r = kzreset({"--host=127.0.0.1", "-P", port});
    QCOMPARE(r.exitCode, 0);
    // The second run gave no --text, so the listener got the default line.
    QCOMPARE(received(server), (QList<QByteArray>{"reboot now\r\n", "RTS=1 PAUSE=10 RTS=0\r\n"}));
}

void TestKzreset::bareMacLikeOption_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("bare word") << QStringList{"-q", "00:00:00:00:00:00", "extra"};
    QTest::newRow("option") << QStringList{"-q", "--mac", "00:00:00:00:00:00"};
}

// First the all-zero address must be refused, whether given bare or through --mac. Then the same
// line with a usable address must succeed.
void TestKzreset::bareMacLikeOption()
{
    QFETCH(QStringList, args);
    TestChild::Run r = kzreset(args);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("kzreset: 00:00:00:00:00:00 is not a valid MAC address\n"));

    // The accepted case sends a real broadcast, which needs the link that initTestCase set up.
    VZ_REQUIRE_LINK(link);
    args.replaceInStrings(QStringLiteral("00:00:00:00:00:00"), QStringLiteral("00:11:22:33:44:55"));
    // Dropping -q lets the target line be printed and compared.
    args.removeAll(QStringLiteral("-q"));
    r = kzreset(args);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(r.out, QByteArray("[kzreset] MAC(00:11:22:33:44:55)\n"));
}

void TestKzreset::failedSecondEntryStopsRun()
{
    QTcpServer first, third;
    QVERIFY(first.listen(QHostAddress::LocalHost) && third.listen(QHostAddress::LocalHost));
    // The second client points at a port with no listener, so its reset fails.
    const quint16 closed = closedPort();
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("pool.kzn")),
          stateFile(tcpClient("00:11:22:33:44:01", first.serverPort(), "one")
                    + tcpClient("00:11:22:33:44:02", closed, "two")
                    + tcpClient("00:11:22:33:44:03", third.serverPort(), "three")));
    // Target options other than a target are ignored in this mode.
    const TestChild::Run r = kzreset({"--pin=DTR", "--text=x"}, dir.path());
    // Entries run in file order and the run stops at the first failure: two target lines are
    // printed, the first listener gets its text and the third gets nothing.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out.count('\n'), 2);
    QVERIFY(r.out.contains(",two)\n"));
    QCOMPARE(r.err, QByteArray("kzreset: Cannot connect to 127.0.0.1\n"));
    QCOMPARE(received(first), QList<QByteArray>{"one\r\n"});
    QCOMPARE(received(third), QList<QByteArray>());
}

void TestKzreset::disabledClientsAndForce()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("pool.kzn")),
          stateFile(tcpClient("00:11:22:33:44:01", server.serverPort(), "off", false)));
    // With its only client disabled the file has nothing to run; -F below runs the disabled entry
    // anyway.
    TestChild::Run r = kzreset({}, dir.path());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("kzreset: No active resets found in state file.\n"));
    r = kzreset({"-F"}, dir.path());
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(received(server), QList<QByteArray>{"off\r\n"});
}

void TestKzreset::personalCopyPreferred_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("args");
    // The personal copy wins whether or not the folder name matches the project, and even when the
    // shared file is named on the command line.
    QTest::newRow("folder named like the project") << "demo" << QStringList{"-q"};
    QTest::newRow("folder of another name") << "work" << QStringList{"-q"};
    QTest::newRow("shared file named") << "work" << QStringList{"-q", "demo.kzn"};
}

void TestKzreset::personalCopyPreferred()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, args);
    QTcpServer shared, personal;
    QVERIFY(shared.listen(QHostAddress::LocalHost) && personal.listen(QHostAddress::LocalHost));
    QTemporaryDir parent;
    const QString dir = parent.filePath(folder);
    QVERIFY(QDir().mkpath(dir));
    write(dir + QStringLiteral("/demo.kzn"), stateFile(tcpClient("00:11:22:33:44:01", shared.serverPort(), "shared")));
    // Builds the copy's name from the shared path, the USER value kzreset() sets and this host's
    // name, so it matches the file kzreset looks for.
    const QString copy = Tools::personalFileName(dir + QStringLiteral("/demo.kzn"), QStringLiteral("ann"),
                                                 Tools::fileHostName());
    write(copy, stateFile(tcpClient("00:11:22:33:44:01", personal.serverPort(), "personal")));
    // Another user's copy is not ours.
    write(dir + QStringLiteral("/demo-bob-otherbox.kzn"), stateFile(QByteArray()));

    // Success means the empty decoy was not picked, since a file without clients fails with "No
    // active resets".
    const TestChild::Run r = kzreset(args, dir);
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(received(personal), QList<QByteArray>{"personal\r\n"});
    QCOMPARE(received(shared), QList<QByteArray>());
}

void TestKzreset::severalProjectsNamed()
{
    QTcpServer one, two;
    QVERIFY(one.listen(QHostAddress::LocalHost) && two.listen(QHostAddress::LocalHost));
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("one.kzn")), stateFile(tcpClient("00:11:22:33:44:01", one.serverPort(), "one")));
    write(dir.filePath(QStringLiteral("two.kzn")), stateFile(tcpClient("00:11:22:33:44:02", two.serverPort(), "two")));
    // The empty personal copy of another user stands beside two.kzn and must be left out of the
    // project list below.
    write(dir.filePath(QStringLiteral("two-bob-otherbox.kzn")), stateFile(QByteArray()));

    // The personal copy of another user is no project of its own.
    TestChild::Run r = kzreset({}, dir.path());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    // Both messages are required in full: the file list must not contain the other user's copy.
    QCOMPARE(r.err, QByteArray("kzreset: Several state files in current directory: one.kzn, two.kzn\n"
                               "kzreset: Name the one to use: kzreset <file>.kzn\n"));

    // Named, the one file is worked through.
    r = kzreset({"-q", "two.kzn"}, dir.path());
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(received(two), QList<QByteArray>{"two\r\n"});
    QCOMPARE(received(one), QList<QByteArray>());

    r = kzreset({"three.kzn"}, dir.path());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, QByteArray("kzreset: three.kzn: No such state file.\n"));
    // A named file is a target like any other.
    r = kzreset({"--device=/dev/ttyS0", "two.kzn"}, dir.path());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.err, UsageText);
}

void TestKzreset::noFileOrNoActiveEntries_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("error");

    const QByteArray none = "kzreset: No state file found in current directory.\n";
    const QByteArray inactive = "kzreset: No active resets found in state file.\n";
    // The prefix shared by the three parse-error rows below, which go on with line, column and
    // reason.
    const QByteArray head = "kzreset: Error reading pool.kzn, ";
    QTest::newRow("no file") << QStringList() << QByteArray() << none;
    QTest::newRow("no clients") << QStringList{"pool.kzn"} << stateFile("") << inactive;
    QTest::newRow("all disabled") << QStringList{"pool.kzn"} << stateFile(tcpClient("00:11:22:33:44:01", 1, "x", false))
                                  << inactive;
    // A damaged file says where and why.
    QTest::newRow("not XML") << QStringList{"pool.kzn"} << QByteArray("garbage")
                             << head + "Line 1, Column 1:\n  (Invalid) This doesn't look like a state file.\n";
    // Cutting the file to 150 bytes ends it partway through the client's line, the third line,
    // where the error is expected.
    QTest::newRow("truncated") << QStringList{"pool.kzn"} << stateFile(tcpClient("00:11:22:33:44:01", 1, "x")).left(150)
                               << head + "Line 3, Column 45:\n  Premature end of document.\n";
    QTest::newRow("unknown reset mode")
        << QStringList{"pool.kzn"} << stateFile("<Client MAC=\"00:11:22:33:44:01\"><Reset Mode=\"Modem\"/></Client>\n")
        << head + "Line 3, Column 53:\n  (<Reset>) Reset mode Modem not valid\n";
    // A MAC attribute that is not an address is reported as missing.
    QTest::newRow("bad MAC") << QStringList{"pool.kzn"} << stateFile("<Client MAC=\"x\"/>")
                             << head + "Line 3, Column 17:\n  (<Client>) Client element misses MAC address\n";
}

void TestKzreset::noFileOrNoActiveEntries()
{
    QFETCH(QStringList, files);
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, error);
    QTemporaryDir dir;
    for (const QString &f : files)
        write(dir.filePath(f), content);
    // Each row runs with no arguments, so kzreset searches the folder on its own.
    const TestChild::Run r = kzreset({}, dir.path());
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err, error);
}

void TestKzreset::stateFileNotReadable_data()
{
    QTest::addColumn<QString>("odd");      // the file that is no readable state file
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("error");

    // Personal copy name for the USER value kzreset() sets and this host, built by hand to match
    // the program's pattern.
    const QString personal = QStringLiteral("demo-ann-") + Tools::fileHostName() + QStringLiteral(".kzn");
    const QByteArray pipe = "kzreset: demo.kzn: not a regular file.\n";
    QTest::newRow("pipe found in the folder") << "demo.kzn" << "pipe" << QStringList() << pipe;
    QTest::newRow("pipe named") << "demo.kzn" << "pipe" << QStringList{"demo.kzn"} << pipe;
    QTest::newRow("personal copy a pipe") << personal << "pipe" << QStringList()
                                          << "kzreset: " + personal.toLocal8Bit() + ": not a regular file.\n";
    QTest::newRow("oversized") << "demo.kzn" << "large" << QStringList()
                               << QByteArray("kzreset: demo.kzn: larger than 16MB.\n");
}

// A pipe named like a state file is refused at once, not waited on; an
// oversized file is refused before it is read. Neither falls back to
// another file.
void TestKzreset::stateFileNotReadable()
{
    QFETCH(QString, odd);
    QFETCH(QString, kind);
    QFETCH(QStringList, args);
    QFETCH(QByteArray, error);
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    QTemporaryDir parent;
    const QString dir = parent.filePath(QStringLiteral("demo"));
    QVERIFY(QDir().mkpath(dir));
    const QString path = dir + QLatin1Char('/') + odd;
    // When the odd file is the personal copy, a valid shared file stands beside it, so a fallback
    // would show up as a connection to the listener.
    if (odd != QLatin1String("demo.kzn"))
        write(dir + QStringLiteral("/demo.kzn"),
              stateFile(tcpClient("00:11:22:33:44:01", listener.serverPort(), "shared")));
    if (kind == QLatin1String("pipe")) {
        VZ_SPECIAL_FILE(path, SpecialFiles::Pipe);
    } else {
        write(path, stateFile(tcpClient("00:11:22:33:44:01", listener.serverPort(), "large")));
        // The file keeps valid content but grows to 16 MiB plus one byte (16777217), just over the
        // limit in the message, so only its size can cause the refusal.
        VZ_SPECIAL_FILE(path, SpecialFiles::Oversized, (16 << 20) + 1);
    }

    const TestChild::Run r = kzreset(args, dir);
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(r.err, error);
    // No connection means no other file was used in place of the odd one.
    QCOMPARE(received(listener), QList<QByteArray>());
}

void TestKzreset::serialNeedsTerminal_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("plain file") << "file";
    QTest::newRow("named pipe") << "fifo";
    QTest::newRow("character device, no terminal") << "null";
}

void TestKzreset::serialNeedsTerminal()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("port"));
    if (kind == QLatin1String("file"))
        write(path, "not a port");
    else if (kind == QLatin1String("fifo"))
        VZ_SPECIAL_FILE(path, SpecialFiles::Pipe);
    else
        VZ_PRIVATE_DEVICE(path, TestDevices::Null);
    // The target line is printed before the device is checked, so it shows up even though the run
    // fails.
    TestChild::Run r = kzreset({"--device=" + path});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(r.out, "[kzreset] Serial(" + path.toLocal8Bit() + ",RTS)\n");
    QCOMPARE(r.err, "kzreset: Serial: " + path.toLocal8Bit() + " is not a terminal device\n");
    // The plain file must come through unchanged.
    if (kind == QLatin1String("file"))
        QCOMPARE(TestFiles::readAll(path), QByteArray("not a port"));

    // A terminal is reset.
    PtyPair pty;
    QVERIFY(pty.isValid());
    // The pin name is accepted in lower case and echoed as given.
    r = kzreset({"--device=" + pty.slavePath, "--pin=dtr"});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QCOMPARE(r.out, "[kzreset] Serial(" + pty.slavePath.toLocal8Bit() + ",dtr)\n");
}

void TestKzreset::randomRepeatsUntilFailure()
{
    // Kept on the heap so the listener can be destroyed while kzreset is still running.
    auto *server = new QTcpServer;
    QVERIFY(server->listen(QHostAddress::LocalHost));
    const QString port = QString::number(server->serverPort());
    QProcess p;
    // The range 1-1 makes every pause exactly one second, so the output below has a fixed form.
    p.start(Program, {"--random=1-1", "--host=127.0.0.1", "--port=" + port, "--text=hit"});
    QVERIFY(p.waitForStarted(5000));
    // The first pass reaches the listener; then the listener goes away and
    // the second pass, a second later, fails and ends the loop.
    QVERIFY(server->waitForNewConnection(10000));
    // Closing the listener right after the first connection makes the second pass fail.
    delete server;
    QVERIFY(p.waitForFinished(15000));
    QCOMPARE(p.exitCode(), 1);
    // One pass, the pause notice, then the second pass that fails and ends the run with exit code
    // 1.
    QCOMPARE(p.readAllStandardOutput(), "[kzreset] TCP(127.0.0.1:" + port.toLatin1() + ",hit)\nNext hit in 1s\n"
                                        "[kzreset] TCP(127.0.0.1:" + port.toLatin1() + ",hit)\n");
    QCOMPARE(p.readAllStandardError(), QByteArray("kzreset: Cannot connect to 127.0.0.1\n"));
}

void TestKzreset::namesAsBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("folder"); // where kzreset runs
    QTest::addColumn<QString>("locale");    // LC_ALL; empty: the test's own
    QTest::addColumn<QByteArray>("err");    // %ROOT: the folder above
    QTest::addColumn<QList<QByteArray>>("lines"); // what the listener receives

    // Each row names something that does not exist under that exact name, except the UTF-8 row,
    // whose file is sent to the listener.
    const QByteArray refused = ": this name is not valid UTF-8 and cannot be used\n";
    // Beside each name stands a decoy under the name Qt would make of it.
    QTest::newRow("serial device") << QList<QByteArray>{"--device", "t\xff"} << QByteArray("p") << QString()
                                   << "kzreset: t\\xFF" + refused << QList<QByteArray>();
    QTest::newRow("state file") << QList<QByteArray>{"-q", "s\xff.kzn"} << QByteArray("p") << QString()
                                << "kzreset: s\\xFF.kzn" + refused << QList<QByteArray>();
    QTest::newRow("state file, C locale") << QList<QByteArray>{"s\xff.kzn"} << QByteArray("p") << "C"
                                          << "kzreset: s\\xFF.kzn" + refused << QList<QByteArray>();
    // The working folder itself has an invalid name, so the error shows its full path; %ROOT is
    // replaced in namesAsBytes.
    QTest::newRow("current folder") << QList<QByteArray>{"-q"} << QByteArray("w\xff") << QString()
                                    << "kzreset: %ROOT/w\\xFF" + refused << QList<QByteArray>();
    QTest::newRow("UTF-8 name") << QList<QByteArray>{"-q", "\xc3\xb6.kzn"} << QByteArray("p") << QString()
                                << QByteArray() << QList<QByteArray>{"\xc3\xb6\r\n"};
}

// A file name that is no text in the locale's encoding is refused before
// anything is opened or sent: Qt would turn it into another name.
void TestKzreset::namesAsBytes()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, folder);
    QFETCH(QString, locale);
    QFETCH(QByteArray, err);
    QFETCH(QList<QByteArray>, lines);

    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    BytesFolder parent;
    // BytesFolder makes names from raw bytes, so names that are not valid UTF-8 can exist on disk.
    QVERIFY(parent.isValid() && parent.makeFolder("p") && parent.makeFolder("w\xff"));
    const auto client = [&listener](const QByteArray &text) {
        return stateFile(tcpClient("00:11:22:33:44:01", listener.serverPort(), text));
    };
    // Only decoys exist under the converted names, with "decoy" or plain-file content, so a run
    // that opened one would connect or fail visibly.
    parent.write("p/t\xef\xbf\xbd", "not a port");
    parent.write("p/s\xff.kzn", client("named"));
    parent.write("p/s\xef\xbf\xbd.kzn", client("decoy"));
    parent.write("p/\xc3\xb6.kzn", client("\xc3\xb6"));
    parent.write("w\xff/pool.kzn", client("folder"));

    // The folder path is encoded back to bytes, both to build the working folder and to fill in
    // %ROOT.
    const QByteArray root = QFile::encodeName(parent.path());
    TestChild::Options options;
    // Given as bytes so that the invalid folder name reaches the child unchanged.
    options.workingDirectoryBytes = root + '/' + folder;
    options.environment.insert(QStringLiteral("USER"), QStringLiteral("ann"));
    const TestChild::Run r = parent.run(Program, args, locale, options);
    QCOMPARE(r.err, err.replace("%ROOT", root));
    // A row fails exactly when it expects an error message.
    QCOMPARE(r.exitCode, err.isEmpty() ? 0 : 1);
    // Stdout stays empty in every row: the refused names stop the run before the target line, and
    // the UTF-8 row is quiet through -q.
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(received(listener), lines);
}

VZ_NETNS_TEST_MAIN(TestKzreset)
#include "tst_kzreset.moc"
