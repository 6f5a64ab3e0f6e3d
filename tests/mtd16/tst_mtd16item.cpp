// The definition tree: structure, searches, collisions, enumeration counts,
// display-mode inheritance and the dump.
#include "mtd16-item.h"

#include "tree-test.h"

#include <QtTest>

#include <memory>

using namespace MTD16;
using TreeTest::makeItem;

// Registers QList<qint64> with Qt's meta-type system so a QTest data column can carry the list of
// ids used by enumCountOf_data.
Q_DECLARE_METATYPE(QList<qint64>)

namespace {

// Collects the children's names in row order, so a whole child list can be checked with one
// QStringList comparison; unnamed children show up as empty strings.
QStringList names(const Item &item)
{
    QStringList out;
    for (const Item *c : item.children)
        out << c->name;
    return out;
}

} // namespace

// Each private slot is one test; a slot ending in _data fills the rows that QFETCH reads in the
// slot of the same name, which runs once per row.
class TestMtd16Item : public QObject
{
    Q_OBJECT

private slots:
    void structure();
    void outOfRangeIndexes();
    void sortByType();
    void dataEquality();
    void enumCountOf_data();
    void enumCountOf();
    void findButId();
    void findButName();
    void collision_data();
    void collision();
    void specialEntries_data();
    void specialEntries();
    void findInTag();
    void displayModeInherited();
    void formatIdOf();
    void parentType_data();
    void parentType();
    void dumpText();
};

// The test expects insertChildBefore to prepend for index 0 and for a negative index such as -4,
// and to append for an index past the end such as 99.
void TestMtd16Item::structure()
{
    Item root;
    Item *a = makeItem(Tag, "A");
    Item *b = makeItem(Tag, "B");
    Item *c = makeItem(Tag, "C");
    root.appendChild(b);
    root.insertChildBefore(0, a);
    root.insertChildBefore(99, c);
    QCOMPARE(names(root), QStringList({ "A", "B", "C" }));
    Item *d = makeItem(Tag, "D");
    // At this point the list is A, B, C, so index 2 names C and D lands between B and C.
    root.insertChildBefore(2, d);
    QCOMPARE(names(root), QStringList({ "A", "B", "D", "C" }));
    Item *e = makeItem(Tag, "E");
    root.insertChildBefore(-4, e);
    QCOMPARE(names(root), QStringList({ "E", "A", "B", "D", "C" }));
    QCOMPARE(d->parent, &root);
    // After E is prepended, D has moved from row 2 to row 3; a root with no parent reports row 0.
    QCOMPARE(d->row(), 3);
    QCOMPARE(root.row(), 0);
    QCOMPARE(root.child(1), a);

    // The detached child is held by the unique_ptr, which deletes it when the test ends.
    std::unique_ptr<Item> taken(root.takeChild(3));
    QCOMPARE(taken.get(), d);
    QCOMPARE(taken->parent, &root); // left as it was
    QCOMPARE(names(root), QStringList({ "E", "A", "B", "C" }));
    // removeChild returns nothing, unlike takeChild; removing row 0 drops E and shifts the others
    // up by one.
    root.removeChild(0);
    QCOMPARE(names(root), QStringList({ "A", "B", "C" }));
}

// Indexes below 0 and equal to the child count are both out of range: takeChild and child return
// null, and removeChild leaves the list unchanged.
void TestMtd16Item::outOfRangeIndexes()
{
    Item root;
    root.appendChild(makeItem(Tag, "A"));
    root.appendChild(makeItem(Tag, "B"));
    QVERIFY(!root.takeChild(-1));
    QVERIFY(!root.takeChild(2));
    root.removeChild(-1);
    root.removeChild(2);
    QVERIFY(!root.child(-1));
    QVERIFY(!root.child(2));
    QCOMPARE(names(root), QStringList({ "A", "B" }));
}

void TestMtd16Item::sortByType()
{
    Item tag;
    tag.type = Tag;
    tag.appendChild(makeItem(Tag));          // a newline entry
    tag.appendChild(makeItem(Enums, "e"));
    tag.appendChild(makeItem(Bits, "b"));
    // The expected order puts the bits list first, then the enums list, then the unnamed Tag
    // entry.
    tag.sortChildrenByType();
    QCOMPARE(names(tag), QStringList({ "b", "e", "" }));
}

