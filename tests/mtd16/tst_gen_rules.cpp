// The selection and formatting rules of the generators on small trees: tag
// groups, enumeration and mask forms, values in their display modes, and
// the forms that keep generated code valid.

#include <QtTest>

#include "gen/generate.h"

// Each slot builds a small tree with GenTest::parseTags and checks the generator output for lines
// in a given order, while the golden-file tests cover the exact columns.
class TestGenRules : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void longName();
    void literals_data();
    void literals();
    void luaKeys_data();
    void luaKeys();
    void escapes();
};

// The output's lines with runs of blanks squeezed to one, so that the tests
// check content and order while the golden files check the columns.
static QStringList squeezedLines(const QByteArray &text)
{
    // Splitting on '\n' leaves an empty last entry after the final newline, and simplified() turns
    // a blank line into "", so an expected block can ask for blank lines by listing empty strings.
    QStringList lines;
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n')))
        lines << line.simplified();
    return lines;
}

// True when block appears as consecutive entries of lines; an empty block matches at index 0, and
// a block longer than lines never enters the loop and gives false.
static bool containsBlock(const QStringList &lines, const QStringList &block)
{
    // The bound i + block.size() <= lines.size() keeps every window full length, so mid() never
    // returns a short list that could compare equal by accident.
    for (int i = 0; i + block.size() <= lines.size(); ++i) {
        if (lines.mid(i, block.size()) == block)
            return true;
    }
    return false;
}

