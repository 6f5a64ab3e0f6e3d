// The firmware server's UDP socket, in a network namespace of its own: the
// 2048-byte cut, binds, the interface match and its diagnostic lines, sends
// and the wait for a due reply.
#include "netns.h"
#include "udp-socket.h"

#include <QAbstractEventDispatcher>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {

// Builds a Qt address entry from text for setFixedLocalAddresses; IPv6 text works too, as the
// "2001:db8::5" entry in diagnosticLines shows.
QNetworkAddressEntry entry(const char *address, const char *netmask)
{
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(QLatin1String(address)));
    e.setNetmask(QHostAddress(QLatin1String(netmask)));
    return e;
}

// Builds the peer in the form that findInterfaceAddress and sendTo take, through IPv4::fromString
// on both the address and the netmask.
FWSAddressEntry peer(const char *address, const char *netmask)
{
    IPv4 a, m;
    a.fromString(address);
    m.fromString(netmask);
    return FWSAddressEntry(a, m);
}

// Binding to port 0 lets the system pick a free port. The probe socket closes when it goes out of
// scope, so the port is only free at that moment and is not held for the test.
quint16 freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::AnyIPv4), 0);
    return probe.localPort();
}

// The message, warning and error signals carry their text as the first argument, so this gives
// each emitted line in the order it was emitted.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace

class TestUDPSocket : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void receiveCutsAt2048();
    void secondBindRefused();
    void portHeldWithoutSharing();
    void interfaceMatch_data();
    void interfaceMatch();
    void diagnosticLines();
    void sendToFallsBackToBroadcast();
    void headAndBodyOneDatagram();
    void replyWithinTheTurn_data();
    void replyWithinTheTurn();
    void localAddressesSkipLoopback();

private:
    // Keeps every datagram the socket receives.
    void collect(UDPSocket *socket, QList<QByteArray> *got)
    {
        // The bytes are copied into a QByteArray inside the slot, so the list keeps its own data
        // after the signal returns.
        connect(socket, &UDPSocket::received, this, [got](QHostAddress, int, const void *data, size_t len) {
            *got << QByteArray(static_cast<const char *>(data), int(len));
        });
    }

    // True only when the namespace is isolated and every ip command in initTestCase succeeded; the
    // tests that need the veth link check it through VZ_REQUIRE_LINK.
    bool link = false;
};

void TestUDPSocket::initTestCase()
{
    if (!TestNet::isolated())
        return;
    link = TestNet::ip(QStringLiteral("link add v0 type veth peer name v1"))
        && TestNet::ip(QStringLiteral("addr add 192.0.2.1/24 dev v0")) && TestNet::ip(QStringLiteral("link set v0 up"))
        && TestNet::ip(QStringLiteral("link set v1 up"))
        && TestNet::ip(QStringLiteral("route add default via 192.0.2.254 dev v0"));
}

void TestUDPSocket::receiveCutsAt2048()
{
    const quint16 port = freePort();
    UDPSocket socket;
    QSignalSpy messages(&socket, &UDPSocket::message);
    QVERIFY(socket.bind(port));
    // A successful bind announces its port in a message line.
    QCOMPARE(texts(messages).last(), QStringLiteral("[Socket] Listening to UDP:%1").arg(port));
    QCOMPARE(socket.port(), int(port));

    QByteArray got;
    int fromPort = 0;
    connect(&socket, &UDPSocket::received, this,
            [&](QHostAddress from, int p, const void *data, size_t len) {
                QCOMPARE(from, QHostAddress(QStringLiteral("127.0.0.1")));
                fromPort = p;
                got = QByteArray(static_cast<const char *>(data), int(len));
            });
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QHostAddress::LocalHost), 0));
    // Each byte holds its index cut to 8 bits, so a cut at the wrong offset changes the content
    // and not only the length.
    QByteArray big(3000, '\0');
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i);
    QCOMPARE(sender.writeDatagram(big, QHostAddress::LocalHost, port), qint64(3000));
    // Of the 3000 bytes sent, only the first 2048 are delivered, in one received signal; the rest
    // of the datagram is dropped.
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 2048, 5000);
    QCOMPARE(got, big.left(2048));
    // The port passed by received is the sender's source port, not the socket's own.
    QCOMPARE(fromPort, int(sender.localPort()));
}

