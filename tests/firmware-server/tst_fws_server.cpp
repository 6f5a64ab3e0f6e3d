// The firmware server with its sends captured, in a network namespace of
// its own: start and stop, resets, the dispatcher, the reaction to enable
// switches and what reaches the services only through the server (its
// socket's lines, its own frames). The services themselves are tested on a
// fake host (tst_fws_*_service, tst_fws_syslog_receiver).
#include "fws_reset_runner.h"
#include "netns.h"
#include "server_fixture.h"

#include <QScopeGuard>
#include <QSettings>
#include <QTcpServer>
#include <QThread>
#include <QTranslator>
#include <QUdpSocket>
#include <QtTest>

#include <atomic>
#include <netdb.h>

using namespace Fixture;

class TestFWSServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startStopLines();
    void failedStart();
    void resets();
    void resetsRunAside();
    void resetWorkersBounded();
    void resetFailureLines_data();
    void resetFailureLines();
    void destroyedWhileResetRuns();

    void dispatch_data();
    void dispatch();
    void syslogFromAnyPort_data();
    void syslogFromAnyPort();
    void discoveryFromDevicePortOnly();
    void unservedSubnetLines();
    void ownFrames();

    void poolSwitchedOffMidTransfer();
    void addressRequestEndsBootTransfer();
    void transferTimersReachTheServices();

private:
    void startServer();

    ServerFixture *fx = nullptr;
    QSignalSpy *byIp = nullptr;
    QSignalSpy *byMac = nullptr;
    QSignalSpy *plain = nullptr;
};

void TestFWSServer::initTestCase()
{
    VZ_REQUIRE_NAMESPACE();
    // A link with an address, so that name lookups of the TCP reset see an
    // address family configured (loopback does not count).
    QVERIFY(TestNet::ip(QStringLiteral("link add v0 type veth peer name v1")));
    QVERIFY(TestNet::ip(QStringLiteral("addr add 192.0.2.1/25 dev v0")));
    QVERIFY(TestNet::ip(QStringLiteral("link set v0 up")));
    QVERIFY(TestNet::ip(QStringLiteral("link set v1 up")));
}

void TestFWSServer::init()
{
    QSettings().clear(); // every test starts from the default settings
    fx = new ServerFixture;
    byIp = new QSignalSpy(&fx->server, qOverload<IPv4, QString, bool>(&FWSServer::message));
    byMac = new QSignalSpy(&fx->server, qOverload<Mac, QString, bool>(&FWSServer::message));
    plain = new QSignalSpy(&fx->server, qOverload<QString>(&FWSServer::message));
}

void TestFWSServer::cleanup()
{
    delete byIp;
    delete byMac;
    delete plain;
    delete fx;
}

void TestFWSServer::startServer()
{
    fx->server.start();
    QVERIFY(fx->server.isRunning());
    plain->clear();
}

void TestFWSServer::startStopLines()
{
    fx->server.start();
    QCOMPARE(texts(*plain, 0), (QStringList{"[Socket] Listening to UDP:65533",
                                            "[FWS] Firmware Server started on Any:65533."}));
    fx->server.start(); // running: nothing
    QCOMPARE(plain->count(), 2);
    plain->clear();
    // New settings always pass through stopped.
    fx->server.setConfig(fx->server.model()->state()->config);
    QCOMPARE(texts(*plain, 0), (QStringList{"[FWS] Firmware Server stopped", "[Socket] Listening to UDP:65533",
                                            "[FWS] Firmware Server started on Any:65533."}));
    plain->clear();
    FWSConfig off = fx->server.model()->state()->config;
    off.enabled = false;
    fx->server.setConfig(off);
    QCOMPARE(texts(*plain, 0), (QStringList{"[FWS] Firmware Server stopped",
                                            "[FWS] \x1b[33mFirmware Server is disabled.\x1b[0m"}));
    QVERIFY(!fx->server.isRunning());
    plain->clear();
    fx->server.stop();
    QCOMPARE(plain->count(), 0);
}

