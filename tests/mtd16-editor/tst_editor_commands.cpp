// The undo commands: their texts, and that undo and redo give back every
// field and the tree's shape, telling the window where.
#include "editor-test.h"

#include "mtd16-editor-commands.h"
#include "mtd16-editor-model.h"

#include <QUndoStack>
#include <QtTest>

#include <functional>

using namespace MTD16;
using namespace EditorTest;

namespace {

using Make = std::function<QUndoCommand *(Fixture &)>;

// Returns a new entry with only its type set. Whatever command receives it keeps the pointer, so
// the caller never deletes it.
Item *entry(ItemType type)
{
    Item *item = new Item;
    item->type = type;
    return item;
}

// Copies the entry's data and changes every field the undo test compares. The two booleans are
// flipped rather than set, so the change shows whatever the entry started with. The id has both
// its highest and lowest of 64 bits set, so a value cut to fewer bits would not come back intact.
ItemData changedData(const Item *item)
{
    ItemData data = *item;
    data.name = QStringLiteral("Other");
    data.comment = QStringLiteral("other");
    data.id = 0x8000000000000001ull;
    data.hasId = !data.hasId;
    data.displayMode.mode = DisplayMode::Binary;
    data.displayMode.digits = 12;
    data.secure = !data.secure;
    return data;
}

} // namespace

// Declared at global scope so that Make can be a QTest data column, read back by QFETCH.
Q_DECLARE_METATYPE(Make)

class TestEditorCommands : public QObject
{
    Q_OBJECT

private slots:
    void texts_data();
    void texts();
    void undoRedo_data();
    void undoRedo();
    void repeatedCallsDoNothingMore();
    void noMerging();
};

// Each row stores a factory, not a command, because paths only resolve against the Fixture that
// texts() builds. The verb follows the old and new values: "0" has no name, so giving it one is
// "Set name". "1" has a name, so "A" is "Change name" and "" is "Remove name". The noun follows
// the entry kind, and a list gets the plain "Set code".
void TestEditorCommands::texts_data()
{
    QTest::addColumn<Make>("make");
    QTest::addColumn<QString>("text");

    // The C strings are captured by value because the factory runs only later, inside texts().
    auto name = [](const char *path, const char *text) {
        return Make([=](Fixture &f) {
            return new CommandChangeName(QLatin1String(text), f.item(QLatin1String(path)), &f.model, QModelIndex());
        });
    };
    auto comment = [](const char *path, const char *text) {
        return Make([=](Fixture &f) {
            return new CommandChangeComment(QLatin1String(text), f.item(QLatin1String(path)), &f.model,
                                            QModelIndex());
        });
    };
    auto code = [](const char *path, bool hasId) {
        return Make([=](Fixture &f) {
            // The value is always 7. With hasId false the row is a removal, whatever the value.
            return new CommandChangeID(7, hasId, f.item(QLatin1String(path)), &f.model, QModelIndex());
        });
    };
    auto insert = [](ItemType type) {
        return Make([=](Fixture &f) {
            return new CommandNew(entry(type), 0, f.model.root(), &f.model, QModelIndex());
        });
    };
    // An empty parent path resolves to the root, so remove("", 1, ...) targets row 1 of the top
    // level.
    auto remove = [](const char *parent, int row, CommandDelete::Mode mode) {
        return Make([=](Fixture &f) {
            CommandDelete *c = new CommandDelete(row, f.model.index2item(at(f.model, QLatin1String(parent))),
                                                 &f.model, QModelIndex());
            c->setMode(mode);
            return c;
        });
    };

    QTest::newRow("set name") << name("0", "A") << "Set name";
    QTest::newRow("change name") << name("1", "A") << "Change name";
    QTest::newRow("remove name") << name("1", "") << "Remove name";
    QTest::newRow("set comment") << comment("4", "c") << "Set comment";
    QTest::newRow("change comment") << comment("1", "c") << "Change comment";
    QTest::newRow("remove comment") << comment("1", "") << "Remove comment";
    QTest::newRow("set enum code") << code("2/0/2", true) << "Set enum code";
    QTest::newRow("change enum code") << code("2/0/1", true) << "Change enum code";
    QTest::newRow("remove enum code") << code("2/0/1", false) << "Remove enum code";
    QTest::newRow("set tag code") << code("3", true) << "Set tag code";
    QTest::newRow("set bit number") << code("4/0/2", true) << "Set bit number";
    QTest::newRow("change bit number") << code("4/0/1", true) << "Change bit number";
    QTest::newRow("remove bit number") << code("4/0/1", false) << "Remove bit number";
    QTest::newRow("change tag code") << code("1", true) << "Change tag code";
    QTest::newRow("remove tag code") << code("1", false) << "Remove tag code";
    QTest::newRow("set code of list") << code("2/0", true) << "Set code";
    QTest::newRow("insert enum") << insert(Enum) << "Insert enum";
    QTest::newRow("insert bit") << insert(Bit) << "Insert bit";
    QTest::newRow("insert tag") << insert(Tag) << "Insert tag";
    // A Bits list has no noun of its own, so its insert text is the generic "Insert item".
    QTest::newRow("insert list") << insert(Bits) << "Insert item";
    QTest::newRow("cut enum") << remove("2/0", 1, CommandDelete::Cut) << "Cut enum";
    QTest::newRow("cut bit") << remove("4/0", 1, CommandDelete::Cut) << "Cut bit";
    QTest::newRow("cut tag") << remove("", 1, CommandDelete::Cut) << "Cut tag";
    QTest::newRow("remove enum") << remove("2/0", 1, CommandDelete::Remove) << "Remove enum";
    QTest::newRow("remove bit") << remove("4/0", 0, CommandDelete::Remove) << "Remove bit";
    QTest::newRow("remove tag") << remove("", 2, CommandDelete::Remove) << "Remove tag";
    // Deleting a list, and deleting row 5 where there is no such child, both leave the text empty.
    QTest::newRow("remove list") << remove("2", 0, CommandDelete::Remove) << "";
    QTest::newRow("remove nothing") << remove("2", 5, CommandDelete::Remove) << "";
    QTest::newRow("replace") << Make([](Fixture &f) {
        return new CommandReplaceAll(entry(Root), &f.model, QModelIndex());
    }) << "Replace data";
    // A null tree means a fresh empty document, which reads as "New" rather than "Replace data".
    QTest::newRow("new") << Make([](Fixture &f) { return new CommandReplaceAll(nullptr, &f.model, QModelIndex()); })
                         << "New";
    QTest::newRow("whole item") << Make([](Fixture &f) {
        // Passing the entry's unchanged data still yields a command with a text.
        return new CommandChange(*f.item(QStringLiteral("1")), f.item(QStringLiteral("1")), &f.model, QModelIndex());
    }) << "Change item";
}

