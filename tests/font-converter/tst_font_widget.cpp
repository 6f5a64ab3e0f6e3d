// The glyph table: the model's roles and edits, new and removed glyphs, and
// the panel's selection after its buttons.
#include "font_widget.h"

#include "font-fixture.h"
#include "font.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPixmap>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

using Codes = QList<int>;
// Registers Codes with the meta-type system, so the data functions can store whole code lists in
// their rows and QFETCH can read them back.
Q_DECLARE_METATYPE(Codes)

namespace {

// Adds one glyph per code through Font::add. An empty list leaves the font empty, which the "empty
// font" insert row relies on.
void fill(Font &font, const Codes &codes)
{
    for (int code : codes)
        font.add(QChar(code));
}

// Reads the font back as plain numbers in characterList order, so a test can compare a whole glyph
// table with one QCOMPARE.
Codes codesOf(const Font &font)
{
    Codes codes;
    for (QChar ch : font.characterList())
        codes << ch.unicode();
    return codes;
}

} // namespace

class TestFontWidget : public QObject
{
    Q_OBJECT

private slots:
    void displayAndTooltip_data();
    void displayAndTooltip();
    void headersAndFlags();
    void edit_data();
    void edit();
    void insertAfterRow_data();
    void insertAfterRow();
    void insertIntoFullFont();
    void removeRows();
    void picture_data();
    void picture();
    void plusAndMinus();
    void nameField();
};

// The code column switches from decimal to the U+ form above 255: 0xFF shows "255", but 0x20AC
// shows "U+20AC". A code without a character name uses its U+ form as the tooltip too.
void TestFontWidget::displayAndTooltip_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("tooltip");
    QTest::newRow("below 256") << 0x41 << "65" << "Latin capital letter A";
    QTest::newRow("255") << 0xFF << "255" << "Latin small letter y with diaeresis";
    QTest::newRow("euro") << 0x20AC << "U+20AC" << "Euro sign";
    QTest::newRow("no name") << 0x0378 << "U+0378" << "U+0378";
}

void TestFontWidget::displayAndTooltip()
{
    QFETCH(int, code);
    QFETCH(QString, display);
    QFETCH(QString, tooltip);
    Font font;
    // Every tested code is above 0x20, and the insert tests show that rows follow code order, so
    // the space takes row 0 and the code under test sits in row 1.
    fill(font, { 0x20, code });
    FontModel model(&font);
    // The tester watches the model for the rest of the test and turns any inconsistency it finds
    // into a QtTest failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.columnCount(), 3);
    const QModelIndex codeCell = model.index(1, FontModel::CodeColumn);
    const QModelIndex charCell = model.index(1, FontModel::CharacterColumn);
    QCOMPARE(model.data(codeCell).toString(), display);
    QCOMPARE(model.data(charCell).toString(), QString(QChar(code)));
    for (int column = 0; column < 3; ++column)
        QCOMPARE(model.data(model.index(1, column), Qt::ToolTipRole).toString(), tooltip);
    // Only the character column carries a font. The code cell has neither a font nor an edit
    // value, though edit() shows that setData still accepts text for it.
    QCOMPARE(model.data(charCell, Qt::FontRole).value<QFont>().family(), QStringLiteral("Code2000"));
    QVERIFY(!model.data(codeCell, Qt::FontRole).isValid());
    QVERIFY(!model.data(codeCell, Qt::EditRole).isValid());
    QVERIFY(!model.data(model.index(1, FontModel::ImageColumn)).isValid());
    // With two rows and three columns, indexes one past either end are invalid.
    QVERIFY(!model.index(2, 0).isValid());
    QVERIFY(!model.index(0, 3).isValid());
}

