// The item edit dialog: its pages per entry kind, what OK and Apply send,
// and what they refuse.
#include "editor-test.h"

#include "mtd16-editor-itemedit.h"
#include "mtd16-editor-tagedit.h"
#include "mtd16-editor-validators.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolTip>
#include <QtTest>

#include <limits>

using namespace MTD16;

namespace {

// Walks slash-separated row numbers down from the root. For example, "2/0/1" is child 2, then its
// child 0, then that one's child 1.
Item *entryAt(Item *root, const QString &path)
{
    Item *item = root;
    for (const QString &row : path.split(QLatin1Char('/')))
        item = item->child(row.toInt());
    return item;
}

// Declaring the spy after the dialog means it is built once the dialog exists and is destroyed
// before it.
struct Dialog
{
    EditorItemEditDialog dialog;
    QSignalSpy sent{ &dialog, &EditorItemEditDialog::apply };

    // Looks a widget up by object name. These tests depend on those names not changing.
    template <class T>
    T *field(const char *name) const { return dialog.findChild<T *>(QLatin1String(name)); }
    QDialogButtonBox *buttons() const { return field<QDialogButtonBox>("m_buttunz"); }
    QPushButton *button(QDialogButtonBox::StandardButton b) const { return buttons()->button(b); }
    // Argument 1 of the last apply emission is the data; argument 0 is the entry pointer.
    ItemData lastSent() const { return sent.last().at(1).value<ItemData>(); }
};

} // namespace

class TestEditorItemEdit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void form();
    void pages_data();
    void pages();
    void ok_data();
    void ok();
    void applyReplacesCancelOnce();
    void unknownDisplayMode();

private:
    // init() parses the tree again before every test. Writes made by applyReplacesCancelOnce
    // therefore never reach the next test.
    QScopedPointer<Item> tree;
};

void TestEditorItemEdit::initTestCase()
{
    // Registered so that QSignalSpy can store apply's arguments and value<>() can read them back.
    qRegisterMetaType<ItemData>();
    qRegisterMetaType<const Item *>();
}

void TestEditorItemEdit::init()
{
    // A null result from the parser fails the test here, before any entry is looked up.
    tree.reset(EditorTest::parseTree(EditorTest::sampleXml()));
    QVERIFY(tree);
}

void TestEditorItemEdit::form()
{
    Dialog d;
    QCOMPARE(d.dialog.objectName(), QStringLiteral("MTD16EditorItemEditDialog"));
    QCOMPARE(d.dialog.windowTitle(), QStringLiteral("Edit item"));
    QComboBox *modes = d.field<QComboBox>("m_cb_display_mode");
    QStringList texts;
    QList<int> data;
    for (int i = 0; i < modes->count(); ++i) {
        texts << modes->itemText(i);
        data << modes->itemData(i).toInt();
    }
    // The mode items carry data 0 to 5 in the same order as their indexes, so index and mode
    // number coincide.
    QCOMPARE(texts, (QStringList{"Default", "Signed decimal", "Unsigned decimal", "Hex", "Octal", "Binary"}));
    QCOMPARE(data, (QList<int>{0, 1, 2, 3, 4, 5}));
    QSpinBox *digits = d.field<QSpinBox>("m_sb_digits");
    QCOMPARE(digits->maximum(), 20);
    // The digits box shows "Default" at its minimum and goes no higher than 20.
    QCOMPARE(digits->specialValueText(), QStringLiteral("Default"));
    QCOMPARE(d.field<QCheckBox>("m_ck_secure")->text(), QStringLiteral("Hide values when debugging"));
    QVERIFY(d.button(QDialogButtonBox::Ok) && d.button(QDialogButtonBox::Cancel) && d.button(QDialogButtonBox::Apply));
    // Before setData is called, the tag page is the one shown.
    QCOMPARE(d.field<QStackedWidget>("m_stk_id")->currentWidget()->objectName(), QStringLiteral("m_pg_tag"));
}

