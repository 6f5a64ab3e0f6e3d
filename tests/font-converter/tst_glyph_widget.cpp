// The glyph editor: what it paints where, painting pixels, selections and
// their commits, the clipboard, select all and delete. Checked on the real
// widget under the offscreen platform, pixel by pixel where it matters.
#include "glyph_widget.h"

#include "font-fixture.h"
#include "font.h"
#include "glyph.h"

#include <QApplication>
#include <QClipboard>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QtTest>

using FontFixture::draw;
using FontFixture::picture;

namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);
const QRgb Bearing = qRgb(230, 230, 255);
const QRgb Baseline = qRgb(200, 255, 200);
const QRgb ImageGrid = qRgb(240, 240, 240);
const QRgb CoreGrid = qRgb(192, 192, 192);
const QRgb CellGrid = qRgb(32, 32, 32);
const QRgb Red = qRgb(255, 0, 0);
const QRgb Teal = qRgb(0, 128, 128);

// An "A" of width 6 in a font 8 rows high with its baseline on row 6; the
// core reaches two columns left of the cell and one right of it.
struct Editor
{
    Font font;
    Glyph *glyph;
    Glyph *other;
    GlyphWidget widget;

    Editor()
    {
        font.metrics.height = 8;
        font.metrics.baseline = 6;
        font.metrics.core = QRect(-2, 1, 9, 6);
        glyph = draw(font, QLatin1Char('A'), 6,
                     { "......",
                       "..##..",
                       ".#..#.",
                       ".#..#.",
                       ".####.",
                       ".#..#.",
                       ".#..#.",
                       "......" });
        glyph->lb = 1;
        glyph->rb = 1;
        other = draw(font, QLatin1Char('B'), 6, { "#####" });
        widget.setMetrics(font.metrics);
        widget.setGlyph(glyph);
    }

    // Widget position of cell (x, y): its grid corner, or a point inside.
    int originX() const { return (widget.border() - font.metrics.core.left()) * widget.zoom(); }
    int originY() const { return widget.border() * widget.zoom(); }
    QPoint corner(int x, int y) const
    {
        return QPoint(originX() + x * widget.zoom(), originY() + y * widget.zoom());
    }
    QPoint inside(int x, int y) const { return corner(x, y) + QPoint(widget.zoom() / 2, widget.zoom() / 2); }

    QImage grab() { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }
    QRgb at(const QImage &image, const QPoint &p) const { return image.pixel(p) | 0xFF000000; }

    void mouse(QEvent::Type type, int x, int y) { mouseAt(type, inside(x, y)); }
    void mouseAt(QEvent::Type type, const QPoint &pos)
    {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, pos, widget.mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&widget, &event);
    }
    // A press at one cell, drags through the others, release at the last.
    void gesture(const QList<QPoint> &cells)
    {
        mouse(QEvent::MouseButtonPress, cells.first().x(), cells.first().y());
        for (const QPoint &c : cells.mid(1))
            mouse(QEvent::MouseMove, c.x(), c.y());
        mouse(QEvent::MouseButtonRelease, cells.last().x(), cells.last().y());
    }
};

// What the editor reported, in order, and about which glyph.
struct Reports
{
    QStringList order;
    const Glyph *last = nullptr;

    explicit Reports(GlyphWidget &widget)
    {
        QObject::connect(&widget, &GlyphWidget::glyphChanged, [this](const Glyph &g) { note("glyphChanged", g); });
        QObject::connect(&widget, &GlyphWidget::sizeChanged, [this](const Glyph &g) { note("sizeChanged", g); });
    }
    void note(const char *what, const Glyph &glyph)
    {
        order << QLatin1String(what);
        last = &glyph;
    }
    int changes() const { return order.count(QStringLiteral("glyphChanged")); }
    int grown() const { return order.count(QStringLiteral("sizeChanged")); }
};

