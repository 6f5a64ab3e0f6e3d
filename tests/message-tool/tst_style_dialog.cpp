// The style dialog: its form, filling it silently, one announcement per
// change with the whole style, the revert point (Revert, Escape, the close
// box) and Close, and the font dialogs. With VZ_SCREENSHOT set to a file
// name the dialog is saved there (for example under xvfb-run).
#include "colorpicker.h"
#include "style-dialog.h"

#include "form_check.h"
#include "modal_answer.h"
#include "requirement.h"
#include "window_shot.h"

#include <QFontComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Lets StyleSettings travel in a QVariant, so QSignalSpy can hold the argument of apply and
// value<StyleSettings>() can read it back.
Q_DECLARE_METATYPE(StyleSettings)

namespace {

// Indexed by StyleColor value: picker(d, i) reads entry i, and tabOrder expects the pickers in
// this same order. So the order must follow StyleColor.
const char *const PickerNames[StyleColor::Count] = {
    "m_clr_background", "m_clr_text", "m_clr_error",
    "m_clr_connection1_raw_rx", "m_clr_connection1_raw_tx", "m_clr_connection1_hex_rx",
    "m_clr_connection1_hex_tx", "m_clr_connection1_msg_rx", "m_clr_connection1_msg_tx",
    "m_clr_connection2_raw_rx", "m_clr_connection2_raw_tx", "m_clr_connection2_hex_rx",
    "m_clr_connection2_hex_tx", "m_clr_connection2_msg_rx", "m_clr_connection2_msg_tx",
};

using FormCheck::child;

QtColorPicker *picker(QWidget *d, int index)
{
    return child<QtColorPicker>(d, PickerNames[index]);
}

// Two installed families other than the default, so that a change shows.
QStringList families()
{
    // Removes the family of the default QFont. Whatever remains can be chosen to differ visibly
    // from the default.
    QStringList all = QFontDatabase().families();
    all.removeAll(QFont().family());
    return all;
}

// A style that differs from the defaults in every colour and both fonts.
StyleSettings sample()
{
    StyleSettings s;
    // Every fourth palette cell is used: i from 0 to 14 gives cells 0, 4, … 56, all inside the
    // 62-cell grid.
    const auto palette = ColorPickerPopup::standardColors();
    for (int i = 0; i < StyleColor::Count; ++i)
        s.colors[i] = palette.at(i * 4).color;
    s.colors[StyleColor::Error] = QColor(1, 2, 3);  // not in the palette
    const QStringList f = families();
    // With fewer than two other families, both fonts stay at their defaults.
    if (f.size() >= 2) {
        s.textFont = QFont(f.at(0));
        s.codeFont = QFont(f.at(1));
    }
    return s;
}

// Compares every colour but only the font families. Point sizes are ignored here and checked
// separately in fontDialog.
bool sameStyle(const StyleSettings &a, const StyleSettings &b)
{
    for (int i = 0; i < StyleColor::Count; ++i) {
        if (a.colors[i] != b.colors[i])
            return false;
    }
    return a.textFont.family() == b.textFont.family() && a.codeFont.family() == b.codeFont.family();
}

// Chooses a colour in a picker as the user does: open, click a cell.
void choose(QtColorPicker *p, int paletteIndex)
{
    QTest::mouseClick(p, Qt::LeftButton);
    auto *popup = p->findChild<ColorPickerPopup *>();
    // The popup is a separate window, so the test waits until it is exposed before looking for a
    // cell in it.
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    // Looks the cell up by its palette colour. A null result means the palette has no such cell.
    ColorPickerItem *cell = popup->find(ColorPickerPopup::standardColors().at(paletteIndex).color);
    QVERIFY(cell);
    QTest::mouseClick(cell, Qt::LeftButton);
    // Waits until the popup has closed after the click, so a caller can count apply signals right
    // after choose returns.
    QTRY_VERIFY(!popup->isVisible());
}

} // namespace

class TestStyleDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void form();
    void labels_data();
    void labels();
    void tabOrder();
    void setSettingsIsSilent();
    void changeAnnouncesWholeStyle();
    void revert_data();
    void revert();
    void closeKeepsChanges();
    void fontDialog_data();
    void fontDialog();
    void screenshot();

private:
    // One dialog shared by all slots. init resets it to sample() and shows it before each slot.
    std::unique_ptr<StyleSettingsDialog> d;
};

void TestStyleDialog::initTestCase()
{
    // Runtime registration so QSignalSpy can record the StyleSettings argument of apply.
    qRegisterMetaType<StyleSettings>();
    // sample() and changeAnnouncesWholeStyle both need two families besides the default one.
    VZ_REQUIRE_PROGRAM(families().size() >= 2, "three font families (fonts-dejavu-core, fonts-dejavu-extra)");
    // One dialog for all: fifteen pickers of 62 cells take a while to make.
    d = std::make_unique<StyleSettingsDialog>();
}

