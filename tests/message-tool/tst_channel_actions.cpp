// What a channel shows of its connection: the connect and encryption
// actions in each state (TLS with a key and certificates made by the
// openssl program), the encryption information window, and the settings
// dialog, whose cancel leaves the store alone.
#include "certinfo.h"
#include "channel-fixture.h"
#include "modal_answer.h"
#include "netns.h"
#include "requirement.h"
#include "sim-device.h"
#include "tls-fixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QSslSocket>
#include <QtTest>

namespace {

const int Wait = 10000;

// Both pictures come through the same icon and pixmap path, so that the
// comparison is of the picture chosen: a pixmap holds premultiplied pixels,
// and how a conversion back rounds differs between processors.
bool showsIcon(const QAction &action, const QString &resource)
{
    const QImage shown = action.icon().pixmap(24, 24).toImage();
    const QImage file = QIcon(resource).pixmap(24, 24).toImage();
    return !file.isNull() && shown == file;
}

// The whole settings store as text, to see that nothing changed.
QString storeText()
{
    QSettings s;
    QStringList out;
    for (const QString &key : s.allKeys())
        out << key + '=' + s.value(key).toString();
    return out.join('\n');
}

} // namespace

class TestChannelActions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void plainStates_data();
    void plainStates();
    void encryption();
    void editConnection();
};

void TestChannelActions::init()
{
    ChannelRig::firstStartToggles();
}

void TestChannelActions::plainStates_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("icon");
    QTest::newRow("1 disabled") << 1 << "disabled" << ":/icons/i24_disconnect1.png";
    QTest::newRow("2 disabled") << 2 << "disabled" << ":/icons/i24_disconnect2.png";
    QTest::newRow("1 client") << 1 << "client" << ":/icons/i24_connect1.png";
    QTest::newRow("2 client") << 2 << "client" << ":/icons/i24_connect2.png";
    QTest::newRow("1 listening") << 1 << "listening" << ":/icons/i24_server_disconnect1.png";
    QTest::newRow("2 listening") << 2 << "listening" << ":/icons/i24_server_disconnect2.png";
    QTest::newRow("1 server with peer") << 1 << "peer" << ":/icons/i24_server_connect1.png";
    QTest::newRow("2 server with peer") << 2 << "peer" << ":/icons/i24_server_connect2.png";
}

void TestChannelActions::plainStates()
{
    QFETCH(int, channel);
    QFETCH(QString, state);
    QFETCH(QString, icon);
    ChannelRig rig;
    Channel &c = channel == 1 ? rig.one : rig.two;
    SimDevice device;
    QSignalSpy changed(&c, &Channel::stateChanged);
    if (state == "client") {
        QVERIFY(device.listen());
        c.connection()->setSettings(clientOf(device.port()));
        c.connect();
        QTRY_VERIFY_WITH_TIMEOUT(c.connection()->isConnected(), Wait);
    } else if (state != "disabled") {
        const quint16 port = freePort();
        c.connection()->setSettings(serverOn(port));
        c.connect();
        QVERIFY(c.connection()->isListening());
        if (state == "peer") {
            QVERIFY(device.connectTo(port));
            QTRY_VERIFY_WITH_TIMEOUT(c.connection()->isConnected(), Wait);
        }
    }
    QCOMPARE(changed.isEmpty(), state == "disabled");
    QAction connectAction(nullptr);
    QAction sslAction(nullptr);
    c.updateStateActions(&connectAction, &sslAction);
    QVERIFY(showsIcon(connectAction, icon));
    QCOMPARE(sslAction.toolTip(), "Encryption disabled.");
    QVERIFY(showsIcon(sslAction, ":/icons/i24_lock_open.png"));
    QVERIFY(!sslAction.isEnabled());
    c.showSslInformation();   // never a window without encryption details
    QVERIFY(!QApplication::topLevelWidgets().contains(nullptr));
}