void TestEditorItemEdit::pages_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("value");
    // bottom is the NumberValidator's lower bound. Bits get 0, so negatives are refused, while
    // enums accept down to INT_MIN.
    QTest::addColumn<int>("bottom");

    QTest::newRow("tag") << "1" << "m_pg_tag" << "0xD001" << 0;
    QTest::newRow("tag without code") << "3" << "m_pg_tag" << "" << 0;
    QTest::newRow("enum without value") << "2/0/2" << "m_pg_numeric" << "" << std::numeric_limits<int>::min();
    QTest::newRow("enum") << "2/0/1" << "m_pg_numeric" << "1" << std::numeric_limits<int>::min();
    // An octal value keeps its written form "0o10", while tag and bit codes appear as four hex
    // digits.
    QTest::newRow("octal enum") << "5/0/0" << "m_pg_numeric" << "0o10" << std::numeric_limits<int>::min();
    QTest::newRow("bit") << "4/0/1" << "m_pg_numeric" << "0x0009" << 0;
}

void TestEditorItemEdit::pages()
{
    QFETCH(QString, path);
    QFETCH(QString, page);
    QFETCH(QString, value);
    QFETCH(int, bottom);
    Dialog d;
    const Item *item = entryAt(tree.data(), path);
    d.dialog.setData(item);
    QCOMPARE(d.field<QStackedWidget>("m_stk_id")->currentWidget()->objectName(), page);
    QCOMPARE(d.field<QLineEdit>("m_le_name")->text(), item->name);
    QVERIFY(qobject_cast<const IdentifierValidator *>(d.field<QLineEdit>("m_le_name")->validator()));
    // Tags are edited in EditorTagEdit, which leaves the plain id field without a validator.
    if (item->type == Tag) {
        QCOMPARE(d.field<EditorTagEdit>("m_te_id")->currentText(), value);
        QVERIFY(!d.field<QLineEdit>("m_le_id")->validator());
    } else {
        QCOMPARE(d.field<QLineEdit>("m_le_id")->text(), value);
        const auto *validator = qobject_cast<const NumberValidator *>(d.field<QLineEdit>("m_le_id")->validator());
        QVERIFY(validator);
        QCOMPARE(validator->bottom(), bottom);
    }
    QCOMPARE(d.field<QCheckBox>("m_ck_secure")->isChecked(), item->secure);
    // Filled again for another entry: one validator of each kind.
    d.dialog.setData(entryAt(tree.data(), QStringLiteral("4/0/0")));
    QCOMPARE(d.dialog.findChildren<NumberValidator *>().size(), 1);
    QCOMPARE(d.dialog.findChildren<IdentifierValidator *>().size(), 1);
}

