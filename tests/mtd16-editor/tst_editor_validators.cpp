// The in-place editors of the definition tree: the three validators, the
// tag type chooser, and the delegate that makes, fills and commits them.
#include "editor-test.h"

#include "mtd16-editor-delegate.h"
#include "mtd16-editor-model.h"
#include "mtd16-editor-tagedit.h"
#include "mtd16-editor-validators.h"

#include <QLineEdit>
#include <QPainter>
#include <QTreeView>
#include <QUndoStack>
#include <QtTest>

using namespace MTD16;
using namespace EditorTest;

namespace {

// Runs a validator on the input and returns its state and last message.
template <class Validator>
QPair<QValidator::State, QString> judge(const Validator &validator, QString input)
{
    // The spy is connected before validate() runs, so any message emitted while judging is caught.
    // The input is taken by value because validate() may change the string it is given. pos is
    // only a cursor to pass in.
    QSignalSpy spy(&validator, &Validator::message);
    int pos = 0;
    const QValidator::State state = validator.validate(input, pos);
    return { state, spy.isEmpty() ? QStringLiteral("<none>") : spy.last().at(0).toString() };
}

// A window with the slot that the delegate sends validator messages to.
class MessageWindow : public QWidget
{
    Q_OBJECT

public:
    // Every text the slot receives is added here in order, so a test can check whether any message
    // arrived and what the last one was.
    QStringList messages;

public slots:
    // delegateEditors creates the editor under a child widget of this window. Text showing up here
    // proves that a validator's message travelled from the editor to this slot.
    void popupMessage(const QString &text) { messages << text; }
};

} // namespace

// Each slot with a _data companion runs once per row of its table, with a fresh Fixture each time.
class TestEditorValidators : public QObject
{
    Q_OBJECT

private slots:
    void tagValidator_data();
    void tagValidator();
    void identifierValidator_data();
    void identifierValidator();
    void numberValidator_data();
    void numberValidator();
    void commentValidator_data();
    void commentValidator();
    void tagModel();
    void tagEdit_data();
    void tagEdit();
    void tagEditTyped();
    void delegateEditors_data();
    void delegateEditors();
    void delegateCommits();
    void selectedFaultyCellPaintsSelected();
};

void TestEditorValidators::tagValidator_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message");

    // The states are stored as int because the column is int; the test casts the result to int
    // before comparing.
    const int I = QValidator::Invalid, M = QValidator::Intermediate, A = QValidator::Acceptable;
    QTest::newRow("empty") << "" << A << "";
    // These rows fix the limits. 65 characters is refused outright, but eleven digits is only
    // Intermediate. Leading zeros count toward the ten digits, so "0000001234" passes and
    // "00000001234" does not.
    QTest::newRow("65 characters") << QString(65, QLatin1Char('1')) << I << "Input too long";
    QTest::newRow("not hex") << "0xG1" << I << "Non numeric input";
    QTest::newRow("minus") << "-1" << I << "Non numeric input";
    QTest::newRow("eleven digits") << "00000001234" << M << "Input too long";
    QTest::newRow("ten digits") << "0000001234" << A << "";
    QTest::newRow("prefix only") << "0x" << M << "";
    QTest::newRow("x inside") << "1x2" << M << "Not a hexadecimal number";
    QTest::newRow("two prefixes") << "0x0x12" << M << "Not a hexadecimal number";
    // "0XFFFF" is accepted, so five hex digits go past the range. 0x12345 is 74565, which is above
    // 0xFFFF (65535).
    QTest::newRow("out of range") << "12345" << M << "Tag code out of range";
    // A clash only warns. The state stays Acceptable, and the message explains why.
    QTest::newRow("sibling's code") << "0x1002" << A << "Tag code already exists";
    QTest::newRow("own code") << "D001" << A << "";
    QTest::newRow("upper prefix") << "0XFFFF" << A << "";
}

