// Serial connections on pseudo-terminals: the rows and modem lines of
// connecting and of the line pulse, BiS master and slave exchanges with a
// BiS engine on the far side, the bus trace, writes the line cannot take at
// once, and a line that hangs up.
#include "connection.h"

#include "connection-fixture.h"
#include "modem_recorder.h"
#include "pty_pair.h"
#include "serial_root.h"
#include "syserr-posix.h"

#include <QSocketNotifier>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// A BiS station on the far end of the line: it reads what the connection
// writes, and writes its own frames back.
class FarEnd : public BiSProtocol
{
public:
    // Runs BiS serial connections over pseudo-terminal pairs. FarEnd reads the pty master side and
    // can answer as a BiS station, and FrameMaker encodes frames without sending them.
    // ModemRecorder records how the modem lines change, and ConnectionLog records the rows, the
    // blocks received and the payloads sent. Together they test the open row and line pulse,
    // master retries and queue limits, slave answers and the trace filter. They also test large
    // writes handed to the line in parts, and the line hanging up.
    explicit FarEnd(PtyPair &pty) : pty(pty)
    {
        // A notifier on the master fd calls `pump()` whenever the connection has written
        // something.
        notifier.reset(new QSocketNotifier(pty.master, QSocketNotifier::Read));
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this]() { pump(); });
    }
    void pump()
    {
        char buffer[4096];
        // Reads repeatedly until `read` returns nothing or fails. Every byte is kept in `wire`,
        // even when `listening` is off.
        for (;;) {
            ssize_t n = ::read(pty.master, buffer, sizeof buffer);
            if (n <= 0)
                return;
            wire.append(buffer, int(n));
            // With `listening` off, the station records bytes but never decodes them, so it never
            // answers; this is how the timeout tests get a silent peer.
            if (listening)
                receive(buffer, unsigned(n));
        }
    }
    // Start bytes of queries seen on the line.
    int queries() const { return wire.count(char(0x91)); }

    // A slave of that address that answers each query with `reply`.
    void answerAs(quint32 address, std::function<QByteArray(const QByteArray &)> reply)
    {
        setMode(Slave);
        setOwnAddress(address);
        setFrameType(34);
        // Each reply is sent to address 0, the address the tests expect the Connection's master
        // side to use.
        answer = [this, reply](const QByteArray &payload) { sendPayload(0, reply(payload)); };
    }

    bool sendPayload(quint32 address, const QByteArray &payload)
    {
        Packet p = { address, 34, payload.constData(), quint32(payload.size()) };
        return send(p);
    }

    PtyPair &pty;
    std::unique_ptr<QSocketNotifier> notifier;
    QByteArray wire;              // everything the connection wrote
    QList<QByteArray> delivered;  // payloads this station received
    QList<quint32> sources;
    bool listening = true;
    std::function<void(const QByteArray &)> answer;

protected:
    void dataReceived(quint32 address, quint32, const void *data, quint32 length) override
    {
        // Each decoded frame adds one payload, and its address, for the tests to compare.
        const QByteArray payload(static_cast<const char *>(data), int(length));
        delivered << payload;
        sources << address;
        if (answer)
            answer(payload);
    }
    bool transmitFrame(const void *data, quint32 length) override
    {
        return pty.write(QByteArray(static_cast<const char *>(data), int(length)));
    }
};

// Frames as a station with that address would put them on the line.
class FrameMaker : public BiSProtocol
{
public:
    explicit FrameMaker(quint32 own)
    {
        setMode(Master);
        setOwnAddress(own);
        setFrameType(34);
    }
    // Returns the bytes that `transmitFrame` captured during `send`. Nothing reaches a line, so
    // frames from different stations can be joined and written in one go.
    QByteArray frame(quint32 to, const QByteArray &payload)
    {
        Packet p = { to, 34, payload.constData(), quint32(payload.size()) };
        send(p);
        dropPending();
        return last;
    }

protected:
    bool transmitFrame(const void *data, quint32 length) override
    {
        last = QByteArray(static_cast<const char *>(data), int(length));
        return true;
    }

private:
    QByteArray last;
};

