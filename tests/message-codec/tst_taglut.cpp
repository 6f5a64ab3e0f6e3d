// Name lookup tables built from a definition tree.

#include "codec-fixture.h"
#include "mtd16-lut.h"

#include <QtTest>

#include <memory>

using namespace CodecFixture;

class TestTagLut : public QObject
{
    Q_OBJECT

private slots:
    void emptyTable();
    void lookupsAndFallbacks();
    void duplicatesAndSkippedItems();
    void namesInALargeTable();
    void displayModes();
    void keepsCopies();
};

void TestTagLut::emptyTable()
{
    std::unique_ptr<MTD16::Item> root(new MTD16::Item);
    root->type = MTD16::Root;
    // A root with no children and a null root must both give the same empty table and the same
    // fallbacks.
    for (const MTD16::Item *r : { root.get(), static_cast<MTD16::Item *>(nullptr) }) {
        const MTD16::TagDataLut lut(r);
        QVERIFY(lut.isEmpty());
        QCOMPARE(lut.tagName(0x1234), QStringLiteral("0x1234"));
        // The fallback pads a tag to four hex digits after "0x", 0x1A giving 0x001A.
        QCOMPARE(lut.tagName(0x1A), QStringLiteral("0x001A"));
        // With no entry the value prints as unsigned decimal, so 4000000000 keeps its full value.
        QCOMPARE(lut.enumName(0x1234, 4000000000u), QStringLiteral("4000000000"));
        QCOMPARE(lut.bitName(0x1234, 5), QStringLiteral("5"));
        // Every reverse lookup reports a miss as -1.
        QCOMPARE(lut.enumNumber(0x1234, "A"), -1);
        QCOMPARE(lut.bitNumber(0x1234, "A"), -1);
        QCOMPARE(lut.tagNumber("A"), -1);
    }
}

void TestTagLut::lookupsAndFallbacks()
{
    std::unique_ptr<MTD16::Item> root(makeDefinitions());
    const MTD16::TagDataLut lut(root.get());
    QCOMPARE(lut.tagName(0x1005), QStringLiteral("Count"));
    QCOMPARE(lut.tagNumber("Count"), 0x1005);
    QCOMPARE(lut.enumName(0x1006, 3), QStringLiteral("Ready"));
    QCOMPARE(lut.enumNumber(0x1006, "Fast"), 2);
    // Known tag, unknown value: the tag's display mode (hexadecimal, 2 digits).
    QCOMPARE(lut.enumName(0x1006, 4), QStringLiteral("0x04"));
    // Known tag without that enum and default mode: signed decimal.
    QCOMPARE(lut.enumName(0x1005, 4294967295u), QStringLiteral("4294967295"));
    // Unnamed enum: found by number with its empty name, never by name.
    QCOMPARE(lut.enumName(0x1006, 7), QString());
    // An empty name must not match the nameless enum 7.
    QCOMPARE(lut.enumNumber(0x1006, QString()), -1);
    QCOMPARE(lut.bitName(0x7001, 40), QStringLiteral("High"));
    QCOMPARE(lut.bitNumber(0x7001, "D"), 3);
    // Bit 1 has no name, so its number is returned as text.
    QCOMPARE(lut.bitName(0x7001, 1), QStringLiteral("1"));
    // Enum names are not searched when looking up bits, so Fast is not found in the bit table.
    QCOMPARE(lut.bitNumber(0x7001, "Fast"), -1);
    QCOMPARE(lut.enumNumber(0x7001, "A"), -1);
    QVERIFY(lut.findTag(0x1010)->secure);
}

