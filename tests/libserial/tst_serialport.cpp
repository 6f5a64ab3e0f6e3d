// The serial port on pseudo-terminals: line settings, data, notifications,
// hang-up, waits, modem lines and the registry entries that opening makes.
#include "ser-portinfo.h"
#include "ser-serialport.h"
#include "serialport-unix.h"

#include "modem_recorder.h"
#include "pty_pair.h"
#include "serial_root.h"
#include "syserr-posix.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<pSerUnixSerialPort> makePort(const QString &name)
{
    // The cast gives the tests access to descriptor() and lineSettings(); the unique_ptr deletes
    // the port when each test function returns.
    return std::unique_ptr<pSerUnixSerialPort>(
        static_cast<pSerUnixSerialPort *>(SerSerialPort::newPort(name)));
}

} // namespace

class TestSerialPort : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void lineSettings_data();
    void lineSettings();
    void unsupportedSpeed();
    void deviceFixedWhileOpen();
    void modeWithoutReadOrWrite();
    void openFailures_data();
    void openFailures();

    void dataBothWays();
    void oneNotificationForTwoBursts();
    void fullLine();
    void hangUp();
    void waits();

    void modemLines();
    void registryEntries_data();
    void registryEntries();
    void speedTable();

private:
    // Built once in initTestCase and kept for the whole run; registryEntries links device names
    // into this tree.
    std::unique_ptr<SerialRoot> root;
};

void TestSerialPort::initTestCase()
{
    // Ports open below a tree of the test's own, so no real port is touched.
    root.reset(new SerialRoot);
}

void TestSerialPort::lineSettings_data()
{
    QTest::addColumn<bool>("whileOpen");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("handshake");
    QTest::addColumn<int>("parity");
    QTest::addColumn<uint>("speedCode");
    QTest::addColumn<bool>("rtsCts");
    QTest::addColumn<bool>("xonXoff");
    QTest::addColumn<bool>("parityOdd");

    // Each row holds the requested speed, handshake and parity, the expected CBAUD code, and
    // whether CRTSCTS, IXON|IXOFF and PARODD should be set. For example, handshake 3 expects both
    // flow controls, while parity 3 and -1 expect no odd bit.
    struct Row { const char *name; int speed, handshake, parity; uint code; bool rtsCts, xon, odd; };
    const Row rows[] = {
        { "9600, none", 9600, 0, 0, B9600, false, false, false },
        { "115200, RTS/CTS, even", 115200, 1, 1, B115200, true, false, false },
        { "460800, Xon/Xoff, odd", 460800, 2, 2, B460800, false, true, true },
        { "50, both handshakes, parity 3", 50, 3, 3, B50, true, true, false },
        { "38400, parity -1", 38400, 0, -1, B38400, false, false, false },
        { "speed 0 is the hang-up code", 0, 0, 0, B0, false, false, false },
        { "negative speed", -300, 0, 0, B0, false, false, false },
    };
    // Every row runs twice, once set before opening and once changed through setters on an open
    // port, giving 14 cases prefixed "open" or "setters".
    for (bool whileOpen : { false, true })
        for (const Row &r : rows)
            QTest::addRow("%s, %s", whileOpen ? "setters" : "open", r.name)
                << whileOpen << r.speed << r.handshake << r.parity << r.code << r.rtsCts << r.xon << r.odd;
}

