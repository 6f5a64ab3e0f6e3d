// The firmware server tab's small dialogs: the address pool, the device
// information and the device properties, and the progress bar delegate.
#include "../firmware-server/pool_fixture.h"
#include "fws_client_dialog.h"
#include "fws_client_properties_dialog.h"
#include "fws_pool_config_dialog.h"
#include "fws_server.h"
#include "fws_state_widget.h"
#include "test_tmp.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyle>
#include <QToolTip>
#include <QtTest>

// Drives the firmware server's address pool, device information and device properties dialogs, and
// its state delegate, through their widgets, which are found by object name. The checks cover what
// each one shows, accepts and stores. Text is typed with real key clicks so that the dialogs' own
// validation runs. The enabled state of the OK button is then read as the verdict of that
// validation. Data-driven slots pair each *_data table with its test, one row per case, and the
// delegate test compares whole rendered images with the style's own progress bar.
Q_DECLARE_METATYPE(FWSClientItem *)

namespace {

// Precondition: the dialog has a QDialogButtonBox named m_btns; otherwise findChild returns null
// and this call dereferences it.
QPushButton *okButton(QDialog *dialog)
{
    return dialog->findChild<QDialogButtonBox *>(QStringLiteral("m_btns"))->button(QDialogButtonBox::Ok);
}

// Returns null when no line edit has that object name, so callers rely on the name matching the
// dialog's form.
QLineEdit *line(QWidget *dialog, const char *name)
{
    return dialog->findChild<QLineEdit *>(QLatin1String(name));
}

// As if the user typed the whole text.
void typeText(QLineEdit *edit, const QString &text)
{
    // Selecting and deleting first clears any text the dialog put in, so the line ends up holding
    // exactly the typed text. Each key click then fires the same edit signals as a user's typing.
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
}

} // namespace

class TestFWSDialogs : public QObject
{
    Q_OBJECT

private slots:
    void poolLine_data();
    void poolLine();
    void poolShowsTheNormalForm();
    void clientInformation_data();
    void clientInformation();
    void clientDialogFollowsItsDevice();
    void properties_data();
    void properties();
    void propertiesHintForDeviceWithoutAddress();
    void delegatePaintsProgressOnlyInStateCell();
};

// Columns: the typed text, whether OK may be enabled, and the MAC values the dialog must return,
// in order. Blanks and tabs around entries are tolerated and dashes work as separators. An empty
// entry between or after commas, an all-zero address, a non-hex digit or a seventh group makes the
// line invalid.
void TestFWSDialogs::poolLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<quint64>>("macs");

    QTest::newRow("two, blank after comma") << "00:11:22:33:44:55, 00:11:22:33:44:66" << true
                                            << QList<quint64>{0x001122334455ull, 0x001122334466ull};
    // Short forms stay short: the pool completes no vendor prefix.
    QTest::newRow("short forms, dashes, blanks") << " 0a-0b-0c-0d-0e-0f ,\t1:23 " << true
                                                 << QList<quint64>{0x0A0B0C0D0E0Full, 0x123ull};
    // Going by the expected values, groups are read as written, without padding each to two
    // digits. So 1:2:3:4:5:6 gives 0x123456 while 01:02:03:04:05:06 gives 0x010203040506, just as
    // 1:23 above gives 0x123; both entries come back in the order typed.
    QTest::newRow("repeated kept") << "1:2:3:4:5:6,01:02:03:04:05:06" << true
                                   << QList<quint64>{0x123456ull, 0x010203040506ull};
    // Empty and blank text both give a valid, empty pool.
    QTest::newRow("empty") << "" << true << QList<quint64>();
    QTest::newRow("blank") << "   " << true << QList<quint64>();
    QTest::newRow("doubled comma") << "1:2:3:4:5:6,,1:2:3:4:5:7" << false << QList<quint64>();
    QTest::newRow("trailing comma") << "1:2:3:4:5:6," << false << QList<quint64>();
    QTest::newRow("all zero") << "0:0:0:0:0:0" << false << QList<quint64>();
    QTest::newRow("not hex") << "00:11:22:33:44:GG" << false << QList<quint64>();
    QTest::newRow("seven groups") << "1:2:3:4:5:6:7" << false << QList<quint64>();
}