// Equality covers the full 64-bit id, the digit count of the display mode and the secure flag; a
// change to any one of them makes the copies unequal.
void TestMtd16Item::dataEquality()
{
    ItemData a;
    a.type = Enum;
    a.id = 0x100000001ull;
    a.hasId = true;
    ItemData b = a;
    QVERIFY(a == b);
    b.id = 1; // differs above 32 bits only
    QVERIFY(a != b);
    b = a;
    b.displayMode.digits = 2;
    QVERIFY(a != b);
    b = a;
    b.secure = true;
    QVERIFY(a != b);
}

void TestMtd16Item::enumCountOf_data()
{
    // Each row lists the ids of an Enums list in order, with -1 standing for an entry without an
    // id. The expected count is nonzero when the ids run up by one from 0 or from 1 and there is
    // no gap or reversal. For example, {0, 1, 2} gives 3, while {0, 2} and {1, 0} give 0.
    QTest::addColumn<QList<qint64>>("ids"); // -1: no id
    QTest::addColumn<uint>("count");
    QTest::newRow("empty") << QList<qint64>() << 0u;
    QTest::newRow("from 0") << QList<qint64>({ 0, 1, 2 }) << 3u;
    QTest::newRow("from 1") << QList<qint64>({ 1, 2, 3 }) << 3u;
    QTest::newRow("only 1") << QList<qint64>({ 1 }) << 1u;
    QTest::newRow("from 5") << QList<qint64>({ 5, 6, 7 }) << 0u;
    QTest::newRow("gap") << QList<qint64>({ 0, 2 }) << 0u;
    QTest::newRow("descending") << QList<qint64>({ 1, 0 }) << 0u;
    QTest::newRow("entries without id") << QList<qint64>({ -1, 0, -1, 1, -1 }) << 2u;
    QTest::newRow("only entries without id") << QList<qint64>({ -1, -1 }) << 0u;
    QTest::newRow("first above 32 bits") << QList<qint64>({ 0x100000000ll, 0x100000001ll }) << 0u;
    QTest::newRow("low 32 bits start") << QList<qint64>({ 0x100000001ll, 2 }) << 2u;
}

void TestMtd16Item::enumCountOf()
{
    QFETCH(QList<qint64>, ids);
    QFETCH(uint, count);
    Item list;
    list.type = Enums;
    // Each listed id becomes one Enum child, so the list's row order is the same as the row's id
    // order.
    for (qint64 id : ids)
        list.appendChild(makeItem(Enum, QString(), id));
    QCOMPARE(list.enumCount(), count);
}

void TestMtd16Item::findButId()
{
    Item list;
    list.type = Enums;
    Item *noId = makeItem(Enum, "a");
    noId->id = 7; // not given, so never found
    Item *first = makeItem(Enum, "b", 7);
    Item *second = makeItem(Enum, "c", 7);
    list.appendChild(noId);
    list.appendChild(first);
    list.appendChild(second);
    list.appendChild(makeItem(Enum, "d", 0x100000007ll));
    // findBut returns the row of a child whose id matches, leaving out the given item. Row 0 holds
    // 7 only in its id field without the id being set, so the first match is row 1; leaving out
    // `first` moves the match to row 2.
    QCOMPARE(list.findBut(7u, nullptr), 1);
    QCOMPARE(list.findBut(7u, first), 2);
    QCOMPARE(list.findBut(8u, nullptr), -1);
}

void TestMtd16Item::findButName()
{
    Item list;
    list.type = Enums;
    Item *a = makeItem(Enum, "a", 1);
    list.appendChild(makeItem(Enum)); // unnamed
    list.appendChild(a);
    // Searching by name works the same way. The unnamed child in row 0 matches a null name, and
    // leaving out the only "a" gives -1.
    QCOMPARE(list.findBut("a", nullptr), 1);
    QCOMPARE(list.findBut("a", a), -1);
    QCOMPARE(list.findBut(QString(), nullptr), 0);
}

void TestMtd16Item::collision_data()
{
    QTest::addColumn<QString>("nameA");
    QTest::addColumn<qint64>("idA");
    QTest::addColumn<QString>("nameB");
    QTest::addColumn<qint64>("idB");
    QTest::addColumn<int>("flags");
    // Rows give two siblings, with -1 meaning no id. Empty names never raise NameCollision, and a
    // missing id never raises IdCollision. Ids are compared in all 64 bits: 0x100000003 and 3 do
    // not collide.
    QTest::newRow("unnamed, different ids") << "" << 1ll << "" << 2ll << 0;
    QTest::newRow("unnamed, same ids") << "" << 1ll << "" << 1ll << int(Item::IdCollision);
    QTest::newRow("same name, no ids") << "A" << -1ll << "A" << -1ll << int(Item::NameCollision);
    QTest::newRow("both") << "A" << 3ll << "A" << 3ll << int(Item::NameCollision | Item::IdCollision);
    QTest::newRow("one without id") << "A" << 3ll << "B" << -1ll << 0;
    QTest::newRow("differ above 32 bits") << "A" << 0x100000003ll << "B" << 3ll << 0;
}

