// The firmware server's address service on a fake host: which requests it
// takes, the layout of its replies, leases, the address states of the
// devices and the cases that get no offer.
#include "fws_address_service.h"
#include "service_fixture.h"

#include <QMap>
#include <QSettings>
#include <QtTest>

using namespace Fixture;

// Each slot runs against a fresh fixture that init builds and cleanup deletes; every *_data slot
// feeds its paired test one row at a time, and each row gets its own init and cleanup.
class TestFWSAddressService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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

private:
    // Owned by the test object, rebuilt for every test function and every data row, so state set
    // by one test never reaches the next.
    ServiceFixture<FWSAddressService> *fx = nullptr;
    // message is overloaded, once keyed by IP and once by MAC, so each overload gets its own spy:
    // byIp sees the replies such as OFFER and ACK, byMac the logged requests.
    QSignalSpy *byIp = nullptr;
    QSignalSpy *byMac = nullptr;
};

void TestFWSAddressService::init()
{
    QSettings().clear(); // every test starts from the default settings
    // Datagrams handed to receive go straight into processDHCP with the sender address, skipping
    // any socket.
    fx = new ServiceFixture<FWSAddressService>(&FWSAddressService::processDHCP);
    // The spies attach to fx->host, so they can only be made after the fixture exists.
    byIp = new QSignalSpy(&fx->host, qOverload<IPv4, QString, bool>(&FakeServiceHost::message));
    byMac = new QSignalSpy(&fx->host, qOverload<Mac, QString, bool>(&FakeServiceHost::message));
}

void TestFWSAddressService::cleanup()
{
    // The spies go first, while the host they watch still exists.
    delete byIp;
    delete byMac;
    delete fx;
}

// Each row pairs a request datagram with whether the service accepts it, which shows as exactly
// one logged line.
void TestFWSAddressService::requestDrops_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("logged");
    const quint64 mac = DeviceFixture::Device;
    // head is the fixed DHCP header for the device MAC; type is option 53 with value 1, which the
    // log names DISCOVER; vendor is option 60 with the vendor class the device uses.
    const QByteArray head = dhcpHeader(mac);
    const QByteArray type = option(53, QByteArray(1, 1));
    const QByteArray vendor = option(60, "Z7r3");

    QTest::newRow("valid") << dhcp(1, mac) << true;
    // Zero bytes before the options are skipped as padding, and a datagram that ends without
    // option 255 is still taken.
    QTest::newRow("padding, no end option") << QByteArray(head + QByteArray(3, '\0') + type + vendor) << true;
    QTest::newRow("client id matches") << QByteArray(head + type + vendor + option(61, "\x01" + macBytes(mac)) + char(255))
                                       << true;
    // Byte 1 is the hardware type: only 1 is accepted.
    QTest::newRow("htype 2") << QByteArray(dhcp(1, mac)).replace(1, 1, "\x02") << false;
    // Byte 236 opens the magic cookie, so spoiling it drops the datagram.
    QTest::newRow("no magic cookie") << QByteArray(dhcp(1, mac)).replace(236, 1, "\x00") << false;
    // Option 12 claims 5 bytes but only 2 follow, so its length runs past the datagram.
    QTest::newRow("option beyond the datagram") << QByteArray(head + type + vendor + char(12) + char(5) + "ab") << false;
    QTest::newRow("option without length byte") << QByteArray(head + type + vendor + char(12)) << false;
    // Option 50, the requested address, must hold exactly 4 bytes: both 3 and 5 are dropped.
    QTest::newRow("option 50 of 3 bytes") << QByteArray(head + type + vendor + option(50, "abc") + char(255)) << false;
    QTest::newRow("option 50 of 5 bytes") << QByteArray(head + type + vendor + option(50, "abcde") + char(255))
                                          << false;
    // A repeated option 53, 55 or 60 drops the request, but an empty option 60 before the real one
    // is accepted, as the row after next shows.
    QTest::newRow("two message types") << QByteArray(head + type + type + vendor + char(255)) << false;
    QTest::newRow("message type of 2 bytes") << QByteArray(head + option(53, "\x01\x01") + vendor + char(255)) << false;
    QTest::newRow("two parameter lists") << QByteArray(head + type + option(55, "\x01") + option(55, "\x03") + vendor + char(255))
                                         << false;
    QTest::newRow("second vendor class") << QByteArray(head + type + vendor + option(60, "x") + char(255)) << false;
    QTest::newRow("empty vendor class first") << QByteArray(head + type + option(60, "") + vendor + char(255)) << true;
    QTest::newRow("no vendor class") << QByteArray(head + type + char(255)) << false;
    // A control character in the vendor class drops the request.
    QTest::newRow("control character") << QByteArray(head + type + option(60, "Z7\x07r3") + char(255)) << false;
    // Option 61 must be type 1 followed by the very MAC of the header; another MAC or another type
    // drops the request.
    QTest::newRow("client id of another MAC") << QByteArray(head + type + vendor + option(61, "\x01" + macBytes(mac + 1)) + char(255))
                                              << false;
    QTest::newRow("client id of another type") << QByteArray(head + type + vendor + option(61, "\x02" + macBytes(mac)) + char(255))
                                               << false;
    // Bytes after option 255 are not parsed, so the second 53 there counts as no duplicate.
    QTest::newRow("options after the end option ignored")
        << QByteArray(head + type + vendor + char(255) + char(53) + char(1)) << true;
}

