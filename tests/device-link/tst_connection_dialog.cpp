// The connection settings dialog, offscreen: its pages, the record it fills
// and reads back, the speed and address rules, the file and folder checks
// and the certificate view. With VZ_SCREENSHOT set to a file name the
// dialog's TLS page is saved there (for example under xvfb-run).
#include "certinfo.h"
#include "connection-settings.h"
#include "ser-portinfo.h"
#include "ser-serialportwidget.h"

#include "connection-fixture.h"
#include "modal_answer.h"
#include "serial_root.h"
#include "requirement.h"
#include "tls-fixture.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

// The dialog with its choosers answered by the test.
class Dialog : public ConnectionSettingsDialog
{
public:
    // These are the values the overridden choosers return. An empty value acts as a cancelled
    // chooser, as the first click in browse shows.
    QString chosenFile;
    QString chosenDirectory;
    // Collects each chooser caption in call order. Warnings are then checked to carry the last
    // caption as their title.
    QStringList captions;

protected:
    // Overriding the chooser avoids a real file dialog, so the tests run without interaction.
    QString chooseFile(const QString &caption, const QString &) override
    {
        captions << caption;
        return chosenFile;
    }
    QString chooseDirectory(const QString &caption, const QString &) override
    {
        captions << caption;
        return chosenDirectory;
    }
};

// Aborts the whole run with qFatal when a named widget is missing, instead of letting a test
// dereference null.
template <class W>
W *child(QWidget *d, const char *name)
{
    W *w = d->findChild<W *>(name);
    if (!w)
        qFatal("no %s", name);
    return w;
}

} // namespace

class TestConnectionDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void form();
    void pages_data();
    void pages();
    void bisFields_data();
    void bisFields();
    void roundTrip_data();
    void roundTrip();
    void speedRules();
    void listenAnywhere_data();
    void listenAnywhere();
    void seconds();
    void noBisMode();
    void browse();
    void viewCertificate();
    void screenshot();

private:
    std::unique_ptr<SerialRoot> root;
    std::unique_ptr<TlsFixture> tls;
};

