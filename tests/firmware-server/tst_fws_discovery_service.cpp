// The firmware server's DISCOVER protocol on a fake host: the frames it
// sends, scan and device information, identify, and the configuration
// download and upload with their retries and failures.
#include "flasher.h"
#include "fws_discovery_service.h"
#include "service_fixture.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QtTest>

#include <cstring>

using namespace Fixture;

namespace {

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, '\0');
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + seed);
    return b;
}

const quint64 Stranger = 0x020000000009;

} // namespace

class TestFWSDiscoveryService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void managerFrames();
    void scanFramesApart_data();
    void scanFramesApart();
    void receive_data();
    void receive();
    void information();
    void otherIsBounded();
    void download();
    void downloadWithoutRoot();
    void upload();
    void uploadSendsNoStaleBytes();
    void failures_data();
    void failures();
    void newLoadReplacesRunning();

private:
    QByteArray lastSent() const { return fx->sent.isEmpty() ? QByteArray() : fx->sent.last().data; }
    QList<int> progress() const;

    ServiceFixture<FWSDiscoveryService> *fx = nullptr;
    QSignalSpy *byMac = nullptr;
    QSignalSpy *plain = nullptr;
    QSignalSpy *percent = nullptr;
};

void TestFWSDiscoveryService::init()
{
    QSettings().clear();
    fx = new ServiceFixture<FWSDiscoveryService>(&FWSDiscoveryService::processDiscovery);
    // The transfers' timers reach the service, as the server routes them.
    fx->host.retry = [this](FWSServiceHost::Transfer, FWSClientItem *cli) { fx->service.resendDiscoveryBlock(cli); };
    fx->host.fail = [this](FWSServiceHost::Transfer, FWSClientItem *cli) { fx->service.failDiscovery(cli); };
    byMac = new QSignalSpy(&fx->host, qOverload<Mac, QString, bool>(&FakeServiceHost::message));
    plain = new QSignalSpy(&fx->host, qOverload<QString>(&FakeServiceHost::message));
    percent = new QSignalSpy(&fx->host, &FakeServiceHost::clientRegistryProgress);
}

void TestFWSDiscoveryService::cleanup()
{
    delete percent;
    delete byMac;
    delete plain;
    delete fx;
}

QList<int> TestFWSDiscoveryService::progress() const
{
    QList<int> out;
    for (const QList<QVariant> &args : *percent)
        out << args.at(1).toInt();
    return out;
}

void TestFWSDiscoveryService::managerFrames()
{
    FWSDiscoveryService &service = fx->service;
    service.scanClients();
    QTRY_COMPARE_WITH_TIMEOUT(fx->sent.size(), 3, 10000);
    for (const FWSServiceHost::Datagram &d : qAsConst(fx->sent)) {
        QVERIFY(d.broadcast);
        QCOMPARE(d.label, QStringLiteral("DISCOVER"));
        QCOMPARE(d.data.toHex(), QByteArray("444953434f5645520001c3"));
    }

    fx->sent.clear();
    fx->device->info.mac = Mac();
    service.buzzClient(fx->device);
    QCOMPARE(lastSent().toHex(), QByteArray("444953434f56455200037f")); // no MAC TLV
    fx->device->info.mac = Mac(DeviceFixture::Device);
    service.buzzClient(fx->device);
    QCOMPARE(lastSent().toHex(), QByteArray("444953434f564552000300081500020000000001ec"));
    service.buzzClient(nullptr);
    QCOMPARE(fx->sent.size(), 2);

    service.loadClientRegistry(fx->device);
    QCOMPARE(lastSent().toHex(), QByteArray("444953434f564552000400081500020000000001f5"));
    service.saveClientRegistry(fx->device, FWSClientRegistry());
    QCOMPARE(lastSent().toHex(),
             QByteArray("444953434f5645520005000815000200000000010006112200001000dd")); // TotalSize 4096
    // The largest frame: a block of 1280 bytes is 1321 bytes long.
    fx->receive(ack(DeviceFixture::Device, 0));
    QCOMPARE(lastSent().size(), 1321);
    QCOMPARE(lastSent(), dataBlock(DeviceFixture::Device, 4096, 0, QByteArray(1280, '\0')));
}

