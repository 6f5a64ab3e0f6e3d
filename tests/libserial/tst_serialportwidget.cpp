// The port chooser, offscreen: the listed ports, the port a text names, the
// description and icon of the port typed. With VZ_SCREENSHOT set to a file
// name the chooser with its open list is saved there (for example under
// xvfb-run), so that it can be looked at.
#include "portinfo-linux.h"
#include "ser-portinfo.h"
#include "ser-serialportwidget.h"
#include "serialport-unix.h"

#include "pty_pair.h"
#include "serial_root.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

class TestSerialPortWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void listing();
    void portOfText_data();
    void portOfText();
    void setPort();
    void typing();
    void label();
    void screenshot();

private:
    // These helpers find the widget's children by object name, so they return null if a name
    // changes, and the tests use the result without checking it.
    QComboBox *box(SerSerialPortWidget &w) { return w.findChild<QComboBox *>("m_cb_port"); }
    QLabel *description(SerSerialPortWidget &w) { return w.findChild<QLabel *>("m_lbl_port"); }
    QLabel *icon(SerSerialPortWidget &w) { return w.findChild<QLabel *>("m_lbl_icon"); }

    // Lives until the test object is destroyed, which is after every slot has run.
    std::unique_ptr<SerialRoot> root;
    // All fake devices created in initTestCase point at this pair's slave path.
    PtyPair pty;
};

void TestSerialPortWidget::initTestCase()
{
    // Without a working pseudo-terminal the device links below would lead nowhere, so the whole
    // run stops here.
    QVERIFY(pty.isValid());
    root.reset(new SerialRoot);
    // The callback reports success and writes the same type for every port and path, so the
    // listing does not depend on real hardware.
    pSerUnixPortDeviceInfo::setSerialInfoRequest([](int, const QString &, int *type) {
        *type = 4;
        return true;
    });
    // The first USB adapter gets the library's own maker name as its manufacturer, whatever that
    // name is.
    const QByteArray maker = pSerUnixPortDeviceInfo::makerName().toUtf8();
    root->addStandardPort("ttyS0", pty.slavePath, "platform/serial8250");
    root->addUsbAdapter("ttyUSB0", pty.slavePath,
                        { { "product", "Z7 Console Cable" }, { "manufacturer", maker } });
    root->addUsbAdapter("ttyUSB1", pty.slavePath,
                        { { "product", "USB-Serial Controller" }, { "manufacturer", "Prolific" } }, "usb1/1-3");

    // A network port is known once it has been opened.
    QVERIFY(root->link("dev/ttyn0", pty.slavePath));
    // The port object is needed only for this open and close, and it is deleted when initTestCase
    // returns.
    std::unique_ptr<SerSerialPort> net(SerSerialPort::newPort("ttyn0"));
    QVERIFY(net->open(QIODevice::ReadWrite));
    net->close();
}

void TestSerialPortWidget::cleanupTestCase()
{
    // Passing an empty callback removes the one installed in initTestCase.
    pSerUnixPortDeviceInfo::setSerialInfoRequest({});
}

void TestSerialPortWidget::listing()
{
    SerSerialPortWidget w;
    QCOMPARE(w.objectName(), QString("SerSerialPortWidget"));
    QCOMPARE(w.label(), QString("Schnittstelle:"));
    QCOMPARE(w.focusProxy(), box(w));
    QComboBox *b = box(w);
    QStringList texts;
    // Every entry must carry an icon and no item data.
    for (int i = 0; i < b->count(); ++i) {
        texts << b->itemText(i);
        QVERIFY(!b->itemIcon(i).isNull());
        QVERIFY(!b->itemData(i).isValid());
    }
    // Each entry is the port name followed by its description in parentheses.
    QCOMPARE(texts, QStringList({ "ttyS0 (16550A)", "ttyUSB0 (Z7 Console Cable)", "ttyUSB1 (USB-Serial Controller)",
                                  "ttyn0 (Network port)" }));
    // The first entry is current from the start.
    QCOMPARE(b->currentIndex(), 0);
    QCOMPARE(w.port(), QString("ttyS0"));
    QCOMPARE(description(w)->text(), QString("16550A"));

    // Ports that appear later are not listed, but can be typed. (The next
    // scan hides it again, since the system does not have it.)
    SerPortDeviceInfo::replaceItem(SerPortDeviceItem("ttyS9", "/dev/ttyS9", "16550A", "", 0x1));
    // replaceItem adds to the info store but does not refill the existing combo box, so the count
    // stays at four.
    QCOMPARE(b->count(), 4);
    // setPort accepts a name that is not listed and still takes its description from the info
    // store.
    w.setPort("ttyS9");
    QCOMPARE(w.port(), QString("ttyS9"));
    QCOMPARE(description(w)->text(), QString("16550A"));
}