// Columns: kind picks the generator, tags is the XML fragment of tag elements, block lists
// consecutive squeezed lines that must appear, and absent lists texts that must occur nowhere in
// the raw output.
void TestGenRules::lines_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("tags");
    QTest::addColumn<QStringList>("block");
    QTest::addColumn<QStringList>("absent");

    // Pairs first (the answer wherever it stands), then the other nested
    // tags, then the plain ones; every code once.
    const QString groups = QStringLiteral(
        "<tag name='Ans' id='0xE005'/><tag name='Req' id='0xD005'/><tag name='Req2' id='0xD005'/>"
        "<tag name='Lone' id='0xD007'/><tag name='Orphan' id='0xE008'/><tag name='Lst' id='0xC001'/>"
        "<tag name='Plain' id='0x1001'/><tag name='PlainDup' id='0x1001'/><tag id='0x1002'/>");
    // Req (0xD005) is followed by Ans (0xE005) even though Ans comes first in the input, because
    // 0xE005 is the answer code of 0xD005. Req2 and PlainDup repeat codes already used and get no
    // line, and the unnamed 0x1002 has no name to write. Blank lines separate the pair, the other
    // nested tags and the plain tags, and each comment is the type word of the top nibble.
    QTest::newRow("header groups") << "header" << groups
                                   << QStringList { "#define MSG_Req 0xD005 /* Request */",
                                                    "#define MSG_Ans 0xE005 /* Answer */", "",
                                                    "#define MSG_Lone 0xD007 /* Request */",
                                                    "#define MSG_Orphan 0xE008 /* Answer */",
                                                    "#define MSG_Lst 0xC001 /* List */", "",
                                                    "#define TAG_Plain 0x1001 /* Integer */", "", "#endif" }
                                   << QStringList { "Req2", "PlainDup", "0x1002" };
    // The Lua table mtd16.lutTag uses the same order and blank separators, with the type word as a
    // trailing -- comment.
    QTest::newRow("lua groups") << "lua" << groups
                                << QStringList { "mtd16.lutTag = {", "Req = 0xD005, -- Request",
                                                 "Ans = 0xE005, -- Answer", "", "Lone = 0xD007, -- Request",
                                                 "Orphan = 0xE008, -- Answer", "Lst = 0xC001, -- List", "",
                                                 "Plain = 0x1001, -- Integer", "}" }
                                << QStringList { "Req2", "PlainDup", "0x1002" };
    // The C++ output splits the groups: nested tags (pairs, Lone, Orphan, Lst) go to namespace Cmd
    // and plain tags to namespace Tag, so the block spans the closing of one and the opening of
    // the other.
    QTest::newRow("cpp groups") << "cpp" << groups
                                << QStringList { "namespace Cmd {", "enum T {", "Req = 0xD005,", "Ans = 0xE005,", "",
                                                 "Lone = 0xD007,", "Orphan = 0xE008,", "Lst = 0xC001,", "};", "}",
                                                 "", "namespace Tag {", "enum T {", "Plain = 0x1001,", "};" }
                                << QStringList { "Req2", "PlainDup", "0x1002" };
    // Only the start of the lookup table is checked: the pair with its type comments, then the
    // blank line before the next group.
    QTest::newRow("cpplut groups") << "cpplut" << groups
                                   << QStringList { "{ \"Req\", 0xD005 }, // Request", "{ \"Ans\", 0xE005 }, // Answer",
                                                    "", "{ \"Lone\", 0xD007 }, // Request" }
                                   << QStringList { "Req2", "PlainDup", "0x1002" };
    // C# puts every tag into the single TagID enum, with blank lines between the groups in place
    // of separate namespaces.
    QTest::newRow("csharp groups") << "csharp" << groups
                                   << QStringList { "public enum TagID", "{", "Req = 0xD005,", "Ans = 0xE005,", "",
                                                    "Lone = 0xD007,", "Orphan = 0xE008,", "Lst = 0xC001,", "",
                                                    "Plain = 0x1001,", "}" }
                                   << QStringList { "Req2", "PlainDup", "0x1002" };

    // An unnamed first tag with the answer code is no partner: the request
    // stands alone and the unnamed tag gets no line.
    const QString unnamed = QStringLiteral("<tag name='Open' id='0xD010'/><tag id='0xE010'/>");
    // The trailing "" shows that the request group ends right after Open, and the absent list
    // shows that 0xE010 is not written anywhere.
    QTest::newRow("header unnamed answer") << "header" << unnamed
                                           << QStringList { "#define MSG_Open 0xD010 /* Request */", "" }
                                           << QStringList { "0xE010" };
    // Open is followed directly by the close of the Cmd enum, so the unnamed tag adds no entry
    // after it.
    QTest::newRow("cpp unnamed answer") << "cpp" << unnamed << QStringList { "Open = 0xD010,", "};" }
                                        << QStringList { "0xE010" };

    // Type nibbles without a type word get no comment; extended tags say Int64.
    const QString types = QStringLiteral("<tag name='Odd' id='0xA001'/><tag name='Ext' id='0x8012'/>");
    // Nibble 0xA has an empty type word, so Odd gets no comment at all. 0x8012 has nibble 8, an
    // extended type, and is labelled Int64.
    QTest::newRow("header type words") << "header" << types
                                       << QStringList { "#define TAG_Odd 0xA001", "#define TAG_Ext 0x8012 /* Int64 */" }
                                       << QStringList();
    QTest::newRow("lua type words") << "lua" << types << QStringList { "Odd = 0xA001,", "Ext = 0x8012, -- Int64" }
                                    << QStringList();
    // The lookup table still writes the // marker for Odd; simplified() drops the trailing blank,
    // so the expected line ends in "//".
    QTest::newRow("cpplut type words") << "cpplut" << types
                                       << QStringList { "{ \"Odd\", 0xA001 }, //", "{ \"Ext\", 0x8012 }, // Int64" }
                                       << QStringList();

    // One mask width per list, from its highest valid bit.
    QTest::newRow("header mask width 7") << "header"
                                         << "<tag name='F' id='0x7001'><bits><bit name='A' id='0'/>"
                                            "<bit name='H' id='7'/></bits></tag>"
                                         << QStringList { "#define BIT_F_A 0", "#define BIT_F_H 7",
                                                          "#define MSK_F_A 0x01", "#define MSK_F_H 0x80", "" }
                                         << QStringList();
    // Bit 8 needs the mask 0x100, three hex digits, so every mask in the same list is padded to
    // three digits (0x001). With bit 7 as the highest, the masks use two digits (0x80).
    QTest::newRow("header mask width 8") << "header"
                                         << "<tag name='F' id='0x7001'><bits><bit name='A' id='0'/>"
                                            "<bit name='H' id='8'/></bits></tag>"
                                         << QStringList { "#define MSK_F_A 0x001", "#define MSK_F_H 0x100" }
                                         << QStringList();
    // Bit 16 gives 0x10000, five digits, so A becomes 0x00001. A tag with bits and no enums keeps
    // its masks in the namespace of its own name, F.
    QTest::newRow("cpp mask width 16") << "cpp"
                                       << "<tag name='F' id='0x7001'><bits><bit name='A' id='0'/>"
                                          "<bit name='H' id='16'/></bits></tag>"
                                       << QStringList { "namespace F {", "enum T {", "A = 0x00001,", "H = 0x10000,",
                                                        "};", "}" }
                                       << QStringList();
    // Bit 31 gives 0x80000000, and the C# enum is declared ": uint" so that this top-bit mask fits
    // its underlying type.
    QTest::newRow("csharp mask width 31") << "csharp"
                                          << "<tag name='F' id='0x7001'><bits><bit name='A' id='0'/>"
                                             "<bit name='H' id='31'/></bits></tag>"
                                          << QStringList { "public enum FMasks : uint", "{", "A = 0x00000001,",
                                                           "H = 0x80000000,", "}" }
                                          << QStringList();
    // Lua writes masks in decimal: bit 30 is 1073741824, and bit 31 appears as -2147483648, the
    // 32-bit pattern 0x80000000 read as signed.
    QTest::newRow("lua masks 30 and 31") << "lua"
                                         << "<tag name='F' id='0x7001'><bits><bit name='A' id='30'/>"
                                            "<bit name='H' id='31'/></bits></tag>"
                                         << QStringList { "mtd16.lutBitF = {", "A = 1073741824,",
                                                          "H = -2147483648,", "}" }
                                         << QStringList();

    // A bit numbered 32 or above keeps its number but has no 32-bit mask.
    const QString beyond = QStringLiteral("<tag name='F' id='0x7001'><bits><bit name='A' id='1'/>"
                                          "<bit name='Far' id='64'/><bit name='Huge' id='18446744073709551615'/>"
                                          "</bits></tag>");
    // In the header, Far and Huge keep their BIT_ defines (Huge, all 64 bits set, is printed as
    // -1), but only A gets an MSK_ define, 0x00000002 here.
    QTest::newRow("header beyond 31") << "header" << beyond
                                      << QStringList { "#define BIT_F_A 1", "#define BIT_F_Far 64", "#define BIT_F_Huge -1",
                                                       "#define MSK_F_A 0x00000002", "" }
                                      << QStringList { "MSK_F_Far", "MSK_F_Huge" };
    // The Lua bit table holds only A = 2 (1 shifted left by 1); Far and Huge are left out entirely
    // because the table holds masks only.
    QTest::newRow("lua beyond 31") << "lua" << beyond << QStringList { "mtd16.lutBitF = {", "A = 2,", "}" }
                                   << QStringList { "Far", "Huge" };
    // C++ lists the bit numbers in FBits, with Huge written unsigned as 18446744073709551615, and
    // the masks in F, where only A has one.
    QTest::newRow("cpp beyond 31") << "cpp" << beyond
                                   << QStringList { "namespace FBits {", "enum T {", "A = 1,", "Far = 64,",
                                                    "Huge = 18446744073709551615,", "};", "}", "", "namespace F {",
                                                    "enum T {", "A = 0x00000002,", "};" }
                                   << QStringList();

    // Dense enumerations are numbered in decimal and counted where the
    // output has a count; an unnamed value has no name to define.
    const QString dense = QStringLiteral("<tag name='M' id='0x1001'><enums><enum name='A' id='1'/>"
                                         "<!-- c --><enum id='2' comment='zweite'/><enum name='C' id='3'/>"
                                         "</enums></tag>");
    // Ids 1, 2 and 3 are dense, so they are written in decimal. CNT_M counts all three values,
    // including the unnamed one that gets no ENU_ define, and the comment 'zweite' is not written.
    QTest::newRow("header dense") << "header" << dense
                                  << QStringList { "#define ENU_M_A 1", "#define ENU_M_C 3", "#define CNT_M 3", "" }
                                  << QStringList { "zweite" };
    // C++ writes the count as EnumCount = 3 in a separate enum C after the enum of values.
    QTest::newRow("cpp dense") << "cpp" << dense
                               << QStringList { "A = 1,", "C = 3,", "};", "enum C {", "EnumCount = 3", "};", "};" }
                               << QStringList { "zweite" };
    // The lookup table keeps the unnamed value as an empty string "" with its id, so the row for
    // every id is still present, and it ends the table with { 0, 0 }.
    QTest::newRow("cpplut dense") << "cpplut" << dense
                                  << QStringList { "{ \"M\", 1 }, // Name and type of the lookup table",
                                                   "{ \"A\", 1 },", "{ \"\", 2 },", "{ \"C\", 3 },", "{ 0, 0 }," }
                                  << QStringList();
    // C# has no count member, so "Count" must not appear, not even inside a longer word.
    QTest::newRow("csharp dense") << "csharp" << dense
                                  << QStringList { "public enum MEnums", "{", "A = 1,", "C = 3,", "}" }
                                  << QStringList { "Count", "zweite" };

    // Lists without usable entries.
    const QString empty = QStringLiteral("<tag name='E' id='0x7001'><bits/><enums><!-- only --></enums></tag>");
    // A tag whose bits and enums lists are both empty writes only its TAG_ line, and the empty
    // sections show up as blank lines before #endif.
    QTest::newRow("header empty lists") << "header" << empty << QStringList { "#define TAG_E 0x7001 /* BitArray */",
                                                                              "", "", "", "#endif" }
                                        << QStringList();
    // Lua still writes both tables, mtd16.lutE and mtd16.lutBitE, each opened and closed with no
    // entries.
    QTest::newRow("lua empty lists") << "lua" << empty
                                     << QStringList { "mtd16.lutE = {", "}", "", "mtd16.lutBitE = {", "}", "" }
                                     << QStringList();
    // C++ writes the tag into the Tag enum but writes no namespace E for the empty lists.
    QTest::newRow("cpp empty lists") << "cpp" << empty << QStringList { "E = 0x7001,", "};", "}", "", "}" }
                                     << QStringList { "namespace E" };
    // The lookup output has no nameLookupE table, and tagLookup holds only the toplevel row and
    // its terminator.
    QTest::newRow("cpplut empty lists") << "cpplut" << empty
                                        << QStringList { "static const TagLookupTable tagLookup[] = {",
                                                         "{ ~0U, nameLookupToplevelTags },", "{ 0, 0 }," }
                                        << QStringList { "nameLookupE" };
    // C# writes none of the three per-tag enums for empty lists.
    QTest::newRow("csharp empty lists") << "csharp" << empty << QStringList { "E = 0x7001,", "}" }
                                        << QStringList { "EEnums", "EBits", "EMasks" };

    // A tag with both lists: the masks and the bit table get names of their
    // own beside the enumeration, so the outputs still compile.
    const QString both = QStringLiteral("<tag name='B' id='0x700A'><bits><bit name='B0' id='0'/></bits>"
                                        "<enums><enum name='E0' id='0'/></enums></tag>");
    // Bit numbers go to BBits and masks to BMasks; the block does not check the namespace of the
    // enumeration.
    QTest::newRow("cpp both lists") << "cpp" << both
                                    << QStringList { "namespace BBits {", "enum T {", "B0 = 0,", "};", "}", "",
                                                     "namespace BMasks {", "enum T {", "B0 = 0x01,", "};", "}" }
                                    << QStringList();
    // Two tagLookup rows share the code 0x700A: one points to the value table nameLookupB and the
    // other to the bit table nameLookupBBits.
    QTest::newRow("cpplut both lists") << "cpplut" << both
                                       << QStringList { "{ 0x700A, nameLookupB },", "{ 0x700A, nameLookupBBits }," }
                                       << QStringList();

    // Names that are keywords of the output language still give valid code.
    QTest::newRow("cpp keywords") << "cpp"
                                  << "<tag name='delete' id='0x1001'><enums><enum name='auto' id='0'/>"
                                     "<enum name='x' id='1'/></enums></tag>"
                                  << QStringList { "namespace Tag {", "enum T {", "delete_ = 0x1001,", "};", "}", "",
                                                   "namespace delete_ {", "enum T {", "auto_ = 0,", "x = 1,", "};" }
                                  << QStringList();
    // C# escapes its keywords with @ (@event, @new). The per-tag enum name eventEnums is built
    // from the raw name and needs no @, because the joined word is not a keyword.
    QTest::newRow("csharp keywords") << "csharp"
                                     << "<tag name='event' id='0x1001'><enums><enum name='new' id='0'/>"
                                        "<enum name='x' id='1'/></enums></tag>"
                                     << QStringList { "public enum TagID", "{", "@event = 0x1001,", "}", "",
                                                      "public enum eventEnums", "{", "@new = 0,", "x = 1,", "}" }
                                     << QStringList();
}