void TestSerialPort::lineSettings()
{
    QFETCH(bool, whileOpen);
    QFETCH(int, speed);
    QFETCH(int, handshake);
    QFETCH(int, parity);
    QFETCH(uint, speedCode);
    QFETCH(bool, rtsCts);
    QFETCH(bool, xonXoff);
    QFETCH(bool, parityOdd);

    PtyPair pty;
    QVERIFY(pty.isValid());
    auto port = makePort(pty.name);
    // The setter branch opens with 115200, handshake 3 and parity 2, so each later setter has a
    // different starting state to change.
    if (whileOpen) {
        port->setSpeed(115200);
        port->setHandshake(3);
        port->setParity(2);
        QVERIFY2(port->open(QIODevice::ReadWrite), qPrintable(port->errorString()));
        // Positive rates reach the line at once. For 0 or less, the expected code stays the
        // B115200 applied when the port opened.
        if (speed > 0)
            port->setSpeed(speed);
        port->setHandshake(handshake);
        port->setParity(parity);
        if (speed <= 0) {
            // A rate of 0 or less changes nothing on an open line.
            port->setSpeed(speed);
            speedCode = B115200;
        }
    } else {
        port->setSpeed(speed);
        port->setHandshake(handshake);
        port->setParity(parity);
        QVERIFY2(port->open(QIODevice::ReadWrite), qPrintable(port->errorString()));
    }
    // The getters return what was requested even when the line ignored it, so a speed of -300
    // reads back as -300.
    QCOMPARE(port->speed(), speed);
    QCOMPARE(port->handshake(), handshake);
    QCOMPARE(port->parity(), parity);

    struct termios t = pty.termios();
    // Through the open path, a speed of 0 or a negative speed both leave the B0 code on the line.
    QCOMPARE(uint(t.c_cflag & CBAUD), speedCode);
    // Whatever the row, the line always has 8 data bits, the receiver on, hang-up on close and
    // modem control ignored.
    QCOMPARE(t.c_cflag & (CSIZE | CREAD | HUPCL | CLOCAL), tcflag_t(CS8 | CREAD | HUPCL | CLOCAL));
    QCOMPARE(bool(t.c_cflag & CRTSCTS), rtsCts);
    // The input flags hold exactly the software flow bits. Output and local modes are fully raw.
    QCOMPARE(t.c_iflag, xonXoff ? tcflag_t(IXON | IXOFF) : tcflag_t(0));
    QCOMPARE(t.c_oflag, tcflag_t(0));
    QCOMPARE(t.c_lflag, tcflag_t(0));
    // Pseudo-terminals refuse to switch parity on and report it off, so
    // only the odd bit is seen here.
    QCOMPARE(bool(t.c_cflag & PARODD), parityOdd);
    QCOMPARE(bool(port->lineSettings().c_cflag & PARODD), parityOdd);
    // Apart from PARENB, the port's own copy of the settings matches what the kernel reports.
    QCOMPARE(t.c_cflag, port->lineSettings().c_cflag & ~tcflag_t(PARENB));
}

void TestSerialPort::unsupportedSpeed()
{
    PtyPair pty;
    auto port = makePort(pty.name);
    // 14400 has no termios code (speedTable shows int2bps returns -1 for it), so opening fails
    // with EINVAL.
    port->setSpeed(14400);
    // The registry snapshot shows that a failed open leaves no entry behind.
    SerPortDeviceTable before = SerPortDeviceInfo::devices();
    QVERIFY(!port->open(QIODevice::ReadWrite));
    QCOMPARE(port->errorString(), Tools::systemErrorString(EINVAL));
    QVERIFY(!port->isOpen());
    QCOMPARE(port->descriptor(), -1);
    QCOMPARE(SerPortDeviceInfo::devices(), before);

    // While open the rate is stored but the line keeps its speed.
    port->setSpeed(9600);
    QVERIFY(port->open(QIODevice::ReadWrite));
    // While open, the rate is stored and returned by speed(), but the line and the port's cached
    // settings keep B9600.
    port->setSpeed(14400);
    QCOMPARE(port->speed(), 14400);
    QCOMPARE(uint(pty.termios().c_cflag & CBAUD), uint(B9600));
    QCOMPARE(uint(port->lineSettings().c_cflag & CBAUD), uint(B9600));
}

void TestSerialPort::deviceFixedWhileOpen()
{
    PtyPair pty;
    auto port = makePort(pty.name);
    QCOMPARE(port->device(), pty.name);
    QVERIFY(port->open(QIODevice::ReadWrite));
    // setDevice is ignored while the port is open and takes effect only after close.
    port->setDevice("ttyS0");
    QCOMPARE(port->device(), pty.name);
    port->close();
    port->setDevice("ttyS0");
    QCOMPARE(port->device(), QString("ttyS0"));
}

void TestSerialPort::modeWithoutReadOrWrite()
{
    PtyPair pty;
    auto port = makePort(pty.name);
    QSignalSpy closing(port.get(), &QIODevice::aboutToClose);
    // Opening with neither read nor write reports success but leaves the port closed, so the later
    // close emits no aboutToClose.
    QVERIFY(port->open(QIODevice::Unbuffered));
    QVERIFY(!port->isOpen());
    QCOMPARE(port->descriptor(), -1);
    port->close();
    QCOMPARE(closing.count(), 0);
}

void TestSerialPort::openFailures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("error");

    // Names resolve inside the test's device tree. "null" exists but is not a terminal, "pts" is a
    // folder, and a full path still gives ENOENT there.
    QTest::newRow("no such device") << "ttyNonesuch" << ENOENT;
    QTest::newRow("not a terminal") << "null" << ENOTTY;
    QTest::newRow("a folder") << "pts" << EISDIR;
    QTest::newRow("a full path") << "/dev/ttyS0" << ENOENT;
}

