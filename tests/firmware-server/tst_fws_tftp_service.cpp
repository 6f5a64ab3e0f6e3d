// The firmware server's boot file lookup and TFTP read service on a fake
// host: the lookup's rules, read requests and their errors, the block
// sequence, retries and failure, and images that change while served.
#include "forked_child.h"
#include "fws_boot_file_lookup.h"
#include "fws_tftp_service.h"
#include "service_fixture.h"
#include "special_file.h"
#include "test_files.h"

#include <QMap>
#include <QSettings>
#include <QtTest>

#include <algorithm>
#include <cstdio>

using namespace Fixture;

// Tests the boot file lookup and the TFTP service; every test gets a fresh fixture and fresh spies
// from init, and cleanup frees them.
class TestFWSTFTPService : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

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
    void imageChangedMidTransfer_data();
    void imageChangedMidTransfer();
    void transfersShareTheOpenImage();

private:
    // Fixture whose service handles each received datagram with processTFTP; it is rebuilt for
    // each test.
    ServiceFixture<FWSTFTPService> *fx = nullptr;
    // Records the host messages that are keyed by the device's IPv4 address.
    QSignalSpy *byIp = nullptr;
    // Records the host messages that are keyed by the device's MAC address.
    QSignalSpy *byMac = nullptr;
};

void TestFWSTFTPService::init()
{
    QSettings().clear(); // every test starts from the default settings
    fx = new ServiceFixture<FWSTFTPService>(&FWSTFTPService::processTFTP);
    // The transfers' timers reach the service, as the server routes them.
    fx->host.retry = [this](FWSServiceHost::Transfer, FWSClientItem *cli) { fx->service.resendTFTPBlock(cli); };
    // When a transfer's fail timer fires, the host hands the transfer to failTFTP, which ends it.
    fx->host.fail = [this](FWSServiceHost::Transfer, FWSClientItem *cli) { fx->service.failTFTP(cli); };
    byIp = new QSignalSpy(&fx->host, qOverload<IPv4, QString, bool>(&FakeServiceHost::message));
    byMac = new QSignalSpy(&fx->host, qOverload<Mac, QString, bool>(&FakeServiceHost::message));
}

void TestFWSTFTPService::cleanup()
{
    delete byIp;
    delete byMac;
    // The spies are deleted first because they are connected to the fixture's host.
    delete fx;
}

