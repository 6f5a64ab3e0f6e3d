// The firmware server with its sends captured, in a network namespace of
// its own: start and stop, the dispatcher, the address service, the boot
// file lookup and the TFTP read service.
#include "forked_child.h"
#include "fws_reset_runner.h"
#include "netns.h"
#include "server_fixture.h"
#include "special_file.h"
#include "test_files.h"

#include <QMap>
#include <QSettings>
#include <QTcpServer>
#include <QUdpSocket>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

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
    void destroyedWhileResetRuns();

    void dispatch_data();
    void dispatch();
    void requestDrops_data();
    void requestDrops();
    void replyLayout_data();
    void replyLayout();
    void bootFileAnnouncement_data();
    void bootFileAnnouncement();
    void leases_data();
    void leases();
    void addressStates();
    void noOfferCases();

    void bootFileLookup();
    void readRequests_data();
    void readRequests();
    void imageReplacedByPipe();
    void blocks_data();
    void blocks();
    void blockNumbersWrap();
    void earlyAndDuplicateAcks();
    void retryIntervals();
    void waitsFollowTheLastSend();
    void timeoutSendsNoError();
    void poolSwitchedOffMidTransfer();
    void imageChangedMidTransfer_data();
    void imageChangedMidTransfer();
    void transfersShareTheOpenImage();

private:
    void startServer();
    QList<FWSServer::Datagram> sentSince(int from) const { return fx->sent.mid(from); }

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

void TestFWSServer::requestDrops_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("logged");
    const quint64 mac = ServerFixture::Device;
    const QByteArray head = dhcpHeader(mac);
    const QByteArray type = option(53, QByteArray(1, 1));
    const QByteArray vendor = option(60, "Z7r3");

    QTest::newRow("valid") << dhcp(1, mac) << true;
    QTest::newRow("padding, no end option") << QByteArray(head + QByteArray(3, '\0') + type + vendor) << true;
    QTest::newRow("client id matches") << QByteArray(head + type + vendor + option(61, "\x01" + macBytes(mac)) + char(255))
                                       << true;
    QTest::newRow("htype 2") << QByteArray(dhcp(1, mac)).replace(1, 1, "\x02") << false;
    QTest::newRow("no magic cookie") << QByteArray(dhcp(1, mac)).replace(236, 1, "\x00") << false;
    QTest::newRow("option beyond the datagram") << QByteArray(head + type + vendor + char(12) + char(5) + "ab") << false;
    QTest::newRow("option without length byte") << QByteArray(head + type + vendor + char(12)) << false;
    QTest::newRow("option 50 of 3 bytes") << QByteArray(head + type + vendor + option(50, "abc") + char(255)) << false;
    QTest::newRow("option 50 of 5 bytes") << QByteArray(head + type + vendor + option(50, "abcde") + char(255))
                                          << false;
    QTest::newRow("two message types") << QByteArray(head + type + type + vendor + char(255)) << false;
    QTest::newRow("message type of 2 bytes") << QByteArray(head + option(53, "\x01\x01") + vendor + char(255)) << false;
    QTest::newRow("two parameter lists") << QByteArray(head + type + option(55, "\x01") + option(55, "\x03") + vendor + char(255))
                                         << false;
    QTest::newRow("second vendor class") << QByteArray(head + type + vendor + option(60, "x") + char(255)) << false;
    QTest::newRow("empty vendor class first") << QByteArray(head + type + option(60, "") + vendor + char(255)) << true;
    QTest::newRow("no vendor class") << QByteArray(head + type + char(255)) << false;
    QTest::newRow("control character") << QByteArray(head + type + option(60, "Z7\x07r3") + char(255)) << false;
    QTest::newRow("client id of another MAC") << QByteArray(head + type + vendor + option(61, "\x01" + macBytes(mac + 1)) + char(255))
                                              << false;
    QTest::newRow("client id of another type") << QByteArray(head + type + vendor + option(61, "\x02" + macBytes(mac)) + char(255))
                                               << false;
    QTest::newRow("options after the end option ignored")
        << QByteArray(head + type + vendor + char(255) + char(53) + char(1)) << true;
}

void TestFWSServer::requestDrops()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, logged);
    fx->receive(datagram);
    // The trace line comes from the dispatcher; the service itself logs the
    // request only when it accepted it.
    QCOMPARE(byMac->count(), logged ? 1 : 0);
    if (logged)
        QCOMPARE(byMac->at(0).at(1).toString(), QStringLiteral("[FWS] DISCOVER for 0.0.0.0(Z7r3) from 02:00:00:00:00:01"));
}

