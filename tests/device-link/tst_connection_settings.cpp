// The connection settings record: its settings group, read and written, and
// the loaders of the TLS key, certificate and certificate folder.
#include "connection-settings.h"

#include "connection-fixture.h"
#include "requirement.h"
#include "special_file.h"
#include "tls-fixture.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <time.h>

namespace {

// A serial record acting as BiS master; storedWords expects its mode and BiS mode to be stored as
// the words Serial and Master, and the source address of -1 shows a negative number surviving the
// round trip.
ConnectionSettings serialMaster()
{
    ConnectionSettings s;
    s.mode = ConnectionSettings::Serial;
    s.bisMode = ConnectionSettings::BisMaster;
    s.bisEnabled = true;
    s.bisSourceAddress = -1;
    s.bisDestinationAddress = 5;
    s.bisTries = 7;
    s.bisTimeout = 2500;
    s.serialPort = "ttyUSB0";
    s.serialSpeed = 9600;
    s.serialHandshake = 1;
    return s;
}

// A TCP server with TLS on; the key, certificate and folder paths are only stored and compared,
// never opened, so they need not exist. storedWords expects its TLS keys under SSL/ in the group
// and VerifyOptional written as the number 1.
ConnectionSettings tlsServer()
{
    ConnectionSettings s;
    s.mode = ConnectionSettings::TcpServer;
    s.bisMode = ConnectionSettings::BisSlave;
    s.serverAddress = "127.0.0.1";
    s.serverPort = 10000;
    s.sslEnabled = true;
    s.privateKeyFile = "/keys/server.key";
    s.localCertFile = "/keys/server.crt";
    s.caCertDir = "/keys/ca";
    s.peerVerifyMode = ConnectionSettings::VerifyOptional;
    return s;
}

// The processor time this thread has used, in ms: unlike the wall clock,
// it does not stretch with the machine's load.
qint64 threadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Whole milliseconds, truncated: 2 s and 345,678,901 ns give 2000 + 345 = 2345; the seconds
    // are widened to qint64 before they are multiplied.
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

} // namespace

// Tests of ConnectionSettings against the application's default QSettings store and against TLS
// files made once for the whole run. init() empties the store before every test function and data
// row, so each test sees only what it writes itself.
class TestConnectionSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void roundTrip_data();
    void roundTrip();
    void storedWords();
    void readValues_data();
    void readValues();
    void emptyGroup();

    void privateKeys_data();
    void privateKeys();
    void certificates_data();
    void certificates();
    void sizeCap();
    void specialFilesLoadNothing_data();
    void specialFilesLoadNothing();
    void certificateFolders();

private:
    // Made once in initTestCase() and kept for the run, so the files it generates serve every
    // test; tests reach them by relative names such as ca/ca.crt through path() and add their own
    // through write().
    std::unique_ptr<TlsFixture> tls;
};

