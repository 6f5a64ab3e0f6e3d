// TLS on loopback against real peers: openssl s_client and s_server, and
// one connection talking to another. Keys and certificates are made for the
// test by openssl.
#include "connection.h"

#include "connection-fixture.h"
#include "netns.h"
#include "peer-process.h"
#include "requirement.h"
#include "tls-fixture.h"

#include <QApplication>
#include <QProcess>
#include <QSslCipher>
#include <QSslSocket>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

// Private slots run in declaration order, so initTestCase builds the shared fixture in `tls`
// before any other test reads keys, certificates or the CA directory through it.
class TestConnectionTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void serverAcceptsVerifiedClient();
    void serverRefusesClientWithoutCertificate();
    void serverOptionalVerification();
    void clientVerifiesServer();
    void clientRefusesStranger();
    void connectionToConnection();
    void keyProblemsStop_data();
    void keyProblemsStop();
    void anonymousClient();
    void generatedPairServes();
    void peerEndsHandshake_data();
    void peerEndsHandshake();

private:
    // Server settings with the fixture's server key, certificate and CA directory; `verify`
    // decides how strictly a connecting client's certificate is checked.
    ConnectionSettings tlsServer(quint16 port, int verify) const;
    // Client settings that trust the fixture's CA and verify the server, but set no key or
    // certificate of their own, so the loading rows read "FAIL" for both unless a test adds them.
    ConnectionSettings tlsClient(quint16 port, const QString &host) const;
    // Created once in initTestCase and shared by every test; relative names such as "server.key"
    // become file paths through path().
    std::unique_ptr<TlsFixture> tls;
};

