// A channel over loopback TCP against the simulated device, as client and
// as server: the rows of each kind with their labels and colours, hex dump
// layouts, chunks holding several messages, Link forwarding, duplicate
// counting, Pause, typed text, replay, and the bus monitor's line pieces.
#include "channel-fixture.h"
#include "mtd16-message-parser.h"
#include "netns.h"
#include "requirement.h"
#include "sim-device.h"
#include "tls-fixture.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using MTD16::Message;

namespace {

const int Wait = 10000;

// The hex dump rows that memdump makes of these bytes.
QStringList dumpOf(const QByteArray &bytes, const QString &label, int colour)
{
    QStringList out;
    for (int offset = 0; offset < qMax(1, bytes.size()); offset += 16) {
        const QByteArray line = bytes.mid(offset, 16);
        QString hex;
        QString chars;
        for (int i = 0; i < line.size(); ++i) {
            hex += QString::asprintf(i == 0 ? "%02X" : i == 8 ? "  %02X" : " %02X", uchar(line.at(i)));
            const char c = line.at(i);
            chars += c >= 0x20 && c <= 0x7E ? QChar(c) : QChar('.');
        }
        const QString text = bytes.isEmpty() ? QString()
            : QString::asprintf("%04X: ", offset) + hex.leftJustified(48, QLatin1Char(' ')) + "  " + chars;
        out << label + '|' + text + '|' + QString::number(colour);
    }
    return out;
}

} // namespace

class TestChannel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TlsFixture> tls;

private slots:
    void init();
    void memdump_data();
    void memdump();
    void tcpRows_data();
    void tcpRows();
    void twoAndAHalfMessages();
    void hideDuplicates_data();
    void hideDuplicates();
    void hideDuplicatesSent();
    void pause();
    void typedText_data();
    void typedText();
    void shortMessages();
    void messageLabels();
    void replay();
    void busTracePieces_data();
    void busTracePieces();
    void busTraceLineLimit();
    void statusRows();
    void handshakeCutRow_data();
    void handshakeCutRow();
};

void TestChannel::init()
{
    ChannelRig::firstStartToggles();
}

void TestChannel::memdump_data()
{
    QTest::addColumn<int>("size");
    for (const int n : { 0, 1, 8, 9, 15, 16, 17, 32, 300 })
        QTest::newRow(qPrintable(QString::number(n) + " bytes")) << n;
}

void TestChannel::memdump()
{
    QFETCH(int, size);
    ChannelRig rig;
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes += char(i * 37 + 5);
    const QModelIndex first = rig.one.memdump(QStringLiteral("1 Raw"), bytes, StyleColor::RawRx1);
    const QStringList expected = dumpOf(bytes, QStringLiteral("1 Raw"), 3);
    QCOMPARE(rig.rows(), expected);
    QCOMPARE(first.row(), 0);
    QCOMPARE(rig.appended.size(), expected.size());
    // Full lines are 72 characters, a last line of n bytes 56 + n, with the
    // two groups and the characters where they belong.
    for (int i = 0; i < rig.model.rowCount(); ++i) {
        const QString text = rig.model.index(i, 3).data().toString();
        if (size == 0) {
            QVERIFY(text.isEmpty());
            continue;
        }
        const int n = qMin(16, size - 16 * i);
        QCOMPARE(text.size(), 56 + n);
        QCOMPARE(text.mid(4, 2), ": ");
        if (n > 8)
            QCOMPARE(text.mid(29, 2), "  ");
        QCOMPARE(text.mid(54, 2), "  ");
    }
    if (size == 17)
        QVERIFY(rig.model.index(1, 3).data().toString().startsWith("0010: "));
}

// Rows of a TCP link in both roles, with every trace toggle on: status
// rows, raw and hex dumps and message rows, received and sent.
void TestChannel::tcpRows_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("client") << false;
    QTest::newRow("server") << true;
}

