// TCP connections on loopback, client and server, without TLS.
#include "connection.h"

#include "connection-fixture.h"
#include "netns.h"

#include <QApplication>
#include <QSslSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <atomic>
#include <thread>
#include <unistd.h>

// Tests of Connection over loopback without TLS. Each Connection gets a ConnectionLog whose rows,
// sent data, received bytes and blocks, and start and state counts the checks read; waitForRow is
// given the start of a row, often with a port following.
class TestConnectionTcp : public QObject
{
    Q_OBJECT

private slots:
    void notConfigured();
    void clientAndServerRows();
    void secondClientReplacesFirst();
    void refusedPort();
    void portOutOfRange();
    void newSettingsWhileConnected();
    void largeTransferWhileBusy();
    void sendAfterPeerLeft();
    void replayLikeLiveData();
    void closedOnIncomingRow_data();
    void closedOnIncomingRow();
};

void TestConnectionTcp::notConfigured()
{
    Connection c;
    ConnectionLog log(&c);
    // Connecting with default settings and with mode Disabled each yields the one row Not
    // configured and opens nothing.
    c.connect();
    ConnectionSettings disabled;
    disabled.mode = ConnectionSettings::Disabled;
    c.setSettings(disabled);
    c.connect();
    QCOMPARE(log.rows, QStringList({ "Not configured", "Not configured" }));
    QVERIFY(!c.isConnected() && !c.isListening());
    QCOMPARE(c.connection(), nullptr);
    // With no connection, send records nothing as sent.
    c.send("x");
    QVERIFY(log.sent.isEmpty());
}

void TestConnectionTcp::clientAndServerRows()
{
    const quint16 port = freePort();
    Connection server, client;
    ConnectionLog serverLog(&server), clientLog(&client);
    server.setSettings(serverSettings(port));
    server.connect();
    QVERIFY(server.isListening());
    // Listening starts within connect() itself: both rows and one state change are there right
    // after it, without waiting.
    QCOMPARE(serverLog.rows, QStringList({ "SSL mode disabled", QString("Listening to Any:%1").arg(port) }));
    QCOMPARE(serverLog.states, 1);

    client.setSettings(clientSettings(port));   // empty name: localhost
    client.connect();
    // The client's rows arrive through the event loop, so the test waits for them; on failure the
    // whole log is printed.
    QVERIFY2(clientLog.waitForRow("Connection established"), qPrintable(clientLog.dump()));
    QVERIFY(serverLog.waitForRow("Incoming connection from 127.0.0.1:"));
    QCOMPARE(clientLog.rows, QStringList({ "SSL mode disabled", "Connection established" }));
    QCOMPARE(serverLog.starts, 1);
    QVERIFY(client.isConnected() && server.isConnected() && server.isListening());
    // Settings without BiS leave both addresses at -1 and the BiS mode text empty, and received
    // blocks carry the same -1 addresses.
    QCOMPARE(client.sourceAddress(), -1);
    QCOMPARE(client.destinationAddress(), -1);
    QCOMPARE(client.bisModeText(), QString());

    client.send("ping");
    // Data crosses the loopback through the event loop, hence the waits of up to 10 s; the
    // client's log lists only what it sent itself.
    QTRY_COMPARE_WITH_TIMEOUT(serverLog.bytes, QByteArray("ping"), 10000);
    QCOMPARE(serverLog.blocks.first().src, -1);
    QCOMPARE(serverLog.blocks.first().dst, -1);
    server.send("pong");
    QTRY_COMPARE_WITH_TIMEOUT(clientLog.bytes, QByteArray("pong"), 10000);
    QCOMPARE(clientLog.sent, QList<QByteArray>({ "ping" }));

    // The client goes: the server keeps listening without a peer.
    client.disconnect();
    // Disconnecting the client closes both ends; the server drops its socket but keeps listening
    // for the next peer.
    QVERIFY(clientLog.waitForRow("Connection closed"));
    QVERIFY(serverLog.waitForRow("Connection closed"));
    QVERIFY(!client.isConnected());
    QVERIFY(!server.isConnected() && server.isListening());
    QCOMPARE(server.socket(), nullptr);

    // toggleConnected on a listening server stops it, logging Stopped listening, and a second call
    // listens again.
    server.toggleConnected();
    QVERIFY(!server.isListening());
    QCOMPARE(serverLog.rows.last(), QString("Stopped listening"));
    server.toggleConnected();
    QVERIFY(server.isListening());
}

