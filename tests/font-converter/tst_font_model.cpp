// The font model: change brackets and their signals, the glyph map, the
// character list, growing glyph images, the cell image and the baseline rule.

#include "font-fixture.h"

#include <QSignalSpy>
#include <QtTest>

using FontFixture::draw;
using FontFixture::picture;

typedef QList<QPoint> Points;

// Records the font's signals in the order they come.
class SignalLog : public QObject
{
    Q_OBJECT
public:
    // Each connection uses this log as its context, so recording stops when the log is destroyed.
    // Every signal becomes one text entry, which lets a test compare the whole order of signals as
    // one list.
    explicit SignalLog(Font *font)
    {
        connect(font, &Font::mapAboutToChange, this, [this] { events << QStringLiteral("about"); });
        connect(font, &Font::mapChanged, this, [this] { events << QStringLiteral("changed"); });
        connect(font, &Font::glyphMoved, this, [this](QChar from, QChar to) {
            events << QStringLiteral("moved %1 %2").arg(from).arg(to);
        });
        connect(font, &Font::glyphDeleted, this, [this](QChar ch) { events << QStringLiteral("deleted %1").arg(ch); });
    }
    // Tests clear this between phases so that each check sees only the signals of the step just
    // done.
    QStringList events;
};

class TestFontModel : public QObject
{
    Q_OBJECT

private slots:
    void bracketsNest();
    void addAndCharacterList();
    void moveGlyph();
    void deleteGlyph();
    void clearKeepsErrorText();
    void growth_data();
    void growth();
    void coreImage();
    void baseline_data();
    void baseline();
    void validFormats();
};

// Only the outermost begin emits "about" and only the matching outermost end emits "changed". An
// end with no bracket open is ignored. If the extra end had taken the depth to -1, the next begin
// would only bring it back to 0 and emit nothing, leaving 2 entries instead of 3.
void TestFontModel::bracketsNest()
{
    Font font;
    SignalLog log(&font);
    font.endChange();   // none open: nothing happens
    QVERIFY(log.events.isEmpty());

    font.beginChange();
    font.beginChange();
    QCOMPARE(log.events, QStringList() << "about");
    font.endChange();
    QCOMPARE(log.events, QStringList() << "about");
    font.endChange();
    QCOMPARE(log.events, QStringList() << "about" << "changed");
    font.endChange();
    font.beginChange();   // the depth did not go below 0
    QCOMPARE(log.events.size(), 3);
}

void TestFontModel::addAndCharacterList()
{
    Font font;
    SignalLog log(&font);
    // Adding a new codepoint brackets itself, so a lone add emits "about" then "changed". The
    // glyph starts with a back-pointer to its font and a null image.
    Glyph *c = font.add('C');
    QCOMPARE(log.events, QStringList() << "about" << "changed");
    QCOMPARE(c->codepoint, QChar('C'));
    QCOMPARE(c->font, &font);
    QVERIFY(c->image.isNull());
    QCOMPARE(font.characterList(), QList<QChar>() << 'C');

    // An existing glyph comes back unchanged and silently.
    c->width = 7;
    log.events.clear();
    // A second add of the same codepoint returns the same pointer and keeps its width of 7.
    QCOMPARE(font.add('C'), c);
    QCOMPARE(font.at('C')->width, 7);
    QVERIFY(log.events.isEmpty());

    // Inside an outer bracket the views hear of both adds once.
    font.beginChange();
    font.add('A');
    font.add(QChar(0x20AC));
    QCOMPARE(log.events, QStringList() << "about");
    font.endChange();
    QCOMPARE(log.events, QStringList() << "about" << "changed");

    // The list comes back sorted by codepoint: 'A' (0x41), 'C' (0x43), then U+20AC, though they
    // were added as C, A, euro. Lookups outside 0..2 give -1 or QChar(0).
    QCOMPARE(font.characterList(), QList<QChar>() << 'A' << 'C' << QChar(0x20AC));
    QCOMPARE(font.indexOf('C'), 1);
    QCOMPARE(font.indexOf('B'), -1);
    QCOMPARE(font.codepoint(2), QChar(0x20AC));
    QCOMPARE(font.codepoint(-1), QChar(0));
    QCOMPARE(font.codepoint(3), QChar(0));
    QVERIFY(font.containsIndex(0));
    QVERIFY(!font.containsIndex(3));
    QVERIFY(!font.at('B'));
}