void TestFWSServer::replyLayout_data()
{
    QTest::addColumn<int>("logMode");
    QTest::addColumn<QString>("logServer");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QByteArray>("logOptions"); // option 7 value + option 43 value
    QTest::addColumn<int>("length");

    QTest::newRow("no log, no router") << 0 << "0.0.0.0" << "0.0.0.0" << QByteArray() << 296;
    QTest::newRow("log to this manager") << 1 << "0.0.0.0" << "0.0.0.0"
                                         << QByteArray(be32(ipValue("192.0.2.1")) + "\x07\x02\xFF\xFD") << 308;
    QTest::newRow("log to a server") << 2 << "192.0.2.50" << "192.0.2.126"
                                     << QByteArray(be32(ipValue("192.0.2.50")) + "\x07\x02\x02\x02") << 314;
    QTest::newRow("log server not set") << 2 << "0.0.0.0" << "0.0.0.0" << QByteArray() << 296;
}

void TestFWSServer::replyLayout()
{
    QFETCH(int, logMode);
    QFETCH(QString, logServer);
    QFETCH(QString, gateway);
    QFETCH(QByteArray, logOptions);
    QFETCH(int, length);
    FWSConfig config = fx->server.model()->state()->config;
    config.logMode = logMode;
    config.logServer = ip(logServer.toLatin1());
    config.defaultGateway = ip(gateway.toLatin1());
    fx->server.model()->setConfig(config);
    startServer();

    fx->receive(dhcp(1, ServerFixture::Device));
    QCOMPARE(fx->sent.size(), 1);
    const FWSServer::Datagram &d = fx->sent[0];
    QVERIFY(d.broadcast);
    QCOMPARE(d.label, QStringLiteral("DHCP"));
    const QByteArray r = d.data;
    QCOMPARE(r.size(), length);
    QCOMPARE(r.left(4), QByteArray("\x02\x01\x06\x00", 4));
    QCOMPARE(r.mid(4, 4), be32(0x11223344));
    QCOMPARE(r.mid(8, 2), be16(7));
    QCOMPARE(r.mid(10, 6), QByteArray(6, '\0'));
    QCOMPARE(r.mid(16, 4), be32(ipValue("192.0.2.20")));
    QCOMPARE(r.mid(20, 8), QByteArray(8, '\0')); // no boot file: no siaddr
    QCOMPARE(r.mid(28, 16), macBytes(ServerFixture::Device) + QByteArray(10, '\0'));
    QCOMPARE(r.mid(44, 192), QByteArray(192, '\0'));
    QCOMPARE(r.mid(236, 4), QByteArray("\x63\x82\x53\x63"));

    QList<QPair<int, QByteArray>> expected = {
        {53, QByteArray(1, 2)},
        {54, be32(ipValue("192.0.2.1"))},
        {60, "VantrelManager"},
        {1, be32(ipValue("255.255.255.128"))},
        {28, be32(ipValue("192.0.2.127"))},
        {51, be32(900)},
        {58, be32(450)},
        {59, be32(885)},
    };
    if (!logOptions.isEmpty())
        expected << qMakePair(7, logOptions.left(4)) << qMakePair(43, logOptions.mid(4));
    if (gateway != QLatin1String("0.0.0.0"))
        expected << qMakePair(3, be32(ipValue(gateway.toLatin1())));
    expected << qMakePair(255, QByteArray());
    QCOMPARE(replyOptions(r), expected);

    const int offer = texts(*byIp, 1).indexOf(QStringLiteral("[FWS] OFFER on 192.0.2.20 to 02:00:00:00:00:01"));
    QVERIFY(offer >= 0);
    QCOMPARE(byIp->at(offer).at(0).value<IPv4>(), ip("192.0.2.20"));
}

void TestFWSServer::bootFileAnnouncement_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<int>("blocks"); // -1: not announced
    QTest::newRow("0 bytes") << qint64(0) << 0 << -1;
    QTest::newRow("1025 bytes") << qint64(1025) << 0 << 3;
    QTest::newRow("33 MiB saturates") << qint64(33) * 1024 * 1024 << 0 << 65535;
    QTest::newRow("over 1 GiB") << qint64(1073741824) << 0 << -1;
    QTest::newRow("name of 127 bytes") << qint64(10) << 127 << 1;
    QTest::newRow("name of 128 bytes") << qint64(10) << 128 << -1;
}

