// What is sent before a TCP link is ready waits: with TLS on nothing leaves
// before the handshake has finished and the peer passed verification, and a
// plain link writes nothing before it is connected. Checked on the wire,
// against a python3 peer that records every byte, and against openssl's own
// server and client.
#include "connection.h"

#include "connection-fixture.h"
#include "peer-process.h"
#include "requirement.h"
#include "tls-fixture.h"
#include "wire-recorder.h"

#include <QSslSocket>
#include <QtTest>

#include <memory>

namespace {

// Checks that a Connection holds back payloads sent before its link is ready, and drops them if
// the link fails. Each test puts a WireRecorder between the Connection and its peer, so the bytes
// the Connection writes can be inspected. The messages the Connection logs are also checked,
// through ConnectionLog: the rows, the order they come in, and what the log reports as sent.
// TlsFixture makes the certificates once in initTestCase, and the TLS tests share them. Both
// payloads contain `secret`, so a single `contains(secret)` check on the wire catches either one
// leaking in plaintext.
const QByteArray first = "first secret payload|";
const QByteArray second = "second secret payload|";
const QByteArray secret = "secret payload";

} // namespace

class TestConnectionEarlySend : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void tlsClientSendsNothingEarly_data();
    void tlsClientSendsNothingEarly();
    void tlsServerPeerWaits_data();
    void tlsServerPeerWaits();
    void plainClientWaitsForConnection();
    void waitingPayloadsDropped_data();
    void waitingPayloadsDropped();

private:
    ConnectionSettings tlsClient(quint16 port) const;
    std::unique_ptr<TlsFixture> tls;
};