void TestChannel::tcpRows()
{
    QFETCH(bool, server);
    ChannelRig rig;
    SimDevice device;
    if (server) {
        const quint16 port = freePort();
        rig.one.connection()->setSettings(serverOn(port));
        rig.one.connect();
        QVERIFY(rig.one.connection()->isListening());
        QVERIFY(device.connectTo(port));
        QTRY_VERIFY_WITH_TIMEOUT(rig.one.connection()->isConnected(), Wait);
    } else {
        QVERIFY(rig.connectOne(device, Wait));
    }
    QVERIFY(rig.countOf("1 Con") >= 2);   // "SSL mode disabled" and the connection
    QCOMPARE(rig.appended, rig.labels());
    rig.clear();

    ChannelRig::set(MainWindow::TraceRaw, true);
    ChannelRig::set(MainWindow::TraceMessage, true);
    const Message in = Sim::counted(7, "in");
    QVERIFY(device.send(in));
    QTRY_COMPARE_WITH_TIMEOUT(rig.countOf("1 Msg"), 1, Wait);
    QStringList expected = dumpOf(in, "1 Raw", StyleColor::RawRx1) + dumpOf(in, "1 Hex", StyleColor::HexRx1);
    expected << "1 Msg|Msg=(Count=7 Name=\"in\")|7";
    expected += dumpOf(in, "2 Hex", StyleColor::HexTx2);   // Link: on out of channel 2
    QCOMPARE(rig.rows(), expected);
    QCOMPARE(rig.appended, rig.labels());
    const QModelIndex row = rig.model.index(rig.labels().indexOf("1 Msg"), 0);
    QCOMPARE(rig.model.rowCount(row), 2);
    QVERIFY(!row.sibling(row.row(), 1).data().isValid());   // no bus addresses

    rig.clear();
    rig.one.sendMessage(QStringLiteral("Msg=(Count=8 Name=out)"));
    const Message out = MTD16::MessageParser(rig.lut.get()).parse(QStringLiteral("Msg=(Count=8 Name=out)"));
    expected = QStringList{ "1 Msg|Msg=(Count=8 Name=\"out\")|8" } + dumpOf(out, "1 Hex", StyleColor::HexTx1)
        + dumpOf(out, "1 Raw", StyleColor::RawTx1);
    QCOMPARE(rig.rows(), expected);
    QVERIFY(device.waitForBytes(out.size()));
    QCOMPARE(device.received(), out.bytes());
    QCOMPARE(rig.appended, rig.labels());
}

// A chunk of two messages and half of a third: two rows now, the third
// when its rest comes; Link sends the whole chunk out of the other channel
// at once, traced there as sent bytes.
void TestChannel::twoAndAHalfMessages()
{
    ChannelRig rig;
    SimDevice device;
    SimDevice other;
    QVERIFY(rig.connectTo(device, other, Wait));
    rig.clear();
    ChannelRig::set(MainWindow::TraceMessage, true);

    const QByteArray bytes = Sim::stream({ Sim::counted(1), Sim::withList(), Sim::counted(3) });
    const int cut = Sim::counted(1).size() + Sim::withList().size() + 5;
    QVERIFY(device.send(bytes, { cut }, 500));
    QTRY_COMPARE_WITH_TIMEOUT(rig.countOf("1 Msg"), 3, Wait);
    QVERIFY(other.waitForBytes(bytes.size()));
    QCOMPARE(other.received(), bytes);
    // The first chunk went out in one piece, before the third message came.
    const QStringList labels = rig.labels();
    const int firstSent = labels.indexOf("2 Hex");
    QVERIFY(firstSent > labels.indexOf("1 Msg"));
    QVERIFY(firstSent < labels.lastIndexOf("1 Msg"));
    const QStringList sent = rig.rows().filter(QRegularExpression("^2 Hex"));
    QCOMPARE(sent, dumpOf(bytes.left(cut), "2 Hex", StyleColor::HexTx2) + dumpOf(bytes.mid(cut), "2 Hex", 12));

    // Link off: nothing goes on.
    ChannelRig::set(MainWindow::LinkChannels, false);
    other.clearReceived();
    QVERIFY(device.send(Sim::counted(4)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.countOf("1 Msg"), 4, Wait);
    QVERIFY(other.staysQuiet());
}

// Counting repeats instead of adding rows, received side. Each case is
// sequence of steps: "m" the same message again, "n" another message, "x"
// two rows of the other channel, "s3"/"s4" the message from BiS source 3
// or 4; "d" the newest row deleted, "c" the trace cleared.
void TestChannel::hideDuplicates_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("hexRows");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("twice") << "m m" << false << QStringList{ "1 Msg (2)" };
    QTest::newRow("three times") << "m m m" << false << QStringList{ "1 Msg (3)" };
    QTest::newRow("with hex rows") << "m m" << true
                                   << QStringList{ "1 Hex", "1 Msg", "2 Hex", "1 Hex", "1 Msg", "2 Hex" };
    QTest::newRow("another between") << "m n m" << false << QStringList{ "1 Msg", "1 Msg", "1 Msg" };
    QTest::newRow("one row between") << "m x1 m" << false << QStringList{ "1 Msg (2)", "2 Con" };
    QTest::newRow("too old") << "m x2 m" << false << QStringList{ "1 Msg", "2 Con", "2 Con", "1 Msg" };
    QTest::newRow("other source") << "s3 s4 s4" << false << QStringList{ "1 Msg", "1 Msg (2)" };
    QTest::newRow("same source") << "s3 s3" << false << QStringList{ "1 Msg (2)" };
    QTest::newRow("row deleted") << "m d x1 m" << false << QStringList{ "2 Con", "1 Msg" };
    QTest::newRow("another row deleted") << "m x1 d m" << false << QStringList{ "1 Msg (2)" };
    QTest::newRow("cleared") << "m c m" << false << QStringList{ "1 Msg" };
}

