// Copy, cut and paste in the "mtdef" form, single-cell drags and drops, and
// trees edited through the model that read back the same from a file.
#include "editor-test.h"

#include "mtd16-editor-model.h"
#include "mtd16-writer.h"

#include <QMimeData>
#include <QUndoStack>
#include <QtTest>

using namespace MTD16;
using namespace EditorTest;

namespace {

// The entries of a tree as a file keeps them: blank lines are layout only.
void describeEntries(const Item *item, int depth, QString &out)
{
    // A blank line is skipped along with anything below it, so blank lines take no part when two
    // trees are compared entry by entry.
    if (item->isNewline())
        return;
    QString line;
    EditorTest::describe(item, depth, line);
    // EditorTest::describe writes the item and its whole subtree, so only its first line, the
    // item's own, is kept; the children are walked here instead, which lets blank lines among them
    // be dropped.
    out += line.section(QLatin1Char('\n'), 0, 0) + QLatin1Char('\n');
    for (const Item *child : item->children)
        describeEntries(child, depth + 1, out);
}

// The root must not be null, since it is passed on unchecked, unlike in EditorTest::describe.
QString describeEntries(const Item *root)
{
    QString out;
    describeEntries(root, 0, out);
    return out;
}

// A null QByteArray leaves out "text/xml" and a null QString leaves out plain text, so a row can
// offer xml alone, text alone, both or neither; an empty but non-null value still counts as given.
// The caller owns the returned object.
QMimeData *clipboard(const QByteArray &xml, const QString &text)
{
    QMimeData *mime = new QMimeData;
    if (!xml.isNull())
        mime->setData(QStringLiteral("text/xml"), xml);
    if (!text.isNull())
        mime->setText(text);
    return mime;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestEditorClipboard : public QObject
{
    Q_OBJECT

private slots:
    void paste_data();
    void paste();
    void copyKeepsEntries_data();
    void copyKeepsEntries();
    void cut();
    void drag_data();
    void drag();
    void drop_data();
    void drop();
    void editedTreeReadsBack();
    void longListMerged();
};

// Each row gives the target path and column, the clipboard contents, the path of the index paste
// returns ("-" when refused) and the undo texts it leaves.
void TestEditorClipboard::paste_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("column");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("steps");

    const QByteArray tag("<?xml version=\"1.0\"?>\n<tag name=\"New\" id=\"0x3005\" comment=\"pasted\"/>\n");
    const QByteArray enumXml("<enum name=\"Half\" id=\"2\"/>");
    const QByteArray bit("<bit name=\"Low\" id=\"1\"/>");
    const QByteArray bits("<bits><bit name=\"x\" id=\"3\"/><bit name=\"y\" id=\"4\"/></bits>");
    const QByteArray enums("<enums><enum name=\"z\" id=\"7\"/></enums>");
    const QString noText;
    const QStringList none;

    QTest::newRow("tag on tag") << "1" << 0 << tag << noText << "1" << QStringList{"Insert tag"};
    QTest::newRow("tag deep inside") << "2/0/1" << 2 << tag << noText << "2" << QStringList{"Insert tag"};
    // GetStatus has no children, so the paste first inserts a list (one step) and then the enum
    // inside it (a second), landing at 1/0/0.
    QTest::newRow("enum on tag without list")
        << "1" << 0 << enumXml << noText << "1/0/0" << QStringList{"Insert item", "Insert enum"};
    // Pasted on the value On, the new enum takes On's row 1 and On moves down.
    QTest::newRow("enum in list") << "2/0/1" << 1 << enumXml << noText << "2/0/1" << QStringList{"Insert enum"};
    // Pasted on the list itself, the enum goes after its four rows (Off, On, the comment line,
    // Invalid), at row 4.
    QTest::newRow("enum on list") << "2/0" << 0 << enumXml << noText << "2/0/4" << QStringList{"Insert enum"};
    QTest::newRow("bit on tag") << "2" << 0 << bit << noText << "2/0/0" << QStringList{"Insert item", "Insert bit"};
    QTest::newRow("bits merged") << "4" << 0 << bits << noText << "4/0" << QStringList{"Merge data"};
    // Mode has only an enums list, so the new bits list goes in at row 0, before it.
    QTest::newRow("bits before enums") << "2" << 0 << bits << noText << "2/0" << QStringList{"Insert item"};
    QTest::newRow("empty list merged") << "2" << 0 << QByteArray("<enums/>") << noText << "2/0"
                                       << QStringList{"Merge data"};
    QTest::newRow("list merged at a value") << "2/0/1" << 0 << QByteArray("<enums>" + enumXml + enumXml + "</enums>")
                                            << noText << "2/0" << QStringList{"Merge data"};
    QTest::newRow("enums on tag") << "1" << 0 << enums << noText << "1/0" << QStringList{"Insert item"};
    QTest::newRow("xml wins over text") << "1" << 0 << tag << "Plain" << "1" << QStringList{"Insert tag"};
    // Refused: nothing changes.
    QTest::newRow("whole file") << "1" << 0 << EditorTest::sampleXml() << noText << "-" << none;
    QTest::newRow("comment only") << "1" << 0 << QByteArray("<?xml version=\"1.0\"?><!-- c -->") << noText << "-"
                                  << none;
    QTest::newRow("broken xml") << "1" << 0 << QByteArray("<tag name=\"A\"") << "A" << "-" << none;
    QTest::newRow("not xml") << "1" << 0 << QByteArray("GetStatus 0xD001") << noText << "-" << none;
    QTest::newRow("bad name in xml") << "1" << 0 << QByteArray("<tag name=\"a b\" id=\"0x1\"/>") << noText << "-"
                                     << none;
    QTest::newRow("enum past tags") << "3" << 0 << enumXml << noText << "3/0/0"
                                    << QStringList{"Insert item", "Insert enum"};
    // Plain text goes through the cell's edit rules.
    QTest::newRow("text renames") << "1" << 0 << QByteArray() << "FOO" << "1" << QStringList{"Change name"};
    // Column 1 takes a code, so "0x2222" is accepted here while "FOO" on the same cell is refused.
    QTest::newRow("text recodes") << "1" << 1 << QByteArray() << "0x2222" << "1" << QStringList{"Change tag code"};
    QTest::newRow("text comments") << "2/0/1" << 2 << QByteArray() << "fast" << "2/0/1"
                                   << QStringList{"Change comment"};
    QTest::newRow("text on tag code") << "1" << 1 << QByteArray() << "FOO" << "-" << none;
    QTest::newRow("text bad name") << "1" << 0 << QByteArray() << "two words" << "-" << none;
    QTest::newRow("text on list") << "2/0" << 0 << QByteArray() << "X" << "-" << none;
    QTest::newRow("nothing") << "1" << 0 << QByteArray() << noText << "-" << none;
}

// A refused paste must leave the tree as it was; an accepted one must undo back to the first state
// and redo to the pasted one.
void TestEditorClipboard::paste()
{
    QFETCH(QString, target);
    QFETCH(int, column);
    QFETCH(QByteArray, xml);
    QFETCH(QString, text);
    QFETCH(QString, result);
    QFETCH(QStringList, steps);
    Fixture f;
    const QString before = EditorTest::describe(f.model.root());
    QScopedPointer<QMimeData> mime(clipboard(xml, text));
    const QModelIndex index = f.model.paste(f(target, column), mime.data());
    QCOMPARE(pathOf(index), result);
    QCOMPARE(undoTexts(f.stack), steps);
    if (!index.isValid()) {
        QCOMPARE(EditorTest::describe(f.model.root()), before);
        return;
    }
    const QString pasted = EditorTest::describe(f.model.root());
    while (f.stack.canUndo())
        f.stack.undo();
    QCOMPARE(EditorTest::describe(f.model.root()), before);
    while (f.stack.canRedo())
        f.stack.redo();
    QCOMPARE(EditorTest::describe(f.model.root()), pasted);
    // After the round trip, an invalid target and null data are both refused.
    QVERIFY(!f.model.paste(QModelIndex(), mime.data()).isValid());
    QVERIFY(!f.model.paste(f(target), nullptr).isValid());
}

// The plain text of a copy is name and code as shown: bit 9 in a list with display "4x" reads
// "0x0009", an octal enum keeps "0o10", and a list copies as a single space.
void TestEditorClipboard::copyKeepsEntries_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("text");

