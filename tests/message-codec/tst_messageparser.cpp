// Reading the text form: values by data type, names, errors with their
// place, and the round trip through the writer.

#include "codec-fixture.h"
#include "mtd16-lut.h"
#include "mtd16-message-parser.h"
#include "mtd16-message-writer.h"

#include <QtTest>

#include <ctime>
#include <memory>

using MTD16::Message;
using CodecFixture::hex;

namespace {

// An element of the given tag and payload, as its bytes.
QByteArray element(int tag, const QByteArray &payload)
{
    Message m;
    m.appendByteArray(tag, payload);
    return m.bytes();
}

// Builds levels of nested empty C001 elements as text; for example, 2 gives C001=(C001=()). Each
// level adds a 4-byte header, so the bytes come to 4 * levels.
QString nestedText(int levels)
{
    return QString("C001=(").repeated(levels) + QString(")").repeated(levels);
}

} // namespace

class TestMessageParser : public QObject
{
    Q_OBJECT

public:
    // m_root is declared before m_lut, so it is constructed first and the table gets a pointer to
    // built definitions; swapping the two declarations would hand it a pointer from an
    // unconstructed member.
    TestMessageParser() : m_root(CodecFixture::makeDefinitions()), m_lut(m_root.get()) {}

private slots:
    void values_data();
    void values();
    void lists();
    void errors_data();
    void errors();
    void errorClearedByNextCall();
    void nestingLimit();
    void roundTrip_data();
    void roundTrip();
    void clockChange_data();
    void clockChange();

private:
    // Owns the definitions that m_lut looks names up in, and is destroyed after m_lut because it
    // is declared first.
    std::unique_ptr<MTD16::Item> m_root;
    MTD16::TagDataLut m_lut;
};