void TestConnectionTcp::secondClientReplacesFirst()
{
    const quint16 port = freePort();
    Connection server, first, second;
    ConnectionLog serverLog(&server), firstLog(&first), secondLog(&second);
    server.setSettings(serverSettings(port));
    server.connect();
    first.setSettings(clientSettings(port, "127.0.0.1"));
    first.connect();
    QVERIFY(serverLog.waitForRow("Incoming connection from"));
    second.setSettings(clientSettings(port, "127.0.0.1"));
    second.connect();
    QVERIFY(secondLog.waitForRow("Connection established"));
    // A second incoming connection replaces the first: the row names the new peer, whose port is
    // the second client's local port, the first client sees its connection closed and the server
    // counts two starts.
    QVERIFY(serverLog.waitForRow("Connection replaced by incoming connection from 127.0.0.1:"));
    const QString row = serverLog.rows.last();
    QCOMPARE(row, QString("Connection replaced by incoming connection from 127.0.0.1:%1")
                      .arg(second.socket()->localPort()));
    QVERIFY2(firstLog.waitForRow("Connection closed"), qPrintable(firstLog.dump()));
    QVERIFY(!first.isConnected());
    QCOMPARE(serverLog.starts, 2);

    // The surviving connection is the second client's: its data reaches the server.
    second.send("from second");
    QTRY_COMPARE_WITH_TIMEOUT(serverLog.bytes, QByteArray("from second"), 10000);
}

void TestConnectionTcp::refusedPort()
{
    const quint16 port = freePort();
    Connection client;
    ConnectionLog log(&client);
    client.setSettings(clientSettings(port, "127.0.0.1"));
    client.connect();
    // The refusal arrives as a row beginning Connection error: and naming the cause.
    QVERIFY(log.waitForRow("Connection error: "));
    QVERIFY2(log.rows.last().contains("refused"), qPrintable(log.dump()));
    QVERIFY(!client.isConnected());

    // It can be tried again, and succeeds once someone listens.
    Connection server;
    server.setSettings(serverSettings(port));
    server.connect();
    // The client is connected again only after its socket has returned to UnconnectedState after
    // the refused attempt.
    QTRY_COMPARE_WITH_TIMEOUT(client.socket()->state(), QAbstractSocket::UnconnectedState, 10000);
    client.connect();
    QVERIFY2(log.waitForRow("Connection established"), qPrintable(log.dump()));
}

void TestConnectionTcp::portOutOfRange()
{
    Connection server, client;
    ConnectionLog serverLog(&server), clientLog(&client);
    // 65536 + 80 = 65616 lies beyond the 16-bit port range; listening fails and the row shows
    // 65616 as given, not wrapped to 80.
    server.setSettings(serverSettings(65536 + 80));
    server.connect();
    QVERIFY(!server.isListening());
    QCOMPARE(serverLog.rows.last(), QString("failed to listen to Any:65616"));
    // A client port of 70000 fails at once: the error row is there right after connect() and the
    // socket is unconnected.
    client.setSettings(clientSettings(70000));
    client.connect();
    QVERIFY(clientLog.rows.last().startsWith("Connection error: "));
    QCOMPARE(client.socket()->state(), QAbstractSocket::UnconnectedState);

    // A listen address that is no address of this machine.
    ConnectionSettings elsewhere = serverSettings(freePort());
    elsewhere.serverAddress = "192.0.2.1";
    server.setSettings(elsewhere);
    // Listening fails here too, and the row names the address that was asked for.
    server.connect();
    QVERIFY(!server.isListening());
    QVERIFY(serverLog.rows.last().startsWith("failed to listen to 192.0.2.1:"));
}