    QTest::newRow("tag with comment") << "1" << "GetStatus 0xD001";
    QTest::newRow("tag with list") << "2" << "Mode 0x1002";
    QTest::newRow("secure tag with lists") << "4" << "Flags 0x7003";
    QTest::newRow("enum with comment") << "2/0/1" << "On 1";
    QTest::newRow("enum all ones") << "2/0/3" << "Invalid -1";
    QTest::newRow("octal enum") << "5/0/0" << "Eight 0o10";
    QTest::newRow("bit in hex list") << "4/0/1" << "Busy 0x0009";
    QTest::newRow("enums list") << "2/0" << " ";
}

// An entry copied and pasted before itself comes back with every field,
// also the display mode it had from its list.
void TestEditorClipboard::copyKeepsEntries()
{
    QFETCH(QString, path);
    QFETCH(QString, text);
    Fixture f;
    const Item *original = f.item(path);
    // displayMode() is the mode the entry is shown with, which may come from its list, while
    // ItemData::displayMode below is the entry's own field.
    const DisplayMode shown = original->displayMode();
    QString expected;
    EditorTest::describe(original, 0, expected);

    // Column 2 is given to show that copying a cell takes the whole entry; copying records no undo
    // step.
    QScopedPointer<QMimeData> mime(f.model.copy(f(path, 2)));
    QVERIFY(mime);
    QCOMPARE(mime->text(), text);
    QVERIFY(mime->data(QStringLiteral("text/xml")).startsWith("<?xml version=\"1.0\""));
    QVERIFY(!mime->data(QStringLiteral("text/xml")).contains("<!DOCTYPE"));
    QCOMPARE(f.stack.count(), 0);

    // Pasting on the entry itself puts the copy in front of it, so the copy is a new item.
    const QModelIndex pasted = f.model.paste(f(path), mime.data());
    QVERIFY(pasted.isValid());
    const Item *copy = f.model.index2item(pasted);
    // A list is merged, not inserted: the original list is returned, now with its four rows plus
    // the four copied ones.
    if (copy->type == Enums) {
        // A list merges its entries into the list of the same kind.
        QCOMPARE(copy, original);
        QCOMPARE(copy->children.size(), 8);
        return;
    }
    QVERIFY(copy != original);
    QString actual;
    EditorTest::describe(copy, 0, actual);
    // The entry's own field differs only when the copy took over a mode it had inherited; then the
    // shown mode and the other fields are compared instead of the whole line.
    if (copy->ItemData::displayMode != original->ItemData::displayMode) {
        // Only an inherited display mode may become the entry's own.
        QCOMPARE(copy->displayMode(), shown);
        QCOMPARE(copy->id, original->id);
        QCOMPARE(copy->name, original->name);
        QCOMPARE(copy->comment, original->comment);
        return;
    }
    QCOMPARE(actual, expected);
}