void TestFontModel::moveGlyph()
{
    Font font;
    draw(font, 'A', 3, { "#.#" });
    font.add('B');
    SignalLog log(&font);

    // A move to the glyph's own codepoint succeeds as a no-op. A missing source or an occupied
    // target fails. None of the three emits anything.
    QVERIFY(font.moveGlyph('A', 'A'));
    QVERIFY(!font.moveGlyph('Z', 'Y'));
    QVERIFY(!font.moveGlyph('A', 'B'));   // never replaces a glyph
    QVERIFY(log.events.isEmpty());
    QCOMPARE(font.characterList(), QList<QChar>() << 'A' << 'B');

    // A real move emits "about", "moved" and "changed" in that order. The glyph keeps its width
    // and pixels under the new codepoint, and the list re-sorts to B (0x42) before x (0x78).
    QVERIFY(font.moveGlyph('A', 'x'));
    QCOMPARE(log.events, QStringList() << "about" << "moved A x" << "changed");
    QVERIFY(!font.at('A'));
    const Glyph *moved = font.at('x');
    QCOMPARE(moved->codepoint, QChar('x'));
    QCOMPARE(moved->width, 3);
    QCOMPARE(picture(*moved, 0, 0, 3, 1), QStringList() << "#.#");
    QCOMPARE(font.characterList(), QList<QChar>() << 'B' << 'x');
}

void TestFontModel::deleteGlyph()
{
    Font font;
    font.add('A');
    font.add('B');
    // The list is taken once before the delete, so the final check shows it after the glyph is
    // gone.
    font.characterList();
    SignalLog log(&font);
    // Deleting an absent codepoint fails without signals. A real delete emits "deleted" inside its
    // own bracket.
    QVERIFY(!font.deleteGlyph('C'));
    QVERIFY(log.events.isEmpty());
    QVERIFY(font.deleteGlyph('A'));
    QCOMPARE(log.events, QStringList() << "about" << "deleted A" << "changed");
    QCOMPARE(font.characterList(), QList<QChar>() << 'B');
}

void TestFontModel::clearKeepsErrorText()
{
    Font font;
    font.add('A');
    font.name = QStringLiteral("Sans");
    font.metrics.height = 12;
    font.metrics.widest = QStringLiteral("A");
    font.errorString = QStringLiteral("earlier failure");
    SignalLog log(&font);
    // clear empties the name, the glyphs and the metrics, including a baseline of -1. It leaves
    // errorString as it was, so an earlier failure can still be reported.
    font.clear();
    QCOMPARE(log.events, QStringList() << "about" << "changed");
    QVERIFY(font.name.isNull());
    QVERIFY(font.characterList().isEmpty());
    QCOMPARE(font.metrics.height, 0);
    QCOMPARE(font.metrics.baseline, -1);
    QVERIFY(font.metrics.core.isEmpty());
    QVERIFY(font.metrics.widest.isEmpty());
    QCOMPARE(font.errorString, QStringLiteral("earlier failure"));
}