void TestStyleDialog::init()
{
    // setSettings also sets the revert point. The revert tests expect Revert, Escape and the close
    // box to return to exactly sample().
    d->setSettings(sample());
    d->show();
    QVERIFY(QTest::qWaitForWindowExposed(d.get()));
}

void TestStyleDialog::cleanupTestCase()
{
    // Destroys the shared dialog while the application still exists.
    d.reset();
}

void TestStyleDialog::form()
{
    QCOMPARE(d->windowTitle(), QStringLiteral("Style"));
    QCOMPARE(d->isModal(), false);
    std::unique_ptr<StyleSettingsDialog> fresh(new StyleSettingsDialog);
    // Checked on a new dialog, so the size is the one it starts with, not one left by earlier
    // slots on d.
    QCOMPARE(fresh->size(), QSize(540, 500));
    QCOMPARE(child<QGroupBox>(d.get(), "m_grp_colors")->title(), QStringLiteral("Colors"));
    QCOMPARE(child<QGroupBox>(d.get(), "m_grp_fonts")->title(), QStringLiteral("Fonts"));

    auto *revert = child<QPushButton>(d.get(), "m_pb_revert");
    auto *close = child<QPushButton>(d.get(), "m_pb_close");
    QCOMPARE(revert->text(), QStringLiteral("Revert"));
    QCOMPARE(close->text(), QStringLiteral("Close"));
    QVERIFY(!revert->isDefault());
    QVERIFY(close->isDefault());
    QCOMPARE(child<QToolButton>(d.get(), "m_btn_font_text")->text(), QStringLiteral("..."));
    QCOMPARE(child<QToolButton>(d.get(), "m_btn_font_code")->text(), QStringLiteral("..."));
    QCOMPARE(child<QFontComboBox>(d.get(), "m_fc_text")->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

    // Cells 0 and 61 are the two ends of the 62-cell palette laid out in 9 columns.
    for (int i = 0; i < StyleColor::Count; ++i) {
        QtColorPicker *p = picker(d.get(), i);
        QCOMPARE(p->columnCount(), 9);
        QVERIFY(p->colorDialogEnabled());
        QCOMPARE(p->color(0), QColor(255, 192, 192));
        QCOMPARE(p->color(61), QColor(0, 0, 0));
        QCOMPARE(p->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(p->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        QVERIFY(p->findChild<ColorPickerButton *>());
    }
}

void TestStyleDialog::labels_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("buddy");
    QTest::newRow("background") << "m_lbl_background" << "&Background:" << "m_clr_background";
    QTest::newRow("text") << "m_lbl_text" << "&Text:" << "m_clr_text";
    QTest::newRow("error") << "m_lbl_error" << "&Error:" << "m_clr_error";
    // For each connection, the group label's buddy is the raw Rx picker. The "Raw Rx:" label
    // therefore has no buddy (empty string), while every "Tx:" label and the hex and message Rx
    // labels point at their own picker.
    for (const QString &n : {QStringLiteral("1"), QStringLiteral("2")}) {
        const QString c = QStringLiteral("connection") + n;
        QTest::newRow(qPrintable(c)) << "m_lbl_" + c << "Connection &" + n + ":" << "m_clr_" + c + "_raw_rx";
        QTest::newRow(qPrintable(c + " raw rx")) << "m_lbl_" + c + "_raw_rx" << "Raw Rx:" << "";
        QTest::newRow(qPrintable(c + " raw tx")) << "m_lbl_" + c + "_raw_tx" << "Tx:" << "m_clr_" + c + "_raw_tx";
        QTest::newRow(qPrintable(c + " hex rx")) << "m_lbl_" + c + "_hex_rx" << "Hex Rx:" << "m_clr_" + c + "_hex_rx";
        QTest::newRow(qPrintable(c + " hex tx")) << "m_lbl_" + c + "_hex_tx" << "Tx:" << "m_clr_" + c + "_hex_tx";
        QTest::newRow(qPrintable(c + " msg rx")) << "m_lbl_" + c + "_msg_rx" << "Message Rx:" << "m_clr_" + c + "_msg_rx";
        QTest::newRow(qPrintable(c + " msg tx")) << "m_lbl_" + c + "_msg_tx" << "Tx:" << "m_clr_" + c + "_msg_tx";
    }
    QTest::newRow("text font") << "m_lbl_font_text" << "Te&xt font:" << "m_fc_text";
    QTest::newRow("code font") << "m_lbl_font_code" << "&Code font:" << "m_fc_code";
}

void TestStyleDialog::labels()
{
    QFETCH(QString, label);
    QFETCH(QString, text);
    QFETCH(QString, buddy);
    auto *l = child<QLabel>(d.get(), qPrintable(label));
    QCOMPARE(l->text(), text);
    // A label without a buddy yields an empty QString, which matches the "" rows.
    QCOMPARE(l->buddy() ? l->buddy()->objectName() : QString(), buddy);
    // The two font labels are not checked for alignment; every other label must be right-aligned
    // and vertically centred.
    if (label.startsWith(QLatin1String("m_lbl_font")))
        return;
    QCOMPARE(l->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignTrailing);
    QCOMPARE(l->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
}

void TestStyleDialog::tabOrder()
{
    QStringList expected;
    for (const char *name : PickerNames)
        expected << QLatin1String(name);
    // Expected order: the fifteen pickers, then each font combo followed by its "..." button.
    expected << "m_fc_text" << "m_btn_font_text" << "m_fc_code" << "m_btn_font_code";

    QCOMPARE(FormCheck::focusOrder(d.get(), expected), expected);
}

void TestStyleDialog::setSettingsIsSilent()
{
    QSignalSpy applied(d.get(), &StyleSettingsDialog::apply);
    StyleSettings s = sample();
    // A colour with alpha 6 is not in the palette, so the picker must label it "Custom".
    s.colors[StyleColor::HexTx2] = QColor(9, 8, 7, 6);
    d->setSettings(s);
    // Filling the form from code emits no apply.
    QCOMPARE(applied.count(), 0);

    StyleSettings read;
    QVERIFY(d->getSettings(&read));
    QVERIFY(sameStyle(read, s));
    QCOMPARE(picker(d.get(), StyleColor::HexTx2)->text(), QStringLiteral("Custom"));
}

void TestStyleDialog::changeAnnouncesWholeStyle()
{
    QSignalSpy applied(d.get(), &StyleSettingsDialog::apply);
    // Palette cell 41 is expected to be QColor(0, 0, 192). apply carries the whole style, so every
    // other field still equals sample().
    choose(picker(d.get(), StyleColor::MessageRx2), 41);

    QCOMPARE(applied.count(), 1);
    StyleSettings expected = sample();
    expected.colors[StyleColor::MessageRx2] = QColor(0, 0, 192);
    QVERIFY(sameStyle(applied.at(0).at(0).value<StyleSettings>(), expected));

    // A font chosen from the list is announced the same way.
    const QString family = families().at(0) == sample().codeFont.family() ? families().at(1) : families().at(0);
    auto *code = child<QFontComboBox>(d.get(), "m_fc_code");
    // A change made from code through the combo announces as well, as the second apply.
    code->setCurrentIndex(code->findText(family));
    QCOMPARE(applied.count(), 2);
    expected.codeFont = QFont(family);
    QVERIFY(sameStyle(applied.at(1).at(0).value<StyleSettings>(), expected));
}

void TestStyleDialog::revert_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Revert") << "revert" << false;
    QTest::newRow("Escape") << "escape" << true;
    QTest::newRow("close box") << "close" << true;
}

void TestStyleDialog::revert()
{
    QFETCH(QString, how);
    QFETCH(bool, closes);

    QSignalSpy applied(d.get(), &StyleSettingsDialog::apply);
    QSignalSpy rejected(d.get(), &QDialog::rejected);
    // Three picks give three apply signals. Any of the three ways back then emits a fourth apply
    // carrying the revert point.
    choose(picker(d.get(), StyleColor::Background), 54);
    choose(picker(d.get(), StyleColor::RawRx1), 22);
    choose(picker(d.get(), StyleColor::Text), 61);
    QCOMPARE(applied.count(), 3);

    if (how == QLatin1String("revert"))
        QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_revert"), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(d.get(), Qt::Key_Escape);
    else
        d->close();

    QCOMPARE(applied.count(), 4);
    QVERIFY(sameStyle(applied.at(3).at(0).value<StyleSettings>(), sample()));
    StyleSettings shown;
    d->getSettings(&shown);
    QVERIFY(sameStyle(shown, sample()));
    // Escape and the close box reject and hide the dialog; Revert leaves it open and emits no
    // rejected.
    QCOMPARE(d->isVisible(), !closes);
    QCOMPARE(rejected.count(), closes ? 1 : 0);

    // The revert point stays: a second revert goes back to it again.
    if (!closes) {
        // Pick (fifth apply), then Revert (sixth apply): the second revert returns to sample()
        // again, so the revert point was not moved by the first one.
        choose(picker(d.get(), StyleColor::Error), 5);
        QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_revert"), Qt::LeftButton);
        QCOMPARE(applied.count(), 6);
        QVERIFY(sameStyle(applied.at(5).at(0).value<StyleSettings>(), sample()));
    }
}

void TestStyleDialog::closeKeepsChanges()
{
    QSignalSpy applied(d.get(), &StyleSettingsDialog::apply);
    QSignalSpy accepted(d.get(), &QDialog::accepted);
    choose(picker(d.get(), StyleColor::Background), 54);
    choose(picker(d.get(), StyleColor::HexRx1), 23);
    // Close accepts and hides. Only the two picks emit apply, so Close adds no signal and keeps
    // the picked colours.
    QTest::mouseClick(child<QPushButton>(d.get(), "m_pb_close"), Qt::LeftButton);

    QCOMPARE(accepted.count(), 1);
    QVERIFY(!d->isVisible());
    QCOMPARE(applied.count(), 2);
    StyleSettings shown;
    d->getSettings(&shown);
    QCOMPARE(shown.colors[StyleColor::Background], QColor(255, 255, 255));
    QCOMPARE(shown.colors[StyleColor::HexRx1], QColor(0, 192, 0));
}

void TestStyleDialog::fontDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("chooser");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("accept");
    QTest::newRow("text font") << "m_btn_font_text" << "m_fc_text" << "Select text font" << true;
    QTest::newRow("code font") << "m_btn_font_code" << "m_fc_code" << "Select code font" << true;
    QTest::newRow("cancelled") << "m_btn_font_code" << "m_fc_code" << "Select code font" << false;
}

void TestStyleDialog::fontDialog()
{
    QFETCH(QString, button);
    QFETCH(QString, chooser);
    QFETCH(QString, title);
    QFETCH(bool, accept);

    auto *combo = child<QFontComboBox>(d.get(), qPrintable(chooser));
    const QFont before = combo->currentFont();
    QFont chosen(before);
    // Raises the size by 7, e.g. 10 becomes 17. pointSize() returns -1 for a pixel-sized font, and
    // then 19 is used.
    chosen.setPointSize(before.pointSize() > 0 ? before.pointSize() + 7 : 19);

    QSignalSpy applied(d.get(), &StyleSettingsDialog::apply);
    QString shownTitle;
    QString offeredFamily;
    // The helper runs this on the QFontDialog the button opens. It records the title and the
    // family offered, then accepts with the bigger font or rejects.
    const auto answer = TestModal::answer<QFontDialog>([&](QFontDialog *f) {
        shownTitle = f->windowTitle();
        offeredFamily = f->currentFont().family();
        if (accept) {
            f->setCurrentFont(chosen);
            f->accept();
        } else {
            f->reject();
        }
    });
    QTest::mouseClick(child<QToolButton>(d.get(), qPrintable(button)), Qt::LeftButton);
    QVERIFY(answer->answered());
    QCOMPARE(shownTitle, title);
    // The dialog must start on the combo's current family.
    QCOMPARE(offeredFamily, before.family());

    // Accepting gives one apply with the new size in the matching font field. Cancelling gives no
    // apply and leaves the combo unchanged.
    if (accept) {
        QCOMPARE(applied.count(), 1);
        QCOMPARE(combo->currentFont().pointSize(), chosen.pointSize());
        const StyleSettings s = applied.at(0).at(0).value<StyleSettings>();
        const QFont &font = chooser == QLatin1String("m_fc_text") ? s.textFont : s.codeFont;
        QCOMPARE(font.pointSize(), chosen.pointSize());
    } else {
        QCOMPARE(applied.count(), 0);
        QCOMPARE(combo->currentFont(), before);
    }
}

void TestStyleDialog::screenshot()
{
    const QByteArray file = qgetenv("VZ_SCREENSHOT");
    if (file.isEmpty())
        QSKIP("VZ_SCREENSHOT not set");
    QVERIFY(WindowShot::grab(d.get()).save(QString::fromLocal8Bit(file)));

    // And the grid of one picker, opened, beside it.
    QtColorPicker *p = picker(d.get(), StyleColor::Error);
    QTest::mouseClick(p, Qt::LeftButton);
    auto *popup = p->findChild<ColorPickerPopup *>();
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    QString popupFile = QString::fromLocal8Bit(file);
    // Adds "-popup" before the last dot, e.g. "shot.png" becomes "shot-popup.png".
    popupFile.insert(popupFile.lastIndexOf(QLatin1Char('.')), QLatin1String("-popup"));
    QVERIFY(WindowShot::grab(popup).save(popupFile));
    // Hiding the popup leaves the shared dialog ready for any slot that runs after this one.
    popup->hide();
}

QTEST_MAIN(TestStyleDialog)
#include "tst_style_dialog.moc"