void TestSerialPort::openFailures()
{
    QFETCH(QString, name);
    QFETCH(int, error);

    auto port = makePort(name);
    QVERIFY(!port->open(QIODevice::ReadWrite));
    QCOMPARE(port->errorString(), Tools::systemErrorString(error));
    QVERIFY(!port->isOpen());
    QCOMPARE(port->descriptor(), -1);
    // A failed open leaves no registry entry under that name.
    QVERIFY(SerPortDeviceInfo::find(name).device.isEmpty());
}

void TestSerialPort::dataBothWays()
{
    PtyPair pty;
    auto port = makePort(pty.name);
    QVERIFY(port->open(QIODevice::ReadWrite));

    // The explicit length of 15 keeps the leading NUL. The payload mixes control and high bytes
    // that a non-raw line would translate or act on.
    QByteArray out("\x00\x91\xff\r\n\x11\x13\x03 plain", 15);
    QCOMPARE(port->write(out), qint64(out.size()));
    QCOMPARE(pty.read(out.size()), out);

    QSignalSpy ready(port.get(), &QIODevice::readyRead);
    QByteArray in("\x03\x1a\x7f\r\x00 in", 9);
    QVERIFY(pty.write(in));
    QVERIFY(ready.wait(5000));
    QByteArray got;
    QDeadlineTimer deadline(5000);
    // Input may arrive in several pieces, so reads repeat, pausing 10 ms after each empty one,
    // until all 9 bytes arrive or 5 s pass.
    while (got.size() < in.size() && !deadline.hasExpired()) {
        QByteArray piece = port->read(65536);
        if (piece.isEmpty())
            QTest::qWait(10);
        got += piece;
    }
    QCOMPARE(got, in);
}

void TestSerialPort::oneNotificationForTwoBursts()
{
    PtyPair pty;
    auto port = makePort(pty.name);
    QVERIFY(port->open(QIODevice::ReadWrite));
    QSignalSpy ready(port.get(), &QIODevice::readyRead);

    QVERIFY(pty.write("ab"));
    QVERIFY(ready.wait(5000));
    // The second burst arrives before anything is read. It must not raise another readyRead,
    // because the notification stays off until the port is read.
    QVERIFY(pty.write("cd"));
    QTest::qWait(150);
    QCOMPARE(ready.count(), 1);

    // Reading re-arms the notifier: what is left, and what comes, is announced again.
    QCOMPARE(port->read(1), QByteArray("a"));
    QByteArray rest;
    // QTRY re-evaluates the expression, appending each read until at least 3 bytes have collected.
    QTRY_VERIFY_WITH_TIMEOUT((rest += port->read(10)).size() >= 3, 5000);
    QCOMPARE(rest, QByteArray("bcd"));
    QVERIFY(pty.write("e"));
    QTRY_VERIFY_WITH_TIMEOUT(ready.count() >= 2, 5000);
}

void TestSerialPort::fullLine()
{
    PtyPair pty;
    auto port = makePort(pty.name);
    QVERIFY(port->open(QIODevice::ReadWrite));
    // The pattern varies so that a misplaced piece would show in the comparison. For example, byte
    // 1 is 7, and byte 251 is 1758 truncated to 222.
    QByteArray block(65536, 0);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7 + i / 251);

    // Each write takes what the driver has room for; once the line is full
    // the next one fails without blocking. (The kernel moves pieces on in
    // the background, so a few writes may still find room.)
    qint64 taken = port->write(block);
    QVERIFY2(taken > 0 && taken < block.size(), qPrintable(QString::number(taken)));
    qint64 last = 0;
    // Up to 100 more writes continue from offset taken. The loop stops on -1, so a block taken in
    // full would fail the check that follows.
    for (int i = 0; i < 100 && last >= 0 && taken < block.size(); ++i) {
        last = port->write(block.constData() + taken, block.size() - taken);
        if (last > 0)
            taken += last;
    }
    QCOMPARE(last, qint64(-1));
    QCOMPARE(port->errorString(), Tools::systemErrorString(EAGAIN));
    QVERIFY(port->isOpen());
    // Everything the port accepted reaches the master in order, with nothing lost or repeated.
    QCOMPARE(pty.read(int(taken)), block.left(int(taken)));
}

