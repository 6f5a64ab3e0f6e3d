// The port registry and the Linux scan, on system trees made by the test.
#include "portinfo-linux.h"
#include "ser-portinfo.h"

#include "pty_pair.h"
#include "serial_root.h"

#include <QBuffer>
#include <QDeadlineTimer>
#include <QThread>
#include <QtTest>

#include <memory>

// A single-token name for the map type, since a comma inside template arguments would split the
// QFETCH macro's arguments.
typedef QMap<QString, QByteArray> Attributes;

namespace {

// Besides real entries, the list holds comment lines, a line that is no hex number, a subsystem
// line (two tabs) whose first id equals a device listed after it, and a last vendor with no
// devices.
const QByteArray pciIds =
    "# A short PCI id list\n"
    "#\tcomment lines and lines that are no number come first\n"
    "xyzw  not a vendor\n"
    "1b36  Stand-in Devices\n"
    "\t0002  QEMU PCI 16550A Adapter\n"
    "8086  Intel Corporation\n"
    "\t0001  Some other function\n"
    "\t\t8c3d 0001  A subsystem whose vendor is the device id\n"
    "\t8c3d  8 Series/C220 Series Chipset Family KT Controller\n"
    "\t9c3d  8 Series HECI KT\n"
    "ffff  Illegal Vendor ID\n";

// The UART types that the stand-in serial-information request reports, by
// port name; a port not listed refuses the request.
QMap<QString, int> l_uart_types;

// Installed in initTestCase in place of the serial-information request; the first argument is
// ignored, and only names in l_uart_types report a type.
bool fakeSerialInfo(int, const QString &name, int *type)
{
    if (!l_uart_types.contains(name))
        return false;
    *type = l_uart_types.value(name);
    return true;
}

// Pairs with a null value are left out of the map; keys are read as Latin-1.
QMap<QString, QByteArray> attrs(std::initializer_list<std::pair<const char *, const char *>> list)
{
    QMap<QString, QByteArray> map;
    for (const auto &p : list)
        if (p.second)
            map.insert(QLatin1String(p.first), QByteArray(p.second));
    return map;
}

} // namespace

class TestPortInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void usbAdapters_data();
    void usbAdapters();
    void usbAdapterWithoutDeviceNode();
    void standardPorts_data();
    void standardPorts();

    void attributes_data();
    void attributes();
    void pciNames_data();
    void pciNames();
    void pciOverlongLines();

    void rescanRules();
    void registryLookups();
    void findByDescription();

    void nameOrder_data();
    void nameOrder();
    void sortedLists();

    void threads();

private:
    // Its slave path is the target the test trees link device nodes to, so those nodes point at a
    // real terminal.
    PtyPair pty;
};

void TestPortInfo::initTestCase()
{
    QVERIFY(pty.isValid());
    // Installed for the whole run; cleanupTestCase clears it with an empty function.
    pSerUnixPortDeviceInfo::setSerialInfoRequest(fakeSerialInfo);
}

void TestPortInfo::cleanupTestCase()
{
    pSerUnixPortDeviceInfo::setSerialInfoRequest({});
}

