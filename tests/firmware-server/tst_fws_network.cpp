// The firmware server end to end: the server runs in this program's own
// network namespace, a device simulator and Debian's curl (as the TFTP
// client) in a second namespace at the other end of a veth pair.
#include "netns.h"
#include "pool_fixture.h"
#include "fws_boot_image.h"
#include "fws_server.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

const quint64 Device = 0x020000000001;
const quint64 Stranger = 0x020000000002;
const char ImageName[] = "Z7r3-demo-1.0-firmware.kzf";

// Where the boot file's link is turned once the server opened it; empty:
// left alone. Turned once.
QString swapTarget;

void swapLink(const QString &path)
{
    if (swapTarget.isEmpty())
        return;
    QFile::remove(path);
    if (::symlink(QFile::encodeName(swapTarget).constData(), QFile::encodeName(path).constData()) != 0)
        qWarning("the link could not be turned");
    swapTarget.clear();
}

struct Result
{
    int exitCode = -1;
    QByteArray out;
};

} // namespace

class TestFWSNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void bootEndToEnd();
    void largeImage();
    void optionNegotiationGetsNothing();
    void otherSubnetGetsNoOffer();
    void discoverEndToEnd();
    void emptyImage();
    void bootFileLinks_data();
    void bootFileLinks();

private:
    // Runs a program in the peer namespace while this event loop keeps
    // serving; bounded by `timeoutMs`.
    Result inPeer(const QString &program, const QStringList &args, int timeoutMs);
    Result curl(const QString &out, bool noOptions, int maxSeconds);
    Result askForAddress();
    QByteArray writeImage(qint64 size);

    TestNet::NamedNamespace *peer = nullptr;
    QTemporaryDir *dir = nullptr;
    FakeProject *project = nullptr;
    FWSServer *server = nullptr;
    FWSPoolItem *pool = nullptr;
    QSignalSpy *booting = nullptr;
    QSignalSpy *lines = nullptr;
    QString curlProgram;
};

void TestFWSNetwork::initTestCase()
{
    VZ_REQUIRE_NAMESPACE();
    curlProgram = QStandardPaths::findExecutable(QStringLiteral("curl"));
    peer = new TestNet::NamedNamespace(QStringLiteral("dev"));
    QVERIFY2(peer->isValid(), "the peer namespace could not be made");
    QVERIFY(TestNet::linkPeer(*peer, QStringLiteral("192.0.2.1/25"), QStringLiteral("192.0.2.20/25"),
                              QStringLiteral("192.0.2.126")));

    QSettings().clear();
    dir = new QTemporaryDir;
    QDir().mkpath(dir->filePath(QStringLiteral("firmware")));
    project = new FakeProject(dir->filePath(QStringLiteral("demo.kzp")));
    server = new FWSServer;
    pool = server->model()->loadPool(project);
    project->setPool(pool);
    FWSClientItem *device = addDevice(pool, Device);
    device->properties.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.255.255.128"));
    FWSClientItem *stranger = addDevice(pool, Stranger);
    stranger->properties.address = FWSAddressEntry(ip("192.0.2.200"), ip("255.255.255.128"));
    booting = new QSignalSpy(server, &FWSServer::deviceBooting);
    lines = new QSignalSpy(server, qOverload<QString>(&FWSServer::message));
    server->start();
    QVERIFY(server->isRunning());
}

// Each function counts only its own signals, and starts with no transfer
// of an earlier one still running.
void TestFWSNetwork::init()
{
    QVERIFY(server && server->isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!pool->client(0)->tftp, 10000);
    booting->clear();
    lines->clear();
}

void TestFWSNetwork::cleanupTestCase()
{
    delete booting;
    delete lines;
    delete project;
    delete server;
    delete dir;
    delete peer;
}