// The scan's three frames go out 50 ms apart (each pause at least that long)
// while the event loop runs: the call itself returns after the first. Scans
// asked for while one runs (a key held, a double click), or right after a
// scan's last frame, send three frames after the last Scan, and no two
// frames ever come closer than the pause.
void TestFWSDiscoveryService::scanFramesApart_data()
{
    QTest::addColumn<int>("scans");           // in a row, a few ms apart
    QTest::addColumn<bool>("afterLastFrame"); // one more as the last frame is out

    QTest::newRow("one scan") << 1 << false;
    QTest::newRow("two scans in a row") << 2 << false;
    QTest::newRow("three scans in a row") << 3 << false;
    QTest::newRow("a scan right after the last frame") << 1 << true;
}

void TestFWSDiscoveryService::scanFramesApart()
{
    QFETCH(int, scans);
    QFETCH(bool, afterLastFrame);
    FWSDiscoveryService &service = fx->service;
    QElapsedTimer clock;
    clock.start();
    QList<qint64> sentAt;
    QObject watch; // ends the connections however the test ends
    connect(&fx->host, &FakeServiceHost::datagramSent, &watch, [&] { sentAt << clock.nsecsElapsed(); });
    int again = afterLastFrame ? 1 : 0;
    connect(
        &fx->host, &FakeServiceHost::datagramSent, &watch,
        [&] {
            if (again && fx->sent.size() == FWSDiscoveryService::ScanFrames) {
                --again;
                service.scanClients();
            }
        },
        Qt::QueuedConnection);

    // How many frames of the earlier Scans went out meanwhile depends on the
    // machine's speed; the last Scan sends three from then on.
    int before = 0;
    for (int i = 0; i < scans; ++i) {
        if (i > 0)
            QTest::qWait(5);
        before = fx->sent.size();
        service.scanClients();
        if (i == 0)
            QCOMPARE(fx->sent.size(), 1);
    }
    const int expected = before + FWSDiscoveryService::ScanFrames * (afterLastFrame ? 2 : 1);
    QTRY_COMPARE_WITH_TIMEOUT(fx->sent.size(), expected, 10000);
    QTest::qWait(200);
    QCOMPARE(fx->sent.size(), expected);
    for (int i = 1; i < sentAt.size(); ++i)
        QVERIFY2(sentAt[i] - sentAt[i - 1] >= qint64(FWSDiscoveryService::ScanPause) * 1000 * 1000,
                 qPrintable(QStringLiteral("frame %1 came %2 ns after the one before")
                                .arg(i)
                                .arg(sentAt[i] - sentAt[i - 1])));
    for (const FWSServiceHost::Datagram &d : qAsConst(fx->sent))
        QCOMPARE(d.data.toHex(), QByteArray("444953434f5645520001c3"));
}

// A frame either lands (an entry for the stranger in "Other") or is dropped.
void TestFWSDiscoveryService::receive_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("lands");
    QTest::addColumn<QString>("boardName");

    const QByteArray good = info(Stranger);
    QByteArray badCrc = good;
    badCrc[badCrc.size() - 1] = char(badCrc.at(badCrc.size() - 1) ^ 1);
    QTest::newRow("info") << good << true << "ctl";
    QTest::newRow("wrong CRC") << badCrc << false << "";
    QTest::newRow("network config of 8 bytes")
        << frame(2, macTlv(Stranger) + tlv(0x1400, QByteArray(8, '\1'))) << false << "";
    QTest::newRow("MAC of 5 bytes") << frame(2, tlv(0x1500, QByteArray(5, '\2'))) << false << "";
    // The last TLV claims one byte more than lies before the CRC: the walk
    // ends there, what came before counts.
    QByteArray overlap = QByteArray("DISCOVER") + be16(2) + macTlv(Stranger) + tlv(0x0301, "ctl") + be16(2 + 4)
        + be16(0x0302) + "sys";
    overlap += char(crc8(overlap));
    QTest::newRow("TLV into the CRC byte") << overlap << true << "ctl";
    QTest::newRow("unknown tag skipped, repeated tag overwrites")
        << frame(2, macTlv(Stranger) + tlv(0x7777, "??") + tlv(0x0301, "one") + tlv(0x0301, "two")) << true << "two";
    QTest::newRow("no MAC") << frame(2, tlv(0x0301, "ctl")) << false << "";
    QTest::newRow("command 10") << frame(10, macTlv(Stranger)) << false << "";
    for (int command : {0, 1, 3, 4, 5})
        QTest::newRow(qPrintable(QStringLiteral("command %1").arg(command)))
            << frame(quint16(command), macTlv(Stranger)) << false << "";
}

