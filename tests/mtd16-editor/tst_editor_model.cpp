// The editor model: how it shows a definition tree, which cells it marks,
// which edits it takes, and where inserted entries go.
#include "fixedfont.h"
#include "editor-test.h"

#include "mtd16-editor-model.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QUndoStack>
#include <QtTest>

using namespace MTD16;
using namespace EditorTest;

// Declares QVariant as a metatype so that data_data can name it in QTest::addColumn<QVariant> for
// its expected column.
Q_DECLARE_METATYPE(QVariant)

namespace {

// Renders an icon at 16x16 and converts it to ARGB32, so two icons compare pixel by pixel whatever
// format their pixmaps came in; a missing icon yields a null image.
QImage iconImage(const QVariant &value)
{
    return value.value<QIcon>().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Three top-level tags: A (row 0) with an enums list of two entries, B (row 1) with a bits list of
// one entry, and C (row 2) with no list. So "0/0" is A's enums, "1/0" is B's bits, "2" is C, and
// the top level has three rows.
const QByteArray placementXml = QByteArrayLiteral(
    "<mtd16>"
    "<tag name=\"A\" id=\"0x1001\"><enums><enum name=\"a0\" id=\"0\"/><enum name=\"a1\" id=\"1\"/></enums></tag>"
    "<tag name=\"B\" id=\"0x1002\"><bits><bit name=\"b0\" id=\"0\"/></bits></tag>"
    "<tag name=\"C\" id=\"0x1003\"/>"
    "</mtd16>");

} // namespace

// Each private slot is one test, and each one with a _data twin is run once per row that the twin
// adds.
class TestEditorModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void consistentWhileEdited();
    void data_data();
    void data();
    void headerAndFlags();
    void highlight_data();
    void highlight();
    void setData_data();
    void setData();
    void setItemData();
    void insertRow_data();
    void insertRow();
    void insertList();
    void removeRow();
    void withoutTree();
};

void TestEditorModel::initTestCase()
{
    // Registers the type declared above at run time, as QTest needs for its QVariant columns.
    qRegisterMetaType<QVariant>();
}

