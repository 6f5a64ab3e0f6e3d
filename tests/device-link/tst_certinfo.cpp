// The certificate and cipher views, offscreen, with certificates made by
// openssl and the cipher of a real loopback session. With VZ_SCREENSHOT set
// to a file name the certificate dialog is saved there (for example under
// xvfb-run), so that it can be looked at.
#include "certinfo.h"
#include "connection.h"

#include "connection-fixture.h"
#include "netns.h"
#include "requirement.h"
#include "tls-fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QSslCipher>
#include <QSslSocket>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Looks the field up by object name and returns its text. A missing field yields a "<missing
// name>" marker, so a comparison fails and names the field instead of dereferencing null.
QString field(QWidget *w, const char *name)
{
    QLineEdit *e = w->findChild<QLineEdit *>(name);
    return e ? e->text() : QStringLiteral("<missing %1>").arg(name);
}

// True only if the named child exists and is not hidden. isHidden is used, not isVisible, because
// these widgets are never shown, and isVisible would be false for every child of an unshown
// widget.
bool shown(QWidget *w, const char *name)
{
    QWidget *child = w->findChild<QWidget *>(name);
    return child && !child->isHidden();
}

} // namespace

class TestCertInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void nullCertificate();
    void fullCertificate();
    void alternativeNames();
    void sparseNames();
    void chain();
    void dialogTabs();
    void sessionCipher();

private:
    // Reads one of the certificates the fixture generated, by its path under the fixture's
    // directory, through the same loader the connection code uses.
    QSslCertificate load(const QString &name) { return ConnectionSettings::loadCertificate(tls->path(name)); }
    // Created once in initTestCase and kept for the whole run, since every test loads files from
    // the directory it fills.
    std::unique_ptr<TlsFixture> tls;
};