void TestConnectionTcp::newSettingsWhileConnected()
{
    const quint16 port = freePort();
    Connection server, client;
    ConnectionLog serverLog(&server), clientLog(&client);
    server.setSettings(serverSettings(port));
    server.connect();
    client.setSettings(clientSettings(port));
    client.connect();
    QVERIFY(clientLog.waitForRow("Connection established"));

    // Same mode: connects again at once.
    clientLog.rows.clear();
    // The old rows were cleared just before, so the wait can only find the row of the new
    // connection, made by setSettings alone with no call to connect().
    client.setSettings(clientSettings(port, "127.0.0.1"));
    QVERIFY2(clientLog.waitForRow("Connection established"), qPrintable(clientLog.dump()));
    QVERIFY(client.isConnected());

    // Same mode for a listening server: listens again.
    serverLog.rows.clear();
    server.setSettings(serverSettings(port));
    // Checked at once, without waiting: listening again happens within setSettings itself.
    QVERIFY(server.isListening());
    QVERIFY(serverLog.hasRow("Listening to Any:"));

    // Another mode: stays closed.
    ConnectionSettings disabled;
    disabled.mode = ConnectionSettings::Disabled;
    // Settings of another mode close the connection and drop the socket at once; the server given
    // client settings stops listening and is not connected.
    client.setSettings(disabled);
    QVERIFY(!client.isConnected());
    QCOMPARE(client.socket(), nullptr);
    server.setSettings(clientSettings(port));
    QVERIFY(!server.isListening() && !server.isConnected());
}

// A megabyte that arrives while the receiver's event loop is busy lies in
// the socket's buffer when it gets to read: it is all read, though a socket
// signals only new data.
void TestConnectionTcp::largeTransferWhileBusy()
{
    const quint16 port = freePort();
    Connection server;
    ConnectionLog log(&server);
    server.setSettings(serverSettings(port));
    server.connect();

    // 1 << 20 = 1,048,576 bytes, each byte set from its index so lost or reordered bytes fail the
    // comparison below.
    const int size = 1 << 20;
    QByteArray block(size, 0);
    for (int i = 0; i < size; ++i)
        block[i] = char(i % 251);
    // sent is written only by the thread and read after join(); finished is atomic because the
    // main thread polls it while the thread runs.
    bool sent = false;
    std::atomic<bool> finished(false);
    std::thread sender([&]() {
        // A raw socket on its own thread keeps writing while the main thread sleeps with its event
        // loop stopped.
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) {
            qint64 done = 0;
            // write() may take fewer bytes than asked, so the loop goes on from where it stopped
            // and gives up on an error or zero; sent is true only if all 1,048,576 bytes went out.
            while (done < size) {
                ssize_t n = ::write(fd, block.constData() + done, size_t(size - done));
                if (n <= 0)
                    break;
                done += n;
            }
            sent = done == size;
            // Hold the line open until the receiver has everything.
            char c;
            // The one-byte read waits for the server's done reply, or for 20 s at most by the
            // receive timeout, so the connection stays open until the receiver has read everything
            // and the thread ends within that time.
            timeval limit = { 20, 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
            (void)::read(fd, &c, 1);
        }
        ::close(fd);
        finished = true;
    });

    QVERIFY(log.waitForRow("Incoming connection from"));
    // Busy for a while, then back to the event loop.
    QThread::msleep(500);
    // Waits up to 20 s for all bytes, then requires them equal to what was sent, in order.
    QTRY_COMPARE_WITH_TIMEOUT(log.bytes.size(), size, 20000);
    QCOMPARE(log.bytes, block);
    server.send("done");
    QTRY_VERIFY_WITH_TIMEOUT(finished, 20000);
    sender.join();
    QVERIFY(sent);
    // Received data arrives in blocks of at most 65536 bytes, however much was waiting.
    for (const ConnectionLog::Block &b : log.blocks)
        QVERIFY(b.data.size() <= 65536);
}