void TestUDPSocket::secondBindRefused()
{
    const quint16 port = freePort();
    UDPSocket socket;
    QSignalSpy messages(&socket, &UDPSocket::message);
    QSignalSpy errors(&socket, &UDPSocket::error);
    QVERIFY(socket.bind(port));
    // The second bind fails and keeps the first binding. Its error names the port already bound,
    // not the newly asked one, and the message line wraps it in the red escape.
    QVERIFY(!socket.bind(freePort()));
    QCOMPARE(texts(errors), QStringList{QStringLiteral("Already bound to %1").arg(port)});
    QCOMPARE(texts(messages).last(), QStringLiteral("[Socket] \x1b[31mAlready bound to %1\x1b[0m").arg(port));
    // The first binding still works.
    bool received = false;
    connect(&socket, &UDPSocket::received, this, [&] { received = true; });
    QUdpSocket sender;
    sender.writeDatagram("ping", QHostAddress::LocalHost, port);
    QTRY_VERIFY_WITH_TIMEOUT(received, 5000);
    QCOMPARE(socket.port(), int(port));
}

void TestUDPSocket::portHeldWithoutSharing()
{
    QUdpSocket holder;
    // DontShareAddress makes even a shared bind by the socket fail, so both of its attempts are
    // seen.
    QVERIFY(holder.bind(QHostAddress(QHostAddress::AnyIPv4), 0, QAbstractSocket::DontShareAddress));
    const int port = holder.localPort();
    UDPSocket socket;
    QSignalSpy messages(&socket, &UDPSocket::message);
    QSignalSpy warnings(&socket, &UDPSocket::warning);
    QSignalSpy errors(&socket, &UDPSocket::error);
    // The socket tries a shared bind, warns, tries an unshared one, and then reports an error;
    // port() stays -1 after the failure.
    QVERIFY(!socket.bind(port));
    QCOMPARE(socket.port(), -1);
    QCOMPARE(warnings.count(), 1);
    QCOMPARE(errors.count(), 1);
    const QString warning = warnings.at(0).at(0).toString();
    const QString error = errors.at(0).at(0).toString();
    QVERIFY2(warning.startsWith(QStringLiteral("UDP %1: ").arg(port))
                 && warning.endsWith(QLatin1String(" (Shared bind failed, trying unshared)")),
             qPrintable(warning));
    QVERIFY2(error.startsWith(QStringLiteral("UDP %1: ").arg(port)), qPrintable(error));
    // Each text also goes to message, the warning in yellow (33) and the error in red (31), in
    // that order.
    QCOMPARE(texts(messages),
             (QStringList{"[Socket] \x1b[33m" + warning + "\x1b[0m", "[Socket] \x1b[31m" + error + "\x1b[0m"}));
    // With no binding, broadcast fails.
    QVERIFY(!socket.broadcast("x", 1));
}

void TestUDPSocket::interfaceMatch_data()
{
    QTest::addColumn<QString>("peer");
    QTest::addColumn<QString>("peerMask");
    QTest::addColumn<QString>("local");
    QTest::addColumn<QString>("localMask");
    QTest::addColumn<bool>("host");
    QTest::addColumn<bool>("peerOk");

    QTest::newRow("wider local netmask") << "192.168.1.20" << "255.255.255.0" << "192.168.1.5" << "255.255.0.0" << true
                                         << true;
    QTest::newRow("other peer subnet") << "192.168.2.20" << "255.255.255.0" << "192.168.1.5" << "255.255.0.0" << true
                                       << false;
    QTest::newRow("other host subnet") << "192.0.2.200" << "255.255.0.0" << "192.0.2.1" << "255.255.255.128" << false
                                       << true;
    QTest::newRow("same /24") << "192.0.2.20" << "255.255.255.0" << "192.0.2.1" << "255.255.255.0" << true << true;
    // An all-zero mask reduces both sides to 0, so both checks pass for any addresses.
    QTest::newRow("no netmasks") << "10.1.2.3" << "0.0.0.0" << "192.0.2.1" << "0.0.0.0" << true << true;
}

void TestUDPSocket::interfaceMatch()
{
    QFETCH(QString, peer);
    QFETCH(QString, peerMask);
    QFETCH(QString, local);
    QFETCH(QString, localMask);
    QFETCH(bool, host);
    QFETCH(bool, peerOk);
    // toIPv4Address gives the 32-bit value that hostMatches and peerMatches take.
    const quint32 p = QHostAddress(peer).toIPv4Address(), mp = QHostAddress(peerMask).toIPv4Address();
    const quint32 l = QHostAddress(local).toIPv4Address(), ml = QHostAddress(localMask).toIPv4Address();
    QCOMPARE(UDPSocket::hostMatches(p, l, ml), host);
    QCOMPARE(UDPSocket::peerMatches(p, l, mp), peerOk);

    UDPSocket socket;
    QNetworkAddressEntry e;
    e.setIp(QHostAddress(local));
    e.setNetmask(QHostAddress(localMask));
    QNetworkAddressEntry v6;
    v6.setIp(QHostAddress(QStringLiteral("2001:db8::1")));
    // An IPv6 entry sits in the list, and the expected result shows that it is never returned.
    socket.setFixedLocalAddresses({e, v6});
    const QHostAddress found = socket.doFindInterfaceAddress(FWSAddressEntry(IPv4(p), IPv4(mp)));
    // Only an entry that passes both checks is returned; otherwise the result is a null
    // QHostAddress.
    QCOMPARE(found, host && peerOk ? QHostAddress(local) : QHostAddress());
}