void TestPortInfo::usbAdapters_data()
{
    QTest::addColumn<Attributes>("attributes");
    QTest::addColumn<bool>("withDeviceLink");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("manufacturer");
    QTest::addColumn<uint>("flags");

    // The maker's product ids form a block of eight from makerProductIdFirst(): first and first +
    // 7 lie inside, first + 8 just outside.
    const QByteArray maker = pSerUnixPortDeviceInfo::makerName().toUtf8();
    const QByteArray makerFirst = QByteArray::number(pSerUnixPortDeviceInfo::makerProductIdFirst(), 16);
    const QByteArray makerLast = QByteArray::number(pSerUnixPortDeviceInfo::makerProductIdFirst() + 7, 16);
    const QByteArray afterMaker = QByteArray::number(pSerUnixPortDeviceInfo::makerProductIdFirst() + 8, 16);

    // Runs of blanks and the trailing newline are dropped from attribute text.
    QTest::newRow("other maker")
        << attrs({ { "product", "FT232R USB UART\n" }, { "manufacturer", "Acme  Tools\n" },
                   { "idVendor", "0403\n" }, { "idProduct", "6001\n" } })
        << true << "FT232R USB UART" << "Acme Tools" << 0x3u;
    // Without a product file the description falls back to "USB Serial Port".
    QTest::newRow("no product")
        << attrs({ { "manufacturer", "Acme\n" }, { "idVendor", "067b\n" }, { "idProduct", "2303\n" } })
        << true << "USB Serial Port" << "Acme" << 0x3u;
    // Vendor 0403 with product 6001 or 8372 names the manufacturer FTDI when no manufacturer file
    // exists.
    QTest::newRow("FTDI ids, no manufacturer")
        << attrs({ { "product", "FT232R\n" }, { "idVendor", "0403\n" }, { "idProduct", "6001\n" } })
        << true << "FT232R" << "FTDI" << 0x3u;
    // Attribute files need no trailing newline.
    QTest::newRow("FTDI 8372")
        << attrs({ { "idVendor", "0403" }, { "idProduct", "8372" } })
        << true << "USB Serial Port" << "FTDI" << 0x3u;
    // A product id in the maker's block names the maker and gives flags 0xB instead of 0x3.
    QTest::newRow("maker id, first")
        << attrs({ { "product", "Z7 console\n" }, { "idVendor", "0403\n" }, { "idProduct", makerFirst.constData() } })
        << true << "Z7 console" << QString::fromUtf8(maker) << 0xBu;
    QTest::newRow("maker id, last")
        << attrs({ { "idVendor", "0403\n" }, { "idProduct", makerLast.constData() } })
        << true << "USB Serial Port" << QString::fromUtf8(maker) << 0xBu;
    // One past the block, vendor 0403 names no manufacturer at all.
    QTest::newRow("id after the maker's block")
        << attrs({ { "idVendor", "0403\n" }, { "idProduct", afterMaker.constData() } })
        << true << "USB Serial Port" << "" << 0x3u;
    // A manufacturer equal to the maker's name in any letter case also gives 0xB, the name kept as
    // written.
    QTest::newRow("maker name in other letter case")
        << attrs({ { "product", "Z7 console\n" }, { "manufacturer", maker.toUpper().constData() },
                   { "idVendor", "1234\n" }, { "idProduct", "5678\n" } })
        << true << "Z7 console" << QString::fromUtf8(maker.toUpper()) << 0xBu;
    // A manufacturer that only contains the maker's name does not count as the maker.
    QTest::newRow("maker name inside a longer text")
        << attrs({ { "manufacturer", (maker + " GmbH").constData() } })
        << true << "USB Serial Port" << QString::fromUtf8(maker + " GmbH") << 0x3u;
    // A vendor that is no hex number, or a missing id file, names no manufacturer.
    QTest::newRow("vendor not a number")
        << attrs({ { "idVendor", "zz03\n" }, { "idProduct", "6001\n" } })
        << true << "USB Serial Port" << "" << 0x3u;
    QTest::newRow("vendor missing")
        << attrs({ { "idProduct", "6001\n" } })
        << true << "USB Serial Port" << "" << 0x3u;
    QTest::newRow("product id missing")
        << attrs({ { "idVendor", "0403\n" } })
        << true << "USB Serial Port" << "" << 0x3u;
    QTest::newRow("empty attribute files")
        << attrs({ { "product", "" }, { "manufacturer", "\n" }, { "idVendor", "" }, { "idProduct", "" } })
        << true << "USB Serial Port" << "" << 0x3u;
    // Without the device link the attribute files are not read.
    QTest::newRow("no device link")
        << attrs({ { "product", "ignored" }, { "manufacturer", "ignored" } })
        << false << "USB Serial Port" << "" << 0x3u;
}

void TestPortInfo::usbAdapters()
{
    QFETCH(Attributes, attributes);
    QFETCH(bool, withDeviceLink);
    QFETCH(QString, description);
    QFETCH(QString, manufacturer);
    QFETCH(uint, flags);

    // The scan reads the tree that root builds for as long as root lives.
    SerialRoot root;
    root.addUsbAdapter("ttyUSB0", pty.slavePath, attributes);
    if (!withDeviceLink)
        root.remove("sys/class/tty/ttyUSB0/device");
    SerPortDeviceInfo::update();

    // value() gives a default item when the name is absent, so the name check also shows the entry
    // exists.
    SerPortDeviceItem item = SerPortDeviceInfo::devices().value("ttyUSB0");
    QCOMPARE(item.name, QString("ttyUSB0"));
    QCOMPARE(item.device, QString("/dev/ttyUSB0"));
    QCOMPARE(item.description, description);
    QCOMPARE(item.manufacturer, manufacturer);
    QCOMPARE(item.flags, quint32(flags));
}

