// The font scanner's bearings, figures and ten lists, restarts and waits;
// the statistics panel's texts and row clicks; and the controllers' formats
// read, scanned and written back unchanged.

#include "font-fixture.h"
#include "font-scanner.h"
#include "stats_widget.h"
#include "test_files.h"

#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QtTest>

using namespace FontFixture;

namespace {

// Blocks until the scan finishes, so the font's metrics are complete when this returns. The
// scanner is destroyed at the end.
void scan(Font &font)
{
    FontScanner scanner(&font);
    scanner.scanFont();
    scanner.waitScan();
}

// Maps row 0..9 to the ten glyph lists in the order written here, the same row numbers the tests
// use with the panel's labelText.
QString listOf(const Font &font, int row)
{
    const GlyphMetrics &m = font.metrics;
    const QString lists[] = { m.leftAligned, m.rightAligned, m.topAligned, m.bottomAligned, m.tallest,
                              m.widest, m.narrowest, m.widestCore, m.narrowestCore, m.invalid };
    return lists[row];
}

void click(QWidget *label)
{
    // Only a left-button release at (1,1) is sent. This is what the panel acts on, and a press is
    // shown to pass untouched. sendEvent delivers it before returning.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &release);
}

} // namespace

class TestFontScanner : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void bounds();
    void bearings_data();
    void bearings();
    void lists();
    void noInkInsideTheRows();
    void editDuringScan();
    void waitWithoutScan();
    void panelTexts();
    void panelExtremes();
    void panelClicks();
    void roundTrip_data();
    void roundTrip();

private:
    // Holds the copies written by roundTrip. QTemporaryDir removes them when the test object is
    // destroyed.
    QTemporaryDir dir{ TestFiles::tempBase("font-scanner") };
};

void TestFontScanner::initTestCase()
{
    QVERIFY(dir.isValid());
    // Turns off the lfn debug category so round trips do not flood the test log.
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.font.lfn.debug=false"));
}

void TestFontScanner::bounds()
{
    // An empty box starts with left at INT_MAX and bottom at INT_MIN, so the first merged point
    // sets every edge.
    Bounds box;
    QVERIFY(box.isEmpty());
    QCOMPARE(box.left, INT_MAX);
    QCOMPARE(box.bottom, INT_MIN);
    Bounds other;
    box.merge(other);   // an empty box changes nothing
    QVERIFY(box.isEmpty());
    box.merge(3, -2);
    other.merge(-1, 5);
    box.merge(other);
    // The box (3,-2) merged with (-1,5) spans x -1..3 and y -2..5, so width 3-(-1)+1=5 and height
    // 5-(-2)+1=8.
    QCOMPARE(QRect(QPoint(box.left, box.top), QPoint(box.right, box.bottom)), QRect(QPoint(-1, -2), QPoint(3, 5)));
    QCOMPARE(box.width(), 5);
    QCOMPARE(box.height(), 8);

    // The ink box of a glyph, wherever its image lies; image padding bits
    // never count.
    Font font;
    font.metrics.height = 8;
    // The one ink bit is column 10 of an image placed at (-3,2), so in glyph coordinates it is
    // (7,2). The mono row's padding after it must not widen the box.
    Glyph *g = draw(font, 'g', 4, { "..........#", "" }, -3, 2);
    Bounds ink;
    scanGlyph(*g, ink);
    QCOMPARE(QRect(QPoint(ink.left, ink.top), QPoint(ink.right, ink.bottom)), QRect(QPoint(7, 2), QPoint(7, 2)));
    // Clearing (-5,9) grows the image but adds no ink, so the box stays at (7,2).
    g->setPixel(-5, 9, false);
    scanGlyph(*g, ink);
    QCOMPARE(QRect(QPoint(ink.left, ink.top), QPoint(ink.right, ink.bottom)), QRect(QPoint(7, 2), QPoint(7, 2)));
    // Each scanGlyph call starts the box afresh, so an inkless glyph leaves it empty rather than
    // keeping (7,2).
    scanGlyph(*font.add('e'), ink);
    QVERIFY(ink.isEmpty());
}

