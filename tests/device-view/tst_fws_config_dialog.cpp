// The firmware server's settings dialog over a real server. The program
// runs in a network namespace of its own, so that the server may start on
// its port when the dialog enables it.
#include "fws_config_dialog.h"
#include "fws_server.h"
#include "fws_state_model.h"
#include "netns.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QtTest>

namespace {

// fromString's result is not checked, so only valid addresses may be passed.
IPv4 ip(const char *text)
{
    IPv4 a;
    a.fromString(text);
    return a;
}

} // namespace

// Each test builds its own server and dialog on the stack; init clears the stored settings first.
class TestFWSConfigDialog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void loading_data();
    void loading();
    void applying_data();
    void applying();
    void startsTheServer();

private:
    template <class W>
    W *child(QWidget *w, const char *name) { return w->findChild<W *>(QLatin1String(name)); }
};

void TestFWSConfigDialog::init()
{
    // Without this, values stored by an earlier row would satisfy the checks on what Ok stores.
    QSettings().clear();
}

void TestFWSConfigDialog::loading_data()
{
    QTest::addColumn<int>("logMode");
    QTest::addColumn<QString>("checked"); // the radio button's name, empty for none
    QTest::newRow("none") << 0 << "m_chk_log_none";
    QTest::newRow("via manager") << 1 << "m_chk_log_manager";
    QTest::newRow("syslog server") << 2 << "m_chk_log_syslog";
    // A mode outside 0 to 2 leaves all three buttons unchecked.
    QTest::newRow("unknown") << 5 << "";
}

void TestFWSConfigDialog::loading()
{
    QFETCH(int, logMode);
    QFETCH(QString, checked);
    FWSServer server;
    FWSConfig config;
    config.logMode = logMode;
    config.logServer = ip("192.0.2.9");
    // The dialog reads the server's configuration when it is constructed, so it must be set first.
    server.model()->setConfig(config);

    FWSConfigDialog dialog(&server);
    QVERIFY(!child<QGroupBox>(&dialog, "m_grp_enable")->isChecked());
    for (const char *name : {"m_chk_log_none", "m_chk_log_manager", "m_chk_log_syslog"})
        QCOMPARE(child<QRadioButton>(&dialog, name)->isChecked(), checked == QLatin1String(name));
    QCOMPARE(child<QLineEdit>(&dialog, "m_le_syslog")->text(), QStringLiteral("192.0.2.9"));
    QCOMPARE(child<QLineEdit>(&dialog, "m_le_gateway")->text(), QString()); // unset: empty
    // The log server's line is open only for "To syslog server" (and an
    // enabled server).
    child<QGroupBox>(&dialog, "m_grp_enable")->setChecked(true);
    QCOMPARE(child<QLineEdit>(&dialog, "m_le_syslog")->isEnabled(), logMode == 2);
}

void TestFWSConfigDialog::applying_data()
{
    QTest::addColumn<QString>("mode");     // radio button to pick
    QTest::addColumn<QString>("syslog");   // typed
    QTest::addColumn<QString>("gateway");  // typed
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("storedMode");
    QTest::addColumn<QString>("storedSyslog");
    QTest::addColumn<QString>("storedGateway");

    // Mode "none" still stores the text typed into the disabled log server and gateway lines.
    QTest::newRow("none keeps the hidden text") << "m_chk_log_none" << "192.0.2.20" << "192.0.2.1" << true << 0
                                                << "192.0.2.20" << "192.0.2.1";
    // An empty gateway is stored as 0.0.0.0.
    QTest::newRow("syslog") << "m_chk_log_syslog" << "192.0.2.21" << "" << true << 2 << "192.0.2.21"
                            << "0.0.0.0";
    QTest::newRow("empty unsets") << "m_chk_log_manager" << "" << "" << true << 1 << "0.0.0.0" << "0.0.0.0";
    // An invalid address keeps Ok off; accept then changes nothing, so the old configuration and
    // mode 1 remain.
    QTest::newRow("bad gateway keeps Ok off") << "m_chk_log_manager" << "" << "abc" << false << 1 << "192.0.2.7"
                                              << "192.0.2.254";
    QTest::newRow("bad log server keeps Ok off") << "m_chk_log_syslog" << "1.2.3.4.5" << "" << false << 1
                                                 << "192.0.2.7" << "192.0.2.254";
}

