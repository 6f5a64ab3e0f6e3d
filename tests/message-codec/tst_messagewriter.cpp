// The text form of messages as the writer produces it.

#include "codec-fixture.h"
#include "forked_child.h"
#include "mtd16-lut.h"
#include "mtd16-message-writer.h"

#include <QtTest>

#include <cstdlib>
#include <functional>
#include <memory>

using MTD16::Message;
using CodecFixture::hex;

namespace {

// A message with the outer element F001 around one element.
QByteArray one(int tag, const QByteArray &payload)
{
    // Every row built here prints with the outer element F001 (or Msg when named) around the
    // single tag, as in "F001=(1005=255)".
    Message m;
    m.beginMessage(0xF001);
    m.appendByteArray(tag, payload);
    m.endMessage();
    return m.bytes();
}

// Lets a row build a message of several elements inline, as in the "all prefixes" row, and returns
// its raw bytes.
QByteArray built(const std::function<void(Message &)> &build)
{
    Message m;
    build(m);
    return m.bytes();
}

} // namespace

class TestMessageWriter : public QObject
{
    Q_OBJECT

public:
    // m_root is declared before m_lut, so the members are built in that order and m_lut is made
    // from an already filled definition tree.
    TestMessageWriter() : m_root(CodecFixture::makeDefinitions()), m_lut(m_root.get()) {}

private slots:
    void text_data();
    void text();
    void deepNesting();
    void parts();
    void asciiDigitsInAnyLocale();

private:
    // Owns the definition tree for the test's whole life; every row that names tags reads from
    // m_lut.
    std::unique_ptr<MTD16::Item> m_root;
    // Lookup table that text() and parts() pass to the writer; rows whose named column is false
    // pass nullptr instead, and the output keeps numeric tags.
    MTD16::TagDataLut m_lut;
};