void TestEditorItemEdit::ok_data()
{
    QTest::addColumn<QString>("path");
    // The null string means "leave the field as filled", while "" is a real empty text. ok() tells
    // them apart with isNull.
    QTest::addColumn<QString>("name");      // null: left as filled
    QTest::addColumn<QString>("value");     // null: left as filled
    QTest::addColumn<int>("mode");          // -1: left
    QTest::addColumn<int>("digits");        // -1: left
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<qulonglong>("id");
    QTest::addColumn<bool>("hasId");
    QTest::addColumn<QString>("invalid");   // field that gets the focus

    const QString left;
    const qulonglong allOnes = ~0ull;
    // When nothing is changed, OK closes without emitting apply, and the id columns go unchecked.
    QTest::newRow("unchanged tag") << "1" << left << left << -1 << -1 << true << false << 0xD001ull << true << "";
    QTest::newRow("unchanged tag without code") << "3" << left << left << -1 << -1 << true << false << 0ull << false
                                                << "";
    QTest::newRow("unchanged all-ones enum") << "2/0/3" << left << left << -1 << -1 << true << false << allOnes
                                             << true << "";
    QTest::newRow("unchanged octal text") << "5/0/0" << left << left << -1 << -1 << true << false << 8ull << true
                                          << "";
    QTest::newRow("unchanged comment enum") << "2/0/2" << left << left << -1 << -1 << true << false << 0ull << false
                                            << "";
    // Clearing the tag text drops the code, which is sent as hasId false and id 0.
    QTest::newRow("empty tag text") << "1" << left << "" << -1 << -1 << true << true << 0ull << false << "";
    // Tag text is read as hex, so "3001" becomes 0x3001.
    QTest::newRow("new tag code") << "1" << left << "3001" << -1 << -1 << true << true << 0x3001ull << true << "";
    // These entries are refused. The dialog stays open, sends nothing, and focuses the named
    // field.
    QTest::newRow("tag out of range") << "1" << left << "12345" << -1 << -1 << false << false << 0ull << false
                                      << "m_te_id";
    QTest::newRow("negative tag") << "1" << left << "-1" << -1 << -1 << false << false << 0ull << false
                                  << "m_te_id";
    // A negative enum value is sent as its 64-bit pattern, so -1 arrives with all bits set.
    QTest::newRow("enum minus one") << "2/0/1" << left << "-1" << -1 << -1 << true << true << allOnes << true << "";
    // A leading zero does not mean octal: "010" is ten. Octal needs the "0o" prefix.
    QTest::newRow("enum leading zero") << "2/0/1" << left << "010" << -1 << -1 << true << true << 10ull << true << "";
    QTest::newRow("enum hex") << "2/0/1" << left << "0x7FFFFFFF" << -1 << -1 << true << true << 0x7FFFFFFFull << true
                              << "";
    QTest::newRow("value for entry without one") << "2/0/2" << left << "7" << -1 << -1 << true << true << 7ull
                                                 << true << "";
    // Typing 0 for an entry without a value still counts as a change, and gives hasId true.
    QTest::newRow("value 0 for entry without one") << "2/0/2" << left << "0" << -1 << -1 << true << true << 0ull
                                                   << true << "";
    QTest::newRow("code 0x0000 for tag without one") << "3" << left << "0x0000" << -1 << -1 << true << true << 0ull
                                                     << true << "";
    QTest::newRow("octal text retyped") << "5/0/0" << left << "0o11" << -1 << -1 << false << false << 0ull << false
                                        << "m_le_id";
    QTest::newRow("negative bit") << "4/0/1" << left << "-1" << -1 << -1 << false << false << 0ull << false
                                  << "m_le_id";
    QTest::newRow("bad name") << "1" << "a b" << left << -1 << -1 << false << false << 0ull << false << "m_le_name";
    QTest::newRow("reserved name") << "1" << "Tag" << left << -1 << -1 << false << false << 0ull << false
                                   << "m_le_name";
    QTest::newRow("new name") << "1" << "Query" << left << -1 << -1 << true << true << 0xD001ull << true << "";
    // With the mode left at Default (0), changing the digits alone counts as no change, so nothing
    // is sent.
    QTest::newRow("digits ignored with default") << "1" << left << left << 0 << 5 << true << false << 0xD001ull
                                                 << true << "";
    // Hex (3) with 4 digits is sent as both mode and digits, and the value stays 1.
    QTest::newRow("hex with digits") << "2/0/1" << left << left << 3 << 4 << true << true << 1ull << true << "";
}

void TestEditorItemEdit::ok()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, value);
    QFETCH(int, mode);
    QFETCH(int, digits);
    QFETCH(bool, closes);
    QFETCH(bool, sent);
    QFETCH(qulonglong, id);
    QFETCH(bool, hasId);
    QFETCH(QString, invalid);
    Dialog d;
    const Item *item = entryAt(tree.data(), path);
    d.dialog.setData(item);
    // The dialog is shown and exposed so that focus and the tooltip can be checked after a
    // refusal.
    d.dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d.dialog));
    if (!name.isNull())
        d.field<QLineEdit>("m_le_name")->setText(name);
    if (!value.isNull()) {
        if (item->type == Tag)
            d.field<EditorTagEdit>("m_te_id")->setTag(value);
        else
            d.field<QLineEdit>("m_le_id")->setText(value);
    }
    if (mode >= 0)
        d.field<QComboBox>("m_cb_display_mode")->setCurrentIndex(mode);
    if (digits >= 0)
        d.field<QSpinBox>("m_sb_digits")->setValue(digits);
    d.button(QDialogButtonBox::Ok)->click();

    QCOMPARE(!d.dialog.isVisible(), closes);
    QCOMPARE(d.sent.count(), sent ? 1 : 0);
    if (sent) {
        QCOMPARE(d.sent.last().at(0).value<const Item *>(), item);
        const ItemData data = d.lastSent();
        QCOMPARE(qulonglong(data.id), id);
        QCOMPARE(data.hasId, hasId);
        QCOMPARE(data.type, item->type);
        QCOMPARE(data.comment, item->comment);
        if (!name.isNull())
            QCOMPARE(data.name, name);
        // Mode and digits are compared only when the row chose a mode other than Default.
        if (mode > 0) {
            QCOMPARE(data.displayMode.mode, mode);
            QCOMPARE(data.displayMode.digits, digits);
        }
    }
    if (!invalid.isEmpty()) {
        QWidget *focused = d.dialog.focusWidget();
        QVERIFY(focused);
        // The focus may land on a widget inside the named field, such as the tag edit's own
        // editor, so its parent's name also counts.
        QVERIFY2(focused->objectName() == invalid || focused->parentWidget()->objectName() == invalid,
                 qPrintable(focused->objectName()));
        QCOMPARE(QToolTip::text(), QStringLiteral("Invalid input"));
    }
}

