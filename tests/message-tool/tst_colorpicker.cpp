// The colour picker: the palette and how its grid is laid out, keyboard
// moves in the popup, choosing by key, mouse and colour dialog, the rules of
// making a colour current, and picking without a button.
#include "colorpicker.h"

#include "modal_answer.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QScreen>
#include <QSignalSpy>
#include <QSet>
#include <QWindow>
#include <QtTest>

#include <memory>

namespace {

// Grid position of a widget; {-1, -1} from cellOf means the widget is not in the popup's grid, so
// a row or column comparison against it fails.
struct Cell
{
    int row;
    int column;
};

// The popup is looked up as a child of the picker; findChild gives nullptr when there is none, and
// every helper below dereferences the result, so the picker must already own its popup.
ColorPickerPopup *popupOf(QtColorPicker *picker)
{
    return picker->findChild<ColorPickerPopup *>();
}

// The popup's layout must be a QGridLayout; otherwise qobject_cast yields nullptr and the position
// lookups below crash.
QGridLayout *gridOf(QtColorPicker *picker)
{
    return qobject_cast<QGridLayout *>(popupOf(picker)->layout());
}

QWidget *widgetAt(QtColorPicker *picker, int row, int column)
{
    // itemAtPosition gives null for empty places, such as past the last widget of a short final
    // row, so the result is nullptr there.
    QLayoutItem *item = gridOf(picker)->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

// Reverse of widgetAt: the widget's layout index gives its row and column; getItemPosition also
// wants the span pointers.
Cell cellOf(QtColorPicker *picker, QWidget *w)
{
    Cell cell{-1, -1};
    int rowSpan = 0;
    int columnSpan = 0;
    QGridLayout *grid = gridOf(picker);
    const int index = grid->indexOf(w);
    // A widget outside the grid, such as focus that left the popup, keeps {-1, -1}.
    if (index >= 0)
        grid->getItemPosition(index, &cell.row, &cell.column, &rowSpan, &columnSpan);
    return cell;
}

QList<ColorPickerItem *> markedCells(QtColorPicker *picker)
{
    // Cells whose isSelected() is true, in findChildren order.
    QList<ColorPickerItem *> marked;
    for (ColorPickerItem *item : popupOf(picker)->findChildren<ColorPickerItem *>()) {
        if (item->isSelected())
            marked << item;
    }
    return marked;
}

// A picker as the style dialog makes it.
std::unique_ptr<QtColorPicker> makePicker(int columns = 9, bool withDialog = true)
{
    // A null parent makes the unique_ptr the only owner. withDialog decides whether the popup gets
    // a three-dot button.
    auto picker = std::make_unique<QtColorPicker>(nullptr, -1, withDialog);
    // -1 skips setColumnCount, leaving the picker's automatic layout, which gives 8 columns for
    // the 62 standard colours (see grid_data).
    if (columns != -1)
        picker->setColumnCount(columns);
    // Fills the 62 palette colours and makes the first current without signalling (checked in
    // filling).
    picker->setStandardColors();
    return picker;
}

// Opens the popup as a click on the picker does.
bool open(QtColorPicker *picker)
{
    // The mouse click needs an exposed window, so the picker is shown first; false if exposure
    // times out.
    if (!picker->isVisible()) {
        picker->show();
        if (!QTest::qWaitForWindowExposed(picker))
            return false;
    }
    // The click opens the popup; success means the popup window got exposed.
    QTest::mouseClick(picker, Qt::LeftButton);
    return QTest::qWaitForWindowExposed(popupOf(picker));
}

} // namespace

// Each *_data slot supplies rows that its partner slot reads with QFETCH.
class TestColorPicker : public QObject
{
    Q_OBJECT

private slots:
    void palette_data();
    void palette();
    void paletteIsComplete();
    void filling();
    void grid_data();
    void grid();
    void arrowKeys_data();
    void arrowKeys();
    void returnChooses();
    void escapeCloses();
    void setCurrentColor();
    void mouseChoiceUnmarksOthers();
    void colorDialog_data();
    void colorDialog();
    void popupStaysOnScreen();
    void getColor_data();
    void getColor();
};

// Index into standardColors, its display name and RGB value; rows are spread from the first entry
// (0) to the last (61).
void TestColorPicker::palette_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QColor>("color");
    QTest::newRow("first") << 0 << "Bright red" << QColor(255, 192, 192);
    QTest::newRow("plain red") << 3 << "Red" << QColor(255, 32, 32);
    QTest::newRow("very dark red") << 8 << "Very dark red" << QColor(32, 0, 0);
    QTest::newRow("yellow") << 14 << "Yellow" << QColor(192, 192, 0);
    QTest::newRow("dark green") << 25 << "Dark green" << QColor(0, 64, 0);
    QTest::newRow("bright cyan") << 29 << "Bright cyan" << QColor(64, 255, 255);
    QTest::newRow("blue") << 40 << "Blue" << QColor(0, 0, 255);
    QTest::newRow("very dark magenta") << 53 << "Very dark magenta" << QColor(32, 0, 32);
    QTest::newRow("white") << 54 << "White" << QColor(255, 255, 255);
    QTest::newRow("light gray") << 56 << "Light gray" << QColor(192, 192, 192);
    QTest::newRow("very dark gray") << 60 << "Very dark gray" << QColor(32, 32, 32);
    QTest::newRow("black") << 61 << "Black" << QColor(0, 0, 0);
}