// Texts are fixed at construction; a command that never ran owns what it holds.
void TestEditorCommands::texts()
{
    QFETCH(Make, make);
    QFETCH(QString, text);
    Fixture f;
    // The command is deleted without being pushed or run, so its destructor has to release an
    // entry it never inserted.
    QScopedPointer<QUndoCommand> command(make(f));
    QCOMPARE(command->text(), text);
    // An id of -1 is the QUndoCommand value for "never merge", which noMerging depends on.
    QCOMPARE(command->id(), -1);
}

void TestEditorCommands::undoRedo_data()
{
    QTest::addColumn<Make>("make");
    // The last argument of each command is the index it is handed. undonePath is pathOf() of the
    // index that the model's undone signal carries. "-" is expected for the whole-tree commands
    // and for the deleted list.
    QTest::addColumn<QString>("undonePath");   // where undo points the window

    QTest::newRow("name") << Make([](Fixture &f) {
        return new CommandChangeName(QStringLiteral("Query"), f.item(QStringLiteral("1")), &f.model, f("1", 0));
    }) << "1";
    QTest::newRow("comment") << Make([](Fixture &f) {
        return new CommandChangeComment(QString(), f.item(QStringLiteral("2/0/1")), &f.model, f("2/0/1", 2));
    }) << "2/0/1";
    // The value written as -1 in the file has all 64 bits set.
    QTest::newRow("code of all-ones enum") << Make([](Fixture &f) {
        // Entry 2/0/3 holds all 64 bits set. Undoing the change to 5 must give every one of those
        // bits back.
        return new CommandChangeID(5, true, f.item(QStringLiteral("2/0/3")), &f.model, f("2/0/3", 1));
    }) << "2/0/3";
    QTest::newRow("remove code") << Make([](Fixture &f) {
        return new CommandChangeID(0, false, f.item(QStringLiteral("1")), &f.model, f("1", 1));
    }) << "1";
    QTest::newRow("whole item") << Make([](Fixture &f) {
        Item *item = f.item(QStringLiteral("4"));
        return new CommandChange(changedData(item), item, &f.model, f("4", 0));
    }) << "4";
    QTest::newRow("whole all-ones enum") << Make([](Fixture &f) {
        Item *item = f.item(QStringLiteral("2/0/3"));
        return new CommandChange(changedData(item), item, &f.model, f("2/0/3", 0));
    }) << "2/0/3";
    // An insert points at the entry that held its place.
    QTest::newRow("insert") << Make([](Fixture &f) {
        // The new enum goes in at row 1 of 2/0. Undo points at 2/0/1, the entry that sits at row 1
        // again once the insert is gone.
        return new CommandNew(entry(Enum), 1, f.item(QStringLiteral("2/0")), &f.model, f("2/0/1"));
    }) << "2/0/1";
    QTest::newRow("delete list") << Make([](Fixture &f) {
        CommandDelete *c = new CommandDelete(0, f.item(QStringLiteral("2")), &f.model, f("2/0"));
        c->setMode(CommandDelete::Remove);
        return c;
    }) << "-";
    QTest::newRow("new tree") << Make([](Fixture &f) {
        return new CommandReplaceAll(nullptr, &f.model, QModelIndex());
    }) << "-";
    QTest::newRow("replace tree") << Make([](Fixture &f) {
        return new CommandReplaceAll(EditorTest::parseTree("<mtd16><tag name=\"X\" id=\"0x1\"/></mtd16>"), &f.model,
                                     QModelIndex());
    }) << "-";
}