// Checks the OK button after typing, then presses Return in the line. A valid line lets the dialog
// finish, with one finished signal and the window hidden; an invalid one leaves it open and emits
// nothing.
void TestFWSDialogs::poolLine()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QList<quint64>, macs);

    FWSPoolConfigDialog dialog;
    dialog.show();
    QVERIFY(okButton(&dialog)->isEnabled()); // an empty pool is a valid pool
    typeText(line(&dialog, "m_le_mac"), text);
    QCOMPARE(okButton(&dialog)->isEnabled(), ok);

    QSignalSpy finished(&dialog, &QDialog::finished);
    // Return goes to the dialog through the line edit; the expected counts show that it is ignored
    // while OK is disabled.
    QTest::keyClick(line(&dialog, "m_le_mac"), Qt::Key_Return);
    QCOMPARE(finished.count(), ok ? 1 : 0);
    QCOMPARE(dialog.isVisible(), !ok);
    if (ok) {
        QList<quint64> got;
        // Each Mac is turned into its plain quint64 value to compare with the table's column.
        for (const Mac &m : dialog.macs())
            got << m.value();
        QCOMPARE(got, macs);
    }
}

// Loads a pool holding two devices and checks the line the dialog fills from it. Each address is
// written in upper-case hex, two digits a group, with colons, and entries are joined by a comma
// and a blank. So 0x000000000001 shows as 00:00:00:00:00:01, although the short form 1 would also
// be accepted.
void TestFWSDialogs::poolShowsTheNormalForm()
{
    FWSServer server;
    // The fake project file lives in a temporary folder that is removed when dir goes out of scope
    // at the end of this slot.
    QTemporaryDir dir(TestTmp::folderTemplate(QStringLiteral("pool")));
    FakeProject project(dir.filePath(QStringLiteral("demo.kzp")));
    FWSPoolItem *pool = server.model()->loadPool(&project);
    project.setPool(pool);
    addDevice(pool, 0x0A0B0C0D0E0Full);
    addDevice(pool, 0x000000000001ull);

    FWSPoolConfigDialog dialog;
    dialog.setData(pool);
    QCOMPARE(line(&dialog, "m_le_mac")->text(), QStringLiteral("0A:0B:0C:0D:0E:0F, 00:00:00:00:00:01"));
    QVERIFY(okButton(&dialog)->isEnabled());
    // Left untouched, the dialog hands back the pool's own addresses in the same order.
    QCOMPARE(dialog.macs(), pool->macs());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("IP Address Server"));
}