void TestMessageParser::values_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("named");
    // Expected bytes are a two-byte little-endian length, the tag in little-endian, then the
    // payload.
    QTest::addColumn<QByteArray>("expected");

    const QByteArray ff8 = hex("FFFFFFFFFFFFFFFF");

    // Tags and structure.
    QTest::newRow("nested numbers") << "F001=(1005=7 2003=1)" << false << hex("0C00 01F0 0300 0510 07 0300 0320 01");
    QTest::newRow("0x tag") << "0x1005=7" << false << element(0x1005, hex("07"));
    // A tag without = gets an empty payload, the same as the empty parentheses below.
    QTest::newRow("no value") << "1005" << false << element(0x1005, QByteArray());
    QTest::newRow("blanks around =") << " 1005 =\t7 " << false << element(0x1005, hex("07"));
    QTest::newRow("empty parentheses") << "C001=()" << false << element(0xC001, QByteArray());
    QTest::newRow("blanks in parentheses") << "C001=(  )" << false << element(0xC001, QByteArray());
    // With a table, a name that reads as four hex digits is taken as the tag code.
    QTest::newRow("hex name is a code") << "beef" << true << element(0xBEEF, QByteArray());

    // Integers: 32-bit values, negative ones in 8 bytes.
    QTest::newRow("int -1") << "1005=-1" << false << element(0x1005, ff8);
    // Non-negative values take only the bytes they need: 7 takes one byte, INT_MAX takes four.
    QTest::newRow("int max") << "1005=2147483647" << false << element(0x1005, hex("FFFFFF7F"));
    QTest::newRow("int min") << "1005=-2147483648" << false << element(0x1005, hex("00000080FFFFFFFF"));
    // 4294967295 is kept as the 32-bit pattern of -1, so it is written like -1 in eight bytes.
    QTest::newRow("int 2^32-1") << "1005=4294967295" << false << element(0x1005, ff8);
    QTest::newRow("int hex and binary") << "F001=(1005=0x10 1005=0b101 1005=+7)" << false
                                        << hex("1100 01F0 0300 0510 10 0300 0510 05 0300 0510 07");
    // An empty quoted integer becomes a single zero byte, not an empty payload.
    QTest::newRow("int empty quoted") << "1005=\"\"" << false << element(0x1005, hex("00"));
    // After @, the base64-decoded bytes become the payload as they stand, with no integer
    // conversion.
    QTest::newRow("int as base64") << "1005=@AQID" << false << element(0x1005, hex("010203"));

    // Bools.
    QTest::newRow("bools") << "F001=(2003=FALSE 2003=0 2003=\"\" 2003=no)" << false
                           << hex("1600 01F0 0300 0320 00 0300 0320 00 0300 0320 00 0300 0320 01");

    // Strings and escapes.
    QTest::newRow("escapes") << "3001=\"a\\x41\\n\"" << false << element(0x3001, hex("61410A"));
    QTest::newRow("nul") << "3001=\"\\000\"" << false << element(0x3001, hex("00"));
    // \000 takes exactly three digits, so the following 0x stays literal text (30 78).
    QTest::newRow("nul then digits") << "3001=\"\\0000x\"" << false << element(0x3001, hex("003078"));
    QTest::newRow("other escape") << "3001=\"\\q\\\"\\\\\"" << false << element(0x3001, QByteArray("q\"\\"));
    // \xff is stored as the UTF-8 encoding of U+00FF, two bytes, not a raw FF.
    QTest::newRow("hex escape above 127") << "3001=\"\\xff\"" << false << element(0x3001, hex("C3BF"));
    QTest::newRow("bare string") << "3001=abc" << false << element(0x3001, QByteArray("abc"));
    // The ) and ( inside quotes belong to the string, so the payload is 61 29 22 28 and only the
    // last ) closes F001.
    QTest::newRow("quoted parenthesis") << "F001=(3001=\"a)\\\"(\")" << false
                                        << hex("0A00 01F0 0600 0130 6129 2228");

    // Binary.
    QTest::newRow("binary hex") << "0001=0a0b0c" << false << element(0x0001, hex("0A0B0C"));
    // Unquoted binary is read as hex, while quoted binary keeps the literal characters.
    QTest::newRow("binary quoted") << "0001=\"0a0b0c\"" << false << element(0x0001, QByteArray("0a0b0c"));
    QTest::newRow("binary base64") << "0001=@ CgsM" << false << element(0x0001, hex("0A0B0C"));
    QTest::newRow("binary empty") << "0001=@" << false << element(0x0001, QByteArray());

    // Dates and times; "0" and the empty text are no date.
    QTest::newRow("date") << "4001=2012-05-06" << false << element(0x4001, hex("E11F"));
    QTest::newRow("date 0") << "4001=0" << false << element(0x4001, hex("00"));
    QTest::newRow("date empty") << "4001=\"\"" << false << element(0x4001, hex("00"));
    // A date before 1990 is stored as the no-date 00, like 0 and the empty text.
    QTest::newRow("date before 1990") << "4001=1980-01-01" << false << element(0x4001, hex("00"));
    // 0x0E11 = 3601 seconds after midnight, which is 1 h 0 min 1 s.
    QTest::newRow("time") << "5001=01:00:01" << false << element(0x5001, hex("110E"));
    QTest::newRow("time 0") << "5001=0" << false << element(0x5001, hex("00"));
    // Four bytes of days, then four of seconds (0x72A6 = 29350 = 8*3600 + 9*60 + 10), then two
    // bytes of milliseconds (0x2A = 42).
    QTest::newRow("date-time ms") << "6001=2012-05-06T08:09:10.042" << false
                                  << element(0x6001, hex("E11F0000 A6720000 2A00"));
    // A fraction of .000 still writes the two millisecond bytes, which the form without a fraction
    // below leaves out.
    QTest::newRow("date-time ms 0") << "6001=2012-05-06T08:09:10.000" << false
                                    << element(0x6001, hex("E11F0000 A6720000 0000"));
    QTest::newRow("date-time") << "6001=2012-05-06T08:09:10" << false << element(0x6001, hex("E11F0000 A6720000"));
    // Unlike date and time, a zero date-time keeps its full eight bytes.
    QTest::newRow("date-time 0") << "6001=0" << false << element(0x6001, hex("00000000 00000000"));

    // Addresses and geometry.
    QTest::newRow("address") << "9001=10.0.0.1" << false << element(0x9001, hex("0A000001"));
    QTest::newRow("address empty") << "9001=\"\"" << false << element(0x9001, QByteArray());
    QTest::newRow("net prefix") << "netAddr=1.2.3.4" << true << element(0x9001, hex("01020304"));
    // A point is two 16-bit little-endian values, and a third value is dropped.
    QTest::newRow("point, extra value ignored") << "8001=[1,2,3]" << false << element(0x8001, hex("0100 0200"));
    QTest::newRow("point quoted with blank") << "8001=\"[1, 2]\"" << false << element(0x8001, hex("0100 0200"));
    QTest::newRow("size prefixed") << "szArea=[2,3]" << true << element(0x8201, hex("0200 0300"));
    QTest::newRow("size") << "Area=[2,3]" << true << element(0x8201, hex("0200 0300"));
    // The small rect uses two bytes per value, while the extreme one below uses four per value.
    QTest::newRow("rect") << "8101=[0,0,640,480]" << false << element(0x8101, hex("0000 0000 8002 E001"));
    QTest::newRow("rect extreme") << "8101=[2147483647,0,2147483647,-2147483648]" << false
                                  << element(0x8101, hex("FFFFFF7F 00000000 FFFFFF7F 00000080"));

    // Names, prefixes, enums and bits.
    QTest::newRow("name") << "Count=5" << true << element(0x1005, hex("05"));
    QTest::newRow("prefixed name") << "iCount=5" << true << element(0x1005, hex("05"));
    QTest::newRow("code with table") << "1005=5" << true << element(0x1005, hex("05"));
    // A defined name that starts with the prefix letter i is still matched whole, here to 0x1011.
    QTest::newRow("name like a prefix") << "index=1" << true << element(0x1011, hex("01"));
    QTest::newRow("prefixed name like a prefix") << "iindex=1" << true << element(0x1011, hex("01"));
    QTest::newRow("enum name") << "Mode=Fast" << true << element(0x1006, hex("02"));
    QTest::newRow("enum number") << "Mode=2" << true << element(0x1006, hex("02"));
    // Bit names are ORed together; with A = 0x01 (see the mask row) and the result 09, D is 0x08.
    QTest::newRow("bits") << "Flags=A|D" << true << element(0x7001, hex("09"));
    QTest::newRow("bits empty part") << "Flags=A||D" << true << element(0x7001, hex("09"));
    QTest::newRow("bits and mask") << "Flags=A|0x10" << true << element(0x7001, hex("11"));
    // High lands in the sixth byte, so the payload grows to six bytes: 01 00 00 00 00 01.
    QTest::newRow("bits quoted with blanks") << "Flags=\" A | High \"" << true << element(0x7001, hex("0100000000 01"));
    // Msg and Flag resolve to F001 and 2003, giving the same bytes as the nested numbers row.
    QTest::newRow("named nesting") << "msgMsg=(iCount=7 bFlag=true)" << true
                                   << hex("0C00 01F0 0300 0510 07 0300 0320 01");
}