void TestSerialPort::hangUp()
{
    PtyPair pty;
    auto port = makePort(pty.name);
    QVERIFY(port->open(QIODevice::ReadWrite));
    QSignalSpy ready(port.get(), &QIODevice::readyRead);
    QSignalSpy finished(port.get(), &QIODevice::readChannelFinished);

    // Closing the master hangs up the line. The port announces it once, the first read returns
    // empty data, and readChannelFinished is emitted.
    pty.closeMaster();
    QVERIFY(ready.wait(5000));
    QCOMPARE(port->read(100), QByteArray());
    QCOMPARE(finished.count(), 1);
    char c;
    QCOMPARE(port->read(&c, 1), qint64(-1));
    QCOMPARE(port->errorString(), QString("Line hung up"));
    // The failing read reports "Line hung up" but does not emit readChannelFinished a second time.
    QCOMPARE(finished.count(), 1);
    // After a hang-up the port stays open until the caller closes it.
    QVERIFY(port->isOpen());

    // The notifier stays off: no notification however long the line stays gone.
    QTest::qWait(300);
    QCOMPARE(ready.count(), 1);

    port->close();
    QVERIFY(!port->isOpen());

    // A new line on the same port is read as usual.
    PtyPair next;
    // The same object and the same spy are reused, showing that close resets the notifier for the
    // new line.
    port->setDevice(next.name);
    QVERIFY(port->open(QIODevice::ReadWrite));
    QVERIFY(next.write("z"));
    QVERIFY(ready.wait(5000));
    QCOMPARE(port->read(1), QByteArray("z"));
}

void TestSerialPort::waits()
{
    // This port is never opened, so its name is not used. Both waits fail at once with "Not open".
    auto closed = makePort("ttyS0");
    QVERIFY(!closed->waitForReadyRead(10));
    QCOMPARE(closed->errorString(), QString("Not open"));
    QVERIFY(!closed->waitForBytesWritten(10));
    QCOMPARE(closed->errorString(), QString("Not open"));

    PtyPair pty;
    auto port = makePort(pty.name);
    QVERIFY(port->open(QIODevice::ReadWrite));
    QSignalSpy ready(port.get(), &QIODevice::readyRead);
    // With nothing pending, waitForBytesWritten succeeds at once.
    QVERIFY(port->waitForBytesWritten(100));
    QVERIFY(!port->waitForReadyRead(50));
    // A fresh QBuffer supplies the default error text, showing that a read timeout sets no error
    // of its own.
    QCOMPARE(port->errorString(), QBuffer().errorString());   // no error text
    QCOMPARE(ready.count(), 0);
    QVERIFY(pty.write("x"));
    QVERIFY(port->waitForReadyRead(5000));
    QCOMPARE(ready.count(), 1);
    // waitForReadyRead succeeds while unread data remains but does not emit readyRead again.
    QVERIFY(port->waitForReadyRead(100));   // still readable, already announced
    QCOMPARE(ready.count(), 1);
}

void TestSerialPort::modemLines()
{
    // The recorder is created before the port. Its inputs field sets the levels the port reads
    // back, and changes, lines and brk show the requests the port made.
    ModemRecorder modem;
    PtyPair pty;
    auto port = makePort(pty.name);

    // Closed: the requested levels only.
    port->setDTR(true);
    port->setBRK(true);
    modem.inputs = TIOCM_CTS | TIOCM_CAR;
    // While closed, only the requested DTR and break are reported. The CTS and CAR inputs set just
    // above do not appear.
    QCOMPARE(port->modemStatus(), SerSerialPort::ModemDTR | SerSerialPort::ModemBreak);
    QVERIFY(modem.changes.isEmpty());

    // Opening applies DTR, then RTS, then switches the break off.
    QVERIFY(port->open(QIODevice::ReadWrite));
    // The two entries are the line mask after DTR is applied and after RTS is cleared, so both
    // read DTR alone. Break is switched off last.
    QCOMPARE(modem.lineSequence(), QVector<int>({ TIOCM_DTR, TIOCM_DTR }));
    QVERIFY(modem.changes.last().isBreak);
    QVERIFY(!modem.brk);
    // With the break off, the CTS and CAR inputs appear as ModemCTS and ModemCD.
    QCOMPARE(port->modemStatus(), SerSerialPort::ModemDTR | SerSerialPort::ModemCTS | SerSerialPort::ModemCD);

    port->setRTS(true);
    port->setDTR(false);
    QCOMPARE(modem.lines, TIOCM_RTS);
    modem.inputs = TIOCM_DSR | TIOCM_RNG;
    QCOMPARE(port->modemStatus(), SerSerialPort::ModemRTS | SerSerialPort::ModemDSR | SerSerialPort::ModemRI);
    QVERIFY(port->getRTS() && !port->getDTR() && port->getDSR() && port->getRI() && !port->getCTS() && !port->getCD());

    port->setBRK(true);
    QVERIFY(modem.brk);
    QCOMPARE(port->modemStatus() & SerSerialPort::ModemBreak, int(SerSerialPort::ModemBreak));

    // A driver that refuses the requests (as pseudo-terminals do): the stored levels.
    modem.refuse = true;
    port->setDTR(true);
    // Once requests are refused, the status comes from the stored levels (RTS, DTR and break) and
    // the inputs are no longer reported.
    QCOMPARE(port->modemStatus(), SerSerialPort::ModemRTS | SerSerialPort::ModemDTR | SerSerialPort::ModemBreak);
}