void TestPortInfo::usbAdapterWithoutDeviceNode()
{
    SerialRoot root;
    // The device link points at a file that does not exist.
    root.addUsbAdapter("ttyUSB7", root.file("dev/missing"), attrs({ { "product", "Gone" } }));
    SerPortDeviceInfo::update();
    // Such a port is left out of the table entirely, not entered as hidden.
    QVERIFY(!SerPortDeviceInfo::devices().contains("ttyUSB7"));
    QVERIFY(!SerPortDeviceInfo::allPortNames().contains("ttyUSB7"));
}

void TestPortInfo::standardPorts_data()
{
    QTest::addColumn<QString>("deviceDir");
    QTest::addColumn<Attributes>("attributes");
    QTest::addColumn<bool>("withPciIds");
    QTest::addColumn<int>("uartType");   // -1: the request is refused
    QTest::addColumn<QString>("description");   // empty: no entry

    const QString platform = "platform/serial8250";
    const QString onRoot = "pci0000:00/0000:00:16.3";
    const QString behindBridge = "pci0000:00/0000:00:1c.0/0000:03:00.0";
    // Vendor and device values that the PCI id list names.
    const auto kt = attrs({ { "vendor", "0x8086\n" }, { "device", "0x8c3d\n" } });

    // UART types as read here: 1 gives 8250, 2 gives 16450, 3 gives 16550, 4 gives 16550A, 10
    // gives 16950/954; 0, 9, 13 and a refused request give no visible port.
    QTest::newRow("16550A") << platform << attrs({}) << true << 4 << "16550A";
    QTest::newRow("type 10") << platform << attrs({}) << true << 10 << "16950/954";
    QTest::newRow("type 1") << platform << attrs({}) << true << 1 << "8250";
    QTest::newRow("no UART") << platform << attrs({}) << true << 0 << "";
    QTest::newRow("type 9") << platform << attrs({}) << true << 9 << "";
    QTest::newRow("type 13") << platform << attrs({}) << true << 13 << "";
    QTest::newRow("request refused") << platform << attrs({}) << true << -1 << "";
    // On a PCI root bus the name from the id list is used even though the UART request is refused.
    QTest::newRow("on a PCI root bus") << onRoot << kt << true << -1
                                       << "8 Series/C220 Series Chipset Family KT Controller";
    // "1b36" without 0x is still read as hex; device "2" reads the same in either base.
    QTest::newRow("device id in decimal")
        << onRoot << attrs({ { "vendor", "1b36\n" }, { "device", "2\n" } }) << true << -1
        << "QEMU PCI 16550A Adapter";
    // When the id list names nothing, the UART type decides.
    QTest::newRow("device not listed")
        << onRoot << attrs({ { "vendor", "0x8086" }, { "device", "0x1234" } }) << true << 3 << "16550";
    QTest::newRow("vendor not listed")
        << onRoot << attrs({ { "vendor", "0x1af4" }, { "device", "0x8c3d" } }) << true << 3 << "16550";
    QTest::newRow("no PCI id list") << onRoot << kt << false << 4 << "16550A";
    QTest::newRow("vendor file missing")
        << onRoot << attrs({ { "device", "0x8c3d" } }) << true << 4 << "16550A";
    QTest::newRow("device not a number")
        << onRoot << attrs({ { "vendor", "0x8086" }, { "device", "KT" } }) << true << 4 << "16550A";
    // Behind a bridge the id list is not consulted, though it names this device.
    QTest::newRow("behind a bridge") << behindBridge << kt << true << 2 << "16450";
}