void TestConnectionTls::initTestCase()
{
    // Both checks come before make(), because the fixture's keys and certificates are produced by
    // openssl.
    VZ_REQUIRE_PROGRAM(TlsFixture::available(), "/usr/bin/openssl");
    VZ_REQUIRE_PROGRAM(QSslSocket::supportsSsl(), "Qt's TLS library (libssl)");
    tls.reset(new TlsFixture);
    // make() returns its failure as text; an empty text means every file was made, and a non-empty
    // one becomes the failure message.
    const QString failed = tls->make();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

ConnectionSettings TestConnectionTls::tlsServer(quint16 port, int verify) const
{
    // Starts from the plain TCP server settings of the connection fixture and turns TLS on over
    // them.
    ConnectionSettings s = serverSettings(port);
    s.sslEnabled = true;
    s.privateKeyFile = tls->path("server.key");
    s.localCertFile = tls->path("server.crt");
    s.caCertDir = tls->path("ca");
    s.peerVerifyMode = verify;
    return s;
}

ConnectionSettings TestConnectionTls::tlsClient(quint16 port, const QString &host) const
{
    ConnectionSettings s = clientSettings(port, host);
    s.sslEnabled = true;
    s.caCertDir = tls->path("ca");
    s.peerVerifyMode = ConnectionSettings::Verify;
    return s;
}

// A server that demands a client certificate, against s_client presenting one signed by the test
// CA: the handshake, the peer's name, data in both directions, and no further state change once
// encrypted.
void TestConnectionTls::serverAcceptsVerifiedClient()
{
    const quint16 port = freePort();
    Connection server;
    ConnectionLog log(&server);
    server.setSettings(tlsServer(port, ConnectionSettings::Verify));
    server.connect();
    // Compared right after connect(): the loading rows and the listening row are all logged during
    // the call itself, in this order.
    QCOMPARE(log.rows, QStringList({ "Load private key: ok", "Load local certificate: ok", "Load CA certificates: 1 loaded",
                                     "SSL mode enabled", QString("Listening to Any:%1").arg(port) }));

    // -verify_return_error makes s_client abort if the server's certificate fails against the test
    // CA; -quiet leaves only application data in its output, so waitFor matches what the server
    // sends.
    OpensslPeer client({ "s_client", "-connect", QString("127.0.0.1:%1").arg(port), "-CAfile", tls->path("ca/ca.crt"),
                         "-cert", tls->path("client.crt"), "-key", tls->path("client.key"), "-verify_return_error",
                         "-quiet" });
    QVERIFY2(log.waitForRow("Encryption activated"), qPrintable(log.dump()));
    QVERIFY(log.hasRow("Incoming connection from 127.0.0.1:"));
    QCOMPARE(server.socket()->peerCertificate().subjectInfo(QSslCertificate::CommonName), QStringList("Channel client"));
    // The state count once encrypted; compared at the end so that sending and receiving data must
    // not change state again.
    const int states = log.states;

    client.process.write("hello from the far side\n");
    // Bytes arrive asynchronously, so the check is polled for up to 15 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(log.bytes.contains("hello from the far side"), 15000);
    server.send("answer from the channel\n");
    QVERIFY2(client.waitFor("answer from the channel"), client.output.constData());
    QCOMPARE(log.states, states);
}

// Verify requires a client certificate and this s_client sends none, so the handshake must fail at
// the server.
void TestConnectionTls::serverRefusesClientWithoutCertificate()
{
    const quint16 port = freePort();
    Connection server;
    ConnectionLog log(&server);
    server.setSettings(tlsServer(port, ConnectionSettings::Verify));
    server.connect();
    OpensslPeer client({ "s_client", "-connect", QString("127.0.0.1:%1").arg(port), "-CAfile", tls->path("ca/ca.crt"),
                         "-quiet" });
    // Written before the handshake can finish; it must never reach the log as plaintext.
    client.process.write("let me in\n");
    QVERIFY2(log.waitForRow("Connection error: "), qPrintable(log.dump()));
    QVERIFY(!log.hasRow("Encryption activated"));
    QVERIFY(!log.bytes.contains("let me in"));
    // After the failure the server drops the socket but keeps listening for the next client.
    QTRY_COMPARE_WITH_TIMEOUT(server.socket(), nullptr, 10000);
    QVERIFY(!server.isConnected());
    QVERIFY(server.isListening());
}

// VerifyOptional: a client without a certificate is still accepted, and its peer certificate is
// null.
void TestConnectionTls::serverOptionalVerification()
{
    const quint16 port = freePort();
    Connection server;
    ConnectionLog log(&server);
    server.setSettings(tlsServer(port, ConnectionSettings::VerifyOptional));
    server.connect();
    OpensslPeer client({ "s_client", "-connect", QString("127.0.0.1:%1").arg(port), "-CAfile", tls->path("ca/ca.crt"),
                         "-quiet" });
    QVERIFY2(log.waitForRow("Encryption activated"), qPrintable(log.dump()));
    QVERIFY(server.socket()->peerCertificate().isNull());
    client.process.write("anonymous\n");
    QTRY_VERIFY_WITH_TIMEOUT(log.bytes.contains("anonymous"), 15000);
}

// The connection as a TLS client against s_server; -naccept 1 makes s_server serve just one
// connection.
void TestConnectionTls::clientVerifiesServer()
{
    const quint16 port = freePort();
    OpensslPeer server({ "s_server", "-accept", QString::number(port), "-naccept", "1", "-cert", tls->path("server.crt"),
                         "-key", tls->path("server.key") });
    // s_server prints "ACCEPT" once its port is open, so connect() does not race its start-up.
    QVERIFY2(server.waitFor("ACCEPT"), server.output.constData());

    Connection client;
    ConnectionLog log(&client);
    client.setSettings(tlsClient(port, "localhost"));
    client.connect();
    QVERIFY2(log.waitForRow("Encryption activated"), qPrintable(log.dump()));
    // The client has no key or certificate, so the first two rows are "FAIL", yet loading goes on;
    // the TCP link is established before encryption, so only the first five rows are compared.
    QCOMPARE(log.rows.mid(0, 5), QStringList({ "Load private key: FAIL", "Load local certificate: FAIL",
                                               "Load CA certificates: 1 loaded", "SSL mode enabled",
                                               "Connection established" }));
    // The certificate seen in the handshake equals the file s_server was given.
    QCOMPARE(client.socket()->peerCertificate(), ConnectionSettings::loadCertificate(tls->path("server.crt")));
    client.send("ping over TLS\n");
    QVERIFY2(server.waitFor("ping over TLS"), server.output.constData());
}

// The client must reject the certificate s_server presents here: TCP connects, but TLS then fails.
void TestConnectionTls::clientRefusesStranger()
{
    const quint16 port = freePort();
    OpensslPeer server({ "s_server", "-accept", QString::number(port), "-naccept", "1", "-cert",
                         tls->path("stranger.crt"), "-key", tls->path("stranger.key") });
    QVERIFY2(server.waitFor("ACCEPT"), server.output.constData());

    Connection client;
    ConnectionLog log(&client);
    client.setSettings(tlsClient(port, "localhost"));
    client.connect();
    QVERIFY(log.waitForRow("Connection established"));
    // Sent before the handshake finishes; the test requires that data queued this way never
    // reaches the server once verification fails.
    client.send("secret for the device only\n");
    QVERIFY2(log.waitForRow("Connection error: "), qPrintable(log.dump()));
    QVERIFY(!log.hasRow("Encryption activated"));
    // A short wait lets any leaked bytes reach s_server before its output is checked.
    QTest::qWait(300);
    QVERIFY(!server.collected().contains("secret for the device only"));
}

// Both ends are connections; the client gets its own key and certificate, so the server's Verify
// mode passes.
void TestConnectionTls::connectionToConnection()
{
    const quint16 port = freePort();
    Connection server, client;
    ConnectionLog serverLog(&server), clientLog(&client);
    server.setSettings(tlsServer(port, ConnectionSettings::Verify));
    server.connect();
    ConnectionSettings c = tlsClient(port, "127.0.0.1");
    c.privateKeyFile = tls->path("client.key");
    c.localCertFile = tls->path("client.crt");
    client.setSettings(c);
    // Taken before connect(), so the count afterwards covers exactly this connection's changes.
    const int clientStates = clientLog.states;
    client.connect();
    QVERIFY2(clientLog.waitForRow("Encryption activated"), qPrintable(clientLog.dump()));
    QVERIFY2(serverLog.waitForRow("Encryption activated"), qPrintable(serverLog.dump()));
    // Connected, then encrypted: two changes of state.
    QCOMPARE(clientLog.states, clientStates + 2);

    // 100000 bytes is more than one TLS record can carry (16 KiB of data), so it spans several
    // records that the server must put back together.
    client.send(QByteArray(100000, 'c'));
    server.send("from the server");
    QTRY_COMPARE_WITH_TIMEOUT(serverLog.bytes.size(), 100000, 15000);
    // The client must receive exactly this text and nothing else.
    QTRY_COMPARE_WITH_TIMEOUT(clientLog.bytes, QByteArray("from the server"), 15000);

    const QSslCipher cipher = client.socket()->sessionCipher();
    QVERIFY(!cipher.isNull());
    // Both ends must report the same negotiated cipher.
    QCOMPARE(server.socket()->sessionCipher(), cipher);
    // The verified chain: the server's certificate, then the authority.
    const QList<QSslCertificate> chain = client.socket()->peerCertificateChain();
    // Two entries, the server's certificate then the CA, so no intermediate certificate is
    // involved.
    QCOMPARE(chain.size(), 2);
    QCOMPARE(chain.last().subjectInfo(QSslCertificate::CommonName), QStringList("Test CA"));

    // Closing one end is seen at the other.
    client.disconnect();
    QVERIFY(serverLog.waitForRow("Connection closed"));
}

// Each row is one bad key or certificate setup, the expected loading rows, and the start of the
// fourth row that stops the connection.
void TestConnectionTls::keyProblemsStop_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("certificate");
    QTest::addColumn<QString>("keyRow");
    QTest::addColumn<QString>("certificateRow");
    QTest::addColumn<QString>("failure");

    // Server rows must fail to listen; client rows must fail before any connection is attempted.
    const int server = ConnectionSettings::TcpServer, client = ConnectionSettings::TcpClient;
    QTest::newRow("server, key missing") << server << "none.key" << "server.crt" << "FAIL" << "ok" << "failed to listen to Any:";
    QTest::newRow("server, key with pass phrase") << server << "locked.key" << "server.crt" << "FAIL" << "ok"
                                                  << "failed to listen to Any:";
    // An empty name means nothing is set: keyProblemsStop turns it into a null path, not a fixture
    // path.
    QTest::newRow("server, no key set") << server << "" << "server.crt" << "FAIL" << "ok" << "failed to listen to Any:";
    // The key file given as the certificate: the key loads, the certificate does not.
    QTest::newRow("server, certificate is a key") << server << "server.key" << "server.key" << "ok" << "FAIL"
                                                  << "failed to listen to Any:";
    QTest::newRow("server, nothing set") << server << "" << "" << "FAIL" << "FAIL" << "failed to listen to Any:";
    QTest::newRow("client, key fails") << client << "locked.key" << "client.crt" << "FAIL" << "ok"
                                       << "Connection error: cannot load the private key file ";
    QTest::newRow("client, certificate missing") << client << "client.key" << "none.crt" << "ok" << "FAIL"
                                                 << "Connection error: cannot load the certificate file ";
    // A client key without a certificate is refused even though the key itself loads.
    QTest::newRow("client, key without certificate") << client << "client.key" << "" << "ok" << "FAIL"
                                                     << "Connection error: no certificate file is set";
}