// Rows of '#' and '.' for the ink of an image.
QStringList inkOf(const QImage &image)
{
    QStringList rows;
    for (int y = 0; y < image.height(); ++y) {
        QString row;
        for (int x = 0; x < image.width(); ++x)
            row += (image.pixel(x, y) & 1) ? QLatin1Char('.') : QLatin1Char('#');
        rows << row;
    }
    return rows;
}

bool hasDarkPixel(const QImage &image, const QRect &area)
{
    const QRect r = area & image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(image.pixel(x, y)) < 100 && (image.pixel(x, y) & 0xFFFFFF) != (Red & 0xFFFFFF))
                return true;
    return false;
}

QImage clipboardPicture(const QStringList &rows)
{
    QImage image(rows.first().size(), rows.size(), QImage::Format_ARGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows.at(y).size(); ++x)
            image.setPixel(x, y, rows.at(y).at(x) == QLatin1Char('#') ? Black : White);
    return image;
}

} // namespace

class TestGlyphWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void geometryAndScale();
    void background();
    void smallZoomHasNoGrid();
    void sizeLabelKeptWhole_data();
    void sizeLabelKeptWhole();
    void negativeBearing();
    void inkAndOriginMark();
    void centredInALargerWidget();
    void description();
    void paintToggles();
    void paintGrowsBitmap();
    void noGlyphIgnoresMouse();
    void moveSelection_data();
    void moveSelection();
    void selectionFrame();
    void modeSwitch();
    void cancelOnGlyphChange();
    void copy();
    void paste();
    void pasteLimit();
    void pasteWithoutImage();
    void selectAllAndDelete();
    void deleteWithoutSelection();
    void cut();
};

void TestGlyphWidget::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.editor.debug=false"));
}

void TestGlyphWidget::geometryAndScale()
{
    Editor e;
    // 9 core columns and 4 border columns each side; 8 rows and the borders.
    QCOMPARE(e.widget.size(), QSize(17 * 8 + 1, 16 * 8 + 1));
    QCOMPARE(e.widget.minimumSize(), e.widget.size());

    e.widget.setZoom(0);
    QCOMPARE(e.widget.zoom(), 1);
    e.widget.setZoom(99);
    QCOMPARE(e.widget.zoom(), 32);
    e.widget.setBorder(-3);
    QCOMPARE(e.widget.border(), 1);
    QCOMPARE(e.widget.size(), QSize(11 * 32 + 1, 10 * 32 + 1));

    // A glyph wider than the core widens the area; the one border column
    // right of it is too narrow for the size text "20x8", which adds columns.
    e.glyph->width = 20;
    e.widget.setMetrics(e.font.metrics);
    const int labelled = e.widget.width();
    QVERIFY(labelled > 22 * 32 + 1);
    QCOMPARE((labelled - 1) % 32, 0);
    QVERIFY(QRect(QPoint(0, 0), e.widget.size()).contains(e.widget.sizeLabelRect()));

    // No ink anywhere: the scanner's core runs backwards, which counts as
    // empty, and the glyph's own width decides.
    e.font.metrics.core = QRect(QPoint(INT_MAX, INT_MAX), QPoint(INT_MIN, INT_MIN));
    e.widget.setMetrics(e.font.metrics);
    QVERIFY(e.widget.width() > 22 * 32 + 1 && e.widget.width() < labelled);
    QVERIFY(QRect(QPoint(0, 0), e.widget.size()).contains(e.widget.sizeLabelRect()));
    // At zoom 3 and below no numbers are drawn: the cell and borders only.
    e.widget.setZoom(3);
    QCOMPARE(e.widget.width(), 22 * 3 + 1);
    e.grab();
}