void TestPortInfo::standardPorts()
{
    QFETCH(QString, deviceDir);
    QFETCH(Attributes, attributes);
    QFETCH(bool, withPciIds);
    QFETCH(int, uartType);
    QFETCH(QString, description);

    SerialRoot root;
    root.addStandardPort("ttyS4", pty.slavePath, deviceDir, attributes);
    if (withPciIds)
        root.setPciIds(pciIds);
    // Cleared for each row so an earlier row's type cannot leak in.
    l_uart_types.clear();
    if (uartType >= 0)
        l_uart_types.insert("ttyS4", uartType);
    SerPortDeviceInfo::update();

    SerPortDeviceTable table = SerPortDeviceInfo::devices();
    if (description.isEmpty()) {
        // Either no entry, or one marked hidden; in both cases it stays out of the serial names.
        QVERIFY(!table.contains("ttyS4") || (table.value("ttyS4").flags & SerPortDeviceItem::PortHidden));
        QVERIFY(!SerPortDeviceInfo::serialPortNames().contains("ttyS4"));
        return;
    }
    // A standard port has no manufacturer and only the serial flag.
    QCOMPARE(table.value("ttyS4"),
             SerPortDeviceItem("ttyS4", "/dev/ttyS4", description, QString(), SerPortDeviceItem::PortSerial));
}

void TestPortInfo::attributes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hex");
    QTest::addColumn<int>("cNotation");

    // Base 16 reads hex; base 0 follows C notation, so "0403" is octal 0403 = 259 and "010" is 8.
    QTest::newRow("id") << QByteArray("0403\n") << "0403" << 0x403 << 0403;
    QTest::newRow("decimal") << QByteArray("1003\n") << "1003" << 0x1003 << 1003;
    QTest::newRow("0x prefix") << QByteArray("0x8c3d\n") << "0x8c3d" << 0x8c3d << 0x8c3d;
    QTest::newRow("octal") << QByteArray("010") << "010" << 0x10 << 8;
    // Blanks inside the text collapse to single spaces; text that is not a number reads as 0.
    QTest::newRow("blanks") << QByteArray("  a  b\t c \n") << "a b c" << 0 << 0;
    // Only the first line is read, and "\r\n" ends it as "\n" does.
    QTest::newRow("first line only") << QByteArray("6001\n7002\n") << "6001" << 0x6001 << 6001;
    QTest::newRow("carriage return") << QByteArray("6001\r\n") << "6001" << 0x6001 << 6001;
    QTest::newRow("empty") << QByteArray() << "" << 0 << 0;
    QTest::newRow("no number") << QByteArray("60g1") << "60g1" << 0 << 0;
    // Nine hex digits exceed 32 bits and read as 0.
    QTest::newRow("too large") << QByteArray("fffffffff") << "fffffffff" << 0 << 0;
    // The text stops at a NUL; the two bytes after it are ignored.
    QTest::newRow("text ends at a NUL") << QByteArray("60\0" "01", 5) << "60" << 0x60 << 60;
    QByteArray longLine(300, 'a');
    // Text is cut to 256 characters; 256 a's are hex digits far beyond 32 bits, so both numbers
    // are 0.
    QTest::newRow("256 bytes at most") << longLine << QString(256, 'a') << 0 << 0;
}

void TestPortInfo::attributes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, hex);
    QFETCH(int, cNotation);

    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(pSerUnixPortDeviceInfo::attributeText(buffer), text);
    // Each reader starts at the current position, so the buffer is rewound between them.
    buffer.seek(0);
    QCOMPARE(pSerUnixPortDeviceInfo::attributeNumber(buffer, 16), hex);
    buffer.seek(0);
    QCOMPARE(pSerUnixPortDeviceInfo::attributeNumber(buffer, 0), cNotation);

    QTemporaryDir dir(TestTmp::folderTemplate("attributes"));
    QFile f(dir.filePath("attr"));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    QCOMPARE(pSerUnixPortDeviceInfo::readAttributeText(f.fileName()), text);
    QCOMPARE(pSerUnixPortDeviceInfo::readAttributeNumber(f.fileName(), 16), hex);
    // A missing file gives empty text but number -1, unlike the 0 of an unreadable number.
    QCOMPARE(pSerUnixPortDeviceInfo::readAttributeText(dir.filePath("missing")), QString());
    QCOMPARE(pSerUnixPortDeviceInfo::readAttributeNumber(dir.filePath("missing"), 16), -1);
}

