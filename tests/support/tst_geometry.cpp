// Window geometry and header size blobs, raising windows, opening files.
#include "geometry.h"
#include "header.h"
#include "openfile.h"
#include "raise.h"
#include "requirement.h"

#include <QApplication>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QStandardItemModel>
#include <QTableView>
#include <QUrl>
#include <QtTest>

namespace {

// Builds the layout the geometry blob uses: four big-endian qint32 values then one bool byte, 17
// bytes in all; saveBlob shows 100 as 00 00 00 64 and 800 as 00 00 03 20, ending with 00 for not
// maximized.
QByteArray blob(qint32 x, qint32 y, qint32 w, qint32 h, bool maximized)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out << x << y << w << h << maximized;
    return data;
}

} // namespace

// Receives the desktop's "open this file" requests in place of the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // urls holds every URL the handler received, in order; boxText holds the text of a message box
    // visible at that moment, the only time the notice can be seen.
    QList<QUrl> urls;
    QString boxText;

public slots:
    // The slot name must match the "open" string given to setUrlHandler in openFileShowsNotice.
    void open(const QUrl &url)
    {
        urls << url;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *box = qobject_cast<QMessageBox *>(w))
                if (box->isVisible())
                    boxText = box->text();
    }
};

class TestGeometry : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void saveBlob();
    void restoreOnScreen();
    void restoreOffScreen_data();
    void restoreOffScreen();
    void restoreNearBottomIsCentred();
    void restoreEmptyOrShort();
    void restoreExtremeSize_data();
    void restoreExtremeSize();
    void restoreBeyondScreen_data();
    void restoreBeyondScreen();
    void firstStartFrame_data();
    void firstStartFrame();
    void placeFirstStart_data();
    void placeFirstStart();
    void headerSizes();
    void raiseMinimized();
    void openFileShowsNotice();

private:
    // The primary screen's available area, read once in initTestCase; the rows that place windows
    // measure against it.
    QRect screen;
};

void TestGeometry::initTestCase()
{
    QVERIFY(QGuiApplication::primaryScreen());
    screen = QGuiApplication::primaryScreen()->availableGeometry();
    VZ_REQUIRE(screen.width() >= 640 && screen.height() >= 480,
               (TestNeeds::Need{QStringLiteral("a screen of at least 640x480 pixels"),
                                QStringLiteral("run the test through ctest, whose cmake/run-test.sh sets the offscreen "
                                               "platform (800x600)")}));
}

void TestGeometry::saveBlob()
{
    QWidget window;
    window.move(100, 80);
    window.resize(800, 600);
    const QByteArray data = Tools::saveWidgetGeometry(&window);
    QCOMPARE(data.toHex(' '), QByteArray("00 00 00 64 00 00 00 50 00 00 03 20 00 00 02 58 00"));
}

void TestGeometry::restoreOnScreen()
{
    QWidget window;
    window.resize(200, 100);
    QVERIFY(Tools::restoreWidgetGeometry(&window, blob(100, 80, 800, 600, false)));
    QCOMPARE(window.pos(), QPoint(100, 80));
    QCOMPARE(window.size(), QSize(800, 600));
    QVERIFY(!window.isMaximized());
}

void TestGeometry::restoreOffScreen_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("maximized") << true;
    QTest::newRow("normal") << false;
}

void TestGeometry::restoreOffScreen()
{
    QFETCH(bool, maximized);
    QWidget window;
    window.move(10, 20);
    window.resize(200, 100);
    // 50000,50000 lies on no screen: a maximized blob still maximizes, while a normal one takes
    // the size and keeps the window's own position 10,20.
    QTest::ignoreMessage(QtDebugMsg, "\x1b[31mRestore 640x480+50000+50000: Not on any screen\x1b[0m");
    QVERIFY(Tools::restoreWidgetGeometry(&window, blob(50000, 50000, 640, 480, maximized)));
    if (maximized) {
        QVERIFY(window.isMaximized());
    } else {
        QCOMPARE(window.size(), QSize(640, 480));
        QCOMPARE(window.pos(), QPoint(10, 20));
    }
}