// Block matching runs on squeezed lines, but the absent texts are searched in the raw bytes, so a
// match anywhere fails, even inside a longer word.
void TestGenRules::lines()
{
    QFETCH(QString, kind);
    QFETCH(QString, tags);
    QFETCH(QStringList, block);
    QFETCH(QStringList, absent);

    const auto tree = GenTest::parseTags(tags);
    QVERIFY(tree);
    const QByteArray out = GenTest::generate(kind, tree.get());
    // The message is the whole output, so a failure shows what was generated.
    QVERIFY2(containsBlock(squeezedLines(out), block), out.constData());
    for (const QString &text : absent)
        QVERIFY2(!out.contains(text.toUtf8()), qPrintable(text));
}

// A name longer than its column keeps a single blank before the value.
void TestGenRules::longName()
{
    // Fifty characters overflow the name column of every output tested here.
    const QString name(50, QLatin1Char('n'));
    const auto tree = GenTest::parseTags(QStringLiteral("<tag name='%1' id='0x1001'/>").arg(name));
    QVERIFY(tree);
    const QByteArray header = GenTest::generate(QStringLiteral("header"), tree.get());
    QVERIFY(header.contains("\n#define TAG_" + name.toLatin1() + " 0x1001  /* Integer  */\n"));
    const QByteArray lua = GenTest::generate(QStringLiteral("lua"), tree.get());
    // Lua likewise keeps one blank before "=", while the padding before the -- comment stays.
    QVERIFY(lua.contains("\n  " + name.toLatin1() + " = 0x1001,    -- Integer \n"));
    const QByteArray cpp = GenTest::generate(QStringLiteral("cpp"), tree.get());
    // C++ writes no comment, so only the single blank before "=" is checked.
    QVERIFY(cpp.contains("\n      " + name.toLatin1() + " = 0x1001,\n"));
}