void TestGlyphWidget::background()
{
    Editor e;
    const QImage image = e.grab();

    QCOMPARE(e.at(image, e.inside(0, 2)), Bearing);          // lb = 1: column 0
    QCOMPARE(e.at(image, e.inside(5, 2)), Bearing);          // rb = 1: column 5
    QCOMPARE(e.at(image, e.inside(2, 2)), White);
    QCOMPARE(e.at(image, e.inside(2, 6)), Baseline);
    QCOMPARE(e.at(image, e.inside(0, 6)), Baseline);         // the baseline over the bearing
    QCOMPARE(e.at(image, e.inside(-1, 6)), White);           // only across the cell

    QCOMPARE(e.at(image, e.corner(3, 2) + QPoint(0, 3)), CellGrid);
    QCOMPARE(e.at(image, e.corner(6, 3) + QPoint(0, 3)), CellGrid);   // the cell's right edge
    QCOMPARE(e.at(image, e.corner(-2, 3) + QPoint(0, 3)), CoreGrid);  // core, left of the cell
    QCOMPARE(e.at(image, e.corner(7, 3) + QPoint(0, 3)), CoreGrid);   // core, right of the cell
    QCOMPARE(e.at(image, e.corner(-2, -2) + QPoint(0, 3)), ImageGrid); // above the core
    QCOMPARE(e.at(image, QPoint(3, 3)), White);

    // Bearing numbers above the cell, baseline number and size right of it.
    QVERIFY(hasDarkPixel(image, QRect(e.corner(0, 0) - QPoint(4, 16), QSize(16, 16))));
    QVERIFY(hasDarkPixel(image, QRect(e.corner(5, 0) - QPoint(4, 16), QSize(16, 16))));
    QVERIFY(!hasDarkPixel(image, QRect(e.corner(2, 0) - QPoint(0, 16), QSize(8, 14))));
    QVERIFY(hasDarkPixel(image, QRect(e.corner(6, 6) + QPoint(4, 0), QSize(16, 8))));
    const QRect sizeTail(e.corner(6, 8) + QPoint(18, 4), QSize(12, 8));   // past the first digit
    QVERIFY(hasDarkPixel(image, sizeTail));

    // No baseline, and the size text goes when the height equals the baseline.
    e.font.metrics.baseline = -1;
    e.widget.setMetrics(e.font.metrics);
    QCOMPARE(e.at(e.grab(), e.inside(2, 6)), White);
    e.font.metrics.baseline = 8;
    e.widget.setMetrics(e.font.metrics);
    QVERIFY(!hasDarkPixel(e.grab(), sizeTail));

    // A glyph of no width gets grids only.
    e.glyph->width = 0;
    e.widget.setMetrics(e.font.metrics);
    const QImage empty = e.grab();
    QCOMPARE(e.at(empty, e.inside(0, 2)), White);
    QCOMPARE(e.at(empty, e.corner(3, 2) + QPoint(0, 3)), CoreGrid);
}

void TestGlyphWidget::sizeLabelKeptWhole_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<int>("border");
    QTest::newRow("8 wide at zoom 4") << 8 << 4 << 4;
    QTest::newRow("8 wide at zoom 5") << 8 << 5 << 4;
    QTest::newRow("1 wide at zoom 8") << 1 << 8 << 4;
    QTest::newRow("2 wide at zoom 6, border 1") << 2 << 6 << 1;
    QTest::newRow("8 wide at zoom 32, border 1") << 8 << 32 << 1;
}