// The lookup looks for a firmware in the pool's folder by the device's vendor class or
// sub-architecture, keeps what it finds in the device's bootFile, and reports problems through the
// host's messages.
void TestFWSTFTPService::bootFileLookup()
{
    const FWSBootFileLookup lookup(fx->host);
    FWSClientItem *c = fx->device;
    const QString folder = fx->firmwareFolder();
    c->vendorClass = QStringLiteral("Z7r3");
    c->info.address = c->properties.address;

    // With no image in the folder, the result is empty and a red line names the vendor class and
    // the folder.
    QCOMPARE(lookup.bootFile(c), QString());
    QCOMPARE(texts(*byIp, 1).last(), "[FWS] \x1b[31mNo firmware for Z7r3 in " + folder + ".\x1b[0m");

    // The pattern ignores case; the file's own name is kept.
    const QString image = fx->writeImage(QStringLiteral("Z7R3-demo-1.0-Firmware.KZF"), 10);
    c->vendorClass = QStringLiteral("z7r3");
    // A lower-case "z7r3" finds "Z7R3-…KZF", and the path comes back with the file's own spelling.
    QCOMPARE(lookup.bootFile(c), image);
    // Remembered: returned unchecked.
    QFile::remove(image);
    // The path is still returned after the file has been removed, because the lookup trusts the
    // cached bootFile without checking it.
    QCOMPARE(lookup.bootFile(c), image);
    // Clearing bootFile makes the next call search the folder again.
    c->bootFile.clear();

    fx->writeImage(QStringLiteral("Z7r3-a-firmware.kzf"), 10);
    fx->writeImage(QStringLiteral("Z7r3-b-firmware.kzf"), 10);
    // Two names that both match are refused rather than one of them being picked.
    QCOMPARE(lookup.bootFile(c), QString());
    QCOMPARE(texts(*byIp, 1).last(), "[FWS] \x1b[31mMultiple firmwares for z7r3 in " + folder + ".\x1b[0m");

    // The sub-architecture comes first.
    const QString sub = fx->writeImage(QStringLiteral("Z7.5p1-demo-firmware.kzf"), 10);
    c->properties.subArch = QStringLiteral("Z7.5p1");
    // The two vendor-class matches are still in the folder, yet the sub-architecture match wins.
    QCOMPARE(lookup.bootFile(c), sub);
    c->bootFile.clear();

    // Wildcard characters in the name stand for themselves.
    c->properties.subArch = QStringLiteral("Z7*");
    QCOMPARE(lookup.bootFile(c), QString());
    c->properties.subArch = QStringLiteral("Z7[.r]5p1");
    QCOMPARE(lookup.bootFile(c), QString());
    c->properties.subArch = QStringLiteral("Z7?5p1");
    // No file is literally named after any of these patterns, so each one finds nothing, which
    // shows that "*", "[…]" and "?" are not treated as wildcards.
    QCOMPARE(lookup.bootFile(c), QString());
    const QString starred = fx->writeImage(QStringLiteral("Z7*-odd-firmware.kzf"), 10);
    c->properties.subArch = QStringLiteral("Z7*");
    QCOMPARE(lookup.bootFile(c), starred);
    c->bootFile.clear();

    // A file configured as the folder is itself the boot file.
    fx->pool->setFirmwareFolder(sub);
    // When the setting names a file instead of a folder, that file is returned directly.
    QCOMPARE(lookup.bootFile(c), sub);
    c->bootFile.clear();
    fx->pool->setFirmwareFolder(folder + QStringLiteral("/missing"));
    QCOMPARE(lookup.bootFile(c), QString());
    // A missing folder is reported in yellow on the MAC-keyed message, not the IP-keyed one.
    QCOMPARE(texts(*byMac, 1).last(), "[FWS] \x1b[33m" + folder + "/missing does not exist\x1b[0m");
    fx->pool->setFirmwareFolder(QString());
    // An empty folder setting gives no boot file.
    QCOMPARE(lookup.bootFile(c), QString());

    // Disabled devices and pools have none.
    fx->pool->setFirmwareFolder(folder);
    c->enabled = false;
    QCOMPARE(lookup.bootFile(c), QString());
}

// Column code: 0 means the request gets no reply, -1 means the first DATA block is sent, and any
// other value is the code of the ERROR packet expected in reply.
void TestFWSTFTPService::readRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("code");       // 0: no answer at all
    QTest::addColumn<QString>("error");

    const QByteArray image = "Z7r3-demo-firmware.kzf";
    // Upper-case "OCTET", "netascii", option pairs, a missing final NUL and an empty name each get
    // no reply at all.
    QTest::newRow("mode in upper case") << tftpRead(image, "OCTET") << 0 << "";
    QTest::newRow("netascii") << tftpRead(image, "netascii") << 0 << "";
    QTest::newRow("option pair") << QByteArray(tftpRead(image) + "blksize" + '\0' + "1428" + '\0') << 0 << "";
    QTest::newRow("no final NUL") << tftpRead(image).chopped(1) << 0 << "";
    QTest::newRow("empty name") << tftpRead("") << 0 << "";
    // Code 2 is the TFTP access-violation error; parent folders, colons and names longer than 1024
    // characters are refused with it.
    QTest::newRow("parent folder") << tftpRead("../x") << 2 << "I don't like that filename. Go 'way!";
    QTest::newRow("colon") << tftpRead("c:x") << 2 << "I don't like that filename. Go 'way!";
    QTest::newRow("over 1024 characters") << tftpRead(QByteArray(1025, 'a')) << 2
                                          << "I don't like that filename. Go 'way!";
    // The name is compared with the configured boot file case-sensitively, and both names appear
    // in the error text.
    QTest::newRow("another name") << tftpRead("z7r3-demo-firmware.kzf") << 2
                                  << "Filename z7r3-demo-firmware.kzf does not match configuration Z7r3-demo-firmware.kzf.";
    QTest::newRow("the image") << tftpRead(image) << -1 << "";
}