void TestMtd16Item::collision()
{
    QFETCH(QString, nameA);
    QFETCH(qint64, idA);
    QFETCH(QString, nameB);
    QFETCH(qint64, idB);
    QFETCH(int, flags);
    Item list;
    list.type = Enums;
    Item *a = makeItem(Enum, nameA, idA);
    list.appendChild(a);
    list.appendChild(makeItem(Enum, nameB, idB));
    QCOMPARE(int(a->findCollision()), flags);

    // A lone item has no siblings to compare with, so even a named one reports no collision.
    Item alone;
    alone.name = "A";
    QCOMPARE(int(alone.findCollision()), 0);
}

void TestMtd16Item::specialEntries_data()
{
    // Each row builds one item and gives the expected isNewline and isComment results. It also
    // gives the one type for which isValid holds, or -2 when isValid fails for every type.
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<bool>("newline");
    QTest::addColumn<bool>("isCommentEntry");
    QTest::addColumn<int>("validFor"); // -2: valid for nothing
    QTest::newRow("newline tag") << int(Tag) << "" << -1ll << "" << true << false << -2;
    QTest::newRow("newline enum") << int(Enum) << "" << -1ll << "" << true << false << -2;
    QTest::newRow("no newline enums") << int(Enums) << "" << -1ll << "" << false << false << -2;
    QTest::newRow("comment tag") << int(Tag) << "" << -1ll << "note" << false << true << -2;
    QTest::newRow("comment unset type") << -1 << "" << -1ll << "note" << false << true << -2;
    // A comment on a Root item does not make it a comment entry, unlike the same comment on a Tag
    // or on an unset type.
    QTest::newRow("comment root") << int(Root) << "" << -1ll << "note" << false << false << -2;
    QTest::newRow("tag") << int(Tag) << "A" << 0x1001ll << "" << false << false << int(Tag);
    QTest::newRow("unnamed enum") << int(Enum) << "" << 4ll << "" << false << false << int(Enum);
    QTest::newRow("unnamed bit") << int(Bit) << "" << 4ll << "" << false << false << -2;
    QTest::newRow("named enums list") << int(Enums) << "E" << 1ll << "" << false << false << int(Enums);
}

void TestMtd16Item::specialEntries()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(qint64, id);
    QFETCH(QString, comment);
    QFETCH(bool, newline);
    QFETCH(bool, isCommentEntry);
    QFETCH(int, validFor);
    std::unique_ptr<Item> item(makeItem(ItemType(type), name, id));
    item->comment = comment;
    QCOMPARE(item->isNewline(), newline);
    QCOMPARE(item->isComment(), isCommentEntry);
    // The loop checks the unset value -1 and each of the six type values 0 to 5.
    for (int t = -1; t <= 5; ++t) {
        // With -1 any named tag, value or bit passes.
        bool expected = t == validFor;
        // For example, the named Enums list is valid for Enums, but with -1 it is expected to fail
        // because its type is not Tag, Enum or Bit. The unnamed Enum keeps the plain expectation
        // and fails with -1.
        if (t == -1 && validFor >= 0 && !name.isEmpty())
            expected = type == Tag || type == Enum || type == Bit;
        QVERIFY2(item->isValid(ItemType(t)) == expected, qPrintable(QString("type %1").arg(t)));
    }
}

void TestMtd16Item::findInTag()
{
    Item tag;
    tag.type = Tag;
    Item *bits = makeItem(Bits);
    Item *enums = makeItem(Enums);
    tag.appendChild(bits);
    tag.appendChild(enums);
    // The lookup searches a Tag's children by type. Enum items are not direct children of a tag,
    // so asking for Enum gives null, and so does asking an Enums list.
    QCOMPARE(tag.findInTagByItemType(Enums), enums);
    QCOMPARE(tag.findInTagByItemType(Bits), bits);
    QVERIFY(!tag.findInTagByItemType(Enum));
    QVERIFY(!enums->findInTagByItemType(Enums));
}