void TestConnectionSettings::initTestCase()
{
    // The organization and application names pick the store that every default-constructed
    // QSettings below opens, so they must be set before the first one is made.
    QCoreApplication::setOrganizationName("Morvane");
    QCoreApplication::setApplicationName("kzmsgui-test");
    VZ_REQUIRE_PROGRAM(TlsFixture::available(), "/usr/bin/openssl");
    tls.reset(new TlsFixture);
    // make() reports failure as a non-empty text, which becomes the failure message; an empty text
    // means it succeeded.
    const QString failed = tls->make();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestConnectionSettings::init()
{
    // Runs before every test function and every data row: without it, emptyGroup would restore the
    // Connection1 that storedWords saved instead of an empty group, and each roundTrip row would
    // start from the previous row's keys.
    QSettings().clear();
}

void TestConnectionSettings::roundTrip_data()
{
    QTest::addColumn<ConnectionSettings>("settings");
    QTest::newRow("serial BiS master") << serialMaster();
    QTest::newRow("TLS server") << tlsServer();
    // A client record with BiS mode BisNone and no peer verification, so the client address and
    // port, rather than the server's, are the fields in play.
    ConnectionSettings client;
    client.mode = ConnectionSettings::TcpClient;
    client.bisMode = ConnectionSettings::BisNone;
    client.clientAddress = "device.example";
    client.clientPort = 23456;
    client.peerVerifyMode = ConnectionSettings::VerifyNone;
    QTest::newRow("client, no BiS mode") << client;
    // This row holds values outside the named choices: BiS mode 9, a source address at the 32-bit
    // int maximum, speed 0 and a port name with a non-ASCII letter and a colon; all must come back
    // unchanged, not clamped or mapped to a default.
    ConnectionSettings disabled;
    disabled.mode = ConnectionSettings::Disabled;
    disabled.bisMode = 9;
    disabled.bisSourceAddress = 2147483647;
    disabled.serialSpeed = 0;
    disabled.serialPort = QString::fromUtf8("ttyÜ:1");
    QTest::newRow("disabled, odd values") << disabled;
}

void TestConnectionSettings::roundTrip()
{
    QFETCH(ConnectionSettings, settings);
    settings.saveToSettings("Connection1");
    ConnectionSettings back;
    back.restoreFromSettings("Connection1");
    // The restored record must match the saved one field by field as fields() lists them, so a key
    // written under one name and read under another shows up here.
    QCOMPARE(fields(back), fields(settings));

    // The other channel's group is untouched.
    ConnectionSettings other;
    // Nothing wrote Connection2 in this row, so it restores as an empty group does, with mode 0,
    // which this check shows is Disabled; had saving Connection1 spilled into Connection2, the
    // saved mode would appear here instead.
    other.restoreFromSettings("Connection2");
    QCOMPARE(other.mode, int(ConnectionSettings::Disabled));
}

void TestConnectionSettings::storedWords()
{
    QSettings s;
    // A key that saveToSettings does not write is planted first; its absence afterwards shows that
    // saving the group removes keys it does not write.
    s.setValue("Connection1/BiSAddress", 17);
    serialMaster().saveToSettings("Connection1");
    tlsServer().saveToSettings("Connection2");
    QCOMPARE(s.value("Connection1/Mode").toString(), QString("Serial"));
    QCOMPARE(s.value("Connection1/BiSMode").toString(), QString("Master"));
    QVERIFY(!s.contains("Connection1/BiSAddress"));
    QCOMPARE(s.value("Connection2/Mode").toString(), QString("Server"));
    QCOMPARE(s.value("Connection2/BiSMode").toString(), QString("Slave"));
    QCOMPARE(s.value("Connection2/SSL/Enabled").toBool(), true);
    QCOMPARE(s.value("Connection2/SSL/PrivateKeyFile").toString(), QString("/keys/server.key"));
    QCOMPARE(s.value("Connection2/SSL/LocalCertFile").toString(), QString("/keys/server.crt"));
    QCOMPARE(s.value("Connection2/SSL/CACertDir").toString(), QString("/keys/ca"));
    // Unlike Mode and BiSMode, the verify mode is stored as a plain number: VerifyOptional is 1.
    QCOMPARE(s.value("Connection2/SSL/PeerVerifyMode").toInt(), 1);
    // The TLS flag lives only as SSL/Enabled; nothing named Enabled is written at the group's top
    // level for this record.
    QVERIFY(!s.contains("Connection2/Enabled"));

    ConnectionSettings weird;
    // Mode 7 and BiS mode 0 have no word, so each is written as its number in text. readValues
    // shows that "7" reads back as mode 0, while a numbered BiS mode is read as it stands.
    weird.mode = 7;
    weird.bisMode = 0;
    weird.saveToSettings("Connection1");
    QCOMPARE(s.value("Connection1/Mode").toString(), QString("7"));
    QCOMPARE(s.value("Connection1/BiSMode").toString(), QString("0"));
}

void TestConnectionSettings::readValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("stored");
    // The mode and BiS mode expected after restoring a group that holds only the one key; the key
    // not written reads as 0.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bisMode");

    // Mode accepts its exact word or a number such as 2 or 3, as text or as a number: Client and
    // "2" both give 2. "7", "-1" and the lowercase word server fall to 0, so words are matched
    // with case.
    QTest::newRow("Mode word") << "Mode" << QVariant("Client") << 2 << 0;
    QTest::newRow("Mode number") << "Mode" << QVariant("2") << 2 << 0;
    QTest::newRow("Mode out of range") << "Mode" << QVariant("7") << 0 << 0;
    QTest::newRow("Mode zero") << "Mode" << QVariant("0") << 0 << 0;
    QTest::newRow("Mode negative") << "Mode" << QVariant("-1") << 0 << 0;
    QTest::newRow("Mode word in other case") << "Mode" << QVariant("server") << 0 << 0;
    QTest::newRow("Mode stored as a number") << "Mode" << QVariant(3) << 3 << 0;
    // BiSMode takes its exact word, Trace giving 3, and any number as it stands, "9" giving 9; the
    // lowercase word slave is not matched and gives 0.
    QTest::newRow("BiSMode word") << "BiSMode" << QVariant("Trace") << 0 << 3;
    QTest::newRow("BiSMode number without range") << "BiSMode" << QVariant("9") << 0 << 9;
    QTest::newRow("BiSMode text") << "BiSMode" << QVariant("slave") << 0 << 0;
}