Result TestFWSNetwork::inPeer(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(QStringLiteral("ip"), peer->wrap(program, args));
    Result r;
    if (!p.waitForStarted(5000))
        return r;
    // The server answers from this event loop, so wait by running it (a
    // polling wait would sleep between datagrams).
    QEventLoop loop;
    connect(&p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    return r;
}

Result TestFWSNetwork::curl(const QString &out, bool noOptions, int maxSeconds)
{
    QStringList args = {QStringLiteral("-s"), QStringLiteral("--local-port"), QStringLiteral("65533"),
                        QStringLiteral("--max-time"), QString::number(maxSeconds), QStringLiteral("-o"), out};
    if (noOptions)
        args << QStringLiteral("--tftp-no-options");
    args << QStringLiteral("tftp://192.0.2.1:65533/") + QLatin1String(ImageName);
    return inPeer(curlProgram, args, (maxSeconds + 10) * 1000);
}

// The device's DHCP exchange, after which it may fetch its boot file.
Result TestFWSNetwork::askForAddress()
{
    return inPeer(QStringLiteral(FWS_DEVICE_SIM), {"dhcp", "020000000001", "Z7r3"}, 15000);
}

QByteArray TestFWSNetwork::writeImage(qint64 size)
{
    QFile f(dir->filePath(QStringLiteral("firmware/")) + QLatin1String(ImageName));
    f.open(QIODevice::WriteOnly);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray chunk(1 << 16, '\0');
    for (qint64 done = 0; done < size; done += chunk.size()) {
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char((done + i) * 131 >> 3);
        const QByteArray part = chunk.left(int(qMin<qint64>(chunk.size(), size - done)));
        f.write(part);
        hash.addData(part);
    }
    return hash.result();
}

static QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&f);
    return hash.result();
}

void TestFWSNetwork::bootEndToEnd()
{
    const QByteArray sum = writeImage(70000);
    const Result dhcp = askForAddress();
    QCOMPARE(dhcp.exitCode, 0);
    const QList<QByteArray> out = dhcp.out.split('\n');
    QVERIFY2(out.value(0).startsWith("OFFER yiaddr=192.0.2.20 siaddr=192.0.2.1 file=" + QByteArray(ImageName)),
             dhcp.out.constData());
    QVERIFY(dhcp.out.contains("OPT 53 02\n"));
    QVERIFY(dhcp.out.contains("OPT 60 " + QByteArray("VantrelManager").toHex() + "\n"));
    QVERIFY(dhcp.out.contains("OPT 7 c0000201\nOPT 43 0702fffd\n"));
    QVERIFY(dhcp.out.contains("OPT 13 0089\n")); // 70000 bytes: 137 blocks
    QVERIFY2(dhcp.out.contains("\nACK yiaddr=192.0.2.20 siaddr=192.0.2.1 file=" + QByteArray(ImageName)),
             dhcp.out.constData());
    QCOMPARE(pool->client(0)->dhcp, FWSClientItem::Assigned);

    VZ_REQUIRE_PROGRAM(!curlProgram.isEmpty(), "curl");
    const QString got = dir->filePath(QStringLiteral("got.kzf"));
    const Result fetch = curl(got, true, 30);
    QCOMPARE(fetch.exitCode, 0);
    QCOMPARE(fileHash(got), sum);
    QCOMPARE(booting->count(), 1);
    QCOMPARE(booting->at(0).at(0).value<IPv4>(), ip("192.0.2.20"));
    QTRY_VERIFY_WITH_TIMEOUT(!pool->client(0)->tftp, 5000);
}

void TestFWSNetwork::largeImage()
{
    VZ_REQUIRE_PROGRAM(!curlProgram.isEmpty(), "curl");
    QCOMPARE(askForAddress().exitCode, 0);
    QCOMPARE(pool->client(0)->dhcp, FWSClientItem::Assigned);
    // 40 MiB: more than 65536 blocks, so the block numbers wrap.
    const QByteArray sum = writeImage(qint64(40) << 20);
    const QString got = dir->filePath(QStringLiteral("large.kzf"));
    QElapsedTimer t;
    t.start();
    const Result fetch = curl(got, true, 120);
    QCOMPARE(fetch.exitCode, 0);
    QCOMPARE(QFileInfo(got).size(), qint64(40) << 20);
    QCOMPARE(fileHash(got), sum);
    qInfo("40 MiB served in %lld ms", t.elapsed());
}

void TestFWSNetwork::optionNegotiationGetsNothing()
{
    VZ_REQUIRE_PROGRAM(!curlProgram.isEmpty(), "curl");
    const int before = booting->count();
    const QString got = dir->filePath(QStringLiteral("none.kzf"));
    const Result fetch = curl(got, false, 3);
    QVERIFY(fetch.exitCode != 0);
    QVERIFY(!QFileInfo(got).exists() || QFileInfo(got).size() == 0);
    QCOMPARE(booting->count(), before);
}