// Every row must end after exactly four rows with nothing listening or connected, and the listener
// must see no incoming connection, so a client stops before opening TCP.
void TestConnectionTls::keyProblemsStop()
{
    QFETCH(int, mode);
    QFETCH(QString, key);
    QFETCH(QString, certificate);
    QFETCH(QString, keyRow);
    QFETCH(QString, certificateRow);
    QFETCH(QString, failure);

    const quint16 port = freePort();
    Connection listener;   // something to connect to
    listener.setSettings(serverSettings(port));
    listener.connect();
    // Attached after the listener starts, so it records only what happens afterwards, such as an
    // incoming connection.
    ConnectionLog listenerLog(&listener);

    // Server rows listen on a port of their own, so a failure to listen comes from the key problem
    // and not from a port already taken.
    const quint16 ownPort = freePort();
    ConnectionSettings s = mode == ConnectionSettings::TcpServer ? tlsServer(ownPort, ConnectionSettings::Verify)
                                                                 : tlsClient(port, "127.0.0.1");
    s.privateKeyFile = key.isEmpty() ? QString() : tls->path(key);
    s.localCertFile = certificate.isEmpty() ? QString() : tls->path(certificate);
    Connection c;
    ConnectionLog log(&c);
    c.setSettings(s);
    c.connect();
    // rows.value() gives an empty text for a missing row, so a short log fails the comparison
    // instead of crashing.
    QCOMPARE(log.rows.value(0), "Load private key: " + keyRow);
    QCOMPARE(log.rows.value(1), "Load local certificate: " + certificateRow);
    QCOMPARE(log.rows.value(2), QString("Load CA certificates: 1 loaded"));
    QVERIFY2(log.rows.value(3).startsWith(failure), qPrintable(log.dump()));
    QCOMPARE(log.rows.size(), 4);
    QVERIFY(!c.isListening());
    // Gives an asynchronous connect attempt time to show up before the checks.
    QTest::qWait(100);
    QVERIFY(!c.isConnected());
    QVERIFY(!listenerLog.hasRow("Incoming connection"));
}