void TestFWSDiscoveryService::receive()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, lands);
    QFETCH(QString, boardName);
    if (QByteArray(QTest::currentDataTag()) == "wrong CRC")
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QString::asprintf("CRC ERROR len=%d my=0x%02X his=0x%02X",
                                                                      datagram.size(), quint8(datagram.back()),
                                                                      crc8(datagram.chopped(1)))));
    FWSPoolItem *other = fx->model->state()->alienPool();
    const int before = other->clientCount();
    // The sender's address does not matter (the port does: see
    // TestFWSServer::discoveryFromDevicePortOnly).
    fx->receive(datagram, "192.0.2.99");
    QCOMPARE(other->clientCount(), before + (lands ? 1 : 0));
    if (lands)
        QCOMPARE(other->client(before)->info.boardName, boardName);
}

void TestFWSDiscoveryService::information()
{
    FWSDiscoveryService &service = fx->service;
    FWSStateModel *model = fx->model;
    // The device's MAC in a second project's pool too.
    FakeProject second(fx->dir.filePath(QStringLiteral("second.kzp")), QStringLiteral("second"));
    FWSPoolItem *pool2 = model->loadPool(&second);
    second.setPool(pool2);
    FWSClientItem *twin = addDevice(pool2, DeviceFixture::Device, false);

    // Outside a scan: both entries take the answer, nothing flashes.
    fx->receive(info(DeviceFixture::Device));
    QCOMPARE(fx->device->info.boardName, QStringLiteral("ctl"));
    QCOMPARE(twin->info.boardName, QStringLiteral("ctl"));
    QCOMPARE(fx->device->info.serialNumber, quint64(0x1234567800));
    QCOMPARE(model->flasherMap()->size(), 0);
    QStringList lines = texts(*byMac, 1);
    QCOMPARE(lines.filter(QStringLiteral("Discovered")).size(), 2);
    QCOMPARE(lines.last(), "[FWS] Discovered " + twin->info.prettyName() + " at 02:00:00:00:00:01");

    // During a scan the rows flash; an unchanged answer writes no line.
    service.scanClients();
    byMac->clear();
    fx->receive(info(DeviceFixture::Device));
    QCOMPARE(byMac->count(), 0);
    QVERIFY(model->flasherMap()->flashingState(model->modelIndex(fx->device)) > 0);
    QVERIFY(model->flasherMap()->flashingState(model->modelIndex(twin)) > 0);

    // An unknown MAC lands in "Other", enabled and without address state.
    fx->receive(info(Stranger, "odd"));
    FWSPoolItem *other = model->state()->alienPool();
    QCOMPARE(other->clientCount(), 1);
    FWSClientItem *found = other->client(0);
    QCOMPARE(found->info.mac, Mac(Stranger));
    QVERIFY(found->enabled);
    QCOMPARE(found->dhcp, FWSClientItem::Undefined);
    QVERIFY(model->flasherMap()->flashingState(model->modelIndex(found)) > 0);
    QCOMPARE(texts(*byMac, 1).last(), "[FWS] Discovered " + found->info.prettyName() + " at 02:00:00:00:00:09");
}