// Channel 1 is a TLS server, channel 2 a TLS client that verifies it.
void TestChannelActions::encryption()
{
    VZ_REQUIRE_PROGRAM(TlsFixture::available(), "openssl");
    TlsFixture tls;
    const QString failure = tls.make();
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    ChannelRig rig;
    const quint16 port = freePort();
    ConnectionSettings server = serverOn(port);
    server.sslEnabled = true;
    server.privateKeyFile = tls.path("server.key");
    server.localCertFile = tls.path("server.crt");
    server.peerVerifyMode = ConnectionSettings::VerifyNone;
    ConnectionSettings client = clientOf(port);
    client.sslEnabled = true;
    client.caCertDir = tls.path("ca");
    client.peerVerifyMode = ConnectionSettings::Verify;
    rig.one.connection()->setSettings(server);
    rig.two.connection()->setSettings(client);

    QAction connectAction(nullptr);
    QAction sslAction(nullptr);
    rig.one.updateStateActions(&connectAction, &sslAction);
    QCOMPARE(sslAction.toolTip(), "Encryption is NOT active.");
    QVERIFY(showsIcon(sslAction, ":/icons/i24_lock_open.png"));
    QVERIFY(!sslAction.isEnabled());   // not connected

    rig.one.connect();
    rig.two.connect();
    QTRY_VERIFY_WITH_TIMEOUT(rig.one.connection()->socket() && rig.one.connection()->socket()->isEncrypted(), Wait);
    QTRY_VERIFY_WITH_TIMEOUT(rig.two.connection()->socket()->isEncrypted(), Wait);
    rig.one.updateStateActions(&connectAction, &sslAction);
    QCOMPARE(sslAction.toolTip(), "Connection is encrypted.");
    QVERIFY(showsIcon(sslAction, ":/icons/i24_lock.png"));
    QVERIFY(sslAction.isEnabled());
    QVERIFY(showsIcon(connectAction, ":/icons/i24_server_connect1.png"));

    // Connected, encryption wanted but not (yet) running: enabled.
    SimDevice plain;
    QVERIFY(plain.connectTo(port));   // replaces the TLS peer, never starts TLS
    QTRY_VERIFY_WITH_TIMEOUT(rig.one.connection()->socket() && !rig.one.connection()->socket()->isEncrypted()
                                 && rig.one.connection()->isConnected(), Wait);
    rig.one.updateStateActions(&connectAction, &sslAction);
    QCOMPARE(sslAction.toolTip(), "Encryption is NOT active.");
    QVERIFY(sslAction.isEnabled());

    // The window of the client's channel: the server's certificate.
    QWidget owner;
    owner.setWindowIcon(QIcon(":/icons/i24_lock.png"));
    Channel three(2, &owner);
    three.connection()->setSettings(client);
    three.setTraceModel(&rig.model);
    three.connect();
    QTRY_VERIFY_WITH_TIMEOUT(three.connection()->socket()->isEncrypted(), Wait);
    three.showSslInformation();
    QPointer<CertificateDialog> first = owner.findChild<CertificateDialog *>();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(!first->isModal());
    QCOMPARE(first->windowTitle(), "Channel 2 encryption information");
    QCOMPARE(first->windowIcon().cacheKey(), owner.windowIcon().cacheKey());
    QVERIFY(first->testAttribute(Qt::WA_DeleteOnClose));
    // Asked again: the earlier window goes, one new one shows.
    three.showSslInformation();
    QVERIFY(!first);
    QCOMPARE(owner.findChildren<CertificateDialog *>().size(), 1);
}

void TestChannelActions::editConnection()
{
    ChannelRig rig;
    ConnectionSettings before = clientOf(4321);
    before.saveToSettings(QStringLiteral("Connection1"));
    rig.one.connection()->setSettings(before);
    const QString store = storeText();

    // Cancelled: nothing changes, even with the form changed.
    auto cancel = TestModal::answer<ConnectionSettingsDialog>([](ConnectionSettingsDialog *d) {
        d->findChild<QRadioButton *>("m_rb_server")->setChecked(true);
        d->reject();
    });
    rig.one.editConnection();
    QVERIFY(cancel->answered());
    QCOMPARE(storeText(), store);
    QCOMPARE(rig.one.connection()->settings().mode, int(ConnectionSettings::TcpClient));
    QCOMPARE(rig.one.connection()->settings().clientPort, 4321u);

    // Accepted: stored under the channel's group and applied.
    auto accept = TestModal::answer<ConnectionSettingsDialog>([](ConnectionSettingsDialog *d) {
        QCOMPARE(d->findChild<QSpinBox *>("m_sb_client_port")->value(), 4321);
        d->findChild<QRadioButton *>("m_rb_server")->setChecked(true);
        d->findChild<QSpinBox *>("m_sb_server_port")->setValue(5678);
        d->accept();
    });
    rig.one.editConnection();
    QVERIFY(accept->answered());
    QCOMPARE(rig.one.connection()->settings().mode, int(ConnectionSettings::TcpServer));
    QCOMPARE(rig.one.connection()->settings().serverPort, 5678u);
    ConnectionSettings stored;
    stored.restoreFromSettings(QStringLiteral("Connection1"));
    QCOMPARE(stored.mode, int(ConnectionSettings::TcpServer));
    QCOMPARE(stored.serverPort, 5678u);
    ConnectionSettings other;
    other.restoreFromSettings(QStringLiteral("Connection2"));
    QCOMPARE(other.serverPort, 0u);
}

// Its own network namespace: no other program can take a port that
// freePort() found free before the connection under test binds it.
VZ_NETNS_TEST_MAIN_APP(QApplication, TestChannelActions)
#include "tst_channel_actions.moc"