void TestMessageParser::values()
{
    QFETCH(QString, text);
    QFETCH(bool, named);
    QFETCH(QByteArray, expected);

    // Rows marked named get the name table, and the others parse with none.
    MTD16::MessageParser parser(named ? &m_lut : nullptr);
    const Message m = parser.parse(text);
    QCOMPARE(parser.errorText(), QString());
    QCOMPARE(m.bytes().toHex(' '), expected.toHex(' '));
    // A clean parse reports errorStart -1, length 0 and zero coordinates.
    QCOMPARE(parser.errorStart(), -1);
    QCOMPARE(parser.errorLength(), 0);
    QCOMPARE(parser.errorLineStart(), 0);
    QCOMPARE(parser.errorColumnEnd(), 0);

    // Again after a longer message: nothing of that one stays behind, and
    // the first result keeps its bytes.
    const QString longer = QStringLiteral("F001=(3001=\"an earlier, longer text\" 0001=0a0b0c0d0e0f 7001=0x8000)");
    // Parsing a longer message in between checks that none of its bytes leak into the next result,
    // and that m, taken earlier, is unchanged by later calls.
    QVERIFY(!parser.parse(longer).isEmpty());
    QCOMPARE(parser.parse(text).bytes().toHex(' '), expected.toHex(' '));
    QCOMPARE(m.bytes().toHex(' '), expected.toHex(' '));
}

