// Window geometry and state blobs on the offscreen screen, the file-dialog
// filter helpers, and the trace line.

#include "requirement.h"
#include "xr-tools.h"
#include "xr-trace.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QtTest>

namespace {

// Streams each value through QDataStream with its default settings, so the rows below can spell
// out geometry and state blobs as plain numbers in the same layout the save functions are compared
// against.
QByteArray ints(const QList<qint32> &values)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    for (qint32 v : values)
        out << v;
    return blob;
}

// Filled by catchTrace while the trace test has it installed; cleared at the start of that test so
// that earlier debug output does not count.
QStringList traced;

// Keeps only debug messages, so warnings or other message types raised meanwhile do not change the
// counts the trace test checks.
void catchTrace(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        traced << message;
}

} // namespace

class TestXrTools : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void geometryBlob();
    void restoreGeometry_data();
    void restoreGeometry();
    void stateBlob();
    void restoreState_data();
    void restoreState();
    void suffixFromFilter_data();
    void suffixFromFilter();
    void suffixToFilter_data();
    void suffixToFilter();
    void trace();

private:
    // Available geometry of the primary screen, set in initTestCase, which QtTest runs before
    // every other slot; the geometry rows are placed relative to it so they hold on any screen
    // size.
    QRect screen;
};

void TestXrTools::initTestCase()
{
    QVERIFY(QGuiApplication::primaryScreen());
    screen = QGuiApplication::primaryScreen()->availableGeometry();
    VZ_REQUIRE(screen.width() >= 200 && screen.height() >= 200,
               (TestNeeds::Need{QStringLiteral("a screen of at least 200x200 pixels"),
                                QStringLiteral("run the test through ctest, whose cmake/run-test.sh sets the offscreen "
                                               "platform (800x600)")}));
}

void TestXrTools::geometryBlob()
{
    QWidget window;
    window.resize(300, 200);
    // A negative x is kept; the expected bytes are the four values as ints() would write them,
    // position first and then size, so restoreGeometry can read what this produces.
    window.move(-10, 20);
    QCOMPARE(XrTools::saveWidgetGeometry(&window).toHex(' '),
             QByteArray("ff ff ff f6 00 00 00 14 00 00 01 2c 00 00 00 c8"));
}

void TestXrTools::restoreGeometry_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QPoint>("pos");

    const QRect s = screen;
    QTest::newRow("on the screen") << ints({ s.left() + 30, s.top() + 40, 320, 240 }) << true
                                   << QPoint(s.left() + 30, s.top() + 40);
    // Together with the next row this pins the bottom margin: a top edge at bottom() - 50 is
    // accepted and one pixel lower is refused.
    QTest::newRow("just above the lowest 50 pixels") << ints({ s.left() + 30, s.bottom() - 50, 320, 240 }) << true
                                                     << QPoint(s.left() + 30, s.bottom() - 50);
    QTest::newRow("in the lowest 50 pixels") << ints({ s.left() + 30, s.bottom() - 49, 320, 240 }) << false
                                             << QPoint();
    QTest::newRow("left of the screen") << ints({ s.left() - 17, s.top() + 40, 320, 240 }) << false << QPoint();
    QTest::newRow("right of the screen") << ints({ s.right() + 33, s.top() + 40, 320, 240 }) << false << QPoint();
    QTest::newRow("on no screen at all") << ints({ -5000, -5000, 320, 240 }) << false << QPoint();
    QTest::newRow("empty") << QByteArray() << false << QPoint();
    // Three bytes are too short for even one integer, yet the call still reports success and the
    // window moves to the origin.
    QTest::newRow("a missing point is the origin") << QByteArray(3, '\x01') << true << QPoint(0, 0);
    QTest::newRow("wider than the screen") << ints({ s.left() + 30, s.top() + 40, s.width() + 1, 240 }) << false
                                           << QPoint();
    QTest::newRow("taller than the screen") << ints({ s.left() + 30, s.top() + 40, 320, s.height() + 1 }) << false
                                            << QPoint();
    // Refused although the origin lies on no part of the screen's edge, because the size alone
    // does not fit.
    QTest::newRow("huge at the origin") << ints({ 0, 0, 100000, 100000 }) << false << QPoint();
}

void TestXrTools::restoreGeometry()
{
    QFETCH(QByteArray, blob);
    QFETCH(bool, applied);
    QFETCH(QPoint, pos);

    QWidget window;
    window.resize(100, 80);
    // Starts inside the screen so that a refused blob can be seen to leave both position and size
    // untouched.
    window.move(screen.topLeft() + QPoint(5, 5));
    QCOMPARE(XrTools::restoreWidgetGeometry(&window, blob), applied);
    if (applied) {
        QCOMPARE(window.pos(), pos);
        // Only a full blob of four integers carries a size; the short row applies a position
        // alone.
        if (blob.size() == 16)
            QCOMPARE(window.size(), QSize(320, 240));
    } else {
        QCOMPARE(window.pos(), screen.topLeft() + QPoint(5, 5));
        QCOMPARE(window.size(), QSize(100, 80));
    }
}