void TestMessageWriter::text_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("expected");

    // Kept as plain ints so rows can OR them together into the int options column.
    const int prefixes = Message::TypePrefixes;
    const int comments = Message::EnumComments;
    const int lines = Message::MultiLine;
    // Shared by the layout rows, so each form of one message can be compared: numeric, named,
    // prefixed and multi-line.
    const QByteArray simple = hex("0C00 01F0 0300 0510 07 0300 0320 01");

    // Layouts and prefixes.
    QTest::newRow("numbers only") << simple << false << 0 << "F001=(1005=7 2003=1)";
    // Prefixes come from each tag's type, so the same Count tag becomes iCount and Flag becomes
    // bFlag.
    QTest::newRow("named with prefixes") << simple << true << prefixes << "msgMsg=(iCount=7 bFlag=true)";
    QTest::newRow("named") << simple << true << 0 << "Msg=(Count=7 Flag=true)";
    QTest::newRow("multi-line") << simple << true << (prefixes | lines)
                                << "msgMsg = (\n  iCount = 7\n  bFlag = true\n)\n";
    // In multi-line form an empty nested element is written "= ()", while the one-line row below
    // writes only its tag.
    QTest::newRow("multi-line empty nested") << hex("0600 01F0 0200 01C0") << false << lines
                                             << "F001 = (\n  C001 = ()\n)\n";
    QTest::newRow("empty nested") << hex("0600 01F0 0200 01C0") << false << 0 << "F001=(C001)";
    QTest::newRow("top-level run") << hex("0300 0510 01 0300 0610 02") << false << 0 << "1005=1 1006=2";
    // The table names the outer message, but 0x1234 is unknown, so only that tag stays in hex.
    QTest::newRow("unknown tag with table") << one(0x1234, hex("05")) << true << 0 << "Msg=(1234=5)";
    QTest::newRow("all prefixes")
        << built([](Message &m) {
               m.beginMessage(0xF001);
               m.appendByteArray(0x0001, hex("01"));
               m.appendString(0x3001, "x");
               m.appendDate(0x4001, QDate(1990, 1, 2));
               m.appendTime(0x5001, QTime(1, 0, 1));
               m.appendBitArray(0x7001, QBitArray(1, true));
               m.appendIPAddress(0x9001, IPv4(0x0A000001));
               m.appendPoint(0x8001, QPoint(3, -4));
               m.appendRect(0x8101, QRect(0, 0, 640, 480));
               m.appendSize(0x8201, QSize(640, 480));
               m.appendByteArray(0xC001, QByteArray());
               m.appendByteArray(0xD001, QByteArray());
               m.appendByteArray(0xE001, QByteArray());
               m.endMessage();
           })
        << true << prefixes
        << "msgMsg=(dBlob=01 sName=\"x\" deDay=1990-01-02 tmClock=01:00:01 baFlags=A adrAddr=10.0.0.1 "
           "ptPos=[3,-4] bxBox=[0,0,640,480] szArea=[640,480] lstItems reqGet ansGot)";

    // Strings and escapes.
    QTest::newRow("string escapes") << one(0x3001, QByteArray("a\n\"")) << false << 0 << "F001=(3001=\"a\\n\\\"\")";
    // The single 0x00 byte is appended apart because a C string literal would stop at it; the
    // expected text writes it as three octal digits.
    QTest::newRow("string controls") << one(0x3001, QByteArray("\t\a\b\r\\\x1b\x7f", 7) + QByteArray(1, '\0'))
                                     << false << 0 << "F001=(3001=\"\\t\\a\\b\\r\\\\\\x1B\\x7F\\000\")";
    QTest::newRow("string above 127") << one(0x3001, QByteArray("\xc3\xa9")) << false << 0
                                      << QString::fromUtf8("F001=(3001=\"\xc3\xa9\")");
    QTest::newRow("empty string") << one(0x3001, QByteArray()) << false << 0 << "F001=(3001=\"\")";

    // Integers, enums and bits.
    QTest::newRow("int 1 byte FF") << one(0x1005, hex("FF")) << false << 0 << "F001=(1005=255)";
    // One byte of FF reads as 255, but four or eight bytes of FF read as signed -1.
    QTest::newRow("int 4 bytes FF") << one(0x1005, hex("FFFFFFFF")) << false << 0 << "F001=(1005=-1)";
    QTest::newRow("int 8 bytes FF") << one(0x1005, hex("FFFFFFFFFFFFFFFF")) << false << 0 << "F001=(1005=-1)";
    QTest::newRow("int empty") << one(0x1005, QByteArray()) << false << 0 << "F001=(1005=0)";
    QTest::newRow("enum name") << one(0x1006, hex("03")) << true << 0 << "Msg=(Mode=Ready)";
    // 4 has no enum name, so the tag's display mode applies: hexadecimal with two digits.
    QTest::newRow("no enum: display mode") << one(0x1006, hex("04")) << true << 0 << "Msg=(Mode=0x04)";
    QTest::newRow("nameless enum") << one(0x1006, hex("07")) << true << 0 << "Msg=(Mode=0x07)";
    // With EnumComments the nameless enum's comment follows the value in parentheses.
    QTest::newRow("nameless enum comment") << one(0x1006, hex("07")) << true << comments
                                           << "Msg=(Mode=0x07 (seven))";
    QTest::newRow("hex mode, 4 bytes negative") << one(0x1006, hex("FFFFFFFF")) << true << 0
                                                << "Msg=(Mode=0xFFFFFFFF)";
    // Only the low 32 bits appear in hex mode: the eight bytes print as 0xFFFFFFFE, not as a
    // 64-bit value.
    QTest::newRow("hex mode, 8 bytes negative") << one(0x1006, hex("FEFFFFFFFFFFFFFF")) << true << 0
                                                << "Msg=(Mode=0xFFFFFFFE)";
    // Named bits are joined with "|", and any bits left without names follow as one hex number.
    QTest::newRow("integer with bits") << one(0x1007, hex("01000080")) << true << 0 << "Msg=(Mask=M0|0x80000000)";
    QTest::newRow("bits by name") << one(0x7001, hex("05")) << true << 0 << "Msg=(Flags=A|C)";
    QTest::newRow("bits with rest") << one(0x7001, hex("15")) << true << 0 << "Msg=(Flags=A|C|0x0010)";
    QTest::newRow("bits without names") << one(0x7001, hex("05")) << false << 0 << "F001=(7001=0x0005)";
    QTest::newRow("bits zero") << one(0x7001, hex("00")) << true << 0 << "Msg=(Flags=0)";
    // The lowest bit of the sixth byte is bit 40 (5 × 8), which the table names High.
    QTest::newRow("bit 40") << one(0x7001, hex("0000000000 01")) << true << 0 << "Msg=(Flags=High)";
    // Nine bytes of bits are more than the integer form holds, so the value falls back to "@" and
    // base64.
    QTest::newRow("bits over 8 bytes") << one(0x7001, hex("010000000000000000")) << true << 0
                                       << "Msg=(Flags=@AQAAAAAAAAAA)";

    // Hidden values.
    QTest::newRow("secure") << one(0x1010, hex("FF")) << true << 0 << "Msg=(Secret=<hidden>)";
    // A secure nested element is hidden whole in one-line form, yet in multi-line form its
    // contents are written out.
    QTest::newRow("secure nested, one line") << one(0xC010, hex("0300 0510 07")) << true << 0
                                             << "Msg=(Keys=<hidden>)";
    QTest::newRow("secure nested, lines") << one(0xC010, hex("0300 0510 07")) << true << lines
                                          << "Msg = (\n  Keys = (\n    Count = 7\n  )\n)\n";
    // Without a table nothing is known to be secure, so the value is printed.
    QTest::newRow("secure without table") << one(0x1010, hex("FF")) << false << 0 << "F001=(1010=255)";

    // Binary and the base64 fallback.
    QTest::newRow("binary with table") << one(0x0001, hex("0A0B0C")) << true << 0 << "Msg=(Blob=0A0B0C)";
    // Binary prints as hex only when named; without a table it falls back to base64.
    QTest::newRow("binary without table") << one(0x0001, hex("0A0B0C")) << false << 0 << "F001=(0001=@CgsM)";
    // At 65 bytes even a named binary value is written in base64.
    QTest::newRow("binary of 65 bytes") << one(0x0001, QByteArray(65, '\0')) << true << 0
                                        << "Msg=(Blob=@" + QString(QByteArray(65, '\0').toBase64()) + ")";
    QTest::newRow("binary empty") << one(0x0001, QByteArray()) << true << 0 << "Msg=(Blob)";
    // 0x8301 and 0xA001 have no text form, so their payload is base64, and an empty payload leaves
    // only the tag.
    QTest::newRow("type without text form") << one(0x8301, hex("0102")) << false << 0 << "F001=(8301=@AQI=)";
    QTest::newRow("type without text form, empty") << one(0xA001, QByteArray()) << false << 0 << "F001=(A001)";
    QTest::newRow("bool without table") << one(0x2003, hex("01")) << false << 0 << "F001=(2003=1)";
    QTest::newRow("bool of 2 bytes") << one(0x2003, hex("0101")) << true << 0 << "Msg=(Flag=@AQE=)";
    // A payload that does not parse as elements is shown as base64 rather than in parentheses.
    QTest::newRow("nested not well-formed") << one(0xC001, hex("0900 0610 01")) << false << 0
                                            << "F001=(C001=@CQAGEAE=)";

    // Addresses, geometry, dates and times.
    QTest::newRow("address") << one(0x9001, hex("C0A80001")) << false << 0 << "F001=(9001=192.168.0.1)";
    QTest::newRow("address 3 bytes") << one(0x9001, hex("C0A800")) << false << 0 << "F001=(9001=@wKgA)";
    QTest::newRow("address empty") << one(0x9001, QByteArray()) << false << 0 << "F001=(9001=0)";
    // A point of 6 bytes prints as "[]", while an empty one prints as [0,0].
    QTest::newRow("point 6 bytes") << one(0x8001, hex("010002000300")) << false << 0 << "F001=(8001=[])";
    QTest::newRow("point empty") << one(0x8001, QByteArray()) << false << 0 << "F001=(8001=[0,0])";
    QTest::newRow("point 32 bits") << one(0x8001, hex("409C0000 FFFFFFFF")) << false << 0
                                   << "F001=(8001=[40000,-1])";
    QTest::newRow("date") << one(0x4001, hex("01")) << false << 0 << "F001=(4001=1990-01-02)";
    // Day 1 prints as 1990-01-02, but day 0 and an empty payload both print as 0.
    QTest::newRow("date 0") << one(0x4001, hex("00")) << false << 0 << "F001=(4001=0)";
    QTest::newRow("date empty") << one(0x4001, QByteArray()) << false << 0 << "F001=(4001=0)";
    QTest::newRow("time") << one(0x5001, hex("110E")) << false << 0 << "F001=(5001=01:00:01)";
    QTest::newRow("time empty") << one(0x5001, QByteArray()) << false << 0 << "F001=(5001=0)";
    QTest::newRow("date-time ms") << one(0x6001, hex("E11F0000 A6720000 2A00")) << false << 0
                                  << "F001=(6001=2012-05-06T08:09:10.042)";
    QTest::newRow("date-time") << one(0x6001, hex("E11F0000 A6720000")) << false << 0
                               << "F001=(6001=2012-05-06T08:09:10)";
    // A zero day gives 0 even when the time and millisecond parts are present.
    QTest::newRow("date-time no day, ms") << one(0x6001, hex("00000000 A6720000 2A00")) << false << 0
                                          << "F001=(6001=0)";
    // Five bytes match neither date-time length, so the value goes to base64.
    QTest::newRow("date-time 5 bytes") << one(0x6001, hex("E11F0000 EA")) << false << 0 << "F001=(6001=@4R8AAOo=)";
}