void TestMessageParser::lists()
{
    MTD16::MessageParser parser(nullptr);
    // Elements may be separated by blanks or a newline, or follow a closing quote directly, as
    // 3001="a"3002="b" does.
    const QList<Message> list = parser.parseList(" 1005 1006\n3001=\"a\"3002=\"b\" ");
    QCOMPARE(list.size(), 4);
    QCOMPARE(list.at(0).bytes(), element(0x1005, QByteArray()));
    QCOMPARE(list.at(1).bytes(), element(0x1006, QByteArray()));
    QCOMPARE(list.at(3).bytes(), element(0x3002, QByteArray("b")));

    // parseNested returns the elements laid end to end, with no enclosing tag or length.
    const Message run = parser.parseNested("1005=1 2003=1");
    QCOMPARE(run.bytes(), hex("0300 0510 01 0300 0320 01"));
}

void TestMessageParser::errors_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QList<int>>("coordinates");

    // Holds line and column of the error's start and end, 1-based and inclusive, or all -1 when
    // the range is empty.
    const auto at = [](int l1, int c1, int l2, int c2) { return QList<int>() << l1 << c1 << l2 << c2; };

    QTest::newRow("three digits") << "105=7" << false << false << "Tag must have four digits" << 0 << 3 << at(1, 1, 1, 3);
    QTest::newRow("not hexadecimal") << "zzzz=1" << false << false << "Tag is not a number" << 0 << 4 << at(1, 1, 1, 4);
    // parse takes one element, so a second one is trailing data, marked from its first character.
    QTest::newRow("trailing data") << "1005 1006" << false << false << "Invalid trailing data" << 5 << 4 << at(1, 6, 1, 9);
    // Empty text gives a zero-length range at 0 and no line or column.
    QTest::newRow("empty list") << "" << false << true << "Empty data" << 0 << 0 << at(-1, -1, -1, -1);
    QTest::newRow("blank list") << "   " << false << true << "Empty data" << 0 << 3 << at(1, 1, 1, 3);
    // Two blanks and no element mark the last character as the range.
    QTest::newRow("premature end") << "  " << false << false << "Premature end of message" << 1 << 1 << at(1, 2, 1, 2);
    // x is at offset 12, after the seven characters of the first line with its newline and then
    // 1006=.
    QTest::newRow("second line") << "1005=1\n1006=x" << false << true << "Failed to decode value" << 12 << 1
                                 << at(2, 6, 2, 6);
    QTest::newRow("CR LF is one break") << "1005=1\r\n\r1006=x" << false << true << "Failed to decode value" << 14 << 1
                                        << at(3, 6, 3, 6);
    // The range marks the = that has nothing after it.
    QTest::newRow("contents expected") << "1005=" << false << false << "Contents expected" << 4 << 1 << at(1, 5, 1, 5);
    QTest::newRow("tag expected") << "=5" << false << false << "Tag expected" << 0 << 1 << at(1, 1, 1, 1);
    // The s prefix does not fit Count, which takes the i prefix elsewhere, so the whole prefixed
    // name is marked.
    QTest::newRow("prefix mismatch") << "sCount=5" << true << false << "Prefix does not match type" << 0 << 6
                                     << at(1, 1, 1, 6);
    QTest::newRow("not defined") << "Counts=5" << true << false << "Tag Counts not defined" << 0 << 6 << at(1, 1, 1, 6);
    // The message names the tag without its prefix, while the range still covers all seven
    // characters.
    QTest::newRow("not defined, prefixed") << "iCounts=5" << true << false << "Tag Counts not defined" << 0 << 7
                                           << at(1, 1, 1, 7);
    // The range runs from the ( to the end of the text, 7 characters.
    QTest::newRow("open parenthesis") << "F001=(1005=1" << false << false
                                      << "End of data looking for closing parenthesis expected" << 5 << 7 << at(1, 6, 1, 12);
    QTest::newRow("open quote") << "3001=\"abc" << false << false << "End of data looking for closing double quote"
                                << 5 << 4 << at(1, 6, 1, 9);
    // A backslash as the last character cannot end the string, so this reads as an open quote.
    QTest::newRow("backslash at end") << "3001=\"ab\\" << false << false << "End of data looking for closing double quote"
                                      << 5 << 4 << at(1, 6, 1, 9);
    // Only \000 is accepted; for \001, the range marks the two digits after \0.
    QTest::newRow("octal escape") << "3001=\"\\001\"" << false << false << "Bad luck, octal escape sequence not supported"
                                  << 8 << 2 << at(1, 9, 1, 10);
    // The range is the two characters after \x.
    QTest::newRow("hex escape") << "3001=\"\\xZ1\"" << false << false << "Not a proper hexadecimal escape sequence"
                                << 8 << 2 << at(1, 9, 1, 10);
    QTest::newRow("base64") << "0001=@!!!!" << false << false << "Invalid base64 encoding" << 5 << 5 << at(1, 6, 1, 10);
    QTest::newRow("hex") << "0001=zz" << false << false << "Invalid hex encoding" << 5 << 2 << at(1, 6, 1, 7);
    QTest::newRow("address") << "9001=1.2.3.4.5" << false << false << "Invalid IP Address" << 5 << 9 << at(1, 6, 1, 14);
    // The \000 decodes to a NUL inside the text, so the whole quoted value, 14 characters, is
    // marked.
    QTest::newRow("address with nul") << "9001=\"1.2.3.4\\0001\"" << false << false << "Invalid IP Address" << 5 << 14
                                      << at(1, 6, 1, 19);
    QTest::newRow("error inside parentheses") << "F001=(1005=x)" << false << false << "Failed to decode value"
                                              << 11 << 1 << at(1, 12, 1, 12);
    // A nested-type tag needs parentheses, so a bare value is refused.
    QTest::newRow("nested bare value") << "C001=5" << false << false << "Failed to decode value" << 5 << 1 << at(1, 6, 1, 6);
    QTest::newRow("point of one") << "8001=[1]" << false << false << "Failed to decode value" << 5 << 3 << at(1, 6, 1, 8);
    // Blanks are accepted in a point only inside quotes, as the quoted row in values_data shows.
    QTest::newRow("point with blank") << "8001=[1, 2]" << false << false << "Failed to decode value" << 5 << 3
                                      << at(1, 6, 1, 8);
    QTest::newRow("unknown bit") << "Flags=X" << true << false << "Failed to decode value" << 6 << 1 << at(1, 7, 1, 7);
    QTest::newRow("type without text") << "A001=1" << false << false << "Failed to decode value" << 5 << 1 << at(1, 6, 1, 6);

    // Values that do not fit are refused, never stored as something else.
    QTest::newRow("int 2^32") << "1005=4294967296" << false << false << "Failed to decode value" << 5 << 10
                              << at(1, 6, 1, 15);
    QTest::newRow("int below -2^31") << "1005=-2147483649" << false << false << "Failed to decode value" << 5 << 11
                                     << at(1, 6, 1, 16);
    QTest::newRow("int beyond 64 bits") << "1005=0x10000000000000000" << false << false << "Failed to decode value"
                                        << 5 << 19 << at(1, 6, 1, 24);
    QTest::newRow("int not a number") << "1005=12a" << false << false << "Failed to decode value" << 5 << 3
                                      << at(1, 6, 1, 8);
    // Bit masks are limited to 64 bits, like integers.
    QTest::newRow("mask beyond 64 bits") << "7001=0x10000000000000000" << false << false << "Failed to decode value"
                                         << 5 << 19 << at(1, 6, 1, 24);
    QTest::newRow("bad date") << "4001=2012-13-45" << false << false << "Failed to decode value" << 5 << 10
                              << at(1, 6, 1, 15);
    QTest::newRow("date words") << "4001=yesterday" << false << false << "Failed to decode value" << 5 << 9
                                << at(1, 6, 1, 14);
    QTest::newRow("bad time") << "5001=25:00:00" << false << false << "Failed to decode value" << 5 << 8 << at(1, 6, 1, 13);
    QTest::newRow("bad date-time ms") << "6001=2012-05-06T25:09:10.042" << false << false << "Failed to decode value"
                                      << 5 << 23 << at(1, 6, 1, 28);
    QTest::newRow("bad milliseconds") << "6001=2012-05-06T08:09:10.04x" << false << false << "Failed to decode value"
                                      << 5 << 23 << at(1, 6, 1, 28);
    QTest::newRow("short date-time") << "6001=2012-05-06" << false << false << "Failed to decode value" << 5 << 10
                                     << at(1, 6, 1, 15);
    QTest::newRow("bad date-time") << "6001=2012-05-06T08:09:99" << false << false << "Failed to decode value" << 5 << 19
                                   << at(1, 6, 1, 24);
    // 65534 characters plus the 2-byte tag make an element length of 65536, one beyond what the
    // two length bytes hold; the range covers the string with its quotes.
    QTest::newRow("string too long") << "3001=\"" + QString(65534, 'x') + "\"" << false << false << "Element too long"
                                     << 5 << 65536 << at(1, 6, 1, 65541);
    // Each 40000-byte blob is 53336 base64 characters, which makes a 40004-byte child that fits,
    // but F001 needs 2 + 2 * 40004 bytes; the range runs from the ( at offset 5 over 7 + 53336 + 7
    // + 53336 + 1 = 106687 characters.
    QTest::newRow("nested too long")
        << "F001=(0001=@" + QString(QByteArray(40000, 'a').toBase64()) + " 0001=@"
               + QString(QByteArray(40000, 'b').toBase64()) + ")"
        << false << false << "Element too long" << 5 << 106687 << at(1, 6, 1, 106692);
}