// Apply sends, then Cancel gives way to Close, once.
void TestEditorItemEdit::applyReplacesCancelOnce()
{
    Dialog d;
    Item *entry = entryAt(tree.data(), QStringLiteral("2/0/1"));
    // Applied to the entry, as the editor window does.
    connect(&d.dialog, &EditorItemEditDialog::apply, this,
            [entry](const Item *, ItemData data) { static_cast<ItemData &>(*entry) = data; });
    d.dialog.setData(entry);
    d.dialog.show();
    // Nothing was changed yet, so Apply sends nothing and Cancel stays.
    d.button(QDialogButtonBox::Apply)->click();
    QCOMPARE(d.sent.count(), 0);
    QVERIFY(d.button(QDialogButtonBox::Cancel));

    d.field<QCheckBox>("m_ck_secure")->setChecked(true);
    d.button(QDialogButtonBox::Apply)->click();
    QCOMPARE(d.sent.count(), 1);
    QVERIFY(d.lastSent().secure);
    // After a real Apply, Cancel is replaced by Close and the dialog stays open.
    QVERIFY(!d.button(QDialogButtonBox::Cancel));
    QVERIFY(d.button(QDialogButtonBox::Close));
    QVERIFY(d.dialog.isVisible());

    QVERIFY(entry->secure);

    // Nothing has changed since that Apply, so nothing is sent. The box still holds three buttons,
    // so Close was added only once.
    d.button(QDialogButtonBox::Apply)->click();
    QCOMPARE(d.sent.count(), 1);
    QCOMPARE(d.buttons()->buttons().size(), 3);
    // OK with nothing new closes the dialog as accepted, without sending.
    d.button(QDialogButtonBox::Ok)->click();
    QVERIFY(!d.dialog.isVisible());
    QCOMPARE(d.sent.count(), 1);
    QCOMPARE(d.dialog.result(), int(QDialog::Accepted));
}

void TestEditorItemEdit::unknownDisplayMode()
{
    Item item;
    item.type = Enum;
    item.name = QStringLiteral("odd");
    item.id = 3;
    item.hasId = true;
    // Mode 9 lies outside the combo's 0 to 5, and 30 digits is above the box's maximum of 20.
    item.ItemData::displayMode.mode = 9;
    item.ItemData::displayMode.digits = 30;
    Dialog d;
    d.dialog.setData(&item);
    // The unknown mode falls back to index 0, and the digits box shows its maximum of 20.
    QCOMPARE(d.field<QComboBox>("m_cb_display_mode")->currentIndex(), 0);
    QCOMPARE(d.field<QSpinBox>("m_sb_digits")->value(), 20);
    // Choosing a mode keeps the entry's wider digits when the box is left alone.
    d.field<QComboBox>("m_cb_display_mode")->setCurrentIndex(3);
    d.button(QDialogButtonBox::Ok)->click();
    QCOMPARE(d.sent.count(), 1);
    QCOMPARE(d.lastSent().displayMode.mode, 3);
    // Because the digits box was left alone, the entry's 30 is sent, not the 20 the box showed.
    QCOMPARE(d.lastSent().displayMode.digits, 30);
}

// QTEST_MAIN supplies main(). The .moc include covers the Q_OBJECT class declared in this file.
QTEST_MAIN(TestEditorItemEdit)
#include "tst_editor_itemedit.moc"