void TestEditorValidators::tagValidator()
{
    QFETCH(QString, input);
    QFETCH(int, state);
    QFETCH(QString, message);
    Fixture f;
    // The validator belongs to entry "1", whose own code is 0xD001. That is why "D001" below
    // raises no clash.
    const TagValidator validator(f.item(QStringLiteral("1")));
    const auto result = judge(validator, input);
    QCOMPARE(int(result.first), state);
    QCOMPARE(result.second, message);
    // Without an entry there is nothing to clash with.
    const TagValidator alone(nullptr);
    if (message == QLatin1String("Tag code already exists"))
        QCOMPARE(judge(alone, input).second, QString());
}

void TestEditorValidators::identifierValidator_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message");

    const int I = QValidator::Invalid, M = QValidator::Intermediate, A = QValidator::Acceptable;
    QTest::newRow("empty") << "" << A << "";
    // The two rows place the name limit at exactly 1024 characters.
    QTest::newRow("1025 characters") << QString(1025, QLatin1Char('a')) << I << "Input too long";
    QTest::newRow("1024 characters") << QString(1024, QLatin1Char('a')) << A << "";
    QTest::newRow("digit first") << "9abc" << M << "Identifier must not start with a digit";
    QTest::newRow("dash") << "a-b" << M << "Only a-z, A-Z, 0-9 and _ allowed in identifier";
    QTest::newRow("blank") << "a b" << M << "Only a-z, A-Z, 0-9 and _ allowed in identifier";
    // A non-ASCII letter makes the name Intermediate, not Invalid, so it can still be typed and
    // then corrected.
    QTest::newRow("accent") << QString::fromUtf8("caf\xc3\xa9") << M
                            << "Only a-z, A-Z, 0-9 and _ allowed in identifier";
    QTest::newRow("reserved") << "Tag" << M << "The name \"Tag\" is reserved.";
    // A sibling's name only warns, just as a sibling's code does.
    QTest::newRow("sibling's name") << "Mode" << A << "Identifier already exists";
    QTest::newRow("own name") << "GetStatus" << A << "";
    QTest::newRow("underscores") << "_x_9" << A << "";
}

void TestEditorValidators::identifierValidator()
{
    QFETCH(QString, input);
    QFETCH(int, state);
    QFETCH(QString, message);
    Fixture f;
    const IdentifierValidator validator(f.item(QStringLiteral("1")));
    const auto result = judge(validator, input);
    QCOMPARE(int(result.first), state);
    QCOMPARE(result.second, message);
    // What the validator accepts, the model takes as a name.
    if (state == QValidator::Acceptable && !input.isEmpty())
        QVERIFY(f.model.setData(f("1"), input));
}

void TestEditorValidators::numberValidator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("message");

    const int M = QValidator::Intermediate, A = QValidator::Acceptable;
    QTest::newRow("empty") << "2/0/1" << "" << A << "";
    // Rows under 2/0/1 are checked against an enum value with bottom INT_MIN. Rows under 4/0/0 are
    // checked against a bit number with bottom 0.
    QTest::newRow("enum -1") << "2/0/1" << "-1" << A << "";
    QTest::newRow("enum minimum") << "2/0/1" << "-2147483648" << A << "";
    // 2147483648 is INT_MAX + 1. Past the top bound, the reported text is "Non numeric input", not
    // a range message.
    QTest::newRow("enum too big") << "2/0/1" << "2147483648" << M << "Non numeric input";
    QTest::newRow("hex") << "2/0/1" << "0x10" << A << "";
    // A leading zero is read as octal. "00" is 0 and clashes with the sibling 0. "010" is 8 and
    // clashes with nothing. "08" is not a valid octal number.
    QTest::newRow("octal clash") << "2/0/1" << "00" << A << "This number already exists";
    QTest::newRow("octal") << "2/0/1" << "010" << A << "";
    QTest::newRow("bad octal") << "2/0/1" << "08" << M << "Non numeric input";
    QTest::newRow("binary prefix") << "2/0/1" << "0b1" << M << "Non numeric input";
    QTest::newRow("letters") << "2/0/1" << "abc" << M << "Non numeric input";
    QTest::newRow("sign only") << "2/0/1" << "-" << M << "Non numeric input";
    QTest::newRow("sibling's value") << "2/0/1" << "0" << A << "This number already exists";
    QTest::newRow("own value") << "2/0/1" << "1" << A << "";
    QTest::newRow("bit -1") << "4/0/0" << "-1" << M << "Number out of range";
    QTest::newRow("bit sibling") << "4/0/0" << "9" << A << "This number already exists";
    // The clash is checked by value, not by text, so "0x9" clashes with the sibling's 9.
    QTest::newRow("bit hex sibling") << "4/0/0" << "0x9" << A << "This number already exists";
}