void TestConnectionSettings::readValues()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(int, mode);
    QFETCH(int, bisMode);
    // Only this one key is written into Connection2; init() cleared everything else.
    QSettings().setValue("Connection2/" + key, stored);
    ConnectionSettings s;
    s.restoreFromSettings("Connection2");
    QCOMPARE(s.mode, mode);
    QCOMPARE(s.bisMode, bisMode);
}

void TestConnectionSettings::emptyGroup()
{
    ConnectionSettings fresh;
    // A record not yet restored holds mode -1, BiS mode 3 and speed 115200; the next check shows
    // that restoring an empty group replaces these with 0 rather than keeping them.
    QCOMPARE(fresh.mode, -1);
    QCOMPARE(fresh.bisMode, 3);
    QCOMPARE(fresh.serialSpeed, 115200u);

    ConnectionSettings s;
    s.restoreFromSettings("Connection1");
    ConnectionSettings expected;
    expected.mode = 0;
    expected.bisMode = 0;
    expected.serialSpeed = 0;
    QCOMPARE(fields(s), fields(expected));

    // -1 stored as a number and as text both read back as -1, and restoring again into the same
    // record takes the new keys.
    QSettings().setValue("Connection1/BiSSourceAddress", -1);
    QSettings().setValue("Connection1/BiSDestinationAddress", "-1");
    s.restoreFromSettings("Connection1");
    QCOMPARE(s.bisSourceAddress, -1);
    QCOMPARE(s.bisDestinationAddress, -1);
}

void TestConnectionSettings::privateKeys_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loads");

    // The loader takes PEM in PKCS#8 and PKCS#1 form as well as DER; a key locked by a pass phrase
    // (none is given), a certificate, a missing path and a folder all give a null key.
    QTest::newRow("PEM, PKCS#8") << "server.key" << true;
    QTest::newRow("PEM, PKCS#1") << "server-rsa.key" << true;
    QTest::newRow("DER") << "server-key.der" << true;
    QTest::newRow("generated") << "generated.key" << true;
    QTest::newRow("pass phrase") << "locked.key" << false;
    QTest::newRow("a certificate") << "server.crt" << false;
    QTest::newRow("missing") << "none.key" << false;
    QTest::newRow("a folder") << "ca" << false;
}

void TestConnectionSettings::privateKeys()
{
    QFETCH(QString, file);
    QFETCH(bool, loads);
    // The static loader and the member that reads privateKeyFile must agree on each row, and an
    // empty privateKeyFile gives a null key with no path to try.
    QCOMPARE(!ConnectionSettings::loadPrivateKey(tls->path(file)).isNull(), loads);
    ConnectionSettings s;
    s.privateKeyFile = tls->path(file);
    QCOMPARE(!s.loadPrivateKey().isNull(), loads);
    s.privateKeyFile.clear();
    QVERIFY(s.loadPrivateKey().isNull());
}