void TestChannel::hideDuplicates()
{
    QFETCH(QString, steps);
    QFETCH(bool, hexRows);
    QFETCH(QStringList, labels);
    ChannelRig rig;
    rig.one.connection()->setSettings(ConnectionSettings());   // disabled: replayed bytes only
    rig.clear();
    ChannelRig::set(MainWindow::HideDup, true);
    ChannelRig::set(MainWindow::TraceMessage, hexRows);
    const Message m = Sim::counted(1);
    for (const QString &step : steps.split(' ')) {
        if (step == "m")
            rig.one.connection()->fakeReceive(m);
        else if (step == "n")
            rig.one.connection()->fakeReceive(Sim::counted(2));
        else if (step.startsWith('x'))
            for (int i = 0; i < step.mid(1).toInt(); ++i)
                emit rig.two.connection()->message(QStringLiteral("between"));
        else if (step.startsWith('s'))
            emit rig.one.connection()->received(step.mid(1).toInt(), 0, m);
        else if (step == "d") {
            QVERIFY(rig.model.removeRow(rig.model.rowCount() - 1, QModelIndex()));
            rig.appended.removeLast();
        } else if (step == "c")
            rig.clear();
    }
    QCOMPARE(rig.labels(), labels);
    // A counted repeat is not announced: one line per row in the log.
    QCOMPARE(rig.appended.size(), rig.model.rowCount());
}

void TestChannel::hideDuplicatesSent()
{
    ChannelRig rig;
    SimDevice device;
    QVERIFY(rig.connectOne(device, Wait));
    rig.clear();
    ChannelRig::set(MainWindow::HideDup, true);
    const Message m = Sim::counted(5);
    rig.one.sendMessage(m);
    rig.one.sendMessage(m);
    rig.one.sendMessage(QStringLiteral("Msg=(Count=5 Name=x)"));
    QCOMPARE(rig.labels(), QStringList{ "1 Msg (3)" });
    // Counted or not, every copy goes out.
    QVERIFY(device.waitForBytes(3 * m.size()));
    QCOMPARE(device.received(), m.bytes() + m.bytes() + m.bytes());
    rig.one.sendMessage(Sim::counted(6));
    rig.one.sendMessage(m);
    QCOMPARE(rig.labels(), QStringList({ "1 Msg (3)", "1 Msg", "1 Msg" }));
}

