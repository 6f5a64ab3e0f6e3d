// The frame around the glyph editor: its form, the fourteen buttons with
// their limits, and the mode selector.
#include "edit_widget.h"
#include "glyph_widget.h"
#include "mode_selector.h"

#include "font-fixture.h"
#include "font.h"
#include "glyph.h"

#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QLoggingCategory>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

namespace {

// What a button may change: font height and baseline, the current glyph's
// width and origin, and the origin row of another glyph.
struct State
{
    // ox and oy are the current glyph's origin column and row; otherOy is the origin row of glyph
    // B, which in the data rows only the two top height buttons move.
    int height, baseline, width, ox, oy, otherOy;
};

} // namespace

// Registering State lets it serve as a QTest data column and be read back with QFETCH in
// buttons().
Q_DECLARE_METATYPE(State)

class TestEditWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void form();
    void buttons_data();
    void buttons();
    void buttonsWithoutGlyph();
    void modeSelector();
};

void TestEditWidget::initTestCase()
{
    // QSignalSpy can only record modeChanged arguments of a registered type, and modeSelector()
    // reads them back with value<EditMode>().
    qRegisterMetaType<EditMode>("EditMode");
    // Turns off the editor's debug category so the button clicks don't fill the test log.
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.editor.debug=false"));
}