void TestConnectionDialog::initTestCase()
{
    root.reset(new SerialRoot);
    // Registers one known port, so the port chooser has a predictable first entry for roundTrip.
    SerPortDeviceInfo::replaceItem(SerPortDeviceItem("ttyUSB0", "/dev/ttyUSB0", "Z7 Console Cable", "", 0x800B));
    VZ_REQUIRE_PROGRAM(TlsFixture::available(), "/usr/bin/openssl");
    tls.reset(new TlsFixture);
    const QString failed = tls->make();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestConnectionDialog::form()
{
    Dialog d;
    QCOMPARE(d.objectName(), QString("ConnectionSettingsDialog"));
    QCOMPARE(d.windowTitle(), QString("Connection settings"));
    // A fresh dialog opens in the disabled mode, with the blank protocol page.
    QCOMPARE(child<QStackedWidget>(&d, "m_stk_settings")->currentWidget()->objectName(), QString("m_pg_disabled"));
    QCOMPARE(child<QStackedWidget>(&d, "m_stk_protocol")->currentWidget()->objectName(), QString("m_pg_protocol_blank"));
    QComboBox *speed = child<QComboBox>(&d, "m_cb_speed");
    QVERIFY(speed->isEditable());
    // The speed box is editable, so unlisted speeds can be typed. It lists ten speeds and starts
    // at 115200.
    QCOMPARE(speed->count(), 10);
    QCOMPARE(speed->currentText(), QString("115200"));
    QComboBox *handshake = child<QComboBox>(&d, "m_cb_handshake");
    QCOMPARE(handshake->count(), 3);
    QCOMPARE(handshake->itemText(1), QString("RTS/CTS"));
    // The item data, not the position, holds the handshake value. Here index 2 carries 2.
    QCOMPARE(handshake->itemData(2).toInt(), 2);
    QComboBox *verify = child<QComboBox>(&d, "m_cb_client_verification");
    QCOMPARE(verify->itemText(2), QString("Verify"));
    QCOMPARE(verify->maxVisibleItems(), 100);
    QCOMPARE(child<QSpinBox>(&d, "m_sb_server_port")->value(), 10000);
    // The text "None" replaces the number when the box sits at its minimum value.
    QCOMPARE(child<QSpinBox>(&d, "m_sb_bis_src_address")->specialValueText(), QString("None"));
    QCOMPARE(child<QLineEdit>(&d, "m_le_client_address")->placeholderText(), QString("localhost"));
    QCOMPARE(child<SerSerialPortWidget>(&d, "m_spw_port")->label(), QString());

    // The tab order of the form: the focus chain meets the fields in this order.
    const QStringList order = { "m_rb_disabled", "m_rb_serial", "m_rb_client", "m_rb_server", "m_spw_port",
                                "m_cb_speed", "m_cb_handshake", "m_le_client_address", "m_sb_client_port",
                                "m_le_server_address", "m_sb_server_port", "m_grp_ssl", "m_le_private_key_file",
                                "m_pb_browse_private_key_file", "m_le_server_certificate_file",
                                "m_pb_browse_server_certificate_file", "m_le_ca_certificates_directory",
                                "m_pb_browse_ca_certificates_directory", "m_pb_view_server_certificate",
                                "m_cb_client_verification", "m_grp_bis", "m_rb_bis_master", "m_rb_bis_slave",
                                "m_sb_bis_src_address", "m_sb_bis_dst_address", "m_sb_bis_tries", "m_sb_bis_timeout",
                                "m_buttunz" };
    // Walks the focus chain from the dialog until it returns to the dialog, keeping only each
    // name's first appearance. The 500-step cap stops the loop if the chain never comes back.
    QStringList chain;
    QWidget *w = &d;
    for (int i = 0; i < 500; ++i) {
        w = w->nextInFocusChain();
        if (w == &d)
            break;
        if (!chain.contains(w->objectName()))
            chain << w->objectName();
    }
    // Each expected name must come later in the chain than the one before it. A missing name gives
    // an index of -1, which is never greater than last, so the test fails and prints the whole
    // chain.
    int last = -1;
    for (const QString &name : order) {
        const int at = chain.indexOf(name);
        QVERIFY2(at > last, qPrintable(name + " in " + chain.join(' ')));
        last = at;
    }
}

void TestConnectionDialog::pages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("protocol");
    QTest::addColumn<bool>("enabled");
    // Each row pairs a mode button with the settings page and protocol page it must show, and
    // whether the pages are enabled.
    QTest::newRow("serial") << "m_rb_serial" << "m_pg_serial" << "m_pg_protocol_bis" << true;
    QTest::newRow("client") << "m_rb_client" << "m_pg_client" << "m_pg_protocol_ssl" << true;
    QTest::newRow("server") << "m_rb_server" << "m_pg_server" << "m_pg_protocol_ssl" << true;
    QTest::newRow("disabled") << "m_rb_disabled" << "m_pg_disabled" << "m_pg_protocol_blank" << false;
}

void TestConnectionDialog::pages()
{
    QFETCH(QString, button);
    QFETCH(QString, page);
    QFETCH(QString, protocol);
    QFETCH(bool, enabled);
    Dialog d;
    d.show();
    // Client is selected first so that each row's click is a real change, including the "disabled"
    // row, which is already the default mode.
    child<QRadioButton>(&d, "m_rb_client")->click();
    // A simulated mouse click needs the dialog shown, hence the show() above.
    QTest::mouseClick(child<QRadioButton>(&d, qPrintable(button)), Qt::LeftButton);
    QStackedWidget *settings = child<QStackedWidget>(&d, "m_stk_settings");
    QStackedWidget *proto = child<QStackedWidget>(&d, "m_stk_protocol");
    QCOMPARE(settings->currentWidget()->objectName(), page);
    QCOMPARE(proto->currentWidget()->objectName(), protocol);
    // Only the disabled mode turns both stacks off.
    QCOMPARE(settings->isEnabled(), enabled);
    QCOMPARE(proto->isEnabled(), enabled);
}

void TestConnectionDialog::bisFields_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("enabled");   // s source, d destination, t tries, o timeout
    QTest::newRow("master") << "m_rb_bis_master" << "dto";
    QTest::newRow("slave") << "m_rb_bis_slave" << "s";
    QTest::newRow("trace") << "m_rb_bis_trace" << "sd";
}