void TestFWSTFTPService::readRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(int, code);
    QFETCH(QString, error);
    fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 1000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    QSignalSpy booting(&fx->host, &FakeServiceHost::deviceBooting);
    fx->receive(request);
    if (code == 0) {
        QCOMPARE(fx->sent.size(), 0);
        QCOMPARE(byIp->count(), 0);
        return;
    }
    QCOMPARE(fx->sent.size(), 1);
    const FWSServiceHost::Datagram &d = fx->sent[0];
    QVERIFY(!d.broadcast);
    QCOMPARE(d.peer.ip(), ip("192.0.2.20"));
    if (code < 0) {
        // A DATA packet has opcode 3 followed by block 1; the 1000-byte image fills the first
        // block with the full 512 bytes.
        QCOMPARE(d.data.left(4), QByteArray("\0\3\0\1", 4));
        QCOMPARE(d.data.size(), 4 + 512);
        QCOMPARE(booting.count(), 1);
        QCOMPARE(texts(*byIp, 1).last(), QStringLiteral("[FWS] Read Z7r3-demo-firmware.kzf for 192.0.2.20 (1000B)"));
        return;
    }
    QCOMPARE(d.label, QStringLiteral("TFTP"));
    // ERROR packet layout: opcode 5, a big-endian code, the Latin-1 text, then a NUL.
    QCOMPARE(d.data, QByteArray("\0\5", 2) + be16(quint16(code)) + error.toLatin1() + '\0');
    // The requested name runs from after the 2-byte opcode up to the first NUL.
    const QString name = QString::fromUtf8(request.mid(2, request.indexOf('\0', 2) - 2));
    QCOMPARE(texts(*byIp, 1).last(), "[FWS] \x1b[33m" + name + " for 192.0.2.20: " + error + "\x1b[0m");
    QCOMPARE(booting.count(), 0);
    // A refused request leaves no transfer state on the device.
    QVERIFY(!fx->device->tftp);

    // Unknown or unassigned senders get nothing.
    fx->sent.clear();
    fx->receive(request, "192.0.2.21");
    // Requests from an unknown address, and from a device that is only Offered and not yet
    // Assigned, are dropped without a reply.
    fx->device->dhcp = FWSClientItem::Offered;
    fx->receive(request);
    QCOMPARE(fx->sent.size(), 0);
}

// The image the device was given became a pipe: the request is refused at
// once, never waited on (in a child, so that a wait cannot hold up the test).
void TestFWSTFTPService::imageReplacedByPipe()
{
    const QString path = fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 1000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    // This call caches the path in bootFile, so the request below takes the remembered path
    // without searching the folder.
    QCOMPARE(FWSBootFileLookup(fx->host).bootFile(fx->device), path);
    QVERIFY(QFile::remove(path));
    VZ_SPECIAL_FILE(path, SpecialFiles::Pipe);
    byIp->clear();

    QByteArray text;
    const int code = TestChild::runForked(
        [&](QByteArray *out) {
            fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
            for (const FWSServiceHost::Datagram &d : qAsConst(fx->sent))
                *out += d.data;
            *out += '|' + texts(*byIp, 1).join(QLatin1Char('|')).toUtf8();
            return 0;
        },
        &text, 20000);
    QCOMPARE(code, 0);
    // The child's output is the sent ERROR packet (code 2, "not a regular file"), then "|" and the
    // logged lines.
    QCOMPARE(text, QByteArray("\0\5", 2) + be16(2) + "not a regular file" + '\0'
                       + "|[FWS] \x1b[33mZ7r3-demo-firmware.kzf for 192.0.2.20: not a regular file\x1b[0m");
}

void TestFWSTFTPService::blocks_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QList<int>>("sizes");
    QTest::addColumn<QList<int>>("progress");
    // An empty image is sent as one empty block, and progress stays at 0.
    QTest::newRow("0 bytes") << qint64(0) << QList<int>{0} << QList<int>{0};
    // 1000 bytes are sent as 512 + 488 bytes; a short block ends the transfer.
    QTest::newRow("1000 bytes") << qint64(1000) << QList<int>{512, 488} << QList<int>{50, 100};
    // An exact multiple of 512 needs a final empty block to end, and progress reaches 100 only
    // when that block is sent.
    QTest::newRow("1024 bytes") << qint64(1024) << QList<int>{512, 512, 0} << QList<int>{49, 99, 100};
}