void TestFontScanner::bearings_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("lb");
    QTest::addColumn<int>("rb");
    QTest::addColumn<bool>("invalid");

    // lb is the ink's left edge and rb is width minus the right edge minus 1. Here ink at x 2..3
    // in width 6 gives lb 2 and rb 6-3-1=2.
    QTest::newRow("inside") << 6 << QStringList{ "..##" } << 0 << 0 << 2 << 2 << false;
    // Without ink, lb is the whole width and rb is 0.
    QTest::newRow("no ink") << 5 << QStringList{ "...." } << 0 << 0 << 5 << 0 << false;
    QTest::newRow("width 0, no ink") << 0 << QStringList() << 0 << 0 << 0 << 0 << false;
    // Ink at x=-2 in width 3 gives lb -2 and rb 3-(-2)-1=4. In the next row, ink at x=3 in width 2
    // gives rb 2-3-1=-2.
    QTest::newRow("ink left of the cell") << 3 << QStringList{ "#" } << -2 << 1 << -2 << 4 << false;
    QTest::newRow("ink beyond the advance") << 2 << QStringList{ "...#" } << 0 << 1 << 3 << -2 << false;
    // With height 8, ink is valid in rows 0..7. Rows -1 and 8 mark the glyph invalid but still
    // give it bearings.
    QTest::newRow("above row 0") << 4 << QStringList{ "#", "#" } << 1 << -1 << 1 << 2 << true;
    QTest::newRow("down to the last row") << 4 << QStringList{ "#" } << 1 << 7 << 1 << 2 << false;
    QTest::newRow("below the last row") << 4 << QStringList{ "#" } << 1 << 8 << 1 << 2 << true;
}

void TestFontScanner::bearings()
{
    QFETCH(int, width);
    QFETCH(QStringList, rows);
    QFETCH(int, left);
    QFETCH(int, top);
    QFETCH(int, lb);
    QFETCH(int, rb);
    QFETCH(bool, invalid);

    Font font;
    font.metrics.height = 8;
    Glyph *g = draw(font, 'g', width, rows, left, top);
    draw(font, 'h', 3, { "###" }, 0, 3);   // keeps the union and core widths from g when g is invalid
    scan(font);
    QCOMPARE(g->lb, lb);
    QCOMPARE(g->rb, rb);
    QCOMPARE(font.metrics.invalid, invalid ? QStringLiteral("g") : QString());
    // An invalid glyph adds nothing to the core box or core widths, so only h's ink, x 0..2 in row
    // 3, remains.
    if (invalid) {
        QCOMPARE(font.metrics.core, QRect(QPoint(0, 3), QPoint(2, 3)));
        QCOMPARE(font.metrics.maxCoreWidth, 3);
        QCOMPARE(font.metrics.minCoreWidth, 3);
    }
}

// A font where each of the ten lists has its own members.
void TestFontScanner::lists()
{
    Font font;
    font.metrics.height = 10;
    draw(font, ' ', 4, {});                                       // no ink, narrowest advance with ','
    draw(font, ',', 4, { "#", "#" }, 1, 8);                       // bottom, 1 wide, 2 high
    draw(font, 'M', 9, { "#######", "#.....#" }, 1, 1);           // widest ink, top, left
    draw(font, 'W', 10, { "#", "#", "#", "#", "#", "#", "#", "#" }, 8, 1); // widest advance, right, tallest
    draw(font, 'j', 6, { "#", "#" }, 2, 9);                       // below the last row: invalid
    draw(font, QChar(0x20AC), 0, { "#" }, 3, 4);                 // width 0: narrowest advance only
    scan(font);

    const GlyphMetrics &m = font.metrics;
    // The core box takes the union of valid ink only: ',' at (1,8..9), M at (1..7,1..2), W at
    // (8,1..8) and the euro at (3,4). The invalid j is left out.
    QCOMPARE(m.core, QRect(QPoint(1, 1), QPoint(8, 9)));
    QCOMPARE(m.minWidth, 4);
    QCOMPARE(m.maxWidth, 10);
    // The core widths are ',' 1, M 7, W 1 and euro 1. The space has no ink and so appears in no
    // core list.
    QCOMPARE(m.minCoreWidth, 1);
    QCOMPARE(m.maxCoreWidth, 7);
    // Each list holds its glyphs in codepoint order, for example ',' (0x2C) before M.
    QCOMPARE(m.leftAligned, QStringLiteral(",M"));
    QCOMPARE(m.rightAligned, QStringLiteral("W"));
    QCOMPARE(m.topAligned, QStringLiteral("MW"));
    QCOMPARE(m.bottomAligned, QStringLiteral(",j"));
    QCOMPARE(m.tallest, QStringLiteral("W"));
    QCOMPARE(m.widest, QStringLiteral("W"));
    QCOMPARE(m.narrowest, QString(" ,") + QChar(0x20AC));
    QCOMPARE(m.widestCore, QStringLiteral("M"));
    QCOMPARE(m.narrowestCore, QString(",W") + QChar(0x20AC));
    QCOMPARE(m.invalid, QStringLiteral("j"));
    // The space's lb is its width of 4. The euro's rb is 0-3-1=-4.
    QCOMPARE(font.at(' ')->lb, 4);
    QCOMPARE(font.at(QChar(0x20AC))->rb, -4);
}