void TestMessageParser::errors()
{
    QFETCH(QString, text);
    QFETCH(bool, named);
    QFETCH(bool, list);
    QFETCH(QString, error);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QList<int>, coordinates);

    MTD16::MessageParser parser(named ? &m_lut : nullptr);
    // Rows marked list go through parseList and the others through parse; either way, a failed
    // parse returns an empty result.
    if (list)
        QVERIFY(parser.parseList(text).isEmpty());
    else
        QVERIFY(parser.parse(text).isEmpty());
    QCOMPARE(parser.errorText(), error);
    QCOMPARE(parser.errorStart(), start);
    QCOMPARE(parser.errorLength(), length);
    const QList<int> actual = QList<int>() << parser.errorLineStart() << parser.errorColumnStart()
                                           << parser.errorLineEnd() << parser.errorColumnEnd();
    QCOMPARE(actual, coordinates);
}

void TestMessageParser::errorClearedByNextCall()
{
    MTD16::MessageParser parser(nullptr);
    QVERIFY(parser.parse("105=1").isEmpty());
    QVERIFY(!parser.errorText().isEmpty());
    QCOMPARE(parser.errorLineStart(), 1);
    // Any later call, here parseList after parse, resets every error field on success.
    QCOMPARE(parser.parseList("1005=1").size(), 1);
    QCOMPARE(parser.errorText(), QString());
    QCOMPARE(parser.errorStart(), -1);
    QCOMPARE(parser.errorLineStart(), 0);
    QCOMPARE(parser.errorColumnStart(), 0);
}