void TestFWSTFTPService::blocks()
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
    QSignalSpy booting(&fx->host, &FakeServiceHost::deviceBooting);
    QList<int> seen;
    // Records each change of the transfer's progress that the model reports, skipping repeats of
    // the same value.
    connect(fx->model, &QAbstractItemModel::dataChanged, this, [&] {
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
        // Block numbers count up from 1, one per DATA packet.
        QCOMPARE(data.left(4), QByteArray("\0\3", 2) + be16(quint16(i + 1)));
        QCOMPARE(data.size() - 4, sizes[i]);
        received += data.mid(4);
        QVERIFY(fx->device->tftp);
        // Each acknowledgement of the block in flight sends the next block.
        fx->receive(tftpAck(quint16(i + 1)));
    }
    QCOMPARE(received, content);
    // Once the last block is acknowledged, nothing more is sent.
    QCOMPARE(fx->sent.size(), sizes.size());
    QCOMPARE(seen, progress);
    QVERIFY(!fx->device->tftp); // ended with the last acknowledgement
}

void TestFWSTFTPService::blockNumbersWrap()
{
    // 65536 full blocks plus a 100-byte block make 65537 blocks, which is more than a 16-bit block
    // number can hold.
    const qint64 size = qint64(65536) * 512 + 100;
    const QString path = fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), size);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    FWSTFTPState *state = fx->device->tftp.get();
    QVERIFY(state);
    // Jump to the end of the image: block 65535 in flight.
    state->position = 65535;
    fx->receive(tftpAck(65535));
    QCOMPARE(fx->sent.last().data.left(4), QByteArray("\0\3\0\0", 4)); // block 65536
    QCOMPARE(fx->sent.last().data.size(), 4 + 512);
    // The 16-bit block number wraps: ack 0 acknowledges block 65536, and block 65537 goes out
    // numbered 1.
    fx->receive(tftpAck(0));
    QCOMPARE(fx->sent.last().data.left(4), QByteArray("\0\3\0\1", 4)); // block 65537
    QCOMPARE(fx->sent.last().data.size(), 4 + 100);
    QFile image(path);
    QVERIFY(image.open(QIODevice::ReadOnly) && image.seek(size - 100));
    QCOMPARE(fx->sent.last().data.mid(4), image.read(100));
    // The last block is in flight but not yet acknowledged, so progress shows 99, not 100.
    QCOMPARE(state->progress, 99);
    fx->receive(tftpAck(1));
    QVERIFY(!fx->device->tftp);
}

void TestFWSTFTPService::earlyAndDuplicateAcks()
{
    fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 2000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    fx->receive(tftpAck(1));
    QCOMPARE(fx->sent.size(), 2);
    fx->receive(tftpAck(1)); // duplicate: block 2 in flight
    // A repeated ack, an ack for a block not yet sent, an ack from another address, and an ACK
    // whose body is not exactly 2 bytes all send nothing.
    fx->receive(tftpAck(3)); // early
    fx->receive(tftpAck(2), "192.0.2.21"); // someone else
    fx->receive(QByteArray("\0\4\0\2\0", 5)); // not 2 bytes
    QCOMPARE(fx->sent.size(), 2);
    // Those ignored packets leave the retry wait for block 2 running.
    QVERIFY(fx->device->tftp->isRetryPending());
    fx->receive(tftpAck(2));
    QCOMPARE(fx->sent.size(), 3);
    QCOMPARE(fx->device->tftp->position, 3u);
    // A new read starts again at block 1.
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QCOMPARE(fx->sent.last().data.left(4), QByteArray("\0\3\0\1", 4));
}