void TestConnectionDialog::bisFields()
{
    QFETCH(QString, button);
    QFETCH(QString, enabled);
    Dialog d;
    d.show();
    child<QRadioButton>(&d, "m_rb_serial")->click();
    // The BiS group is checked so that its fields can be enabled at all. Only the mode buttons
    // then decide which ones are.
    child<QGroupBox>(&d, "m_grp_bis")->setChecked(true);
    child<QRadioButton>(&d, qPrintable(button))->click();
    QCOMPARE(child<QSpinBox>(&d, "m_sb_bis_src_address")->isEnabled(), enabled.contains('s'));
    QCOMPARE(child<QSpinBox>(&d, "m_sb_bis_dst_address")->isEnabled(), enabled.contains('d'));
    QCOMPARE(child<QSpinBox>(&d, "m_sb_bis_tries")->isEnabled(), enabled.contains('t'));
    QCOMPARE(child<QDoubleSpinBox>(&d, "m_sb_bis_timeout")->isEnabled(), enabled.contains('o'));
}

void TestConnectionDialog::roundTrip_data()
{
    QTest::addColumn<ConnectionSettings>("settings");

    ConnectionSettings serial;
    serial.mode = ConnectionSettings::Serial;
    serial.bisEnabled = true;
    serial.bisMode = ConnectionSettings::BisMaster;
    serial.bisSourceAddress = 12;
    serial.bisDestinationAddress = 5;
    serial.bisTries = 25;
    serial.bisTimeout = 2500;
    serial.serialPort = "ttyUSB0";
    serial.serialSpeed = 57600;
    serial.serialHandshake = 2;
    QTest::newRow("serial BiS master") << serial;

    ConnectionSettings typed = serial;
    typed.serialPort = "ttyACM3:1";
    // 14400 is not in the list, so it must survive being read back from the box's edit text.
    typed.serialSpeed = 14400;   // not listed, typed
    typed.bisMode = ConnectionSettings::BisTrace;
    typed.bisTries = 1;
    // A source of -1 must read back as -1 through the address box.
    typed.bisSourceAddress = -1;
    QTest::newRow("serial, typed port and speed") << typed;

    ConnectionSettings client;
    client.mode = ConnectionSettings::TcpClient;
    client.clientAddress = "device.example";
    client.clientPort = 23456;
    client.sslEnabled = true;
    client.privateKeyFile = "/keys/client.key";
    client.localCertFile = "/keys/client.crt";
    client.caCertDir = "/keys/ca";
    client.peerVerifyMode = ConnectionSettings::VerifyOptional;
    client.bisMode = ConnectionSettings::BisSlave;
    QTest::newRow("TLS client") << client;

    ConnectionSettings server;
    server.mode = ConnectionSettings::TcpServer;
    server.serverAddress = "127.0.0.1";
    server.serverPort = 65535;
    server.peerVerifyMode = ConnectionSettings::VerifyNone;
    QTest::newRow("server") << server;

    ConnectionSettings disabled;
    disabled.mode = ConnectionSettings::Disabled;
    // In the disabled row the ports are 1, the boxes' minimum, so nothing is clamped.
    disabled.clientPort = 1;
    disabled.serverPort = 1;
    QTest::newRow("disabled") << disabled;
}

void TestConnectionDialog::roundTrip()
{
    QFETCH(ConnectionSettings, settings);
    Dialog d;
    d.setSettings(settings);
    ConnectionSettings back;
    // getSettings returns true when every field is valid, and only then fills the record.
    QVERIFY(d.getSettings(&back));
    // Ports of 0 show as the boxes' minimum 1; without a port name the
    // chooser keeps its first listed port.
    ConnectionSettings expected = settings;
    // The clamp follows the comment above. For example, a row that leaves clientPort at 0 expects
    // it back as 1.
    expected.clientPort = qMax(1u, expected.clientPort);
    expected.serverPort = qMax(1u, expected.serverPort);
    if (expected.serialPort.isEmpty())
        expected.serialPort = SerPortDeviceInfo::serialPortNames().value(0);
    QCOMPARE(fields(back), fields(expected));

    // Accepting closes the dialog.
    d.show();
    // An OK click runs the same validation, and valid settings close the dialog with Accepted.
    child<QDialogButtonBox>(&d, "m_buttunz")->button(QDialogButtonBox::Ok)->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
}