void TestSerialPort::registryEntries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("known");
    QTest::addColumn<QString>("description");
    QTest::addColumn<uint>("openFlags");

    // Names not in the registry get a description from their form: ttyUSB, usbserial and usb/tts
    // give "USB Serial port", ttyn and ttyr give "Network port", and anything else, ttyACM
    // included, gives "Serial port".
    QTest::newRow("USB") << "ttyUSB9" << false << "USB Serial port" << 0xA003u;
    QTest::newRow("usbserial") << "usbserial2" << false << "USB Serial port" << 0xA003u;
    QTest::newRow("devfs USB") << "usb/tts/1" << false << "USB Serial port" << 0xA003u;
    QTest::newRow("network n") << "ttyn3" << false << "Network port" << 0xA011u;
    QTest::newRow("network r") << "ttyr0" << false << "Network port" << 0xA011u;
    QTest::newRow("other") << "rfcomm4" << false << "Serial port" << 0xA001u;
    QTest::newRow("ttyACM") << "ttyACM0" << false << "Serial port" << 0xA001u;
    // This row is registered beforehand with flags 0x1. Opening keeps its description and yields
    // 0x2001.
    QTest::newRow("known") << "ttyS7" << true << "16550A" << 0x2001u;
}

void TestSerialPort::registryEntries()
{
    QFETCH(QString, name);
    QFETCH(bool, known);
    QFETCH(QString, description);
    QFETCH(uint, openFlags);

    PtyPair pty;
    // Linking dev/<name> in the test tree to the pty slave lets the port open that name as a real
    // line.
    QVERIFY(root->link("dev/" + name, pty.slavePath));
    if (known)
        SerPortDeviceInfo::replaceItem(SerPortDeviceItem(name, "/dev/" + name, description, "", 0x1));

    auto port = makePort(name);
    QVERIFY2(port->open(QIODevice::ReadWrite), qPrintable(port->errorString()));
    QCOMPARE(SerPortDeviceInfo::find(name),
             SerPortDeviceItem(name, "/dev/" + name, description, QString(), openFlags));
    port->close();
    // Closing clears only PortInUse from the flags. The entry stays and is still listed by
    // serialPortNames.
    QCOMPARE(SerPortDeviceInfo::find(name).flags, quint32(openFlags & ~SerPortDeviceItem::PortInUse));
    QVERIFY(SerPortDeviceInfo::serialPortNames().contains(name));
    // The link is removed so that later rows do not find a stale device.
    root->remove("dev/" + name);
}

void TestSerialPort::speedTable()
{
    // int2bps maps a rate to its termios code and returns -1 for rates without one, including 0.
    QCOMPARE(pSerBPS::int2bps(9600), int(B9600));
    QCOMPARE(pSerBPS::int2bps(460800), int(B460800));
    QCOMPARE(pSerBPS::int2bps(14400), -1);
    QCOMPARE(pSerBPS::int2bps(0), -1);
    // index2speed walks the table from index 0 (50) to index 18 (460800) and returns 0 outside
    // that range.
    QCOMPARE(pSerBPS::index2speed(0), 50);
    QCOMPARE(pSerBPS::index2speed(18), 460800);
    QCOMPARE(pSerBPS::index2speed(19), 0);
    QCOMPARE(pSerBPS::index2speed(-1), 0);
    // Every rate in the table converts back to a valid code, so the two functions stay consistent.
    for (int i = 0; i < 19; ++i)
        QVERIFY(pSerBPS::int2bps(pSerBPS::index2speed(i)) > 0);
}

QTEST_MAIN(TestSerialPort)
#include "tst_serialport.moc"