// A `bisMode` of -1 turns BiS off but still stores BisTrace. Addresses of -1 mean none is set, and
// the 30 passed to `bisTimeout` keeps timeout tests short.
ConnectionSettings serial(const QString &port, int bisMode = -1, int source = -1, int destination = -1)
{
    ConnectionSettings s;
    s.mode = ConnectionSettings::Serial;
    s.serialPort = port;
    s.serialSpeed = 115200;
    s.bisEnabled = bisMode >= 0;
    s.bisMode = bisMode >= 0 ? bisMode : ConnectionSettings::BisTrace;
    s.bisSourceAddress = source;
    s.bisDestinationAddress = destination;
    s.bisTimeout = 30;
    return s;
}

} // namespace

class TestConnectionSerial : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void openRowAndLines();
    void bisTexts_data();
    void bisTexts();
    void pulse_data();
    void pulse();
    void masterExchange();
    void retransmissions_data();
    void retransmissions();
    void queueOverflow();
    void oversizedPayload();
    void slaveExchange();
    void busTrace();
    void partialWrites();
    void hangUp();

private:
    std::unique_ptr<SerialRoot> root;
};

void TestConnectionSerial::initTestCase()
{
    root.reset(new SerialRoot);
}

void TestConnectionSerial::openRowAndLines()
{
    ModemRecorder modem;
    PtyPair pty;
    Connection c;
    ConnectionLog log(&c);
    // Master mode with destination 5 and no source address, so the open row should name @5.
    c.setSettings(serial(pty.name, ConnectionSettings::BisMaster, -1, 5));
    QVERIFY(!c.isConnected());
    QCOMPARE(c.serialPortDeviceName(), pty.name);
    QCOMPARE(c.connection(), c.serialPort());
    c.connect();
    QVERIFY(c.isConnected());
    QCOMPARE(log.rows, QStringList({ "Port " + pty.name + " opened (BiS Master @5)" }));
    QCOMPARE(log.states, 1);
    // Opening lowers DTR and RTS; connecting pulses DTR on, RTS on, RTS off, DTR off.
    QCOMPARE(modem.lineSequence(), QVector<int>({ 0, 0, TIOCM_DTR, TIOCM_DTR | TIOCM_RTS, TIOCM_DTR, 0 }));
    QCOMPARE(c.serialPort()->speed(), 115200);

    c.connect();   // already open: nothing
    QCOMPARE(log.rows.size(), 1);
    c.toggleConnected();
    QCOMPARE(log.rows.last(), QString("Serial port closed"));
    QVERIFY(!c.isConnected());
    QCOMPARE(log.states, 2);

    // A port that does not open.
    c.setSettings(serial("ttyNonesuch"));
    c.connect();
    QVERIFY(log.rows.last().startsWith("Open: "));
}

void TestConnectionSerial::bisTexts_data()
{
    QTest::addColumn<ConnectionSettings>("settings");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("destination");

    // A master reports source 0 even when 9 is set, and a slave reports its own address and no
    // destination. The trace, unknown and non-serial rows report no addresses at all.
    QTest::newRow("master") << serial("x", 1, 9, 5) << " (BiS Master @5)" << 0 << 5;
    QTest::newRow("master, no destination") << serial("x", 1, 9, -1) << " (BiS Master)" << 0 << -1;
    QTest::newRow("slave") << serial("x", 2, 7, 5) << " (BiS Slave @7)" << 7 << -1;
    QTest::newRow("slave, no address") << serial("x", 2, -1, 5) << " (BiS Slave)" << -1 << -1;
    QTest::newRow("trace") << serial("x", 3, 3, 4) << " (BiS Trace)" << -1 << -1;
    QTest::newRow("no BiS mode") << serial("x", 0, 3, 4) << "" << -1 << -1;
    QTest::newRow("unknown BiS mode") << serial("x", 9, 3, 4) << "" << -1 << -1;
    QTest::newRow("BiS off") << serial("x", -1, 3, 4) << "" << -1 << -1;
    ConnectionSettings tcp = serial("x", 1, 3, 4);
    tcp.mode = ConnectionSettings::TcpClient;
    QTest::newRow("TCP") << tcp << "" << -1 << -1;
}