void TestFWSServer::bootFileAnnouncement()
{
    QFETCH(qint64, size);
    QFETCH(int, nameLength);
    QFETCH(int, blocks);
    QString name = QStringLiteral("Z7r3-demo-firmware.kzf");
    if (nameLength)
        name = QStringLiteral("Z7r3-") + QString(nameLength - 17, QLatin1Char('x')) + QStringLiteral("firmware.kzf");
    QCOMPARE(name.toUtf8().size(), nameLength ? nameLength : 22);
    const QString path = fx->firmwareFolder() + QLatin1Char('/') + name;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.resize(size)); // sparse
    f.close();
    startServer();
    fx->receive(dhcp(1, ServerFixture::Device));
    QCOMPARE(fx->sent.size(), 1);
    const QByteArray r = fx->sent[0].data;
    const auto options = replyOptions(r);
    int announced = -1;
    for (const auto &o : options)
        if (o.first == 13)
            announced = int(quint8(o.second.at(0))) << 8 | quint8(o.second.at(1));
    QCOMPARE(announced, blocks);
    if (blocks >= 0) {
        QCOMPARE(r.mid(20, 4), be32(ipValue("192.0.2.1")));
        QCOMPARE(r.mid(108, name.size() + 1), name.toUtf8() + '\0');
        QCOMPARE(options.last().first, 255);
        QCOMPARE(options.at(options.size() - 2).first, 13);
    } else {
        QCOMPARE(r.mid(20, 4), be32(0));
        QCOMPARE(r.mid(108, 128), QByteArray(128, '\0'));
    }
}

void TestFWSServer::leases_data()
{
    QTest::addColumn<uint>("stored");
    QTest::addColumn<uint>("lease");
    QTest::addColumn<uint>("renewal");
    QTest::addColumn<uint>("rebinding");
    QTest::newRow("0") << 0u << 900u << 450u << 885u;
    QTest::newRow("10") << 10u << 30u << 15u << 15u;
    QTest::newRow("1000") << 1000u << 1000u << 500u << 985u;
}

void TestFWSServer::leases()
{
    QFETCH(uint, stored);
    QFETCH(uint, lease);
    QFETCH(uint, renewal);
    QFETCH(uint, rebinding);
    fx->pool->setLeaseTime(stored);
    startServer();
    fx->receive(dhcp(1, ServerFixture::Device));
    QCOMPARE(fx->sent.size(), 1);
    QMap<int, QByteArray> options;
    for (const auto &o : replyOptions(fx->sent[0].data))
        options.insert(o.first, o.second);
    QCOMPARE(options.value(51), be32(lease));
    QCOMPARE(options.value(58), be32(renewal));
    QCOMPARE(options.value(59), be32(rebinding));
}

void TestFWSServer::addressStates()
{
    // Another entry uses the address, one in "Other" has the MAC: both lose
    // their state on the offer.
    FWSClientItem *holder = addDevice(fx->pool, 0x020000000002);
    holder->info.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.255.255.128"));
    holder->dhcp = FWSClientItem::Assigned;
    holder->stateTime = fx->now;
    FWSClientItem *stray = addDevice(fx->server.model()->state()->alienPool(), ServerFixture::Device);
    stray->dhcp = FWSClientItem::Offered;
    stray->stateTime = fx->now;
    startServer();

    const quint32 wanted = ipValue("192.0.2.20");
    fx->receive(dhcp(1, ServerFixture::Device));
    QCOMPARE(fx->device->dhcp, FWSClientItem::Offered);
    QCOMPARE(fx->device->info.address.ip(), ip("192.0.2.20"));
    QCOMPARE(fx->device->info.address.broadcast(), ip("192.0.2.127"));
    QCOMPARE(fx->device->info.gateway, ip("192.0.2.126"));
    QCOMPARE(fx->device->info.devMode, 1);
    QCOMPARE(fx->device->vendorClass, QStringLiteral("Z7r3"));
    QCOMPARE(holder->dhcp, FWSClientItem::Undefined);
    QCOMPARE(stray->dhcp, FWSClientItem::Undefined);
    QVERIFY(!fx->pool->isDirty()); // the changed information was saved

    // A REQUEST for another address: logged, no answer.
    fx->setNow(30);
    fx->receive(dhcp(3, ServerFixture::Device, "Z7r3", ipValue("192.0.2.21")));
    QCOMPARE(fx->sent.size(), 1);
    QCOMPARE(texts(*byMac, 1).last(), QStringLiteral("[FWS] REQUEST for 192.0.2.21(Z7r3) from 02:00:00:00:00:01"));

    // 61 s after the offer: expired, no answer.
    fx->setNow(61);
    fx->receive(dhcp(3, ServerFixture::Device, "Z7r3", wanted));
    QCOMPARE(fx->sent.size(), 1);

    // Within 60 s: acknowledged, Assigned.
    fx->setNow(60);
    fx->receive(dhcp(3, ServerFixture::Device, "Z7r3", wanted));
    QCOMPARE(fx->sent.size(), 2);
    QCOMPARE(replyOptions(fx->sent[1].data).first().second, QByteArray(1, 5));
    QCOMPARE(fx->device->dhcp, FWSClientItem::Assigned);
    QCOMPARE(fx->device->stateTime, fx->now.addSecs(60));
    QVERIFY(texts(*byIp, 1).contains(QStringLiteral("[FWS] ACK on 192.0.2.20 to 02:00:00:00:00:01")));

    // Renewal before the lease runs out; none after.
    fx->setNow(60 + 900);
    fx->receive(dhcp(3, ServerFixture::Device, "Z7r3", wanted));
    QCOMPARE(fx->sent.size(), 3);
    QCOMPARE(fx->device->stateTime, fx->now.addSecs(960));
    fx->setNow(960 + 901);
    fx->receive(dhcp(3, ServerFixture::Device, "Z7r3", wanted));
    QCOMPARE(fx->sent.size(), 3);
    // Other message types are logged and change nothing.
    fx->receive(dhcp(7, ServerFixture::Device));
    QCOMPARE(fx->sent.size(), 3);
    QCOMPARE(texts(*byMac, 1).last(), QStringLiteral("[FWS] RELEASE for 0.0.0.0(Z7r3) from 02:00:00:00:00:01"));
}

