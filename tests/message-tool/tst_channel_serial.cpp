// A channel on a serial line (a pseudo-terminal) against the simulated
// device: plain bytes, BiS as master and as slave, and the passive bus
// trace, where messages come from LTD16 frames and nothing goes out.
#include "channel-fixture.h"
#include "mtd16-message-parser.h"
#include "sim-device.h"

#include <QtTest>

using MTD16::Message;

namespace {

const int Wait = 10000;

} // namespace

class TestChannelSerial : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void plainLine();
    void bisMaster();
    void bisSlave();
    void busTrace();
};

void TestChannelSerial::init()
{
    ChannelRig::firstStartToggles();
}

void TestChannelSerial::plainLine()
{
    ChannelRig rig;
    SimDevice device;
    QVERIFY(device.openPty());
    rig.one.connection()->setSettings(serialOn(device.portName()));
    rig.one.connect();
    QCOMPARE(rig.rows().first(), "1 Con|Port " + device.portName() + " opened|-1");
    rig.clear();
    QVERIFY(device.send(Sim::stream({ Sim::counted(1), Sim::counted(2) }), { 3, 20 }));
    QTRY_COMPARE_WITH_TIMEOUT(rig.countOf("1 Msg"), 2, Wait);
    rig.one.sendMessage(QStringLiteral("Status=(Flag=false)"));
    const Message sent = MTD16::MessageParser(rig.lut.get()).parse(QStringLiteral("Status=(Flag=false)"));
    QVERIFY(device.waitForBytes(sent.size()));
    QCOMPARE(device.received(), sent.bytes());
    QCOMPARE(rig.labels(), QStringList({ "1 Msg", "1 Msg", "1 Status" }));
}

// The channel queries as BiS master (destination 5); the device answers
// each query with what the test queued. Sent rows carry 0 -> 5, received
// rows 5 -> 0.
void TestChannelSerial::bisMaster()
{
    ChannelRig rig;
    SimDevice device;
    QVERIFY(device.openPty());
    device.setFraming(SimDevice::BisSlave, 5);
    rig.one.connection()->setSettings(serialOn(device.portName(), ConnectionSettings::BisMaster, -1, 5));
    rig.one.connect();
    QCOMPARE(rig.rows().first(), "1 Con|Port " + device.portName() + " opened (BiS Master @5)|-1");
    rig.clear();

    QVERIFY(device.send(Sim::withList()));
    rig.one.sendMessage(Sim::counted(9));
    QVERIFY(device.waitForPayloads(1));
    QCOMPARE(device.payloads().first(), Sim::counted(9).bytes());
    QTRY_COMPARE_WITH_TIMEOUT(rig.model.rowCount(), 2, Wait);
    QCOMPARE(rig.labels(), QStringList({ "1 Msg", "1 Msg" }));
    QCOMPARE(rig.model.index(0, TraceModel::AddressColumn).data().toString(), "0 -> 5");
    QCOMPARE(rig.model.index(1, TraceModel::AddressColumn).data().toString(), "5 -> 0");
    QCOMPARE(rig.model.index(1, 3).data().toString(), "Msg=(Count=1 Items=(Count=2 Flag=true))");

    // Each answer starts a fresh collection: half a message in one answer
    // is dropped when the next answer comes.
    const QByteArray half = Sim::counted(3).bytes().left(6);
    QVERIFY(device.send(half));
    rig.one.sendMessage(Sim::counted(10));
    QVERIFY(device.waitForPayloads(2));
    QVERIFY(device.send(Sim::counted(4)));
    rig.one.sendMessage(Sim::counted(11));
    QVERIFY(device.waitForPayloads(3));
    QTRY_COMPARE_WITH_TIMEOUT(rig.model.rowCount(), 5, Wait);
    QCOMPARE(rig.model.index(4, 3).data().toString(), "Msg=(Count=4 Name=\"x\")");
}