// Values of sparse enumerations and bit numbers follow their display mode
// where the language can say it; otherwise they are written in decimal.
void TestGenRules::literals_data()
{
    // display is the enums display attribute and id is the second value. Each later column is the
    // literal expected for that language; the cpplut table reuses the cpp column.
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QString>("lua");
    QTest::addColumn<QString>("cpp");
    QTest::addColumn<QString>("csharp");

    // Hexadecimal keeps its digit count in every language, since all four accept 0x.
    QTest::newRow("hex 2 digits") << "2x" << "2" << "0x02" << "0x02" << "0x02" << "0x02";
    QTest::newRow("hex") << "x" << "2" << "0x2" << "0x2" << "0x2" << "0x2";
    // Octal 3o gives 8 as three digits, 010, and C and C++ mark octal with a leading 0 (0010). Lua
    // and C# have no octal literal, so they get decimal 8.
    QTest::newRow("octal") << "3o" << "8" << "0010" << "8" << "0010" << "8";
    // Only C++ gets 0b101; the other languages fall back to decimal 5.
    QTest::newRow("binary") << "y" << "5" << "5" << "5" << "0b101" << "5";
    // Plain filled decimal is written unpadded everywhere.
    QTest::newRow("filled decimal") << "4" << "10" << "10" << "10" << "10" << "10";
    // Leading zeros make C and C++ read octal; Lua and C# read decimal.
    QTest::newRow("filled signed") << "4d" << "10" << "10" << "0010" << "10" << "0010";
    // Unsigned with width 6 pads to 000010 only in Lua and C#, where leading zeros stay decimal.
    QTest::newRow("filled unsigned") << "6u" << "10" << "10" << "000010" << "10" << "000010";
    // A negative value is never zero-filled in any language.
    QTest::newRow("filled negative") << "4d" << "-5" << "-5" << "-5" << "-5" << "-5";
    // The value -1 in unsigned mode is written as its 64-bit unsigned value, 18446744073709551615,
    // in all four outputs.
    QTest::newRow("unsigned") << "u" << "-1" << "18446744073709551615" << "18446744073709551615"
                              << "18446744073709551615" << "18446744073709551615";
}