void TestCertInfo::initTestCase()
{
    // The certificates are produced by running openssl, so the run cannot go on without that
    // program.
    VZ_REQUIRE_PROGRAM(TlsFixture::available(), "/usr/bin/openssl");
    tls.reset(new TlsFixture);
    // make() returns an error text, which is empty on success, and QVERIFY2 prints it when
    // generation fails.
    const QString failed = tls->make();
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

void TestCertInfo::nullCertificate()
{
    CertInfoWidget w;
    QCOMPARE(w.objectName(), QString("CertInfoWidget"));
    // A real certificate is set first and then a null one, so this checks that the null case
    // clears and hides what the earlier call filled, not just a fresh widget's defaults.
    w.setCertificate(load("server.crt"), "first");
    w.setCertificate(QSslCertificate(), "Channel 1 at 127.0.0.1");
    QCOMPARE(field(&w, "m_le_used_by"), QString("Channel 1 at 127.0.0.1"));
    QCOMPARE(field(&w, "m_le_info"), QString("NO CERTIFICATE"));
    QVERIFY(shown(&w, "m_le_info"));
    // With no certificate, the issuer and subject groups and the date, serial and key size rows
    // are all hidden, while the used-by line stays.
    for (const char *hidden : { "m_grp_issuer", "m_grp_subject", "m_lbl_effective_date", "m_le_effective_date",
                                "m_lbl_expiry_date", "m_le_expiry_date", "m_lbl_serial_number", "m_le_serial_number",
                                "m_lbl_key_size", "m_le_key_size" })
        QVERIFY2(!shown(&w, hidden), hidden);
    QVERIFY(shown(&w, "m_le_used_by"));
}

void TestCertInfo::fullCertificate()
{
    const QSslCertificate c = load("server.crt");
    CertInfoWidget w;
    // The reverse order: a null certificate first, so the rows it hid must be shown again and the
    // "NO CERTIFICATE" text must be emptied.
    w.setCertificate(QSslCertificate(), "before");
    w.setCertificate(c, "This machine (Server certificate)");
    QVERIFY(!shown(&w, "m_le_info"));
    QCOMPARE(field(&w, "m_le_info"), QString());
    // Dates are written in ISO format, and the check for 'T' below confirms that the time part is
    // included, not just the date.
    QCOMPARE(field(&w, "m_le_effective_date"), c.effectiveDate().toString(Qt::ISODate));
    QCOMPARE(field(&w, "m_le_expiry_date"), c.expiryDate().toString(Qt::ISODate));
    QVERIFY(field(&w, "m_le_expiry_date").contains('T'));
    QCOMPARE(field(&w, "m_le_serial_number"), QString::fromLatin1(c.serialNumber()));
    // The expected text follows from the size of the key the fixture generates for server.crt.
    QCOMPARE(field(&w, "m_le_key_size"), QString("2048 bits"));
    QCOMPARE(field(&w, "m_le_iCN"), QString("Test CA"));
    QCOMPARE(field(&w, "m_le_iO"), QString("Morvane"));
    QCOMPARE(field(&w, "m_le_iOU"), QString("Lab"));
    // The test CA's issuer name has no locality, so that field stays empty rather than keeping an
    // old value.
    QCOMPARE(field(&w, "m_le_iL"), QString());
    QCOMPARE(field(&w, "m_le_sCN"), QString("localhost"));
    QCOMPARE(field(&w, "m_le_sOU"), QString("Device link"));
    QCOMPARE(field(&w, "m_le_sL"), QString("Hof"));
    QCOMPARE(field(&w, "m_le_sC"), QString("DE"));
    QCOMPARE(field(&w, "m_le_sST"), QString("Bayern"));
    for (const char *visible : { "m_grp_issuer", "m_grp_subject", "m_le_key_size", "m_lbl_alternate_names",
                                 "m_txt_alternate_names" })
        QVERIFY2(shown(&w, visible), visible);
    // The name fields are read-only and frameless, so they read as labels but the text can still
    // be selected.
    QLineEdit *e = w.findChild<QLineEdit *>("m_le_sCN");
    QVERIFY(e->isReadOnly() && !e->hasFrame());
}

// Alternative names in the certificate's order, escaped for the rich-text view.
void TestCertInfo::alternativeNames()
{
    CertInfoWidget w;
    // odd.crt carries names containing <, > and &, in a set order.
    w.setCertificate(load("odd.crt"), "odd");
    const QString html = w.findChild<QTextEdit *>("m_txt_alternate_names")->toHtml();
    const QString plain = w.findChild<QTextEdit *>("m_txt_alternate_names")->toPlainText();
    // The plain text shows the characters literally, and the HTML must not contain the raw
    // "<b>&c". That proves the names were escaped rather than taken as a bold tag.
    QVERIFY2(plain.contains("Alternate email names\na<b>&c@example.org, z@example.org\n"), qPrintable(plain));
    QVERIFY2(plain.contains("Alternate DNS names\nfirst.example, x<y>.example"), qPrintable(plain));
    QVERIFY(!html.contains("<b>&c"));

    // The same widget is reused, so the previous certificate's names must be replaced, not
    // appended.
    w.setCertificate(load("server.crt"), "server");
    const QString server = w.findChild<QTextEdit *>("m_txt_alternate_names")->toPlainText();
    QVERIFY2(server.contains("Alternate email names\nops@example.org\n"), qPrintable(server));
    QVERIFY2(server.contains("Alternate DNS names\nlocalhost, device.example"), qPrintable(server));

    // A certificate without alternative names hides the label and the view.
    w.setCertificate(load("ca/ca.crt"), "ca");
    QVERIFY(!shown(&w, "m_lbl_alternate_names"));
    QVERIFY(!shown(&w, "m_txt_alternate_names"));
    QCOMPARE(w.findChild<QTextEdit *>("m_txt_alternate_names")->toPlainText(), QString());
}

void TestCertInfo::sparseNames()
{
    CertInfoWidget w;
    // Only a country: both groups stay, with five empty fields each.
    w.setCertificate(load("odd.crt"), "odd");
    // Even a subject holding only a country keeps both groups visible.
    QVERIFY(shown(&w, "m_grp_issuer") && shown(&w, "m_grp_subject"));
    QCOMPARE(field(&w, "m_le_sC"), QString("DE"));
    QCOMPARE(field(&w, "m_le_iC"), QString("DE"));
    QCOMPARE(field(&w, "m_le_sCN") + field(&w, "m_le_sO") + field(&w, "m_le_sOU") + field(&w, "m_le_sL")
                 + field(&w, "m_le_sST"),
             QString());
    // No names at all: both groups hidden.
    w.setCertificate(load("nameless.crt"), "nameless");
    QVERIFY(!shown(&w, "m_grp_issuer"));
    QVERIFY(!shown(&w, "m_grp_subject"));
    // The key size row does not depend on names and stays shown after both groups are hidden.
    QVERIFY(shown(&w, "m_le_key_size"));
}

void TestCertInfo::chain()
{
    CertListWidget w;
    QCOMPARE(w.objectName(), QString("CertListWidget"));
    QListWidget *list = w.findChild<QListWidget *>("m_lw_certificates");
    QStackedWidget *stack = w.findChild<QStackedWidget *>("m_stk_certificates");
    // A first call with a different certificate, then a second call: the counts of 3 below prove
    // that the second call replaced the first list rather than adding to it.
    w.setCertificates({ load("stranger.crt") });
    w.setCertificates({ load("server.crt"), load("ca/ca.crt"), load("nameless.crt") });
    QCOMPARE(list->count(), 3);
    // Each entry reads "common name / organisational unit". The nameless certificate gives " / "
    // because both parts are empty.
    QCOMPARE(list->item(0)->text(), QString("localhost / Device link"));
    QCOMPARE(list->item(1)->text(), QString("Test CA / Lab"));
    QCOMPARE(list->item(2)->text(), QString(" / "));
    // No row is selected at first, yet the stack already shows page 0.
    QCOMPARE(list->currentRow(), -1);
    QCOMPARE(stack->count(), 3);
    QCOMPARE(stack->currentIndex(), 0);
    // Each stack page is a certificate view whose used-by line reads "CA chain".
    QCOMPARE(field(stack->widget(1), "m_le_used_by"), QString("CA chain"));
    QCOMPARE(field(stack->widget(1), "m_le_sCN"), QString("Test CA"));
    // Selecting a row switches the stack to the page with the same index.
    list->setCurrentRow(1);
    QCOMPARE(stack->currentIndex(), 1);
    list->setCurrentRow(2);
    QCOMPARE(stack->currentWidget(), stack->widget(2));

    // An empty list clears both the list and the stack.
    w.setCertificates({});
    QCOMPARE(list->count(), 0);
    QCOMPARE(stack->count(), 0);
}

void TestCertInfo::dialogTabs()
{
    CertificateDialog d;
    QCOMPARE(d.objectName(), QString("CertificateDialog"));
    QCOMPARE(d.windowTitle(), QString("Certificate information"));
    QTabWidget *tabs = d.findChild<QTabWidget *>("m_tw_tabs");
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(0), QString("Certificate"));
    QCOMPARE(tabs->tabText(1), QString("Chain"));
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(qobject_cast<CertInfoWidget *>(tabs->widget(0)));
    QCOMPARE(tabs->widget(0)->objectName(), QString("m_tab_peer_certificate"));
    QVERIFY(qobject_cast<CertListWidget *>(tabs->widget(1)));

    // The third argument renames the first tab. The empty titles at the next two calls restore the
    // default tab names.
    d.setCertificate(load("server.crt"), "Channel 1 at 127.0.0.1:4000", "Peer certificate");
    d.setCertificates({ load("ca/ca.crt") }, "Peer CA chain");
    QCOMPARE(tabs->tabText(0), QString("Peer certificate"));
    QCOMPARE(tabs->tabText(1), QString("Peer CA chain"));
    QCOMPARE(field(tabs->widget(0), "m_le_used_by"), QString("Channel 1 at 127.0.0.1:4000"));
    d.setCertificate(QSslCertificate(), "nobody", "");
    d.setCertificates({}, "");
    QCOMPARE(tabs->tabText(0), QString("Certificate"));
    QCOMPARE(tabs->tabText(1), QString("Chain"));

    // The single-view and list dialogs each wrap exactly one widget, reached through widget().
    CertInfoDialog info;
    info.widget()->setCertificate(load("server.crt"), "x");
    QCOMPARE(info.findChildren<CertInfoWidget *>().size(), 1);
    CertListDialog list;
    list.widget()->setCertificates({ load("server.crt") });
    QCOMPARE(list.findChildren<CertListWidget *>().size(), 1);
}