// Each side is compared through describe() of the whole tree, so any changed field or tree shape
// shows up.
void TestEditorCommands::undoRedo()
{
    QFETCH(Make, make);
    QFETCH(QString, undonePath);
    Fixture f;
    QSignalSpy undone(&f.model, &EditorModel::undone);
    const QString before = EditorTest::describe(f.model.root());
    // push() runs redo() once, so `after` is the state with the command applied.
    f.stack.push(make(f));
    const QString after = EditorTest::describe(f.model.root());
    QVERIFY(after != before);
    QCOMPARE(undone.count(), 0);

    // Three rounds catch commands that survive only the first undo and redo. undone fires on each
    // undo and never on redo, so after round r the count is r + 1.
    for (int round = 0; round < 3; ++round) {
        f.stack.undo();
        QCOMPARE(EditorTest::describe(f.model.root()), before);
        QCOMPARE(undone.count(), round + 1);
        QCOMPARE(pathOf(undone.last().at(0).value<QModelIndex>()), undonePath);
        f.stack.redo();
        QCOMPARE(EditorTest::describe(f.model.root()), after);
        QCOMPARE(undone.count(), round + 1);
    }
    QVERIFY(EditorTest::describe(f.model.root()).contains(QLatin1String("BROKEN")) == false);
}

// A second redo or undo in a row changes nothing more.
void TestEditorCommands::repeatedCallsDoNothingMore()
{
    // The commands run directly, without a stack, so nothing stops a second redo or undo from
    // reaching them.
    Fixture f;
    const QString before = EditorTest::describe(f.model.root());
    CommandNew insert(entry(Tag), 0, f.model.root(), &f.model, QModelIndex());
    // The pointer to "2" is taken before the insert. After the insert at row 0, that same entry is
    // found at path "3".
    CommandDelete remove(0, f.item(QStringLiteral("2")), &f.model, QModelIndex());
    CommandReplaceAll replace(nullptr, &f.model, QModelIndex());
    insert.redo();
    insert.redo();
    // The top level had 6 rows, so one insert gives 7, and the second redo must not add an 8th.
    QCOMPARE(f.model.rowCount(), 7);
    remove.redo();
    remove.redo();
    // Entry "2" had only its list child, so after the delete it has 0 rows, and 1 again after
    // undo.
    QCOMPARE(f.model.rowCount(f("3")), 0);
    remove.undo();
    remove.undo();
    QCOMPARE(f.model.rowCount(f("3")), 1);
    insert.undo();
    insert.undo();
    QCOMPARE(EditorTest::describe(f.model.root()), before);
    // A null replacement empties the top level. Undo must bring back the exact tree from before.
    replace.redo();
    QCOMPARE(f.model.rowCount(), 0);
    replace.undo();
    QCOMPARE(EditorTest::describe(f.model.root()), before);
}

// The same cell edited twice is two undo steps.
void TestEditorCommands::noMerging()
{
    Fixture f;
    // setData on the model pushes commands onto f.stack, as the count of 3 shows.
    QVERIFY(f.model.setData(f("1", 0), QStringLiteral("A")));
    QVERIFY(f.model.setData(f("1", 0), QStringLiteral("B")));
    QVERIFY(f.model.setData(f("0", 0), QStringLiteral("C")));
    QCOMPARE(f.stack.count(), 3);
    // The first edit renames "1", which already had a name, so it reads "Change name". Entry "0"
    // had none, so its edit reads "Set name".
    QCOMPARE(f.stack.text(0), QStringLiteral("Change name"));
    QCOMPARE(f.stack.text(2), QStringLiteral("Set name"));
}

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestEditorCommands)
#include "tst_editor_commands.moc"