void TestFWSNetwork::otherSubnetGetsNoOffer()
{
    lines->clear();
    const Result dhcp = inPeer(QStringLiteral(FWS_DEVICE_SIM), {"dhcp", "020000000002", "Z7r3", "1500"}, 10000);
    QCOMPARE(dhcp.exitCode, 2);
    QCOMPARE(dhcp.out, QByteArray("TIMEOUT offer\n"));
    QStringList texts;
    for (const QList<QVariant> &l : qAsConst(*lines))
        texts << l.at(0).toString();
    QVERIFY2(texts.contains("[Socket] \x1b[33mLooking for interface to match peer at 192.0.2.200/25\x1b[0m"),
             qPrintable(texts.join('\n')));
    QVERIFY(texts.contains("[FWS] \x1b[33mNo matching interface found. Check if peer has a proper netmask.\x1b[0m"));
    QCOMPARE(pool->client(1)->dhcp, FWSClientItem::Offered);
}

// The device simulator logs by syslog from a port of its own, answers a
// scan, sends its configuration and takes one.
void TestFWSNetwork::discoverEndToEnd()
{
    QSignalSpy byIp(server, qOverload<IPv4, QString, bool>(&FWSServer::message));
    QSignalSpy loaded(server, &FWSServer::clientRegistryLoadComplete);
    QSignalSpy saved(server, &FWSServer::clientRegistrySaveComplete);
    FWSClientItem *device = pool->client(0);
    QProcess sim;
    sim.start(QStringLiteral("ip"), peer->wrap(QStringLiteral(FWS_DEVICE_SIM),
                                               {"discover", "020000000001", "192.0.2.1", "20000"}));
    QVERIFY(sim.waitForStarted(5000));
    const auto syslogLine = [&] {
        for (const QList<QVariant> &args : qAsConst(byIp))
            if (args.at(0).value<IPv4>() == ip("192.0.2.20")
                && args.at(1).toString() == QLatin1String("Jan  1 12:00:00 kernel: booted\n"))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(syslogLine(), 10000);

    server->scanClients();
    QTRY_COMPARE_WITH_TIMEOUT(device->info.boardName, QStringLiteral("sim"), 10000);
    QCOMPARE(device->info.boardId, 42u);
    QCOMPARE(device->info.address.ip(), ip("192.0.2.20"));

    server->loadClientRegistry(device);
    QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 10000);
    // The device's image (a root holding one entry of 1984 bytes), completed
    // with the defaults behind that entry.
    const QByteArray head = QByteArray(reinterpret_cast<const char *>(device->registry.buffer()), 16);
    QCOMPARE(head.left(4).toHex(), QByteArray("ffffffff"));
    QCOMPARE(head.mid(8).toHex(), QByteArray("01000001c0070000"));
    QVERIFY(device->registry.usedLength() > 2000);

    const FWSClientRegistry image = device->registry;
    server->saveClientRegistry(device, image);
    QTRY_COMPARE_WITH_TIMEOUT(saved.count(), 1, 10000);
    // The end is read from the state: the event loop of the waits above may
    // well have seen the simulator finish already.
    QTRY_COMPARE_WITH_TIMEOUT(sim.state(), QProcess::NotRunning, 10000);
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    const QByteArray out = sim.readAllStandardOutput();
    QVERIFY2(out.contains("SCAN\n") && out.contains("LOADED\n"), out.constData());
    QVERIFY2(out.contains("SAVED 4096 " + head.toHex() + "\n"), out.constData());
}

// An empty image is one data block without data: curl fetches an empty
// file and the transfer ends with its acknowledgement.
void TestFWSNetwork::emptyImage()
{
    VZ_REQUIRE_PROGRAM(!curlProgram.isEmpty(), "curl");
    FWSClientItem *device = pool->client(0);
    device->dhcp = FWSClientItem::Assigned;
    device->info.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.255.255.128"));
    device->vendorClass = QStringLiteral("Z7r3");
    writeImage(0);
    const int before = booting->count();
    const QString got = dir->filePath(QStringLiteral("empty.kzf"));
    const Result fetch = curl(got, true, 10);
    QCOMPARE(fetch.exitCode, 0);
    QVERIFY(QFileInfo::exists(got));
    QCOMPARE(QFileInfo(got).size(), qint64(0));
    QCOMPARE(booting->count(), before + 1);
    QTRY_VERIFY_WITH_TIMEOUT(!device->tftp, 5000);
}