// Columns: the device's network and development mode codes, its address, netmask, gateway and
// board name, then the texts the dialog must show for the mode, the address and the group title.
void TestFWSDialogs::clientInformation_data()
{
    QTest::addColumn<int>("netMode");
    QTest::addColumn<int>("devMode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("netmask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QString>("boardName");
    QTest::addColumn<QString>("modeText");
    QTest::addColumn<QString>("ipText");
    QTest::addColumn<QString>("title");

    QTest::newRow("DHCP, prefix, gateway") << 1 << 0 << "192.0.2.10" << "255.255.255.0" << "192.0.2.1" << "ctl"
                                           << "DHCP"
                                           << "192.0.2.10/24 (GW=192.0.2.1)"
                                           << "Information about ctl-74565";
    QTest::newRow("static in development mode")
        << 2 << 1 << "10.1.2.3" << "255.0.0.0" << "0.0.0.0" << "ctl"
        << "Static Address (DEVELOPMENT MODE)"
        << "10.1.2.3/8"
        << "Information about ctl-74565";
    QTest::newRow("unknown mode, dotted netmask")
        << 7 << 1 << "192.0.2.10" << "255.0.255.0" << "0.0.0.0" << ""
        << "Mode #7 (DEVELOPMENT MODE)"
        << "192.0.2.10/255.0.255.0"
        << "Information about 18-74565";
    QTest::newRow("disabled, no address") << 0 << 0 << "0.0.0.0" << "0.0.0.0" << "192.0.2.1" << "ctl"
                                          << "Networking disabled"
                                          << "None"
                                          << "Information about ctl-74565";
    // With nothing reported, the mode shows as #-1, and a development mode of -1 adds no suffix.
    QTest::newRow("nothing reported") << -1 << -1 << "0.0.0.0" << "0.0.0.0" << "0.0.0.0" << ""
                                      << "Mode #-1"
                                      << "None"
                                      << "Information about 18-74565";
}

// Fills a device's reported information directly, then checks every line of the information dialog
// after setClient.
void TestFWSDialogs::clientInformation()
{
    QFETCH(int, netMode);
    QFETCH(int, devMode);
    QFETCH(QString, address);
    QFETCH(QString, netmask);
    QFETCH(QString, gateway);
    QFETCH(QString, boardName);

    FWSClientItem device;
    FWSClientInfo &info = device.info;
    info.mac = Mac(0x00A0B1C2D3E4ull);
    info.netMode = netMode;
    info.devMode = devMode;
    info.address = FWSAddressEntry(ip(qPrintable(address)), ip(qPrintable(netmask)));
    info.gateway = ip(qPrintable(gateway));
    info.boardName = boardName;
    info.boardId = 18;
    info.serialNumber = 0x0000000001234567ull; // >> 8: 0x12345 = 74565
    info.madeDate = QDateTime(QDate(2009, 3, 4), QTime(5, 6, 7));

    FWSClientDialog dialog;
    dialog.setClient(&device);
    QFETCH(QString, title);
    QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("m_grp_info"))->title(), title);
    QFETCH(QString, modeText);
    QCOMPARE(line(&dialog, "m_le_netmode")->text(), modeText);
    QFETCH(QString, ipText);
    QCOMPARE(line(&dialog, "m_le_ip")->text(), ipText);
    QCOMPARE(line(&dialog, "m_le_mac")->text(), QStringLiteral("00:A0:B1:C2:D3:E4"));
    QCOMPARE(line(&dialog, "m_le_hw")->text(), boardName);
    // The serial number is shown in three hex parts: the top byte 00, the next six bytes
    // 000000012345 and the low byte 67.
    QCOMPARE(line(&dialog, "m_le_serial")->text(), QStringLiteral("00 - 000000012345 - 67"));
    // The date is compared with Qt's TextDate form of the same value rather than with a fixed
    // string.
    QCOMPARE(line(&dialog, "m_le_manufdate")->text(), info.madeDate.toString(Qt::TextDate));
    QVERIFY(line(&dialog, "m_le_ip")->isReadOnly());
}