void TestConnectionEarlySend::initTestCase()
{
    // Each of these three external pieces must be present before any test can run.
    VZ_REQUIRE_PROGRAM(TlsFixture::available(), "/usr/bin/openssl");
    VZ_REQUIRE_PROGRAM(WireRecorder::available(), "python3");
    VZ_REQUIRE_PROGRAM(QSslSocket::supportsSsl(), "Qt's TLS library (libssl)");
    // `make()` returns an error text, which is empty on success; every later `tls->path` call
    // reads from what it created.
    tls.reset(new TlsFixture);
    const QString failed = tls->make();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

ConnectionSettings TestConnectionEarlySend::tlsClient(quint16 port) const
{
    ConnectionSettings s = clientSettings(port, "127.0.0.1");
    s.sslEnabled = true;
    s.caCertDir = tls->path("ca");
    s.peerVerifyMode = ConnectionSettings::Verify;
    return s;
}

void TestConnectionEarlySend::tlsClientSendsNothingEarly_data()
{
    QTest::addColumn<bool>("whileConnecting");   // else from the "Connection established" row
    QTest::addColumn<bool>("realServer");        // else a listener that never answers the hello

    QTest::newRow("while connecting, plain listener") << true << false;
    QTest::newRow("on the established row, plain listener") << false << false;
    QTest::newRow("while connecting, openssl server") << true << true;
    QTest::newRow("on the established row, openssl server") << false << true;
}

void TestConnectionEarlySend::tlsClientSendsNothingEarly()
{
    QFETCH(bool, whileConnecting);
    QFETCH(bool, realServer);

    std::unique_ptr<OpensslPeer> server;
    WireRecorder wire;
    quint16 port = 0;
    // The real server is an openssl s_server that accepts one connection on a port it picks
    // itself. The recorder relays to that server, so it sees the client's bytes in full.
    if (realServer) {
        server.reset(new OpensslPeer({ "s_server", "-accept", "127.0.0.1:0", "-naccept", "1", "-cert",
                                       tls->path("server.crt"), "-key", tls->path("server.key") }));
        const quint16 serverPort = server->waitForPort("ACCEPT ");
        QVERIFY2(serverPort, server->output.constData());
        port = wire.start(WireRecorder::Relay, serverPort);
    } else {
        // The other case is a recorder that drops the link right after the client hello, so the
        // handshake can never finish.
        port = wire.start(WireRecorder::HangUpAfterHello);
    }
    QVERIFY2(port, wire.output().constData());

    Connection client;
    ConnectionLog log(&client);
    // In the established-row case the payloads are sent from inside the message handler. This
    // happens as soon as TCP connects, while the TLS handshake has not yet run.
    QObject::connect(&client, &Connection::message, &client, [&](const QString &row) {
        if (!whileConnecting && row.startsWith("Connection established")) {
            client.send(first);
            client.send(second);
        }
    });
    client.setSettings(tlsClient(port));
    client.connect();
    if (whileConnecting) {
        // This check proves the sends below really happen before the socket is connected.
        QVERIFY(client.socket()->state() != QAbstractSocket::ConnectedState);
        client.send(first);
        client.send(second);
    }

    if (realServer) {
        QVERIFY2(log.waitForRow("Encryption activated"), qPrintable(log.dump()));
        // Waits until s_server's output shows both payloads decrypted and in order.
        QVERIFY2(server->waitFor(first + second), server->output.constData());
        // Decrypted by the server, after it reported the finished handshake.
        const QByteArray out = server->collected();
        QVERIFY2(out.indexOf("CIPHER is") >= 0 && out.indexOf("CIPHER is") < out.indexOf(first), out.constData());
        QCOMPARE(log.sent, QList<QByteArray>({ first, second }));
        client.disconnect();
    } else {
        // Against the hang-up listener, the only thing to wait for is the connection closing.
        QVERIFY2(log.waitForRow("Connection closed"), qPrintable(log.dump()));
    }
    QVERIFY(wire.waitForEnd());
    const QByteArray onWire = wire.fromClient();
    // Whatever the case, none of the payload text may appear in the client's raw bytes.
    QVERIFY2(!onWire.contains(secret), onWire.constData());
    // The first byte on the wire opens the handshake.
    QVERIFY2(onWire.startsWith("\x16\x03"), onWire.toHex().constData());
    if (!realServer) {
        // The listener hung up on the hello: the handshake failed, and says so
        // before what it dropped.
        const int failed = log.rows.indexOf("Connection error: the peer closed the connection during the TLS handshake");
        QVERIFY2(failed >= 0, qPrintable(log.dump()));
        // The drop report must be the row directly after the handshake error, and it must count
        // both payloads.
        QCOMPARE(log.rows.indexOf("Dropped 2 payloads that were waiting to be sent"), failed + 1);
        QVERIFY(log.sent.isEmpty());
    }
}

void TestConnectionEarlySend::tlsServerPeerWaits_data()
{
    QTest::addColumn<bool>("clientCertificate");

    QTest::newRow("verified client") << true;
    QTest::newRow("client without certificate") << false;
}

// A peer taken while its handshake runs gets nothing before it is verified:
// what is sent as it comes in waits, and goes out encrypted or is dropped.
void TestConnectionEarlySend::tlsServerPeerWaits()
{
    QFETCH(bool, clientCertificate);

    Connection server;
    ConnectionLog log(&server);
    // Stays at -1 if encryption is never activated. Otherwise it records how many payloads the log
    // had reported as sent at that moment.
    int sentAtEncryption = -1;
    QObject::connect(&server, &Connection::message, &server, [&](const QString &row) {
        // The server sends both payloads as soon as it accepts the peer, which is before the peer
        // has done its handshake.
        if (row.startsWith("Incoming connection from")) {
            server.send(first);
            server.send(second);
        }
        if (row == "Encryption activated")
            sentAtEncryption = log.sent.size();
    });
    ConnectionSettings s = serverSettings(0);
    s.serverAddress = "127.0.0.1";
    s.sslEnabled = true;
    s.privateKeyFile = tls->path("server.key");
    s.localCertFile = tls->path("server.crt");
    s.caCertDir = tls->path("ca");
    s.peerVerifyMode = ConnectionSettings::Verify;
    server.setSettings(s);
    server.connect();
    QVERIFY2(server.isListening(), qPrintable(log.dump()));

    WireRecorder wire;
    // The recorder sits between s_client and the server's listening port, so `fromServer()` holds
    // exactly what the server wrote.
    const quint16 port = wire.start(WireRecorder::Relay, listeningPort(server));
    QVERIFY2(port, wire.output().constData());
    QStringList args = { "s_client", "-connect", QString("127.0.0.1:%1").arg(port), "-CAfile",
                         tls->path("ca/ca.crt"), "-verify_return_error", "-quiet" };
    // Without a client certificate, the server's Verify mode cannot verify the peer, so the queued
    // payloads must be dropped.
    if (clientCertificate)
        args << "-cert" << tls->path("client.crt") << "-key" << tls->path("client.key");
    OpensslPeer client(args);

    if (clientCertificate) {
        QVERIFY2(client.waitFor(first + second), qPrintable(log.dump() + " / " + client.collected()));
        // A value of 0 shows nothing was reported sent before "Encryption activated"; both
        // payloads went out after it.
        QCOMPARE(sentAtEncryption, 0);
        QCOMPARE(log.sent, QList<QByteArray>({ first, second }));
        server.disconnect();
    } else {
        QVERIFY2(log.waitForRow("Dropped 2 payloads that were waiting to be sent"), qPrintable(log.dump()));
        QVERIFY(log.hasRow("Connection error: "));
        QVERIFY(!log.hasRow("Encryption activated"));
        QVERIFY(log.sent.isEmpty());
    }
    QVERIFY(wire.waitForEnd());
    const QByteArray onWire = wire.fromServer();
    // The server did write its handshake bytes, but none of the payloads.
    QVERIFY(!onWire.isEmpty());
    QVERIFY2(!onWire.contains(secret), onWire.constData());
}

// Without TLS, what is sent while connecting goes out in order once the
// connection is established, and is reported as sent only then.
void TestConnectionEarlySend::plainClientWaitsForConnection()
{
    WireRecorder wire;
    const quint16 port = wire.start(WireRecorder::Record);
    QVERIFY2(port, wire.output().constData());

    Connection client;
    QStringList events;
    QObject::connect(&client, &Connection::message, &client, [&](const QString &row) { events << "row: " + row; });
    QObject::connect(&client, &Connection::rawSent, &client,
                     [&](const QByteArray &bytes) { events << "sent: " + QString::fromLatin1(bytes); });
    client.setSettings(clientSettings(port, "127.0.0.1"));
    client.connect();
    QVERIFY(client.socket()->state() != QAbstractSocket::ConnectedState);
    client.send(first);
    client.send(second);
    // Right after the two sends, the only event is the SSL-mode row. Neither payload has been
    // reported sent yet.
    QCOMPARE(events, QStringList({ "row: SSL mode disabled" }));

    // Both payloads reach the recorder in send order once the connection is up, within up to 15 s.
    QTRY_COMPARE_WITH_TIMEOUT(wire.fromClient(), first + second, 15000);
    QCOMPARE(events, QStringList({ "row: SSL mode disabled", "row: Connection established", "sent: " + first,
                                   "sent: " + second }));
    // Once connected, a new payload is not held back; it follows the earlier ones directly.
    client.send("third|");
    QTRY_COMPARE_WITH_TIMEOUT(wire.fromClient(), first + second + "third|", 15000);
    client.disconnect();
    QVERIFY(wire.waitForEnd());
}

void TestConnectionEarlySend::waitingPayloadsDropped_data()
{
    QTest::addColumn<bool>("withTls");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("rows");   // in this order, after what came before

    // With nobody listening, the single waiting payload is dropped after the connection error, and
    // the row uses the singular wording.
    QTest::newRow("plain, connection refused")
        << false << 1 << QStringList({ "Connection error: ", "Dropped 1 payload that was waiting to be sent" });
    // With MaxQueued + 1 sends during an unanswered handshake, the last send overflows the queue.
    // The report then counts the MaxQueued payloads that were waiting, for example 3 dropped if
    // MaxQueued were 3.
    QTest::newRow("TLS, handshake never answered, one too many")
        << true << int(Connection::MaxQueued) + 1
        << QStringList({ "Queue overflow", QString("Dropped %1 payloads that were waiting to be sent")
                                               .arg(int(Connection::MaxQueued)) });
}

void TestConnectionEarlySend::waitingPayloadsDropped()
{
    QFETCH(bool, withTls);
    QFETCH(int, count);
    QFETCH(QStringList, rows);

    WireRecorder wire;
    quint16 port = 0;
    if (withTls) {
        port = wire.start(WireRecorder::Record);
        QVERIFY2(port, wire.output().constData());
    } else {
        // A port that is free but has no listener makes the connection attempt fail at once.
        port = freePort();   // nobody listens there
    }
    Connection client;
    ConnectionLog log(&client);
    client.setSettings(withTls ? tlsClient(port) : clientSettings(port, "127.0.0.1"));
    client.connect();
    // The TLS case waits for TCP to connect, so the sends below land while the handshake is stuck.
    if (withTls)
        QVERIFY2(log.waitForRow("Connection established"), qPrintable(log.dump()));
    for (int i = 0; i < count; ++i)
        client.send(first);

    QVERIFY2(log.waitForRow(rows.last()), qPrintable(log.dump()));
    int at = 0;
    for (const QString &row : rows) {
        // Each expected row is matched by prefix. Because `at` only moves forward, the rows must
        // appear in the listed order, with other rows allowed in between.
        while (at < log.rows.size() && !log.rows.at(at).startsWith(row))
            ++at;
        QVERIFY2(at < log.rows.size(), qPrintable(row + " missing or out of order in: " + log.dump()));
    }
    QVERIFY(log.sent.isEmpty());
    if (withTls) {
        // After the drop the link closes. The recorder's copy of the client bytes must still hold
        // no payload text.
        QVERIFY2(log.waitForRow("Connection closed"), qPrintable(log.dump()));
        QVERIFY(wire.waitForEnd());
        QVERIFY(!wire.fromClient().contains(secret));
    }
}

QTEST_MAIN(TestConnectionEarlySend)
#include "tst_connection_early_send.moc"