void TestSerialPortWidget::portOfText_data()
{
    // Each row gives a text for the widget and the port name expected from it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("port");

    QTest::newRow("bare name") << "ttyS3" << "ttyS3";
    QTest::newRow("blanks") << "  ttyS3 \t" << "ttyS3";
    QTest::newRow("listed description") << "ttyUSB1 (USB-Serial Controller)" << "ttyUSB1";
    QTest::newRow("unlisted description") << "ttyS3 (16550A)" << "ttyS3";
    QTest::newRow("description only") << "(16550A)" << "";
    QTest::newRow("suffix") << "ttyS0:abc" << "ttyS0:abc";
    QTest::newRow("suffix after blanks") << " ttyS0 :abc" << "ttyS0:abc";
    // The suffix is kept only when the name and description match a list entry: "ttyS0 (16550A)"
    // is listed, so ":abc" stays, but ttyS3 is not listed, so the next row loses it.
    QTest::newRow("suffix after a listed description") << "ttyS0 (16550A):abc" << "ttyS0:abc";
    QTest::newRow("suffix after an unlisted description") << "ttyS3 (16550A):abc" << "ttyS3";
    // Text without blanks or parentheses passes through unchanged, every colon included.
    QTest::newRow("two colons") << "host:port:x" << "host:port:x";
    QTest::newRow("empty") << "" << "";
}

void TestSerialPortWidget::portOfText()
{
    QFETCH(QString, text);
    QFETCH(QString, port);
    SerSerialPortWidget w;
    // Both ways of getting a port must agree: converting a given text, and reading the text typed
    // into the edit.
    QCOMPARE(w.port(text), port);
    box(w)->setEditText(text);
    QCOMPARE(w.port(), port);
}

void TestSerialPortWidget::setPort()
{
    SerSerialPortWidget w;
    QComboBox *b = box(w);
    // The spy records every portChanged emission, and the test reads only the last one, so extra
    // emissions along the way do not fail it.
    QSignalSpy changed(&w, &SerSerialPortWidget::portChanged);

    w.setPort("ttyUSB0");
    // The index moves to the entry, but the edit shows the bare port name rather than the listed
    // text with its description.
    QCOMPARE(b->currentIndex(), 1);
    QCOMPARE(b->currentText(), QString("ttyUSB0"));
    QCOMPARE(w.port(), QString("ttyUSB0"));
    QCOMPARE(w.property("port").toString(), QString("ttyUSB0"));
    QCOMPARE(description(w)->text(), QString("Z7 Console Cable"));
    QVERIFY(!changed.isEmpty());
    QCOMPARE(changed.last().at(0).toString(), QString("ttyUSB0"));

    // An unknown name leaves the index where it was and replaces only the edit text, and the
    // description and icon then go blank.
    w.setPort("ttyACM5");
    QCOMPARE(b->currentIndex(), 1);
    QCOMPARE(b->currentText(), QString("ttyACM5"));
    QCOMPARE(w.port(), QString("ttyACM5"));
    QVERIFY(description(w)->text().isEmpty());
    QVERIFY(icon(w)->pixmap(Qt::ReturnByValue).isNull());

    // Choosing a list entry: its port, whatever the entry's text is.
    b->setCurrentIndex(3);
    // Index 3 is the network port, the fourth entry in the order that listing checks.
    QCOMPARE(w.port(), QString("ttyn0"));
    QCOMPARE(description(w)->text(), QString("Network port"));
    QCOMPARE(changed.last().at(0).toString(), QString("ttyn0"));
    QVERIFY(!icon(w)->pixmap(Qt::ReturnByValue).isNull());
}