void TestFontModel::growth_data()
{
    QTest::addColumn<Points>("before");   // pixels set first, in order
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("grew");
    QTest::addColumn<QRect>("image");      // origin and size afterwards

    // A null image takes the first pixel: (3,2) gives origin (0,0), size 4x3, while (-3,2) gives
    // origin (-3,0), size 3x3.
    QTest::newRow("null image, right and down") << Points() << QPoint(3, 2) << true << true << QRect(0, 0, 4, 3);
    QTest::newRow("null image, left") << Points() << QPoint(-3, 2) << true << true << QRect(-3, 0, 3, 3);
    // The earlier pixels make a 2x6 image at (0,0). Setting x=-2 moves the origin two columns left
    // and widens it to 4.
    QTest::newRow("two columns on the left") << (Points() << QPoint(0, 0) << QPoint(1, 5)) << QPoint(-2, 5) << true
                                             << true << QRect(-2, 0, 4, 6);
    // The 2x2 image at (0,0) gains three rows above for y=-3, so the origin y becomes -3 and the
    // height 5.
    QTest::newRow("rows above") << (Points() << QPoint(0, 0) << QPoint(1, 1)) << QPoint(1, -3) << true << true
                                << QRect(0, -3, 2, 5);
    QTest::newRow("right and below at once") << (Points() << QPoint(0, 0)) << QPoint(4, 6) << true << true
                                             << QRect(0, 0, 5, 7);
    // A pixel already inside the image returns false and leaves the origin and size alone.
    QTest::newRow("inside") << (Points() << QPoint(0, 0) << QPoint(3, 3)) << QPoint(1, 2) << true << false
                            << QRect(0, 0, 4, 4);
    // Clearing (-1,-1) outside the 1x1 image still grows it to 2x2 at (-1,-1) and returns true.
    QTest::newRow("clearing outside grows too") << (Points() << QPoint(0, 0)) << QPoint(-1, -1) << false << true
                                                << QRect(-1, -1, 2, 2);
}

void TestFontModel::growth()
{
    QFETCH(Points, before);
    QFETCH(QPoint, pixel);
    QFETCH(bool, on);
    QFETCH(bool, grew);
    QFETCH(QRect, image);

    Font font;
    font.metrics.height = 8;
    Glyph *glyph = font.add('g');
    for (const QPoint &p : before)
        glyph->setPixel(p, true);
    // setPixel returns whether the image had to grow, which the data table's "grew" column checks.
    QCOMPARE(glyph->setPixel(pixel, on), grew);

    QCOMPARE(QRect(glyph->ox, glyph->oy, glyph->image.width(), glyph->image.height()), image);
    // Grown images stay one bit per pixel: index 0 is transparent white and index 1 is opaque
    // black.
    QCOMPARE(glyph->image.format(), QImage::Format_Mono);
    QCOMPARE(glyph->image.colorTable(), QVector<QRgb>() << qRgba(255, 255, 255, 0) << qRgba(0, 0, 0, 255));
    QCOMPARE(glyph->pixel(pixel), on);
    for (const QPoint &p : before)   // earlier ink keeps its glyph coordinates
        QCOMPARE(glyph->pixel(p), p != pixel || on);
    // Nothing else is ink, outside the image neither.
    Points expected;
    // The expected ink is every distinct pixel set, minus the tested pixel when it was cleared.
    // The duplicates in "inside" and "clearing outside" count once.
    for (const QPoint &p : before + Points{ pixel })
        if (!expected.contains(p) && (p != pixel || on))
            expected << p;
    int ink = 0;
    // The loop reaches one pixel beyond each edge, so it also checks that pixel() reads no ink
    // outside the image.
    for (int y = image.top() - 1; y <= image.bottom() + 1; ++y)
        for (int x = image.left() - 1; x <= image.right() + 1; ++x)
            ink += glyph->pixel(x, y);
    QCOMPARE(ink, expected.size());
}