// Cutting tag 2 drops the top level from six rows to five, so the list of Flags is then at 3/0;
// that cut leaves an empty undo text.
void TestEditorClipboard::cut()
{
    Fixture f;
    const QString before = EditorTest::describe(f.model.root());
    QScopedPointer<QMimeData> mime(f.model.cut(f("2")));
    QVERIFY(mime);
    QCOMPARE(mime->text(), QStringLiteral("Mode 0x1002"));
    // The cut removes the row at once, as an undo step.
    QCOMPARE(f.model.rowCount(), 5);
    QScopedPointer<QMimeData> listCut(f.model.cut(f("3/0")));
    QVERIFY(listCut);
    QCOMPARE(undoTexts(f.stack), (QStringList{"Cut tag", ""}));
    QVERIFY(!f.model.cut(QModelIndex()));
    // The cut tag pasted on row 0 lands there, named Mode; undoing every step must restore the
    // sample exactly.
    QVERIFY(f.model.paste(f("0"), mime.data()).isValid());
    QCOMPARE(f.model.data(f("0")).toString(), QStringLiteral("Mode"));
    while (f.stack.canUndo())
        f.stack.undo();
    QCOMPARE(EditorTest::describe(f.model.root()), before);
}

void TestEditorClipboard::drag_data()
{
    // A cell is written "path:column"; a null text means mimeData returns nothing.
    QTest::addColumn<QStringList>("cells");    // "path:column"
    QTest::addColumn<QString>("text");         // null: no drag

    QTest::newRow("name") << QStringList{"1:0"} << "GetStatus";
    QTest::newRow("code") << QStringList{"1:1"} << "0xD001";
    QTest::newRow("comment") << QStringList{"2/0/1:2"} << "running";
    QTest::newRow("hex bit") << QStringList{"4/0/1:1"} << "0x0009";
    // Row 0 is the comment line, whose code cell is empty: the drag still carries data, with empty
    // text.
    QTest::newRow("no code") << QStringList{"0:1"} << "";
    // More than one cell, or none, gives no drag data.
    QTest::newRow("two cells") << QStringList{"1:0", "1:1"} << QString();
    QTest::newRow("none") << QStringList() << QString();
}