void TestUDPSocket::diagnosticLines()
{
    UDPSocket socket;
    // The IPv6 entry gets no line.
    socket.setFixedLocalAddresses({entry("192.168.1.5", "255.255.0.0"), entry("2001:db8::5", "ffff:ffff::"),
                                   entry("10.0.0.1", "255.0.0.0")});
    QSignalSpy messages(&socket, &UDPSocket::message);
    QSignalSpy warnings(&socket, &UDPSocket::warning);
    QCOMPARE(socket.findInterfaceAddress(peer("192.168.1.20", "255.255.255.0")), QHostAddress("192.168.1.5"));
    QCOMPARE(messages.count(), 0); // a match says nothing

    QVERIFY(socket.findInterfaceAddress(peer("192.168.2.20", "255.255.255.0")).isNull());
    QCOMPARE(texts(messages),
             (QStringList{"[Socket] \x1b[33mLooking for interface to match peer at 192.168.2.20/24\x1b[0m",
                          "[Socket]   192.168.1.5/16: \x1b[32mHost netmask ok\x1b[0m, "
                          "\x1b[31;4mPeer netmask mismatch\x1b[0m.",
                          "[Socket]   10.0.0.1/8: \x1b[31;4mHost netmask mismatch\x1b[0m, "
                          "\x1b[31;4mPeer netmask mismatch\x1b[0m.",
                          "[Socket] \x1b[33mNo matching interface found. Check if peer has a proper netmask.\x1b[0m"}));
    // Warnings reach a listener of both signals: coloured and bare.
    QCOMPARE(texts(warnings), (QStringList{"Looking for interface to match peer at 192.168.2.20/24",
                                           "No matching interface found. Check if peer has a proper netmask."}));
}

void TestUDPSocket::sendToFallsBackToBroadcast()
{
    VZ_REQUIRE_LINK(link);
    const quint16 port = freePort();
    UDPSocket socket;
    QVERIFY(socket.bind(port));
    QList<QByteArray> got;
    collect(&socket, &got);
    QSignalSpy messages(&socket, &UDPSocket::message);

    // No interface in the peer's subnet: a broadcast, logged as such.
    QVERIFY(socket.sendTo(peer("192.0.3.9", "255.255.255.0"), QByteArray("wide"), "DHCP"));
    // A broadcast is logged with ALL in place of the address, then the port and the label in
    // parentheses.
    QCOMPARE(texts(messages).last(), QStringLiteral("[Socket] [ALL:%1]: Sent (DHCP)").arg(port));
    // A peer in the link's subnet: straight to it, and so back to us here.
    QVERIFY(socket.sendTo(peer("192.0.2.1", "255.255.255.0"), QByteArray("direct"), "TFTP"));
    QCOMPARE(texts(messages).last(), QStringLiteral("[Socket] [192.0.2.1:%1]: Sent (TFTP)").arg(port));
    // Without a label nothing is logged.
    const int lines = messages.count();
    QVERIFY(socket.broadcast(QByteArray("quiet")));
    QCOMPARE(messages.count(), lines);
    // All three datagrams, the two broadcasts included, come back to the bound socket itself.
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3, 5000);
    QVERIFY(got.contains("wide") && got.contains("direct") && got.contains("quiet"));

    // Without a route the broadcast fails with the socket's reason.
    QVERIFY(TestNet::ip(QStringLiteral("route del default")));
    QVERIFY(!socket.broadcast(QByteArray("lost"), "DHCP"));
    // The route comes back before the check, because a failing QVERIFY2 returns at once. Without
    // it the namespace would be left with no default route for the tests after this one.
    QVERIFY(TestNet::ip(QStringLiteral("route add default via 192.0.2.254 dev v0")));
    // The failure line is red, starts with the ALL address and the port, and ends with the
    // socket's reason.
    QVERIFY2(texts(messages).last().startsWith(QStringLiteral("[Socket] \x1b[31m[ALL:%1]: ").arg(port)),
             qPrintable(texts(messages).last()));
}

