// A terminal widget showing coloured log text, drawn on the platform the test
// runs on. With VZ_SCREENSHOT set to a file name the picture is saved there,
// so that it can be looked at (for example under xvfb-run); the colours
// themselves are checked by tst_terminal_widget.
#include "terminal_widget.h"
#include "terminal_frame.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

class TestTerminalScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void colouredLog();
};

void TestTerminalScreenshot::colouredLog()
{
    TerminalWidget w;
    w.setWhiteOnBlackPalette();
    w.setWindowTitle("Messages");
    w.resizeTerminal(90, 46);
    w.resize(w.sizeHint());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    w.input("[FWS] Firmware server listening on UDP port 65533\r\n");
    w.input("[Socket] \x1b[33mWarning: interface eth1 has no IPv4 address\x1b[0m\r\n");
    w.input("[FWS] DHCP request from 00:1a:2b:3c:4d:5e, offering 192.168.10.42\r\n");
    w.input("[FWS] TFTP read of app-demo-1.4.2-firmware.kzf by 192.168.10.42\r\n");
    w.input("<30>Jan 12 10:22:31 z7-node kernel: eth0: link up, 100 Mbps\r\n");
    w.printline("Build");
    w.input("[Build] \x1b[34mStart\x1b[0m\r\n");
    w.input("[kzmake] kzlpp src/main.lua -> obj/main.lua\r\n");
    w.input("[Build] \x1b[31mError: cannot open include/mtd16.lh\x1b[0m\r\n");
    w.input("[Build] \x1b[32mdone\x1b[0m \x1b[1;37;44m bold on blue \x1b[0m \x1b[7m inverse \x1b[0m "
            "\x1b[2mfaint\x1b[0m \x1b[1;31mbold red\x1b[0m\r\n");
    w.input("\x1b[41m   \x1b[42m   \x1b[43m   \x1b[44m   \x1b[45m   \x1b[46m   \x1b[47m   \x1b[0m\r\n");
    w.ansiHelp();
    QTest::qWait(50);

    QPixmap shot = w.screen() ? w.screen()->grabWindow(w.winId()) : QPixmap();
    if (shot.isNull() || shot.size() != w.size() * shot.devicePixelRatio())
        shot = w.grab();
    QImage image = shot.toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(!image.isNull());

    QString path = qEnvironmentVariable("VZ_SCREENSHOT");
    if (!path.isEmpty())
        QVERIFY(image.save(path));

}

QTEST_MAIN(TestTerminalScreenshot)
#include "tst_terminal_screenshot.moc"
