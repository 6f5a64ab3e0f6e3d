// The firmware server's syslog receiver on a fake host: the line it shows
// for a device's datagram.
#include "fws_syslog_receiver.h"
#include "service_fixture.h"

#include <QtTest>

using namespace Fixture;

// Tests the syslog handler against a fake host: each data row pairs one raw datagram with the
// single line the host is expected to show for it.
class TestFWSSyslogReceiver : public QObject
{
    Q_OBJECT

private slots:
    void syslog_data();
    void syslog();
};

void TestFWSSyslogReceiver::syslog_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("line");

    // The "<13>" header and the word after the timestamp are removed: "<13>Jan  1 12:00:00 z7
    // init: started" loses "<13>" and "z7 ", leaving "Jan  1 12:00:00 init: started".
    QTest::newRow("host name dropped") << QByteArray("<13>Jan  1 12:00:00 z7 init: started")
                                       << "Jan  1 12:00:00 init: started";
    // The first word after the timestamp is dropped even when it is no host name, so "hello" goes
    // and only "world" is left.
    QTest::newRow("first word without host") << QByteArray("<13>Jan  1 12:00:00 hello world")
                                              << "Jan  1 12:00:00 world";
    // When that word has no blank after it, nothing is dropped and it stays in the line.
    QTest::newRow("rest without blank") << QByteArray("<13>Jan  1 12:00:00 z7") << "Jan  1 12:00:00 z7";
    // A datagram without the closing ">" still yields a message, and that message is a single
    // space.
    QTest::newRow("no closing bracket") << QByteArray("<13 and no closing bracket") << " ";
    QTest::newRow("trailing line feed") << QByteArray("<13>Jan  1 12:00:00 z7 up\n") << "Jan  1 12:00:00 up\n";
    // Valid UTF-8 such as "é" is kept, while the stray byte 0xff becomes U+FFFD, the replacement
    // character.
    QTest::newRow("invalid UTF-8") << QByteArray("<13>Jan  1 12:00:00 z7 caf\xc3\xa9 \xff!")
                                   << QString::fromUtf8("Jan  1 12:00:00 caf\xc3\xa9 \xef\xbf\xbd!");
    // What would steer the terminal view is shown instead.
    QTest::newRow("control characters") << QByteArray("<13>Jan  1 12:00:00 z7 \x1b[2J\x1b[33m[FWS] x\x1b[0m\r\xc2\x9b\x7f\r\n")
                                        << "Jan  1 12:00:00 ^[[2J^[[33m[FWS] x^[[0m^M\\x9b^?\r\n";
}

void TestFWSSyslogReceiver::syslog()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, line);
    // The fixture feeds each received datagram to processSyslog, and the sender is 192.0.2.20.
    ServiceFixture<FWSSyslogReceiver> fx(&FWSSyslogReceiver::processSyslog);
    QSignalSpy byIp(&fx.host, qOverload<IPv4, QString, bool>(&FakeServiceHost::message));
    fx.receive(datagram);
    QCOMPARE(byIp.count(), 1);
    QCOMPARE(byIp.at(0).at(0).value<IPv4>(), ip("192.0.2.20"));
    QCOMPARE(byIp.at(0).at(1).toString(), line);
    // The message's third argument is always true for syslog lines.
    QVERIFY(byIp.at(0).at(2).toBool());
    // Dropping the header and host name means the shown text never has more characters than the
    // datagram has bytes.
    QVERIFY(line.size() <= datagram.size());
    // Nine bytes that start the same way are no syslog line.
    fx.receive(datagram.left(9));
    // Still one message: the cut datagram produced nothing.
    QCOMPARE(byIp.count(), 1);
}

QTEST_GUILESS_MAIN(TestFWSSyslogReceiver)
#include "tst_fws_syslog_receiver.moc"