void TestColorPicker::palette()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QColor, color);
    const auto colors = ColorPickerPopup::standardColors();
    QCOMPARE(colors.at(index).name, name);
    QCOMPARE(colors.at(index).color, color);
}

// 62 opaque, pairwise distinct colours, so looking a colour up in the grid can match at most one
// cell.
void TestColorPicker::paletteIsComplete()
{
    const auto colors = ColorPickerPopup::standardColors();
    QCOMPARE(colors.size(), 62);
    QSet<QRgb> seen;
    for (const auto &c : colors) {
        QCOMPARE(c.color.alpha(), 255);
        seen.insert(c.color.rgba());
    }
    QCOMPARE(seen.size(), 62);
}

void TestColorPicker::filling()
{
    QtColorPicker picker;
    QCOMPARE(picker.text(), QStringLiteral("Black"));
    QCOMPARE(picker.currentColor(), QColor(Qt::black));
    QVERIFY(picker.isCheckable());
    QCOMPARE(picker.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(picker.sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    QSignalSpy changed(&picker, &QtColorPicker::colorChanged);
    // After the palette is filled, indexes run 0 to 61: color(61) is black, 62 and -1 are invalid.
    picker.setStandardColors();
    // The first colour becomes current, silently; the palette leaves no mark.
    QCOMPARE(changed.count(), 0);
    QCOMPARE(picker.currentColor(), QColor(255, 192, 192));
    QCOMPARE(picker.text(), QStringLiteral("Bright red"));
    QVERIFY(markedCells(&picker).isEmpty());
    QCOMPARE(popupOf(&picker)->lastSelected(), QColor(255, 192, 192));
    QCOMPARE(picker.color(61), QColor(0, 0, 0));
    QVERIFY(!picker.color(62).isValid());
    QVERIFY(!picker.color(-1).isValid());
}

// Button place worked out from 62 cells: with 9 columns rows 0-5 hold 54 and row 6 holds 8
// (columns 0-7), so the button sits at (6,8); a custom cell fills (6,8) and pushes it to (7,0).
// With 8 columns rows 0-6 hold 56 and row 7 holds 6, so (7,6), or (7,7) with the custom cell. One
// column puts it at (62,0).
void TestColorPicker::grid_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("withDialog");
    QTest::addColumn<QColor>("custom");
    QTest::addColumn<int>("expectedColumns");
    QTest::addColumn<int>("buttonRow");
    QTest::addColumn<int>("buttonColumn");

    QTest::newRow("9 columns") << 9 << true << QColor() << 9 << 6 << 8;
    QTest::newRow("9 columns, custom cell") << 9 << true << QColor(1, 2, 3) << 9 << 7 << 0;
    QTest::newRow("automatic") << -1 << true << QColor() << 8 << 7 << 6;
    QTest::newRow("automatic, 63 cells") << -1 << true << QColor(1, 2, 3) << 8 << 7 << 7;
    QTest::newRow("no colour dialog") << 9 << false << QColor() << 9 << -1 << -1;
    QTest::newRow("one column") << 1 << true << QColor() << 1 << 62 << 0;
}

void TestColorPicker::grid()
{
    QFETCH(int, columns);
    QFETCH(bool, withDialog);
    QFETCH(QColor, custom);
    QFETCH(int, expectedColumns);
    QFETCH(int, buttonRow);
    QFETCH(int, buttonColumn);

    auto picker = makePicker(columns, withDialog);
    // columnCount reports the value set, -1 when automatic, while the layout itself uses
    // expectedColumns.
    QCOMPARE(picker->columnCount(), columns);
    if (custom.isValid()) {
        picker->setCurrentColor(custom);
        QCOMPARE(picker->text(), QStringLiteral("Custom"));
    }

    // Cells in insertion order, row by row.
    const int cells = custom.isValid() ? 63 : 62;
    for (int i = 0; i < cells; ++i) {
        // Cell i lies at (i / columns, i % columns); for example i = 61 with 9 columns gives
        // (6,7).
        auto *item = qobject_cast<ColorPickerItem *>(widgetAt(picker.get(), i / expectedColumns, i % expectedColumns));
        QVERIFY2(item, qPrintable(QString::number(i)));
        QCOMPARE(item->color(), picker->color(i));
        QCOMPARE(item->size(), QSize(24, 21));
    }
    if (custom.isValid())
        QCOMPARE(picker->color(62), custom);

    auto *button = popupOf(picker.get())->findChild<ColorPickerButton *>();
    QCOMPARE(button != nullptr, withDialog);
    if (button) {
        const Cell at = cellOf(picker.get(), button);
        QCOMPARE(at.row, buttonRow);
        QCOMPARE(at.column, buttonColumn);
        QCOMPARE(button->size(), QSize(24, 21));
    } else {
        // Without the button the grid holds only the colour cells.
        QCOMPARE(gridOf(picker.get())->count(), cells);
    }
}

// Arrow rules: Right and Left wrap between rows and stop at the first and last widget; Up on row 0
// goes to (0,0); Down on the last row stays; on entering a shorter row the column is cut back to
// its last widget. The button takes part like a cell.
void TestColorPicker::arrowKeys_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("custom");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("toRow");
    QTest::addColumn<int>("toColumn");

    // 9 columns: 62 cells and the button fill 9 by 7.
    QTest::newRow("right") << 9 << false << 2 << 3 << int(Qt::Key_Right) << 2 << 4;
    QTest::newRow("right, end of row") << 9 << false << 0 << 8 << int(Qt::Key_Right) << 1 << 0;
    QTest::newRow("right, last widget") << 9 << false << 6 << 8 << int(Qt::Key_Right) << 6 << 8;
    QTest::newRow("left") << 9 << false << 2 << 3 << int(Qt::Key_Left) << 2 << 2;
    QTest::newRow("left, start of row") << 9 << false << 1 << 0 << int(Qt::Key_Left) << 0 << 8;
    QTest::newRow("left, first cell") << 9 << false << 0 << 0 << int(Qt::Key_Left) << 0 << 0;
    QTest::newRow("up") << 9 << false << 3 << 4 << int(Qt::Key_Up) << 2 << 4;
    QTest::newRow("up, first row") << 9 << false << 0 << 5 << int(Qt::Key_Up) << 0 << 0;
    QTest::newRow("down") << 9 << false << 5 << 3 << int(Qt::Key_Down) << 6 << 3;
    QTest::newRow("down, last row") << 9 << false << 6 << 3 << int(Qt::Key_Down) << 6 << 3;
    QTest::newRow("arrow on the button") << 9 << false << 6 << 8 << int(Qt::Key_Up) << 5 << 8;
    // A custom cell pushes the button into an eighth row of one widget.
    QTest::newRow("down into a short row") << 9 << true << 6 << 4 << int(Qt::Key_Down) << 7 << 0;
    QTest::newRow("right into a short row") << 9 << true << 6 << 8 << int(Qt::Key_Right) << 7 << 0;
    // Automatic: 8 columns, the last row holds six cells and the button.
    QTest::newRow("automatic, down to the button") << -1 << false << 6 << 7 << int(Qt::Key_Down) << 7 << 6;
    QTest::newRow("automatic, down below a cell") << -1 << false << 6 << 2 << int(Qt::Key_Down) << 7 << 2;
}

