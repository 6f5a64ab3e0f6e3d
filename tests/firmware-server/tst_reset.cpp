// The three reset methods. The program runs in a network namespace of its
// own: TCP against listeners on loopback and on a link address, the MAC
// reset against a receiver on the DISCOVER port, the serial reset on a
// pseudo-terminal with its line requests watched through the seam.
#include "constants.h"
#include "crc8.h"
#include "discovery_packet.h"
#include "netns.h"
#include "private_device.h"
#include "reset.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QtTest>

#include <fcntl.h>
#include <netdb.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace {

ResetSpec spec(int mode, const QString &location, const QString &pin = QString(),
               const QString &source = QString())
{
    ResetSpec s;
    s.mode = mode;
    s.location = location;
    s.pin = pin;
    s.source = source;
    return s;
}

// What the seam saw of one serial reset.
QStringList serialCalls;

// Stands in for the modem-control ioctl. A TIOCMGET call reports only TIOCM_CTS as set, so the
// tests can see whether a reset keeps bits it did not touch. Any other request is logged as "set"
// with its bits in hex. Returning 0 makes every call succeed, so the whole pulse always runs.
int recordModemControl(int, unsigned long request, int *bits)
{
    if (request == TIOCMGET) {
        serialCalls << QStringLiteral("get");
        *bits = TIOCM_CTS; // a bit of the port's own that must survive
    } else {
        serialCalls << QStringLiteral("set %1").arg(*bits, 0, 16);
    }
    return 0;
}

// Logs the pause instead of sleeping, so the serial tests see the requested length without waiting
// for it.
void recordPause(int ms)
{
    serialCalls << QStringLiteral("pause %1").arg(ms);
}

// The table handed to setSerialIo: modem control first, then pause, as ResetSpec::SerialIo lays
// them out.
const ResetSpec::SerialIo recordingIo = {recordModemControl, recordPause};

// A second table, for a test that swaps the seam while a reset runs on
// another thread: its first pause waits until the test has swapped.
QSemaphore inFirstPause;
// Released by the test once it has swapped the seam. The held pause blocks on it, so the worker
// cannot make another seam call before the swap.
QSemaphore swapped;

// Logs a "held " entry before delegating, so the log shows which table served each modem-control
// call.
int heldModemControl(int fd, unsigned long request, int *bits)
{
    serialCalls << QStringLiteral("held ");
    return recordModemControl(fd, request, bits);
}

// Each seam call adds two entries, so the first pause ends with six: held/get, held/set,
// held/pause 100. Only then does it signal the test and wait. The second pause ends with ten
// entries and runs straight through.
void heldPause(int ms)
{
    serialCalls << QStringLiteral("held ");
    recordPause(ms);
    if (serialCalls.size() == 6) {
        inFirstPause.release();
        swapped.acquire();
    }
}

// Table used by serialSeamSwappedWhileRunning only.
const ResetSpec::SerialIo heldIo = {heldModemControl, heldPause};

// Accepts one connection and reads until the peer closes.
QByteArray receiveLine(QTcpServer &server)
{
    // After 5 s without a connection, a marker comes back in place of data, so the QCOMPARE prints
    // a readable mismatch.
    if (!server.waitForNewConnection(5000))
        return QByteArray("<no connection>");
    QTcpSocket *peer = server.nextPendingConnection();
    QByteArray data;
    QElapsedTimer t;
    t.start();
    // Reads in 200 ms steps until the peer disconnects or 5 s pass. The short waits let the state
    // check run often, so the loop ends soon after the close.
    while (peer->state() == QAbstractSocket::ConnectedState && t.elapsed() < 5000) {
        peer->waitForReadyRead(200);
        data += peer->readAll();
    }
    // Picks up bytes that arrived together with the close and were not read inside the loop.
    data += peer->readAll();
    delete peer;
    return data;
}

} // namespace

class TestReset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void dump_data();
    void dump();
    void undefinedModeAndErrorReset();

    void tcpLines_data();
    void tcpLines();
    void tcpTooLongLineSendsNothing();
    void tcpClosedPortAndEmptyHost();
    void tcpDefaultPort();
    void tcpUnansweredConnectIsBounded();

    void macFrame_data();
    void macFrame();
    void macFailures_data();
    void macFailures();
    void macSendFailure();

    void serialPulse_data();
    void serialPulse();
    void serialFailures_data();
    void serialFailures();
    void serialSeamSwappedWhileRunning();