// The model stays consistent for views while a real file is edited,
// undone and redone in every way the model offers.
void TestEditorModel::consistentWhileEdited()
{
    // The paths in the edits below refer to the rows of this demo file, so they hold only for its
    // layout.
    QFile file(QStringLiteral(VZ_SOURCE_DIR "/examples/demo/demo.mtdef"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    Fixture f(file.readAll());
    // With QtTest reporting, the tester checks every row, index and change signal during all the
    // edits below and fails this test on the first inconsistency.
    QAbstractItemModelTester tester(&f.model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    QVERIFY(f.model.setData(f("0", 0), QStringLiteral("Query")));
    QVERIFY(f.model.setData(f("0", 1), QStringLiteral("0xD0FF")));
    QVERIFY(f.model.setData(f("2/0/1", 2), QStringLiteral("running")));
    QVERIFY(f.model.insertRow(1, QModelIndex()));
    QVERIFY(f.model.insertRow(0, f("3/0")));
    QVERIFY(f.model.insertList(f("5"), Enums).isValid());
    QVERIFY(f.model.removeRow(0, f("2/0")));
    // The caller owns the mime data that cut returns, and the scoped pointer deletes it; the same
    // data is pasted twice, once at the top level and once deep inside a list.
    QScopedPointer<QMimeData> mime(f.model.cut(f("4")));
    QVERIFY(mime);
    QVERIFY(f.model.paste(f("0"), mime.data()).isValid());
    QVERIFY(f.model.paste(f("2/0/0"), mime.data()).isValid());
    f.model.undoableClear(f("1"));
    QCOMPARE(f.model.rowCount(), 0);

    // The eleven edit calls above (three setData, two insertRow, one insertList, one removeRow,
    // one cut, two paste, one undoableClear) make at least eleven steps; a call may push more than
    // one, hence ">=".
    const int steps = f.stack.count();
    QVERIFY(steps >= 11);
    for (int i = 0; i < steps; ++i)
        f.stack.undo();
    // After every step is undone, the first tag has its name back, the one the setData at the top
    // replaced with "Query".
    QCOMPARE(f.model.data(f("0", 0)).toString(), QStringLiteral("GetStatus"));
    for (int i = 0; i < steps; ++i)
        f.stack.redo();
    QCOMPARE(f.model.rowCount(), 0);
    // The stack is left in the middle of its history, and setTags must still empty it, since the
    // new tree has nothing the old steps refer to.
    f.stack.setIndex(3);
    f.model.setTags(EditorTest::parseTree(EditorTest::sampleXml()));
    QCOMPARE(f.stack.count(), 0);
}

// Column 0 holds the name, 1 the code and 2 the comment; an invalid expected value means the model
// must return nothing for that role.
void TestEditorModel::data_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    // Short names for the three roles used in most rows.
    const int D = Qt::DisplayRole, E = Qt::EditRole, T = Qt::ToolTipRole;
    const QVariant none;
    // A tag with code and comment.
    QTest::newRow("tag name") << "1" << 0 << D << QVariant("GetStatus");
    QTest::newRow("tag code") << "1" << 1 << D << QVariant("0xD001");
    QTest::newRow("tag comment") << "1" << 2 << D << QVariant("Asks for the state");
    QTest::newRow("tag edit code") << "1" << 1 << E << QVariant("0xD001");
    // The tooltip of a tag's name and code columns is its data type; the comment column has none.
    QTest::newRow("tag tip name") << "1" << 0 << T << QVariant("Request");
    QTest::newRow("tag tip code") << "1" << 1 << T << QVariant("Request");
    QTest::newRow("tag tip comment") << "1" << 2 << T << none;
    // A missing comment shows as one space but edits as an empty string, so a cell is never blank
    // on screen while its editor still starts empty.
    QTest::newRow("tag no comment") << "4" << 2 << D << QVariant(" ");
    QTest::newRow("tag no comment edit") << "4" << 2 << E << QVariant("");
    QTest::newRow("bit array tip") << "4" << 0 << T << QVariant("BitArray");
    QTest::newRow("other role") << "1" << 0 << int(Qt::WhatsThisRole) << none;
    // Lists.
    QTest::newRow("enums") << "2/0" << 0 << D << QVariant("Enums");
    // A list row has a name and possibly a comment, but no code and no edit value.
    QTest::newRow("enums code") << "2/0" << 1 << D << none;
    QTest::newRow("enums comment") << "2/0" << 2 << D << QVariant("modes");
    QTest::newRow("enums edit") << "2/0" << 0 << E << none;
    QTest::newRow("bits") << "4/0" << 0 << D << QVariant("Bits");
    QTest::newRow("bits comment") << "4/0" << 2 << D << QVariant(" ");
    QTest::newRow("bits tip") << "4/0" << 0 << T << none;
    // Enums and bits, with the display modes of their lists.
    QTest::newRow("enum code") << "2/0/1" << 1 << D << QVariant("  1");
    QTest::newRow("enum edit code") << "2/0/1" << 1 << E << QVariant("1");
    // An entry whose code is all ones shows as "-1".
    QTest::newRow("enum all ones") << "2/0/3" << 1 << D << QVariant("  -1");
    QTest::newRow("bit hex") << "4/0/1" << 1 << D << QVariant("  0x0009");
    QTest::newRow("bit edit hex") << "4/0/1" << 1 << E << QVariant("0x0009");
    QTest::newRow("enum octal") << "5/0/0" << 1 << D << QVariant("  0o10");
    QTest::newRow("enum tip") << "2/0/1" << 0 << T << none;
    // Comment and blank entries.
    QTest::newRow("comment name") << "0" << 0 << D << QVariant(" ");
    QTest::newRow("comment code") << "0" << 1 << D << QVariant("      ");
    QTest::newRow("comment text") << "0" << 2 << D << QVariant(" Status messages ");
    QTest::newRow("comment edit code") << "0" << 1 << E << none;
    // A comment inside an enums list shows one space in the code column.
    QTest::newRow("enum comment code") << "2/0/2" << 1 << D << QVariant(" ");
    QTest::newRow("blank name") << "3" << 0 << D << QVariant(" ");
    QTest::newRow("blank code") << "3" << 1 << D << QVariant("      ");
    QTest::newRow("blank edit name") << "3" << 0 << E << QVariant("");
}

void TestEditorModel::data()
{
    QFETCH(QString, path);
    QFETCH(int, column);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    // The default fixture is built from the sample definitions.
    Fixture f;
    const QVariant value = f.model.data(f(path, column), role);
    // Validity is compared first, and the text only where a value is expected, so the "none" rows
    // check that nothing is returned.
    QCOMPARE(value.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(value.toString(), expected.toString());
}

void TestEditorModel::headerAndFlags()
{
    Fixture f(EditorTest::sampleXml() + QByteArray());
    QCOMPARE(f.model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    QCOMPARE(f.model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Tag"));
    QCOMPARE(f.model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Comment"));
    QVERIFY(!f.model.headerData(3, Qt::Horizontal).isValid());
    // Vertical headers count from one: row 4 is labelled "5".
    QCOMPARE(f.model.headerData(4, Qt::Vertical).toString(), QStringLiteral("5"));
    QVERIFY(!f.model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // Entries can be edited, dragged and dropped on; a list row further down can only be selected
    // and take drops, and the invalid root has no flags.
    const Qt::ItemFlags entry = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
        | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled;
    QCOMPARE(f.model.flags(f("2/0/1", 1)), entry);
    QCOMPARE(f.model.flags(f("0", 2)), entry);
    QCOMPARE(f.model.flags(f("2/0", 0)), Qt::ItemIsSelectable | Qt::ItemIsDropEnabled | Qt::ItemIsEnabled);
    QCOMPARE(f.model.flags(QModelIndex()), Qt::NoItemFlags);
    QCOMPARE(f.model.columnCount(f("2")), 3);
    // Only column-0 indices have children, so a column-1 index has no rows.
    QCOMPARE(f.model.rowCount(f("2", 1)), 0);

    // Icons: the data type of a tag, the kind of other entries.
    const auto icon = [](const char *name) { return iconImage(QIcon(QLatin1String(name))); };
    const auto shown = [&f](const QString &path) { return iconImage(f.model.data(f(path), Qt::DecorationRole)); };
    // Guards the comparisons below: were the resource missing, null images would compare equal and
    // prove nothing.
    QVERIFY(!icon(":/icons/i16_question.png").isNull());
    QCOMPARE(shown("1"), icon(":/icons/i16_question.png"));
    QCOMPARE(shown("2"), icon(":/icons/i16_int.png"));
    QCOMPARE(shown("4"), icon(":/icons/i16_list_bullets.png"));
    QCOMPARE(shown("0"), icon(":/icons/i16_empty.png"));
    QCOMPARE(shown("2/0"), icon(":/icons/i16_folder.png"));
    QCOMPARE(shown("2/0/1"), icon(":/icons/i16_list.png"));
    QCOMPARE(shown("2/0/2"), icon(":/icons/i16_empty.png"));
    QCOMPARE(shown("4/0/0"), icon(":/icons/i16_tiny_bullet.png"));
    // Icons appear only in column 0.
    QVERIFY(!f.model.data(f("1", 1), Qt::DecorationRole).isValid());
    // A tag's icon and tooltip follow its code: 0xA001 gives the empty icon and no tooltip, while
    // 0x8201 gives the size icon and the tip "Size".
    QVERIFY(f.model.setData(f("1", 1), QStringLiteral("0xA001")));
    QCOMPARE(shown("1"), icon(":/icons/i16_empty.png"));
    QVERIFY(!f.model.data(f("1", 0), Qt::ToolTipRole).isValid());
    QVERIFY(f.model.setData(f("1", 1), QStringLiteral("0x8201")));
    QCOMPARE(shown("1"), icon(":/icons/i16_size.png"));
    QCOMPARE(f.model.data(f("1", 1), Qt::ToolTipRole).toString(), QStringLiteral("Size"));

    // Fonts: code font for names and codes of entries, comment font in column 2.
    QFont code(QStringLiteral("DejaVu Sans Mono"));
    QFont comment(QStringLiteral("DejaVu Serif"));
    // Each font setter emits one dataChanged, hence two signals for the two calls.
    QSignalSpy changed(&f.model, &QAbstractItemModel::dataChanged);
    f.model.setFixedFont(code);
    f.model.setCommentFont(comment);
    QCOMPARE(changed.count(), 2);
    // The code font goes to the name and code columns of entries, the comment font to column 2
    // even on a list row, and a list's name gets no font.
    QCOMPARE(f.model.data(f("2/0/1", 0), Qt::FontRole).value<QFont>(), code);
    QCOMPARE(f.model.data(f("2/0/1", 1), Qt::FontRole).value<QFont>(), code);
    QCOMPARE(f.model.data(f("2/0", 2), Qt::FontRole).value<QFont>(), comment);
    QVERIFY(!f.model.data(f("2/0", 0), Qt::FontRole).isValid());
    EditorModel fresh;
    // The generic monospace family, or a fixed-pitch face where that is none.
    QVERIFY(Tools::isFixedPitch(fresh.fixedFont()));
    QCOMPARE(fresh.fixedFont().styleHint(), QFont::TypeWriter);
}

void TestEditorModel::highlight_data()
{
    // Each fragment is wrapped in an mtd16 root by highlight(), and only the entry at the path is
    // checked.
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("marks");   // per column: r red, g green, - none

    // A tag with only a name or only a code is marked red in both of those columns.
    QTest::newRow("name without code") << QByteArray("<tag name=\"A\"/>") << "0" << "rr-";
    QTest::newRow("code without name") << QByteArray("<tag id=\"0x1001\"/>") << "0" << "rr-";
    QTest::newRow("complete") << QByteArray("<tag name=\"A\" id=\"0x1001\"/>") << "0" << "---";
    // Duplicates are marked only in the column that clashes, or both when both clash.
    QTest::newRow("same code")
        << QByteArray("<tag name=\"A\" id=\"0x1001\"/><tag name=\"B\" id=\"0x1001\"/>") << "1" << "-r-";
    QTest::newRow("same name")
        << QByteArray("<tag name=\"A\" id=\"0x1001\"/><tag name=\"A\" id=\"0x1002\"/>") << "0" << "r--";
    QTest::newRow("same name and code")
        << QByteArray("<tag name=\"A\" id=\"0x1001\"/><tag name=\"A\" id=\"0x1001\"/>") << "0" << "rr-";
    // An unnamed enum passes when it has a comment and is marked otherwise, while an unnamed bit
    // under tag 0x7001 is marked even with a comment.
    QTest::newRow("unnamed enum with comment")
        << QByteArray("<tag name=\"T\" id=\"0x1001\"><enums><enum id=\"1\" comment=\"c\"/></enums></tag>")
        << "0/0/0" << "---";
    QTest::newRow("unnamed enum")
        << QByteArray("<tag name=\"T\" id=\"0x1001\"><enums><enum id=\"1\"/></enums></tag>") << "0/0/0" << "rr-";
    QTest::newRow("unnamed bit with comment")
        << QByteArray("<tag name=\"T\" id=\"0x7001\"><bits><bit id=\"1\" comment=\"c\"/></bits></tag>")
        << "0/0/0" << "rr-";
    // A tag with no name but with a list is marked in all three columns, while the list row under
    // it is not marked.
    QTest::newRow("unnamed tag with list")
        << QByteArray("<tag id=\"0x1001\"><enums><enum name=\"a\" id=\"1\"/></enums></tag>") << "0" << "rrr";
    QTest::newRow("list itself")
        << QByteArray("<tag id=\"0x1001\"><enums><enum name=\"a\" id=\"1\"/></enums></tag>") << "0/0" << "---";
    // An XML comment becomes row 0 and is shaded green in every column; the empty line between two
    // tags becomes row 1 and is not marked.
    QTest::newRow("comment line") << QByteArray("<!-- note --><tag name=\"A\" id=\"0x1001\"/>") << "0" << "ggg";
    QTest::newRow("blank line")
        << QByteArray("<tag name=\"A\" id=\"0x1001\"/>\n\n<tag name=\"B\" id=\"0x1002\"/>") << "1" << "---";
    // Two enums with the same value: the second one is marked in its code column.
    QTest::newRow("enums with same value")
        << QByteArray("<tag name=\"T\" id=\"0x1001\"><enums><enum name=\"a\" id=\"1\"/>"
                      "<enum name=\"b\" id=\"1\"/></enums></tag>")
        << "0/0/1" << "-r-";
}

void TestEditorModel::highlight()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, path);
    QFETCH(QString, marks);
    Fixture f("<mtd16>" + xml + "</mtd16>");
    // Makes sure the path exists, so the loop does not pass on an invalid index that has no
    // colours.
    QVERIFY(f.model.index2item(f(path)));
    for (int column = 0; column < 3; ++column) {
        const QVariant background = f.model.data(f(path, column), Qt::BackgroundRole);
        const QVariant foreground = f.model.data(f(path, column), Qt::ForegroundRole);
        const char mark = marks.at(column).toLatin1();
        // Background and foreground are given together or not at all.
        QCOMPARE(background.isValid(), mark != '-');
        QCOMPARE(foreground.isValid(), mark != '-');
        if (mark == 'r') {
            // Red is a dark red background with white text; green is a pale green background with
            // black text.
            QCOMPARE(background.value<QBrush>().color(), QColor(192, 0, 0));
            QCOMPARE(foreground.value<QBrush>().color(), QColor(255, 255, 255));
        } else if (mark == 'g') {
            QCOMPARE(background.value<QBrush>().color(), QColor(222, 255, 222));
            QCOMPARE(foreground.value<QBrush>().color(), QColor(0, 0, 0));
        }
    }
}

void TestEditorModel::setData_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    // At most one undo step is expected per edit; an empty string means the stack stays empty.
    QTest::addColumn<QString>("step");      // undo text, empty when none
    QTest::addColumn<QString>("after");     // the cell's edit value afterwards

    // Names: the definition reader's rules.
    QTest::newRow("rename") << "1" << 0 << "Fetch" << true << "Change name" << "Fetch";
    QTest::newRow("same name") << "1" << 0 << "GetStatus" << true << "" << "GetStatus";
    QTest::newRow("clear name") << "1" << 0 << "" << true << "Remove name" << "";
    // Names with a space, a dash, the reserved word "Tag", a leading digit or a non-ASCII letter
    // are refused, and the old name stays.
    QTest::newRow("name blank") << "1" << 0 << "Get Status" << false << "" << "GetStatus";
    QTest::newRow("name dash") << "1" << 0 << "-" << false << "" << "GetStatus";
    QTest::newRow("name reserved") << "1" << 0 << "Tag" << false << "" << "GetStatus";
    QTest::newRow("name digit") << "1" << 0 << "9lives" << false << "" << "GetStatus";
    QTest::newRow("name accent") << "1" << 0 << QString::fromUtf8("Gr\xc3\xbcn") << false << "" << "GetStatus";
    QTest::newRow("name a comment") << "0" << 0 << "Named" << true << "Set name" << "Named";
    // Tag codes: 16 bits.
    QTest::newRow("tag code") << "1" << 1 << "0x1234" << true << "Change tag code" << "0x1234";
    // Decimal input is taken and shown in hex: 4660 is 0x1234, and 53249 is 0xD001, the current
    // code, so no step is pushed.
    QTest::newRow("tag decimal") << "1" << 1 << "4660" << true << "Change tag code" << "0x1234";
    QTest::newRow("tag same value") << "1" << 1 << "53249" << true << "" << "0xD001";
    QTest::newRow("tag same text") << "1" << 1 << "0xD001" << true << "" << "0xD001";
    // Codes are 16 bits: 0x10000 (65536) and -1 are refused, as are bad digits and leading blanks.
    QTest::newRow("tag 0x10000") << "1" << 1 << "0x10000" << false << "" << "0xD001";
    QTest::newRow("tag -1") << "1" << 1 << "-1" << false << "" << "0xD001";
    QTest::newRow("tag not a number") << "1" << 1 << "0xG1" << false << "" << "0xD001";
    QTest::newRow("tag blank inside") << "1" << 1 << " 12" << false << "" << "0xD001";
    QTest::newRow("tag remove") << "1" << 1 << "" << true << "Remove tag code" << "";
    QTest::newRow("tag set") << "0" << 1 << "0x2001" << true << "Set tag code" << "0x2001";
    QTest::newRow("tag remove none") << "0" << 1 << "" << true << "" << "";
    // Enum and bit numbers: 32 bits, zero-extended.
    QTest::newRow("enum -1") << "2/0/0" << 1 << "-1" << true << "Change enum code" << "4294967295";
    QTest::newRow("enum 0x10000") << "2/0/0" << 1 << "0x10000" << true << "Change enum code" << "65536";
    QTest::newRow("enum binary") << "2/0/0" << 1 << "0b101" << true << "Change enum code" << "5";
    QTest::newRow("enum same") << "2/0/1" << 1 << "1" << true << "" << "1";
    // Text equal to what the entry shows is no change, so "-1" and "0o10" keep their form and push
    // nothing.
    QTest::newRow("enum all ones kept") << "2/0/3" << 1 << "-1" << true << "" << "-1";
    QTest::newRow("enum octal text kept") << "5/0/0" << 1 << "0o10" << true << "" << "0o10";
    // "010" is read as decimal ten and shown in the entry's octal mode: 0o12 is 1*8+2 = 10.
    QTest::newRow("enum leading zero") << "5/0/0" << 1 << "010" << true << "Change enum code" << "0o12";
    QTest::newRow("enum set") << "2/0/2" << 1 << "7" << true << "Set enum code" << "7";
    QTest::newRow("bit same text") << "4/0/1" << 1 << "0x0009" << true << "" << "0x0009";
    // 12 shows as 0x000C under the list's four-digit hex mode.
    QTest::newRow("bit number") << "4/0/1" << 1 << "12" << true << "Change bit number" << "0x000C";
    QTest::newRow("bit remove") << "4/0/1" << 1 << "" << true << "Remove bit number" << "";
    // Comments.
    QTest::newRow("comment") << "1" << 2 << "Polls" << true << "Change comment" << "Polls";
    QTest::newRow("same comment") << "1" << 2 << "Asks for the state" << true << "" << "Asks for the state";
    QTest::newRow("set comment") << "4" << 2 << "flags" << true << "Set comment" << "flags";
    QTest::newRow("remove comment") << "0" << 2 << "" << true << "Remove comment" << "";
    // Lists take no edits.
    QTest::newRow("list name") << "2/0" << 0 << "X" << false << "" << "";
    QTest::newRow("list comment") << "2/0" << 2 << "X" << false << "" << "";
}

void TestEditorModel::setData()
{
    QFETCH(QString, path);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, step);
    QFETCH(QString, after);
    Fixture f;
    // A snapshot of the whole tree, to prove below that a refused or undone edit leaves no trace.
    const QString before = EditorTest::describe(f.model.root());
    const QModelIndex index = f(path, column);
    QCOMPARE(f.model.setData(index, text), accepted);
    QCOMPARE(undoTexts(f.stack, 0), step.isEmpty() ? QStringList() : QStringList(step));
    QCOMPARE(f.model.data(index, Qt::EditRole).toString(), after);
    // With no step, the tree must be unchanged; with one, a single undo must restore it.
    if (step.isEmpty()) {
        // Nothing changed, not even bits of the id that the text cannot show.
        QCOMPARE(EditorTest::describe(f.model.root()), before);
    } else {
        f.stack.undo();
        QCOMPARE(EditorTest::describe(f.model.root()), before);
    }
    // Only the edit role edits.
    QVERIFY(!f.model.setData(index, text, Qt::DisplayRole));
}

void TestEditorModel::setItemData()
{
    Fixture f;
    Item *on = f.item(QStringLiteral("2/0/1"));
    // Copies the entry's data; setting it back unchanged pushes no step.
    ItemData data = *on;
    QVERIFY(f.model.setItemData(f("2/0/1"), data));
    QCOMPARE(f.stack.count(), 0);

    // Several fields changed in one call make one step, and afterwards the item's data equals what
    // was given.
    data.name = QStringLiteral("Running");
    // All 64 bits set.
    data.id = ~quint64(0);
    data.displayMode.mode = DisplayMode::Hex;
    data.displayMode.digits = 4;
    data.secure = true;
    QVERIFY(f.model.setItemData(f("2/0/1"), data));
    QCOMPARE(f.stack.count(), 1);
    QCOMPARE(f.stack.text(0), QStringLiteral("Change item"));
    QVERIFY(static_cast<const ItemData &>(*on) == data);

    ItemData bad = data;
    bad.name = QStringLiteral("Tag");
    // A reserved word or a name with a blank is refused as in setData, as is an invalid index; the
    // stack keeps its one step.
    QVERIFY(!f.model.setItemData(f("2/0/1"), bad));
    bad.name = QStringLiteral("two words");
    QVERIFY(!f.model.setItemData(f("2/0/1"), bad));
    QVERIFY(!f.model.setItemData(QModelIndex(), data));
    QCOMPARE(f.stack.count(), 1);
}

void TestEditorModel::insertRow_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("row");
    // An item, when given, is parsed from this XML before insertion.
    QTest::addColumn<QByteArray>("item");      // empty: a new blank entry
    QTest::addColumn<QString>("result");       // path of the index returned, "-" for none
    QTest::addColumn<QStringList>("steps");
    // Type of the item at the returned index; -1 where nothing is inserted.
    QTest::addColumn<int>("type");             // item type at the result

    const QByteArray enumXml("<enum name=\"n\" id=\"5\"/>");
    const QByteArray bitXml("<bit name=\"n\" id=\"5\"/>");
    const QByteArray bitsXml("<bits><bit name=\"x\" id=\"3\"/><bit name=\"y\" id=\"4\"/></bits>");
    const QByteArray enumsXml("<enums><enum name=\"x\" id=\"3\"/></enums>");
    const QByteArray tagXml("<tag name=\"N\" id=\"0x1009\"/>");
    const QStringList none;

    // A new blank entry takes its kind from the parent.
    QTest::newRow("blank top") << "" << 1 << QByteArray() << "1" << QStringList{"Insert tag"} << int(Tag);
    QTest::newRow("blank top clamped") << "" << 99 << QByteArray() << "3" << QStringList{"Insert tag"} << int(Tag);
    // Inside a list, a blank entry takes the list's entry kind; directly under a tag, or at a
    // negative row, nothing is inserted.
    QTest::newRow("blank enums") << "0/0" << 1 << QByteArray() << "0/0/1" << QStringList{"Insert enum"} << int(Enum);
    QTest::newRow("blank bits") << "1/0" << 0 << QByteArray() << "1/0/0" << QStringList{"Insert bit"} << int(Bit);
    QTest::newRow("blank under tag") << "0" << 0 << QByteArray() << "-" << none << -1;
    QTest::newRow("negative row") << "" << -1 << QByteArray() << "-" << none << -1;
    // Enums and bits go into their list, made when missing.
    QTest::newRow("enum in list") << "0/0" << 0 << enumXml << "0/0/0" << QStringList{"Insert enum"} << int(Enum);
    // With the root as parent, the row names a tag: row 0 (A) takes the enum at the end of its
    // list, giving 0/0/2 after a0 and a1; row 2 (C) first gets a new list, so two steps are
    // pushed.
    QTest::newRow("enum on tag") << "" << 0 << enumXml << "0/0/2" << QStringList{"Insert enum"} << int(Enum);
    QTest::newRow("enum new list") << "" << 2 << enumXml << "2/0/0"
                                   << QStringList{"Insert item", "Insert enum"} << int(Enum);
    QTest::newRow("enum past end") << "" << 3 << enumXml << "-" << none << -1;
    // A bit aimed at A's enums list gets a new bits list at 0/0, ahead of the enums.
    QTest::newRow("bit new list first") << "0/0" << 0 << bitXml << "0/0/0"
                                        << QStringList{"Insert item", "Insert bit"} << int(Bit);
    QTest::newRow("bit in list") << "1/0" << 1 << bitXml << "1/0/1" << QStringList{"Insert bit"} << int(Bit);
    // Whole lists: inserted where missing, merged where present.
    QTest::newRow("bits merged") << "" << 1 << bitsXml << "1/0" << QStringList{"Merge data"} << int(Bits);
    QTest::newRow("bits merged at row") << "1/0" << 0 << bitsXml << "1/0" << QStringList{"Merge data"} << int(Bits);
    // Lists missing on A or C are inserted whole; bits go at 0/0, before A's enums.
    QTest::newRow("bits before enums") << "" << 0 << bitsXml << "0/0" << QStringList{"Insert item"} << int(Bits);
    QTest::newRow("enums on plain tag") << "" << 2 << enumsXml << "2/0" << QStringList{"Insert item"} << int(Enums);
    QTest::newRow("list past end") << "" << 3 << enumsXml << "-" << none << -1;
    // Tags go to the top level, before the entry that holds the place.
    QTest::newRow("tag deep") << "0/0" << 1 << tagXml << "0" << QStringList{"Insert tag"} << int(Tag);
    QTest::newRow("tag in bits") << "1/0" << 0 << tagXml << "1" << QStringList{"Insert tag"} << int(Tag);
    QTest::newRow("tag top") << "" << 2 << tagXml << "2" << QStringList{"Insert tag"} << int(Tag);
    QTest::newRow("whole file") << "" << 0 << QByteArray("<mtd16/>") << "-" << none << -1;
}

void TestEditorModel::insertRow()
{
    QFETCH(QString, parent);
    QFETCH(int, row);
    QFETCH(QByteArray, item);
    QFETCH(QString, result);
    QFETCH(QStringList, steps);
    QFETCH(int, type);
    Fixture f(placementXml);
    const QString before = EditorTest::describe(f.model.root());
    // The test deletes the item itself when the insertion fails, so the model is expected to keep
    // the item only when it returns a valid index.
    Item *given = item.isEmpty() ? nullptr : EditorTest::parseTree(item);
    QVERIFY(item.isEmpty() || given);

    const QModelIndex index = f.model.insertRow(row, f(parent), given);
    QCOMPARE(pathOf(index), result);
    QCOMPARE(undoTexts(f.stack, 0), steps);
    if (!index.isValid()) {
        delete given;
        QCOMPARE(EditorTest::describe(f.model.root()), before);
        return;
    }
    QCOMPARE(int(f.model.index2item(index)->type), type);
    const QString inserted = EditorTest::describe(f.model.root());
    // Undoing every step restores the first snapshot, and redoing them all rebuilds exactly the
    // inserted tree.
    while (f.stack.canUndo())
        f.stack.undo();
    QCOMPARE(EditorTest::describe(f.model.root()), before);
    while (f.stack.canRedo())
        f.stack.redo();
    QCOMPARE(EditorTest::describe(f.model.root()), inserted);
}

void TestEditorModel::insertList()
{
    Fixture f(placementXml);
    // Found where it exists, from the tag or any entry below it.
    QCOMPARE(pathOf(f.model.insertList(f("0/0/1"), Enums)), QStringLiteral("0/0"));
    QCOMPARE(pathOf(f.model.insertList(f("1"), Bits)), QStringLiteral("1/0"));
    QCOMPARE(f.stack.count(), 0);
    // Made where missing: bits before enums.
    QCOMPARE(pathOf(f.model.insertList(f("0/0/1"), Bits)), QStringLiteral("0/0"));
    QCOMPARE(pathOf(f.model.insertList(f("1/0/0"), Enums)), QStringLiteral("1/1"));
    QCOMPARE(undoTexts(f.stack, 0), (QStringList{"Insert item", "Insert item"}));
    QCOMPARE(int(f.item(QStringLiteral("0/1"))->type), int(Enums));
    // Not without a tag, and not for an entry type.
    QVERIFY(!f.model.insertList(QModelIndex(), Enums).isValid());
    QVERIFY(!f.model.insertList(f("2"), Enum).isValid());
    QCOMPARE(f.stack.count(), 2);
}

void TestEditorModel::removeRow()
{
    Fixture f;
    const QString before = EditorTest::describe(f.model.root());
    // Removes an enum, then the whole list under tag 2 (a step with an empty text), then top row
    // 1.
    QVERIFY(f.model.removeRow(1, f("2/0")));
    QVERIFY(f.model.removeRow(0, f("2")));          // a whole list
    QVERIFY(f.model.removeRow(1, QModelIndex()));
    QVERIFY(!f.model.removeRow(9, QModelIndex()));
    // Rows out of range are refused, and the three texts show that refused calls push nothing.
    QVERIFY(!f.model.removeRow(-1, f("2")));
    // After the top-level removal, path "1" names the tag that was row 2, whose list was removed
    // above, so there is no row 0 under it to remove.
    QVERIFY(!f.model.prepareRemoveRow(0, f("1")));
    QCOMPARE(undoTexts(f.stack, 0), (QStringList{"Remove enum", "", "Remove tag"}));
    while (f.stack.canUndo())
        f.stack.undo();
    QCOMPARE(EditorTest::describe(f.model.root()), before);
}

// Without a tree nothing can be inserted, pasted or shown.
void TestEditorModel::withoutTree()
{
    Fixture f;
    // Plain clear leaves the model with no tree, and no step is pushed.
    f.model.clear();
    QVERIFY(!f.model.root());
    QCOMPARE(f.model.rowCount(), 0);
    QVERIFY(!f.model.index(0, 0).isValid());
    QVERIFY(!f.model.insertRow(0, QModelIndex()));
    QVERIFY(!f.model.insertList(QModelIndex(), Enums).isValid());
    QMimeData mime;
    mime.setText(QStringLiteral("A"));
    QVERIFY(!f.model.paste(QModelIndex(), &mime).isValid());
    // With no tree, undoableClear pushes nothing.
    f.model.undoableClear(QModelIndex());
    QCOMPARE(f.stack.count(), 0);
    // A new tree through undo works from here.
    f.model.undoableSetTags(nullptr, QModelIndex());
    QVERIFY(f.model.root());
    QVERIFY(f.model.insertRow(0, QModelIndex()));
    f.stack.undo();
    f.stack.undo();
    QVERIFY(!f.model.root());
}

// Creates the application that the model, the icons and the fonts need, and runs every slot.
QTEST_MAIN(TestEditorModel)
#include "tst_editor_model.moc"