void TestFWSAddressService::requestDrops()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, logged);
    fx->receive(datagram);
    // The service logs the request only when it accepted it.
    QCOMPARE(byMac->count(), logged ? 1 : 0);
    if (logged)
        QCOMPARE(byMac->at(0).at(1).toString(), QStringLiteral("[FWS] DISCOVER for 0.0.0.0(Z7r3) from 02:00:00:00:00:01"));
}

void TestFWSAddressService::replyLayout_data()
{
    // logOptions is the 4-byte value of option 7 followed by the value of option 43; length is the
    // size of the whole reply.
    QTest::addColumn<int>("logMode");
    QTest::addColumn<QString>("logServer");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QByteArray>("logOptions"); // option 7 value + option 43 value
    QTest::addColumn<int>("length");

    // 296 is 240 bytes of fixed header and cookie plus 56 bytes of options (53, 54, 60, 1, 28, 51,
    // 58, 59 and the end byte); logging adds options 7 and 43 of 6 bytes each for 308, and a
    // router adds option 3 for 314.
    QTest::newRow("no log, no router") << 0 << "0.0.0.0" << "0.0.0.0" << QByteArray() << 296;
    QTest::newRow("log to this manager") << 1 << "0.0.0.0" << "0.0.0.0"
                                         << QByteArray(be32(ipValue("192.0.2.1")) + "\x07\x02\xFF\xFD") << 308;
    QTest::newRow("log to a server") << 2 << "192.0.2.50" << "192.0.2.126"
                                     << QByteArray(be32(ipValue("192.0.2.50")) + "\x07\x02\x02\x02") << 314;
    // Mode 2 without a log server address sends neither 7 nor 43.
    QTest::newRow("log server not set") << 2 << "0.0.0.0" << "0.0.0.0" << QByteArray() << 296;
}