// The channel is a BiS slave with address 7; the device queries it. The
// channel's answers carry what it sends.
void TestChannelSerial::bisSlave()
{
    ChannelRig rig;
    SimDevice device;
    QVERIFY(device.openPty());
    device.setFraming(SimDevice::BisMaster, 0, 7);
    rig.one.connection()->setSettings(serialOn(device.portName(), ConnectionSettings::BisSlave, 7, -1));
    rig.one.connect();
    QCOMPARE(rig.rows().first(), "1 Con|Port " + device.portName() + " opened (BiS Slave @7)|-1");
    rig.clear();
    ChannelRig::set(MainWindow::TraceMessage, true);
    QVERIFY(device.send(Sim::counted(1)));
    QTRY_COMPARE_WITH_TIMEOUT(rig.countOf("1 Msg"), 1, Wait);
    QCOMPARE(rig.model.index(rig.labels().indexOf("1 Msg"), TraceModel::AddressColumn).data().toString(), "0 -> 7");
    QCOMPARE(rig.countOf("1 Hex"), 1);
    QCOMPARE(rig.countOf("2 Hex"), 1);   // Link: on to the other channel
    rig.one.sendMessage(Sim::counted(2));
    QVERIFY(device.waitForPayloads(1));
    QCOMPARE(device.payloads().first(), Sim::counted(2).bytes());
    const QModelIndex sent = rig.model.index(rig.labels().lastIndexOf("1 Msg"), TraceModel::AddressColumn);
    QCOMPARE(sent.data().toString(), "7 -> -1");
}

// The bus monitor: each frame is one " Trace" row, LTD16 payloads give
// message rows with their addresses, no hex rows, nothing forwarded and
// nothing sent.
void TestChannelSerial::busTrace()
{
    ChannelRig rig;
    SimDevice device;
    SimDevice other;
    QVERIFY(device.openPty());
    QVERIFY(other.listen());
    device.setFraming(SimDevice::BisBus, 3, 9);
    rig.one.connection()->setSettings(serialOn(device.portName(), ConnectionSettings::BisTrace));
    rig.two.connection()->setSettings(clientOf(other.port()));
    rig.one.connect();
    rig.two.connect();
    QVERIFY(other.waitForPeer());
    QTRY_VERIFY_WITH_TIMEOUT(rig.two.connection()->isConnected(), Wait);
    rig.clear();
    ChannelRig::set(MainWindow::TraceMessage, true);

    QVERIFY(device.sendBusFrame(true, 3, 9, Sim::counted(1)));
    QVERIFY(device.sendBusFrame(false, 9, 3, Sim::withList()));
    QTRY_COMPARE_WITH_TIMEOUT(rig.appended.count("1 Trace"), 2, Wait);
    QTRY_COMPARE_WITH_TIMEOUT(rig.countOf("1 Msg"), 2, Wait);
    QCOMPARE(rig.countOf("1 Hex"), 0);
    QCOMPARE(rig.countOf("1 Trace"), 2);
    QCOMPARE(rig.appended.count("1 Trace"), 2);
    const QStringList labels = rig.labels();
    const int query = labels.indexOf("1 Trace");
    QVERIFY(rig.model.index(query, 3).data().toString().startsWith("[QUERY "));
    QVERIFY(!rig.model.index(query, 3).data().toString().contains(QChar(0x1b)));
    QVERIFY(rig.model.index(query, 3).data().toString().contains("(OK)"));
    const QModelIndex first = rig.model.index(labels.indexOf("1 Msg"), TraceModel::AddressColumn);
    QCOMPARE(first.data().toString(), "3 -> 9");
    QCOMPARE(rig.model.index(labels.lastIndexOf("1 Msg"), 1).data().toString(), "9 -> 3");
    QVERIFY(other.staysQuiet());

    // Sending on a bus one only watches puts nothing on the line.
    device.clearReceived();
    rig.one.sendMessage(Sim::counted(5));
    QVERIFY(device.staysQuiet());
}

QTEST_MAIN(TestChannelSerial)
#include "tst_channel_serial.moc"