void TestFWSTFTPService::retryIntervals()
{
    // The first interval depends on the fail timeout, and each later one is the previous one times
    // 1.33, truncated: for example 1330 × 1.33 = 1768.9 gives 1768. With the 60000 ms fail
    // timeout, intervals stop growing at 5000.
    for (const unsigned fail : {60000u, 3000u}) {
        FWSTFTPState state(nullptr, FWSTFTPState::ToClient);
        state.setFailTimeout(fail);
        const QList<int> expected = fail == 60000u ? QList<int>{1000, 1330, 1768, 2351, 3126, 4157, 5000, 5000}
                                                   : QList<int>{100, 133, 176, 234, 311, 413, 549, 730};
        for (int step = 0; step < expected.size(); ++step) {
            state.startRetryTimer();
            QCOMPARE(state.retryInterval, expected[step]);
            const int wait = state.retryWait();
            // The actual wait is the interval with jitter between -256 and +255 added, and stays
            // above 99; otherwise it falls between 80 and 111.
            const int low = expected[step] - 256, high = expected[step] + 255;
            QVERIFY2((wait >= low && wait <= high && wait > 99) || (wait >= 80 && wait <= 111),
                     qPrintable(QStringLiteral("%1 for %2").arg(wait).arg(expected[step])));
            QVERIFY(state.isFailPending());
            QCOMPARE(state.failTimeout(), int(fail));
        }
        state.stopRetryTimer();
        // Stopping clears the interval and both pending timers.
        QCOMPARE(state.retryInterval, 0);
        QVERIFY(!state.isRetryPending() && !state.isFailPending());
    }
}

// Sends and progress come many times a second; each wait runs from the last
// send: a wait stopped by progress never fires, and none fires early.
void TestFWSTFTPService::waitsFollowTheLastSend()
{
    // Registers the pointer type so that the spies can store signal arguments of that type.
    qRegisterMetaType<FWSClientItem *>();
    FWSTFTPState transfer(nullptr, FWSTFTPState::ToClient);
    QSignalSpy retries(&transfer, &FWSTFTPState::retry);
    QElapsedTimer sinceSend;
    transfer.startRetryTimer();
    QTest::qWait(50);
    transfer.stopRetryTimer();
    sinceSend.start();
    // The first wait was stopped after 50 ms; timing starts again from this second start, as it
    // would after a new send.
    transfer.startRetryTimer();
    QTRY_COMPARE_WITH_TIMEOUT(retries.count(), 1, 10000);
    // The 1 ms allowance covers the timer rounding to whole milliseconds.
    QVERIFY2(sinceSend.elapsed() >= transfer.retryWait() - 1,
             qPrintable(QStringLiteral("%1 ms for a wait of %2").arg(sinceSend.elapsed()).arg(transfer.retryWait())));
    QTest::qWait(100);
    QCOMPARE(retries.count(), 1); // nothing of the first send's wait

    // A transfer of the FromClient kind with a 300 ms fail timeout; its fail timer is also
    // measured from the latest start.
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

void TestFWSTFTPService::timeoutSendsNoError()
{
    // The host's fail timeout is set to 400 ms so the transfer fails quickly.
    fx->host.tftpFailMs = 400;
    fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), 2000);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QTRY_VERIFY_WITH_TIMEOUT(!fx->device->tftp, 3000);
    QVERIFY(fx->sent.size() >= 2); // resent before it failed
    for (const FWSServiceHost::Datagram &d : qAsConst(fx->sent))
        QCOMPARE(d.data.left(4), QByteArray("\0\3\0\1", 4));
    // The timeout line names the device by its MAC address, not its IP address.
    QCOMPARE(texts(*byIp, 1).last(), QStringLiteral("[FWS] \x1b[31mData transfer timeout on 02:00:00:00:00:01\x1b[0m"));
}

// An image that changes while it is served: one replaced by renaming is
// served whole from the open file; one written to or cut short in place ends
// the transfer with an ERROR packet and a warning line, never a mix of two
// images. The image spans several reading windows.
void TestFWSTFTPService::imageChangedMidTransfer_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("servedWhole");
    QTest::newRow("replaced by renaming") << "rename" << true;
    QTest::newRow("grown in place") << "append" << false;
    QTest::newRow("cut short") << "truncate" << false;
    QTest::newRow("rewritten in place") << "rewrite" << false;
}