private:
    bool link = false;
};

void TestReset::initTestCase()
{
    // These names pick the store that a default-constructed QSettings opens. macFrame writes its
    // vendor prefix there.
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    // glibc's AI_ADDRCONFIG does not count loopback: the namespace gets a
    // link with an address and a default route, so that the limited
    // broadcast is routable too.
    if (TestNet::isolated())
        link = TestNet::ip(QStringLiteral("link add v0 type veth peer name v1"))
            && TestNet::ip(QStringLiteral("addr add 192.0.2.1/24 dev v0"))
            && TestNet::ip(QStringLiteral("link set v0 up")) && TestNet::ip(QStringLiteral("link set v1 up"))
            && TestNet::ip(QStringLiteral("route add default via 192.0.2.254 dev v0"));
}

// Rows show the dump format: the mode name, then location and pin joined by a comma in
// parentheses. An empty part is dropped, and the parentheses go when both parts are empty. A mode
// with no name prints as its number, as for -1 and 7.
void TestReset::dump_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("text");

    QTest::newRow("serial") << 0 << "/dev/ttyUSB0" << "RTS" << "Serial(/dev/ttyUSB0,RTS)";
    QTest::newRow("mac") << 1 << "00:11:22:33:44:55" << "" << "MAC(00:11:22:33:44:55)";
    QTest::newRow("tcp") << 2 << "192.0.2.7:23456" << "RTS=1 PAUSE=10 RTS=0"
                         << "TCP(192.0.2.7:23456,RTS=1 PAUSE=10 RTS=0)";
    QTest::newRow("pin only") << 2 << "" << "x" << "TCP(x)";
    QTest::newRow("empty") << 1 << "" << "" << "MAC";
    QTest::newRow("none") << -1 << "" << "" << "-1";
    QTest::newRow("unknown mode") << 7 << "a" << "" << "7(a)";
}

void TestReset::dump()
{
    QFETCH(int, mode);
    QFETCH(QString, location);
    QFETCH(QString, pin);
    QFETCH(QString, text);
    // A source and a stale error are set so the comparison shows that neither appears in the
    // dumped text.
    ResetSpec s = spec(mode, location, pin, QStringLiteral("192.0.2.1"));
    s.error = QStringLiteral("old");
    QCOMPARE(s.dump(), text);
}

void TestReset::undefinedModeAndErrorReset()
{
    // A default ResetSpec has mode -1, and resetTarget fails with an error that names the mode.
    const ResetSpec none;
    QCOMPARE(none.mode, -1);
    QVERIFY(!none.resetTarget());
    QCOMPARE(none.error, QStringLiteral("Reset mode -1 undefined"));

    // With the recording seam in place, the DTR run below reaches no real ioctl on the
    // pseudo-terminal.
    ResetSpec::setSerialIo(&recordingIo);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const ResetSpec s = spec(ResetSpec::Serial, QString::fromLatin1(ptsname(master)), QStringLiteral("CTS"));
    QVERIFY(!s.resetTarget());
    QVERIFY(!s.error.isEmpty());
    // The same object fails with CTS, then succeeds with DTR, and its error comes back empty. A
    // successful run clears an earlier error. resetTarget works on a const object yet still writes
    // error.
    const_cast<ResetSpec &>(s).pin = QStringLiteral("DTR");
    QVERIFY(s.resetTarget());
    QVERIFY(s.error.isEmpty());
    ::close(master);
    ResetSpec::setSerialIo(nullptr);
}

// RTS and DTR in any case expand to "<pin>=1 PAUSE=10 <pin>=0", keeping the case given. Other text
// is sent as it stands. Each line gets CRLF, so 125 characters make 127 bytes, the largest line
// accepted.
void TestReset::tcpLines_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("rts lower case") << "rts" << QByteArray("rts=1 PAUSE=10 rts=0\r\n");
    QTest::newRow("DTR") << "DTR" << QByteArray("DTR=1 PAUSE=10 DTR=0\r\n");
    QTest::newRow("plain text") << "reboot now" << QByteArray("reboot now\r\n");
    QTest::newRow("125 bytes fit") << QString(125, QLatin1Char('a')) << QByteArray(125, 'a') + "\r\n";
}