void TestColorPicker::arrowKeys()
{
    QFETCH(int, columns);
    QFETCH(bool, custom);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, key);
    QFETCH(int, toRow);
    QFETCH(int, toColumn);

    // A custom colour adds a 63rd cell, which moves the button to its own eighth row.
    auto picker = makePicker(columns);
    if (custom)
        picker->setCurrentColor(QColor(10, 20, 30));
    QVERIFY(open(picker.get()));
    QWidget *from = widgetAt(picker.get(), row, column);
    QVERIFY(from);
    // Focus is waited for so that the key event reaches the starting widget.
    from->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), from);

    QTest::keyClick(from, Qt::Key(key));

    QWidget *focused = QApplication::focusWidget();
    // If focus left the grid, cellOf gives {-1, -1} and the comparisons fail.
    const Cell at = cellOf(picker.get(), focused);
    QCOMPARE(at.row, toRow);
    QCOMPARE(at.column, toColumn);
    // Arrow keys move focus without closing the popup.
    QVERIFY(popupOf(picker.get())->isVisible());
}

void TestColorPicker::returnChooses()
{
    auto picker = makePicker();
    // Both marks stay, since colours set from the program do not unmark others; blue is index 40,
    // which is (4,4) with 9 columns.
    picker->setCurrentColor(QColor(0, 0, 255));
    picker->setCurrentColor(QColor(255, 255, 64));
    QCOMPARE(markedCells(picker.get()).size(), 2);
    QVERIFY(open(picker.get()));

    // The focus starts on the marked cell found last, column by column.
    QCOMPARE(QApplication::focusWidget(), widgetAt(picker.get(), 4, 4));
    QSignalSpy changed(picker.get(), &QtColorPicker::colorChanged);
    // Down from blue at (4,4) reaches (5,4), index 49, which is magenta.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    // Return chooses: one signal, only the chosen cell marked, the popup closes and the picker
    // button pops back up.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).value<QColor>(), QColor(255, 0, 255));
    QCOMPARE(picker->currentColor(), QColor(255, 0, 255));
    QCOMPARE(picker->text(), QStringLiteral("Magenta"));
    QCOMPARE(markedCells(picker.get()).size(), 1);
    QCOMPARE(markedCells(picker.get()).at(0)->color(), QColor(255, 0, 255));
    QCOMPARE(popupOf(picker.get())->lastSelected(), QColor(255, 0, 255));
    QTRY_VERIFY(!popupOf(picker.get())->isVisible());
    QVERIFY(!picker->isChecked());

    // Return on the three-dot button is the button's own business.
    QVERIFY(open(picker.get()));
    QWidget *button = widgetAt(picker.get(), 6, 8);
    button->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), button);
    changed.clear();
    const auto dialog = TestModal::answer<QColorDialog>([](QColorDialog *d) { d->reject(); });
    // The colour dialog opens on key release, not on press.
    QTest::keyPress(button, Qt::Key_Return);
    QVERIFY(!dialog->answered());
    QTest::keyRelease(button, Qt::Key_Return);
    QVERIFY(dialog->answered());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(picker->currentColor(), QColor(255, 0, 255));
}