void TestConnectionSerial::bisTexts()
{
    QFETCH(ConnectionSettings, settings);
    QFETCH(QString, text);
    QFETCH(int, source);
    QFETCH(int, destination);
    Connection c;
    c.setSettings(settings);
    QCOMPARE(c.bisModeText(), text);
    QCOMPARE(c.sourceAddress(), source);
    QCOMPARE(c.destinationAddress(), destination);
}

void TestConnectionSerial::pulse_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("ms");
    // These are minimum times for each half of the pulse: for example, at 300 each half must last
    // at least 67 ms. With no speed set, the pulse uses the same 1 ms as 115200.
    QTest::newRow("300") << 300 << 67;
    QTest::newRow("9600") << 9600 << 2;
    QTest::newRow("115200") << 115200 << 1;
    QTest::newRow("speed not set") << 0 << 1;
}

void TestConnectionSerial::pulse()
{
    QFETCH(int, speed);
    QFETCH(int, ms);
    ModemRecorder modem;
    PtyPair pty;
    Connection c;
    ConnectionSettings s = serial(pty.name);
    s.serialSpeed = unsigned(speed);
    c.setSettings(s);
    c.disturb();   // not open: nothing
    QVERIFY(modem.changes.isEmpty());
    c.connect();
    QVERIFY(c.isConnected());
    // Fixes the lines as RTS on and DTR off before the pulse, so the recorded sequence starts from
    // a known state.
    c.serialPort()->setRTS(true);   // lines before the pulse: RTS on, DTR off
    modem.changes.clear();

    c.disturb();
    // The pulse runs in timer steps: the call returns with its first half
    // set, and a second call meanwhile starts no other pulse.
    QCOMPARE(modem.changes.size(), 2);
    c.disturb();
    QCOMPARE(modem.changes.size(), 2);
    // A whole pulse makes six line changes, counting the two already made. The wait is up to 20 s.
    QTRY_COMPARE_WITH_TIMEOUT(modem.changes.size(), 6, 20000);
    QCOMPARE(modem.lineSequence(), QVector<int>({ TIOCM_RTS, TIOCM_RTS, 0, TIOCM_DTR, TIOCM_DTR | TIOCM_RTS, TIOCM_RTS }));
    const qint64 t = qint64(ms) * 1000000;
    // RTS on, DTR off for at least t; then RTS off, DTR on for at least t.
    QVERIFY2(modem.changes[2].ns - modem.changes[1].ns >= t, qPrintable(QString::number(modem.changes[2].ns - modem.changes[1].ns)));
    QVERIFY(modem.changes[4].ns - modem.changes[3].ns >= t);
    QCOMPARE(modem.lines, TIOCM_RTS);

    // Closing the port during a pulse ends it; the next pulse runs whole.
    c.disturb();
    c.disconnect();
    c.connect();
    QVERIFY(c.isConnected());
    modem.changes.clear();
    c.disturb();
    QTRY_COMPARE_WITH_TIMEOUT(modem.changes.size(), 6, 20000);

    // Without a serial port nothing happens.
    Connection tcp;
    tcp.setSettings(clientSettings(1));
    tcp.disturb();
}