void TestFWSTFTPService::imageChangedMidTransfer()
{
    QFETCH(QString, change);
    QFETCH(bool, servedWhole);
    // 205100 bytes make 401 blocks, several reading windows; the loop's limit of 1000 blocks only
    // stops a transfer that does not end.
    const qint64 size = 200 * 1024 + 300;
    const QString path = fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), size);
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray content = original.readAll();
    original.close();
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QCOMPARE(fx->sent.size(), 1);

    const QByteArray other(int(size), 'x');
    if (change == QLatin1String("rename")) {
        TestFiles::writeAll(path + QStringLiteral(".new"), other);
        // Renaming over the path leaves the file that is already open unchanged, so its old
        // content keeps being served.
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
        // The changed file gets a modification time 5 s later.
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
    // What arrived before the refusal is an unchanged prefix of the original image.
    QCOMPARE(received, content.left(received.size()));
    QCOMPARE(fx->sent.last().data, QByteArray("\0\5", 2) + be16(2) + "File changed during the transfer" + '\0');
    QCOMPARE(texts(*byIp, 1).last(),
             QStringLiteral("[FWS] \x1b[33mZ7r3-demo-firmware.kzf for 192.0.2.20: "
                            "File changed during the transfer\x1b[0m"));
}

// Devices booting one image hold one descriptor of it between them, each
// served whole at its own pace; it is closed when the last transfer ends.
void TestFWSTFTPService::transfersShareTheOpenImage()
{
    const auto openFiles = [] {
        // Counts this process's open descriptors through /proc/self/fd (Linux only).
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    };
    const qint64 size = 100 * 1024 + 10;
    const QString path = fx->writeImage(QStringLiteral("Z7r3-demo-firmware.kzf"), size);
    const QByteArray content = TestFiles::readAll(path);
    fx->assign();
    fx->device->vendorClass = QStringLiteral("Z7r3");
    // A second device of the same vendor class, already Assigned at 192.0.2.21.
    FWSClientItem *second = addDevice(fx->pool, 0x020000000002);
    second->properties.address = FWSAddressEntry(ip("192.0.2.21"), ip("255.255.255.128"));
    second->info.address = second->properties.address;
    second->dhcp = FWSClientItem::Assigned;
    second->stateTime = fx->now;
    second->vendorClass = QStringLiteral("Z7r3");

    const int before = openFiles();
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"));
    QCOMPARE(openFiles(), before + 1);
    fx->receive(tftpRead("Z7r3-demo-firmware.kzf"), "192.0.2.21");
    // The second read reuses the descriptor the first one opened.
    QCOMPARE(openFiles(), before + 1);

    // The first device runs ahead by a reading window and more.
    QMap<QString, QByteArray> received;
    const auto step = [&](const char *from) {
        const FWSClientItem *cli = QByteArray(from) == "192.0.2.20" ? fx->device : second;
        const auto toDevice = [cli](const FWSServiceHost::Datagram &d) { return d.peer.ip() == cli->properties.address.ip(); };
        // The latest DATA packet sent to the chosen device is found by searching from the end of
        // the sent list.
        const FWSServiceHost::Datagram &last = *std::find_if(fx->sent.crbegin(), fx->sent.crend(), toDevice);
        QCOMPARE(last.data.left(2), QByteArray("\0\3", 2));
        received[QLatin1String(from)] += last.data.mid(4);
        // Acknowledges the block that is in flight, which sends the next one.
        fx->receive(tftpAck(quint16(cli->tftp->position)), from);
    };
    for (int i = 0; i < 150; ++i)
        step("192.0.2.20");
    // After the lead, the two devices take turns until the second device is done.
    while (second->tftp) {
        step("192.0.2.21");
        if (fx->device->tftp)
            step("192.0.2.20");
    }
    while (fx->device->tftp)
        step("192.0.2.20");
    QCOMPARE(received.value(QStringLiteral("192.0.2.20")), content);
    QCOMPARE(received.value(QStringLiteral("192.0.2.21")), content);
    // Once both transfers have ended, the shared descriptor is closed.
    QCOMPARE(openFiles(), before);
}

QTEST_GUILESS_MAIN(TestFWSTFTPService)
#include "tst_fws_tftp_service.moc"