void TestGeometry::restoreNearBottomIsCentred()
{
    // Inside the lowest 50 pixels of the available area: centred instead.
    const int y = screen.bottom() - 20;
    // The available area widened 16 pixels on each side and shortened 50 at the bottom; on an
    // 800x600 screen at 0,0 that is 832x550 at -16,0, so the 200x100 window centres at
    // -16+(832-200)/2 = 300 and (550-100)/2 = 225.
    const QRect area = screen.adjusted(-16, 0, 16, -50);
    const QPoint centred(area.left() + (area.width() - 200) / 2, area.top() + (area.height() - 100) / 2);
    QWidget window;
    // %+d writes the signed offsets, giving e.g. "832x550-16+0" for the area above.
    const QByteArray message = QStringLiteral("\x1b[31mRestore 200x100+%1+%2: Does not fit %3x%4%5%6, trying centered\x1b[0m")
        .arg(screen.left() + 10).arg(y).arg(area.width()).arg(area.height())
        .arg(QString::asprintf("%+d", area.left())).arg(QString::asprintf("%+d", area.top())).toLatin1();
    QTest::ignoreMessage(QtDebugMsg, message.constData());
    QVERIFY(Tools::restoreWidgetGeometry(&window, blob(screen.left() + 10, y, 200, 100, false)));
    QCOMPARE(window.pos(), centred);
    QCOMPARE(window.size(), QSize(200, 100));
}

void TestGeometry::restoreEmptyOrShort()
{
    QWidget window;
    window.move(5, 6);
    window.resize(300, 200);
    QVERIFY(!Tools::restoreWidgetGeometry(&window, QByteArray()));
    QCOMPARE(window.pos(), QPoint(5, 6));
    QCOMPARE(window.size(), QSize(300, 200));

    // Only a position: the window moves and keeps its size.
    QByteArray shortBlob = blob(40, 30, 0, 0, false).left(8);
    QVERIFY(Tools::restoreWidgetGeometry(&window, shortBlob));
    QCOMPARE(window.pos(), QPoint(40, 30));
    QCOMPARE(window.size(), QSize(300, 200));
}

void TestGeometry::restoreExtremeSize_data()
{
    QTest::addColumn<qint32>("width");
    QTest::addColumn<qint32>("height");
    QTest::addColumn<int>("debugLines");

    // debugLines counts the debug messages each row expects: two for either smallest value, one
    // for the largest pair.
    QTest::newRow("smallest width") << std::numeric_limits<qint32>::min() << qint32(100) << 2;
    QTest::newRow("smallest height") << qint32(200) << std::numeric_limits<qint32>::min() << 2;
    QTest::newRow("largest both") << std::numeric_limits<qint32>::max() << std::numeric_limits<qint32>::max() << 1;
}

// A damaged blob near the bottom of the screen makes the centring work with
// sizes the blob chose: no arithmetic overflow, and the window keeps its
// own place and size.
void TestGeometry::restoreExtremeSize()
{
    QFETCH(qint32, width);
    QFETCH(qint32, height);
    QFETCH(int, debugLines);
    QWidget window;
    window.move(5, 6);
    window.resize(300, 200);
    for (int i = 0; i < debugLines; ++i)
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Restore .*")));
    QVERIFY(!Tools::restoreWidgetGeometry(&window, blob(screen.left() + 10, screen.bottom() - 20, width, height, false)));
    QCOMPARE(window.pos(), QPoint(5, 6));
    QCOMPARE(window.size(), QSize(300, 200));
}

void TestGeometry::restoreBeyondScreen_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("maximized");

    // Each is one pixel larger than the available area in one direction.
    const QSize wide(screen.width() + 1, 100);
    const QSize tall(100, screen.height() + 1);
    QTest::newRow("wider, on the screen") << screen.topLeft() << wide << false;
    QTest::newRow("taller, on the screen") << screen.topLeft() << tall << false;
    QTest::newRow("huge, at the origin") << QPoint(0, 0) << QSize(100000, 100000) << false;
    QTest::newRow("huge, on no screen") << QPoint(-70000, 90000) << QSize(30000, 20000) << false;
    QTest::newRow("huge, maximized") << QPoint(0, 0) << QSize(100000, 100000) << true;
}