void TestTagLut::duplicatesAndSkippedItems()
{
    std::unique_ptr<MTD16::Item> root(new MTD16::Item);
    root->type = MTD16::Root;
    MTD16::Item *first = addTag(root.get(), 0x1001, "First");
    addEnum(first, 1, "One");
    addTag(root.get(), 0x1001, "Second");
    addItem(root.get(), MTD16::Tag, 0x1002, QString());                 // no name
    addItem(root.get(), MTD16::Tag, 0x1003, "NoId", QString(), false); // no id
    addItem(root.get(), MTD16::Tag, 0, QString(), "a comment", false);  // comment entry

    MTD16::Item *tag = addTag(root.get(), 0x1004, "Values");
    addEnum(tag, (quint64(1) << 32) + 5, "Big");
    addEnum(tag, 6, "Dup");
    addEnum(tag, 7, "Dup");
    addItem(list(tag, MTD16::Enums), MTD16::Enum, 8, QString(), "nameless");
    addItem(list(tag, MTD16::Enums), MTD16::Enum, 9, "NoId", QString(), false);
    addBit(tag, 0, "B0");
    addItem(list(tag, MTD16::Bits), MTD16::Bit, 1, QString());
    // A second Enums list of the same tag is not read.
    MTD16::Item *second = addItem(tag, MTD16::Enums, 0, QString(), QString(), false);
    addItem(second, MTD16::Enum, 10, "Later");

    const MTD16::TagDataLut lut(root.get());
    // Only 0x1001 and 0x1004 enter: the entry without a name, the entry without an id and the
    // comment entry are skipped, and the second 0x1001 does not add a row.
    QCOMPARE(lut.count(), 2);
    // By number the later duplicate wins, but First is still found by name, and it still holds its
    // own single enum.
    QCOMPARE(lut.tagName(0x1001), QStringLiteral("Second"));
    QCOMPARE(lut.tagNumber("First"), 0x1001);
    QCOMPARE(lut.findTag("First")->enums.count(), 1);
    QCOMPARE(lut.tagName(0x1002), QStringLiteral("0x1002"));
    QCOMPARE(lut.tagNumber("NoId"), -1);

    const MTD16::TagData *values = lut.findTag(0x1004);
    QVERIFY(values);
    // The enum id has bit 32 set, and only its low 32 bits are kept, so it is found as 5.
    QCOMPARE(lut.enumName(0x1004, 5), QStringLiteral("Big")); // low 32 bits of the id
    QCOMPARE(lut.enumNumber(0x1004, "Big"), 5);
    QCOMPARE(lut.enumNumber(0x1004, "Dup"), 7);               // the later name wins
    QCOMPARE(lut.enumName(0x1004, 6), QStringLiteral("Dup")); // and the number stays
    // The nameless enum is kept, so it can be found by number with an empty name; the entry
    // without an id is dropped.
    QVERIFY(values->enums.find(8));
    QCOMPARE(lut.enumName(0x1004, 8), QString());
    QVERIFY(!values->enums.find(9));
    QCOMPARE(lut.enumNumber(0x1004, "NoId"), -1);
    QCOMPARE(lut.enumNumber(0x1004, "Later"), -1);
    // Later sits in the second Enums list, which is ignored, so 10 falls back to decimal.
    QCOMPARE(lut.enumName(0x1004, 10), QStringLiteral("10"));
    // The unnamed bit 1 is dropped, unlike the nameless enum 8, so only B0 remains.
    QCOMPARE(values->bits.count(), 1);
}

void TestTagLut::namesInALargeTable()
{
    // Thousands of names, each found, also from a run inside a longer text;
    // near misses are not.
    std::unique_ptr<MTD16::Item> root(new MTD16::Item);
    root->type = MTD16::Root;
    const int count = 5000;
    for (int i = 0; i < count; ++i)
        addTag(root.get(), quint64(0x1000 + i), QStringLiteral("Tag%1").arg(i));
    const MTD16::TagDataLut lut(root.get());
    QCOMPARE(lut.count(), count);
    for (int i = 0; i < count; ++i) {
        const QString text = QStringLiteral("=Tag%1 ").arg(i);
        // The name is looked up as a slice of a longer string, so the lookup must honour the
        // view's bounds rather than read to the end of the text.
        const MTD16::TagData *t = lut.findTag(QStringView(text).mid(1, text.size() - 2));
        if (!t || t->id != quint64(0x1000 + i))
            QFAIL(qPrintable(text));
    }
    // The misses are a prefix, one past the last tag, a case change, a trailing space, an empty
    // string and a leading zero.
    for (const char *miss : {"Tag", "Tag5000", "tag1", "Tag1 ", "", "Tag01"})
        QVERIFY2(!lut.findTag(QString::fromLatin1(miss)), miss);
}

void TestTagLut::displayModes()
{
    std::unique_ptr<MTD16::Item> root(new MTD16::Item);
    root->type = MTD16::Root;
    MTD16::Item *tag = addTag(root.get(), 0x1001, "T");
    tag->ItemData::displayMode.mode = MTD16::DisplayMode::Octal;
    MTD16::Item *e = addEnum(tag, 1, "E");
    // The Enums list gets its own mode, two-digit hex, so its enums take that mode instead of the
    // tag's octal one.
    list(tag, MTD16::Enums)->ItemData::displayMode = { MTD16::DisplayMode::Hex, 2 };
    MTD16::Item *b = addBit(tag, 0, "B");

    const MTD16::TagDataLut lut(root.get());
    const MTD16::TagData *t = lut.findTag(0x1001);
    // The tag keeps its own mode; entries carry the mode they inherit.
    QCOMPARE(t->displayMode.mode, int(MTD16::DisplayMode::Octal));
    QCOMPARE(t->enums.find(1)->displayMode.mode, int(MTD16::DisplayMode::Hex));
    QCOMPARE(t->enums.find(1)->displayMode.digits, 2);
    // No mode is set on the Bits list, so the bit inherits octal from the tag.
    QCOMPARE(t->bits.find(quint32(0))->displayMode.mode, int(MTD16::DisplayMode::Octal));
    Q_UNUSED(e);
    Q_UNUSED(b);
}

void TestTagLut::keepsCopies()
{
    std::unique_ptr<MTD16::Item> root(makeDefinitions());
    const MTD16::TagDataLut lut(root.get());
    // The tree is freed before any lookup, so every name below must come from copies held by the
    // table.
    root.reset();
    QCOMPARE(lut.tagName(0x7001), QStringLiteral("Flags"));
    QCOMPARE(lut.bitName(0x7001, 2), QStringLiteral("C"));
    QCOMPARE(lut.enumName(0x1006, 2), QStringLiteral("Fast"));
}

QTEST_APPLESS_MAIN(TestTagLut)
#include "tst_taglut.moc"