void TestConnectionSettings::certificates_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("commonName");

    // Certificates load from PEM, DER and PEM with text before it; a key file and a missing path
    // give a null certificate, marked by an empty expected name.
    QTest::newRow("PEM") << "server.crt" << "localhost";
    QTest::newRow("DER") << "server.der" << "localhost";
    QTest::newRow("with text before it") << "generated.crt" << "localhost";
    QTest::newRow("authority") << "ca/ca.crt" << "Test CA";
    QTest::newRow("a key") << "server.key" << "";
    QTest::newRow("missing") << "none.crt" << "";
}

void TestConnectionSettings::certificates()
{
    QFETCH(QString, file);
    QFETCH(QString, commonName);
    const QSslCertificate c = ConnectionSettings::loadCertificate(tls->path(file));
    // A null certificate has no subject, so its joined common name is empty too, and one
    // comparison serves both kinds of row.
    QCOMPARE(c.isNull(), commonName.isEmpty());
    QCOMPARE(c.subjectInfo(QSslCertificate::CommonName).join(""), commonName);
    ConnectionSettings s;
    s.localCertFile = tls->path(file);
    // loadLocalCertificate reads localCertFile and must return the same certificate as the static
    // loader, including a null one.
    QCOMPARE(s.loadLocalCertificate(), c);
    s.localCertFile.clear();
    QVERIFY(s.loadLocalCertificate().isNull());
}

// Files are read for 4 MiB at most: a key within them loads, one behind them does not.
void TestConnectionSettings::sizeCap()
{
    QFile key(tls->path("server.key"));
    QVERIFY(key.open(QIODevice::ReadOnly));
    const QByteArray pem = key.readAll();
    // Padding of exactly MaxFileSize bytes: with it first, the newline sits at byte MaxFileSize
    // and the key starts at MaxFileSize + 1, past everything read; with the key first, the key
    // lies wholly inside the read part.
    const QByteArray padding(ConnectionSettings::MaxFileSize, '#');
    tls->write("key-then-padding.key", pem + "\n" + padding);
    tls->write("padding-then-key.key", padding + "\n" + pem);
    QVERIFY(!ConnectionSettings::loadPrivateKey(tls->path("key-then-padding.key")).isNull());
    QVERIFY(ConnectionSettings::loadPrivateKey(tls->path("padding-then-key.key")).isNull());

    QFile crt(tls->path("server.crt"));
    QVERIFY(crt.open(QIODevice::ReadOnly));
    // The same cap holds for certificates: one behind the padding is not found.
    tls->write("padding-then-cert.crt", padding + "\n" + crt.readAll());
    QVERIFY(ConnectionSettings::loadCertificate(tls->path("padding-then-cert.crt")).isNull());

    // A DER key is one element: bytes after it do not matter, and a
    // file of megabytes that is no key is turned down at once.
    QFile der(tls->path("server-key.der"));
    QVERIFY(der.open(QIODevice::ReadOnly));
    // Bytes after the DER element do not keep it from loading, although the file as a whole is
    // longer than MaxFileSize.
    tls->write("der-then-padding.der", der.readAll() + padding);
    QVERIFY(!ConnectionSettings::loadPrivateKey(tls->path("der-then-padding.der")).isNull());
    QByteArray sequence("\x30\x83\x3f\xff\xf0", 5);
    tls->write("large-sequence.der", sequence + padding);
    // Processor time of this thread, not wall time, bounds both refusals below, so a busy machine
    // does not make the check fail; together they must stay under 10000 ms.
    const qint64 before = threadCpuMs();
    QVERIFY(ConnectionSettings::loadPrivateKey(tls->path("large-sequence.der")).isNull());
    // A large PEM file with no key inside the cap is timed as well, so it too must be refused
    // without a long search.
    QVERIFY(ConnectionSettings::loadPrivateKey(tls->path("padding-then-key.key")).isNull());
    // Parsing such a sequence takes minutes of processor time; refusing it,
    // some milliseconds.
    const qint64 used = threadCpuMs() - before;
    QVERIFY2(used < 10000, qPrintable(QString::number(used)));
}