void TestConnectionTcp::sendAfterPeerLeft()
{
    const quint16 port = freePort();
    Connection server;
    ConnectionLog log(&server);
    server.setSettings(serverSettings(port));
    server.connect();
    {
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, port);
        QVERIFY(peer.waitForConnected(10000));
        QVERIFY(log.waitForRow("Incoming connection from"));
    }
    QVERIFY(log.waitForRow("Connection closed"));
    QCOMPARE(server.socket(), nullptr);
    QCOMPARE(server.connection(), nullptr);
    // After the peer left, neither send nor rawSend records anything as sent, and the server keeps
    // listening.
    const int sentBefore = log.sent.size();
    server.send("nobody hears this");
    server.rawSend("nor this");
    QCOMPARE(log.sent.size(), sentBefore);
    QTest::qWait(50);   // the dropped peer is deleted meanwhile
    server.send("still nothing");
    QVERIFY(server.isListening());
}

void TestConnectionTcp::replayLikeLiveData()
{
    const quint16 port = freePort();
    Connection server;
    ConnectionLog live(&server);
    server.setSettings(serverSettings(port));
    server.connect();
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(10000));
    // Seven bytes in one write; the length is given because a zero byte is among them.
    peer.write("\x00\x05" "ABCDE", 7);
    QVERIFY(peer.waitForBytesWritten(10000));
    QTRY_COMPARE_WITH_TIMEOUT(live.bytes.size(), 7, 10000);

    Connection replay;
    ConnectionLog replayed(&replay);
    // fakeReceive feeds bytes as if read from a peer: the replay logs the same raw data and bytes
    // and one block with addresses -1, but counts no start since no peer connected.
    replay.fakeReceive(live.raw);
    QCOMPARE(replayed.raw, live.raw);
    QCOMPARE(replayed.bytes, live.bytes);
    QCOMPARE(replayed.blocks.size(), 1);
    QCOMPARE(replayed.blocks.first().src, -1);
    QCOMPARE(replayed.blocks.first().dst, -1);
    QCOMPARE(replayed.starts, 0);

    // Fed to the live server too, the text joins the received bytes, which here equal the raw
    // data.
    server.fakeReceive("more");
    QCOMPARE(live.bytes, live.raw);
    QVERIFY(live.bytes.endsWith("more"));
}

void TestConnectionTcp::closedOnIncomingRow_data()
{
    QTest::addColumn<bool>("close");   // else disconnect
    QTest::newRow("close") << true;
    QTest::newRow("disconnect") << false;
}

// A receiver of the row that announces a peer may end the connection at
// once: the peer goes with it, and nothing is left half connected.
void TestConnectionTcp::closedOnIncomingRow()
{
    QFETCH(bool, close);
    Connection server;
    ConnectionLog log(&server);
    // Runs on each message; only the row announcing a peer makes it call close() or disconnect(),
    // from within that announcement.
    QObject::connect(&server, &Connection::message, &server, [&](const QString &row) {
        if (!row.startsWith("Incoming connection from"))
            return;
        if (close)
            server.close();
        else
            server.disconnect();
    });
    // Port 0 lets the system pick a free port; listeningPort() reads back which one, and it must
    // not be 0.
    server.setSettings(serverSettings(0));
    server.connect();
    const quint16 port = listeningPort(server);
    QVERIFY(port);

    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY2(log.waitForRow("Incoming connection from"), qPrintable(log.dump()));
    // Either call drops the peer, which its socket sees as becoming unconnected, and stops
    // listening as well, leaving no socket and a Connection closed row.
    QTRY_COMPARE_WITH_TIMEOUT(peer.state(), QAbstractSocket::UnconnectedState, 10000);
    QVERIFY(!server.isConnected());
    QVERIFY(!server.isListening());
    QCOMPARE(server.socket(), nullptr);
    QVERIFY2(log.hasRow("Connection closed"), qPrintable(log.dump()));
}

// Its own network namespace: no other program can take a port that
// freePort() found free before the connection under test binds it.
VZ_NETNS_TEST_MAIN_APP(QApplication, TestConnectionTcp)
#include "tst_connection_tcp.moc"