void TestXrTools::stateBlob()
{
    QWidget window;
    // A widget that was never shown saves code 3; showing it gives 0, maximising gives 1.
    QCOMPARE(XrTools::saveWindowState(&window), ints({ 3 }));
    window.show();
    QCOMPARE(XrTools::saveWindowState(&window), ints({ 0 }));
    window.setWindowState(Qt::WindowMaximized);
    QCOMPARE(XrTools::saveWindowState(&window), ints({ 1 }));
    // With both flags set the saved code is 2, so minimised takes precedence over maximised.
    window.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    QCOMPARE(XrTools::saveWindowState(&window), ints({ 2 }));
}

void TestXrTools::restoreState_data()
{
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("state");

    QTest::newRow("normal") << ints({ 0 }) << true << true << int(Qt::WindowNoState);
    QTest::newRow("maximised") << ints({ 1 }) << true << true << int(Qt::WindowMaximized);
    QTest::newRow("minimised") << ints({ 2 }) << true << true << int(Qt::WindowMinimized);
    QTest::newRow("hidden") << ints({ 3 }) << true << false << int(Qt::WindowNoState);
    // An unknown code is refused, and the window stays hidden with no state flags, as does an
    // empty blob.
    QTest::newRow("unknown") << ints({ 7 }) << false << false << int(Qt::WindowNoState);
    QTest::newRow("empty") << QByteArray() << false << false << int(Qt::WindowNoState);
}

void TestXrTools::restoreState()
{
    QFETCH(QByteArray, blob);
    QFETCH(bool, applied);
    QFETCH(bool, visible);
    QFETCH(int, state);

    QWidget window;
    QCOMPARE(XrTools::restoreWindowState(&window, blob), applied);
    QCOMPARE(window.isVisible(), visible);
    QCOMPARE(int(window.windowState()), state);
}

void TestXrTools::suffixFromFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("suffix");

    QTest::newRow("one pattern") << "QVX Large Fonts (*.lfn)" << "lfn";
    // With several patterns in the parentheses, the suffix comes from the last one, dots inside it
    // included.
    QTest::newRow("the last pattern wins") << "PSF Fonts (*.psf *.psf.gz)" << "psf.gz";
    QTest::newRow("all files") << "All files (*)" << "";
    QTest::newRow("no star") << "Fonts (lfn)" << "";
    QTest::newRow("no closing parenthesis") << "Fonts (*.lfn" << "";
    QTest::newRow("empty") << "" << "";
}

void TestXrTools::suffixFromFilter()
{
    QFETCH(QString, filter);
    QFETCH(QString, suffix);
    QCOMPARE(XrTools::suffixFromFilter(filter), suffix);
}

void TestXrTools::suffixToFilter_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("entry");

    const QString fonts = QStringLiteral("QVX Large Fonts (*.lfn);;QVX Fonts Type 1 (*.cfn)");
    QTest::newRow("second entry") << fonts << "cfn" << "QVX Fonts Type 1 (*.cfn)";
    // Matching is case-sensitive, so "LFN" finds no entry and the result is empty.
    QTest::newRow("case matters") << fonts << "LFN" << "";
    // An entry with more than one pattern never matches, even when one of its patterns has the
    // suffix.
    QTest::newRow("only single patterns") << "PSF Fonts (*.psf *.psf.gz)" << "psf" << "";
    QTest::newRow("empty entries skipped") << ";;;;Text (*.txt);;" << "txt" << "Text (*.txt)";
}

void TestXrTools::suffixToFilter()
{
    QFETCH(QString, list);
    QFETCH(QString, suffix);
    QFETCH(QString, entry);
    QCOMPARE(XrTools::suffixToFilter(list, suffix), entry);
    // Checked in every row; the all-files entry is a fixed string, and suffixFromFilter maps it to
    // an empty suffix.
    QCOMPARE(XrTools::allFilesFilter(), QStringLiteral("All files (*)"));
}

void TestXrTools::trace()
{
    traced.clear();
    // The previous handler is put back before any comparison, because a failing QCOMPARE returns
    // early and would otherwise leave catchTrace installed.
    const QtMessageHandler previous = qInstallMessageHandler(catchTrace);
    const QByteArray longText(10000, 'x');
    // The text with percent signs goes in as an argument to "%s", so it appears literally and is
    // not read as a format.
    xrTraceContext("Font", __LINE__, "%s", "100%s done %d");     // outside text is never a format
    xrTraceContext("Font", __LINE__, "%d of %s", 3, longText.constData());
    xrTraceContext(QByteArray(8200, 'c').constData(), __LINE__, "lost");   // no room left after the prefix
    qInstallMessageHandler(previous);

    // The third call produces no line at all, so exactly two are recorded.
    QCOMPARE(traced.size(), 2);
    QCOMPARE(traced.at(0), QStringLiteral("[Font] 100%s done %d"));
    // The 10000-character argument is cut so that the whole line, prefix included, is 8191
    // characters.
    QCOMPARE(traced.at(1).size(), 8191);
    QVERIFY(traced.at(1).startsWith(QLatin1String("[Font] 3 of xxx")));
}

QTEST_MAIN(TestXrTools)
#include "tst_xr_tools.moc"