// A size that no screen can show is refused: the window keeps its own
// place and size (a maximized one is still maximized).
void TestGeometry::restoreBeyondScreen()
{
    QFETCH(QPoint, pos);
    QFETCH(QSize, size);
    QFETCH(bool, maximized);
    QWidget window;
    window.move(5, 6);
    window.resize(300, 200);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Restore .*")));
    // A position outside the screen adds a second debug message.
    if (!screen.contains(pos))
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("Restore .*")));
    const bool ok = Tools::restoreWidgetGeometry(&window, blob(pos.x(), pos.y(), size.width(), size.height(), maximized));
    // The restore reports success only for the maximized blob; a refused size otherwise returns
    // false.
    QCOMPARE(ok, maximized);
    QCOMPARE(window.isMaximized(), maximized);
    if (!maximized) {
        QCOMPARE(window.pos(), QPoint(5, 6));
        QCOMPARE(window.size(), QSize(300, 200));
    }

    // A window that fills the screen exactly still comes back.
    QWidget full;
    // Exactly the available area at its corner is not too large, so it is restored.
    QVERIFY(Tools::restoreWidgetGeometry(&full, blob(screen.left(), screen.top(), screen.width(), screen.height(), false)));
    QCOMPARE(full.size(), screen.size());
}

void TestGeometry::firstStartFrame_data()
{
    QTest::addColumn<QSize>("defaultSize");
    QTest::addColumn<QSize>("minimumSize");
    QTest::addColumn<QRect>("available");   // as the screen reports it, in device-independent pixels
    // The frame is the window plus 32 pixels across and 56 down; e.g. 800x600 becomes 832x656,
    // centred in 1920x1040 at (1920-832)/2 = 544 and (1040-656)/2 = 192.
    QTest::addColumn<QRect>("frame");       // the window with the frame allowance around it

    // The allowance: 16 on the sides and below, 40 above.
    QTest::newRow("fits, 1920x1080 at scale 1, panel below")
        << QSize(800, 600) << QSize() << QRect(0, 0, 1920, 1040) << QRect(544, 192, 832, 656);
    QTest::newRow("fits, 1920x1080 at scale 1.5")
        << QSize(800, 600) << QSize() << QRect(0, 0, 1280, 720) << QRect(224, 32, 832, 656);
    // 656 is taller than 540, so the frame is cut to the screen's height at y 0, while x stays
    // (960-832)/2 = 64.
    QTest::newRow("too tall, 1920x1080 at scale 2")
        << QSize(800, 600) << QSize() << QRect(0, 0, 960, 540) << QRect(64, 0, 832, 540);
    QTest::newRow("larger than the screen both ways")
        << QSize(3000, 2000) << QSize() << QRect(0, 0, 1280, 1024) << QRect(0, 0, 1280, 1024);
    QTest::newRow("second screen below a panel")
        << QSize(400, 300) << QSize() << QRect(1920, 32, 1280, 992) << QRect(2344, 350, 432, 356);
    // (1001-132)/2 = 434.5 and (701-156)/2 = 272.5 both round down.
    QTest::newRow("odd remainders round down")
        << QSize(100, 100) << QSize() << QRect(0, 0, 1001, 701) << QRect(434, 272, 132, 156);
    // A window cannot be smaller than its minimum: its title bar stays on the screen.
    QTest::newRow("minimum taller than the room")
        << QSize(800, 600) << QSize(655, 523) << QRect(0, 0, 960, 540) << QRect(64, 0, 832, 579);
    // 1200+32 = 1232 overruns the 960 width, so the frame starts at the screen's left edge, 100.
    QTest::newRow("minimum wider than the screen")
        << QSize(800, 600) << QSize(1200, 100) << QRect(100, 50, 960, 540) << QRect(100, 50, 1232, 540);
    // Even with minimum 0x0 the frame is 33x57: the allowance plus one pixel each way.
    QTest::newRow("screen smaller than the allowance")
        << QSize(800, 600) << QSize() << QRect(0, 0, 20, 20) << QRect(0, 0, 33, 57);
}

void TestGeometry::firstStartFrame()
{
    QFETCH(QSize, defaultSize);
    QFETCH(QSize, minimumSize);
    QFETCH(QRect, available);
    QFETCH(QRect, frame);

    // Rows without a minimum give an invalid QSize, passed on as 0x0.
    const QRect placed = Tools::firstStartFrame(defaultSize, minimumSize.isValid() ? minimumSize : QSize(0, 0), available);
    QCOMPARE(placed, frame);
}

void TestGeometry::placeFirstStart_data()
{
    QTest::addColumn<double>("part");   // of the available area, each way
    QTest::newRow("smaller than the screen") << 0.5;
    QTest::newRow("as large as the screen") << 1.0;
    QTest::newRow("larger than the screen") << 3.0;
}