void TestFWSAddressService::replyLayout()
{
    QFETCH(int, logMode);
    QFETCH(QString, logServer);
    QFETCH(QString, gateway);
    QFETCH(QByteArray, logOptions);
    QFETCH(int, length);
    // The config is copied, changed and set back as a whole, so the service sees it before the
    // request arrives.
    FWSConfig config = fx->model->state()->config;
    config.logMode = logMode;
    config.logServer = ip(logServer.toLatin1());
    config.defaultGateway = ip(gateway.toLatin1());
    fx->model->setConfig(config);

    fx->receive(dhcp(1, DeviceFixture::Device));
    QCOMPARE(fx->sent.size(), 1);
    const FWSServiceHost::Datagram &d = fx->sent[0];
    QVERIFY(d.broadcast);
    QCOMPARE(d.label, QStringLiteral("DHCP"));
    const QByteArray r = d.data;
    QCOMPARE(r.size(), length);
    // Fields by BOOTP offset: op, htype, hlen and hops at 0, xid at 4, secs at 8, flags and ciaddr
    // at 10, yiaddr at 16, siaddr and giaddr at 20, chaddr at 28, sname and file at 44, cookie at
    // 236.
    QCOMPARE(r.left(4), QByteArray("\x02\x01\x06\x00", 4));
    QCOMPARE(r.mid(4, 4), be32(0x11223344));
    QCOMPARE(r.mid(8, 2), be16(7));
    QCOMPARE(r.mid(10, 6), QByteArray(6, '\0'));
    QCOMPARE(r.mid(16, 4), be32(ipValue("192.0.2.20")));
    QCOMPARE(r.mid(20, 8), QByteArray(8, '\0')); // no boot file: no siaddr
    QCOMPARE(r.mid(28, 16), macBytes(DeviceFixture::Device) + QByteArray(10, '\0'));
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
    // The log options follow option 59, the router comes after them, and option 255 is always
    // last.
    if (!logOptions.isEmpty())
        expected << qMakePair(7, logOptions.left(4)) << qMakePair(43, logOptions.mid(4));
    if (gateway != QLatin1String("0.0.0.0"))
        expected << qMakePair(3, be32(ipValue(gateway.toLatin1())));
    expected << qMakePair(255, QByteArray());
    QCOMPARE(replyOptions(r), expected);

    // Other lines may be logged too, so the OFFER line is searched for; its first argument must be
    // the offered address.
    const int offer = texts(*byIp, 1).indexOf(QStringLiteral("[FWS] OFFER on 192.0.2.20 to 02:00:00:00:00:01"));
    QVERIFY(offer >= 0);
    QCOMPARE(byIp->at(offer).at(0).value<IPv4>(), ip("192.0.2.20"));
}

void TestFWSAddressService::bootFileAnnouncement_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("nameLength");
    // Rows: 1025 bytes need 3 blocks of 512; 33 MiB would need 67584, so the count sticks at
    // 65535; an empty file, one over 1 GiB or a name of 128 bytes, which leaves no room for the
    // NUL in the 128-byte file field, is not announced.
    QTest::addColumn<int>("blocks"); // -1: not announced
    QTest::newRow("0 bytes") << qint64(0) << 0 << -1;
    QTest::newRow("1025 bytes") << qint64(1025) << 0 << 3;
    QTest::newRow("33 MiB saturates") << qint64(33) * 1024 * 1024 << 0 << 65535;
    QTest::newRow("over 1 GiB") << qint64(1073741824) << 0 << -1;
    QTest::newRow("name of 127 bytes") << qint64(10) << 127 << 1;
    QTest::newRow("name of 128 bytes") << qint64(10) << 128 << -1;
}

void TestFWSAddressService::bootFileAnnouncement()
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
    // Resizing makes the file as large as the row asks without writing its bytes.
    QVERIFY(f.resize(size)); // sparse
    f.close();
    fx->receive(dhcp(1, DeviceFixture::Device));
    QCOMPARE(fx->sent.size(), 1);
    const QByteArray r = fx->sent[0].data;
    const auto options = replyOptions(r);
    int announced = -1;
    for (const auto &o : options)
        if (o.first == 13)
            announced = int(quint8(o.second.at(0))) << 8 | quint8(o.second.at(1));
    QCOMPARE(announced, blocks);
    if (blocks >= 0) {
        // An announced boot file sets siaddr to the host address, fills the file field with the
        // name and its NUL, and puts option 13 just before option 255.
        QCOMPARE(r.mid(20, 4), be32(ipValue("192.0.2.1")));
        QCOMPARE(r.mid(108, name.size() + 1), name.toUtf8() + '\0');
        QCOMPARE(options.last().first, 255);
        QCOMPARE(options.at(options.size() - 2).first, 13);
    } else {
        QCOMPARE(r.mid(20, 4), be32(0));
        QCOMPARE(r.mid(108, 128), QByteArray(128, '\0'));
    }
}