void TestGenRules::literals()
{
    QFETCH(QString, display);
    QFETCH(QString, id);
    QFETCH(QString, header);
    QFETCH(QString, lua);
    QFETCH(QString, cpp);
    QFETCH(QString, csharp);

    // Ids 7 and id make the list sparse, so the display mode applies.
    const auto tree = GenTest::parseTags(QStringLiteral("<tag name='M' id='0x1001'><enums display='%1'>"
                                                        "<enum name='S' id='7'/><enum name='V' id='%2'/>"
                                                        "</enums></tag>")
                                             .arg(display, id));
    QVERIFY(tree);
    // Each language is generated separately, and its squeezed lines must hold the whole V line.
    const QStringList headerLines = squeezedLines(GenTest::generate(QStringLiteral("header"), tree.get()));
    QVERIFY2(headerLines.contains(QStringLiteral("#define ENU_M_V ") + header), qPrintable(headerLines.join('\n')));
    const QStringList luaLines = squeezedLines(GenTest::generate(QStringLiteral("lua"), tree.get()));
    QVERIFY2(luaLines.contains(QStringLiteral("V = ") + lua + QLatin1Char(',')), qPrintable(luaLines.join('\n')));
    const QStringList cppLines = squeezedLines(GenTest::generate(QStringLiteral("cpp"), tree.get()));
    QVERIFY2(cppLines.contains(QStringLiteral("V = ") + cpp + QLatin1Char(',')), qPrintable(cppLines.join('\n')));
    // The lookup table must use the same literal as the C++ enum for V.
    const QStringList lutLines = squeezedLines(GenTest::generate(QStringLiteral("cpplut"), tree.get()));
    QVERIFY2(lutLines.contains(QStringLiteral("{ \"V\", ") + cpp + QStringLiteral(" },")),
             qPrintable(lutLines.join('\n')));
    const QStringList csLines = squeezedLines(GenTest::generate(QStringLiteral("csharp"), tree.get()));
    QVERIFY2(csLines.contains(QStringLiteral("V = ") + csharp + QLatin1Char(',')), qPrintable(csLines.join('\n')));
}