// A glyph as narrow as its ink in a font 10 rows high: the size text beside
// the cell lies whole inside the painted area, which is no narrower for it
// than the cell and the borders.
void TestGlyphWidget::sizeLabelKeptWhole()
{
    QFETCH(int, width);
    QFETCH(int, zoom);
    QFETCH(int, border);
    Font font;
    font.metrics.height = 10;
    font.metrics.baseline = 8;
    font.metrics.core = QRect(0, 0, width, 10);
    Glyph *glyph = draw(font, QLatin1Char('I'), width, { QString(width, QLatin1Char('#')) });
    GlyphWidget widget;
    widget.setZoom(zoom);
    widget.setBorder(border);
    widget.setMetrics(font.metrics);
    widget.setGlyph(glyph);

    const QString text = QStringLiteral("%1x10").arg(width);
    QCOMPARE(widget.sizeLabelText(), text);
    const QRect label = widget.sizeLabelRect();
    QVERIFY(label.width() >= widget.fontMetrics().horizontalAdvance(text));
    const QRect painted(QPoint(0, 0), widget.minimumSize());
    QVERIFY2(painted.contains(label), qPrintable(QStringLiteral("label %1,%2 %3x%4 in %5x%6")
                                                     .arg(label.x()).arg(label.y()).arg(label.width())
                                                     .arg(label.height()).arg(painted.width()).arg(painted.height())));
    QVERIFY(widget.minimumSize().width() >= (width + 2 * border) * zoom + 1);
    QCOMPARE((widget.minimumSize().width() - 1) % zoom, 0);
    QCOMPARE(widget.size(), widget.minimumSize());
    widget.grab();

    // The label is left out when the font height is the baseline.
    font.metrics.baseline = 10;
    widget.setMetrics(font.metrics);
    QVERIFY(widget.sizeLabelText().isEmpty());
    QVERIFY(widget.sizeLabelRect().isNull());
}

void TestGlyphWidget::smallZoomHasNoGrid()
{
    Editor e;
    e.widget.setZoom(3);
    const QImage image = e.grab();
    QCOMPARE(e.at(image, e.corner(3, 2) + QPoint(0, 1)), White);
    QCOMPARE(e.at(image, e.corner(-2, 3) + QPoint(0, 1)), White);
    QCOMPARE(e.at(image, QPoint(0, 1)), White);
    QCOMPARE(e.at(image, e.inside(0, 2)), Bearing);
    QCOMPARE(e.at(image, e.inside(1, 2)), Black);
    QVERIFY(!hasDarkPixel(image, QRect(0, 0, image.width(), e.originY() - 2)));
}

void TestGlyphWidget::negativeBearing()
{
    Editor e;
    Glyph *glyph = draw(e.font, QLatin1Char('j'), 4, { "...#", "...#", "#..#", ".##." }, -2, 2);
    glyph->lb = -2;
    glyph->rb = -1;
    glyph->width = 3;
    e.widget.setGlyph(glyph);
    const QImage image = e.grab();
    QCOMPARE(e.at(image, e.inside(-2, 1)), Bearing);   // overhang on the left
    QCOMPARE(e.at(image, e.inside(-1, 1)), Bearing);
    QCOMPARE(e.at(image, e.inside(0, 1)), White);
    QCOMPARE(e.at(image, e.inside(3, 1)), Bearing);    // one column past the right edge
    QCOMPARE(e.at(image, e.inside(4, 1)), White);
    // The bearing number over the outermost overhang column.
    QVERIFY(hasDarkPixel(image, QRect(e.corner(-2, 0) - QPoint(4, 16), QSize(16, 16))));
}

void TestGlyphWidget::inkAndOriginMark()
{
    Editor e;
    const QImage image = e.grab();
    // An ink square covers zoom x zoom pixels from one right of and below
    // its grid corner.
    QCOMPARE(e.at(image, e.corner(1, 2) + QPoint(1, 1)), Black);
    QCOMPARE(e.at(image, e.corner(1, 2) + QPoint(8, 8)), Black);
    QCOMPARE(e.at(image, e.corner(1, 2) + QPoint(0, 4)), CellGrid);
    QCOMPARE(e.at(image, e.inside(2, 1)), Black);
    QCOMPARE(e.at(image, e.inside(2, 2)), White);

    const QPoint origin = e.corner(0, 0);
    for (const QPoint &d : { QPoint(-1, 0), QPoint(1, 0), QPoint(0, -1), QPoint(0, 1), QPoint(0, 0) })
        QCOMPARE(e.at(image, origin + d), Red);
    QVERIFY(e.at(image, origin + QPoint(2, 0)) != Red);
}