// The dialog's buttons emit signals that carry the device it shows. Once that device is deleted,
// the dialog hides itself and its signals carry null instead.
void TestFWSDialogs::clientDialogFollowsItsDevice()
{
    // QSignalSpy can store only arguments of registered metatypes, so without this the spies could
    // not record the device pointers.
    qRegisterMetaType<FWSClientItem *>();
    auto *device = new FWSClientItem;
    FWSClientDialog dialog;
    dialog.setClient(device);
    QSignalSpy buzz(&dialog, &FWSClientDialog::buzzClient);
    QSignalSpy reset(&dialog, &FWSClientDialog::resetClient);
    QSignalSpy config(&dialog, &FWSClientDialog::configClient);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Clicks the three buttons in turn; each must emit its own signal exactly once.
    for (const char *name : {"m_pb_buzz", "m_pb_reset", "m_pb_config"})
        dialog.findChild<QPushButton *>(QLatin1String(name))->click();
    QCOMPARE(buzz.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(config.count(), 1);
    QCOMPARE(buzz.at(0).at(0).value<FWSClientItem *>(), device);
    QVERIFY(dialog.isVisible()); // the buttons leave it open

    // The test owns the device and deletes it here while the dialog still shows it.
    delete device;
    QVERIFY(!dialog.isVisible());
    dialog.findChild<QPushButton *>(QStringLiteral("m_pb_reset"))->click();
    QCOMPARE(reset.count(), 2);
    QCOMPARE(reset.at(1).at(0).value<FWSClientItem *>(), static_cast<FWSClientItem *>(nullptr));
}

// Columns: the address and netmask loaded into the dialog, the text the IP line must show, the
// text to type over it, the sub-architecture to type, whether OK may be enabled, and the address,
// netmask and broadcast that must be stored.
void TestFWSDialogs::properties_data()
{
    QTest::addColumn<QString>("address");    // loaded
    QTest::addColumn<QString>("netmask");
    QTest::addColumn<QString>("shown");      // in the line
    QTest::addColumn<QString>("typed");      // null: leave the line alone
    QTest::addColumn<QString>("subArch");    // typed into the second line
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("storedIp");
    QTest::addColumn<QString>("storedMask");
    QTest::addColumn<QString>("storedBroadcast");

    QTest::newRow("prefix kept") << "192.0.2.7" << "255.255.255.0" << "192.0.2.7/24" << QString() << "dev"
                                 << true << "192.0.2.7" << "255.255.255.0" << "192.0.2.255";
    QTest::newRow("netmask no prefix: address alone")
        << "192.0.2.7" << "255.0.255.0" << "192.0.2.7" << QString() << "" << true << "192.0.2.7"
        << "255.255.255.0" << "192.0.2.255";
    QTest::newRow("class C default") << "0.0.0.0" << "0.0.0.0" << "" << "192.0.2.9" << "" << true << "192.0.2.9"
                                     << "255.255.255.0" << "192.0.2.255";
    QTest::newRow("class B default") << "0.0.0.0" << "0.0.0.0" << "" << "172.16.1.2" << "" << true << "172.16.1.2"
                                     << "255.255.0.0" << "172.16.255.255";
    QTest::newRow("class A default") << "0.0.0.0" << "0.0.0.0" << "" << "10.1.2.3" << "" << true << "10.1.2.3"
                                     << "255.0.0.0" << "10.255.255.255";
    QTest::newRow("dotted netmask") << "0.0.0.0" << "0.0.0.0" << "" << "10.1.2.3/255.255.0.0" << "" << true
                                    << "10.1.2.3" << "255.255.0.0" << "10.1.255.255";
    // The sub-architecture is stored exactly as typed, blanks included.
    QTest::newRow("sub-architecture as typed")
        << "192.0.2.7" << "255.255.255.0" << "192.0.2.7/24" << QString() << " arm v7 " << true << "192.0.2.7"
        << "255.255.255.0" << "192.0.2.255";
    QTest::newRow("empty") << "192.0.2.7" << "255.255.255.0" << "192.0.2.7/24" << "" << "" << false << ""
                           << "" << "";
    QTest::newRow("prefix too short") << "0.0.0.0" << "0.0.0.0" << "" << "10.1.2.3/7" << "" << false << "" << ""
                                      << "";
    QTest::newRow("class D") << "0.0.0.0" << "0.0.0.0" << "" << "224.0.0.1" << "" << false << "" << "" << "";
    QTest::newRow("holey netmask") << "0.0.0.0" << "0.0.0.0" << "" << "10.1.2.3/255.0.255.0" << "" << false << ""
                                   << "" << "";
    QTest::newRow("text") << "0.0.0.0" << "0.0.0.0" << "" << "abc" << "" << false << "" << "" << "";
}

// Loads properties and device information and checks the lines as first shown. It then types the
// row's text and calls accept directly, which bypasses the disabled OK button. The result
// therefore shows whether accept itself refuses invalid input.
void TestFWSDialogs::properties()
{
    QFETCH(QString, address);
    QFETCH(QString, netmask);
    QFETCH(QString, typed);
    QFETCH(QString, subArch);
    QFETCH(bool, ok);

    FWSClientProperties props;
    props.gateway = ip("192.0.2.1");
    props.address = FWSAddressEntry(ip(qPrintable(address)), ip(qPrintable(netmask)));
    props.subArch = QStringLiteral("old");
    FWSClientInfo info;
    info.mac = Mac(0x00A0B1C2D3E4ull);
    info.boardName = QStringLiteral("ctl");

    FWSClientPropertiesDialog dialog;
    dialog.setClientInfo(info);
    dialog.setClientProperties(props);
    dialog.show();
    // The second description label shows the second line of the device's formatted information.
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("m_lbl_description2"))->text(), info.formatted().at(1));
    QFETCH(QString, shown);
    QCOMPARE(line(&dialog, "m_le_ip")->text(), shown);
    QCOMPARE(line(&dialog, "m_le_sub_arch")->text(), QStringLiteral("old"));
    // A null typed column leaves the loaded text in place; an empty one, in contrast, clears the
    // line.
    if (!typed.isNull())
        typeText(line(&dialog, "m_le_ip"), typed);
    typeText(line(&dialog, "m_le_sub_arch"), subArch);
    QCOMPARE(okButton(&dialog)->isEnabled(), ok);

    dialog.accept();
    QCOMPARE(dialog.result() == QDialog::Accepted, ok);
    if (!ok)
        return;
    const FWSClientProperties stored = dialog.clientProperties();
    QFETCH(QString, storedIp);
    QCOMPARE(stored.address.ip().toString(), storedIp);
    QFETCH(QString, storedMask);
    QCOMPARE(stored.address.netmask().toString(), storedMask);
    QFETCH(QString, storedBroadcast);
    QCOMPARE(stored.address.broadcast().toString(), storedBroadcast);
    QCOMPARE(stored.subArch, subArch);
    // This dialog does not edit the gateway, so it comes back as loaded.
    QCOMPARE(stored.gateway, props.gateway);
}