void TestFWSServer::failedStart()
{
    QUdpSocket holder;
    QVERIFY(holder.bind(QHostAddress(QHostAddress::AnyIPv4), FWSServer::Port, QAbstractSocket::DontShareAddress));
    fx->server.start();
    QVERIFY(!fx->server.isRunning());
    const QStringList lines = texts(*plain, 0);
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[0].startsWith("[Socket] \x1b[33mUDP 65533: "));
    QVERIFY(lines[1].startsWith("[FWS] \x1b[33mUDP 65533: ") && lines[1].endsWith("trying unshared)\x1b[0m"));
    QVERIFY(lines[2].startsWith("[Socket] \x1b[31mUDP 65533: "));
    QVERIFY(lines[3].startsWith("[FWS] \x1b[31mUDP 65533: "));
    QCOMPARE(lines[4], QStringLiteral("[FWS] \x1b[31mFirmware Server failed to start.\x1b[0m"));
}

void TestFWSServer::resets()
{
    // Stopped: the line, nothing sent.
    fx->server.resetClient(fx->device);
    QCOMPARE(texts(*byMac, 1), QStringList{"[FWS] Reset MAC(02:00:00:00:00:01)"});
    QCOMPARE(byMac->at(0).at(2).toBool(), false);
    QCOMPARE(fx->sent.size(), 0);

    startServer();
    fx->server.resetClient(fx->device);
    QCOMPARE(fx->sent.size(), 1);
    QVERIFY(fx->sent[0].broadcast);
    QCOMPARE(fx->sent[0].label, QStringLiteral("DISCOVER"));
    QCOMPARE(fx->sent[0].data.size(), 21);
    QCOMPARE(fx->sent[0].data.left(20), QByteArray("DISCOVER") + be16(0) + be16(8) + be16(0x1500) + macBytes(ServerFixture::Device));

    // Two entries, TCP first: both, in order; a failure is a warning.
    quint16 closed;
    {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost);
        closed = s.serverPort();
    }
    ResetSpec tcp;
    tcp.mode = ResetSpec::TCP;
    tcp.location = QStringLiteral("127.0.0.1:%1").arg(closed);
    tcp.pin = QStringLiteral("RTS");
    ResetSpec mac;
    mac.mode = ResetSpec::MAC;
    mac.location = QStringLiteral("02:00:00:00:00:09");
    fx->device->resets = {tcp, mac};
    fx->sent.clear();
    byMac->clear();
    fx->server.resetClient(fx->device);
    // The TCP entry runs on a worker; the MAC entry waits for it.
    QCOMPARE(texts(*plain, 0), QStringList{"[FWS] Reset TCP(127.0.0.1:" + QString::number(closed) + ",RTS)"});
    QTRY_COMPARE_WITH_TIMEOUT(texts(*plain, 0),
                              (QStringList{"[FWS] Reset TCP(127.0.0.1:" + QString::number(closed) + ",RTS)",
                                           "[FWS] \x1b[33mCannot connect to 127.0.0.1\x1b[0m"}),
                              20000);
    QTRY_COMPARE_WITH_TIMEOUT(texts(*byMac, 1), QStringList{"[FWS] Reset MAC(02:00:00:00:00:09)"}, 10000);
    QCOMPARE(fx->sent.size(), 1);
    fx->server.resetClient(nullptr);
}

namespace {

// A TCP reset of a host that never answers: its connect waits until it
// times out.
ResetSpec hangingReset()
{
    ResetSpec spec;
    spec.mode = ResetSpec::TCP;
    spec.location = QStringLiteral("192.0.2.177");
    spec.pin = QStringLiteral("reboot");
    return spec;
}

bool haveSilentHost()
{
    return TestNet::silentHost(QStringLiteral("192.0.2.129/25"), QStringLiteral("192.0.2.177"));
}

} // namespace