void TestEditorValidators::numberValidator()
{
    QFETCH(QString, path);
    QFETCH(QString, input);
    QFETCH(int, state);
    QFETCH(QString, message);
    Fixture f;
    const Item *item = f.item(path);
    // These bounds match the bottom column of delegateEditors_data: 0 for a bit number and INT_MIN
    // for an enum value. That is why "bit -1" is out of range while "enum -1" is accepted.
    const int bottom = item->type == Bit ? 0 : std::numeric_limits<int>::min();
    const NumberValidator validator(item, bottom, std::numeric_limits<int>::max());
    const auto result = judge(validator, input);
    QCOMPARE(int(result.first), state);
    QCOMPARE(result.second, message);
}

void TestEditorValidators::commentValidator_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("state");

    const int I = QValidator::Invalid, A = QValidator::Acceptable;
    QTest::newRow("empty") << "" << A;
    QTest::newRow("text") << "Asks for the state" << A;
    // Tab, line feed and carriage return are accepted. Other control characters, such as U+0001
    // and ESC, are refused.
    QTest::newRow("tab, line feed, return") << "a\tb\nc\rd" << A;
    // A surrogate pair is valid only as a whole, high then low. A lone surrogate or a reversed
    // pair is Invalid. The noncharacters U+FFFE and U+FFFF are refused, while U+FFFD is accepted.
    QTest::newRow("surrogate pair") << QString::fromUtf8("clef \xf0\x9d\x84\x9e") << A;
    QTest::newRow("U+FFFD") << QString(QChar(0xFFFD)) << A;
    QTest::newRow("control character") << QString("a") + QChar(1) << I;
    QTest::newRow("escape") << QString("\x1b[0m") << I;
    QTest::newRow("U+FFFE") << QString(QChar(0xFFFE)) << I;
    QTest::newRow("U+FFFF") << QString(QChar(0xFFFF)) << I;
    QTest::newRow("high surrogate at the end") << QString("a") + QChar(0xD834) << I;
    QTest::newRow("low surrogate alone") << QString(QChar(0xDD1E)) + "a" << I;
    QTest::newRow("surrogates reversed") << QString(QChar(0xDD1E)) + QChar(0xD834) << I;
}

// Text that a definitions file can carry, and nothing else; what it lets
// through the model takes as a comment.
void TestEditorValidators::commentValidator()
{
    QFETCH(QString, input);
    QFETCH(int, state);
    Fixture f;
    const CommentValidator validator;
    const auto result = judge(validator, input);
    QCOMPARE(int(result.first), state);
    QCOMPARE(result.second.isEmpty(), state == QValidator::Acceptable);
    // The model's setData on the comment column must succeed exactly when the validator accepts.
    // This shows the model applies the same rule itself.
    if (!input.isEmpty())
        QCOMPARE(f.model.setData(f("1", 2), input), state == QValidator::Acceptable);
}