// Keys of the Lua tables: plain names, reserved words and unnamed values
// keyed by their comment, which can never end the key's string.
void TestGenRules::luaKeys_data()
{
    // entry is one enum element placed inside tag M; line is the single squeezed table line
    // expected for it.
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("line");

    QTest::newRow("name") << "<enum name='Off' id='0'/>" << "Off = 0,";
    // The Lua reserved word end cannot be a bare key, so it becomes a bracketed string key.
    QTest::newRow("reserved word") << "<enum name='end' id='0'/>" << "['end'] = 0,";
    // An unnamed value is keyed by its comment, wrapped in double quotes inside a single-quoted
    // key.
    QTest::newRow("comment") << "<enum id='0' comment='reserved'/>" << "['\"reserved\"'] = 0,";
    // The XML gives the comment a'b"c; the single quote is escaped because it would end the key
    // string, and the double quote stays as it is.
    QTest::newRow("comment with quotes") << "<enum id='0' comment=\"a'b&quot;c\"/>" << "['\"a\\'b\"c\"'] = 0,";
    // The backslash is doubled, so that it cannot escape the closing quote.
    QTest::newRow("comment with backslash") << "<enum id='0' comment='a\\'/>" << "['\"a\\\\\"'] = 0,";
    // The character references &#10; and &#13; become the escapes \n and \r.
    QTest::newRow("comment with line break") << "<enum id='0' comment='a&#10;b&#13;'/>" << "['\"a\\nb\\r\"'] = 0,";
    // Tab followed by 9 becomes \t9; a named escape leaves no digit run for the 9 to join.
    QTest::newRow("comment with tab") << "<enum id='0' comment='a&#9;9'/>" << "['\"a\\t9\"'] = 0,";
}