void TestFWSDiscoveryService::otherIsBounded()
{
    FWSStateModel *model = fx->model;
    FWSPoolItem *other = model->state()->alienPool();
    for (int i = 0; i < FWSServiceHost::MaxOtherClients - 1; ++i)
        addDevice(other, 0x0A0000000000ull + quint64(i));
    fx->receive(info(Stranger));
    QCOMPARE(other->clientCount(), int(FWSServiceHost::MaxOtherClients));
    QCOMPARE(plain->count(), 0);
    for (int i = 0; i < 5; ++i)
        fx->receive(info(Stranger + 1 + quint64(i)));
    QCOMPARE(other->clientCount(), int(FWSServiceHost::MaxOtherClients));
    // One warning, not one per frame.
    QCOMPARE(texts(*plain, 0),
             QStringList{"[FWS] \x1b[33m1024 devices in \"Other\": further unknown devices are ignored.\x1b[0m"});
    // Known devices are still updated.
    fx->receive(info(Stranger, "new"));
    QCOMPARE(other->client(other->clientCount() - 1)->info.boardName, QStringLiteral("new"));
}

void TestFWSDiscoveryService::download()
{
    FWSDiscoveryService &service = fx->service;
    QSignalSpy done(&fx->host, &FakeServiceHost::clientRegistryLoadComplete);
    QSignalSpy failed(&fx->host, &FakeServiceHost::clientRegistryLoadError);
    const quint64 mac = DeviceFixture::Device;

    // A valid image of 5000 bytes: a registry with its defaults, then bytes
    // past its end.
    FWSClientRegistry defaults;
    defaults.initConfig();
    QByteArray image = QByteArray(reinterpret_cast<const char *>(defaults.buffer()), int(defaults.usedLength()));
    image += pattern(5000 - image.size(), 3);

    service.loadClientRegistry(fx->device);
    QCOMPARE(texts(*byMac, 1).last(), QStringLiteral("[FWS] Download config from 02:00:00:00:00:01"));
    QCOMPARE(percent->count(), 0);

    fx->receive(dataBlock(mac, 5000, 0, image.left(2000)));
    QCOMPARE(lastSent(), ack(mac, 2000));
    // A later TotalSize does not change the buffer.
    fx->receive(dataBlock(mac, 6000, 2000, image.mid(2000, 2000)));
    QCOMPARE(lastSent(), ack(mac, 4000));
    const int sends = fx->sent.size();
    // Ignored: past the buffer, no data, no offset, a size of 0 or above 1 MiB,
    // another device.
    fx->receive(dataBlock(mac, 6000, 4500, QByteArray(1000, 'x')));
    fx->receive(frame(6, macTlv(mac) + tlv(0x1122, be32(5000)) + tlv(0x1121, be32(4000))));
    fx->receive(frame(6, macTlv(mac) + tlv(0x1122, be32(5000)) + tlv(0x0020, "abc")));
    fx->receive(dataBlock(mac, 0, 4000, "abc"));
    fx->receive(dataBlock(mac, 1048577, 4000, "abc"));
    fx->receive(dataBlock(Stranger, 5000, 4000, "abc"));
    fx->receive(dataBlock(mac, 5000, 0xFFFFFFF0u, "abcdefghijklmnopq")); // wraps in 32 bits
    QCOMPARE(fx->sent.size(), sends);
    QCOMPARE(done.count(), 0);

    fx->receive(dataBlock(mac, 5000, 4000, image.mid(4000)));
    QCOMPARE(lastSent(), ack(mac, 5000));
    QCOMPARE(done.count(), 1);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(progress(), (QList<int>{39, 79, 99, -1}));
    QVERIFY(!fx->device->config);
    // The first 4096 bytes, completed: the used length is the image's own.
    QCOMPARE(fx->device->registry.usedLength(), defaults.usedLength());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(fx->device->registry.buffer()), int(defaults.usedLength())),
             image.left(int(defaults.usedLength())));
    QCOMPARE(texts(*byMac, 1).last(), QStringLiteral("[FWS] Configuration loaded from 02:00:00:00:00:01"));
    // After the end, blocks find no transfer.
    fx->receive(dataBlock(mac, 5000, 0, "abc"));
    QCOMPARE(lastSent(), ack(mac, 5000));
}