void TestGlyphWidget::centredInALargerWidget()
{
    Editor e;
    const QSize painted = e.widget.size();
    e.widget.resize(painted + QSize(100, 61));
    const QPoint shift(50, 30);
    const QImage image = e.grab();
    QCOMPARE(e.at(image, e.corner(0, 0) + shift), Red);
    QCOMPARE(e.at(image, e.inside(1, 2) + shift), Black);

    // Cells are found through the same shift.
    e.widget.setMode(PaintMode);
    e.mouseAt(QEvent::MouseButtonPress, e.inside(2, 2) + shift);
    e.mouseAt(QEvent::MouseButtonRelease, e.inside(2, 2) + shift);
    QVERIFY(e.glyph->pixel(2, 2));
}

void TestGlyphWidget::description()
{
    Editor e;
    QSignalSpy spy(&e.widget, &GlyphWidget::updateGlyphDescription);
    e.widget.setGlyph(e.other);
    e.widget.setGlyph(e.glyph);
    QVERIFY(!spy.isEmpty());
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("character 65   U+0041   A"));

    Glyph *euro = e.font.add(QChar(0x20AC));
    e.widget.setGlyph(euro);
    QCOMPARE(spy.last().at(0).toString(), QStringLiteral("character 8364   U+20AC   ") + QChar(0x20AC));
}

void TestGlyphWidget::paintToggles()
{
    Editor e;
    e.widget.setMode(PaintMode);
    Reports reports(e.widget);

    // Pressed on ink: erases, and so does the drag, over ink and background.
    e.gesture({ { 1, 2 }, { 1, 3 }, { 2, 3 }, { 1, 4 } });
    QCOMPARE(picture(*e.glyph, 0, 2, 6, 3), QStringList({ "....#.", "....#.", "..###." }));
    QCOMPARE(reports.order, QStringList({ "glyphChanged" }));
    QCOMPARE(reports.last, e.glyph);

    // Pressed on background: paints ink.
    e.gesture({ { 2, 2 }, { 3, 2 } });
    QCOMPARE(picture(*e.glyph, 0, 2, 6, 1), QStringList({ "..###." }));
    QCOMPARE(reports.changes(), 2);

    // A drag after the release paints nothing.
    e.mouse(QEvent::MouseMove, 0, 0);
    QVERIFY(!e.glyph->pixel(0, 0));
    QCOMPARE(e.at(e.grab(), e.inside(3, 2)), Black);
}

void TestGlyphWidget::paintGrowsBitmap()
{
    Editor e;
    e.widget.setMode(PaintMode);
    Reports reports(e.widget);
    QStringList &order = reports.order;
    const QImage before = e.glyph->image;

    e.mouse(QEvent::MouseButtonPress, -1, 3);
    QVERIFY(order.isEmpty());            // reported at the release
    e.mouse(QEvent::MouseButtonRelease, -1, 3);
    QCOMPARE(order, QStringList({ "glyphChanged", "sizeChanged" }));
    QVERIFY(e.glyph->pixel(-1, 3));
    QCOMPARE(e.glyph->ox, -1);
    QCOMPARE(e.glyph->image.width(), before.width() + 1);
    QCOMPARE(picture(*e.glyph, -1, 1, 7, 3), QStringList({ "...##..", "..#..#.", "#.#..#." }));

    // Inside the grown bitmap nothing grows any more.
    order.clear();
    e.gesture({ { -1, 3 } });
    QCOMPARE(order, QStringList({ "glyphChanged" }));
}

void TestGlyphWidget::noGlyphIgnoresMouse()
{
    Editor e;
    e.widget.setGlyph(nullptr);
    Reports reports(e.widget);
    for (EditMode mode : { PaintMode, SelectMode }) {
        e.widget.setMode(mode);
        e.gesture({ { 1, 1 }, { 3, 3 } });
        e.widget.selectAll();
        e.widget.paste();
        e.widget.deleteSelection();
        e.widget.cut();
    }
    QCOMPARE(reports.changes(), 0);
    e.grab();
}