void TestReset::tcpLines()
{
    QFETCH(QString, pin);
    QFETCH(QByteArray, line);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    // A third part of the location is ignored.
    const ResetSpec s = spec(ResetSpec::TCP, QStringLiteral("127.0.0.1:%1:junk").arg(server.serverPort()), pin);
    QVERIFY2(s.resetTarget(), qPrintable(s.error));
    QCOMPARE(receiveLine(server), line);
}

// 126 characters plus CRLF make 128 bytes, one over the limit. The check comes before any connect,
// so the server sees no connection within 300 ms.
void TestReset::tcpTooLongLineSendsNothing()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const ResetSpec s = spec(ResetSpec::TCP, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()),
                             QString(126, QLatin1Char('a')));
    QVERIFY(!s.resetTarget());
    QCOMPARE(s.error, QStringLiteral("TCP: The text line is too long (128 bytes with its line end, at most 127)"));
    QVERIFY(!server.waitForNewConnection(300));
}

void TestReset::tcpClosedPortAndEmptyHost()
{
    // The port comes from a listener that is destroyed at the end of the block, so nothing listens
    // there any more and the connect is refused.
    quint16 port;
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        port = server.serverPort();
    }
    const ResetSpec closed = spec(ResetSpec::TCP, QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("RTS"));
    QVERIFY(!closed.resetTarget());
    QCOMPARE(closed.error, QStringLiteral("Cannot connect to 127.0.0.1"));

    // No name service is asked for an empty host: the resolver turns the
    // name down itself (a name service that was asked and failed would
    // say so otherwise).
    const ResetSpec empty = spec(ResetSpec::TCP, QString(), QStringLiteral("RTS"));
    QVERIFY(!empty.resetTarget());
    // The expected text carries the resolver's own message for EAI_NONAME after "Cannot locate
    // host " and the empty name.
    QCOMPARE(empty.error, QStringLiteral("Cannot locate host : ") + QString::fromLocal8Bit(::gai_strerror(EAI_NONAME)));
}

// The location has no port, so the reset must fall back to 23456, where the server listens on the
// link address.
void TestReset::tcpDefaultPort()
{
    VZ_REQUIRE_LINK(link);
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("192.0.2.1")), 23456));
    const ResetSpec s = spec(ResetSpec::TCP, QStringLiteral("192.0.2.1"), QStringLiteral("RTS"));
    QVERIFY2(s.resetTarget(), qPrintable(s.error));
    QCOMPARE(receiveLine(server), QByteArray("RTS=1 PAUSE=10 RTS=0\r\n"));
}

void TestReset::tcpUnansweredConnectIsBounded()
{
    VZ_REQUIRE_LINK(link);
    // The peer's frames leave through the veth pair and are dropped at its
    // other end: nothing ever answers the connection attempt.
    QVERIFY(TestNet::ip(QStringLiteral("neigh replace 192.0.2.77 lladdr 02:00:00:00:00:77 dev v0 nud permanent")));
    QElapsedTimer t;
    t.start();
    const ResetSpec s = spec(ResetSpec::TCP, QStringLiteral("192.0.2.77:23456"), QStringLiteral("RTS"));
    QVERIFY(!s.resetTarget());
    const qint64 ms = t.elapsed();
    QCOMPARE(s.error, QStringLiteral("Cannot connect to 192.0.2.77"));
    // Its own limit ended the attempt, not the kernel's (about two minutes).
    QVERIFY2(ms >= ResetSpec::TcpConnectTimeoutMs - 100 && ms < 60000, qPrintable(QString::number(ms)));
}

// Colon and dash separators both parse. A location with only three groups takes its top three
// bytes from the vendor prefix that macFrame stores in the settings. A source address must show up
// as the datagram's sender.
void TestReset::macFrame_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("mac");

    QTest::newRow("full") << "00:11:22:33:44:55" << "" << QByteArray::fromHex("001122334455");
    QTest::newRow("dashes") << "00-11-22-33-44-55" << "" << QByteArray::fromHex("001122334455");
    QTest::newRow("low three bytes get the vendor prefix") << "33:44:55" << ""
                                                           << QByteArray::fromHex("0A0B0C334455");
    QTest::newRow("from a source address") << "00:11:22:33:44:55" << "192.0.2.1"
                                           << QByteArray::fromHex("001122334455");
}

