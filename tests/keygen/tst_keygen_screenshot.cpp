// The generator in mode 3 and its log window after a good openssl run, drawn
// on the platform the test runs on. With VZ_SCREENSHOT set, the pictures are
// saved as <VZ_SCREENSHOT>-dialog.png and <VZ_SCREENSHOT>-log.png, so that they
// can be looked at (for example under xvfb-run).
#include "keygen_fixture.h"
#include "requirement.h"
#include "window_shot.h"

#include <QScreen>

using namespace KeygenTest;

class TestKeygenScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void dialogAndLog();
};

static QImage shot(QWidget *w)
{
    return WindowShot::grab(w);
}

void TestKeygenScreenshot::dialogAndLog()
{
    VZ_REQUIRE_PROGRAM(QFileInfo(QStringLiteral("/usr/bin/openssl")).isExecutable(), "/usr/bin/openssl");
    useManagerSettings();
    Workspace work;
    QVERIFY(work.isValid());
    const QString path = qEnvironmentVariable("VZ_SCREENSHOT");

    KeygenDialog d;
    fillForm(d, Keygen::SignRequest, work.path("device.key"), work.path("ca.key"), "Device 7");
    edit(d, "m_le_sO")->setText("Morvane");
    edit(d, "m_le_sC")->setText("DE");
    spin(d, "m_sb_expiry_years")->setValue(2);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::qWait(50);
    const QImage dialog = shot(&d);
    QCOMPARE(dialog.size(), d.size());
    if (!path.isEmpty())
        QVERIFY(dialog.save(path + "-dialog.png"));

    fillForm(d, Keygen::SelfSigned, work.path("device.key"), work.path("ca.key"), "Device 7");
    QCOMPARE(d.doGenerateKey(), QStringList());
    QVERIFY(waitForIdle(d));
    KeygenLogDialog *log = logWindow(d);
    QVERIFY(log);
    QVERIFY(QTest::qWaitForWindowExposed(log));
    QTest::qWait(50);
    const QImage image = shot(log);
    if (!path.isEmpty())
        QVERIFY(image.save(path + "-log.png"));
    // The green "*** Done ***" is on show.
    QVERIFY(WindowShot::count(image, 0x008000) > 0);
}

QTEST_MAIN(TestKeygenScreenshot)
#include "tst_keygen_screenshot.moc"