void TestEditorClipboard::drag()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, text);
    Fixture f;
    QModelIndexList indexes;
    for (const QString &cell : cells)
        indexes << f(cell.section(QLatin1Char(':'), 0, 0), cell.section(QLatin1Char(':'), 1).toInt());
    // Only plain text is offered, and copy is the only action both ways.
    QCOMPARE(f.model.mimeTypes(), QStringList("text/plain"));
    QScopedPointer<QMimeData> mime(f.model.mimeData(indexes));
    QCOMPARE(bool(mime), !text.isNull());
    if (mime)
        QCOMPARE(mime->text(), text);
    QCOMPARE(f.model.supportedDropActions(), Qt::CopyAction);
    QCOMPARE(f.model.supportedDragActions(), Qt::CopyAction);
}

// Row -1 drops onto the cell itself; a real row means between rows and is refused.
void TestEditorClipboard::drop_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");      // null: no text in the data
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("after");     // the target's edit value

    QTest::newRow("name on name") << "1" << 0 << "Query" << int(Qt::CopyAction) << -1 << true << "Query";
    // The code "0x20" is read as a number, so the cell's edit value then reads 32.
    QTest::newRow("code on code") << "2/0/1" << 1 << "0x20" << int(Qt::CopyAction) << -1 << true << "32";
    QTest::newRow("name on tag code") << "1" << 1 << "Query" << int(Qt::CopyAction) << -1 << false << "0xD001";
    QTest::newRow("between rows") << "1" << 0 << "Query" << int(Qt::CopyAction) << 0 << false << "GetStatus";
    // IgnoreAction is accepted yet changes nothing.
    QTest::newRow("ignore") << "1" << 0 << "Query" << int(Qt::IgnoreAction) << -1 << true << "GetStatus";
    QTest::newRow("no text") << "1" << 0 << QString() << int(Qt::CopyAction) << -1 << false << "GetStatus";
    QTest::newRow("on a list") << "2/0" << 2 << "x" << int(Qt::CopyAction) << -1 << false << "";
}

void TestEditorClipboard::drop()
{
    QFETCH(QString, target);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, action);
    QFETCH(int, row);
    QFETCH(bool, accepted);
    QFETCH(QString, after);
    Fixture f;
    QMimeData mime;
    if (!text.isNull())
        mime.setText(text);
    else
        mime.setData(QStringLiteral("application/octet-stream"), "x");
    const QModelIndex index = f(target, column);
    QCOMPARE(f.model.dropMimeData(&mime, Qt::DropAction(action), row, row, index), accepted);
    QCOMPARE(f.model.data(index, Qt::EditRole).toString(), after);
}