void TestReset::macFrame()
{
    VZ_REQUIRE_LINK(link);
    QFETCH(QString, location);
    QFETCH(QString, source);
    QFETCH(QByteArray, mac);
    // Set before each row and removed at the end, so the prefix does not stay in the settings
    // store after the test.
    QSettings().setValue(QLatin1String(Vz::MacVendorPrefixKey), QStringLiteral("0A:0B:0C"));

    QUdpSocket receiver;
    QVERIFY(receiver.bind(QHostAddress::AnyIPv4, 65533));
    const ResetSpec s = spec(ResetSpec::MAC, location, QString(), source);
    QVERIFY2(s.resetTarget(), qPrintable(s.error));
    QTRY_VERIFY_WITH_TIMEOUT(receiver.hasPendingDatagrams(), 5000);
    // The buffer is larger than the 21-byte frame, so a longer datagram would show up in the size
    // check instead of being cut to fit.
    QByteArray frame(64, '\0');
    QHostAddress from;
    frame.resize(int(receiver.readDatagram(frame.data(), frame.size(), &from)));

    // "DISCOVER" (8 bytes), the 6 header bytes and the 6-byte MAC make 20 bytes. A CRC-8 over
    // those 20, seeded with 0xFF, is the 21st.
    QByteArray expected = QByteArray("DISCOVER") + QByteArray::fromHex("0000" "0008" "1500") + mac;
    expected.append(char(crc8_buf(expected.constData(), unsigned(expected.size()), 0xFF)));
    QCOMPARE(frame.size(), 21);
    QCOMPARE(frame.toHex(), expected.toHex());
    if (!source.isEmpty())
        QCOMPARE(from.toString(), source);
    QSettings().remove(QLatin1String(Vz::MacVendorPrefixKey));
}

void TestReset::macFailures_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("error");

    QTest::newRow("all zero") << "00:00:00:00:00:00" << "" << "00:00:00:00:00:00 is not a valid MAC address";
    QTest::newRow("no mac") << "gateway" << "" << "gateway is not a valid MAC address";
    QTest::newRow("seven groups") << "1:2:3:4:5:6:7" << "" << "1:2:3:4:5:6:7 is not a valid MAC address";
    QTest::newRow("not a source") << "00:11:22:33:44:55" << "dev-box" << "Invalid source address 'dev-box'";
    QTest::newRow("not local") << "00:11:22:33:44:55" << "192.0.2.99" << "bind: Cannot assign requested address";
}

void TestReset::macFailures()
{
    QFETCH(QString, location);
    QFETCH(QString, source);
    QFETCH(QString, error);
    const ResetSpec s = spec(ResetSpec::MAC, location, QString(), source);
    QVERIFY(!s.resetTarget());
    QCOMPARE(s.error, error);
}

void TestReset::macSendFailure()
{
    VZ_REQUIRE_LINK(link);
    // Without a route the limited broadcast cannot go out.
    QVERIFY(TestNet::ip(QStringLiteral("route del default")));
    QVERIFY(TestNet::ip(QStringLiteral("link set v0 down")));
    // The route and the link are restored before the checks, so a failing check cannot leave the
    // namespace without them for the tests that follow.
    const ResetSpec s = spec(ResetSpec::MAC, QStringLiteral("00:11:22:33:44:55"));
    const bool ok = s.resetTarget();
    QVERIFY(TestNet::ip(QStringLiteral("link set v0 up")));
    QVERIFY(TestNet::ip(QStringLiteral("route add default via 192.0.2.254 dev v0")));
    QVERIFY(!ok);
    QCOMPARE(s.error, QStringLiteral("sendto: Network is unreachable"));
}

void TestReset::serialPulse_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<int>("bit");
    QTest::newRow("RTS") << "RTS" << int(TIOCM_RTS);
    // Pin names match in any case.
    QTest::newRow("dtr in lower case") << "dtr" << int(TIOCM_DTR);
}