void TestColorPicker::escapeCloses()
{
    auto picker = makePicker();
    QVERIFY(open(picker.get()));
    QVERIFY(picker->isChecked());
    QSignalSpy changed(picker.get(), &QtColorPicker::colorChanged);
    // Escape closes without a choice; the colour stays the first palette entry.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!popupOf(picker.get())->isVisible());
    QVERIFY(!picker->isChecked());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(picker->currentColor(), QColor(255, 192, 192));
}

void TestColorPicker::setCurrentColor()
{
    auto picker = makePicker();
    QSignalSpy changed(picker.get(), &QtColorPicker::colorChanged);

    // The colour already current and an invalid colour both emit nothing and change nothing.
    picker->setCurrentColor(picker->currentColor());
    picker->setCurrentColor(QColor());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(picker->text(), QStringLiteral("Bright red"));

    picker->setCurrentColor(QColor(0, 128, 128));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(picker->text(), QStringLiteral("Dark cyan"));

    // A colour outside the palette gets one "Custom" cell, made once.
    const QColor custom(12, 34, 56, 78);
    // Counting signals: dark cyan 1, custom 2, black 3, custom again 4. The second custom reuses
    // cell 62, so color(63) stays invalid, and the alpha of 78 is kept.
    picker->setCurrentColor(custom);
    picker->setCurrentColor(QColor(0, 0, 0));
    picker->setCurrentColor(custom);
    QCOMPARE(changed.count(), 4);
    QCOMPARE(picker->text(), QStringLiteral("Custom"));
    QCOMPARE(picker->color(62), custom);
    QVERIFY(!picker->color(63).isValid());
    QCOMPARE(picker->currentColor(), custom);
    // Set from the program, earlier marks stay.
    QCOMPARE(markedCells(picker.get()).size(), 3);
}

// Unlike setCurrentColor, a mouse choice leaves only the clicked cell marked.
void TestColorPicker::mouseChoiceUnmarksOthers()
{
    auto picker = makePicker();
    picker->setCurrentColor(QColor(255, 0, 0));
    picker->setCurrentColor(QColor(0, 255, 0));
    QVERIFY(open(picker.get()));
    QCOMPARE(markedCells(picker.get()).size(), 2);

    QSignalSpy changed(picker.get(), &QtColorPicker::colorChanged);
    // (6,3) with 9 columns is index 57, the palette's gray (160,160,160).
    QWidget *cell = widgetAt(picker.get(), 6, 3);
    QTest::mouseClick(cell, Qt::LeftButton);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(picker->currentColor(), QColor(160, 160, 160));
    QCOMPARE(picker->text(), QStringLiteral("Gray"));
    const auto marked = markedCells(picker.get());
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marked.at(0), cell);
    QTRY_VERIFY(!popupOf(picker.get())->isVisible());
    QVERIFY(!picker->isChecked());
}