// While paused nothing is traced or forwarded, and a message cut by the
// start of the pause is lost.
void TestChannel::pause()
{
    ChannelRig rig;
    SimDevice device;
    SimDevice other;
    QVERIFY(rig.connectTo(device, other, Wait));
    rig.clear();
    ChannelRig::set(MainWindow::TraceRaw, true);
    ChannelRig::set(MainWindow::TraceMessage, true);

    const QByteArray first = Sim::counted(1).bytes();
    QVERIFY(device.send(first.left(5)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.countOf("1 Raw"), 1, Wait);
    QVERIFY(other.waitForBytes(5));
    rig.clear();
    other.clearReceived();

    ChannelRig::set(MainWindow::Pause, true);
    QVERIFY(device.send(first.mid(5)));
    QVERIFY(device.send(Sim::counted(2)));
    QVERIFY(other.staysQuiet(300));
    QCOMPARE(rig.model.rowCount(), 0);

    ChannelRig::set(MainWindow::Pause, false);
    QVERIFY(device.send(Sim::counted(3)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.countOf("1 Msg"), 1, Wait);
    QCOMPARE(rig.model.index(rig.labels().indexOf("1 Msg"), 3).data().toString(), "Msg=(Count=3 Name=\"x\")");
    QVERIFY(other.waitForBytes(Sim::counted(3).size()));
    QCOMPARE(other.received(), Sim::counted(3).bytes());
}

void TestChannel::typedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QByteArray>("sent");
    QTest::newRow("empty") << "" << QStringList() << QByteArray();
    QTest::newRow("blanks") << "   " << QStringList{ "1 Err|Empty data|2" } << QByteArray();
    QTest::newRow("error in the third item")
        << "Msg=(Count=1) Status=(Flag=true) Nope=3" << QStringList{ "1 Err|Unknown tag|2" } << QByteArray();
    QTest::newRow("two messages")
        << "Msg=(Count=1) Status=(Flag=true)"
        << QStringList{ "1 Msg|Msg=(Count=1)|8", "1 Status|Status=(Flag=true)|8" }
        << Sim::stream({ MTD16::MessageParser().parse("F001=(1005=1)"), MTD16::MessageParser().parse("F002=(2003=1)") });
}

void TestChannel::typedText()
{
    QFETCH(QString, text);
    QFETCH(QStringList, rows);
    QFETCH(QByteArray, sent);
    ChannelRig rig;
    SimDevice device;
    QVERIFY(rig.connectOne(device, Wait));
    rig.clear();
    rig.one.sendMessage(text);
    QStringList got = rig.rows();
    if (!rows.isEmpty() && rows.first().startsWith("1 Err")) {
        // The parser's own words; only the label and colour are ours.
        QCOMPARE(got.size(), 1);
        QVERIFY(got.first().startsWith("1 Err|"));
        QVERIFY(got.first().endsWith("|2"));
        QVERIFY(got.first().size() > QStringLiteral("1 Err||2").size());
        if (rows.first() == "1 Err|Empty data|2")
            QCOMPARE(got.first(), rows.first());
    } else {
        QCOMPARE(got, rows);
    }
    QCOMPARE(rig.appended, rig.labels());
    if (sent.isEmpty()) {
        QVERIFY(device.staysQuiet());
    } else {
        QVERIFY(device.waitForBytes(sent.size()));
        QCOMPARE(device.received(), sent);
    }
}

// Messages of 2 and 3 bytes have no tag, yet each is a row of its own.
void TestChannel::shortMessages()
{
    ChannelRig rig;
    rig.one.connection()->setSettings(ConnectionSettings());
    rig.clear();
    rig.one.connection()->fakeReceive(QByteArray("\x00\x00\x01\x00\x7F", 5) + Sim::counted(1).bytes());
    QCOMPARE(rig.labels(), QStringList({ "1 FFFFFFFF", "1 FFFFFFFF", "1 Msg" }));
}

// A message row's label names the message as the toggles and the table say
// when it comes, also right after a message of the same tag.
void TestChannel::messageLabels()
{
    ChannelRig rig;
    rig.one.connection()->setSettings(ConnectionSettings());
    ChannelRig::set(MainWindow::LinkChannels, false);
    rig.clear();
    std::unique_ptr<MTD16::Item> root(Sim::definitions());
    for (MTD16::Item *item : qAsConst(root->children)) {
        if (item->id == Sim::Msg)
            item->name = QStringLiteral("Frame");
    }
    const MTD16::TagDataLut renamed(root.get());
    const auto receive = [&rig](int count) { rig.one.connection()->fakeReceive(Sim::counted(count).bytes()); };
    receive(1);
    ChannelRig::set(MainWindow::HungarianNotation, true);
    receive(2);
    ChannelRig::set(MainWindow::TraceLut, false);
    receive(3);
    ChannelRig::set(MainWindow::HungarianNotation, false);
    ChannelRig::set(MainWindow::TraceLut, true);
    receive(4);
    rig.one.setLookupTable(&renamed);
    receive(5);
    rig.one.setLookupTable(rig.lut.get());
    receive(6);
    QCOMPARE(rig.labels(), QStringList({ "1 Msg", "1 msgMsg", "1 F001", "1 Msg", "1 Frame", "1 Msg" }));
}

void TestChannel::replay()
{
    ChannelRig rig;
    rig.one.connection()->setSettings(ConnectionSettings());
    rig.clear();
    ChannelRig::set(MainWindow::TraceRaw, true);
    const QDateTime then(QDate(2020, 1, 2), QTime(3, 4, 5, 6));
    rig.one.replay(then, Sim::counted(1));
    QCOMPARE(rig.labels(), QStringList({ "1 Raw", "1 Msg" }));
    for (int i = 0; i < 2; ++i)
        QCOMPARE(rig.model.index2item(rig.model.index(i, 0))->data.time, then);
    QVERIFY(!rig.model.replayTime().isValid());
    rig.one.connection()->fakeReceive(Sim::counted(2));
    QVERIFY(rig.model.index2item(rig.model.index(rig.model.rowCount() - 1, 0))->data.time > then.addYears(1));
}

// The bus monitor's line arrives in pieces: one row for the line, announced
// once when it ends, its colour sequences removed (also one cut between
// two pieces).
void TestChannel::busTracePieces_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QString>("text");
    QTest::newRow("three pieces") << QStringList{ "\x1b[33m[QUERY\x1b[0m ", "\x1b[31m88\x1b[0m", " END]" }
                                  << "[QUERY 88 END]";
    QTest::newRow("cut sequence") << QStringList{ "a\x1b[3", "1;1mb\x1b", "[0m\x1b[25?lc" } << "abc";
    QTest::newRow("no sequence after all") << QStringList{ "a\x1b[3", "!" } << "a\x1b[3!";
    QTest::newRow("not of this form") << QStringList{ "a\x1b[?25h", "b" } << "a\x1b[?25hb";
    QTest::newRow("escape alone") << QStringList{ "a\x1b", "\x1b[1mb" } << "a\x1b" "b";
}