void TestFWSServer::noOfferCases()
{
    startServer();
    // Only in "Other".
    FWSClientItem *alien = addDevice(fx->server.model()->state()->alienPool(), 0x020000000005);
    alien->properties.address = FWSAddressEntry(ip("192.0.2.25"), ip("255.255.255.128"));
    fx->receive(dhcp(1, 0x020000000005));
    QCOMPARE(texts(*byMac, 1).last(), QStringLiteral("[FWS] DISCOVER for 0.0.0.0(Z7r3) from 02:00:00:00:00:05"));
    QCOMPARE(fx->sent.size(), 0);

    // A netmask that is no run of one bits.
    fx->device->properties.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.0.255.0"));
    fx->receive(dhcp(1, ServerFixture::Device));
    QCOMPARE(fx->sent.size(), 0);
    QCOMPARE(fx->device->dhcp, FWSClientItem::Undefined);

    // A subnet no interface serves: the diagnostic lines, the device stays
    // Offered, no datagram.
    fx->device->properties.address = FWSAddressEntry(ip("192.0.2.200"), ip("255.255.255.128"));
    fx->receive(dhcp(1, ServerFixture::Device));
    QCOMPARE(fx->sent.size(), 0);
    QCOMPARE(fx->device->dhcp, FWSClientItem::Offered);
    const QStringList lines = texts(*plain, 0);
    QVERIFY(lines.contains("[Socket] \x1b[33mLooking for interface to match peer at 192.0.2.200/25\x1b[0m"));
    QVERIFY(lines.contains("[FWS] \x1b[33mNo matching interface found. Check if peer has a proper netmask.\x1b[0m"));
    QVERIFY(lines.contains("[Socket]   192.0.2.1/25: \x1b[31;4mHost netmask mismatch\x1b[0m, \x1b[31;4mPeer netmask mismatch\x1b[0m."));

    // A disabled device gets nothing either.
    fx->device->properties.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.255.255.128"));
    fx->device->enabled = false;
    fx->device->dhcp = FWSClientItem::Undefined;
    fx->receive(dhcp(1, ServerFixture::Device));
    QCOMPARE(fx->sent.size(), 0);
}