void TestMessageWriter::text()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, named);
    QFETCH(int, options);
    QFETCH(QString, expected);

    // Each row checks three entry points, which must agree: the writer built from TextOptions, the
    // writer built from a plain int, and Message::toText.
    const Message message(bytes);
    const Message::TextOptions flags(options);
    QCOMPARE(MTD16::MessageWriter(named ? &m_lut : nullptr, flags).toText(message), expected);
    QCOMPARE(MTD16::MessageWriter(named ? &m_lut : nullptr, options).toText(message), expected);
    QCOMPARE(message.toText(named ? &m_lut : nullptr, flags), expected);
}

void TestMessageWriter::deepNesting()
{
    // Parentheses stop at the depth the parser reads; deeper contents
    // are written in the "@" form, so a device cannot make the writer
    // recurse without bound.
    Message m;
    for (int i = 0; i < 300; ++i)
        m.beginMessage(0xC001);
    m.appendInt(0x1005, 1);
    for (int i = 0; i < 300; ++i)
        QVERIFY(m.endMessage());
    const QString text = m.toText(nullptr);
    // 300 levels are nested, but only 100 get parentheses in either layout; what lies below is
    // written after "@".
    QCOMPARE(text.count('('), 100);
    QVERIFY(text.contains("(C001=@"));
    const QString lines = m.toText(nullptr, Message::MultiLine);
    QCOMPARE(lines.count('('), 100);
}