void TestFontScanner::noInkInsideTheRows()
{
    Font font;
    font.metrics.height = 4;
    draw(font, 'a', 3, { "#" }, 0, -1);
    draw(font, 'b', 3, { "#" }, 1, 4);
    draw(font, ' ', 3, {});
    scan(font);
    const GlyphMetrics &m = font.metrics;
    // Both inked glyphs lie outside rows 0..3, so the core box keeps its empty INT_MAX/INT_MIN
    // edges.
    QCOMPARE(m.core.left(), INT_MAX);
    QCOMPARE(m.core.bottom(), INT_MIN);
    // Out-of-range glyphs still fill the four alignment lists and the invalid list, but not
    // tallest or either core list. All three glyphs share width 3, so widest lists all three.
    for (int row : { 0, 1, 2, 3, 9 })
        QCOMPARE(listOf(font, row), QStringLiteral("ab"));
    for (int row : { 4, 7, 8 })
        QCOMPARE(listOf(font, row), QString());
    QCOMPARE(listOf(font, 5), QStringLiteral(" ab"));

    StatsWidget panel(&font);
    panel.fontChanged();
    // An empty core is shown as 0x0, not as the raw extremes.
    QCOMPARE(panel.findChild<QLabel *>("m_txt_core_size")->text(), QStringLiteral("0x0"));
}

void TestFontScanner::editDuringScan()
{
    Font font;
    font.metrics.height = 8;
    for (int c = 'a'; c <= 'z'; ++c)
        draw(font, QChar(c), 3, { "#" });
    FontScanner scanner(&font);
    QSignalSpy started(&scanner, &FontScanner::scanStarted);
    QSignalSpy done(&scanner, &FontScanner::scanDone);
    scanner.scanFont();
    // The scan runs in steps on the event loop: ten rounds of events are not enough for 26 glyphs.
    QCOMPARE(started.count(), 1);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    QCOMPARE(done.count(), 0);

    // An edit restarts the scan from the first glyph: the lists are emptied
    // and the new glyph, added after the list was taken, is seen too.
    draw(font, 'A', 5, { "#####" });
    // A second scanFont while one runs restarts it without another scanStarted, and the run ends
    // with one scanDone.
    scanner.scanFont();
    QCOMPARE(started.count(), 1);
    QVERIFY(done.wait(5000));
    QCOMPARE(started.count(), 1);
    QCOMPARE(done.count(), 1);
    // A, width 5, is the only widest. All 26 lower-case glyphs share width 3.
    QCOMPARE(font.metrics.widest, QStringLiteral("A"));
    QCOMPARE(font.metrics.narrowest, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));

    // A glyph deleted while the scan runs is passed over.
    scanner.scanFont();
    QCoreApplication::processEvents();
    font.deleteGlyph('z');
    scanner.waitScan();
    QCOMPARE(done.count(), 2);
    QVERIFY(!font.metrics.narrowest.contains(QLatin1Char('z')));
}