void TestFWSAddressService::leases_data()
{
    QTest::addColumn<uint>("stored");
    QTest::addColumn<uint>("lease");
    QTest::addColumn<uint>("renewal");
    QTest::addColumn<uint>("rebinding");
    // The rows pin the rule: 0 stands for 900 s, a shorter lease is raised to 30 s, renewal is
    // half the lease and rebinding 15 s short of it, but never below renewal (30 gives 15 for
    // both).
    QTest::newRow("0") << 0u << 900u << 450u << 885u;
    QTest::newRow("10") << 10u << 30u << 15u << 15u;
    QTest::newRow("1000") << 1000u << 1000u << 500u << 985u;
}

void TestFWSAddressService::leases()
{
    QFETCH(uint, stored);
    QFETCH(uint, lease);
    QFETCH(uint, renewal);
    QFETCH(uint, rebinding);
    fx->pool->setLeaseTime(stored);
    fx->receive(dhcp(1, DeviceFixture::Device));
    QCOMPARE(fx->sent.size(), 1);
    QMap<int, QByteArray> options;
    for (const auto &o : replyOptions(fx->sent[0].data))
        options.insert(o.first, o.second);
    QCOMPARE(options.value(51), be32(lease));
    QCOMPARE(options.value(58), be32(renewal));
    QCOMPARE(options.value(59), be32(rebinding));
}

void TestFWSAddressService::addressStates()
{
    // Another entry uses the address, one in "Other" has the MAC: both lose
    // their state on the offer.
    FWSClientItem *holder = addDevice(fx->pool, 0x020000000002);
    // The holder is Assigned to the address the device will be offered.
    holder->info.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.255.255.128"));
    holder->dhcp = FWSClientItem::Assigned;
    holder->stateTime = fx->now;
    // A stray in "Other" with the device's own MAC, in state Offered.
    FWSClientItem *stray = addDevice(fx->model->state()->alienPool(), DeviceFixture::Device);
    stray->dhcp = FWSClientItem::Offered;
    stray->stateTime = fx->now;

    const quint32 wanted = ipValue("192.0.2.20");
    fx->receive(dhcp(1, DeviceFixture::Device));
    QCOMPARE(fx->device->dhcp, FWSClientItem::Offered);
    QCOMPARE(fx->device->info.address.ip(), ip("192.0.2.20"));
    QCOMPARE(fx->device->info.address.broadcast(), ip("192.0.2.127"));
    QCOMPARE(fx->device->info.gateway, ip("192.0.2.126"));
    QCOMPARE(fx->device->info.devMode, 1);
    QCOMPARE(fx->device->vendorClass, QStringLiteral("Z7r3"));
    QCOMPARE(holder->dhcp, FWSClientItem::Undefined);
    QCOMPARE(stray->dhcp, FWSClientItem::Undefined);
    QVERIFY(!fx->pool->isDirty()); // the changed information was saved
    // A boot file transfer the device had ends with the offer.
    QCOMPARE(fx->host.endedTFTP, QList<FWSClientItem *>{fx->device});

    // A REQUEST for another address: logged, no answer.
    fx->setNow(30);
    fx->receive(dhcp(3, DeviceFixture::Device, "Z7r3", ipValue("192.0.2.21")));
    QCOMPARE(fx->sent.size(), 1);
    QCOMPARE(texts(*byMac, 1).last(), QStringLiteral("[FWS] REQUEST for 192.0.2.21(Z7r3) from 02:00:00:00:00:01"));

    // 61 s after the offer: expired, no answer.
    fx->setNow(61);
    fx->receive(dhcp(3, DeviceFixture::Device, "Z7r3", wanted));
    QCOMPARE(fx->sent.size(), 1);
    QCOMPARE(fx->host.endedTFTP.size(), 1); // unanswered requests leave it

    // Within 60 s: acknowledged, Assigned.
    fx->setNow(60);
    fx->receive(dhcp(3, DeviceFixture::Device, "Z7r3", wanted));
    QCOMPARE(fx->sent.size(), 2);
    // The first option is 53, whose value 5 makes the reply an ACK.
    QCOMPARE(replyOptions(fx->sent[1].data).first().second, QByteArray(1, 5));
    QCOMPARE(fx->device->dhcp, FWSClientItem::Assigned);
    // After the ACK, stateTime is the time of the ACK, 60 s past fx->now.
    QCOMPARE(fx->device->stateTime, fx->now.addSecs(60));
    QVERIFY(texts(*byIp, 1).contains(QStringLiteral("[FWS] ACK on 192.0.2.20 to 02:00:00:00:00:01")));
    QCOMPARE(fx->host.endedTFTP, (QList<FWSClientItem *>{fx->device, fx->device}));

    // Renewal before the lease runs out; none after.
    fx->setNow(60 + 900);
    fx->receive(dhcp(3, DeviceFixture::Device, "Z7r3", wanted));
    QCOMPARE(fx->sent.size(), 3);
    QCOMPARE(fx->device->stateTime, fx->now.addSecs(960));
    fx->setNow(960 + 901);
    fx->receive(dhcp(3, DeviceFixture::Device, "Z7r3", wanted));
    QCOMPARE(fx->sent.size(), 3);
    // Other message types are logged and change nothing.
    fx->receive(dhcp(7, DeviceFixture::Device));
    QCOMPARE(fx->sent.size(), 3);
    QCOMPARE(texts(*byMac, 1).last(), QStringLiteral("[FWS] RELEASE for 0.0.0.0(Z7r3) from 02:00:00:00:00:01"));
}