void TestConnectionSettings::specialFilesLoadNothing_data()
{
    // Adds the rows and their kind column from the shared special-file helper.
    SpecialFiles::addStallingRows();
}

// A pipe nobody writes to or a device named as a key or a certificate
// loads nothing, at once, like a missing file.
void TestConnectionSettings::specialFilesLoadNothing()
{
    QFETCH(SpecialFiles::Kind, kind);
    // Made under the tests' temporary folder and removed with everything in it when dir goes out
    // of scope, as QTemporaryDir does by default.
    QTemporaryDir dir(TestTmp::folderTemplate(QStringLiteral("special")));
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("special.pem"));
    VZ_SPECIAL_FILE(file, kind);
    // Both loaders run on the same file; had either waited for data that never comes, the test
    // would hang here instead of failing.
    QVERIFY(ConnectionSettings::loadPrivateKey(file).isNull());
    QVERIFY(ConnectionSettings::loadCertificate(file).isNull());
}

void TestConnectionSettings::certificateFolders()
{
    // The helper opens its file read-only; a file that cannot be opened gives empty bytes.
    auto read = [&](const QString &name) {
        QFile f(tls->path(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    // One folder with every kind of file, its own name holding pattern characters.
    const QString dir = "mixed [*]";
    QVERIFY(QDir().mkpath(tls->path(dir)));
    tls->write(dir + "/b.crt", read("server.der"));                       // DER under .crt
    tls->write(dir + "/a.crt", read("ca/ca.crt"));                        // PEM under .crt
    tls->write(dir + "/c.pem", read("client.crt") + read("stranger.crt"));  // two in one file
    tls->write(dir + "/d.der", read("server.der"));
    tls->write(dir + "/e.txt", read("ca/ca.crt"));                        // not looked at
    tls->write(dir + "/F.CRT", read("ca/ca.crt"));                        // letter case counts
    tls->write(dir + "/g.pem", "no certificate here\n");

    QStringList names;
    for (const QSslCertificate &c : ConnectionSettings::loadCertificates(tls->path(dir)))
        names << c.subjectInfo(QSslCertificate::CommonName).join("") + "/" + c.subjectInfo(QSslCertificate::Organization).join("");
    // Files are read in name order and only .crt, .pem and .der count, with case: a.crt gives the
    // CA, b.crt the DER server certificate, c.pem two, d.der one more, while e.txt, F.CRT and
    // g.pem give none, five in all.
    QCOMPARE(names, QStringList({ "Test CA/Morvane", "localhost/Morvane", "Channel client/Morvane", "localhost/Stranger",
                                  "localhost/Morvane" }));
    // A trailing separator lists the same folder and finds the same five.
    QCOMPARE(ConnectionSettings::loadCertificates(tls->path(dir) + "/").size(), 5);

    // Without a trailing separator the folder itself is searched, not the one beside it.
    tls->write("ca.crt", read("stranger.crt"));
    const QList<QSslCertificate> ca = ConnectionSettings::loadCertificates(tls->path("ca"));
    QCOMPARE(ca.size(), 1);
    QCOMPARE(ca.first().subjectInfo(QSslCertificate::CommonName), QStringList("Test CA"));

    // The empty and missing names both give an empty list.
    QVERIFY(ConnectionSettings::loadCertificates(tls->path("empty")).isEmpty());
    QVERIFY(ConnectionSettings::loadCertificates(tls->path("missing")).isEmpty());
    ConnectionSettings s;
    // With caCertDir unset nothing is listed; once set, loadCACertificates lists that folder.
    QVERIFY(s.loadCACertificates().isEmpty());
    s.caCertDir = tls->path("ca");
    QCOMPARE(s.loadCACertificates().size(), 1);
}

QTEST_MAIN(TestConnectionSettings)
#include "tst_connection_settings.moc"