void TestFWSServer::bootFileLookup()
{
    FWSServer &server = fx->server;
    FWSClientItem *c = fx->device;
    const QString folder = fx->firmwareFolder();
    c->vendorClass = QStringLiteral("Z7r3");
    c->info.address = c->properties.address;

    QCOMPARE(server.getBootFile(c), QString());
    QCOMPARE(texts(*byIp, 1).last(), "[FWS] \x1b[31mNo firmware for Z7r3 in " + folder + ".\x1b[0m");

    // The pattern ignores case; the file's own name is kept.
    const QString image = fx->writeImage(QStringLiteral("Z7R3-demo-1.0-Firmware.KZF"), 10);
    c->vendorClass = QStringLiteral("z7r3");
    QCOMPARE(server.getBootFile(c), image);
    // Remembered: returned unchecked.
    QFile::remove(image);
    QCOMPARE(server.getBootFile(c), image);
    c->bootFile.clear();

    fx->writeImage(QStringLiteral("Z7r3-a-firmware.kzf"), 10);
    fx->writeImage(QStringLiteral("Z7r3-b-firmware.kzf"), 10);
    QCOMPARE(server.getBootFile(c), QString());
    QCOMPARE(texts(*byIp, 1).last(), "[FWS] \x1b[31mMultiple firmwares for z7r3 in " + folder + ".\x1b[0m");

    // The sub-architecture comes first.
    const QString sub = fx->writeImage(QStringLiteral("Z7.5p1-demo-firmware.kzf"), 10);
    c->properties.subArch = QStringLiteral("Z7.5p1");
    QCOMPARE(server.getBootFile(c), sub);
    c->bootFile.clear();

    // Wildcard characters in the name stand for themselves.
    c->properties.subArch = QStringLiteral("Z7*");
    QCOMPARE(server.getBootFile(c), QString());
    c->properties.subArch = QStringLiteral("Z7[.r]5p1");
    QCOMPARE(server.getBootFile(c), QString());
    c->properties.subArch = QStringLiteral("Z7?5p1");
    QCOMPARE(server.getBootFile(c), QString());
    const QString starred = fx->writeImage(QStringLiteral("Z7*-odd-firmware.kzf"), 10);
    c->properties.subArch = QStringLiteral("Z7*");
    QCOMPARE(server.getBootFile(c), starred);
    c->bootFile.clear();

    // A file configured as the folder is itself the boot file.
    fx->pool->setFirmwareFolder(sub);
    QCOMPARE(server.getBootFile(c), sub);
    c->bootFile.clear();
    fx->pool->setFirmwareFolder(folder + QStringLiteral("/missing"));
    QCOMPARE(server.getBootFile(c), QString());
    QCOMPARE(texts(*byMac, 1).last(), "[FWS] \x1b[33m" + folder + "/missing does not exist\x1b[0m");
    fx->pool->setFirmwareFolder(QString());
    QCOMPARE(server.getBootFile(c), QString());

    // Disabled devices and pools have none.
    fx->pool->setFirmwareFolder(folder);
    c->enabled = false;
    QCOMPARE(server.getBootFile(c), QString());
}

void TestFWSServer::readRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("code");       // 0: no answer at all
    QTest::addColumn<QString>("error");

    const QByteArray image = "Z7r3-demo-firmware.kzf";
    QTest::newRow("mode in upper case") << tftpRead(image, "OCTET") << 0 << "";
    QTest::newRow("netascii") << tftpRead(image, "netascii") << 0 << "";
    QTest::newRow("option pair") << QByteArray(tftpRead(image) + "blksize" + '\0' + "1428" + '\0') << 0 << "";
    QTest::newRow("no final NUL") << tftpRead(image).chopped(1) << 0 << "";
    QTest::newRow("empty name") << tftpRead("") << 0 << "";
    QTest::newRow("parent folder") << tftpRead("../x") << 2 << "I don't like that filename. Go 'way!";
    QTest::newRow("colon") << tftpRead("c:x") << 2 << "I don't like that filename. Go 'way!";
    QTest::newRow("over 1024 characters") << tftpRead(QByteArray(1025, 'a')) << 2
                                          << "I don't like that filename. Go 'way!";
    QTest::newRow("another name") << tftpRead("z7r3-demo-firmware.kzf") << 2
                                  << "Filename z7r3-demo-firmware.kzf does not match configuration Z7r3-demo-firmware.kzf.";
    QTest::newRow("the image") << tftpRead(image) << -1 << "";
}

void TestFWSServer::readRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, code);
    QFETCH(QString, error);
    fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 1000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    startServer();
    QSignalSpy booting(&fx->server, &FWSServer::deviceBooting);
    fx->receive(request);
    if (code == 0) {
        QCOMPARE(fx->sent.size(), 0);
        QCOMPARE(byIp->count(), 0);
        return;
    }
    QCOMPARE(fx->sent.size(), 1);
    const FWSServer::Datagram &d = fx->sent[0];
    QVERIFY(!d.broadcast);
    QCOMPARE(d.peer.ip(), ip("192.0.2.20"));
    if (code < 0) {
        QCOMPARE(d.data.left(4), QByteArray("\0\3\0\1", 4));
        QCOMPARE(d.data.size(), 4 + 512);
        QCOMPARE(booting.count(), 1);
        QCOMPARE(texts(*byIp, 1).last(), QStringLiteral("[FWS] Read Z7r3-demo-firmware.kzf for 192.0.2.20 (1000B)"));
        return;
    }
    QCOMPARE(d.label, QStringLiteral("TFTP"));
    QCOMPARE(d.data, QByteArray("\0\5", 2) + be16(quint16(code)) + error.toLatin1() + '\0');
    const QString name = QString::fromUtf8(request.mid(2, request.indexOf('\0', 2) - 2));
    QCOMPARE(texts(*byIp, 1).last(), "[FWS] \x1b[33m" + name + " for 192.0.2.20: " + error + "\x1b[0m");
    QCOMPARE(booting.count(), 0);
    QVERIFY(!fx->device->tftp);

    // Unknown or unassigned senders get nothing.
    fx->sent.clear();
    fx->receive(request, "192.0.2.21");
    fx->device->dhcp = FWSClientItem::Offered;
    fx->receive(request);
    QCOMPARE(fx->sent.size(), 0);
}