void TestFontScanner::waitWithoutScan()
{
    Font font;
    FontScanner scanner(&font);
    QSignalSpy done(&scanner, &FontScanner::scanDone);
    // waitScan with no scan running returns without emitting scanDone.
    scanner.waitScan();   // nothing runs: returns at once
    QCOMPARE(done.count(), 0);
    scanner.scanFont();   // an empty font still has its two passes
    scanner.waitScan();
    QCOMPARE(done.count(), 1);
    // With no glyphs, the width extremes keep their starting values, INT_MAX and 0.
    QCOMPARE(font.metrics.minWidth, INT_MAX);
    QCOMPARE(font.metrics.maxWidth, 0);
}

void TestFontScanner::panelTexts()
{
    Font font;
    font.metrics.height = 16;
    for (int c = 'a'; c < 'a' + 20; ++c)
        draw(font, QChar(c), 8, { "#" }, 0, 5);
    scan(font);
    StatsWidget panel(&font);
    panel.fontChanged();
    auto text = [&](const char *name) { return panel.findChild<QLabel *>(name)->text(); };
    // Twenty equally wide glyphs are shown as the first 16 followed by "...". labelText gives the
    // full list, and rows outside 0..9 give an empty string.
    QCOMPARE(text("m_txt_widest"), QStringLiteral("abcdefghijklmnop..."));
    QCOMPARE(panel.labelText(5), QStringLiteral("abcdefghijklmnopqrst"));
    QCOMPARE(panel.labelText(10), QString());
    QCOMPARE(panel.labelText(-1), QString());
    QCOMPARE(text("m_txt_invalid"), QString());
    QCOMPARE(text("m_txt_core_size"), QStringLiteral("1x1"));
    // Equal minimum and maximum widths show one width with a bold "(Fixed)". The label stays in
    // AutoText so the bold markup is rendered.
    QCOMPARE(text("m_txt_size"), QStringLiteral("8x16 <B>(Fixed)</B>"));
    QCOMPARE(panel.findChild<QLabel *>("m_txt_size")->textFormat(), Qt::AutoText);
    QVERIFY(Qt::mightBeRichText(text("m_txt_size")));

    draw(font, 'W', 9, { "##", "##" }, 0, 5);
    font.at('a')->width = 3;
    scan(font);
    panel.fontChanged();
    // Unequal widths show as min...max, here 3...9. W's 2x2 ink at (0,5) covers the others' single
    // pixels there, so the core is 2x2.
    QCOMPARE(text("m_txt_size"), QStringLiteral("3...9x16"));
    QCOMPARE(text("m_txt_core_size"), QStringLiteral("2x2"));
    QCOMPARE(text("m_lbl_narrowest_core"), QStringLiteral("Narrowest Core:"));

    // The busy picture: the bee while a scan runs.
    QLabel *busy = panel.findChild<QLabel *>("m_lbl_busy");
    const QImage empty = busy->pixmap(Qt::ReturnByValue).toImage();
    QVERIFY(!empty.isNull());
    panel.scanStarted();
    // The busy label's picture changes when a scan starts and returns to the idle picture when it
    // ends.
    QVERIFY(busy->pixmap(Qt::ReturnByValue).toImage() != empty);
    panel.scanDone();
    QCOMPARE(busy->pixmap(Qt::ReturnByValue).toImage(), empty);
}

void TestFontScanner::panelExtremes()
{
    // No glyph with an advance: the extremes as the scan left them.
    Font font;
    font.metrics.height = 12;
    draw(font, 'a', 0, { "#" });
    scan(font);
    StatsWidget panel(&font);
    panel.fontChanged();
    // A glyph of width 0 leaves minWidth at INT_MAX and maxWidth at 0, and the panel prints them
    // as they are. The core still shows its 1x1 ink.
    QCOMPARE(panel.findChild<QLabel *>("m_txt_size")->text(), QStringLiteral("2147483647...0x12"));
    QCOMPARE(panel.findChild<QLabel *>("m_txt_core_size")->text(), QStringLiteral("1x1"));

    // A fresh font: nothing scanned yet.
    Font fresh;
    StatsWidget blank(&fresh);
    blank.fontChanged();
    QCOMPARE(blank.findChild<QLabel *>("m_txt_core_size")->text(), QStringLiteral("0x0"));
    QCOMPARE(blank.findChild<QLabel *>("m_txt_left_aligned")->text(), QString());
}