void TestFontWidget::headersAndFlags()
{
    Font font;
    FontModel model(&font);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Code"));
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Character"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Image"));
    QVERIFY(!model.headerData(3, Qt::Horizontal).isValid());
    // Vertical headers count from 1, so section 6 reads "7".
    QCOMPARE(model.headerData(6, Qt::Vertical).toString(), QStringLiteral("7"));
    QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    fill(font, { 0x41 });
    // The model was made on the empty font, so it is refreshed before row 0 is asked for.
    model.refresh();
    const Qt::ItemFlags plain = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    QCOMPARE(model.flags(model.index(0, 0)), plain | Qt::ItemIsEditable);
    QCOMPARE(model.flags(model.index(0, 1)), plain | Qt::ItemIsEditable);
    QCOMPARE(model.flags(model.index(0, 2)), plain);
}

// Column 0 parses u+ (either case), 0x hex, a leading-zero octal and decimal. For example, 020254
// is 2·4096 + 2·64 + 5·8 + 4 = 8364 = 0x20AC. Accepted codes run up to 65534. The moved A sorts
// after B, which gives {0x42, 0x20AC}.
void TestFontWidget::edit_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<Codes>("after");
    const Codes before = { 0x41, 0x42 };
    const int edit = Qt::EditRole;
    QTest::newRow("u+ lower case") << 0 << "u+20ac" << edit << true << Codes{ 0x42, 0x20AC };
    QTest::newRow("hex") << 0 << "0x20AC" << edit << true << Codes{ 0x42, 0x20AC };
    QTest::newRow("decimal") << 0 << "8364" << edit << true << Codes{ 0x42, 0x20AC };
    QTest::newRow("octal") << 0 << "020254" << edit << true << Codes{ 0x42, 0x20AC };
    QTest::newRow("65534") << 0 << "65534" << edit << true << Codes{ 0x42, 0xFFFE };
    QTest::newRow("65535") << 0 << "65535" << edit << false << before;
    QTest::newRow("too large") << 0 << "70000" << edit << false << before;
    QTest::newRow("negative") << 0 << "-1" << edit << false << before;
    QTest::newRow("empty") << 0 << "" << edit << false << before;
    QTest::newRow("no number") << 0 << "A" << edit << false << before;
    QTest::newRow("same code") << 0 << "65" << edit << true << before;
    QTest::newRow("occupied") << 0 << "0x42" << edit << false << before;
    QTest::newRow("character") << 1 << QString(QChar(0x20AC)) << edit << true << Codes{ 0x42, 0x20AC };
    QTest::newRow("two characters") << 1 << "ab" << edit << false << before;
    QTest::newRow("no character") << 1 << "" << edit << false << before;
    QTest::newRow("occupied character") << 1 << "B" << edit << false << before;
    QTest::newRow("image column") << 2 << "67" << edit << false << before;
    QTest::newRow("display role") << 0 << "67" << int(Qt::DisplayRole) << false << before;
}

void TestFontWidget::edit()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, role);
    QFETCH(bool, accepted);
    QFETCH(Codes, after);
    Font font;
    fill(font, { 0x41, 0x42 });
    // Gives the glyph at A a width of 5 and some ink, so the test can check that both travel with
    // the glyph to its new code.
    Glyph *moved = FontFixture::draw(font, QChar(0x41), 5, { "#" });
    const QImage image = moved->image;
    FontModel model(&font);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy moves(&font, &Font::glyphMoved);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    QCOMPARE(model.setData(model.index(0, column), text, role), accepted);
    QCOMPARE(codesOf(font), after);
    // A move is read off the changed code list. "same code" is accepted but changes nothing, so it
    // expects neither glyphMoved nor dataChanged.
    const bool didMove = after != Codes({ 0x41, 0x42 });
    QCOMPARE(moves.size(), didMove ? 1 : 0);
    QCOMPARE(changes.size(), didMove ? 1 : 0);
    if (didMove) {
        const Glyph *glyph = font.at(QChar(after.last()));
        QCOMPARE(glyph->width, 5);
        QCOMPARE(glyph->image, image);
        // The single dataChanged spans both rows and all three columns, from (0, 0) to (1, 2),
        // because the moved glyph changes its row.
        QCOMPARE(changes.first().at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changes.first().at(1).toModelIndex(), model.index(1, 2));
    }
}