// With VerifyNone the server takes a client that has no certificate, while the client still
// verifies the server.
void TestConnectionTls::anonymousClient()
{
    const quint16 port = freePort();
    Connection server, client;
    ConnectionLog serverLog(&server), clientLog(&client);
    server.setSettings(tlsServer(port, ConnectionSettings::VerifyNone));
    server.connect();
    client.setSettings(tlsClient(port, "localhost"));
    client.connect();
    QVERIFY2(clientLog.waitForRow("Encryption activated"), qPrintable(clientLog.dump()));
    QVERIFY(clientLog.hasRow("SSL mode enabled"));
    QVERIFY(serverLog.waitForRow("Encryption activated"));
}

// A key and certificate as the certificate generator's self-signed mode
// makes them (its arguments) serve a server.
void TestConnectionTls::generatedPairServes()
{
    // The client trusts only the generated certificate, so it succeeds only if that self-signed
    // certificate serves as its own authority.
    QVERIFY(QDir().mkpath(tls->path("trust-generated")));
    QVERIFY(QFile::copy(tls->path("generated.crt"), tls->path("trust-generated/generated.pem")));
    const quint16 port = freePort();
    Connection server, client;
    ConnectionLog serverLog(&server), clientLog(&client);
    ConnectionSettings s = tlsServer(port, ConnectionSettings::VerifyNone);
    s.privateKeyFile = tls->path("generated.key");
    s.localCertFile = tls->path("generated.crt");
    server.setSettings(s);
    server.connect();
    // Listening shows that the generated key and certificate loaded.
    QVERIFY(server.isListening());
    ConnectionSettings c = tlsClient(port, "localhost");
    c.caCertDir = tls->path("trust-generated");
    client.setSettings(c);
    client.connect();
    QVERIFY2(clientLog.waitForRow("Encryption activated"), qPrintable(clientLog.dump() + " / " + serverLog.dump()));
}

void TestConnectionTls::peerEndsHandshake_data()
{
    QTest::addColumn<bool>("server");      // the connection under test listens, else it connects
    QTest::addColumn<QString>("peer");     // "openssl", killed on the way in, or a file socat sends, then closes
    QTest::addColumn<QString>("reason");   // the error row's text after "Connection error: "; empty: the TLS library's

    // Peers that close expect this exact text; rows with an empty reason expect the TLS library's
    // own error, which must not mention "closed".
    const QString closed = "the peer closed the connection during the TLS handshake";
    for (const bool server : { false, true }) {
        const QByteArray side = server ? "server, " : "client, ";
        // Two sides times four peers: eight rows.
        QTest::newRow(side + "peer closes at once") << server << "nothing" << closed;
        QTest::newRow(side + "openssl killed in the handshake") << server << "openssl" << closed;
        QTest::newRow(side + "peer sends garbage") << server << "garbage" << QString();
        QTest::newRow(side + "peer sends an oversized record") << server << "oversized" << QString();
    }
}