void TestGlyphWidget::moveSelection_data()
{
    QTest::addColumn<EditMode>("mode");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("result");
    // The block moves two columns right; the selection's background column
    // lands on the ink at (4, 1).
    QTest::newRow("opaque") << SelectMode << QStringList({ "..##..", "..##.." })
                            << QStringList({ "..##..", "..##.." });
    QTest::newRow("transparent") << SelectTransparentMode << QStringList({ "..##..", "..###." })
                                 << QStringList({ "..##..", "..###." });
}

void TestGlyphWidget::moveSelection()
{
    QFETCH(EditMode, mode);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, result);

    Editor e;
    Glyph *glyph = draw(e.font, QLatin1Char('x'), 6, { "##....", "##..#." });
    e.widget.setGlyph(glyph);
    e.widget.setMode(mode);
    Reports reports(e.widget);
    const QStringList original = picture(*glyph, 0, 0, 6, 2);

    // Select columns 0..2 of rows 0..1: the glyph keeps its pixels.
    e.gesture({ { 0, 0 }, { 1, 1 }, { 2, 1 } });
    QCOMPARE(e.widget.selection(), QRect(0, 0, 3, 2));
    QCOMPARE(picture(*glyph, 0, 0, 6, 2), original);

    // Press inside and drag two columns right: still only on screen.
    e.gesture({ { 1, 1 }, { 2, 1 }, { 3, 1 } });
    QCOMPARE(e.widget.selection(), QRect(2, 0, 3, 2));
    QCOMPARE(picture(*glyph, 0, 0, 6, 2), original);
    QCOMPARE(reports.changes(), 0);
    const QImage image = e.grab();
    QStringList onScreen;
    for (int y = 0; y < 2; ++y) {
        QString row;
        for (int x = 0; x < 6; ++x)
            row += e.at(image, e.corner(x, y) + QPoint(2, 2)) == Black ? '#' : '.';
        onScreen << row;
    }
    QCOMPARE(onScreen, shown);

    // A press outside commits; the release reports it.
    e.gesture({ { 5, 6 } });
    QCOMPARE(picture(*glyph, 0, 0, 6, 2), result);
    QCOMPARE(reports.changes(), 1);
}

void TestGlyphWidget::selectionFrame()
{
    Editor e;
    e.widget.setMode(SelectMode);
    const QImage none = e.grab();
    e.mouse(QEvent::MouseButtonPress, 1, 1);
    e.mouse(QEvent::MouseButtonRelease, 1, 1);     // no rectangle: nothing selected
    QCOMPARE(e.grab(), none);

    e.gesture({ { 3, 2 }, { 1, 1 } });
    const QImage image = e.grab();
    int teal = 0;
    int light = 0;
    for (int x = e.corner(1, 1).x(); x < e.corner(4, 1).x(); ++x) {
        const QRgb c = e.at(image, QPoint(x, e.corner(1, 1).y()));
        teal += c == Teal;
        light += c == ImageGrid;
        QVERIFY(c == Teal || c == ImageGrid);
    }
    QVERIFY(teal > 0);
    QVERIFY(light > 0);
    const QRgb edge = e.at(image, QPoint(e.corner(4, 1).x(), e.inside(0, 2).y()));
    QVERIFY(edge == Teal || edge == ImageGrid);
    QCOMPARE(e.at(image, e.inside(2, 5)), White);  // not beyond the frame
}