void TestPortInfo::pciNames_data()
{
    QTest::addColumn<int>("vendor");
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("name");

    QTest::newRow("listed") << 0x8086 << 0x9c3d << "8 Series HECI KT";
    // The subsystem line "\t\t8c3d 0001" comes first under 8086 and must not be taken for device
    // 8c3d.
    QTest::newRow("after a subsystem line with the same number")
        << 0x8086 << 0x8c3d << "8 Series/C220 Series Chipset Family KT Controller";
    QTest::newRow("first vendor") << 0x1b36 << 0x0002 << "QEMU PCI 16550A Adapter";
    // 0001 is listed only under 8086, so the search for 1b36 ends at the next vendor line.
    QTest::newRow("device of the next vendor") << 0x1b36 << 0x0001 << "";
    // ffff is the last line, with no devices after it.
    QTest::newRow("vendor without devices") << 0xffff << 0x0001 << "";
    QTest::newRow("vendor not listed") << 0x10ec << 0x8168 << "";
    QTest::newRow("subsystem id only") << 0x8086 << 0x0000 << "";
}

void TestPortInfo::pciNames()
{
    QFETCH(int, vendor);
    QFETCH(int, device);
    QFETCH(QString, name);

    QByteArray ids = pciIds;
    QBuffer buffer(&ids);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(pSerUnixPortDeviceInfo::pciDeviceName(buffer, vendor, device), name);

    QTemporaryDir dir(TestTmp::folderTemplate("pci"));
    // A missing id file gives no name.
    QCOMPARE(pSerUnixPortDeviceInfo::pciDeviceName(dir.filePath("none"), vendor, device), QString());
}

// A line longer than the line limit is one line: its tail never reads as a
// vendor, device or end of the vendor's block.
void TestPortInfo::pciOverlongLines()
{
    QByteArray ids;
    ids += "# " + QByteArray(1022, '-') + "1af4  Fake vendor in a comment\n";
    // The real vendor line; its tail of x's must not end the vendor's block.
    ids += "1af4  Real vendor " + QByteArray(2000, 'x') + "\n";
    // A tab and 1023 y's make 1024 bytes again, ahead of a fake device 1001.
    ids += "\t" + QByteArray(1023, 'y') + "1001  Fake device\n";
    ids += "\t1001  " + QByteArray(1500, 'n') + "\n";
    ids += "\t1003  Virtio console\n";
    QBuffer buffer(&ids);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QCOMPARE(pSerUnixPortDeviceInfo::pciDeviceName(buffer, 0x1af4, 0x1003), QString("Virtio console"));
    buffer.seek(0);
    QString cut = pSerUnixPortDeviceInfo::pciDeviceName(buffer, 0x1af4, 0x1001);
    // The real 1001 line's name is returned cut, short of the line limit.
    QVERIFY(cut.startsWith("nnn"));
    QVERIFY(cut.size() < 1024);
}

