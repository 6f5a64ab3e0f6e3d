// Tag codes, data types, number display forms and identifiers.
#include "mtd16.h"

#include <QtTest>

using namespace MTD16;

// Checks the free functions of namespace MTD16 directly, one table-driven slot pair per function.
class TestMtd16 : public QObject
{
    Q_OBJECT

private slots:
    void dataTypeOf_data();
    void dataTypeOf();
    void setDataTypeOf_data();
    void setDataTypeOf();
    void answerCodeOf_data();
    void answerCodeOf();
    void nestedTag_data();
    void nestedTag();
    void tagHex_data();
    void tagHex();
    void typeNameOf_data();
    void typeNameOf();
    void formatNumberOf_data();
    void formatNumberOf();
    void identifier_data();
    void identifier();
    void identifierWithoutErrorText();
};

// dataType returns the top nibble (0x1234 gives 1), except for nibble 8, where it returns the top
// byte (0x8134 gives 0x81). Bits above 16 are kept: 0x12345 shifted right by 12 gives 0x12.
void TestMtd16::dataTypeOf_data()
{
    QTest::addColumn<uint>("tag");
    QTest::addColumn<uint>("type");
    QTest::newRow("zero") << 0x0000u << 0u;
    QTest::newRow("integer") << 0x1234u << 1u;
    QTest::newRow("extended point") << 0x8012u << 0x80u;
    QTest::newRow("extended rect") << 0x8134u << 0x81u;
    QTest::newRow("extended unnamed") << 0x8FFFu << 0x8Fu;
    QTest::newRow("network address") << 0x9012u << 9u;
    QTest::newRow("message") << 0xF000u << 15u;
    QTest::newRow("above 16 bits") << 0x12345u << 0x12u;
}

void TestMtd16::dataTypeOf()
{
    QFETCH(uint, tag);
    QFETCH(uint, type);
    QCOMPARE(dataType(tag), type);
}

// setDataType keeps the low 12 bits for a plain type (0x8134 with Request gives 0xD134) and the
// low 8 bits for an extended type (0x1234 with ExtRect gives 0x8134), so the new type replaces the
// old one either way.
void TestMtd16::setDataTypeOf_data()
{
    QTest::addColumn<uint>("tag");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("result");
    QTest::newRow("plain to extended") << 0x1234u << int(DataType::ExtRect) << 0x8134;
    QTest::newRow("extended to plain") << 0x8134u << int(DataType::Request) << 0xD134;
    QTest::newRow("plain to plain") << 0x1ABCu << int(DataType::String) << 0x3ABC;
    QTest::newRow("extended to extended") << 0x8012u << int(DataType::ExtSize) << 0x8212;
    QTest::newRow("to binary") << 0xFFFFu << int(DataType::Binary) << 0x0FFF;
}

void TestMtd16::setDataTypeOf()
{
    QFETCH(uint, tag);
    QFETCH(int, type);
    QFETCH(int, result);
    QCOMPARE(setDataType(tag, DataType(type)), result);
}

// Only a request (nibble 0xD) has an answer: the nibble becomes 0xE, so 0xD005 gives 0xE005. Every
// other tag, including a negative one, gives -1.
void TestMtd16::answerCodeOf_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("answer");
    QTest::newRow("request") << 0xD005 << 0xE005;
    QTest::newRow("request high code") << 0xDFFF << 0xEFFF;
    QTest::newRow("answer") << 0xE005 << -1;
    QTest::newRow("extended") << 0x8012 << -1;
    QTest::newRow("integer") << 0x1005 << -1;
    QTest::newRow("negative") << -1 << -1;
}

void TestMtd16::answerCodeOf()
{
    QFETCH(int, tag);
    QFETCH(int, answer);
    QCOMPARE(answerCode(tag), answer);
}

// The nested types are nibbles 0xC to 0xF; nibble 0xB, extended tags and negative input are not
// nested.
void TestMtd16::nestedTag_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("nested");
    QTest::newRow("list") << 0xC000 << true;
    QTest::newRow("request") << 0xD001 << true;
    QTest::newRow("answer") << 0xE001 << true;
    QTest::newRow("message") << 0xF000 << true;
    QTest::newRow("extended") << 0x8201 << false;
    QTest::newRow("integer") << 0x1000 << false;
    QTest::newRow("unnamed 11") << 0xB000 << false;
    QTest::newRow("negative") << -1 << false;
}

void TestMtd16::nestedTag()
{
    QFETCH(int, tag);
    QFETCH(bool, nested);
    QCOMPARE(isNestedTag(tag), nested);
}

// tag2hex writes at least four uppercase hex digits and does not cut off a wider tag (0x12345
// stays five digits).
void TestMtd16::tagHex_data()
{
    QTest::addColumn<uint>("tag");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0u << "0x0000";
    QTest::newRow("short") << 0x1Au << "0x001A";
    QTest::newRow("four digits") << 0xD00Fu << "0xD00F";
    QTest::newRow("five digits") << 0x12345u << "0x12345";
}

void TestMtd16::tagHex()
{
    QFETCH(uint, tag);
    QFETCH(QString, text);
    QCOMPARE(tag2hex(tag), text);
}