void TestChannel::busTracePieces()
{
    QFETCH(QStringList, pieces);
    QFETCH(QString, text);
    ChannelRig rig;
    Connection *c = rig.one.connection();
    c->setSettings(ConnectionSettings());
    rig.clear();
    ChannelRig::set(MainWindow::TraceMessage, true);
    emit c->message(QStringLiteral("before"));
    for (const QString &piece : pieces)
        emit c->trace(piece);
    emit c->message(QStringLiteral("between"));
    QCOMPARE(rig.labels(), QStringList({ "1 Con", "1 Trace", "1 Con" }));
    QCOMPARE(rig.appended, QStringList({ "1 Con", "1 Con" }));
    emit c->traceNext();
    QCOMPARE(rig.appended, QStringList({ "1 Con", "1 Con", "1 Trace" }));
    QCOMPARE(rig.model.index(1, 3).data().toString(), text);
    QCOMPARE(rig.model.index(1, 0).data(Qt::ForegroundRole), QVariant());
    QCOMPARE(int(rig.model.index2item(rig.model.index(1, 0))->data.colour), int(StyleColor::HexRx1));
    emit c->traceNext();   // no line: nothing
    QCOMPARE(rig.appended.size(), 3);

    // Off while Message bytes is off or paused: the line is dropped.
    ChannelRig::set(MainWindow::TraceMessage, false);
    emit c->trace(QStringLiteral("hidden"));
    emit c->traceNext();
    ChannelRig::set(MainWindow::TraceMessage, true);
    ChannelRig::set(MainWindow::Pause, true);
    emit c->trace(QStringLiteral("hidden"));
    ChannelRig::set(MainWindow::Pause, false);
    emit c->trace(QStringLiteral("seen"));
    emit c->traceNext();
    QCOMPARE(rig.labels(), QStringList({ "1 Con", "1 Trace", "1 Con", "1 Trace" }));
    QCOMPARE(rig.model.index(3, 3).data().toString(), "seen");
}