void TestReset::serialPulse()
{
    QFETCH(QString, pin);
    QFETCH(int, bit);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const QString device = QString::fromLatin1(ptsname(master));

    serialCalls.clear();
    ResetSpec::setSerialIo(&recordingIo);
    const ResetSpec s = spec(ResetSpec::Serial, device, pin);
    const bool ok = s.resetTarget();
    // The seam and the pseudo-terminal are released before any check, so a failure cannot leave
    // the recording table installed for later tests.
    ResetSpec::setSerialIo(nullptr);
    ::close(master);

    QVERIFY2(ok, qPrintable(s.error));
    // The port's bits are read once. The pin bit is then raised on top of CTS, held for 100 ms,
    // and cleared with CTS kept, followed by a second 100 ms pause.
    const QStringList expected = {QStringLiteral("get"), QStringLiteral("set %1").arg(TIOCM_CTS | bit, 0, 16),
                                  QStringLiteral("pause 100"), QStringLiteral("set %1").arg(TIOCM_CTS, 0, 16),
                                  QStringLiteral("pause 100")};
    QCOMPARE(serialCalls, expected);
}

void TestReset::serialFailures_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("error");
    // An empty pin is rejected like an unknown one, with the empty name quoted. A file that opens
    // but is not a terminal fails with its path in the message.
    QTest::newRow("missing device") << "/dev/vz-no-such-port" << "RTS" << "Serial: Cannot open /dev/vz-no-such-port";
    // "null": a null device of the test's own.
    QTest::newRow("unsupported pin") << "null" << "CTS" << "Serial: A \"CTS\" pin is not supported";
    QTest::newRow("no pin") << "null" << "" << "Serial: A \"\" pin is not supported";
    QTest::newRow("no terminal") << "null" << "DTR" << "Serial: null is not a terminal device";
}

void TestReset::serialFailures()
{
    QFETCH(QString, location);
    QFETCH(QString, pin);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Each "null" row gets its own device file in the temporary directory. Only messages that
    // contain " null " with spaces around it are rewritten to the real path.
    if (location == QLatin1String("null")) {
        location = dir.filePath(location);
        VZ_PRIVATE_DEVICE(location, TestDevices::Null);
        error.replace(QStringLiteral(" null "), QLatin1Char(' ') + location + QLatin1Char(' '));
    }
    serialCalls.clear();
    ResetSpec::setSerialIo(&recordingIo);
    const ResetSpec s = spec(ResetSpec::Serial, location, pin);
    QVERIFY(!s.resetTarget());
    ResetSpec::setSerialIo(nullptr);
    QCOMPARE(s.error, error);
    // On every failure row, nothing reaches the seam, not even the TIOCMGET read.
    QVERIFY(serialCalls.isEmpty());
}

// A test may swap the seam while a reset runs on another thread: the run
// keeps the table it started with, whole.
void TestReset::serialSeamSwappedWhileRunning()
{
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    QVERIFY(master >= 0);
    // The guard closes the master on every exit, including a QVERIFY that returns early.
    const auto closeMaster = qScopeGuard([master] { ::close(master); });
    QVERIFY(grantpt(master) == 0 && unlockpt(master) == 0);
    const ResetSpec s = spec(ResetSpec::Serial, QString::fromLatin1(ptsname(master)), QStringLiteral("RTS"));

    serialCalls.clear();
    ResetSpec::setSerialIo(&heldIo);
    bool ok = false;
    std::thread worker([&] { ok = s.resetTarget(); });
    // Waits at most 10 s for the worker's first pause. The swap and the release still follow, so
    // the worker can finish and join returns either way.
    const bool paused = inFirstPause.tryAcquire(1, 10000);
    // The new table goes in while the worker is blocked inside its first pause. Any call the run
    // then made through the seam as it stands would be logged without "held ".
    ResetSpec::setSerialIo(&recordingIo);
    swapped.release();
    worker.join();
    ResetSpec::setSerialIo(nullptr);

    QVERIFY(paused);
    QVERIFY2(ok, qPrintable(s.error));
    // Every call went through the table the run started with.
    QStringList expected;
    // Every expected call, including the ones after the swap, is preceded by a "held " entry.
    for (const QString &call : {QStringLiteral("get"), QStringLiteral("set %1").arg(TIOCM_CTS | TIOCM_RTS, 0, 16),
                                QStringLiteral("pause 100"), QStringLiteral("set %1").arg(TIOCM_CTS, 0, 16),
                                QStringLiteral("pause 100")})
        expected << QStringLiteral("held ") << call;
    QCOMPARE(serialCalls, expected);
}

VZ_NETNS_TEST_MAIN(TestReset)
#include "tst_reset.moc"