void TestFWSConfigDialog::applying()
{
    QFETCH(QString, mode);
    QFETCH(QString, syslog);
    QFETCH(QString, gateway);
    QFETCH(bool, ok);

    FWSServer server;
    FWSConfig old;
    old.logMode = 1;
    old.logServer = ip("192.0.2.7");
    old.defaultGateway = ip("192.0.2.254");
    server.model()->state()->config = old; // not saved: the settings show what Ok stored

    FWSConfigDialog dialog(&server);
    dialog.show();
    child<QRadioButton>(&dialog, qPrintable(mode))->setChecked(true);
    const QList<QPair<const char *, QString>> typed{{"m_le_syslog", syslog}, {"m_le_gateway", gateway}};
    for (const auto &entry : typed) {
        QLineEdit *line = child<QLineEdit>(&dialog, entry.first);
        // Typing works whatever the chosen mode would enable.
        line->setEnabled(true);
        line->selectAll();
        line->del();
        QTest::keyClicks(line, entry.second);
    }
    QPushButton *okButton = child<QDialogButtonBox>(&dialog, "m_btns")->button(QDialogButtonBox::Ok);
    QCOMPARE(okButton->isEnabled(), ok);
    // accept is called even with Ok off; the result shows whether the dialog honoured it.
    dialog.accept();
    QCOMPARE(dialog.result() == QDialog::Accepted, ok);

    const FWSConfig now = server.model()->state()->config;
    QFETCH(int, storedMode);
    QFETCH(QString, storedSyslog);
    QFETCH(QString, storedGateway);
    QCOMPARE(now.logMode, storedMode);
    QCOMPARE(now.logServer.toString(), storedSyslog);
    QCOMPARE(now.defaultGateway.toString(), storedGateway);
    // The enable group was never checked, so the server stays stopped.
    QVERIFY(!now.enabled);
    QVERIFY(!server.isRunning());

    QSettings settings;
    settings.beginGroup(QStringLiteral("FWSServer"));
    // LogMode is stored only when accept succeeds.
    QCOMPARE(settings.contains(QStringLiteral("LogMode")), ok);
    if (ok) {
        QCOMPARE(settings.value(QStringLiteral("Enabled")).toBool(), false);
        QCOMPARE(settings.value(QStringLiteral("LogMode")).toInt(), storedMode);
        QCOMPARE(settings.value(QStringLiteral("LogServer")).toString(), storedSyslog);
        QCOMPARE(settings.value(QStringLiteral("DefaultGateway")).toString(), storedGateway);
    }
}

void TestFWSConfigDialog::startsTheServer()
{
    VZ_REQUIRE_NAMESPACE();
    FWSServer server;
    FWSConfigDialog dialog(&server);
    // Checking the enable group and accepting both stores enabled and starts the server.
    child<QGroupBox>(&dialog, "m_grp_enable")->setChecked(true);
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(server.model()->state()->config.enabled);
    QVERIFY(server.isRunning());

    FWSConfigDialog again(&server);
    // A new dialog takes the enabled state from the server's configuration.
    QVERIFY(child<QGroupBox>(&again, "m_grp_enable")->isChecked());
    child<QGroupBox>(&again, "m_grp_enable")->setChecked(false);
    // Unchecking the group disables the lines inside it.
    QVERIFY(!child<QLineEdit>(&again, "m_le_gateway")->isEnabled());
    again.accept();
    QVERIFY(!server.isRunning());
    QCOMPARE(QSettings().value(QStringLiteral("FWSServer/Enabled")).toBool(), false);
}

VZ_NETNS_TEST_MAIN_APP(QApplication, TestFWSConfigDialog)

#include "tst_fws_config_dialog.moc"