// Noise never ends a line: a line is closed at its limit and goes on in a
// new row, so no row grows for ever and each piece costs little.
void TestChannel::busTraceLineLimit()
{
    ChannelRig rig;
    Connection *c = rig.one.connection();
    c->setSettings(ConnectionSettings());
    rig.clear();
    ChannelRig::set(MainWindow::TraceMessage, true);
    const QString piece = QStringLiteral("\x1b[31m1F\x1b[0m");   // 11 characters, 2 shown
    const int pieces = 3 * Channel::MaxTraceLine / piece.size();
    for (int i = 0; i < pieces; ++i)
        emit c->trace(piece);
    QVERIFY(rig.model.rowCount() >= 3);
    QCOMPARE(rig.appended.size(), rig.model.rowCount() - 1);
    int shown = 0;
    for (int i = 0; i < rig.model.rowCount(); ++i) {
        const QString text = rig.model.index(i, 3).data().toString();
        QVERIFY(text.size() <= Channel::MaxTraceLine);
        QVERIFY(!text.contains(QChar(0x1b)));
        shown += text.size();
    }
    QCOMPARE(shown, 2 * pieces);
}

void TestChannel::statusRows()
{
    ChannelRig rig;
    rig.two.connection()->setSettings(ConnectionSettings());
    rig.clear();
    rig.two.connect();   // nothing configured
    rig.two.disturb();
    QCOMPARE(rig.rows(), QStringList({ "2 Con|Not configured|-1", "2 Con|DISTURBANCE GENERATED|-1" }));
    QCOMPARE(rig.logLines.last().section(',', 1), "\"2 Con\",\"DISTURBANCE GENERATED\",,,\n");
}

void TestChannel::handshakeCutRow_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("client") << false;
    QTest::newRow("server") << true;
}

// A TLS peer that closes before the handshake is done leaves an error row
// with the reason in the trace, not a plain "Connection closed".
void TestChannel::handshakeCutRow()
{
    QFETCH(bool, server);
    VZ_REQUIRE_PROGRAM(TlsFixture::available(), "openssl");
    if (!tls) {
        tls.reset(new TlsFixture);
        const QString failure = tls->make();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    ChannelRig rig;
    QTcpServer listener;
    QTcpSocket peer;
    ConnectionSettings s;
    if (server) {
        s = serverOn(freePort());
        s.privateKeyFile = tls->path("server.key");
        s.localCertFile = tls->path("server.crt");
    } else {
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&listener]() {
            while (QTcpSocket *taken = listener.nextPendingConnection())
                taken->abort();
        });
        s = clientOf(listener.serverPort());
    }
    s.sslEnabled = true;
    s.peerVerifyMode = ConnectionSettings::VerifyNone;
    rig.one.connection()->setSettings(s);
    rig.one.connect();
    if (server) {
        QVERIFY(rig.one.connection()->isListening());
        peer.connectToHost(QHostAddress::LocalHost, quint16(s.serverPort));
        QTRY_VERIFY_WITH_TIMEOUT(!rig.rows().filter("1 Con|Incoming connection from 127.0.0.1:").isEmpty(), Wait);
        peer.abort();
    }
    const QString row = "1 Con|Connection error: the peer closed the connection during the TLS handshake|-1";
    QTRY_VERIFY2_WITH_TIMEOUT(rig.rows().contains(row), qPrintable(rig.rows().join('\n')), Wait);
    QCOMPARE(rig.appended, rig.labels());
}

// Its own network namespace: no other program can take a port that
// freePort() found free before the connection under test binds it.
VZ_NETNS_TEST_MAIN_APP(QApplication, TestChannel)
#include "tst_channel.moc"