void TestPortInfo::rescanRules()
{
    SerialRoot root;
    l_uart_types = { { "ttyS0", 4 } };
    root.addStandardPort("ttyS0", pty.slavePath, "platform/serial8250");
    root.addUsbAdapter("ttyUSB3", pty.slavePath, attrs({ { "product", "Cable" } }));
    SerPortDeviceInfo::update();
    QVERIFY(SerPortDeviceInfo::serialPortNames().contains("ttyUSB3"));

    // Gone from the system: hidden, but kept.
    root.remove("dev/ttyUSB3");
    SerPortDeviceInfo::update();
    // The removed adapter stays in the table marked hidden, and leaves both name lists.
    QVERIFY(SerPortDeviceInfo::devices().value("ttyUSB3").flags & SerPortDeviceItem::PortHidden);
    QVERIFY(!SerPortDeviceInfo::serialPortNames().contains("ttyUSB3"));
    QVERIFY(!SerPortDeviceInfo::allPortNames().contains("ttyUSB3"));

    // find() makes it visible in the table, the lists follow at the next change.
    QCOMPARE(SerPortDeviceInfo::find("ttyUSB3").flags, quint32(0x3));
    QVERIFY(!(SerPortDeviceInfo::devices().value("ttyUSB3").flags & SerPortDeviceItem::PortHidden));
    QVERIFY(!SerPortDeviceInfo::serialPortNames().contains("ttyUSB3"));
    // Writing back ttyS0 unchanged counts as a change and rebuilds the lists.
    SerPortDeviceInfo::replaceItem(SerPortDeviceInfo::find("ttyS0"));
    QVERIFY(SerPortDeviceInfo::serialPortNames().contains("ttyUSB3"));

    // Open in this process: stays visible while gone; a scan that finds it
    // again writes fresh flags.
    SerPortDeviceItem inUse = SerPortDeviceInfo::find("ttyS0");
    // The in-use mark is set by hand and written back with replaceItem.
    inUse.flags |= SerPortDeviceItem::PortInUse;
    SerPortDeviceInfo::replaceItem(inUse);
    root.remove("dev/ttyS0");
    SerPortDeviceInfo::update();
    // After its node vanishes, the in-use port keeps its mark and stays in the serial names.
    QCOMPARE(SerPortDeviceInfo::devices().value("ttyS0").flags, quint32(0x2001));
    QVERIFY(SerPortDeviceInfo::serialPortNames().contains("ttyS0"));
    root.link("dev/ttyS0", pty.slavePath);
    SerPortDeviceInfo::update();
    QCOMPARE(SerPortDeviceInfo::devices().value("ttyS0").flags, quint32(0x1));

    // Entered by opening: never hidden, never replaced by a scan that does not find it.
    SerPortDeviceInfo::replaceItem(SerPortDeviceItem("ttyn2", "/dev/ttyn2", "Network port", "", 0x8011));
    // Two scans in a row leave this item unchanged.
    SerPortDeviceInfo::update();
    SerPortDeviceInfo::update();
    QCOMPARE(SerPortDeviceInfo::devices().value("ttyn2").flags, quint32(0x8011));
    QVERIFY(SerPortDeviceInfo::serialPortNames().contains("ttyn2"));

    // Not a serial port: in the list of all ports only.
    SerPortDeviceInfo::replaceItem(SerPortDeviceItem("lp9", "/dev/lp9", "Printer", "", 0x8000));
    QVERIFY(SerPortDeviceInfo::allPortNames().contains("lp9"));
    QVERIFY(!SerPortDeviceInfo::serialPortNames().contains("lp9"));
    SerPortDeviceInfo::replaceItem(SerPortDeviceItem("lp9", "/dev/lp9", "Printer", "", 0));

    // replaceItem overwrites every field, the flags included.
    SerPortDeviceInfo::replaceItem(SerPortDeviceItem("ttyn2", "/dev/x", "Other", "M", 0x1));
    QCOMPARE(SerPortDeviceInfo::find("ttyn2"), SerPortDeviceItem("ttyn2", "/dev/x", "Other", "M", 0x1));
    // ttyn2 now has plain scan flags, so a scan that does not find it takes it out of the list of
    // all ports.
    SerPortDeviceInfo::update();
    QVERIFY(!SerPortDeviceInfo::allPortNames().contains("ttyn2"));
}

void TestPortInfo::registryLookups()
{
    SerialRoot root;
    l_uart_types = { { "ttyS1", 4 } };
    root.addStandardPort("ttyS1", pty.slavePath, "platform/serial8250");
    SerPortDeviceInfo::update();

    // An unknown name gives a default item, its own name as description and an empty device name.
    QCOMPARE(SerPortDeviceInfo::find("nonesuch"), SerPortDeviceItem());
    QCOMPARE(SerPortDeviceInfo::friendlyDescription("nonesuch"), QString("nonesuch"));
    QCOMPARE(SerPortDeviceInfo::deviceName("nonesuch"), QString());
    // The friendly form is the name followed by the description in parentheses, even when the
    // description is empty.
    QCOMPARE(SerPortDeviceInfo::friendlyDescription("ttyS1"), QString("ttyS1 (16550A)"));
    QCOMPARE(SerPortDeviceInfo::deviceName("ttyS1"), QString("/dev/ttyS1"));
    QCOMPARE(SerPortDeviceItem("ttyX", "/dev/ttyX", "", "", 1).friendlyDescription(), QString("ttyX ()"));
    // /dev/ttyS0 is returned though only ttyS1 was scanned.
    QCOMPARE(SerPortDeviceInfo::defaultSerialPort(), QString("/dev/ttyS0"));
    QCOMPARE(SerPortDeviceInfo::serialSpeedNames(),
             QStringList({ "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200",
                           "230400" }));

    // Each kind of entry has its own picture.
    QImage usbMaker = SerPortDeviceItem("a", "/dev/a", "", "", 0xB).icon().toImage();
    QImage usb = SerPortDeviceItem("a", "/dev/a", "", "", 0x3).icon().toImage();
    QImage net = SerPortDeviceItem("a", "/dev/a", "", "", 0x11).icon().toImage();
    QImage plain = SerPortDeviceItem("a", "/dev/a", "", "", 0x1).icon().toImage();
    for (const QImage &image : { usbMaker, usb, net, plain })
        QCOMPARE(image.size(), QSize(16, 16));
    // Four flag values give four different 16 by 16 pictures; flags 0x8 gives the same picture as
    // 0x1.
    QVERIFY(usbMaker != usb && usb != net && net != plain && plain != usbMaker);
    QCOMPARE(SerPortDeviceItem("a", "", "", "", 0x8).icon().toImage(), plain);
    // These resource paths must resolve in the test binary.
    QCOMPARE(QPixmap(":/icons/i22_serialportwidget.png").size(), QSize(22, 22));
    QCOMPARE(QPixmap(":/icons/i16_refresh.png").size(), QSize(16, 16));
}