void TestFWSDiscoveryService::downloadWithoutRoot()
{
    QSignalSpy done(&fx->host, &FakeServiceHost::clientRegistryLoadComplete);
    fx->service.loadClientRegistry(fx->device);
    fx->receive(dataBlock(DeviceFixture::Device, 100, 0, pattern(100, 1)));
    QCOMPARE(done.count(), 1);
    const QStringList lines = texts(*byMac, 1);
    QVERIFY(lines.contains("[FWS] \x1b[33mThe configuration of 02:00:00:00:00:01 has no valid root: it is completed "
                           "with defaults only.\x1b[0m"));
    FWSClientRegistry defaults;
    defaults.initConfig();
    QVERIFY(fx->device->registry == defaults);
}

void TestFWSDiscoveryService::upload()
{
    FWSDiscoveryService &service = fx->service;
    QSignalSpy done(&fx->host, &FakeServiceHost::clientRegistrySaveComplete);
    const quint64 mac = DeviceFixture::Device;
    FWSClientRegistry image;
    image.initConfig();
    const QByteArray bytes = QByteArray(reinterpret_cast<const char *>(image.buffer()), FWSClientRegistry::Size);

    service.saveClientRegistry(fx->device, image);
    QCOMPARE(texts(*byMac, 1).last(),
             QStringLiteral("[FWS] Upload %1 config bytes to 02:00:00:00:00:01").arg(image.usedLength()));
    QVERIFY(fx->device->registry == image);
    // The device asks for each block by the offset it names.
    const QList<int> offsets = {0, 1280, 2560, 3840};
    const QList<int> sizes = {1280, 1280, 1280, 256};
    for (int i = 0; i < offsets.size(); ++i) {
        fx->receive(ack(mac, quint32(offsets[i])));
        QCOMPARE(lastSent(), dataBlock(mac, 4096, quint32(offsets[i]), bytes.mid(offsets[i], sizes[i])));
    }
    // An acknowledgement without an offset is no answer.
    fx->receive(frame(7, macTlv(mac)));
    QCOMPARE(done.count(), 0);
    fx->receive(ack(mac, 4096));
    QCOMPARE(done.count(), 1);
    QCOMPARE(progress(), (QList<int>{30, 61, 92, 99, -1}));
    QCOMPARE(texts(*byMac, 1).last(), QStringLiteral("[FWS] Configuration saved to 02:00:00:00:00:01"));

    // Offset 4096 right after the announcement completes at once.
    service.saveClientRegistry(fx->device, image);
    fx->receive(ack(mac, 4096));
    QCOMPARE(done.count(), 2);
}

void TestFWSDiscoveryService::uploadSendsNoStaleBytes()
{
    // An image whose buffer holds an earlier, longer image past its used
    // length.
    FWSClientRegistry image;
    std::memset(image.buffer(), 0xAA, FWSClientRegistry::Size);
    image.setUsedLength(100);
    fx->service.saveClientRegistry(fx->device, image);
    QByteArray sent;
    for (quint32 offset = 0; offset < 4096; offset += 1280) {
        fx->receive(ack(DeviceFixture::Device, offset));
        const QByteArray block = lastSent();
        // Header, MAC, TotalSize, Offset TLVs, the Data TLV header; CRC last.
        sent += block.mid(10 + 10 + 8 + 8 + 4, block.size() - 41);
    }
    QCOMPARE(sent.size(), 4096);
    QCOMPARE(sent.left(100), QByteArray(100, char(0xAA)));
    QCOMPARE(sent.mid(100), QByteArray(3996, '\0'));
}