// The image the device was given became a pipe: the request is refused at
// once, never waited on (in a child, so that a wait cannot hold up the test).
void TestFWSServer::imageReplacedByPipe()
{
    const QString path = fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 1000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    startServer();
    QCOMPARE(fx->server.getBootFile(fx->device), path);
    QVERIFY(QFile::remove(path));
    VZ_SPECIAL_FILE(path, SpecialFiles::Pipe);
    byIp->clear();

    QByteArray text;
    const int code = TestChild::runForked(
        [&](QByteArray *out) {
            fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
            for (const FWSServer::Datagram &d : qAsConst(fx->sent))
                *out += d.data;
            *out += '|' + texts(*byIp, 1).join(QLatin1Char('|')).toUtf8();
            return 0;
        },
        &text, 20000);
    QCOMPARE(code, 0);
    QCOMPARE(text, QByteArray("\0\5", 2) + be16(2) + "not a regular file" + '\0'
                       + "|[FWS] \x1b[33mZ7r3-demo-firmware.kzf for 192.0.2.20: not a regular file\x1b[0m");
}

void TestFWSServer::blocks_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<int>>("progress");
    QTest::newRow("0 bytes") << qint64(0) << QList<int>{0} << QList<int>{0};
    QTest::newRow("1000 bytes") << qint64(1000) << QList<int>{512, 488} << QList<int>{50, 100};
    QTest::newRow("1024 bytes") << qint64(1024) << QList<int>{512, 512, 0} << QList<int>{49, 99, 100};
}

void TestFWSServer::blocks()
{
    QFETCH(qint64, size);
    QFETCH(QList<int>, sizes);
    QFETCH(QList<int>, progress);
    const QString path = fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), size);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    // A firmware folder setting that names the file serves an empty one too.
    fx->pool->setFirmwareFolder(path);
    startServer();
    QSignalSpy booting(&fx->server, &FWSServer::deviceBooting);
    QList<int> seen;
    connect(fx->server.model(), &QAbstractItemModel::dataChanged, this, [&] {
        if (fx->device->tftp && (seen.isEmpty() || seen.last() != fx->device->tftp->progress))
            seen << fx->device->tftp->progress;
    });
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QCOMPARE(booting.count(), 1);
    QCOMPARE(booting.at(0).at(0).value<IPv4>(), ip("192.0.2.20"));
    QByteArray received;
    for (int i = 0; i < sizes.size(); ++i) {
        QCOMPARE(fx->sent.size(), i + 1);
        const QByteArray data = fx->sent[i].data;
        QCOMPARE(data.left(4), QByteArray("\0\3", 2) + be16(quint16(i + 1)));
        QCOMPARE(data.size() - 4, sizes[i]);
        received += data.mid(4);
        QVERIFY(fx->device->tftp);
        fx->receive(tftpAck(quint16(i + 1)));
    }
    QCOMPARE(received, content);
    QCOMPARE(fx->sent.size(), sizes.size());
    QCOMPARE(seen, progress);
    QVERIFY(!fx->device->tftp); // ended with the last acknowledgement
}

void TestFWSServer::blockNumbersWrap()
{
    const qint64 size = qint64(65536) * 512 + 100;
    const QString path = fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), size);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    startServer();
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    FWSTFTPState *state = fx->device->tftp.get();
    QVERIFY(state);
    // Jump to the end of the image: block 65535 in flight.
    state->position = 65535;
    fx->receive(tftpAck(65535));
    QCOMPARE(fx->sent.last().data.left(4), QByteArray("\0\3\0\0", 4)); // block 65536
    QCOMPARE(fx->sent.last().data.size(), 4 + 512);
    fx->receive(tftpAck(0));
    QCOMPARE(fx->sent.last().data.left(4), QByteArray("\0\3\0\1", 4)); // block 65537
    QCOMPARE(fx->sent.last().data.size(), 4 + 100);
    QFile image(path);
    QVERIFY(image.open(QIODevice::ReadOnly) && image.seek(size - 100));
    QCOMPARE(fx->sent.last().data.mid(4), image.read(100));
    QCOMPARE(state->progress, 99);
    fx->receive(tftpAck(1));
    QVERIFY(!fx->device->tftp);
}