void TestPortInfo::findByDescription()
{
    SerialRoot root;
    const QByteArray maker = pSerUnixPortDeviceInfo::makerName().toUtf8();
    root.addUsbAdapter("ttyUSB0", pty.slavePath,
                       attrs({ { "product", "Z7 Console Cable" }, { "manufacturer", maker.constData() } }));
    root.addUsbAdapter("ttyUSB1", pty.slavePath,
                       attrs({ { "product", "USB-Serial Controller" }, { "manufacturer", "Prolific" } }),
                       "usb1/1-3");
    SerPortDeviceInfo::update();

    // A single text is found in any letter case.
    QCOMPARE(SerPortDeviceInfo::findDeviceByDescription("console cable").name, QString("ttyUSB0"));
    // With two texts both must be found, each in any letter case.
    QCOMPARE(SerPortDeviceInfo::findDeviceByDescription(maker.toLower(), "CONSOLE").name, QString("ttyUSB0"));
    QCOMPARE(SerPortDeviceInfo::findDeviceByDescription("prolific", "serial").name, QString("ttyUSB1"));
    // "prolific" is found but "console" is not, so a default item comes back.
    QCOMPARE(SerPortDeviceInfo::findDeviceByDescription("prolific", "console"), SerPortDeviceItem());
    // The search rescans: a cable pulled since is no longer found.
    root.remove("dev/ttyUSB0");
    QCOMPARE(SerPortDeviceInfo::findDeviceByDescription("console cable"), SerPortDeviceItem());
}

void TestPortInfo::nameOrder_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");

    // Names starting with tty come before all others, whatever follows.
    QTest::newRow("tty first") << "ttyZ" << "acm0" << true;
    QTest::newRow("tty first, reversed") << "rfcomm0" << "ttyUSB10" << false;
    // Digit runs compare by value after numExpand pads them to ten digits: "ttyS2" becomes
    // "ttyS0000000002", ahead of "ttyS0000000010".
    QTest::newRow("numbers by value") << "ttyS2" << "ttyS10" << true;
    QTest::newRow("numbers by value, reversed") << "ttyS10" << "ttyS2" << false;
    QTest::newRow("letters before numbers") << "ttyS9" << "ttyUSB0" << true;
    // Leading zeros vanish in the padding, so "ttyS01" and "ttyS1" have equal keys and neither is
    // less.
    QTest::newRow("equal keys") << "ttyS01" << "ttyS1" << false;
    QTest::newRow("equal keys, reversed") << "ttyS1" << "ttyS01" << false;
    // Runs longer than ten digits are kept as written, so these compare as text: '9' after '1'
    // makes the first not less.
    QTest::newRow("long runs as written") << "ttyS99999999999" << "ttyS100000000000" << false;
    QTest::newRow("shorter prefix first") << "ttyS" << "ttyS0" << true;
    // A non-ASCII digit expands as a one-digit run: "tty000000000" plus it, against
    // "tty0000000012", differs at the ninth digit, '0' before '1'.
    QTest::newRow("other digits") << QString::fromUtf8("tty\u0663") << QString::fromUtf8("tty12") << true;
}

void TestPortInfo::nameOrder()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QCOMPARE(portLessThan(a, b), less);

    QCOMPARE(numExpand("ttyS2"), QString("ttyS0000000002"));
    QCOMPARE(numExpand("a12b345"), QString("a0000000012b0000000345"));
    // An eleven-digit run is left unpadded.
    QCOMPARE(numExpand("x12345678901"), QString("x12345678901"));
    QCOMPARE(numExpand(QString::fromUtf8("tty\u0663")), QString::fromUtf8("tty000000000\u0663"));
}