void TestConnectionSerial::masterExchange()
{
    PtyPair pty;
    FarEnd slave(pty);
    // The far slave at address 5 answers each payload with the same payload prefixed by "re:".
    slave.answerAs(5, [](const QByteArray &payload) { return "re:" + payload; });

    Connection c;
    ConnectionLog log(&c);
    c.setSettings(serial(pty.name, ConnectionSettings::BisMaster, -1, 5));
    c.connect();
    c.send("12");
    QTRY_COMPARE_WITH_TIMEOUT(log.blocks.size(), 1, 5000);
    QCOMPARE(slave.delivered, QList<QByteArray>({ "12" }));
    // With no source address set, the master's query comes from address 0.
    QCOMPARE(slave.sources, QList<quint32>({ 0 }));
    QCOMPARE(log.blocks.first().data, QByteArray("re:12"));
    QCOMPARE(log.blocks.first().src, 5);
    QCOMPARE(log.blocks.first().dst, 0);
    QCOMPARE(log.starts, 1);
    // What went out is the encoded frame, as the line carried it.
    QCOMPARE(log.sent.size(), 1);
    QCOMPARE(log.sent.first(), QByteArray::fromHex("91 89 01 05 00 31 32 9b 5d 93"));
    // The far end read exactly the frame the log reports as sent, with no bytes added or missing.
    QCOMPARE(slave.wire, log.sent.first());

    // Payloads sent while an answer is pending follow one by one.
    c.send("a");
    c.send("b");
    c.send("c");
    // These three wait behind the pending answer. Each one goes out only after the previous
    // answer, giving four blocks in all.
    QTRY_COMPARE_WITH_TIMEOUT(log.blocks.size(), 4, 5000);
    QCOMPARE(slave.delivered, QList<QByteArray>({ "12", "a", "b", "c" }));
    QVERIFY(!log.hasRow("Response timeout"));
}

void TestConnectionSerial::retransmissions_data()
{
    QTest::addColumn<unsigned>("tries");
    QTest::addColumn<int>("transmissions");
    // Tries of 1 and 5 give that many transmissions, but 30 tries give only 25, so the count of
    // transmissions has a ceiling.
    QTest::newRow("1") << 1u << 1;
    QTest::newRow("5") << 5u << 5;
    QTest::newRow("30") << 30u << 25;
}

void TestConnectionSerial::retransmissions()
{
    QFETCH(unsigned, tries);
    QFETCH(int, transmissions);
    PtyPair pty;
    FarEnd silent(pty);
    silent.listening = false;
    Connection c;
    ConnectionLog log(&c);
    ConnectionSettings s = serial(pty.name, ConnectionSettings::BisMaster, -1, 5);
    s.bisTries = tries;
    c.setSettings(s);
    c.connect();
    c.send("first");
    c.send("next");
    // The silent far end never answers, so the first query is sent `tries` times before the
    // timeout row appears.
    QVERIFY2(log.waitForRow("Response timeout"), qPrintable(log.dump()));
    QTRY_VERIFY_WITH_TIMEOUT(log.sent.size() > transmissions, 5000);
    QTest::qWait(10);
    // The first `transmissions` entries are identical copies of the first frame. The short wait
    // above lets any extra copy show up before this check.
    QCOMPARE(log.sent.mid(0, transmissions), QList<QByteArray>(QVector<QByteArray>(transmissions, log.sent.first()).toList()));
    // After the timeout the queued payload goes out, as a new query.
    QVERIFY(log.sent.at(transmissions).contains("next"));
    QVERIFY(log.sent.first().contains("first"));
    QTRY_COMPARE_WITH_TIMEOUT(log.rows.count("Response timeout"), 2, 5000);
    // The queued payload goes through the same number of retries. With 5 tries, that makes 10
    // frames in total.
    QCOMPARE(log.sent.size(), 2 * transmissions);
    // The far end counts the same number of query start bytes on the line as the log reports sent.
    QTRY_COMPARE_WITH_TIMEOUT(silent.queries(), 2 * transmissions, 5000);
}