void TestMessageWriter::parts()
{
    const MTD16::MessageWriter plain;
    // Without a table a tag is padded to four uppercase hex digits, 0x1a2 giving 01A2.
    QCOMPARE(plain.tagToText(0x1a2), QStringLiteral("01A2"));
    QCOMPARE(plain.printBitArray(0, nullptr), QStringLiteral("0"));
    // With no tag data, a nonzero bit array is written as hex and zero as "0".
    QCOMPARE(plain.printBitArray(0x12345, nullptr), QStringLiteral("0x12345"));
    QCOMPARE(plain.prettyPrintInteger(-1, nullptr), QStringLiteral("-1"));

    const MTD16::MessageWriter named(&m_lut, Message::TypePrefixes);
    const MTD16::TagData *flags = m_lut.findTag(0x7001);
    QCOMPARE(named.tagToText(0x7001), QStringLiteral("baFlags"));
    // An explicit nullptr tag data overrides the table, so the tag stays numeric.
    QCOMPARE(named.tagToText(0x7001, nullptr), QStringLiteral("7001"));
    // Bit 63 has no name, so it follows A as a full 64-bit hex number.
    QCOMPARE(named.printBitArray(quint64(1) << 63 | 1, flags), QStringLiteral("A|0x8000000000000000"));

    const Message m(one(0x1006, hex("02")));
    Message::Iterator it = m.iterator();
    QCOMPARE(named.tagToText(it.tag()), QStringLiteral("iMode"));
    QCOMPARE(named.dataToText(it), QStringLiteral("Fast"));
    // Passing nullptr tag data gives the plain decimal value instead of the enum name Fast.
    QCOMPARE(named.dataToText(it, nullptr), QStringLiteral("2"));
    // The iterator is rewound first and left at its end.
    ++it;
    // it already sits past its one element, but toText still finds iMode, so it must read from the
    // start.
    QCOMPARE(named.toText(it), QStringLiteral("iMode=Fast"));
    QVERIFY(it.atEnd());
    it.rewind();
    // formatText uses the multi-line form, indented by the given count of spaces and ending in a
    // newline.
    QCOMPARE(named.formatText(it, 4), QStringLiteral("    iMode = Fast\n"));

    // A run too short for an element has no text and ends the iterator too.
    const Message stub(hex("0100"));
    for (int options : { 0, int(Message::MultiLine) }) {
        Message::Iterator rest = stub.topLevelIterator();
        QCOMPARE(MTD16::MessageWriter(nullptr, options).toText(rest), QString());
        QVERIFY(rest.atEnd());
    }
}

// Dates and times keep their ASCII digits under a locale with digits of its
// own (Arabic-Indic here): the parser and the devices read no others. The
// rows of text() run again in this program, started with that locale.
void TestMessageWriter::asciiDigitsInAnyLocale()
{
    // The child sets an Arabic locale, clears variables that would override it, and re-executes
    // this binary with only the text slot; the test passes only if that run exits with 0.
    const int code = TestChild::runForked(
        [](QByteArray *) {
            ::setenv("LANG", "ar_EG.UTF-8", 1);
            ::setenv("LC_CTYPE", "C.UTF-8", 1);
            for (const char *name : { "LC_ALL", "LC_TIME", "LC_NUMERIC", "LANGUAGE" })
                ::unsetenv(name);
            ::execl("/proc/self/exe", "tst_messagewriter", "text", static_cast<char *>(nullptr));
            // Reached only if execl fails, since on success the process image is replaced.
            return 127;
        },
        nullptr, 120000);
    QCOMPARE(code, 0);
}

// Runs the slots without a QApplication instance.
QTEST_APPLESS_MAIN(TestMessageWriter)
#include "tst_messagewriter.moc"