void TestFontModel::coreImage()
{
    Font font;
    font.metrics.height = 3;
    Glyph *empty = font.add('e');
    // A glyph with no image gives a null cell image.
    QVERIFY(empty->coreImage().isNull());

    // Ink one column left of the cell and one row below it: the cell starts
    // at the bearing and ends at the font's last row.
    Glyph *j = draw(font, 'j', 4, { "..#", "..#", "..#", "##." }, -1, 0);
    j->lb = -1;
    j->rb = 2;
    const QImage core = j->coreImage();
    // The cell is 4 wide, the glyph's width, and runs from x=-1 to 2. It is 3 high, the font
    // height, so the fourth drawn row "##." at y=3 is left out.
    QCOMPARE(core.size(), QSize(4, 3));
    QStringList rows;
    for (int y = 0; y < core.height(); ++y) {
        QString row;
        for (int x = 0; x < core.width(); ++x)
            row += core.pixelIndex(x, y) ? QLatin1Char('#') : QLatin1Char('.');
        rows << row;
    }
    QCOMPARE(rows, QStringList() << "..#." << "..#." << "..#.");

    // A small image inside a wider cell: the rest of the cell is clear.
    Glyph *dot = draw(font, '.', 5, { "#" }, 2, 1);
    dot->lb = 2;
    const QImage cell = dot->coreImage();
    // The single dot drawn at (2,1) lands at (2,1) in the 5x3 cell, and every other cell pixel
    // sampled is clear.
    QCOMPARE(cell.size(), QSize(5, 3));
    QCOMPARE(cell.pixelIndex(2, 1), 1);
    QCOMPARE(cell.pixelIndex(0, 0) + cell.pixelIndex(4, 2) + cell.pixelIndex(2, 0), 0);

    // Setting the cell image puts it where coreImage took it from.
    j->setCoreImage(core);
    QCOMPARE(QPoint(j->ox, j->oy), QPoint(-1, 0));
    QCOMPARE(picture(*j, -1, 0, 4, 4), QStringList() << "..#." << "..#." << "..#." << "....");
}

void TestFontModel::baseline_data()
{
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("characters");   // each drawn with ink in column 0 down to its row
    QTest::addColumn<QList<int>>("lowest");     // the lowest inked row of each, -1 for none
    QTest::addColumn<int>("baseline");

    // Each row's lowest value is the glyph's lowest inked row. With height 12, W's 9 wins over M's
    // 11.
    QTest::newRow("W decides before lower M") << 12 << "MW" << (QList<int>() << 11 << 9) << 9;
    // A digit's 6 beats A's 8, and in the next row E's 7 beats the digit 1's 8.
    QTest::newRow("digits before other capitals") << 10 << "A0" << (QList<int>() << 8 << 6) << 6;
    QTest::newRow("E before the digits") << 10 << "1E" << (QList<int>() << 8 << 7) << 7;
    // In each row where no reference glyph has ink below row 0, or where the first reference found
    // has none, the baseline is the last row, height-1. Height 0 gives -1.
    QTest::newRow("only lower case") << 10 << "abc" << (QList<int>() << 8 << 8 << 8) << 9;
    QTest::newRow("first reference without ink") << 10 << "EH" << (QList<int>() << -1 << 7) << 9;
    QTest::newRow("ink only in row 0") << 10 << "W" << (QList<int>() << 0) << 9;
    QTest::newRow("height 1") << 1 << "W" << (QList<int>() << 0) << 0;
    QTest::newRow("height 0") << 0 << "W" << (QList<int>() << 3) << -1;
    QTest::newRow("empty font") << 16 << "" << QList<int>() << 15;
}

void TestFontModel::baseline()
{
    QFETCH(int, height);
    QFETCH(QString, characters);
    QFETCH(QList<int>, lowest);
    QFETCH(int, baseline);

    Font font;
    font.metrics.height = height;
    for (int i = 0; i < characters.size(); ++i) {
        Glyph *glyph = font.add(characters.at(i));
        glyph->width = 3;
        // A lowest value of -1 draws nothing, so that glyph has no ink.
        for (int y = 0; y <= lowest.at(i); ++y)
            glyph->setPixel(0, y, true);
    }
    font.findBaseline();
    QCOMPARE(font.metrics.baseline, baseline);
}

void TestFontModel::validFormats()
{
    // The check is case-sensitive: "LFN" fails where "lfn" passes.
    QVERIFY(Font::isValidFormat("cfn"));
    QVERIFY(Font::isValidFormat("tfn"));
    QVERIFY(Font::isValidFormat("lfn"));
    QVERIFY(!Font::isValidFormat("LFN"));
    QVERIFY(!Font::isValidFormat("psf"));
    QVERIFY(!Font::isValidFormat("txt"));
}

// Runs on a QCoreApplication, since these tests create no widgets.
QTEST_GUILESS_MAIN(TestFontModel)
#include "tst_font_model.moc"