// The new code is the first free code after the code of the given row, wrapping from 0xFFFF to 0.
// For example, after 0x41 the codes 0x42 and 0x43 are taken, so 0x44 is used and lands in row 3. A
// row of -1 or past the end starts from the first row, and an empty font gets 0x20. Unlike an
// edit, an insert may use 0xFFFF.
void TestFontWidget::insertAfterRow_data()
{
    QTest::addColumn<Codes>("codes");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("newRow");
    QTest::newRow("gap after the run") << Codes{ 0x41, 0x42, 0x43, 0x45 } << 0 << 0x44 << 3;
    QTest::newRow("from the last row") << Codes{ 0x41, 0x42, 0x43, 0x45 } << 3 << 0x46 << 4;
    QTest::newRow("no current row") << Codes{ 0x10, 0x11, 0x30 } << -1 << 0x12 << 2;
    QTest::newRow("row past the end") << Codes{ 0x10, 0x30 } << 7 << 0x11 << 1;
    QTest::newRow("empty font") << Codes{} << -1 << 0x20 << 0;
    QTest::newRow("up to U+FFFF") << Codes{ 0xFFFE } << 0 << 0xFFFF << 1;
    QTest::newRow("wrap to 0") << Codes{ 0x41, 0xFFFE, 0xFFFF } << 1 << 0 << 0;
    QTest::newRow("wrap past 0") << Codes{ 0, 0x41, 0xFFFF } << 2 << 1 << 1;
    QTest::newRow("wrap past 0 and 1") << Codes{ 0, 1, 0xFFFF } << 2 << 2 << 2;
}

void TestFontWidget::insertAfterRow()
{
    QFETCH(Codes, codes);
    QFETCH(int, row);
    QFETCH(int, code);
    QFETCH(int, newRow);
    Font font;
    fill(font, codes);
    FontModel model(&font);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&font, &Font::mapChanged);

    // insertGlyphAfterRow returns the row the new glyph got. The checks below tie that row to the
    // code, the signals and the empty new glyph.
    QCOMPARE(model.insertGlyphAfterRow(row), newRow);
    QCOMPARE(font.codepoint(newRow).unicode(), ushort(code));
    QCOMPARE(font.characterList().size(), codes.size() + 1);
    QCOMPARE(inserted.size(), 1);
    // Argument 1 of rowsInserted is the first inserted row.
    QCOMPARE(inserted.first().at(1).toInt(), newRow);
    QCOMPARE(changed.size(), 1);
    const Glyph *glyph = font.at(QChar(code));
    QVERIFY(glyph->image.isNull());
    QCOMPARE(glyph->width, 0);
}

void TestFontWidget::insertIntoFullFont()
{
    Font font;
    // All 65536 codes are taken, so no code is free for an insert from any row, and the table must
    // stay unchanged.
    font.beginChange();
    for (int code = 0; code <= 0xFFFF; ++code)
        font.add(QChar(code));
    font.endChange();
    FontModel model(&font);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QCOMPARE(model.insertGlyphAfterRow(100), -1);
    QCOMPARE(model.insertGlyphAfterRow(0xFFFF), -1);
    QCOMPARE(inserted.size(), 0);
    QCOMPARE(font.characterList().size(), 0x10000);
}