// A device with default properties leaves OK disabled, and the dialog shows a hint in a tooltip
// after a delay: not before 400 ms, and within 10 s.
void TestFWSDialogs::propertiesHintForDeviceWithoutAddress()
{
    FWSClientPropertiesDialog dialog;
    dialog.setClientProperties(FWSClientProperties());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!okButton(&dialog)->isEnabled());
    QElapsedTimer clock;
    clock.start();
    // QTRY keeps the event loop running between checks, so the dialog's delayed tooltip can appear
    // while it waits.
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 10000);
    QVERIFY(clock.elapsed() >= 400);
    QCOMPARE(QToolTip::text(), FWSClientPropertiesDialog::notificationText());
    QVERIFY(QToolTip::text().startsWith(QLatin1String("<P>Please assign an IP address to the client device.</P>\n")));
    QToolTip::hideText();
}

// Gives every cell the text 40% and the value 40 under Qt::UserRole, then renders cells with the
// state delegate and with a plain QStyledItemDelegate. Column 3 must be drawn exactly as the
// style's own progress bar, and column 1 exactly as the plain delegate draws it.
void TestFWSDialogs::delegatePaintsProgressOnlyInStateCell()
{
    QStandardItemModel model(1, 4);
    for (int column = 0; column < 4; ++column) {
        model.setData(model.index(0, column), QStringLiteral("40%"));
        model.setData(model.index(0, column), 40, Qt::UserRole);
    }
    model.setData(model.index(0, 2), QVariant(), Qt::UserRole);

    // Each call paints into a fresh white 120x20 image with the same option, so two results are
    // equal only if the delegates drew the same pixels.
    const auto paint = [&](const QStyledItemDelegate &delegate, const QModelIndex &index) {
        QImage image(120, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.palette = QApplication::palette();
        delegate.paint(&painter, option, index);
        return image;
    };
    FWSStateDelegate stateDelegate;
    QStyledItemDelegate plain;

    // The reference image: a 0 to 100 bar at 40 with its text shown, drawn by the application
    // style into an image of the same size.
    QImage bar(120, 20, QImage::Format_RGB32);
    bar.fill(Qt::white);
    {
        QPainter painter(&bar);
        QStyleOptionProgressBar option;
        option.rect = bar.rect();
        option.minimum = 0;
        option.maximum = 100;
        option.progress = 40;
        option.text = QStringLiteral("40%");
        option.textVisible = true;
        QApplication::style()->drawControl(QStyle::CE_ProgressBar, &option, &painter);
    }
    // This guards the comparison below: if the plain delegate happened to draw the same bar, that
    // check would prove nothing.
    QVERIFY(bar != paint(plain, model.index(0, 3)));
    QCOMPARE(paint(stateDelegate, model.index(0, 3)), bar);
    // Elsewhere, or without a percentage, the cell is painted as usual.
    QCOMPARE(paint(stateDelegate, model.index(0, 1)), paint(plain, model.index(0, 1)));
    // Clearing the percentage in column 3 makes the state delegate paint that cell as usual too.
    model.setData(model.index(0, 3), QVariant(), Qt::UserRole);
    QCOMPARE(paint(stateDelegate, model.index(0, 3)), paint(plain, model.index(0, 3)));
}

QTEST_MAIN(TestFWSDialogs)
#include "tst_fws_dialogs.moc"