void TestFWSServer::earlyAndDuplicateAcks()
{
    fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 2000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    startServer();
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    fx->receive(tftpAck(1));
    QCOMPARE(fx->sent.size(), 2);
    fx->receive(tftpAck(1)); // duplicate: block 2 in flight
    fx->receive(tftpAck(3)); // early
    fx->receive(tftpAck(2), "192.0.2.21"); // someone else
    fx->receive(QByteArray("\0\4\0\2\0", 5)); // not 2 bytes
    QCOMPARE(fx->sent.size(), 2);
    QVERIFY(fx->device->tftp->isRetryPending());
    fx->receive(tftpAck(2));
    QCOMPARE(fx->sent.size(), 3);
    QCOMPARE(fx->device->tftp->position, 3u);
    // A new read starts again at block 1.
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QCOMPARE(fx->sent.last().data.left(4), QByteArray("\0\3\0\1", 4));
}

void TestFWSServer::retryIntervals()
{
    for (const unsigned fail : {60000u, 3000u}) {
        FWSTFTPState state(nullptr, FWSTFTPState::ToClient);
        state.setFailTimeout(fail);
        const QList<int> expected = fail == 60000u ? QList<int>{1000, 1330, 1768, 2351, 3126, 4157, 5000, 5000}
                                                   : QList<int>{100, 133, 176, 234, 311, 413, 549, 730};
        for (int step = 0; step < expected.size(); ++step) {
            state.startRetryTimer();
            QCOMPARE(state.retryInterval, expected[step]);
            const int wait = state.retryWait();
            const int low = expected[step] - 256, high = expected[step] + 255;
            QVERIFY2((wait >= low && wait <= high && wait > 99) || (wait >= 80 && wait <= 111),
                     qPrintable(QStringLiteral("%1 for %2").arg(wait).arg(expected[step])));
            QVERIFY(state.isFailPending());
            QCOMPARE(state.failTimeout(), int(fail));
        }
        state.stopRetryTimer();
        QCOMPARE(state.retryInterval, 0);
        QVERIFY(!state.isRetryPending() && !state.isFailPending());
    }
}

// Sends and progress come many times a second; each wait runs from the last
// send: a wait stopped by progress never fires, and none fires early.
void TestFWSServer::waitsFollowTheLastSend()
{
    qRegisterMetaType<FWSClientItem *>();
    FWSTFTPState transfer(nullptr, FWSTFTPState::ToClient);
    QSignalSpy retries(&transfer, &FWSTFTPState::retry);
    QElapsedTimer sinceSend;
    transfer.startRetryTimer();
    QTest::qWait(50);
    transfer.stopRetryTimer();
    sinceSend.start();
    transfer.startRetryTimer();
    QTRY_COMPARE_WITH_TIMEOUT(retries.count(), 1, 10000);
    QVERIFY2(sinceSend.elapsed() >= transfer.retryWait() - 1,
             qPrintable(QStringLiteral("%1 ms for a wait of %2").arg(sinceSend.elapsed()).arg(transfer.retryWait())));
    QTest::qWait(100);
    QCOMPARE(retries.count(), 1); // nothing of the first send's wait

    FWSTFTPState config(nullptr, FWSTFTPState::FromClient);
    config.setFailTimeout(300);
    QSignalSpy failures(&config, &FWSTFTPState::fail);
    config.startRetryTimer();
    QTest::qWait(100);
    config.stopRetryTimer();
    sinceSend.start();
    config.startRetryTimer();
    QTRY_COMPARE_WITH_TIMEOUT(failures.count(), 1, 10000);
    QVERIFY2(sinceSend.elapsed() >= 300 - 1, qPrintable(QStringLiteral("failed after %1 ms").arg(sinceSend.elapsed())));
}

void TestFWSServer::timeoutSendsNoError()
{
    fx->server.setFailTimeouts(400, 3000);
    fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 2000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    startServer();
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QTRY_VERIFY_WITH_TIMEOUT(!fx->device->tftp, 3000);
    QVERIFY(fx->sent.size() >= 2); // resent before it failed
    for (const FWSServer::Datagram &d : qAsConst(fx->sent))
        QCOMPARE(d.data.left(4), QByteArray("\0\3\0\1", 4));
    QCOMPARE(texts(*byIp, 1).last(), QStringLiteral("[FWS] \x1b[31mData transfer timeout on 02:00:00:00:00:01\x1b[0m"));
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

// An image that changes while it is served: one replaced by renaming is
// served whole from the open file; one written to or cut short in place ends
// the transfer with an ERROR packet and a warning line, never a mix of two
// images. The image spans several reading windows.
void TestFWSServer::imageChangedMidTransfer_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("servedWhole");
    QTest::newRow("replaced by renaming") << "rename" << true;
    QTest::newRow("grown in place") << "append" << false;
    QTest::newRow("cut short") << "truncate" << false;
    QTest::newRow("rewritten in place") << "rewrite" << false;
}