void TestConnectionDialog::speedRules()
{
    ConnectionSettings serial;
    serial.mode = ConnectionSettings::Serial;
    // Speeds that are not a positive number are refused: a word, an empty text, zero and a
    // negative value.
    for (const char *bad : { "fast", "", "0", "-9600" }) {
        Dialog d;
        d.setSettings(serial);
        child<QComboBox>(&d, "m_cb_speed")->setEditText(bad);
        ConnectionSettings record;
        record.clientPort = 77;
        QVERIFY2(!d.getSettings(&record), bad);
        // A refused speed leaves the whole record unwritten, not just its speed.
        QCOMPARE(record.clientPort, 77u);   // untouched
        d.show();
        // accept() on invalid input keeps the dialog open, and its result stays Rejected.
        d.accept();
        QVERIFY2(d.isVisible(), bad);
        QCOMPARE(d.result(), int(QDialog::Rejected));
    }

    // Another mode keeps the record's speed.
    ConnectionSettings client;
    client.mode = ConnectionSettings::TcpClient;
    Dialog d;
    d.setSettings(client);
    // In client mode, the speed box is not validated at all.
    child<QComboBox>(&d, "m_cb_speed")->setEditText("fast");
    ConnectionSettings record;
    QVERIFY(d.getSettings(&record));
    QCOMPARE(record.serialSpeed, 115200u);
    d.show();
    d.accept();
    QCOMPARE(d.result(), int(QDialog::Accepted));

    // A saved speed of 0 leaves the box's own 115200.
    ConnectionSettings unset;
    unset.mode = ConnectionSettings::Serial;
    unset.serialSpeed = 0;
    Dialog e;
    e.setSettings(unset);
    // A stored speed of 0 does not replace the box's default text.
    QCOMPARE(child<QComboBox>(&e, "m_cb_speed")->currentText(), QString("115200"));
}

void TestConnectionDialog::listenAnywhere_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // "any" in any letter case, or an empty text, stores an empty address. A word that merely
    // contains "any" is stored as typed.
    QTest::newRow("ANY") << "ANY" << "";
    QTest::newRow("Any") << "Any" << "";
    QTest::newRow("any") << "any" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("an address") << "127.0.0.1" << "127.0.0.1";
    QTest::newRow("a word with any in it") << "anyhost" << "anyhost";
}

void TestConnectionDialog::listenAnywhere()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    Dialog d;
    child<QRadioButton>(&d, "m_rb_server")->click();
    child<QLineEdit>(&d, "m_le_server_address")->setText(typed);
    ConnectionSettings record;
    QVERIFY(d.getSettings(&record));
    QCOMPARE(record.serverAddress, stored);
    // Clicking the server button alone is enough for getSettings to record the server mode.
    QCOMPARE(record.mode, int(ConnectionSettings::TcpServer));
}

void TestConnectionDialog::seconds()
{
    Dialog d;
    ConnectionSettings s;
    s.bisTimeout = 1000;
    d.setSettings(s);
    QDoubleSpinBox *box = child<QDoubleSpinBox>(&d, "m_sb_bis_timeout");
    // One decimal in the user's own notation ("1,0s" in German).
    QCOMPARE(box->text(), box->locale().toString(1.0, 'f', 1) + "s");
    const struct {
        double seconds;
        unsigned ms;
    } cases[] = { { 2.5, 2500 }, { 4.1, 4100 }, { 0.1, 100 }, { 0.3, 300 } };
    for (const auto &c : cases) {
        box->setValue(c.seconds);
        ConnectionSettings back;
        QVERIFY(d.getSettings(&back));
        QCOMPARE(back.bisTimeout, c.ms);
    }
    // 2560 ms is 2.56 s, which is shown to one decimal as 2.6.
    s.bisTimeout = 2560;   // shown to a tenth
    d.setSettings(s);
    QCOMPARE(box->text(), box->locale().toString(2.6, 'f', 1) + "s");
}