void TestEditorValidators::tagModel()
{
    EditorTagModel model;
    // The test asks for display text at row positions up to 15, even though rowCount is 13. It
    // finds text up to row 15 and none at row 16.
    QCOMPARE(model.rowCount(), 13);
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(model.index(8, 0).data().toString(), QStringLiteral("80 - Point"));
    QCOMPARE(model.index(11, 0).data().toString(), QStringLiteral("9 - Network address"));
    QCOMPARE(model.index(15, 0).data().toString(), QStringLiteral("F - Message"));
    QVERIFY(!model.index(16, 0).data().isValid());
    QVERIFY(!model.index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    // A code set through row 3 is read back through row 14, so setData stores the code for the
    // whole model rather than in that row. Setting through DisplayRole is refused.
    QVERIFY(model.setData(model.index(3, 0), QStringLiteral("0x12")));
    QCOMPARE(model.index(14, 0).data(Qt::EditRole).toString(), QStringLiteral("0x12"));
    QVERIFY(!model.setData(model.index(3, 0), QStringLiteral("x"), Qt::DisplayRole));
    // Rows can be chosen but not edited in place.
    QCOMPARE(model.flags(model.index(2, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

void TestEditorValidators::tagEdit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("picks");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("tag");

    // Typing "3000" selects row 3, so the code's top hex digit chooses the row. A code of at most
    // three digits, such as "3", has top digit 0 and lands on row 0.
    QTest::newRow("3") << "3" << QList<int>() << 0 << "0x3";
    QTest::newRow("3000") << "3000" << QList<int>() << 3 << "0x3000";
    // The "80 - Point" row sits at 8, and 0x8123 selects row 9. So for codes starting with 8, the
    // second digit also takes part in choosing the row.
    QTest::newRow("8123") << "8123" << QList<int>() << 9 << "0x8123";
    QTest::newRow("request") << "D001" << QList<int>() << 13 << "0xD001";
    QTest::newRow("no row") << "A123" << QList<int>() << -1 << "0xA123";
    QTest::newRow("upper prefix") << "0X12" << QList<int>() << 0 << "0X12";
    QTest::newRow("empty") << "" << QList<int>() << 0 << "";
    // Picking a row rewrites only the type bits. With 0x1234, row 3 replaces the top digit, giving
    // 0x3234. Row 8 replaces the whole top byte with 80, giving 0x8034. The low byte 34 is kept in
    // both cases.
    QTest::newRow("pick string") << "0x1234" << QList<int>{3} << 3 << "0x3234";
    QTest::newRow("pick point") << "0x1234" << QList<int>{8} << 8 << "0x8034";
    QTest::newRow("list then size") << "0x8123" << QList<int>{12, 10} << 10 << "0x8223";
    // When the text is not a code, picking a row starts from zero, so row 2 yields 0x2000.
    QTest::newRow("pick without code") << "zz" << QList<int>{2} << 2 << "0x2000";
}

// Typing a code selects its type; picking a type rewrites the type bits.
void TestEditorValidators::tagEdit()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, picks);
    QFETCH(int, row);
    QFETCH(QString, tag);
    EditorTagEdit edit;
    // All 13 rows show at once, and typed text is never added as a new row.
    QCOMPARE(edit.maxVisibleItems(), 13);
    QVERIFY(edit.isEditable());
    QCOMPARE(edit.insertPolicy(), QComboBox::NoInsert);
    edit.setTag(text);
    for (int pick : picks)
        edit.setCurrentIndex(pick);
    QCOMPARE(edit.currentIndex(), row);
    QCOMPARE(edit.tag(), tag);
    QCOMPARE(edit.count(), 13);
}

// Keys typed into the box, with the validator of an entry.
void TestEditorValidators::tagEditTyped()
{
    Fixture f;
    EditorTagEdit edit;
    edit.setItem(f.item(QStringLiteral("1")));
    edit.setItem(f.item(QStringLiteral("1")));   // replaces the validator
    // The validator is a child of the box. Exactly one must remain after the second setItem.
    QCOMPARE(edit.findChildren<TagValidator *>().size(), 1);
    QSignalSpy messages(&edit, &EditorTagEdit::message);
    // After "1", the "0x" is accepted only as Intermediate (see "x inside"), so the final text is
    // not acceptable.
    QTest::keyClicks(edit.lineEdit(), QStringLiteral("1g0x02"));   // "g" is refused
    QCOMPARE(edit.currentText(), QStringLiteral("10x02"));
    QVERIFY(!edit.hasAcceptableInput());
    edit.lineEdit()->clear();
    // A type without a row leaves no row current, and the typed text in place.
    QTest::keyClicks(edit.lineEdit(), QStringLiteral("A12"));
    // "A12" is read as 0x0A12, whose top digit 0 picks row 0. The fourth digit makes it 0xA123,
    // type A, which has no row.
    QCOMPARE(edit.currentIndex(), 0);
    QTest::keyClicks(edit.lineEdit(), QStringLiteral("3"));
    QCOMPARE(edit.currentIndex(), -1);
    QCOMPARE(edit.currentText(), QStringLiteral("A123"));
    // Backspace brings it back to "A12". "F" typed at the start gives 0xFA12, and type F is row
    // 15.
    QTest::keyClick(edit.lineEdit(), Qt::Key_Backspace);
    QTest::keyClick(edit.lineEdit(), Qt::Key_Home);
    QTest::keyClicks(edit.lineEdit(), QStringLiteral("F"));
    QCOMPARE(edit.currentText(), QStringLiteral("FA12"));
    QCOMPARE(edit.currentIndex(), 15);
    // The sibling's code is accepted but warns, as in tagValidator.
    edit.setTag(QStringLiteral("0x1002"));
    QVERIFY(edit.hasAcceptableInput());
    QCOMPARE(edit.currentIndex(), 1);
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Tag code already exists"));
}

void TestEditorValidators::delegateEditors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("editor");     // class name, empty for none
    QTest::addColumn<QString>("validator");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<QString>("value");      // the editor's text after setEditorData

    // This placeholder bottom is only read when the editor's validator is a QIntValidator.
    const int none = 0;
    QTest::newRow("tag name") << "1" << 0 << "QLineEdit" << "MTD16::IdentifierValidator" << none << "GetStatus";
    QTest::newRow("tag code") << "1" << 1 << "MTD16::EditorTagEdit" << "MTD16::TagValidator" << none << "0xD001";
    QTest::newRow("tag comment") << "1" << 2 << "QLineEdit" << "MTD16::CommentValidator" << none
                                 << "Asks for the state";
    QTest::newRow("blank tag code") << "3" << 1 << "MTD16::EditorTagEdit" << "MTD16::TagValidator" << none << "";
    QTest::newRow("enum name") << "2/0/1" << 0 << "QLineEdit" << "MTD16::IdentifierValidator" << none << "On";
    QTest::newRow("enum value") << "2/0/1" << 1 << "QLineEdit" << "MTD16::NumberValidator"
                                << std::numeric_limits<int>::min() << "1";
    // A bit number is shown in hex with four digits, while an enum value is shown in decimal.
    QTest::newRow("bit number") << "4/0/1" << 1 << "QLineEdit" << "MTD16::NumberValidator" << 0 << "0x0009";
    QTest::newRow("bit comment") << "4/0/1" << 2 << "QLineEdit" << "MTD16::CommentValidator" << none << "";
    // Neither the list's name nor its comment gets an editor.
    QTest::newRow("list") << "2/0" << 0 << "" << "" << none << "";
    QTest::newRow("list comment") << "2/0" << 2 << "" << "" << none << "";
}

void TestEditorValidators::delegateEditors()
{
    QFETCH(QString, path);
    QFETCH(int, column);
    QFETCH(QString, editor);
    QFETCH(QString, validator);
    QFETCH(int, bottom);
    QFETCH(QString, value);
    Fixture f;
    MessageWindow window;
    QWidget *viewport = new QWidget(&window);
    EditorDelegate delegate;
    const QModelIndex index = f(path, column);
    // widget is declared after window, so it is destroyed first. It is deleted before window tears
    // down its children.
    QScopedPointer<QWidget> widget(delegate.createEditor(viewport, QStyleOptionViewItem(), index));
    if (editor.isEmpty()) {
        QVERIFY(!widget);
        return;
    }
    QVERIFY(widget);
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), editor);
    QLineEdit *line = qobject_cast<QLineEdit *>(widget.data());
    if (!line)
        line = qobject_cast<QComboBox *>(widget.data())->lineEdit();
    QCOMPARE(line->font().family(), index.data(Qt::FontRole).value<QFont>().family());
    const QValidator *v = line->validator();
    QCOMPARE(v ? QString::fromLatin1(v->metaObject()->className()) : QString(), validator);
    // A NumberValidator is a QIntValidator, so only these rows have their bounds checked.
    if (const QIntValidator *number = qobject_cast<const QIntValidator *>(v)) {
        QCOMPARE(number->bottom(), bottom);
        QCOMPARE(number->top(), std::numeric_limits<int>::max());
    }
    delegate.setEditorData(widget.data(), index);
    QCOMPARE(line->text(), value);
    // Validator messages reach the window.
    if (v) {
        // The message must have reached the window by the time setText returns.
        line->setText(QStringLiteral("-"));
        QVERIFY(!window.messages.isEmpty());
    }
}