// A reset that waits runs aside: the call returns at once, the device's
// next entry waits for it, and another device's reset does not.
void TestFWSServer::resetsRunAside()
{
    VZ_REQUIRE_LINK(haveSilentHost());
    startServer();
    ResetSpec after;
    after.mode = ResetSpec::MAC;
    after.location = QStringLiteral("02:00:00:00:00:09");
    fx->device->resets = {hangingReset(), after};
    FWSClientItem *other = addDevice(fx->pool, 0x020000000002);
    fx->server.resetClient(fx->device);
    fx->server.resetClient(other);
    QCOMPARE(texts(*plain, 0), QStringList{"[FWS] Reset TCP(192.0.2.177,reboot)"});
    QCOMPARE(texts(*byMac, 1), QStringList{"[FWS] Reset MAC(02:00:00:00:00:02)"});
    QCOMPARE(fx->sent.size(), 1);

    QTRY_COMPARE_WITH_TIMEOUT(byMac->count(), 2, 30000);
    QCOMPARE(texts(*plain, 0), (QStringList{"[FWS] Reset TCP(192.0.2.177,reboot)",
                                            "[FWS] \x1b[33mCannot connect to 192.0.2.177\x1b[0m"}));
    QCOMPARE(texts(*byMac, 1).last(), QStringLiteral("[FWS] Reset MAC(02:00:00:00:00:09)"));
    QCOMPARE(fx->sent.size(), 2);
    QCOMPARE(fx->sent.last().data.mid(14, 6), macBytes(0x020000000009));
}

// At most eight resets run aside at once: of nine devices whose resets
// hang, the ninth starts only when one of the eight has ended.
void TestFWSServer::resetWorkersBounded()
{
    VZ_REQUIRE_LINK(haveSilentHost());
    QTRY_COMPARE_WITH_TIMEOUT(FWSResetRunner::liveWorkers(), 0, 30000);
    fx->device->resets = {hangingReset()};
    fx->server.resetClient(fx->device);
    for (int i = 2; i <= 9; ++i) {
        FWSClientItem *device = addDevice(fx->pool, 0x020000000100 + quint64(i));
        device->resets = {hangingReset()};
        fx->server.resetClient(device);
    }
    const QString started = QStringLiteral("[FWS] Reset TCP(192.0.2.177,reboot)");
    QCOMPARE(FWSResetRunner::liveWorkers(), 8);
    QCOMPARE(texts(*plain, 0), QVector<QString>(8, started).toList());

    QTRY_COMPARE_WITH_TIMEOUT(texts(*plain, 0).count(started), 9, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(FWSResetRunner::liveWorkers(), 0, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(texts(*plain, 0).count("[FWS] \x1b[33mCannot connect to 192.0.2.177\x1b[0m"), 9,
                              10000);
}

namespace {

// Counts the translations asked for on the GUI thread and elsewhere; it
// translates nothing.
class ThreadWatchingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *, const char *, const char *, int) const override
    {
        ++(QThread::currentThread() == QCoreApplication::instance()->thread() ? onGuiThread : elsewhere);
        return QString();
    }

    mutable std::atomic<int> onGuiThread{0};
    mutable std::atomic<int> elsewhere{0};
};

} // namespace

// A reset that runs aside and fails: the warning line says why, in the
// words a reset on the calling thread uses, made on the GUI thread (a
// worker left behind at exit must not reach the translation).
void TestFWSServer::resetFailureLines_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("warning");

    QTest::newRow("TCP, nobody listens") << int(ResetSpec::TCP) << "127.0.0.1:9" << "RTS"
                                         << "Cannot connect to 127.0.0.1";
    QTest::newRow("TCP, no host") << int(ResetSpec::TCP) << "" << "RTS"
                                  << "Cannot locate host : " + QString::fromLocal8Bit(::gai_strerror(EAI_NONAME));
    QTest::newRow("TCP, line too long")
        << int(ResetSpec::TCP) << "127.0.0.1:9" << QString(126, QLatin1Char('a'))
        << "TCP: The text line is too long (128 bytes with its line end, at most 127)";
    QTest::newRow("serial, no port") << int(ResetSpec::Serial) << "/dev/vz-no-such-port" << "RTS"
                                     << "Serial: Cannot open /dev/vz-no-such-port";
    QTest::newRow("serial, no such line") << int(ResetSpec::Serial) << "/dev/vz-no-such-port" << "CTS"
                                          << "Serial: A \"CTS\" pin is not supported";
    QTest::newRow("no MAC") << int(ResetSpec::MAC) << "gateway" << "" << "gateway is not a valid MAC address";
    QTest::newRow("no mode") << 7 << "" << "" << "Reset mode 7 undefined";
}