void TestMtd16Item::displayModeInherited()
{
    Item tag;
    tag.type = Tag;
    tag.ItemData::displayMode = { DisplayMode::Octal, 5 };
    Item *enums = makeItem(Enums);
    enums->ItemData::displayMode = { DisplayMode::Hex, 2 };
    Item *value = makeItem(Enum, "v", 10);
    value->ItemData::displayMode.digits = 7;
    tag.appendChild(enums);
    enums->appendChild(value);
    // The list's mode wins over the entry's own digits of 7: 10 in hex with 2 digits prints as
    // "0x0A".
    QCOMPARE(value->displayMode(), (DisplayMode{ DisplayMode::Hex, 2 }));
    QCOMPARE(value->formatId(), QString("0x0A"));

    // A default-constructed mode on the list makes the lookup fall through to the tag's octal mode
    // with 5 digits.
    enums->ItemData::displayMode = DisplayMode();
    QCOMPARE(value->displayMode(), (DisplayMode{ DisplayMode::Octal, 5 }));

    // With no mode anywhere an entry keeps its own digits.
    tag.ItemData::displayMode = DisplayMode();
    QCOMPARE(value->displayMode(), (DisplayMode{ DisplayMode::Default, 7 }));
    // Default mode with the entry's 7 digits pads decimal 10 to "0000010".
    QCOMPARE(value->formatId(), QString("0000010"));
}

void TestMtd16Item::formatIdOf()
{
    Item tag;
    tag.type = Tag;
    tag.id = 0x12;
    tag.hasId = true;
    tag.ItemData::displayMode = { DisplayMode::Binary, 0 };
    // A tag's id prints in hex with four digits even when its mode is Binary: 0x12 gives "0x0012".
    QCOMPARE(tag.formatId(), QString("0x0012"));
    tag.id = 0x100001234ull; // only the low 32 bits
    QCOMPARE(tag.formatId(), QString("0x1234"));

    Item bit;
    bit.type = Bit;
    bit.id = 5;
    bit.ItemData::displayMode = { DisplayMode::Binary, 4 };
    // A Bit in Binary mode with 4 digits prints 5 as "0y0101".
    QCOMPARE(bit.formatId(), QString("0y0101"));
}

void TestMtd16Item::parentType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("parent");
    // Rows cast raw integers, including -1 and 6, which are not listed types, to ItemType. Root
    // and both out-of-range values have no parent type, shown as -1.
    QTest::newRow("unset") << -1 << -1;
    QTest::newRow("root") << int(Root) << -1;
    QTest::newRow("tag") << int(Tag) << int(Root);
    QTest::newRow("enums") << int(Enums) << int(Tag);
    QTest::newRow("enum") << int(Enum) << int(Enums);
    QTest::newRow("bits") << int(Bits) << int(Tag);
    QTest::newRow("bit") << int(Bit) << int(Bits);
    QTest::newRow("above") << 6 << -1;
}

void TestMtd16Item::parentType()
{
    QFETCH(int, type);
    QFETCH(int, parent);
    QCOMPARE(int(Item::matchingParentType(ItemType(type))), parent);
}

void TestMtd16Item::dumpText()
{
    Item root;
    root.type = Root;
    root.appendChild(makeItem(Tag, "A", 0x1001));
    // Each line holds indentation, the row, the type name and ": name = id" for items that have
    // them. The indentation is the argument plus two spaces, and each level adds two more. So
    // dumpText(0) indents the root by 2 and its tag by 4.
    QCOMPARE(root.dumpText(0), QByteArray("  0 Root\n    0 Tag: A = 0x1001\n"));

    Item *tag = makeItem(Tag, "B", 0xD010);
    Item *bits = makeItem(Bits);
    Item *enums = makeItem(Enums);
    tag->appendChild(bits);
    tag->appendChild(enums);
    bits->appendChild(makeItem(Bit, "x", 63));
    enums->appendChild(makeItem(Enum, "big", qint64(0x123456789ll)));
    root.appendChild(tag);
    Item *odd = makeItem(ItemType(-1), "q", 2);
    root.appendChild(odd);
    // Called with 2, the tag in row 1 is indented by 4. Its unnamed lists show only row and type,
    // while 63 pads to "0x003F". An id above 16 bits prints in full, as in "0x123456789".
    QCOMPARE(tag->dumpText(2), QByteArray("    1 Tag: B = 0xD010\n"
                                          "      0 Bits\n"
                                          "        0 Bit: x = 0x003F\n"
                                          "      1 Enums\n"
                                          "        0 Enum: big = 0x123456789\n"));
    // The out-of-range type -1 prints as its unsigned 32-bit value in place of a type name.
    QCOMPARE(odd->dumpText(0), QByteArray("  2 4294967295: q = 0x0002\n"));
}

// The appless main runs the tests without creating an application object. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestMtd16Item)
#include "tst_mtd16item.moc"