// A shown window: its frame lies within the screen's available area, and a
// default that fits is kept and centred.
void TestGeometry::placeFirstStart()
{
    QFETCH(double, part);
    const QSize defaultSize(int(screen.width() * part), int(screen.height() * part));
    QMainWindow window;
    window.setCentralWidget(new QWidget);
    Tools::placeFirstStart(&window, defaultSize);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window, 10000));
    QVERIFY2(screen.contains(window.frameGeometry()),
             qPrintable(QString("%1x%2%3%4").arg(window.frameGeometry().width()).arg(window.frameGeometry().height())
                            .arg(window.frameGeometry().x(), 0, 10).arg(window.frameGeometry().y())));
    if (part < 1) {
        QCOMPARE(window.size(), defaultSize);
        // The place is the frame's, before the frame is known.
        const QRect frame(window.pos(), window.size().grownBy(Tools::FrameAllowance));
        // A tolerance of one pixel allows for an odd remainder when halving.
        QVERIFY(qAbs(frame.center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(frame.center().y() - screen.center().y()) <= 1);
    }
}

void TestGeometry::headerSizes()
{
    QStandardItemModel five(1, 5), four(1, 4);
    QTableView viewFive, viewFour;
    viewFive.setModel(&five);
    viewFour.setModel(&four);
    QHeaderView *header = viewFive.horizontalHeader();
    for (int i = 0; i < 5; ++i)
        header->resizeSection(i, 60 + 10 * i);
    const QByteArray saved = Tools::saveHeaderSizes(header);
    // A 4-byte section count, then 4 bytes per section: 4 + 5*4 = 24; the first size, 60, is 00 00
    // 00 3c.
    QCOMPARE(saved.size(), 4 + 5 * 4);
    QCOMPARE(saved.left(8).toHex(' '), QByteArray("00 00 00 05 00 00 00 3c"));

    for (int i = 0; i < 5; ++i)
        header->resizeSection(i, 55);
    QVERIFY(Tools::restoreHeaderSizes(header, saved));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(header->sectionSize(i), 60 + 10 * i);

    // A blob for another number of sections, an empty or a cut blob: no change.
    const QByteArray fourSizes = Tools::saveHeaderSizes(viewFour.horizontalHeader());
    for (int i = 0; i < 5; ++i)
        header->resizeSection(i, 55);
    QVERIFY(!Tools::restoreHeaderSizes(header, fourSizes));
    QVERIFY(!Tools::restoreHeaderSizes(header, QByteArray()));
    // Two bytes short of the last size: refused, and no section changes.
    QVERIFY(!Tools::restoreHeaderSizes(header, saved.left(saved.size() - 2)));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(header->sectionSize(i), 55);

    QStandardItemModel none(0, 0);
    QTableView empty;
    empty.setModel(&none);
    // No sections save as an empty blob, and a header without sections refuses any blob.
    QVERIFY(Tools::saveHeaderSizes(empty.horizontalHeader()).isEmpty());
    QVERIFY(!Tools::restoreHeaderSizes(empty.horizontalHeader(), saved));
}

void TestGeometry::raiseMinimized()
{
    QWidget window;
    window.showMinimized();
    QVERIFY(window.isMinimized());
    Tools::raiseWindow(&window);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());

    // raiseWindow also shows a window that was never shown.
    QWidget hidden;
    Tools::raiseWindow(&hidden);
    QVERIFY(hidden.isVisible());
}

void TestGeometry::openFileShowsNotice()
{
    UrlCatcher catcher;
    // File URLs go to the catcher's open slot, so nothing is really opened on the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    QWidget parent;
    QVERIFY(Tools::openFile(&parent, QStringLiteral("/tmp/some doc.html"), QStringLiteral("Opening the documentation...")));
    QCOMPARE(catcher.urls, QList<QUrl>({ QUrl::fromLocalFile(QStringLiteral("/tmp/some doc.html")) }));
    QCOMPARE(catcher.boxText, QStringLiteral("Opening the documentation..."));
    // The notice is gone once openFile returns.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<QMessageBox *>(w));
    // The overload without parent or notice text also succeeds.
    QVERIFY(Tools::openFile(QStringLiteral("/tmp/x")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

QTEST_MAIN(TestGeometry)
#include "tst_geometry.moc"