void TestFWSServer::resetFailureLines()
{
    QFETCH(int, mode);
    QFETCH(QString, location);
    QFETCH(QString, pin);
    QFETCH(QString, warning);
    ThreadWatchingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const auto uninstall = qScopeGuard([&] { QCoreApplication::removeTranslator(&translator); });
    ResetSpec entry;
    entry.mode = mode;
    entry.location = location;
    entry.pin = pin;
    fx->device->resets = {entry};
    fx->server.resetClient(fx->device);
    QTRY_COMPARE_WITH_TIMEOUT(texts(*plain, 0),
                              (QStringList{"[FWS] Reset " + entry.dump(), "[FWS] \x1b[33m" + warning + "\x1b[0m"}),
                              20000);
    QCOMPARE(translator.elsewhere.load(), 0);
    QVERIFY(translator.onGuiThread > 0);
}

// kzmgr's exit does not wait for a reset that hangs: the server goes while
// the connect still waits, and the reset that ends later reaches nothing of
// it (the sanitizers watch).
void TestFWSServer::destroyedWhileResetRuns()
{
    VZ_REQUIRE_LINK(haveSilentHost());
    QTRY_COMPARE_WITH_TIMEOUT(FWSResetRunner::liveWorkers(), 0, 30000);
    fx->device->resets = {hangingReset(), hangingReset()};
    fx->server.resetClient(fx->device);
    QCOMPARE(FWSResetRunner::liveWorkers(), 1);
    delete fx;
    fx = nullptr;
    QCOMPARE(FWSResetRunner::liveWorkers(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(FWSResetRunner::liveWorkers(), 0, 30000);
    // One line: the entry that waited never started.
    QCOMPARE(texts(*plain, 0), QStringList{"[FWS] Reset TCP(192.0.2.177,reboot)"});
}

void TestFWSServer::dispatch_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("trace");
    QTest::addColumn<bool>("handled");

    QByteArray dhcpShaped = dhcp(1, ServerFixture::Device);
    dhcpShaped.append(QByteArray(300 - dhcpShaped.size(), '\0'));
    QTest::newRow("DHCP from 68") << dhcpShaped << 68 << "" << false;
    QTest::newRow("DHCP from 65533") << dhcpShaped << 65533 << "[FWS] 300 bytes received from 192.0.2.20 (DHCP)"
                                     << true;
    QTest::newRow("243 bytes") << dhcpShaped.left(243) << 65533 << "" << false;
    QTest::newRow("Ethernet with address length 7") << QByteArray(dhcpShaped).replace(2, 1, "\x07") << 65533 << ""
                                                    << false;
    QTest::newRow("DISCOVER, 11 bytes") << QByteArray("DISCOVER\0\1X", 11) << 65533
                                        << "[FWS] 11 bytes received from 192.0.2.20 (DISCOVER)" << false;
    QTest::newRow("DISCOVER, 10 bytes") << QByteArray("DISCOVER\0\1", 10) << 65533 << "" << false;
    QTest::newRow("DISCOVER from another port") << QByteArray("DISCOVER\0\1X", 11) << 4000 << "" << false;
    QTest::newRow("TFTP opcode 3") << QByteArray("\0\3\0\1data", 8) << 65533 << "" << false;
    QTest::newRow("TFTP read from another port") << tftpRead("Z7r3-demo-firmware.kzf") << 4000 << "" << false;
    QTest::newRow("TFTP read from 65533") << tftpRead("../x") << 65533 << "" << true;
    QTest::newRow("3 bytes") << QByteArray("\0\1x", 3) << 65533 << "" << false;
    QTest::newRow("opcode 6") << QByteArray("\0\6abcd", 6) << 65533 << "" << false;
}

void TestFWSServer::dispatch()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, port);
    QFETCH(QString, trace);
    QFETCH(bool, handled);
    startServer();
    fx->assign();
    fx->receive(datagram, "192.0.2.20", port);
    const QStringList lines = texts(*byIp, 1) + texts(*byMac, 1);
    if (trace.isEmpty()) {
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QLatin1String("bytes received")));
    } else {
        QCOMPARE(lines.value(0), trace);
        QCOMPARE(byIp->at(0).at(0).value<IPv4>(), ip("192.0.2.20"));
        QVERIFY(byIp->at(0).at(2).toBool());
    }
    // Something was answered or logged by the service itself.
    QCOMPARE(!fx->sent.isEmpty() || lines.size() > (trace.isEmpty() ? 0 : 1), handled);
}