void TestMessageParser::nestingLimit()
{
    MTD16::MessageParser parser(nullptr);
    // 100 levels at 4 bytes each give the 400 checked below.
    const Message deep = parser.parse(nestedText(100));
    QCOMPARE(parser.errorText(), QString());
    QCOMPARE(deep.size(), 400);
    QVERIFY(deep.isValid());

    QVERIFY(parser.parse(nestedText(101)).isEmpty());
    QCOMPARE(parser.errorText(), QStringLiteral("Nesting depth exceeded"));
    // Offset 605 is the ( of the 101st C001=(, each opening being 6 characters.
    QCOMPARE(parser.errorStart(), 100 * 6 + 5);
    QCOMPARE(parser.errorLength(), 1);

    // The writer writes the deepest message that the parser reads back.
    QCOMPARE(parser.parse(deep.toText(nullptr)), deep);
}

void TestMessageParser::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("written");

    // TypePrefixes makes the writer put type prefixes before names, as in iCount.
    const int prefixes = Message::TypePrefixes;
    const QString all = "msgMsg=(iCount=-5 bFlag=false sName=\"tab\\there\\x1B\\000\\\\\" dBlob=0A0B0C "
                        "deDay=2012-05-06 tmClock=23:59:59 dtStamp=2012-05-06T08:09:10.042 "
                        "dtStamp=2012-05-06T08:09:10 baFlags=A|D|High|0x0010 adrAddr=10.0.0.1 ptPos=[-1,2] "
                        "bxBox=[0,0,640,480] szArea=[640,480] iMode=Fast iMode=0x07 iMode=0xFFFFFFFF "
                        "lstItems=(iCount=1 lstItems) reqGet ansGot=(iindex=0))";
    QTest::newRow("every type, named") << all << true << prefixes << all;
    QString plain = all;
    // Each prefix is stripped where it stands before a capital letter or index, and what follows
    // is kept: iCount becomes Count and iindex becomes index.
    plain.replace(QRegularExpression("\\b(msg|i|b|s|d|de|tm|dt|ba|adr|pt|bx|sz|lst|req|ans)([A-Z]|index)"), "\\2");
    // With no options, the writer leaves out prefixes, matching the stripped text.
    QTest::newRow("every type, no prefixes") << plain << true << 0 << plain;
    // Here the writer normalises one value: 5001=0 comes back as 00:00:00, while 4001=0 and 6001=0
    // stay 0.
    QTest::newRow("numbers only")
        << "F001=(1005=7 2003=1 3001=\"\\a\\b\" 0001=@CgsM 4001=0 5001=0 6001=0 7001=0x0005 9001=1.2.3.4 "
           "8001=[0,0] 8101=[1,2,3,4] 8201=[0,-1] C001 1005=-1 D001=(E001=(1005=2)))"
        << false << 0
        << "F001=(1005=7 2003=1 3001=\"\\a\\b\" 0001=@CgsM 4001=0 5001=00:00:00 6001=0 7001=0x0005 9001=1.2.3.4 "
           "8001=[0,0] 8101=[1,2,3,4] 8201=[0,-1] C001 1005=-1 D001=(E001=(1005=2)))";
    QTest::newRow("normalised integer") << "Count=4294967295" << true << 0 << "Count=-1";
    QTest::newRow("normalised address") << "9001=0" << false << 0 << "9001=0.0.0.0";
    // A tag the table does not define is written as its code even with prefixes on.
    QTest::newRow("unknown tag with table") << "1234=5" << true << prefixes << "1234=5";
}