void TestConnectionSerial::queueOverflow()
{
    PtyPair pty;
    FarEnd silent(pty);
    silent.listening = false;
    Connection c;
    ConnectionLog log(&c);
    ConnectionSettings s = serial(pty.name, ConnectionSettings::BisMaster, -1, 5);
    // A 60 s timeout keeps "in flight" pending for the whole test, so every later send waits in
    // the queue.
    s.bisTimeout = 60000;
    c.setSettings(s);
    c.connect();
    c.send("in flight");
    // One payload in flight plus MaxQueued waiting still fits.
    for (int i = 0; i < Connection::MaxQueued; ++i)
        c.send(QByteArray::number(i));
    QVERIFY(!log.hasRow("Queue overflow"));
    QVERIFY(c.isConnected());
    c.send("one too many");
    // One more send makes the queue overflow, which closes the port right away.
    QCOMPARE(log.rows.mid(log.rows.size() - 2), QStringList({ "Queue overflow", "Serial port closed" }));
    QVERIFY(!c.isConnected());

    // Connected again, the queue is empty and the exchange starts afresh.
    c.connect();
    const int before = log.sent.size();
    c.send("fresh");
    // With nothing pending, the new payload is sent during the `send` call itself, so `sent` grows
    // by exactly one.
    QCOMPARE(log.sent.size(), before + 1);
    QVERIFY(log.sent.last().contains("fresh"));
}

void TestConnectionSerial::oversizedPayload()
{
    PtyPair pty;
    FarEnd slave(pty);
    slave.answerAs(5, [](const QByteArray &payload) { return payload; });
    Connection c;
    ConnectionLog log(&c);
    c.setSettings(serial(pty.name, ConnectionSettings::BisMaster, -1, 5));
    c.connect();

    const QByteArray big(2000, 'x');
    c.send(big);
    // A payload too large for a frame is rejected as soon as it is sent and is never queued. The
    // exchange therefore goes on with "A" and then "C", with no timeout.
    QCOMPARE(log.rows.last(), QString("BiS payload of 2000 bytes does not fit in a frame"));
    c.send("A");
    c.send(big);
    c.send("C");
    QTRY_COMPARE_WITH_TIMEOUT(slave.delivered, QList<QByteArray>({ "A", "C" }), 5000);
    QCOMPARE(log.rows.count("BiS payload of 2000 bytes does not fit in a frame"), 2);
    QVERIFY(!log.hasRow("Response timeout"));
}

void TestConnectionSerial::slaveExchange()
{
    PtyPair pty;
    FarEnd master(pty);
    // The far end acts as master at address 0, using the same frame type as the Connection.
    master.setMode(BiSProtocol::Master);
    master.setOwnAddress(0);
    master.setFrameType(34);
    Connection c;
    ConnectionLog log(&c);
    c.setSettings(serial(pty.name, ConnectionSettings::BisSlave, 7, -1));
    c.connect();
    QCOMPARE(log.rows.first(), "Port " + pty.name + " opened (BiS Slave @7)");
    // The slave answers from its `received` handler. Each reply goes back to the querying master.
    QObject::connect(&c, &Connection::received, &c, [&](int, int, const QByteArray &data) { c.send("answer to " + data); });

    QVERIFY(master.sendPayload(7, "query"));
    QTRY_COMPARE_WITH_TIMEOUT(master.delivered, QList<QByteArray>({ "answer to query" }), 5000);
    QCOMPARE(log.blocks.size(), 1);
    QCOMPARE(log.blocks.first().src, 0);
    QCOMPARE(log.blocks.first().dst, 7);
    QCOMPARE(master.sources, QList<quint32>({ 7 }));

    // A query for another station is not answered.
    QVERIFY(master.sendPayload(8, "not for you"));
    QTest::qWait(100);
    QCOMPARE(log.blocks.size(), 1);
}