// A head and a body sent apart arrive as one datagram, straight to the peer
// and by broadcast.
void TestUDPSocket::headAndBodyOneDatagram()
{
    VZ_REQUIRE_LINK(link);
    const quint16 port = freePort();
    UDPSocket socket;
    QVERIFY(socket.bind(port));
    QList<QByteArray> got;
    collect(&socket, &got);
    // Head and body are given as pointer and length each. The explicit lengths keep the leading
    // NUL bytes.
    QVERIFY(socket.sendTo(peer("192.0.2.1", "255.255.255.0"), "\0\3", 2, "direct", 6));
    QVERIFY(socket.sendTo(peer("192.0.3.9", "255.255.255.0"), "\0\3", 2, "wide", 4));
    // A null body of length 0 sends the head alone.
    QVERIFY(socket.sendTo(peer("192.0.2.1", "255.255.255.0"), "\0\3\0\1", 4, nullptr, 0));
    QTRY_COMPARE_WITH_TIMEOUT(got.size(), 3, 5000);
    QVERIFY(got.contains(QByteArray("\0\3direct", 8)) && got.contains(QByteArray("\0\3wide", 6))
            && got.contains(QByteArray("\0\3\0\1", 4)));
}

void TestUDPSocket::replyWithinTheTurn_data()
{
    QTest::addColumn<bool>("due");
    QTest::addColumn<bool>("missedBefore");
    QTest::addColumn<bool>("sameTurn");
    QTest::newRow("reply due") << true << false << true;
    QTest::newRow("no reply due") << false << false << false;
    // A peer that let the wait run out is not waited for again: a slow or
    // vanished device would hold the event loop at every datagram.
    QTest::newRow("reply due after one that never came") << true << true << false;
}

// The peer answers a datagram at once. When the receiver said that a reply
// is due, the socket waits for it itself and delivers it in the same turn of
// the event loop; otherwise each datagram takes a turn of its own.
void TestUDPSocket::replyWithinTheTurn()
{
    QFETCH(bool, due);
    QFETCH(bool, missedBefore);
    QFETCH(bool, sameTurn);
    const quint16 port = freePort();
    UDPSocket socket;
    QVERIFY(socket.bind(port));
    QUdpSocket other;
    QVERIFY(other.bind(QHostAddress(QHostAddress::LocalHost), 0));
    int turns = 0;
    // awake fires each time the event dispatcher wakes, so datagrams handled in one turn of the
    // loop record the same count.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, this, [&] { ++turns; });
    QMap<QByteArray, int> turnOf;
    connect(&socket, &UDPSocket::received, this, [&](QHostAddress, int, const void *data, size_t len) {
        const QByteArray datagram(static_cast<const char *>(data), int(len));
        turnOf.insert(datagram, turns);
        // Here a reply is announced and nothing answers, so the socket's wait runs out. The next
        // row relies on this to mark the peer as one not waited for again.
        if (datagram == "unanswered")
            socket.expectReply(); // and nobody answers
        if (datagram != "block")
            return;
        if (due)
            socket.expectReply();
        // The answer is waiting before this returns.
        other.writeDatagram(QByteArray("ack"), QHostAddress::LocalHost, port);
    });
    if (missedBefore) {
        // Delivered once the socket gave up waiting for its reply.
        QCOMPARE(other.writeDatagram(QByteArray("unanswered"), QHostAddress::LocalHost, port), qint64(10));
        QTRY_VERIFY_WITH_TIMEOUT(turnOf.contains("unanswered"), 5000);
    }
    QCOMPARE(other.writeDatagram(QByteArray("block"), QHostAddress::LocalHost, port), qint64(5));
    QTRY_VERIFY_WITH_TIMEOUT(turnOf.contains("ack"), 5000);
    // The ack shares the block's turn only when the socket waited for it itself.
    QCOMPARE(turnOf.value("ack") == turnOf.value("block"), sameTurn);
}

void TestUDPSocket::localAddressesSkipLoopback()
{
    UDPSocket socket;
    socket.updateLocalAddresses();
    for (const QNetworkAddressEntry &e : socket.localAddresses())
        QVERIFY(!e.ip().isLoopback());
    VZ_REQUIRE_LINK(link);
    bool found = false;
    for (const QNetworkAddressEntry &e : socket.localAddresses())
        found = found || e.ip() == QHostAddress(QStringLiteral("192.0.2.1"));
    QVERIFY(found);
}

VZ_NETNS_TEST_MAIN(TestUDPSocket)
#include "tst_udp_socket.moc"