void TestFontScanner::panelClicks()
{
    Font font;
    font.metrics.height = 16;
    for (int c = 'a'; c < 'a' + 20; ++c)
        draw(font, QChar(c), 8, { "#" }, 0, c == 'c' ? 6 : 5);
    scan(font);
    StatsWidget panel(&font);
    panel.fontChanged();
    QSignalSpy clicked(&panel, &StatsWidget::glyphClicked);
    QLabel *widest = panel.findChild<QLabel *>("m_txt_widest");
    QLabel *widestCaption = panel.findChild<QLabel *>("m_lbl_widest");
    QLabel *bottom = panel.findChild<QLabel *>("m_txt_bottom_aligned");
    QLabel *invalid = panel.findChild<QLabel *>("m_lbl_invalid");

    // 21 clicks on the row (caption or value): all 20 in order, then the first.
    QString seen;
    // Clicks alternate between the caption and the value, which share one position. The 21st click
    // wraps around to 'a'.
    for (int i = 0; i < 21; ++i) {
        click(i % 2 ? widestCaption : widest);
        seen += clicked.last().at(0).value<QChar>();
    }
    QCOMPARE(seen, QStringLiteral("abcdefghijklmnopqrsta"));

    // Another row starts at its first character; back again, at the first.
    click(bottom);
    QCOMPARE(clicked.last().at(0).value<QChar>(), QChar('c'));
    click(widest);
    QCOMPARE(clicked.last().at(0).value<QChar>(), QChar('a'));
    click(widest);
    QCOMPARE(clicked.last().at(0).value<QChar>(), QChar('b'));

    // An empty row takes the click but reports nothing.
    const int before = clicked.count();
    click(invalid);
    QCOMPARE(clicked.count(), before);

    // A finished scan starts the stepping over.
    click(widest);
    panel.scanDone();
    click(widest);
    QCOMPARE(clicked.last().at(0).value<QChar>(), QChar('a'));

    // Other events and other objects pass untouched.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // A press on the value and a release on the panel itself emit nothing, so the count grows only
    // by those two clicks.
    QCoreApplication::sendEvent(widest, &press);
    click(&panel);
    QCOMPARE(clicked.count(), before + 2);
}

// The controllers' fixture files: read, scanned and written back, byte for byte.
void TestFontScanner::roundTrip_data()
{
    QTest::addColumn<QString>("path");
    // Each row names a file in the font_formats corpus under the test data directory.
    const QDir corpus(QStringLiteral(VZ_TEST_DATA_DIR "/corpus/font_formats"));
    for (const char *name : { "cfn-ten-rows", "tfn-ten-rows", "tfn-negative-bearing", "lfn-one-glyph",
                              "lfn-only-unicode", "lfn-name-and-pairs" })
        QTest::newRow(name) << corpus.filePath(QLatin1String(name));
}

void TestFontScanner::roundTrip()
{
    QFETCH(QString, path);
    const QByteArray original = TestFiles::readAll(path);
    QVERIFY(!original.isEmpty());

    Font font;
    // loadFont returns the format tag, or an empty tag with errorString set on failure. The same
    // tag is given to saveFont, so the file is written in the format it was read in.
    const QByteArray tag = font.loadFont(path);
    QVERIFY2(!tag.isEmpty(), qPrintable(font.errorString));
    scan(font);
    const QString copy = dir.filePath(QFileInfo(path).fileName());
    QVERIFY2(font.saveFont(copy, tag), qPrintable(font.errorString));
    // Comparing as spaced hex makes a mismatch show which bytes differ.
    QCOMPARE(TestFiles::readAll(copy).toHex(' '), original.toHex(' '));
}

// Runs on a full application, since the statistics panel creates widgets.
QTEST_MAIN(TestFontScanner)
#include "tst_font_scanner.moc"