// A record without a BiS mode checks no button; accepting it then stores
// the new record's Trace.
void TestConnectionDialog::noBisMode()
{
    // Master is set first so that a button is checked. The BisNone record must then clear it, not
    // leave the old choice standing.
    Dialog d;
    ConnectionSettings master;
    master.mode = ConnectionSettings::Serial;
    master.bisMode = ConnectionSettings::BisMaster;
    d.setSettings(master);
    QVERIFY(child<QRadioButton>(&d, "m_rb_bis_master")->isChecked());
    ConnectionSettings none = master;
    none.bisMode = ConnectionSettings::BisNone;
    d.setSettings(none);
    for (const char *name : { "m_rb_bis_master", "m_rb_bis_slave", "m_rb_bis_trace" })
        QVERIFY2(!child<QRadioButton>(&d, name)->isChecked(), name);
    ConnectionSettings fresh;
    QVERIFY(d.getSettings(&fresh));
    QCOMPARE(fresh.bisMode, int(ConnectionSettings::BisTrace));
    // A record that already holds Slave keeps it, because no checked button means bisMode is not
    // written.
    ConnectionSettings kept;
    kept.bisMode = ConnectionSettings::BisSlave;
    QVERIFY(d.getSettings(&kept));
    QCOMPARE(kept.bisMode, int(ConnectionSettings::BisSlave));
}

void TestConnectionDialog::browse()
{
    Dialog d;
    d.show();
    child<QRadioButton>(&d, "m_rb_server")->click();
    // SSL is turned on in server mode so that the browse buttons are usable.
    child<QGroupBox>(&d, "m_grp_ssl")->setChecked(true);
    QLineEdit *key = child<QLineEdit>(&d, "m_le_private_key_file");
    QLineEdit *certificate = child<QLineEdit>(&d, "m_le_server_certificate_file");
    QLineEdit *folder = child<QLineEdit>(&d, "m_le_ca_certificates_directory");
    key->setText("previous.key");
    certificate->setText("previous.crt");
    folder->setText("previous");

    // Cancelled: nothing changes.
    child<QPushButton>(&d, "m_pb_browse_private_key_file")->click();
    QCOMPARE(key->text(), QString("previous.key"));
    // The caption is recorded even when the chooser is cancelled. The text is compared exactly as
    // the dialog sets it.
    QCOMPARE(d.captions.last(), QString("Chose Private Key File"));

    struct Case {
        const char *button;
        QString choice;
        QLineEdit *field;
        QString warning;   // empty: the choice is taken
    };
    // A file of the wrong kind is refused in each slot. server.der is accepted as a certificate,
    // and a folder with no CA file is refused.
    const Case cases[] = {
        { "m_pb_browse_private_key_file", tls->path("server.crt"), key, "Cannot load private key file." },
        { "m_pb_browse_private_key_file", tls->path("locked.key"), key, "Cannot load private key file." },
        { "m_pb_browse_private_key_file", tls->path("server.key"), key, "" },
        { "m_pb_browse_server_certificate_file", tls->path("server.key"), certificate, "Cannot load certificate file." },
        { "m_pb_browse_server_certificate_file", tls->path("server.der"), certificate, "" },
        { "m_pb_browse_ca_certificates_directory", tls->path("empty"), folder, "Cannot find any CA certificate file." },
        { "m_pb_browse_ca_certificates_directory", tls->path("ca"), folder, "" },
    };
    for (const Case &c : cases) {
        // Both return values are set because each button consults only its own chooser.
        d.chosenFile = d.chosenDirectory = c.choice;
        const QString before = c.field->text();
        QString text, title;
        // The modal warning is answered by clicking OK, keeping its text and title. The wait is
        // 300 when no box is expected, to keep the run short, and 20000 when one must appear.
        const auto box = TestModal::answer<QMessageBox>([&](QMessageBox *b) {
            text = b->text();
            title = b->windowTitle();
            b->button(QMessageBox::Ok)->click();
        }, nullptr, c.warning.isEmpty() ? 300 : 20000);
        child<QPushButton>(&d, c.button)->click();
        if (c.warning.isEmpty()) {
            QCOMPARE(c.field->text(), c.choice);
            QVERIFY(!box->answered());
        } else {
            QVERIFY2(box->answered(), qPrintable(c.choice));
            QCOMPARE(text, c.warning);
            // A warning carries the caption of the chooser that produced it as its title.
            QCOMPARE(title, d.captions.last());
            // A refused choice leaves the field's previous text in place.
            QCOMPARE(c.field->text(), before);
        }
    }
    QCOMPARE(d.captions.last(), QString("Chose CA Certificates Directory"));
    QVERIFY(d.captions.contains("Chose Server Certificate File"));
}