// The cipher of a real TLS session on loopback, shown twice.
void TestCertInfo::sessionCipher()
{
    // A real TLS session needs the SSL backend to be loaded. Without it, this test cannot run.
    VZ_REQUIRE_PROGRAM(QSslSocket::supportsSsl(), "Qt's TLS library (libssl)");
    const quint16 port = freePort();
    Connection server, client;
    ConnectionLog serverLog(&server), clientLog(&client);
    ConnectionSettings s = serverSettings(port);
    s.sslEnabled = true;
    s.privateKeyFile = tls->path("server.key");
    s.localCertFile = tls->path("server.crt");
    s.caCertDir = tls->path("ca");   // lets the server send its chain
    // The server asks nothing of the client, so the client needs no certificate of its own.
    s.peerVerifyMode = ConnectionSettings::VerifyNone;
    server.setSettings(s);
    server.connect();
    // The client connects by the name "localhost", which matches the name on the server
    // certificate.
    ConnectionSettings c = clientSettings(port, "localhost");
    c.sslEnabled = true;
    c.caCertDir = tls->path("ca");
    client.setSettings(c);
    client.connect();
    // On timeout, both connection logs are printed to show how far the handshake got.
    QVERIFY2(clientLog.waitForRow("Encryption activated"), qPrintable(clientLog.dump() + " / " + serverLog.dump()));
    const QSslCipher cipher = client.socket()->sessionCipher();
    QVERIFY(!cipher.isNull());

    CertificateDialog d;
    d.setWindowTitle("Channel 1 encryption information");
    d.setCertificate(client.socket()->peerCertificate(), "Channel 1 at 127.0.0.1:" + QString::number(port),
                     "Peer certificate");
    d.setCertificates(client.socket()->peerCertificateChain(), "Peer CA chain");
    QTabWidget *tabs = d.findChild<QTabWidget *>("m_tw_tabs");
    // A null cipher is set first and then the real one. A tab count of 3 proves that the second
    // call replaced the cipher tab rather than adding a fourth.
    d.setCipher(QSslCipher(), "Old");
    d.setCipher(cipher, "Session Cipher");
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(2), QString("Session Cipher"));
    QTextEdit *view = qobject_cast<QTextEdit *>(tabs->widget(2));
    QVERIFY(view && view->isReadOnly());
    const QString text = view->toPlainText();
    QVERIFY2(text.contains(cipher.name()), qPrintable(text));
    for (const char *label : { "Protocol:", "Bits:", "Authentication method:", "Encryption method:",
                                  "Key Exchange method:" })
        QVERIFY2(text.contains(label), qPrintable(label));
    QVERIFY(text.contains(QString::number(cipher.usedBits())));
    QVERIFY(text.contains(cipher.protocolString()));
    // The chain tab lists every certificate the client received in the session's peer chain, which
    // here holds two.
    QCOMPARE(qobject_cast<CertListWidget *>(tabs->widget(1))->findChild<QListWidget *>()->count(), 2);

    // When the variable is empty, the shots are taken and checked but not saved.
    const QString path = qEnvironmentVariable("VZ_SCREENSHOT");
    d.resize(720, 560);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The second chain entry is selected so that the chain tab's shot shows a certificate page.
    d.findChild<QListWidget *>()->setCurrentRow(1);
    for (int tab : { 1, 2, 0 }) {
        tabs->setCurrentIndex(tab);
        // The short wait lets the newly selected tab paint before it is grabbed.
        QTest::qWait(50);
        // The window is grabbed from the screen, falling back to grabbing the widget when there is
        // no screen, the shot is null, or the sizes disagree. For example, 720x560 at a pixel
        // ratio of 2 must come back as 1440x1120.
        QPixmap shot = d.screen() ? d.screen()->grabWindow(d.winId()) : QPixmap();
        if (shot.isNull() || shot.size() != d.size() * shot.devicePixelRatio())
            shot = d.grab();
        QVERIFY(!shot.isNull());
        if (!path.isEmpty()) {
            QString name = path;
            // The tab number goes before the last dot, so "shot.png" becomes "shot-1.png". A name
            // with no dot gets it appended: "shot" becomes "shot-1".
            name.insert(name.lastIndexOf('.') < 0 ? name.size() : name.lastIndexOf('.'), QString("-%1").arg(tab));
            QVERIFY(shot.save(name));
        }
    }
}

// Its own network namespace: no other program can take a port that
// freePort() found free before the connection under test binds it.
VZ_NETNS_TEST_MAIN_APP(QApplication, TestCertInfo)
#include "tst_certinfo.moc"