void TestColorPicker::colorDialog_data()
{
    QTest::addColumn<QColor>("chosen");
    QTest::addColumn<int>("cells");
    QTest::addColumn<QString>("text");
    // A colour already in the grid takes that cell and its name; a new one adds a 63rd cell named
    // "Custom".
    QTest::newRow("a colour of the grid") << QColor(0, 0, 128) << 62 << "Dark blue";
    QTest::newRow("a new colour with alpha") << QColor(10, 200, 30, 100) << 63 << "Custom";
}

void TestColorPicker::colorDialog()
{
    QFETCH(QColor, chosen);
    QFETCH(int, cells);
    QFETCH(QString, text);

    auto picker = makePicker();
    QVERIFY(open(picker.get()));
    QSignalSpy changed(picker.get(), &QtColorPicker::colorChanged);
    QColor offered;
    bool alpha = false;
    // The answer records what the dialog starts with before changing it: the current colour, which
    // is still the first palette entry, and whether the alpha channel is shown.
    const auto dialog = TestModal::answer<QColorDialog>([&](QColorDialog *d) {
        offered = d->currentColor();
        alpha = d->testOption(QColorDialog::ShowAlphaChannel);
        d->setCurrentColor(chosen);
        d->accept();
    });
    QTest::mouseClick(popupOf(picker.get())->findChild<ColorPickerButton *>(), Qt::LeftButton);
    QVERIFY(dialog->answered());

    QCOMPARE(offered, QColor(255, 192, 192));
    QVERIFY(alpha);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(picker->currentColor(), chosen);
    QCOMPARE(picker->text(), text);
    QCOMPARE(popupOf(picker.get())->findChildren<ColorPickerItem *>().size(), cells);
    // find must return the chosen colour's cell here, old or new; it is dereferenced unchecked.
    QVERIFY(popupOf(picker.get())->find(chosen)->isSelected());
    QCOMPARE(popupOf(picker.get())->lastSelected(), chosen);
    QTRY_VERIFY(!popupOf(picker.get())->isVisible());
}

void TestColorPicker::popupStaysOnScreen()
{
    auto picker = makePicker();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // A 60x24 picker at right - 40, bottom - 10 reaches past the bottom edge, so a popup placed
    // plainly below it would not fit; the check is that it is moved inside the available area.
    picker->resize(60, 24);
    picker->move(area.right() - 40, area.bottom() - 10);
    QVERIFY(open(picker.get()));
    // Where it was put and how big it is; a frame that the platform adds
    // around the window does not count.
    ColorPickerPopup *shown = popupOf(picker.get());
    const QRect popup(shown->windowHandle()->framePosition(), shown->size());
    QVERIFY2(area.contains(popup), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                  .arg(popup.x()).arg(popup.y())
                                                  .arg(popup.width()).arg(popup.height())));
}

void TestColorPicker::getColor_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QColor>("expected");
    // With no choice, getColor returns the first palette colour.
    QTest::newRow("closed without a choice") << QList<int>{Qt::Key_Escape} << QColor(255, 192, 192);
    // Eight columns: below the first cell is the ninth colour.
    QTest::newRow("down and return") << QList<int>{Qt::Key_Down, Qt::Key_Return} << QColor(32, 0, 0);
}

void TestColorPicker::getColor()
{
    QFETCH(QList<int>, keys);
    QFETCH(QColor, expected);

    // Keys go to the focused widget, so the second callback tests that some widget has focus
    // before the first sends them.
    const auto popup = TestModal::answerPopup<ColorPickerPopup>(
        [&](ColorPickerPopup *) {
            for (int key : keys)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        },
        [](ColorPickerPopup *) { return QApplication::focusWidget() != nullptr; });
    // getColor returns only after the popup has been answered and closed; the point is where it is
    // asked to appear.
    const QColor chosen = QtColorPicker::getColor(QPoint(10, 10));
    QVERIFY(popup->answered());
    QCOMPARE(chosen, expected);
}

QTEST_MAIN(TestColorPicker)
#include "tst_colorpicker.moc"