void TestFWSServer::imageChangedMidTransfer()
{
    QFETCH(QString, change);
    QFETCH(bool, servedWhole);
    const qint64 size = 200 * 1024 + 300;
    const QString path = fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), size);
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray content = original.readAll();
    original.close();
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    startServer();
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QCOMPARE(fx->sent.size(), 1);

    const QByteArray other(int(size), 'x');
    if (change == QLatin1String("rename")) {
        TestFiles::writeAll(path + QStringLiteral(".new"), other);
        QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                         QFile::encodeName(path).constData())
                == 0);
    } else {
        QFile f(path);
        QVERIFY(f.open(change == QLatin1String("append") ? QIODevice::Append : QIODevice::ReadWrite));
        if (change == QLatin1String("append"))
            QVERIFY(f.write("more") == 4);
        else if (change == QLatin1String("truncate"))
            QVERIFY(f.resize(size / 2));
        else
            QVERIFY(f.write(other) == size);
        f.close();
        // A later time, as a write of a build leaves it.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
        f.close();
    }

    QByteArray received;
    for (quint16 block = 1; fx->device->tftp && block < 1000; ++block) {
        const QByteArray data = fx->sent.last().data;
        QCOMPARE(data.left(4), QByteArray("\0\3", 2) + be16(block));
        received += data.mid(4);
        fx->receive(tftpAck(block));
    }
    QVERIFY(!fx->device->tftp);
    if (servedWhole) {
        QCOMPARE(received, content);
        return;
    }
    // Served up to the end of a window of the old image, then refused.
    QVERIFY(received.size() < size);
    QCOMPARE(received, content.left(received.size()));
    QCOMPARE(fx->sent.last().data, QByteArray("\0\5", 2) + be16(2) + "File changed during the transfer" + '\0');
    QCOMPARE(texts(*byIp, 1).last(),
             QStringLiteral("[FWS] \x1b[33mZ7r3-demo-firmware.kzf for 192.0.2.20: "
                            "File changed during the transfer\x1b[0m"));
}

// Devices booting one image hold one descriptor of it between them, each
// served whole at its own pace; it is closed when the last transfer ends.
void TestFWSServer::transfersShareTheOpenImage()
{
    const auto openFiles = [] {
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    };
    const qint64 size = 100 * 1024 + 10;
    const QString path = fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), size);
    const QByteArray content = TestFiles::readAll(path);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    FWSClientItem *second = addDevice(fx->pool, 0x020000000002);
    second->properties.address = FWSAddressEntry(ip("192.0.2.21"), ip("255.255.255.128"));
    second->info.address = second->properties.address;
    second->dhcp = FWSClientItem::Assigned;
    second->stateTime = fx->now;
    second->vendorClass = QStringLiteral("Z7r3");
    startServer();

    const int before = openFiles();
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QCOMPARE(openFiles(), before + 1);
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"), "192.0.2.21");
    QCOMPARE(openFiles(), before + 1);

    // The first device runs ahead by a reading window and more.
    QMap<QString, QByteArray> received;
    const auto step = [&](const char *from) {
        const FWSClientItem *cli = QByteArray(from) == "192.0.2.20" ? fx->device : second;
        const auto toDevice = [cli](const FWSServer::Datagram &d) { return d.peer.ip() == cli->properties.address.ip(); };
        const FWSServer::Datagram &last = *std::find_if(fx->sent.crbegin(), fx->sent.crend(), toDevice);
        QCOMPARE(last.data.left(2), QByteArray("\0\3", 2));
        received[QLatin1String(from)] += last.data.mid(4);
        fx->receive(tftpAck(quint16(cli->tftp->position)), from);
    };
    for (int i = 0; i < 150; ++i)
        step("192.0.2.20");
    while (second->tftp) {
        step("192.0.2.21");
        if (fx->device->tftp)
            step("192.0.2.20");
    }
    while (fx->device->tftp)
        step("192.0.2.20");
    QCOMPARE(received.value(QStringLiteral("192.0.2.20")), content);
    QCOMPARE(received.value(QStringLiteral("192.0.2.21")), content);
    QCOMPARE(openFiles(), before);
}

VZ_NETNS_TEST_MAIN(TestFWSServer)
#include "tst_fws_server.moc"
