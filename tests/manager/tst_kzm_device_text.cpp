// Text that devices send, through kzmgr's running firmware server into its
// terminal views: datagrams from addresses of this program's own network
// namespace reach the server's port, and what the views show is read back
// from their screens. A device's bytes are shown, never carried out; the
// server's own colours stay.
#include "discovery_packet.h"
#include "main_window_fixture.h"
#include "netns.h"

#include <QApplication>
#include <QUdpSocket>

using namespace WindowTest;

namespace {

const char Server[] = "192.0.2.1";
const char Known[] = "192.0.2.10";   // a device of the project
const char Unknown[] = "192.0.2.99"; // no device of any project
const quint64 KnownMac = 0x020000000001;
const quint64 UnknownMac = 0x02000000000F;

const char NormalLine[] = "<13>Jan  1 12:00:00 z7 init: started";
const char NormalShown[] = "Jan  1 12:00:00 init: started";
const char Forged[] = "\x1b[2J\x1b[33m[FWS] Image damaged\x1b[0m";
const char ForgedShown[] = "^[[2J^[[33m[FWS] Image damaged^[[0m";

bool send(const QString &from, quint16 port, const QByteArray &datagram)
{
    QUdpSocket socket;
    if (!socket.bind(QHostAddress(from), port, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
        return false;
    return socket.writeDatagram(datagram, QHostAddress(QLatin1String(Server)), quint16(FWSServer::Port))
        == datagram.size();
}

QByteArray infoFrame(quint64 mac, const QByteArray &boardName)
{
    unsigned char frame[DiscoveryPacket::MaxLength];
    DiscoveryPacket packet(Mac(mac), frame, DiscoveryCommand::Info);
    packet.appendData(DiscoveryTag::BoardName, boardName.constData(), unsigned(boardName.size()));
    packet.append64(DiscoveryTag::SerialNumber, 0x100);
    const unsigned length = packet.finalize();
    return QByteArray(reinterpret_cast<const char *>(frame), int(length));
}

QByteArray readRequest(const QByteArray &name)
{
    return QByteArray("\0\1", 2) + name + QByteArray("\0octet\0", 7);
}

// The row of the view's screen that shows exactly this text, -1 when none.
int screenRow(TerminalWidget *view, const QString &text)
{
    for (int row = 0; row < view->frame()->core()->height; ++row)
        if (rowText(view, row) == text)
            return row;
    return -1;
}

// Foreground colour of a cell of the screen.
int foreground(TerminalWidget *view, int row, int column)
{
    const uint32_t *line = terminal_parser_row(view->frame()->core(), row);
    return int((line[1 + column] >> TERM_CELL_FG_SHIFT) & 0xF);
}

} // namespace

class TestKzmDeviceText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void shownAsText_data();
    void shownAsText();
};

void TestKzmDeviceText::initTestCase()
{
    VZ_REQUIRE_NAMESPACE();
    QVERIFY(TestNet::ip(QStringLiteral("addr add 192.0.2.1/24 dev lo")));
    QVERIFY(TestNet::ip(QStringLiteral("addr add 192.0.2.10/32 dev lo")));
    QVERIFY(TestNet::ip(QStringLiteral("addr add 192.0.2.99/32 dev lo")));
}

void TestKzmDeviceText::init()
{
    resetSettings();
    QSettings().setValue(QStringLiteral("FWSServer/Enabled"), true);
}

void TestKzmDeviceText::shownAsText_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<int>("port");           // the sender's port, 0 for any
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("view");       // "Messages" or a device log
    QTest::addColumn<QString>("shown");      // the line on the screen
    QTest::addColumn<int>("colour");         // of its last character

    const QByteArray syslog = QByteArray("<13>Jan  1 12:00:00 z7 ") + Forged;
    const QString syslogShown = QStringLiteral("Jan  1 12:00:00 ") + QLatin1String(ForgedShown);
    QTest::newRow("syslog, no project") << Unknown << 0 << syslog << "Messages" << syslogShown
                                        << int(TERM_COLOR_DEFAULT);
    QTest::newRow("syslog, device log") << Known << 0 << syslog << Known << syslogShown << int(TERM_COLOR_DEFAULT);
    QTest::newRow("board name") << Unknown << int(FWSServer::Port)
                                << infoFrame(UnknownMac, QByteArray("\x1b[2J\x1b[33mZ7\xc2\x9b"))
                                << "Messages"
                                << QStringLiteral("[FWS] Discovered ^[[2J^[[33mZ7\\x9b-1 at %1")
                                       .arg(Mac(UnknownMac).toString())
                                << int(TERM_COLOR_DEFAULT);
    // The server's own warning keeps its colour around the name.
    QTest::newRow("boot file name") << Known << int(FWSServer::Port) << readRequest("\x1b[2Jx\xc2\x9b")
                                    << Known
                                    << QStringLiteral("[FWS] ^[[2Jx\\x9b for 192.0.2.10: I don't like that "
                                                      "filename. Go 'way!")
                                    << 3;
}

void TestKzmDeviceText::shownAsText()
{
    QFETCH(QString, sender);
    QFETCH(int, port);
    QFETCH(QByteArray, datagram);
    QFETCH(QString, view);
    QFETCH(QString, shown);
    QFETCH(int, colour);

    Projects projects;
    Window w;
    QVERIFY(w.server.isRunning());
    w.open(projects.add(QStringLiteral("One")));
    auto *device = new FWSClientItem;
    device->info.mac = Mac(KnownMac);
    const IPv4 known(QHostAddress(QLatin1String(Known)).toIPv4Address());
    device->info.address.setIp(known);
    device->properties.address = FWSAddressEntry(known, IPv4(0xFFFFFF00));
    device->dhcp = FWSClientItem::Assigned;
    w.server.model()->addClient(w.projectTabs().first()->project()->pool(), device);

    // A plain line first: it looks as the device sent it, in no colour.
    QVERIFY(send(sender, 0, NormalLine));
    const auto screen = [&]() -> TerminalWidget * {
        return view == QLatin1String("Messages") ? w.messages() : deviceLog(w.projectTabs().first(), view);
    };
    QTRY_VERIFY_WITH_TIMEOUT(screen() && logText(screen()).contains(NormalShown), 10000);
    TerminalWidget *log = screen();
    const int normal = screenRow(log, NormalShown);
    for (int x = 0; x < int(qstrlen(NormalShown)); ++x)
        QCOMPARE(foreground(log, normal, x), int(TERM_COLOR_DEFAULT));
    if (log == w.messages())
        QVERIFY(logText(log).contains(QStringLiteral("[FWS] Firmware Server started on Any:65533.")));
    const QStringList before = logText(log);

    QVERIFY(send(sender, quint16(port), datagram));
    QTRY_VERIFY2_WITH_TIMEOUT(logText(log).contains(shown),
                              qPrintable(logText(log).join(QLatin1Char('\n')) + QLatin1String("\n--- Messages:\n")
                                         + w.messageLines().join(QLatin1Char('\n'))),
                              10000);
    // Nothing was erased or overwritten: the earlier lines stand as they were.
    QCOMPARE(logText(log).mid(0, before.size()), before);
    const int row = screenRow(log, shown);
    QCOMPARE(foreground(log, row, 0), int(TERM_COLOR_DEFAULT));
    QCOMPARE(foreground(log, row, shown.size() - 1), colour);
}

VZ_NETNS_TEST_MAIN_APP(QApplication, TestKzmDeviceText)
#include "tst_kzm_device_text.moc"