void TestFWSDiscoveryService::failures_data()
{
    QTest::addColumn<bool>("upload");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");

    for (bool up : {false, true}) {
        const char *dir = up ? "upload" : "download";
        QTest::newRow(qPrintable(QStringLiteral("%1 timeout").arg(dir)))
            << up << "timeout" << "Config transfer timeout on 02:00:00:00:00:01";
        QTest::newRow(qPrintable(QStringLiteral("%1 denied").arg(dir)))
            << up << "denied" << "Config transfer denied by 02:00:00:00:00:01";
        QTest::newRow(qPrintable(QStringLiteral("%1 error").arg(dir)))
            << up << "error" << "Config transfer error at 02:00:00:00:00:01";
        QTest::newRow(qPrintable(QStringLiteral("%1 abort").arg(dir)))
            << up << "abort" << "Config data transfer aborted for 02:00:00:00:00:01";
    }
}

void TestFWSDiscoveryService::failures()
{
    QFETCH(bool, upload);
    QFETCH(QString, how);
    QFETCH(QString, text);
    FWSDiscoveryService &service = fx->service;
    fx->host.configFailMs = 600;
    QSignalSpy loadError(&fx->host, &FakeServiceHost::clientRegistryLoadError);
    QSignalSpy saveError(&fx->host, &FakeServiceHost::clientRegistrySaveError);
    const Mac mac(DeviceFixture::Device);

    // Without a transfer nothing happens and nothing is written.
    service.abortClientRegistryTransfer(mac);
    fx->receive(frame(8, macTlv(DeviceFixture::Device)));
    QCOMPARE(byMac->count(), 0);

    if (upload)
        service.saveClientRegistry(fx->device, FWSClientRegistry());
    else
        service.loadClientRegistry(fx->device);
    const QByteArray first = lastSent();
    if (how == QLatin1String("timeout")) {
        // The first frame is sent again on the growing retry interval, and
        // after the failure interval the transfer ends.
        QTRY_VERIFY_WITH_TIMEOUT(fx->sent.size() >= 2, 5000);
        QCOMPARE(fx->sent.last().data, first);
        QTRY_VERIFY_WITH_TIMEOUT(!fx->device->config, 10000);
    } else if (how == QLatin1String("denied")) {
        fx->receive(frame(8, macTlv(DeviceFixture::Device)));
    } else if (how == QLatin1String("error")) {
        fx->receive(frame(9, macTlv(DeviceFixture::Device)));
    } else {
        service.abortClientRegistryTransfer(mac);
    }
    QVERIFY(!fx->device->config);
    QSignalSpy &errors = upload ? saveError : loadError;
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(1).toString(), text);
    QCOMPARE((upload ? loadError : saveError).count(), 0);
    QCOMPARE(texts(*byMac, 1).last(), "[FWS] \x1b[31m" + text + "\x1b[0m");
    // Nothing more is sent once it ended.
    const int sends = fx->sent.size();
    QTest::qWait(300);
    QCOMPARE(fx->sent.size(), sends);
}

void TestFWSDiscoveryService::newLoadReplacesRunning()
{
    FWSDiscoveryService &service = fx->service;
    QSignalSpy saveError(&fx->host, &FakeServiceHost::clientRegistrySaveError);
    QSignalSpy saveDone(&fx->host, &FakeServiceHost::clientRegistrySaveComplete);
    service.saveClientRegistry(fx->device, FWSClientRegistry());
    fx->receive(ack(DeviceFixture::Device, 0));
    service.loadClientRegistry(fx->device);
    QCOMPARE(fx->device->config->direction, FWSTFTPState::FromClient);
    QCOMPARE(saveError.count() + saveDone.count(), 0);
    // The old direction's answers no longer count.
    fx->receive(ack(DeviceFixture::Device, 4096));
    QVERIFY(fx->device->config);
    QCOMPARE(saveDone.count(), 0);
}

QTEST_GUILESS_MAIN(TestFWSDiscoveryService)
#include "tst_fws_discovery_service.moc"