// The boot file may be a link, but what it leads to must lie inside the
// firmware folder once every link is resolved: a link out (directly, through
// a linked folder, or into a folder whose name starts like the firmware
// folder's) gets ERROR code 2, which curl reports as a permission problem
// (exit code 69), a warning line and not a byte. So does a link turned
// inside after the file it named was opened: the open file is the outside
// one.
void TestFWSNetwork::bootFileLinks_data()
{
    QTest::addColumn<QString>("target"); // of the boot file's link; empty: a plain file
    QTest::addColumn<QString>("swapTo"); // the link's target once the file is open; empty: kept
    QTest::addColumn<QString>("served"); // the file served; empty: refused
    QTest::addColumn<QString>("refusal");
    const QString outside = QStringLiteral("File lies outside the firmware folder");
    QTest::newRow("plain file") << "" << "" << "firmware/" + QString::fromLatin1(ImageName) << "";
    QTest::newRow("link inside the folder") << "images/real.kzf" << "" << "firmware/images/real.kzf" << "";
    QTest::newRow("link out of the folder") << "../outside.txt" << "" << "" << outside;
    QTest::newRow("link out through a linked folder") << "linked/outside.txt" << "" << "" << outside;
    QTest::newRow("link into a folder named alike") << "../firmware-old/old.kzf" << "" << "" << outside;
    QTest::newRow("link turned inside once opened") << "../outside.txt" << "images/real.kzf" << ""
                                                    << "File changed while it was opened";
}

void TestFWSNetwork::bootFileLinks()
{
    QFETCH(QString, target);
    QFETCH(QString, swapTo);
    QFETCH(QString, served);
    QFETCH(QString, refusal);
    VZ_REQUIRE_PROGRAM(!curlProgram.isEmpty(), "curl");
    const QString image = dir->filePath(QStringLiteral("firmware/")) + QLatin1String(ImageName);
    QFile::remove(image);
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("firmware/images"))));
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("elsewhere"))));
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("firmware-old"))));
    TestFiles::writeAll(dir->filePath(QStringLiteral("outside.txt")), "secret outside the folder\n");
    TestFiles::writeAll(dir->filePath(QStringLiteral("elsewhere/outside.txt")), "secret in a linked folder\n");
    TestFiles::writeAll(dir->filePath(QStringLiteral("firmware-old/old.kzf")), "an image beside the folder\n");
    TestFiles::writeAll(dir->filePath(QStringLiteral("firmware/images/real.kzf")), "an image inside the folder\n");
    const QString linked = dir->filePath(QStringLiteral("firmware/linked"));
    if (!QFileInfo(linked).isSymLink())
        QVERIFY(QFile::link(QStringLiteral("../elsewhere"), linked));
    if (target.isEmpty())
        writeImage(70000);
    else
        QVERIFY(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(image).constData()) == 0);
    swapTarget = swapTo;
    FWSBootImage::setOpenedHook(&swapLink);
    const auto unhook = qScopeGuard([] {
        FWSBootImage::setOpenedHook(nullptr);
        swapTarget.clear();
    });

    FWSClientItem *device = pool->client(0);
    device->dhcp = FWSClientItem::Assigned;
    device->info.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.255.255.128"));
    device->vendorClass = QStringLiteral("Z7r3");
    QSignalSpy byIp(server, qOverload<IPv4, QString, bool>(&FWSServer::message));
    const QString got = dir->filePath(QStringLiteral("linked.kzf"));
    QFile::remove(got);
    const Result fetch = curl(got, true, 10);
    QVERIFY(swapTarget.isEmpty()); // a link to turn was turned
    if (!served.isEmpty()) {
        QCOMPARE(fetch.exitCode, 0);
        QCOMPARE(TestFiles::readAll(got), TestFiles::readAll(dir->filePath(served)));
        QCOMPARE(booting->count(), 1);
        return;
    }
    QCOMPARE(fetch.exitCode, 69);
    QVERIFY(!QFileInfo(got).exists() || QFileInfo(got).size() == 0);
    QCOMPARE(booting->count(), 0);
    QStringList texts;
    for (const QList<QVariant> &args : qAsConst(byIp))
        texts << args.at(1).toString();
    QCOMPARE(texts, QStringList{"[FWS] \x1b[33m" + QLatin1String(ImageName) + " for 192.0.2.20: " + refusal
                                + "\x1b[0m"});
    QVERIFY(!device->tftp);
}

VZ_NETNS_TEST_MAIN(TestFWSNetwork)
#include "tst_fws_network.moc"