void TestGlyphWidget::modeSwitch()
{
    Editor e;
    Glyph *glyph = draw(e.font, QLatin1Char('x'), 6, { "##....", "##..#." });
    e.widget.setGlyph(glyph);
    e.widget.setMode(SelectMode);
    Reports reports(e.widget);
    e.gesture({ { 0, 0 }, { 2, 1 } });
    e.gesture({ { 0, 0 }, { 2, 0 } });
    const QStringList original = picture(*glyph, 0, 0, 6, 2);

    // Within the selecting family nothing is committed, only shown anew.
    e.widget.setMode(SelectTransparentMode);
    e.widget.setMode(SelectMode);
    QCOMPARE(picture(*glyph, 0, 0, 6, 2), original);
    QCOMPARE(e.widget.selection(), QRect(2, 0, 3, 2));

    // Painting commits the way the selection is shown (here with its
    // background), and the change is reported at the next release.
    e.widget.setMode(PaintMode);
    QCOMPARE(picture(*glyph, 0, 0, 6, 2), QStringList({ "..##..", "..##.." }));
    QCOMPARE(reports.changes(), 0);
    e.mouse(QEvent::MouseButtonRelease, 5, 7);
    QCOMPARE(reports.changes(), 1);

    // A transparent selection stays transparent when painting commits it:
    // the ink under its background survives.
    Glyph *again = draw(e.font, QLatin1Char('y'), 6, { "##....", "##..#." });
    e.widget.setGlyph(again);
    e.widget.setMode(SelectTransparentMode);
    e.gesture({ { 0, 0 }, { 2, 1 } });
    e.gesture({ { 0, 0 }, { 2, 0 } });
    e.widget.setMode(PaintMode);
    QCOMPARE(picture(*again, 0, 0, 6, 2), QStringList({ "..##..", "..###." }));
}

void TestGlyphWidget::cancelOnGlyphChange()
{
    Editor e;
    e.widget.setMode(SelectMode);
    Reports reports(e.widget);
    const QStringList original = picture(*e.glyph, 0, 0, 6, 8);

    // Another glyph discards the moved selection.
    e.gesture({ { 1, 1 }, { 4, 4 } });
    e.gesture({ { 2, 2 }, { 3, 3 } });
    e.widget.setGlyph(e.other);
    e.widget.setGlyph(e.glyph);
    e.widget.setMode(PaintMode);
    e.mouse(QEvent::MouseButtonRelease, 7, 7);
    QCOMPARE(picture(*e.glyph, 0, 0, 6, 8), original);
    QCOMPARE(reports.changes(), 0);

    // So does Escape.
    e.widget.setMode(SelectMode);
    e.gesture({ { 1, 1 }, { 4, 4 } });
    e.gesture({ { 2, 2 }, { 3, 3 } });
    e.widget.cancelOperation();
    e.widget.setMode(PaintMode);
    e.mouse(QEvent::MouseButtonRelease, 7, 7);
    QCOMPARE(picture(*e.glyph, 0, 0, 6, 8), original);
    QCOMPARE(reports.changes(), 0);
    QCOMPARE(e.at(e.grab(), e.inside(2, 1)), Black);
}

void TestGlyphWidget::copy()
{
    Editor e;
    QClipboard *clipboard = QApplication::clipboard();
    // Without a selection: the glyph's cell.
    e.widget.copy();
    QCOMPARE(inkOf(clipboard->image()), picture(*e.glyph, 0, 0, 6, 8));

    // With one: the selected pixels.
    e.widget.setMode(SelectMode);
    e.gesture({ { 1, 1 }, { 3, 2 } });
    e.widget.copy();
    QCOMPARE(inkOf(clipboard->image()), QStringList({ ".##", "#.." }));
}

void TestGlyphWidget::paste()
{
    Editor e;
    Reports reports(e.widget);
    QApplication::clipboard()->setImage(clipboardPicture({ "#..", "..#" }));
    e.widget.paste();
    // The picture floats at the cell origin; the glyph is untouched until the
    // selection is committed.
    QCOMPARE(e.widget.selection(), QRect(0, 0, 3, 2));
    QCOMPARE(picture(*e.glyph, 0, 0, 3, 2), QStringList({ "...", "..#" }));
    QCOMPARE(e.at(e.grab(), e.inside(0, 0)), Black);

    // Moved one row down and committed transparently: the A's ink stays.
    e.gesture({ { 1, 1 }, { 1, 2 } });
    e.gesture({ { 5, 7 } });
    QCOMPARE(picture(*e.glyph, 0, 0, 6, 4), QStringList({ "......", "#.##..", ".##.#.", ".#..#." }));
    QCOMPARE(reports.changes(), 1);
}