void TestGenRules::luaKeys()
{
    QFETCH(QString, entry);
    QFETCH(QString, line);
    const auto tree = GenTest::parseTags(QStringLiteral("<tag name='M' id='0x1001'><enums>%1</enums></tag>").arg(entry));
    QVERIFY(tree);
    const QStringList lines = squeezedLines(GenTest::generate(QStringLiteral("lua"), tree.get()));
    // The block is exactly the opening line, the entry and the closing brace, so the table must
    // hold nothing else.
    QVERIFY2(containsBlock(lines, { QStringLiteral("mtd16.lutM = {"), line, QStringLiteral("}") }),
             qPrintable(lines.join('\n')));
}

// Control characters that no definition file can hold but a tree built in
// memory can: escaped so that a following digit is not read into them.
void TestGenRules::escapes()
{
    // The text mixes quote, backslash, newline, question mark, U+0001 followed by the digit 7, and
    // a single quote.
    const QString text = QStringLiteral("a\"b\\c\n?") + QChar(1) + QStringLiteral("7'");
    // Lua leaves " and ? alone, escapes ' and the backslash, and writes U+0001 as three octal
    // digits, \001, so the following 7 is not read into the escape.
    QCOMPARE(MTD16::WriterLua::escaped(text), QStringLiteral("a\"b\\\\c\\n?\\0017\\'"));
    // C-style escaping escapes " and ? but leaves ' alone, since in C an escaped question mark
    // cannot start a trigraph, and uses the same three-digit \001.
    QCOMPARE(MTD16::WriterCppLut::escaped(text), QStringLiteral("a\\\"b\\\\c\\n\\?\\0017'"));
    // A key with ']' is still written in the single-quoted bracket form.
    QCOMPARE(MTD16::WriterLua::nameKey(QStringLiteral("a]b")), QStringLiteral("['a]b']"));
}

// QTEST_GUILESS_MAIN creates a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestGenRules)
#include "tst_gen_rules.moc"