// Syslog lines come from any port; the dispatcher passes on datagrams of
// 21 bytes or more.
void TestFWSServer::syslogFromAnyPort_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("line");
    QTest::newRow("syslog port") << 36 << 514 << "Jan  1 12:00:00 init: started";
    QTest::newRow("device port") << 36 << 65533 << "Jan  1 12:00:00 init: started";
    QTest::newRow("any port") << 36 << 40000 << "Jan  1 12:00:00 init: started";
    QTest::newRow("21 bytes") << 21 << 514 << "Jan  1 12:00:00 z";
    QTest::newRow("20 bytes") << 20 << 514 << "";
    QTest::newRow("9 bytes") << 9 << 514 << "";
}

void TestFWSServer::syslogFromAnyPort()
{
    QFETCH(int, length);
    QFETCH(int, port);
    QFETCH(QString, line);
    fx->receive(QByteArray("<13>Jan  1 12:00:00 z7 init: started").left(length), "192.0.2.20", port);
    QCOMPARE(texts(*byIp, 1), line.isEmpty() ? QStringList() : QStringList{line});
    if (!line.isEmpty()) {
        QCOMPARE(byIp->at(0).at(0).value<IPv4>(), ip("192.0.2.20"));
        QVERIFY(byIp->at(0).at(2).toBool());
    }
}

// DISCOVER frames count only from the devices' port, whatever the sender's
// address.
void TestFWSServer::discoveryFromDevicePortOnly()
{
    FWSPoolItem *other = fx->model->state()->alienPool();
    const int before = other->clientCount();
    fx->receive(info(0x020000000009), "192.0.2.99", 12345);
    QCOMPARE(other->clientCount(), before);
    fx->receive(info(0x020000000009), "192.0.2.99");
    QCOMPARE(other->clientCount(), before + 1);
}

// An offer for a subnet that no interface serves: the socket's diagnostic
// lines, its warning relayed as the server's own, and no datagram.
void TestFWSServer::unservedSubnetLines()
{
    startServer();
    fx->device->properties.address = FWSAddressEntry(ip("192.0.2.200"), ip("255.255.255.128"));
    fx->receive(dhcp(1, ServerFixture::Device));
    QCOMPARE(fx->sent.size(), 0);
    QCOMPARE(fx->device->dhcp, FWSClientItem::Offered);
    const QStringList lines = texts(*plain, 0);
    QVERIFY(lines.contains("[Socket] \x1b[33mLooking for interface to match peer at 192.0.2.200/25\x1b[0m"));
    QVERIFY(lines.contains("[FWS] \x1b[33mNo matching interface found. Check if peer has a proper netmask.\x1b[0m"));
    QVERIFY(lines.contains("[Socket]   192.0.2.1/25: \x1b[31;4mHost netmask mismatch\x1b[0m, \x1b[31;4mPeer netmask mismatch\x1b[0m."));
}