void TestConnectionDialog::viewCertificate()
{
    struct Case {
        QString certificate;
        QString folder;
        QString warning;     // empty: none
        bool view;
    };
    // A certificate alone is enough for the view. A bad certificate warns but still shows the view
    // when the folder has CA files. When nothing loads, the warnings are joined with newlines, end
    // with "Nothing to display.", and no view opens.
    const Case cases[] = {
        { tls->path("server.crt"), tls->path("ca"), "", true },
        { tls->path("server.crt"), "", "", true },
        { tls->path("server.key"), tls->path("ca"), "Cannot load certificate file.", true },
        { "", tls->path("empty"), "Cannot load certificate file.\nCannot find any CA certificate file.\nNothing to display.", false },
        { "", "", "Cannot load certificate file.\nNothing to display.", false },
    };
    for (const Case &c : cases) {
        Dialog d;
        d.show();
        child<QRadioButton>(&d, "m_rb_server")->click();
        child<QGroupBox>(&d, "m_grp_ssl")->setChecked(true);
        child<QLineEdit>(&d, "m_le_server_certificate_file")->setText(c.certificate);
        child<QLineEdit>(&d, "m_le_ca_certificates_directory")->setText(c.folder);
        QString text, title;
        const auto box = TestModal::answer<QMessageBox>([&](QMessageBox *b) {
            text = b->text();
            title = b->windowTitle();
            b->button(QMessageBox::Ok)->click();
        }, nullptr, c.warning.isEmpty() ? 300 : 20000);
        child<QPushButton>(&d, "m_pb_view_server_certificate")->click();
        QCOMPARE(box->answered(), !c.warning.isEmpty());
        if (!c.warning.isEmpty()) {
            QCOMPARE(text, c.warning);
            QCOMPARE(title, QString("Server Certificate"));
        }
        // The view is created as a child of the settings dialog, so findChild reaches it. It is
        // shown non-modally.
        CertificateDialog *view = d.findChild<CertificateDialog *>();
        QCOMPARE(view != nullptr, c.view);
        if (!view)
            continue;
        QVERIFY(view->isVisible());
        QVERIFY(!view->isModal());
        QCOMPARE(view->windowTitle(), QString("Server Certificate"));
        QTabWidget *tabs = view->findChild<QTabWidget *>("m_tw_tabs");
        QCOMPARE(tabs->tabText(0), QString("Server certificate"));
        QCOMPARE(tabs->tabText(1), QString("Server CA list"));
        QCOMPARE(view->findChild<CertInfoWidget *>("m_tab_peer_certificate")->findChild<QLineEdit *>("m_le_used_by")->text(),
                 QString("This machine (Server certificate)"));
        // Closed before the next case, which builds a new dialog.
        view->close();
    }
}

void TestConnectionDialog::screenshot()
{
    Dialog d;
    ConnectionSettings s;
    s.mode = ConnectionSettings::TcpServer;
    s.serverPort = 10000;
    s.sslEnabled = true;
    // These files are never opened. They fill the fields only for the screenshot.
    s.privateKeyFile = "/home/dev/keys/server.key";
    s.localCertFile = "/home/dev/keys/server.crt";
    s.caCertDir = "/home/dev/keys/ca";
    s.peerVerifyMode = ConnectionSettings::Verify;
    d.setSettings(s);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::qWait(50);
    // The TLS page must be current, so the shot shows the server's SSL fields.
    QCOMPARE(child<QStackedWidget>(&d, "m_stk_protocol")->currentWidget()->objectName(), QString("m_pg_protocol_ssl"));
    // The same grab as in the certificate test: from the screen, falling back to the widget itself
    // when the screen grab is missing or its size disagrees.
    QPixmap shot = d.screen() ? d.screen()->grabWindow(d.winId()) : QPixmap();
    if (shot.isNull() || shot.size() != d.size() * shot.devicePixelRatio())
        shot = d.grab();
    QVERIFY(!shot.isNull());
    const QString path = qEnvironmentVariable("VZ_SCREENSHOT");
    if (!path.isEmpty())
        QVERIFY(shot.save(path));
}

// A plain test main: these tests open no network connection, so no namespace is set up.
QTEST_MAIN(TestConnectionDialog)
#include "tst_connection_dialog.moc"