// Type names are indexed by the top nibble, and nibbles 10 and 11 have empty names.
void TestMtd16::typeNameOf_data()
{
    QTest::addColumn<uint>("tag");
    QTest::addColumn<QString>("name");
    const char *names[16] = { "Binary", "Integer", "Bool", "String", "Date", "Time", "DateTime",
                              "BitArray", "Int64", "IPAddress", "", "", "List", "Request",
                              "Answer", "Message" };
    for (uint nibble = 0; nibble < 16; ++nibble)
        QTest::addRow("nibble %u", nibble) << (nibble << 12 | 0x123) << QString::fromLatin1(names[nibble]);
    // Any extended tag (nibble 8) is named Int64, whatever its second nibble.
    QTest::newRow("extended point") << 0x8101u << "Int64";
    // Unlike dataType, typeName ignores bits above 15: 0x31000 is read as nibble 1, Integer.
    QTest::newRow("bits above 15 ignored") << 0x31000u << "Integer";
}

void TestMtd16::typeNameOf()
{
    QFETCH(uint, tag);
    QFETCH(QString, name);
    QCOMPARE(typeName(tag), name);
}

// digits is a minimum width: the prefixes are 0x, 0y and 0o, and a negative width is ignored.
// Default and signed modes read the value as signed 64-bit, unknown mode 7 prints like default,
// and zeros go before a minus sign (00-5). The fill is capped at 64 digits.
void TestMtd16::formatNumberOf_data()
{
    QTest::addColumn<quint64>("value");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("text");
    const quint64 all = ~quint64(0);
    QTest::newRow("hex filled") << quint64(255) << int(DisplayMode::Hex) << 4 << "0x00FF";
    QTest::newRow("binary filled") << quint64(5) << int(DisplayMode::Binary) << 8 << "0y00000101";
    QTest::newRow("all bits default") << all << int(DisplayMode::Default) << 0 << "-1";
    QTest::newRow("all bits signed") << all << int(DisplayMode::Signed) << 0 << "-1";
    QTest::newRow("all bits unsigned") << all << int(DisplayMode::Unsigned) << 0 << "18446744073709551615";
    QTest::newRow("all bits hex") << all << int(DisplayMode::Hex) << 0 << "0xFFFFFFFFFFFFFFFF";
    QTest::newRow("octal zero") << quint64(0) << int(DisplayMode::Octal) << 0 << "0o0";
    QTest::newRow("octal") << quint64(8) << int(DisplayMode::Octal) << 3 << "0o010";
    QTest::newRow("no shortening") << quint64(10) << int(DisplayMode::Unsigned) << 1 << "10";
    QTest::newRow("filled decimal") << quint64(10) << int(DisplayMode::Unsigned) << 4 << "0010";
    QTest::newRow("zeros before minus") << quint64(-5) << int(DisplayMode::Signed) << 4 << "00-5";
    QTest::newRow("negative digits") << quint64(7) << int(DisplayMode::Hex) << -3 << "0x7";
    QTest::newRow("unknown mode") << quint64(-2) << 7 << 0 << "-2";
    QTest::newRow("default filled") << quint64(3) << int(DisplayMode::Default) << 3 << "003";
    QTest::newRow("binary 64 bits") << all << int(DisplayMode::Binary) << 0 << "0y" + QString(64, '1');
    QTest::newRow("fill capped at 64") << quint64(1) << int(DisplayMode::Binary) << 1000000000
                                       << "0y" + QString(63, '0') + "1";
}

void TestMtd16::formatNumberOf()
{
    QFETCH(quint64, value);
    QFETCH(int, mode);
    QFETCH(int, digits);
    QFETCH(QString, text);
    DisplayMode displayMode;
    displayMode.mode = mode;
    displayMode.digits = digits;
    QCOMPARE(formatNumber(value, displayMode), text);
}

void TestMtd16::identifier_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("underscore") << "_a1" << "";
    QTest::newRow("lower tag") << "tag" << "";
    QTest::newRow("letters") << "StatusWord" << "";
    QTest::newRow("empty") << "" << "Empty name not allowed.";
    QTest::newRow("digit first") << "1a" << "Name must not start with a digit.";
    // Any Unicode decimal digit counts as a leading digit, not only ASCII 0 to 9.
    QTest::newRow("arabic-indic digit first") << QString(QChar(0x0663)) + "a" << "Name must not start with a digit.";
    QTest::newRow("mathematical digit first") << QString::fromUcs4(U"\U0001D7CEa") << "Name must not start with a digit.";
    // A letter outside the Basic Multilingual Plane is rejected as an invalid character.
    QTest::newRow("letter beyond the basic plane") << QString::fromUcs4(U"a\U0001D400") << "Invalid characters in name.";
    // Only the exact spelling "Tag" is reserved; "tag" passes.
    QTest::newRow("reserved") << "Tag" << "The name \"Tag\" is reserved.";
    QTest::newRow("dash") << "a-b" << "Invalid characters in name.";
    QTest::newRow("umlaut") << QString("M") + QChar(0xFC) + "nze" << "Invalid characters in name.";
    QTest::newRow("blank") << "a b" << "Invalid characters in name.";
}

void TestMtd16::identifier()
{
    QFETCH(QString, name);
    QFETCH(QString, error);
    // Starting with "stale" shows that the function sets the error text in every case, clearing it
    // to empty on success.
    QString errorText = "stale";
    QCOMPARE(isValidIdentifier(name, &errorText), error.isEmpty());
    QCOMPARE(errorText, error);
}

// A null error pointer is accepted for both outcomes.
void TestMtd16::identifierWithoutErrorText()
{
    QVERIFY(!isValidIdentifier("1a", nullptr));
    QVERIFY(isValidIdentifier("a1", nullptr));
}

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestMtd16)
#include "tst_mtd16.moc"