void TestFontWidget::removeRows()
{
    Font font;
    fill(font, { 0x41, 0x42, 0x43 });
    FontModel model(&font);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy deleted(&font, &Font::glyphDeleted);

    // removeRows takes exactly one existing top-level row. A count of 2 or 0, row 3 of three, row
    // -1 and a valid parent are all refused, and none of them removes anything.
    QVERIFY(!model.removeRows(0, 2));
    QVERIFY(!model.removeRows(0, 0));
    QVERIFY(!model.removeRows(3, 1));
    QVERIFY(!model.removeRows(-1, 1));
    QVERIFY(!model.removeRows(0, 1, model.index(0, 0)));
    QCOMPARE(model.rowCount(), 3);
    QVERIFY(model.removeRows(1, 1));
    QCOMPARE(codesOf(font), Codes({ 0x41, 0x43 }));
    QCOMPARE(deleted.size(), 1);
    // glyphDeleted carries the code of the removed glyph.
    QCOMPARE(deleted.first().at(0).value<QChar>(), QChar(0x42));
}

// The rows bear out that the pixmap keeps its aspect ratio inside 32 × 32: 40 × 20 becomes 32 × 16
// and 10 × 64 becomes 5 × 32. The size hint is each bitmap side capped at 32, plus 4: the wide
// bitmap gets 36 × 24 and the tall one 14 × 36.
void TestFontWidget::picture_data()
{
    QTest::addColumn<QSize>("bitmap");
    QTest::addColumn<QSize>("shown");
    QTest::addColumn<QSize>("hint");
    QTest::newRow("small") << QSize(5, 7) << QSize(5, 7) << QSize(9, 11);
    QTest::newRow("32 x 32") << QSize(32, 32) << QSize(32, 32) << QSize(36, 36);
    QTest::newRow("wide") << QSize(40, 20) << QSize(32, 16) << QSize(36, 24);
    QTest::newRow("tall") << QSize(10, 64) << QSize(5, 32) << QSize(14, 36);
}