void TestSerialPortWidget::typing()
{
    SerSerialPortWidget w;
    // The widget must be shown and exposed before key clicks can reach its line edit.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QComboBox *b = box(w);
    QLineEdit *edit = b->lineEdit();
    QVERIFY(edit);
    QSignalSpy changed(&w, &SerSerialPortWidget::portChanged);

    edit->clear();
    // portChanged follows the text as it is typed; after the last key the text names a listed
    // port, so the description and icon appear.
    QTest::keyClicks(edit, "ttyUSB1");
    QCOMPARE(changed.last().at(0).toString(), QString("ttyUSB1"));
    QCOMPARE(description(w)->text(), QString("USB-Serial Controller"));
    QVERIFY(!icon(w)->pixmap(Qt::ReturnByValue).isNull());

    // The key is appended to the existing text, giving ttyUSB17, which is not listed, so the
    // description and icon both go blank.
    QTest::keyClicks(edit, "7");
    QCOMPARE(changed.last().at(0).toString(), QString("ttyUSB17"));
    QVERIFY(description(w)->text().isEmpty());
    QVERIFY(icon(w)->pixmap(Qt::ReturnByValue).isNull());

    // Enter keeps the list as it was.
    QTest::keyClick(edit, Qt::Key_Return);
    // An editable combo box can insert the entered text as a new item; a count of four shows that
    // no item was added.
    QCOMPARE(b->count(), 4);
    QCOMPARE(w.port(), QString("ttyUSB17"));
}

void TestSerialPortWidget::label()
{
    SerSerialPortWidget w;
    w.show();
    // There is no helper for the text label, so it is looked up here by its object name.
    QLabel *text = w.findChild<QLabel *>("m_lbl_text");
    // An empty label hides the text label widget.
    w.setLabel("");
    QVERIFY(text->isHidden());
    QCOMPARE(w.label(), QString());
    // The label is also a Qt property; setting it to non-empty text shows the widget again.
    w.setProperty("label", "Port:");
    QVERIFY(!text->isHidden());
    QCOMPARE(w.label(), QString("Port:"));
}

void TestSerialPortWidget::screenshot()
{
    // The layout is declared after the window, so it is destroyed first; the widget added to it is
    // reparented to the window and is deleted with it.
    QWidget window;
    window.setWindowTitle("Serial port");
    QVBoxLayout layout(&window);
    SerSerialPortWidget *w = new SerSerialPortWidget;
    layout.addWidget(w);
    layout.addStretch();
    window.resize(420, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    w->setPort("ttyUSB0");
    // The list opens in its own top-level window, which is reached through the view's window.
    box(*w)->showPopup();
    QWidget *popup = box(*w)->view()->window();
    // QTRY_VERIFY polls because the popup may become visible only after events have been
    // processed.
    QTRY_VERIFY(popup->isVisible());

    // The window and its open list, as the screen shows them.
    QRect area = window.frameGeometry().united(popup->frameGeometry()).adjusted(-4, -4, 4, 4);
    // The area joins both frames with a margin of 4 pixels on each side. grabWindow with window id
    // 0 reads that rectangle of the whole screen, and the result is null when there is no screen
    // or the grab fails.
    QPixmap shot = window.screen() ? window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height())
                                   : QPixmap();
    // Fallback: each window's own rendering is painted onto a white canvas at its offset inside
    // the area; for example, a window at 100,100 with the area starting at 96,96 is drawn at 4,4.
    if (shot.isNull()) {
        shot = QPixmap(area.size());
        shot.fill(Qt::white);
        QPainter p(&shot);
        p.drawPixmap(window.geometry().topLeft() - area.topLeft(), window.grab());
        p.drawPixmap(popup->geometry().topLeft() - area.topLeft(), popup->grab());
    }
    QVERIFY(!shot.isNull());
    // A file is written only when the variable is set, and a failed save fails the test.
    QString path = qEnvironmentVariable("VZ_SCREENSHOT");
    if (!path.isEmpty())
        QVERIFY(shot.save(path));
    box(*w)->hidePopup();
}

QTEST_MAIN(TestSerialPortWidget)
#include "tst_serialportwidget.moc"