void TestEditorValidators::delegateCommits()
{
    Fixture f;
    QWidget parent;
    EditorDelegate delegate;
    const QModelIndex code = f("1", 1);
    QScopedPointer<QWidget> widget(delegate.createEditor(&parent, QStyleOptionViewItem(), code));
    EditorTagEdit *edit = qobject_cast<EditorTagEdit *>(widget.data());
    QVERIFY(edit);
    delegate.setEditorData(edit, code);
    // An Intermediate code committed anyway is refused by the model.
    edit->setTag(QStringLiteral("12345"));
    QVERIFY(!edit->hasAcceptableInput());
    delegate.setModelData(edit, &f.model, code);
    QCOMPARE(code.data(Qt::EditRole).toString(), QStringLiteral("0xD001"));
    QCOMPARE(f.stack.count(), 0);
    edit->setTag(QStringLiteral("3001"));
    delegate.setModelData(edit, &f.model, code);
    QCOMPARE(code.data(Qt::EditRole).toString(), QStringLiteral("0x3001"));
    // A cleared field removes the code.
    edit->setTag(QString());
    delegate.setModelData(edit, &f.model, code);
    QVERIFY(!code.data(Qt::EditRole).isValid());
    QCOMPARE(f.stack.text(f.stack.count() - 1), QStringLiteral("Remove tag code"));

    // A line edit commits its text; an octal number is read as the model reads it.
    const QModelIndex value = f("2/0/1", 1);
    QScopedPointer<QWidget> line(delegate.createEditor(&parent, QStyleOptionViewItem(), value));
    qobject_cast<QLineEdit *>(line.data())->setText(QStringLiteral("010"));
    delegate.setModelData(line.data(), &f.model, value);
    // The delegate passes the text on as it is. The value then reads back as the model parses it,
    // which here is "10".
    QCOMPARE(value.data(Qt::EditRole).toString(), QStringLiteral("10"));
}