// A tree edited in every way the model offers is written as a file and
// read back with the same entries.
void TestEditorClipboard::editedTreeReadsBack()
{
    // Each edit path of the model is used before the tree is written out and read back.
    Fixture f;
    QVERIFY(f.model.setData(f("1", 0), QStringLiteral("Query")));
    // A comment attribute holding "--", markup characters and quotes must come back unchanged.
    QVERIFY(f.model.setData(f("1", 2), QStringLiteral("a -- comment with <&> \"quotes\"")));
    // Row 2/0/2 is the comment line; its text now ends with a dash, which an XML comment cannot
    // end with as written.
    QVERIFY(f.model.setData(f("2/0/2", 2), QStringLiteral("ends with a dash -")));
    QVERIFY(f.model.setData(f("2/0/0", 1), QStringLiteral("-1")));
    QVERIFY(f.model.insertRow(0, QModelIndex()));
    QVERIFY(f.model.setData(f("0", 0), QStringLiteral("First")));
    QVERIFY(f.model.setData(f("0", 1), QStringLiteral("0x8201")));
    const QModelIndex list = f.model.insertList(f("0"), Bits);
    QVERIFY(list.isValid());
    QVERIFY(f.model.insertRow(0, list));
    QVERIFY(f.model.setData(f("0/0/0", 0), QStringLiteral("Lowest")));
    QVERIFY(f.model.setData(f("0/0/0", 1), QStringLiteral("31")));
    // Removes Ready, the first bit of Flags.
    QVERIFY(f.model.removeRow(0, f("5/0")));
    // setItemData takes every field at once, so the item's data is copied, changed and set back in
    // one call.
    ItemData data = *f.item(QStringLiteral("5"));
    data.displayMode.mode = DisplayMode::Binary;
    data.displayMode.digits = 8;
    data.secure = true;
    QVERIFY(f.model.setItemData(f("5"), data));
    QScopedPointer<QMimeData> mime(f.model.copy(f("3")));
    QVERIFY(f.model.paste(f("6/0/0"), mime.data()).isValid());

    WriterXml writer;
    const QByteArray file = writer.encode(f.model.root());
    // An empty encoding means failure, and formatError gives the reason in the message.
    QVERIFY2(!file.isEmpty(), qPrintable(writer.formatError()));
    QScopedPointer<Item> back(EditorTest::parseTree(file));
    QVERIFY(back);
    // Blank lines are left out, so only entries and their order are compared.
    QCOMPARE(describeEntries(back.data()), describeEntries(f.model.root()));
    QVERIFY(describeEntries(back.data()).contains(QStringLiteral("name=[Lowest]")));
}

// A long list pasted onto a value of another merges there, in its order,
// each merged value with its own index; one undo takes it all back.
void TestEditorClipboard::longListMerged()
{
    // The values P0 to P19999, with ids 100 to 20099, are merged in front of On.
    const int count = 20000;
    QByteArray xml("<enums>");
    for (int i = 0; i < count; ++i)
        xml += "<enum name=\"P" + QByteArray::number(i) + "\" id=\"" + QByteArray::number(100 + i) + "\"/>";
    xml += "</enums>";
    Fixture f;
    const QString before = EditorTest::describe(f.model.root());
    Item *list = f.item(QStringLiteral("2/0"));
    const int rows = list->children.size();
    const Item *on = list->child(1);
    QScopedPointer<QMimeData> mime(clipboard(xml, QString()));
    // The paste returns the list it merged into and records a single "Merge data" step.
    QCOMPARE(pathOf(f.model.paste(f(QStringLiteral("2/0/1")), mime.data())), QStringLiteral("2/0"));
    QCOMPARE(undoTexts(f.stack), QStringList{"Merge data"});
    QCOMPARE(list->children.size(), rows + count);
    // Value Pi lands at row 1 + i, so On moves from row 1 to row 1 + count, 20001.
    for (int i = 0; i < count; ++i)
        QCOMPARE(list->child(1 + i)->name, QStringLiteral("P%1").arg(i));
    QCOMPARE(list->child(1 + count), on);
    // The first merged row, a middle one, the last and On itself each map to their own index.
    for (const int row : { 1, count / 2, count, count + 1 })
        QCOMPARE(pathOf(f.model.item2index(list->child(row))), QStringLiteral("2/0/%1").arg(row));
    f.stack.undo();
    QCOMPARE(EditorTest::describe(f.model.root()), before);
}

// QTEST_MAIN creates the application and runs every test slot in turn.
QTEST_MAIN(TestEditorClipboard)
#include "tst_editor_clipboard.moc"