void TestMessageParser::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(bool, named);
    QFETCH(int, options);
    QFETCH(QString, written);

    const MTD16::TagDataLut *lut = named ? &m_lut : nullptr;
    MTD16::MessageParser parser(lut);
    const Message m = parser.parse(text);
    QCOMPARE(parser.errorText(), QString());
    // The written text must equal the expected form and parse back to identical bytes.
    const QString out = m.toText(lut, Message::TextOptions(options));
    QCOMPARE(out, written);
    QCOMPARE(parser.parse(out).bytes().toHex(' '), m.bytes().toHex(' '));

    // The multi-line form must read back through parseList as exactly one equal message.
    const QString lines = m.toText(lut, Message::TextOptions(options) | Message::MultiLine);
    const QList<Message> again = parser.parseList(lines);
    QCOMPARE(parser.errorText(), QString());
    QCOMPARE(again.size(), 1);
    QCOMPARE(again.first(), m);
}

void TestMessageParser::clockChange_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");

    // Local times that the spring clock change in Berlin skips.
    QTest::newRow("seconds") << "6001=2012-03-25T02:30:00" << element(0x6001, hex("B71F0000 28230000"));
    // FA00 is 250 ms in little-endian.
    QTest::newRow("milliseconds") << "6001=2012-03-25T02:30:00.250" << element(0x6001, hex("B71F0000 28230000 FA00"));
}

void TestMessageParser::clockChange()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);

    // A device clock knows nothing of the local clock changes: its time is
    // read, shown and typed back as it stands.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // tzset makes the C library apply the new TZ before parsing and writing.
    tzset();
    MTD16::MessageParser parser(nullptr);
    const Message m = parser.parse(text);
    const QString written = Message(expected).toText(nullptr);
    // TZ is restored before any QCOMPARE, since a failing compare returns from the function and
    // would leave the zone set for later tests.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();

    QCOMPARE(parser.errorText(), QString());
    QCOMPARE(m.bytes().toHex(' '), expected.toHex(' '));
    // The writer must give back the skipped local time unchanged.
    QCOMPARE(written, text);
}

// Runs the tests without creating an application object.
QTEST_APPLESS_MAIN(TestMessageParser)
#include "tst_messageparser.moc"