void TestConnectionSerial::busTrace()
{
    PtyPair pty;
    FarEnd line(pty);
    line.listening = false;
    Connection c;
    ConnectionLog log(&c);
    int lines = 0;
    QString text;
    QObject::connect(&c, QOverload<QString>::of(&Connection::trace), &c, [&](const QString &piece) { text += piece; });
    QObject::connect(&c, &Connection::traceNext, &c, [&]() { ++lines; });
    c.setSettings(serial(pty.name, ConnectionSettings::BisTrace, 3, -1));
    c.connect();

    // Station 4 and then station 3 each send a frame to 9. Both frames give a trace line, but only
    // the frame from source 3 becomes a block, and the trace text includes terminal escape
    // sequences.
    FrameMaker three(3), four(4);
    QVERIFY(pty.write(four.frame(9, QByteArray::fromHex("0006 1234 abcd")) + three.frame(9, QByteArray::fromHex("0006 4321 0102"))));
    QTRY_COMPARE_WITH_TIMEOUT(lines, 2, 5000);
    QCOMPARE(log.blocks.size(), 1);
    QCOMPARE(log.blocks.first().src, 3);
    QCOMPARE(log.blocks.first().dst, 9);
    QCOMPARE(log.blocks.first().data, QByteArray::fromHex("0006 4321 0102"));
    QCOMPARE(log.starts, 1);
    QVERIFY(text.contains("\x1b["));

    // A trace only listens.
    c.send("nothing");
    QTest::qWait(100);
    QVERIFY(log.sent.isEmpty());
    QVERIFY(line.wire.isEmpty());

    // The destination filter.
    ConnectionSettings s = serial(pty.name, ConnectionSettings::BisTrace, -1, 8);
    c.setSettings(s);
    c.connect();
    c.fakeReceive(three.frame(9, QByteArray::fromHex("0004 1111")) + four.frame(8, QByteArray::fromHex("0004 2222")));
    QCOMPARE(log.blocks.size(), 2);
    QCOMPARE(log.blocks.last().src, 4);
    QCOMPARE(log.blocks.last().dst, 8);
}

// Bytes the line cannot take at once are written later, in order.
void TestConnectionSerial::partialWrites()
{
    PtyPair pty;
    Connection c;
    ConnectionLog log(&c);
    c.setSettings(serial(pty.name));
    c.connect();
    QByteArray all;
    for (int part = 0; part < 3; ++part) {
        // Each of the three 40000-byte blocks has its own byte pattern, so any bytes dropped or
        // reordered would show up in the comparison.
        QByteArray block(40000, 0);
        for (int i = 0; i < block.size(); ++i)
            block[i] = char((i * 13 + part) % 256);
        c.send(block);
        all += block;
    }
    // All three blocks are reported sent at once, even though the pty can only take them in parts
    // as the reads below drain it.
    QCOMPARE(log.sent.size(), 3);
    QByteArray got;
    QElapsedTimer clock;
    clock.start();
    while (got.size() < all.size() && clock.elapsed() < 10000) {
        QTest::qWait(5);
        got += pty.drain(5);
    }
    QCOMPARE(got.size(), all.size());
    QCOMPARE(got, all);
    // "rror" matches both "Error" and "error" rows.
    QVERIFY(!log.hasRow("rror"));
}

void TestConnectionSerial::hangUp()
{
    PtyPair pty;
    Connection c;
    ConnectionLog log(&c);
    c.setSettings(serial(pty.name));
    c.connect();
    QVERIFY(pty.write("last words"));
    QTRY_COMPARE_WITH_TIMEOUT(log.bytes, QByteArray("last words"), 5000);
    // Closing the master side hangs up the line the Connection has open.
    pty.closeMaster();
    // Written before the hang-up is noticed: the write fails with its reason.
    c.send("too late");
    QCOMPARE(log.rows.last(), Tools::systemErrorString(EIO));
    QVERIFY2(log.waitForRow("Serial port closed", 5000), qPrintable(log.dump()));
    // Row 0 is the open row and row 1 is the EIO error. After them come only the hang-up and close
    // rows, and the wait below confirms nothing more follows.
    QCOMPARE(log.rows.mid(2), QStringList({ "Line hung up", "Serial port closed" }));
    QVERIFY(!c.isConnected());
    QTest::qWait(100);
    QCOMPARE(log.rows.size(), 4);

    // connect() can be tried again; the line is still gone.
    c.connect();
    // The reopen can either fail with an "Open: " row or open the device again with a "Port " row.
    QVERIFY(log.rows.last().startsWith("Open: ") || log.rows.last().startsWith("Port "));
}

QTEST_MAIN(TestConnectionSerial)
#include "tst_connection_serial.moc"