// A cell that the model marks red shows the selection colour once selected.
void TestEditorValidators::selectedFaultyCellPaintsSelected()
{
    Fixture f;
    // Clearing entry 1's code makes the model return a background for that cell.
    QVERIFY(f.model.setData(f("1", 1), QString()));   // a name without code: marked
    QTreeView view;
    view.setModel(&f.model);
    EditorDelegate delegate;
    const QModelIndex cell = f("1", 2 - 1);
    QVERIFY(f.model.data(cell, Qt::BackgroundRole).isValid());

    const auto render = [&](bool selected) {
        QStyleOptionViewItem option;
        option.initFrom(&view);
        option.rect = QRect(0, 0, 80, 20);
        // A pure blue highlight makes the selected paint easy to count.
        option.palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
        option.state = QStyle::State_Enabled | QStyle::State_Active;
        if (selected)
            option.state |= QStyle::State_Selected;
        // The image is 80 by 20, which is 1600 pixels. More than 1000 of one colour means most of
        // the cell.
        QImage image(80, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        delegate.paint(&painter, option, cell);
        return image;
    };
    // The alpha byte is masked off, so only RGB is compared.
    const auto count = [](const QImage &image, QRgb colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
        return n;
    };
    const QImage plain = render(false);
    const QImage selected = render(true);
    // The unselected cell is mostly the model's red (192, 0, 0). Once selected, no red is left and
    // blue fills it.
    QVERIFY(count(plain, qRgb(192, 0, 0)) > 1000);
    QCOMPARE(count(selected, qRgb(192, 0, 0)), 0);
    QVERIFY(count(selected, qRgb(0, 0, 255)) > 1000);
}

// Both MessageWindow and the test class are Q_OBJECT classes in this .cpp, so moc output for this
// file is included here.
QTEST_MAIN(TestEditorValidators)
#include "tst_editor_validators.moc"