// The ink shows in the palette's text colour on a transparent ground; large
// bitmaps are scaled down to fit 32 x 32.
void TestFontWidget::picture()
{
    QFETCH(QSize, bitmap);
    QFETCH(QSize, shown);
    QFETCH(QSize, hint);
    Font font;
    fill(font, { 0x20 });
    Glyph *glyph = font.add(QChar(0x41));
    // Ink in the left half of the top two rows only.
    QImage image(bitmap, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int x = 0; x < bitmap.width() / 2; ++x)
        image.setPixel(x, 0, qRgb(0, 0, 0)), image.setPixel(x, 1, qRgb(0, 0, 0));
    glyph->setGlyphBitmap(image);
    FontModel model(&font);

    const QModelIndex blank = model.index(0, FontModel::ImageColumn);
    // The space has no bitmap, so it shows no decoration, and its hint is only the 4 × 4 margin.
    QVERIFY(!model.data(blank, Qt::DecorationRole).isValid());
    QCOMPARE(model.data(blank, Qt::SizeHintRole).toSize(), QSize(4, 4));

    const QModelIndex cell = model.index(1, FontModel::ImageColumn);
    const QPixmap pixmap = model.data(cell, Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(pixmap.size(), shown);
    QCOMPARE(model.data(cell, Qt::SizeHintRole).toSize(), hint);
    QVERIFY(!model.data(model.index(1, 0), Qt::DecorationRole).isValid());
    QVERIFY(!model.data(model.index(1, 0), Qt::SizeHintRole).isValid());

    const QImage picture = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor text = QApplication::palette().color(QPalette::Active, QPalette::Text);
    // The top-left pixel lies in the ink. The top-right and bottom-left pixels lie in the white
    // ground, which is shown fully transparent.
    QCOMPARE(QColor::fromRgba(picture.pixel(0, 0)), text);
    QCOMPARE(qAlpha(picture.pixel(shown.width() - 1, 0)), 0);
    QCOMPARE(qAlpha(picture.pixel(0, shown.height() - 1)), 0);
}

void TestFontWidget::plusAndMinus()
{
    Font font;
    fill(font, { 0x41, 0x42, 0x43, 0x45 });
    FontWidget widget(&font);
    // Changes of the font reach the table through fontChanged, as in the
    // main window.
    connect(&font, &Font::mapChanged, &widget, &FontWidget::fontChanged);
    QAbstractItemModelTester tester(widget.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The parts of the widget are found by object name, so renaming them in the widget breaks this
    // test at the QVERIFY below.
    auto *view = widget.findChild<QTreeView *>(QStringLiteral("m_tv_font"));
    auto *plus = widget.findChild<QToolButton *>(QStringLiteral("m_tb_plus"));
    auto *minus = widget.findChild<QToolButton *>(QStringLiteral("m_tb_minus"));
    QVERIFY(view && plus && minus);
    QVERIFY(!plus->icon().isNull());
    QSignalSpy selected(&widget, &FontWidget::rowSelected);

    // Selecting by code emits rowSelected with that code and leaves exactly one selected row.
    widget.selectCodepoint(QChar(0x41));
    QCOMPARE(selected.size(), 1);
    QCOMPARE(selected.takeFirst().at(0).value<QChar>(), QChar(0x41));
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);

    // Plus inserts after the current row's 0x41. Codes 0x42 and 0x43 are taken, so 0x44 goes into
    // row 3, which then becomes current and is reported.
    plus->click();
    QCOMPARE(codesOf(font), Codes({ 0x41, 0x42, 0x43, 0x44, 0x45 }));
    QCOMPARE(view->currentIndex().row(), 3);
    QCOMPARE(selected.takeLast().at(0).value<QChar>(), QChar(0x44));

    // Minus on the last row selects the new last row.
    widget.selectRow(4);
    minus->click();
    QCOMPARE(codesOf(font), Codes({ 0x41, 0x42, 0x43, 0x44 }));
    QCOMPARE(view->currentIndex().row(), 3);
    QCOMPARE(selected.takeLast().at(0).value<QChar>(), QChar(0x44));

    // Minus in the middle selects the glyph that followed.
    widget.selectRow(1);
    minus->click();
    QCOMPARE(codesOf(font), Codes({ 0x41, 0x43, 0x44 }));
    QCOMPARE(view->currentIndex().row(), 1);
    QCOMPARE(selected.takeLast().at(0).value<QChar>(), QChar(0x43));

    // Without a current row minus removes nothing.
    widget.selectRow(-1);
    QVERIFY(!view->currentIndex().isValid());
    QCOMPARE(selected.takeLast().at(0).value<QChar>(), QChar(0));
    minus->click();
    QCOMPARE(font.characterList().size(), 3);

    // The only row gone: an empty table without a selection.
    font.deleteGlyph(QChar(0x41));
    font.deleteGlyph(QChar(0x43));
    widget.selectRow(0);
    minus->click();
    QCOMPARE(widget.model()->rowCount(), 0);
    QVERIFY(!view->currentIndex().isValid());
    QVERIFY(view->selectionModel()->selectedRows().isEmpty());

    // Plus on the empty font makes a space.
    plus->click();
    QCOMPARE(codesOf(font), Codes({ 0x20 }));
    QCOMPARE(view->currentIndex().row(), 0);
}

void TestFontWidget::nameField()
{
    Font font;
    FontWidget widget(&font);
    QSignalSpy named(&widget, &FontWidget::nameChanged);
    // Setting the name in code does not emit nameChanged. Only the typing below does, and it
    // carries the whole text.
    widget.setName(QStringLiteral("Sans 12"));
    QCOMPARE(widget.name(), QStringLiteral("Sans 12"));
    QCOMPARE(named.size(), 0);

    auto *edit = widget.findChild<QLineEdit *>(QStringLiteral("m_le_name"));
    QVERIFY(edit);
    // The cursor stands at the end after the text is set, so the key appends "x".
    QTest::keyClick(edit, Qt::Key_X);
    QCOMPARE(named.size(), 1);
    QCOMPARE(named.first().at(0).toString(), QStringLiteral("Sans 12x"));
}

// QTEST_MAIN creates the application object that the widgets and the palette lookup in picture()
// need.
QTEST_MAIN(TestFontWidget)
#include "tst_font_widget.moc"