void TestGlyphWidget::pasteLimit()
{
    Editor e;
    e.font.metrics.height = 4;
    e.widget.setMetrics(e.font.metrics);
    QImage huge(40, 20, QImage::Format_RGB32);
    huge.fill(Qt::black);
    QApplication::clipboard()->setImage(huge);

    e.widget.paste();
    QCOMPARE(e.widget.selection(), QRect(0, 0, 12, 12));
    e.widget.setMode(PaintMode);
    QVERIFY(e.glyph->pixel(11, 11));
    QVERIFY(!e.glyph->pixel(12, 0));
    QVERIFY(!e.glyph->pixel(0, 12));
}

void TestGlyphWidget::pasteWithoutImage()
{
    Editor e;
    QApplication::clipboard()->clear();
    e.widget.paste();
    QApplication::clipboard()->setText(QStringLiteral("not a picture"));
    e.widget.paste();
    // A font of no height takes nothing either.
    QApplication::clipboard()->setImage(clipboardPicture({ "#" }));
    e.font.metrics.height = 0;
    e.widget.setMetrics(e.font.metrics);
    e.widget.paste();

    const QStringList original = picture(*e.glyph, -1, -1, 8, 10);
    e.widget.setMode(PaintMode);
    QCOMPARE(picture(*e.glyph, -1, -1, 8, 10), original);
}

void TestGlyphWidget::selectAllAndDelete()
{
    Editor e;
    e.glyph->setPixel(-1, 3, true);             // ink outside the cell stays
    Reports reports(e.widget);
    const QStringList cell = picture(*e.glyph, 0, 0, 6, 8);

    e.widget.selectAll();
    QCOMPARE(e.widget.selection(), QRect(0, 0, 6, 8));
    QCOMPARE(picture(*e.glyph, 0, 0, 6, 8), cell);
    e.widget.copy();
    QCOMPARE(inkOf(QApplication::clipboard()->image()), cell);
    QCOMPARE(reports.changes(), 0);

    e.widget.deleteSelection();
    QCOMPARE(reports.changes(), 1);
    QCOMPARE(picture(*e.glyph, -1, 0, 7, 8).join(QString()).count(QLatin1Char('#')), 1);
    QVERIFY(e.glyph->pixel(-1, 3));
    QCOMPARE(e.glyph->width, 6);

    // A glyph without columns has nothing to select.
    e.glyph->width = 0;
    e.widget.selectAll();
    e.widget.setMode(PaintMode);
    QVERIFY(e.glyph->pixel(-1, 3));
}

void TestGlyphWidget::deleteWithoutSelection()
{
    Editor e;
    Reports reports(e.widget);
    e.widget.deleteSelection();
    QCOMPARE(reports.changes(), 1);
    QVERIFY(e.glyph->image.isNull());
    QCOMPARE(e.glyph->width, 0);
    QCOMPARE(e.glyph->lb, 0);
    QCOMPARE(e.glyph->ox, 0);
    QCOMPARE(e.glyph->codepoint, QLatin1Char('A'));
    QCOMPARE(e.font.at(QLatin1Char('A')), e.glyph);
}

void TestGlyphWidget::cut()
{
    Editor e;
    Reports reports(e.widget);
    e.widget.setMode(SelectMode);
    e.gesture({ { 1, 4 }, { 4, 6 } });
    e.widget.cut();
    QCOMPARE(inkOf(QApplication::clipboard()->image()), QStringList({ "####", "#..#", "#..#" }));
    QCOMPARE(picture(*e.glyph, 0, 3, 6, 4), QStringList({ ".#..#.", "......", "......", "......" }));
    QCOMPARE(reports.changes(), 1);
}

QTEST_MAIN(TestGlyphWidget)
#include "tst_glyph_widget.moc"