// A peer that ends the handshake, by closing or with bytes that are no TLS,
// is a failure with its reason, once: the link never carried anything.
void TestConnectionTls::peerEndsHandshake()
{
    QFETCH(bool, server);
    QFETCH(QString, peer);
    QFETCH(QString, reason);
    const QString socat = QStandardPaths::findExecutable("socat");
    VZ_REQUIRE_PROGRAM(!socat.isEmpty(), "socat");

    tls->write("nothing", QByteArray());
    // The peer is a client when the connection listens, so it sends a request; otherwise it
    // answers with a response.
    tls->write("garbage", server ? "GET / HTTP/1.0\r\n\r\n" : "HTTP/1.0 400 Bad Request\r\n\r\n");
    // A record that announces more than any TLS record may hold.
    tls->write("oversized", QByteArray("\x16\x03\x03\xff\xff", 5) + QByteArray(64, '\x01'));

    Connection c;
    ConnectionLog log(&c);
    // Whichever peer process this row needs; it ends with the test.
    std::unique_ptr<PeerProcess> other;
    const bool killed = peer == "openssl";
    // Killed before the handshake can go any further than the hello.
    QObject::connect(&c, &Connection::message, &c, [&](const QString &row) {
        // `other` is checked because rows logged before the peer process exists would otherwise
        // find it empty.
        if (killed && other && (row.startsWith("Connection established") || row.startsWith("Incoming connection")))
            other->process.kill();
    });
    if (server) {
        // Port 0 lets the system pick a free port, which listeningPort reads back; 0 from it means
        // nothing is listening.
        c.setSettings(tlsServer(0, ConnectionSettings::Verify));
        c.connect();
        const quint16 port = listeningPort(c);
        QVERIFY2(port, qPrintable(log.dump()));
        const QString address = QString("127.0.0.1:%1").arg(port);
        if (killed)
            other.reset(new OpensslPeer({ "s_client", "-connect", address, "-CAfile", tls->path("ca/ca.crt"), "-cert",
                                          tls->path("client.crt"), "-key", tls->path("client.key"), "-quiet" }));
        else
            other.reset(new PeerProcess(socat, { "-u", "OPEN:" + tls->path(peer), "TCP:" + address }));
    } else {
        quint16 port = 0;
        if (killed) {
            other.reset(new OpensslPeer({ "s_server", "-accept", "127.0.0.1:0", "-naccept", "1", "-cert",
                                          tls->path("server.crt"), "-key", tls->path("server.key") }));
            // s_server also binds port 0; the chosen port is read from its "ACCEPT " line.
            port = other->waitForPort("ACCEPT ");
        } else {
            port = freePort();
            // -d -d makes socat log, including the "listening on" line waited for below.
            other.reset(new PeerProcess(socat, { "-d", "-d", "-u", "OPEN:" + tls->path(peer),
                                                 QString("TCP-LISTEN:%1,bind=127.0.0.1").arg(port) }));
            if (!other->waitFor("listening on"))
                port = 0;
        }
        // A port of 0 fails here with the peer's own output as the message.
        QVERIFY2(port, other->collected().constData());
        c.setSettings(tlsClient(port, "127.0.0.1"));
        c.connect();
    }

    QVERIFY2(log.waitForRow("Connection error: "), qPrintable(log.dump()));
    // Over: a server forgets the peer and listens on, a client is closed.
    if (server) {
        QTRY_COMPARE_WITH_TIMEOUT(c.socket(), nullptr, 10000);
        QVERIFY(c.isListening());
    } else {
        QVERIFY2(log.waitForRow("Connection closed"), qPrintable(log.dump()));
    }
    QTest::qWait(200);   // nothing more comes
    const QStringList errors = log.rows.filter(QRegularExpression("^Connection error: "));
    // A failed handshake is reported exactly once, whatever the peer did.
    QCOMPARE(errors.size(), 1);
    // With an empty reason the error is the TLS library's own; it only has to differ from the
    // closed-connection text.
    if (reason.isEmpty())
        QVERIFY2(!errors.first().contains("closed"), qPrintable(errors.first()));
    else
        QCOMPARE(errors.first(), "Connection error: " + reason);
    QVERIFY(!log.hasRow("Encryption activated"));
    QVERIFY(!c.isConnected());
}

// Its own network namespace: no other program can take a port that
// freePort() found free before the connection under test binds it.
VZ_NETNS_TEST_MAIN_APP(QApplication, TestConnectionTls)
#include "tst_connection_tls.moc"