void TestFWSAddressService::noOfferCases()
{
    // Only in "Other".
    FWSClientItem *alien = addDevice(fx->model->state()->alienPool(), 0x020000000005);
    alien->properties.address = FWSAddressEntry(ip("192.0.2.25"), ip("255.255.255.128"));
    fx->receive(dhcp(1, 0x020000000005));
    // The request is logged but draws no offer.
    QCOMPARE(texts(*byMac, 1).last(), QStringLiteral("[FWS] DISCOVER for 0.0.0.0(Z7r3) from 02:00:00:00:00:05"));
    QCOMPARE(fx->sent.size(), 0);

    // A netmask that is no run of one bits.
    fx->device->properties.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.0.255.0"));
    fx->receive(dhcp(1, DeviceFixture::Device));
    QCOMPARE(fx->sent.size(), 0);
    // Unlike the unserved subnet below, a bad netmask leaves the device Undefined.
    QCOMPARE(fx->device->dhcp, FWSClientItem::Undefined);

    // A subnet no interface serves: the device stays Offered, no datagram
    // (the socket's diagnostic lines: TestFWSServer::unservedSubnetLines).
    fx->device->properties.address = FWSAddressEntry(ip("192.0.2.200"), ip("255.255.255.128"));
    fx->receive(dhcp(1, DeviceFixture::Device));
    QCOMPARE(fx->sent.size(), 0);
    QCOMPARE(fx->device->dhcp, FWSClientItem::Offered);

    // A disabled device gets nothing either.
    fx->device->properties.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.255.255.128"));
    fx->device->enabled = false;
    // The state left by the unserved subnet is reset to Undefined for the disabled case.
    fx->device->dhcp = FWSClientItem::Undefined;
    fx->receive(dhcp(1, DeviceFixture::Device));
    QCOMPARE(fx->sent.size(), 0);
}

// The tests need an event loop but no GUI.
QTEST_GUILESS_MAIN(TestFWSAddressService)
#include "tst_fws_address_service.moc"