// Checks the designer form: title and size, the fourteen named buttons with tooltips and icons,
// and the scroll area and label in the centre frame.
void TestEditWidget::form()
{
    Font font;
    font.metrics.height = 8;
    EditWidget edit(&font);
    QCOMPARE(edit.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(edit.size(), QSize(469, 409));

    // Each row pairs a button's object name with its tooltip; opposite sides share tooltips, so
    // top and bottom minus both read "Decrease Height".
    const struct { const char *name; const char *tip; } buttons[] = {
        { "m_tb_top_minus", "Decrease Height" },  { "m_tb_top_baseline", "Move baseline up" },
        { "m_tb_top_arrow", "Move glyph up" },    { "m_tb_top_plus", "Increase Height" },
        { "m_tb_left_minus", "Decrease Width" },  { "m_tb_left_arrow", "Move glyph left" },
        { "m_tb_left_plus", "Increase Width" },   { "m_tb_right_minus", "Decrease Width" },
        { "m_tb_right_arrow", "Move glyph right" }, { "m_tb_right_plus", "Increase Width" },
        { "m_tb_bot_minus", "Decrease Height" },  { "m_tb_bot_baseline", "Move baseline down" },
        { "m_tb_bot_arrow", "Move glyph down" },  { "m_tb_bot_plus", "Increase Height" },
    };
    // The count of exactly 14 means the form holds no tool button beyond those in the table.
    QCOMPARE(edit.findChildren<QToolButton *>().size(), 14);
    for (const auto &b : buttons) {
        const auto *button = edit.findChild<QToolButton *>(QLatin1String(b.name));
        QVERIFY2(button, b.name);
        QCOMPARE(button->toolTip(), QLatin1String(b.tip));
        // A null 16 by 16 pixmap would mean the button's icon did not load.
        QVERIFY2(!button->icon().pixmap(16, 16).isNull(), b.name);
    }

    // The editor sits in a scroll area in the centre frame; its description
    // goes to the label.
    auto *label = edit.findChild<QLabel *>(QStringLiteral("m_lbl_glyph"));
    QVERIFY(label);
    // The label stays empty until a glyph is set on the editor.
    QVERIFY(label->text().isEmpty());
    // The scroll area is looked up under the m_frm_center frame, not anywhere in the form.
    auto *scroll = edit.findChild<QFrame *>(QStringLiteral("m_frm_center"))->findChild<QScrollArea *>();
    QVERIFY(scroll);
    QCOMPARE(scroll->widget(), edit.glyphWidget());
    QVERIFY(scroll->widgetResizable());
    QCOMPARE(scroll->backgroundRole(), QPalette::Dark);

    Glyph *glyph = font.add(QLatin1Char('A'));
    edit.glyphWidget()->setGlyph(glyph);
    // The description gives the code in decimal, then as U+ with four hex digits, then the
    // character, separated by three spaces.
    QCOMPARE(label->text(), QStringLiteral("character 65   U+0041   A"));
}

void TestEditWidget::buttons_data()
{
    // Each row names a button, the state set up before the click and the state expected after it.
    QTest::addColumn<QString>("button");
    QTest::addColumn<State>("before");
    QTest::addColumn<State>("after");   // equal to before: nothing happens, no signal

    // The common start: height 10, baseline 7, width 6, both origins at 0.
    const State s { 10, 7, 6, 0, 0, 0 };
    // Copies a state and sets one field through a pointer to member; with(s, &State::height, 4)
    // gives {4, 7, 6, 0, 0, 0}.
    auto with = [](State st, int State::*field, int value) { st.*field = value; return st; };

    // Taking the top row away moves every glyph's origin up one row, B's too, and the baseline
    // with them: 10 rows become 9 and baseline 7 becomes 6.
    QTest::newRow("top minus") << "m_tb_top_minus" << s << State { 9, 6, 6, 0, -1, -1 };
    QTest::newRow("top minus at 4") << "m_tb_top_minus" << with(s, &State::height, 4) << with(s, &State::height, 4);
    // A height above 2048 is left alone even by the minus button.
    QTest::newRow("top minus above 2048") << "m_tb_top_minus" << with(s, &State::height, 3000)
                                          << with(s, &State::height, 3000);
    QTest::newRow("baseline up") << "m_tb_top_baseline" << s << State { 10, 6, 6, 0, 0, 0 };
    QTest::newRow("baseline up at 0") << "m_tb_top_baseline" << with(s, &State::baseline, 0)
                                      << with(s, &State::baseline, 0);
    // The arrow moves only the current glyph; B's origin row stays 0.
    QTest::newRow("top arrow") << "m_tb_top_arrow" << s << State { 10, 7, 6, 0, -1, 0 };
    QTest::newRow("top plus") << "m_tb_top_plus" << s << State { 11, 8, 6, 0, 1, 1 };
    // Height 3 is below the minus button's floor of 4, yet plus still raises it, to 4, moving
    // baseline and both origins down one row.
    QTest::newRow("top plus from 3") << "m_tb_top_plus" << State { 3, 2, 6, 0, 0, 0 } << State { 4, 3, 6, 0, 1, 1 };
    QTest::newRow("top plus at 2048") << "m_tb_top_plus" << with(s, &State::height, 2048)
                                      << with(s, &State::height, 2048);
    // Taking the left column away shrinks the width and moves the origin one column left, so the
    // image keeps its place in the cell.
    QTest::newRow("left minus") << "m_tb_left_minus" << s << State { 10, 7, 5, -1, 0, 0 };
    QTest::newRow("left minus at 0") << "m_tb_left_minus" << with(s, &State::width, 0) << with(s, &State::width, 0);
    QTest::newRow("left arrow") << "m_tb_left_arrow" << s << State { 10, 7, 6, -1, 0, 0 };
    QTest::newRow("left plus") << "m_tb_left_plus" << s << State { 10, 7, 7, 1, 0, 0 };
    QTest::newRow("left plus at 2048") << "m_tb_left_plus" << with(s, &State::width, 2048)
                                       << with(s, &State::width, 2048);
    QTest::newRow("right minus") << "m_tb_right_minus" << s << State { 10, 7, 5, 0, 0, 0 };
    QTest::newRow("right minus at 0") << "m_tb_right_minus" << with(s, &State::width, 0)
                                      << with(s, &State::width, 0);
    // Unlike top minus, right minus still shrinks a width above 2048: 3000 becomes 2999.
    QTest::newRow("right minus above 2048") << "m_tb_right_minus" << with(s, &State::width, 3000)
                                            << with(s, &State::width, 2999);
    QTest::newRow("right arrow") << "m_tb_right_arrow" << s << State { 10, 7, 6, 1, 0, 0 };
    QTest::newRow("right plus") << "m_tb_right_plus" << s << State { 10, 7, 7, 0, 0, 0 };
    QTest::newRow("right plus at 2048") << "m_tb_right_plus" << with(s, &State::width, 2048)
                                        << with(s, &State::width, 2048);
    // The bottom height buttons also move the baseline by one, but leave both origins where they
    // are.
    QTest::newRow("bottom minus") << "m_tb_bot_minus" << s << State { 9, 6, 6, 0, 0, 0 };
    QTest::newRow("bottom minus at 4") << "m_tb_bot_minus" << with(s, &State::height, 4)
                                       << with(s, &State::height, 4);
    // The baseline may leave the cell this way; "Move baseline down" brings
    // it back.
    QTest::newRow("bottom minus, baseline 0") << "m_tb_bot_minus" << State { 5, 0, 6, 0, 0, 0 }
                                              << State { 4, -1, 6, 0, 0, 0 };
    QTest::newRow("baseline down") << "m_tb_bot_baseline" << s << State { 10, 8, 6, 0, 0, 0 };
    // -1 is the baseline that "bottom minus, baseline 0" leaves behind; one step down puts it back
    // on row 0.
    QTest::newRow("baseline down from -1") << "m_tb_bot_baseline" << State { 4, -1, 6, 0, 0, 0 }
                                           << State { 4, 0, 6, 0, 0, 0 };
    // Row 9 is the last row of a height of 10, so the baseline cannot go lower.
    QTest::newRow("baseline down at the last row") << "m_tb_bot_baseline" << with(s, &State::baseline, 9)
                                                   << with(s, &State::baseline, 9);
    QTest::newRow("bottom arrow") << "m_tb_bot_arrow" << s << State { 10, 7, 6, 0, 1, 0 };
    QTest::newRow("bottom plus") << "m_tb_bot_plus" << s << State { 11, 8, 6, 0, 0, 0 };
    QTest::newRow("bottom plus at 2048") << "m_tb_bot_plus" << with(s, &State::height, 2048)
                                         << with(s, &State::height, 2048);
}

void TestEditWidget::buttons()
{
    // Builds a font with glyph A (the edited one) and glyph B, applies the row's state, clicks the
    // named button and reads the state back.
    QFETCH(QString, button);
    QFETCH(State, before);
    QFETCH(State, after);

    Font font;
    font.metrics.height = before.height;
    font.metrics.baseline = before.baseline;
    Glyph *glyph = FontFixture::draw(font, QLatin1Char('A'), before.width, { "#" });
    // B checks that height changes reach every glyph while width changes touch only the current
    // one; its width must stay 4.
    Glyph *other = FontFixture::draw(font, QLatin1Char('B'), 4, { "#" });
    glyph->ox = before.ox;
    glyph->oy = before.oy;
    other->oy = before.otherOy;

    EditWidget edit(&font);
    edit.glyphWidget()->setGlyph(glyph);
    edit.glyphWidget()->setMetrics(font.metrics);
    // Counts fontChanged emissions from the click.
    QSignalSpy changed(&edit, &EditWidget::fontChanged);
    edit.findChild<QToolButton *>(button)->click();

    const State now { font.metrics.height, font.metrics.baseline, glyph->width, glyph->ox, glyph->oy, other->oy };
    QCOMPARE(now.height, after.height);
    QCOMPARE(now.baseline, after.baseline);
    QCOMPARE(now.width, after.width);
    QCOMPARE(now.ox, after.ox);
    QCOMPARE(now.oy, after.oy);
    QCOMPARE(now.otherOy, after.otherOy);
    // State holds six ints, so a byte compare of before and after tells the rows that expect no
    // change; those must emit no signal.
    const bool same = memcmp(&before, &after, sizeof before) == 0;
    QCOMPARE(changed.size(), same ? 0 : 1);
    QCOMPARE(other->width, 4);
    QVERIFY(glyph->pixel(after.ox, after.oy));   // the image moves with its origin

    // The editor shows the new geometry at once.
    if (!same && after.height != before.height)
        QCOMPARE(edit.glyphWidget()->minimumHeight(), (after.height + 8) * 8 + 1);
}

// With no glyph set, the eight buttons that act on a glyph's width or origin do nothing and emit
// nothing.
void TestEditWidget::buttonsWithoutGlyph()
{
    Font font;
    font.metrics.height = 10;
    font.metrics.baseline = 7;
    EditWidget edit(&font);
    QSignalSpy changed(&edit, &EditWidget::fontChanged);
    for (const char *name : { "m_tb_top_arrow", "m_tb_left_minus", "m_tb_left_arrow", "m_tb_left_plus",
                              "m_tb_right_minus", "m_tb_right_arrow", "m_tb_right_plus", "m_tb_bot_arrow" })
        edit.findChild<QToolButton *>(QLatin1String(name))->click();
    QCOMPARE(changed.size(), 0);

    // The font's own buttons still work.
    edit.findChild<QToolButton *>(QStringLiteral("m_tb_bot_plus"))->click();
    // Bottom plus acts on the font alone, so it raises the height from 10 to 11 even with no
    // glyph.
    QCOMPARE(font.metrics.height, 11);
    QCOMPARE(changed.size(), 1);
}

// Checks the three exclusive, checkable mode actions, their texts and icons, the signal on user
// triggers, setMode, and the link to GlyphWidget.
void TestEditWidget::modeSelector()
{
    ModeSelector selector;
    const QList<QAction *> actions = selector.actionGroup()->actions();
    QCOMPARE(actions.size(), 3);
    QVERIFY(selector.actionGroup()->isExclusive());
    const char *texts[] = { "Paint", "Select", "Select (Transparent Background)" };
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(actions.at(i)->text(), QLatin1String(texts[i]));
        QVERIFY(actions.at(i)->isCheckable());
        QVERIFY(!actions.at(i)->icon().pixmap(16, 16).isNull());
    }
    // The selector starts in the third mode, Select (Transparent Background).
    QCOMPARE(selector.actionGroup()->checkedAction(), actions.at(2));

    QSignalSpy modes(&selector, &ModeSelector::modeChanged);
    actions.at(0)->trigger();
    actions.at(1)->trigger();
    // One modeChanged per trigger, each carrying the mode of its action.
    QCOMPARE(modes.size(), 2);
    QCOMPARE(modes.at(0).at(0).value<EditMode>(), PaintMode);
    QCOMPARE(modes.at(1).at(0).value<EditMode>(), SelectMode);
    QCOMPARE(selector.actionGroup()->checkedAction(), actions.at(1));

    // Checking from the program announces nothing; other values are ignored.
    selector.setMode(SelectTransparentMode);
    QCOMPARE(selector.actionGroup()->checkedAction(), actions.at(2));
    selector.setMode(PaintMode);
    QCOMPARE(selector.actionGroup()->checkedAction(), actions.at(0));
    // EditMode(7) matches no action, so Paint stays checked.
    selector.setMode(EditMode(7));
    QCOMPARE(selector.actionGroup()->checkedAction(), actions.at(0));
    QCOMPARE(modes.size(), 2);

    // An action from elsewhere in the group is not a mode.
    auto *stranger = new QAction(QStringLiteral("Other"), selector.actionGroup());
    stranger->trigger();
    QCOMPARE(modes.size(), 2);

    // The editor follows the selector.
    GlyphWidget widget;
    QObject::connect(&selector, &ModeSelector::modeChanged, &widget, &GlyphWidget::setMode);
    actions.at(1)->trigger();
    QCOMPARE(widget.mode(), SelectMode);
}

// QTEST_MAIN builds the application object the widgets in these tests need.
QTEST_MAIN(TestEditWidget)
#include "tst_edit_widget.moc"