// What the server sends of its own: a device's DISCOVER reset frame through
// its socket; and nothing while stopped, neither now nor after the scan's
// pauses.
void TestFWSServer::ownFrames()
{
    startServer();
    fx->device->info.mac = Mac(0x001122334455);
    fx->server.resetClient(fx->device);
    QCOMPARE(fx->sent.size(), 1);
    QCOMPARE(fx->sent.last().data.toHex(), QByteArray("444953434f56455200000008150000112233445502"));

    fx->server.stop();
    fx->sent.clear();
    fx->server.scanClients();
    QTest::qWait(200);
    QCOMPARE(fx->sent.size(), 0);
}

void TestFWSServer::poolSwitchedOffMidTransfer()
{
    fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 2000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    startServer();
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QVERIFY(fx->device->tftp);
    const int lines = byIp->count();
    QVERIFY(fx->server.model()->setData(fx->server.model()->modelIndex(fx->pool, 0), Qt::Unchecked,
                                        Qt::CheckStateRole));
    QVERIFY(!fx->device->tftp);
    QCOMPARE(fx->device->dhcp, FWSClientItem::Undefined);
    QCOMPARE(byIp->count(), lines);
    QCOMPARE(fx->sent.size(), 1); // no ERROR packet
    QTest::qWait(200);
    QCOMPARE(fx->sent.size(), 1);
}

// A device that asks for an address again gives up its boot file transfer:
// it ends without a line and without an ERROR packet.
void TestFWSServer::addressRequestEndsBootTransfer()
{
    fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 2000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    startServer();
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QVERIFY(fx->device->tftp);
    fx->receive(dhcp(1, ServerFixture::Device));
    QVERIFY(!fx->device->tftp);
    QCOMPARE(fx->sent.size(), 2);
    QCOMPARE(fx->sent[1].label, QStringLiteral("DHCP"));
    QVERIFY(texts(*byIp, 1).filter(QStringLiteral("timeout")).isEmpty());
    QTest::qWait(200);
    QCOMPARE(fx->sent.size(), 2);
}

// The timers of both kinds of transfer reach their service through the
// server, with the failure intervals it was given: the last packet goes out
// again, then the transfer fails.
void TestFWSServer::transferTimersReachTheServices()
{
    QSignalSpy loadError(&fx->server, &FWSServer::clientRegistryLoadError);
    fx->server.setFailTimeouts(400, 500);
    fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 2000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    startServer();
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    fx->server.loadClientRegistry(fx->device);
    QCOMPARE(fx->device->tftp->failTimeout(), 400);
    QCOMPARE(fx->device->config->failTimeout(), 500);
    const QByteArray block = fx->sent.at(0).data;
    const QByteArray load = fx->sent.at(1).data;

    QTRY_VERIFY_WITH_TIMEOUT(!fx->device->tftp && !fx->device->config, 10000);
    int blocks = 0, loads = 0;
    for (const FWSServer::Datagram &d : qAsConst(fx->sent)) {
        blocks += d.data == block;
        loads += d.data == load;
    }
    QVERIFY2(blocks >= 2 && loads >= 2, qPrintable(QStringLiteral("%1 blocks, %2 loads").arg(blocks).arg(loads)));
    QVERIFY(texts(*byIp, 1).contains(QStringLiteral("[FWS] \x1b[31mData transfer timeout on 02:00:00:00:00:01\x1b[0m")));
    QCOMPARE(loadError.count(), 1);
    QCOMPARE(loadError.at(0).at(1).toString(), QStringLiteral("Config transfer timeout on 02:00:00:00:00:01"));
}

VZ_NETNS_TEST_MAIN(TestFWSServer)
#include "tst_fws_server.moc"