void TestPortInfo::sortedLists()
{
    SerialRoot root;
    // With an empty tree, this scan hides every earlier entry, so only the items entered below are
    // listed.
    SerPortDeviceInfo::update();   // everything known so far is hidden
    for (const char *name : { "ttyUSB10", "rfcomm0", "ttyS1", "ttyUSB2", "ttyS0" })
        SerPortDeviceInfo::replaceItem(SerPortDeviceItem(name, QString("/dev/") + name, "", "", 0x8001));
    // tty names first, ttyS before ttyUSB, digits by value (2 before 10), rfcomm0 last.
    QCOMPARE(SerPortDeviceInfo::serialPortNames(),
             QStringList({ "ttyS0", "ttyS1", "ttyUSB2", "ttyUSB10", "rfcomm0" }));
    QCOMPARE(SerPortDeviceInfo::allPortNames(), SerPortDeviceInfo::serialPortNames());

    // Names with equal keys keep the table's order.
    SerPortDeviceInfo::replaceItem(SerPortDeviceItem("ttyS01", "/dev/ttyS01", "", "", 0x8001));
    QStringList tableOrder;
    SerPortDeviceTable table = SerPortDeviceInfo::devices();
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        if (it.key() == "ttyS1" || it.key() == "ttyS01")
            tableOrder << it.key();
    QStringList names = SerPortDeviceInfo::serialPortNames();
    // ttyS01 and ttyS1 share a key, so they follow ttyS0 in the table's own order, which shows the
    // sort is stable.
    QCOMPARE(names.mid(names.indexOf("ttyS0") + 1, 2), tableOrder);
}

// Every operation from several threads at once; a lock taken twice by one
// thread would hang, and the wait below is bounded.
void TestPortInfo::threads()
{
    SerialRoot root;
    // Types 4 and 10, so ttyS0 reads as 16550A and ttyS1 as 16950/954.
    l_uart_types = { { "ttyS0", 4 }, { "ttyS1", 10 } };
    root.addStandardPort("ttyS0", pty.slavePath, "platform/serial8250");
    root.addStandardPort("ttyS1", pty.slavePath, "platform/serial8250");
    root.addUsbAdapter("ttyUSB0", pty.slavePath, attrs({ { "product", "Cable" } }));

    std::vector<std::unique_ptr<QThread>> threads;
    QAtomicInt rounds;
    for (int t = 0; t < 4; ++t) {
        // Adding t to the counter gives each thread a different operation at the same moment.
        threads.emplace_back(QThread::create([t, &rounds] {
            // Every operation at least twice, however slow a loaded machine is.
            QDeadlineTimer deadline(400);
            int i = 0;
            // 18 rounds run each of the nine operations twice; after that the loop goes on until
            // 400 ms have passed.
            while (i < 18 || !deadline.hasExpired()) {
                switch ((i++ + t) % 9) {
                case 0: SerPortDeviceInfo::update(); break;
                case 1: SerPortDeviceInfo::find("ttyS0"); break;
                case 2: SerPortDeviceInfo::devices(); break;
                case 3: SerPortDeviceInfo::serialPortNames(); break;
                case 4: SerPortDeviceInfo::allPortNames(); break;
                case 5: SerPortDeviceInfo::findDeviceByDescription("cable"); break;
                case 6: SerPortDeviceInfo::friendlyDescription("ttyS1"); break;
                case 7: SerPortDeviceInfo::deviceName("ttyUSB0"); break;
                case 8:
                    SerPortDeviceInfo::replaceItem(
                        SerPortDeviceItem(QString("ttyT%1").arg(t), "/dev/x", "", "", 0x8001));
                    break;
                }
                rounds.fetchAndAddRelaxed(1);
            }
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        QVERIFY2(thread->wait(20000), "a registry operation did not return");
    // Four threads times at least 18 rounds each.
    QVERIFY(rounds.loadRelaxed() >= 4 * 18);
    // Concurrent scans still leave ttyS1 described by its UART type 10.
    QCOMPARE(SerPortDeviceInfo::find("ttyS1").description, QString("16950/954"));
    // Thread 3's item, entered with flags 0x8001, survives the concurrent scans.
    QVERIFY(SerPortDeviceInfo::serialPortNames().contains("ttyT3"));
}

QTEST_MAIN(TestPortInfo)
#include "tst_portinfo.moc"
