// Every registry value type's byte form on its own: what stored bytes read
// as (edit value and display text), what an edited value encodes to, the
// limits of each form, and the inputs refused with the bytes left alone.
#include "registry_fixture.h"
#include "registry_value.h"
#include "tagmap.h"

#include <QDateTime>
#include <QLocale>
#include <QtTest>

#include <climits>
#include <crypt.h>
#include <memory>

using namespace RegistryTest;

namespace {

// What a row checks. Both: the bytes read as the edit value and the display
// text, and the edit value encodes to the bytes again. Reads: the bytes are
// another form of a value, or do not fit the type. Encodes: an input that is
// not the edit value its bytes read back as. Refused: an input not taken.
enum Way { Both, Reads, Encodes, Refused };

// Every _data function calls this first, because check() fetches all four columns by name. Encodes
// and Refused rows carry their input in the edit column and leave display as an invalid QVariant
// that check() never reads.
void columns()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariant>("edit");
    QTest::addColumn<QVariant>("display");
}

void both(const char *name, const QByteArray &bytes, const QVariant &edit, const QVariant &display)
{
    QTest::newRow(name) << int(Both) << bytes << edit << display;
}

void reads(const char *name, const QByteArray &bytes, const QVariant &edit, const QVariant &display)
{
    QTest::newRow(name) << int(Reads) << bytes << edit << display;
}

// The input goes in the edit column because check() passes that column to encode() for every row
// that encodes.
void encodes(const char *name, const QVariant &input, const QByteArray &bytes)
{
    QTest::newRow(name) << int(Encodes) << bytes << input << QVariant();
}

// The bytes column stays empty. check() compares the output against its own "untouched" marker,
// not this column.
void refused(const char *name, const QVariant &input)
{
    QTest::newRow(name) << int(Refused) << QByteArray() << input << QVariant();
}

// Expected display texts are built at run time with the system locale, so the rows hold in any
// locale the test runs under.
QString shortDate(const QDate &d)
{
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

QString shortTime(const QTime &t)
{
    return QLocale::system().toString(t, QLocale::ShortFormat);
}

QString shortDateTime(const QDateTime &when)
{
    return QLocale::system().toString(when, QLocale::system().dateTimeFormat(QLocale::ShortFormat));
}

// Expected read values are UTC date-times, so the dateTime rows compare against moments built on
// the UTC time spec.
QDateTime utc(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// n groups of `group` joined by blanks, then " ..." when cut.
QString groups(const QString &group, int n, bool cut = false)
{
    // For example, groups("FF", 3) gives "FF FF FF" and groups("FF", 2, true) gives "FF FF ...".
    QStringList list;
    for (int i = 0; i < n; ++i)
        list << group;
    return list.join(QLatin1Char(' ')) + (cut ? QStringLiteral(" ...") : QString());
}

} // namespace

class TestRegistryValue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void binary_data();
    void binary() { check(RegistryType::Binary); }
    void integer_data();
    void integer() { check(RegistryType::Int); }
    void unsignedInteger_data();
    void unsignedInteger() { check(RegistryType::UInt); }
    void integer64_data();
    void integer64() { check(RegistryType::Int64); }
    void unsignedInteger64_data();
    void unsignedInteger64() { check(RegistryType::UInt64); }
    void enumeration_data();
    void enumeration() { check(RegistryType::Enum); }
    void boolean_data();
    void boolean() { check(RegistryType::Bool); }
    void string_data();
    void string() { check(RegistryType::String); }
    void date_data();
    void date() { check(RegistryType::Date); }
    void time_data();
    void time() { check(RegistryType::Time); }
    void dateTime_data();
    void dateTime() { check(RegistryType::DateTime); }
    void bitArray_data();
    void bitArray() { check(RegistryType::BitArray); }
    void ip4_data();
    void ip4() { check(RegistryType::IPv4Address); }
    void mac_data();
    void mac() { check(RegistryType::MacAddress); }
    void ip6_data();
    void ip6() { check(RegistryType::IPv6Address); }
    void point_data();
    void point() { check(RegistryType::Point); }
    void size_data();
    void size() { check(RegistryType::Size); }
    void rect_data();
    void rect() { check(RegistryType::Rect); }
    void unlisted_data();
    // 0x09 is one of the codes that newEntries_data marks as unlisted, so it stands for a type
    // with no form of its own.
    void unlisted() { check(0x09); }
    void password();
    void newEntries_data();
    void newEntries();

private:
    // This is the shared body of the per-type slots. It runs once per row of the matching _data
    // function, and the way column decides whether read, encode or both are exercised.
    void check(unsigned type);

    // Names the numbers 7 and 0xFFFFFFFF, as a key's tag-map entry does.
    TagMapItem item;
};

// This runs once before the slots. check() passes item to every read, so integer and enum rows can
// show names from it.
void TestRegistryValue::initTestCase()
{
    EnumMapItem seven;
    seven.value = 7;
    seven.name = QStringLiteral("Seven");
    EnumMapItem all;
    all.value = 0xFFFFFFFF;
    all.name = QStringLiteral("All ones");
    // Setting digits makes the enum display hexadecimal, so this entry shows as "0xFFFFFFFF - All
    // ones". The seven entry sets no digits and shows as "7 - Seven".
    all.digits = 8;
    item.enums.insert(seven.value, seven);
    item.enums.insert(all.value, all);
}

void TestRegistryValue::check(unsigned type)
{
    QFETCH(int, way);
    QFETCH(QByteArray, bytes);
    QFETCH(QVariant, edit);
    QFETCH(QVariant, display);

    if (way == Both || way == Reads) {
        // A row with an invalid expected edit value checks that a read yields no edit value at
        // all, as for bytes of the wrong length.
        const QVariant editValue = RegistryValue::read(type, bytes, RegistryValue::Edit, &item);
        const QVariant shown = RegistryValue::read(type, bytes, RegistryValue::Display, &item);
        // The editors are chosen by the value's type, not only its content.
        QCOMPARE(editValue.userType(), edit.userType());
        QCOMPARE(editValue, edit);
        QCOMPARE(shown.userType(), display.userType());
        QCOMPARE(shown, display);
    }
    // The output is pre-filled so that a refused encode can be seen to leave it alone. A
    // successful encode must then replace the content, not append to it.
    QByteArray out("untouched");
    if (way == Both || way == Encodes) {
        QVERIFY(RegistryValue::encode(type, edit, &out));
        QCOMPARE(out, bytes);
    }
    if (way == Refused) {
        QVERIFY(!RegistryValue::encode(type, edit, &out));
        QCOMPARE(out, QByteArray("untouched"));
    }
}

void TestRegistryValue::binary_data()
{
    columns();
    both("empty", QByteArray(), "", "");
    both("every digit", QByteArray::fromHex("0123456789abcdef"), "01 23 45 67 89 AB CD EF",
         "01 23 45 67 89 AB CD EF");
    // The display shows at most 64 bytes. With a 65th byte it is cut to 64 groups followed by "
    // ...".
    both("64 bytes shown whole", QByteArray(64, '\xFF'), groups("FF", 64), groups("FF", 64));
    both("65 bytes shown cut", QByteArray(65, '\xFF'), groups("FF", 65), groups("FF", 64, true));
    // The edit text keeps every byte up to 1024, while the display is still cut at 64.
    both("1024 bytes, the most with an edit text", QByteArray(1024, '\x5A'), groups("5A", 1024),
         groups("5A", 64, true));
    // With one byte more, read gives no edit value at all, though the display is unchanged.
    reads("1025 bytes: no edit text", QByteArray(1025, '\x5A'), QVariant(), groups("5A", 64, true));
    // Encoding takes the hex digits two at a time, in either case, with blanks optional between
    // pairs. For example, "0a1B2c" pairs as 0a, 1B and 2c.
    encodes("lower case, groups run together", "0a1B2c", bytes({ 0x0A, 0x1B, 0x2C }));
    encodes("white space around and between", "  0a\t 1b  ", bytes({ 0x0A, 0x1B }));
    // An odd digit at the end is dropped, so "0A1" yields the single byte 0x0A.
    encodes("a single character left over", "0A1", bytes({ 0x0A }));
    refused("not hexadecimal", "0G");
    refused("blank inside a group", "0 A");
    refused("a bad group after a good one", "0A 0G");
}

void TestRegistryValue::integer_data()
{
    columns();
    both("zero", le32(0), 0, 0);
    both("smallest", le32(INT_MIN), INT_MIN, INT_MIN);
    both("largest", le32(INT_MAX), INT_MAX, INT_MAX);
    // A number named in the tag map displays as its name, while its edit value stays the number.
    both("a named number shows its name", le32(7), 7, "Seven");
    encodes("decimal text", "-5", le32(-5));
    // A double with no fraction is accepted, while 1.5 below is refused.
    encodes("a whole double", -5.0, le32(-5));
    refused("text above the largest", "2147483648");
    refused("text below the smallest", "-2147483649");
    refused("number above the largest", 2147483648.0);
    refused("fraction", 1.5);
    refused("not a number", "abc");
    refused("empty text", "");
    // Bytes of the wrong length give no edit value and display as hex bytes, the way Binary does.
    reads("3 bytes", bytes({ 1, 2, 3 }), QVariant(), "01 02 03");
}

void TestRegistryValue::unsignedInteger_data()
{
    columns();
    both("zero", le32(0), 0u, 0u);
    both("largest, named", le32(0xFFFFFFFF), 0xFFFFFFFFu, "All ones");
    both("a named number shows its name", le32(7), 7u, "Seven");
    encodes("from a spin box", 4294967295.0, le32(0xFFFFFFFF));
    encodes("decimal text", "4294967295", le32(0xFFFFFFFF));
    refused("negative", "-1");
    refused("beyond 32 bits", 4294967296.0);
    // A 64-bit QVariant holding 2^32 is refused just like the double, so the range check does not
    // rest on the variant's type.
    refused("64-bit number beyond", QVariant(Q_UINT64_C(4294967296)));
    reads("5 bytes", QByteArray(5, '\0'), QVariant(), "00 00 00 00 00");
}

void TestRegistryValue::integer64_data()
{
    columns();
    both("smallest", le64(LLONG_MIN), qint64(LLONG_MIN), qint64(LLONG_MIN));
    // Int64 names are looked up by the low 32 bits only. LLONG_MAX is 0x7FFFFFFFFFFFFFFF, whose
    // low half 0xFFFFFFFF is "All ones". The value 0x100000007 has a low half of 7, so it shows
    // "Seven".
    both("largest, its low 32 bits named", le64(LLONG_MAX), qint64(LLONG_MAX), "All ones");
    both("named by its low 32 bits", le64(0x100000007LL), qint64(0x100000007LL), "Seven");
    encodes("hexadecimal", "0x7FFFFFFFFFFFFFFF", le64(LLONG_MAX));
    encodes("upper-case prefix", "0X10", le64(16));
    encodes("decimal text", "-9223372036854775808", le64(LLONG_MIN));
    // 0x8000000000000000 is one past LLONG_MAX, so it is out of range for the signed type even
    // though it fits in 64 bits.
    refused("hexadecimal beyond the largest", "0x8000000000000000");
    refused("prefix alone", "0x");
    // Trailing junk refuses the whole text; the leading 12 is not taken.
    refused("junk", "12x");
    reads("4 bytes", le32(1), QVariant(), "01 00 00 00");
}

void TestRegistryValue::unsignedInteger64_data()
{
    columns();
    both("zero", le64(0), Q_UINT64_C(0), Q_UINT64_C(0));
    both("largest, named by its low 32 bits", le64(-1), Q_UINT64_C(18446744073709551615), "All ones");
    // 2^32 has a low half of zero, which has no name, so it displays as the number.
    both("beyond 32 bits", le64(0x100000000LL), Q_UINT64_C(0x100000000), Q_UINT64_C(0x100000000));
    encodes("hexadecimal", "0XFFFFFFFFFFFFFFFF", le64(-1));
    encodes("decimal text", "18446744073709551615", le64(-1));
    refused("negative", "-1");
    refused("beyond 64 bits", "18446744073709551616");
    refused("hexadecimal beyond 64 bits", "0x10000000000000000");
    reads("7 bytes", QByteArray(7, '\1'), QVariant(), "01 01 01 01 01 01 01");
}

void TestRegistryValue::enumeration_data()
{
    columns();
    // Enum shows the number and the name together. With no name, as for 9 below, the display is
    // the bare int.
    both("named", le32(7), 7, "7 - Seven");
    both("named in hexadecimal", le32(-1), -1, "0xFFFFFFFF - All ones");
    both("no such name", le32(9), 9, 9);
    // An unsigned 0xFFFFFFFF stores the same four bytes as the int -1 that those bytes read back
    // as, which is why this is an Encodes row.
    encodes("the pattern handed over unsigned", 0xFFFFFFFFu, le32(-1));
    encodes("decimal text", "7", le32(7));
    // Text outside the 32-bit range is refused: 4294967296 is 2^32, and -2147483649 is one below
    // INT_MIN.
    refused("beyond 32 bits", "4294967296");
    refused("below the smallest", "-2147483649");
    reads("2 bytes", bytes({ 7, 0 }), QVariant(), "07 00");
}

void TestRegistryValue::boolean_data()
{
    columns();
    both("false", bytes({ 0 }), false, "False");
    both("true", bytes({ 1 }), true, "True");
    // Any non-zero byte reads as true and an empty value reads as false, but encoding writes a
    // single byte.
    reads("any byte set", bytes({ 0, 3 }), true, "True");
    reads("no bytes", QByteArray(), false, "False");
    encodes("text", "true", bytes({ 1 }));
}

void TestRegistryValue::string_data()
{
    columns();
    both("empty", QByteArray(), "", "");
    // The bytes are decoded as UTF-8, so the two-byte sequence becomes a single character.
    both("UTF-8", "Z\xC3\xBCrich", QString::fromUtf8("Z\xC3\xBCrich"), QString::fromUtf8("Z\xC3\xBCrich"));
    // An embedded NUL is kept, so the three bytes read as a three-character string.
    both("a NUL inside", QByteArray("a\0b", 3), QString::fromLatin1("a\0b", 3), QString::fromLatin1("a\0b", 3));
}

void TestRegistryValue::date_data()
{
    columns();
    // Dates count days from 1990-01-01. For example, 31 days on passes January's 31 days and lands
    // on 1 February.
    const QDate epoch(1990, 1, 1);
    both("the first day", le32(0), epoch, shortDate(epoch));
    both("a month on", le32(31), QDate(1990, 2, 1), shortDate(QDate(1990, 2, 1)));
    both("the last day", le32(INT_MAX), epoch.addDays(INT_MAX), shortDate(epoch.addDays(INT_MAX)));
    // A negative count reads as a day before 1990, but encode refuses such dates, so this row only
    // reads.
    reads("before the first day", le32(-1), QDate(1989, 12, 31), shortDate(QDate(1989, 12, 31)));
    encodes("text", "1990-02-01", le32(31));
    refused("before the first day", QDate(1989, 12, 31));
    refused("beyond the last day", epoch.addDays(qint64(INT_MAX) + 1));
    refused("no date", QDate());
    reads("3 bytes", bytes({ 0, 0, 0 }), QVariant(), "00 00 00");
}

void TestRegistryValue::time_data()
{
    columns();
    // Times are stored as seconds since midnight: 23:59:59 is 23*3600 + 59*60 + 59 = 86399.
    both("midnight", le32(0), QTime(0, 0), shortTime(QTime(0, 0)));
    both("the last second", le32(86399), QTime(23, 59, 59), shortTime(QTime(23, 59, 59)));
    // Reading wraps the count at one day. 86405 leaves 5, giving 00:00:05. 0xFFFFFFFF is
    // 4294967295, which leaves 23295, or 6 h 28 min 15 s.
    reads("wraps at 24 hours", le32(86405), QTime(0, 0, 5), shortTime(QTime(0, 0, 5)));
    reads("the largest count wraps too", le32(0xFFFFFFFF), QTime(6, 28, 15), shortTime(QTime(6, 28, 15)));
    // Milliseconds are dropped, not rounded: 01:01:01.900 gives 3600 + 60 + 1 = 3661.
    encodes("milliseconds dropped", QTime(1, 1, 1, 900), le32(3661));
    refused("no time", QTime());
    reads("8 bytes", le64(0), QVariant(), "00 00 00 00 00 00 00 00");
}

void TestRegistryValue::dateTime_data()
{
    columns();
    // A date-time is stored as a day count from 1990-01-01 followed by a count of seconds in the
    // day. One day and 7200 seconds gives 1990-01-02 02:00 UTC.
    both("the first second", le32(0) + le32(0), utc(1990, 1, 1, 0), shortDateTime(utc(1990, 1, 1, 0)));
    both("a day and two hours on", le32(1) + le32(7200), utc(1990, 1, 2, 2), shortDateTime(utc(1990, 1, 2, 2)));
    reads("seconds wrap at 24 hours", le32(0) + le32(0xFFFFFFFF), utc(1990, 1, 1, 6, 28, 15),
          shortDateTime(utc(1990, 1, 1, 6, 28, 15)));
    // A local-time input is encoded from its written date and time with no conversion, so it
    // yields the same bytes as the UTC row above.
    encodes("local time taken as written", QDateTime(QDate(1990, 1, 2), QTime(2, 0), Qt::LocalTime),
            le32(1) + le32(7200));
    refused("before the first day", utc(1989, 12, 31, 23));
    refused("no date-time", QDateTime());
    reads("4 bytes", le32(1), QVariant(), "01 00 00 00");
}

void TestRegistryValue::bitArray_data()
{
    columns();
    both("empty", QByteArray(), "", "");
    // Bits are written lowest first within each byte, so 0x01 shows as 10000000 and 0x80 as
    // 00000001.
    both("first bit first", bytes({ 0x01, 0x80 }), "10000000 00000001", "10000000 00000001");
    both("8 bytes shown whole", QByteArray(8, '\x0F'), groups("11110000", 8), groups("11110000", 8));
    // The display keeps 8 bytes whole and cuts at the 9th. 0x0F, with bits 0 to 3 set, shows as
    // 11110000.
    both("9 bytes shown cut", QByteArray(9, '\x0F'), groups("11110000", 9), groups("11110000", 8, true));
    both("1024 bytes, the most with an edit text", QByteArray(1024, '\0'), groups("00000000", 1024),
         groups("00000000", 8, true));
    reads("1025 bytes: no edit text", QByteArray(1025, '\0'), QVariant(), groups("00000000", 8, true));
    // Groups of eight need no blanks: 00000001 becomes 0x80 and 11111110 becomes 0x7F.
    encodes("groups run together", "0000000111111110", bytes({ 0x80, 0x7F }));
    // Bits left over after the last full group of eight are dropped.
    encodes("a short rest ignored", "10000000 01", bytes({ 0x01 }));
    refused("not a bit", "1000000x");
    refused("a bad group after a good one", "10000000 1000000x");
}

void TestRegistryValue::ip4_data()
{
    columns();
    both("address", bytes({ 192, 0, 2, 1 }), "192.0.2.1", "192.0.2.1");
    both("zero: not set", le32(0), "0.0.0.0", "Not set");
    encodes("empty text: not set", "", le32(0));
    refused("an IPv6 address", "::1");
    refused("octet too big", "300.1.1.1");
    refused("junk", "192.0.2.x");
    reads("3 bytes", bytes({ 192, 0, 2 }), QVariant(), "C0 00 02");
}

void TestRegistryValue::mac_data()
{
    columns();
    const QByteArray mac = bytes({ 0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC });
    // The edit text uses colons and upper case. Encoding also takes dashes and lower case, as the
    // next row shows.
    both("address", mac, "00:11:22:AA:BB:CC", "00:11:22:AA:BB:CC");
    both("zero: not set", QByteArray(6, '\0'), "00:00:00:00:00:00", "Not set");
    encodes("dashes, lower case", "00-11-22-aa-bb-cc", mac);
    encodes("empty text: not set", "", QByteArray(6, '\0'));
    // All five separators must be the same character.
    refused("mixed separators", "00:11-22:33:44:55");
    // The length is checked exactly. Six pairs and five separators make 17 characters, so 16 or 18
    // is refused even when the pairs parse.
    refused("16 characters", "0:11:22:33:44:55");
    refused("18 characters", "00:11:22:33:44:555");
    refused("other separator", "00.11.22.33.44.55");
    refused("not hexadecimal", "00:11:22:33:44:5G");
    reads("5 bytes", mac.left(5), QVariant(), "00 11 22 AA BB");
}

void TestRegistryValue::ip6_data()
{
    columns();
    both("address", QByteArray::fromHex("20010db8000000000000000000000001"), "2001:db8::1", "2001:db8::1");
    // Unlike IPv4 and MAC, the zero IPv6 address displays as "::", not "Not set".
    both("zero", QByteArray(16, '\0'), "::", "::");
    encodes("empty text: zero", "", QByteArray(16, '\0'));
    refused("an IPv4 address", "192.0.2.1");
    refused("junk", "2001:db8::g");
    reads("4 bytes", le32(1), QVariant(), "01 00 00 00");
}

void TestRegistryValue::point_data()
{
    columns();
    // A point is x then y. Four bytes hold two 16-bit halves, and eight bytes hold two 32-bit
    // halves.
    both("negative x", le16(-5) + le16(3), "-5,3", "-5,3");
    both("16-bit limits", le16(-32768) + le16(32767), "-32768,32767", "-32768,32767");
    // 32768 does not fit in 16 bits, so the expected bytes use the eight-byte form. Encode picks
    // the width from the values.
    both("one beyond 16 bits", le32(32768) + le32(0), "32768,0", "32768,0");
    both("32-bit limits", le32(INT_MIN) + le32(INT_MAX), "-2147483648,2147483647", "-2147483648,2147483647");
    // Non-digit characters in each part are ignored, so "a5b, y3" encodes as 5,3.
    encodes("digits only", "a5b, y3", le16(5) + le16(3));
    refused("one part", "5");
    refused("three parts", "1,2,3");
    // A part with no digits, such as "-", is refused.
    refused("empty part", "5,-");
    refused("beyond 32 bits", "2147483648,0");
    // Bytes of any other length read as the zero point rather than as hex, unlike the integer
    // types.
    reads("5 bytes", QByteArray(5, '\1'), "0,0", "0,0");
}

void TestRegistryValue::size_data()
{
    columns();
    both("size", le16(800) + le16(480), "800x480", "800x480");
    // A 0x0 size displays as "Not set", as does a read of the wrong length below.
    both("0 by 0: not set", le16(0) + le16(0), "0x0", "Not set");
    // 70000 does not fit in 16 bits, so both halves take the 32-bit form.
    both("wide", le32(70000) + le32(1), "70000x1", "70000x1");
    encodes("upper-case X", "640X480", le16(640) + le16(480));
    refused("one part", "640");
    refused("beyond 32 bits", "1x99999999999");
    reads("3 bytes", bytes({ 1, 2, 3 }), "0x0", "Not set");
}

void TestRegistryValue::rect_data()
{
    columns();
    // The stored order is x, y, width, height, while the text is WxH followed by each offset with
    // its sign written out.
    both("at the origin", le16(0) + le16(0) + le16(640) + le16(480), "640x480+0+0", "640x480+0+0");
    both("negative x", le16(-10) + le16(20) + le16(640) + le16(480), "640x480-10+20", "640x480-10+20");
    both("16-bit limits", le16(-32768) + le16(32767) + le16(32767) + le16(1), "32767x1-32768+32767",
         "32767x1-32768+32767");
    both("wide", le32(-5) + le32(3) + le32(70000) + le32(20), "70000x20-5+3", "70000x20-5+3");
    // The parts are each within 32 bits even though their sum, the far corner, is not, and the row
    // is still accepted both ways.
    both("far corner beyond 32 bits", le32(INT_MAX) + le32(INT_MAX) + le32(INT_MAX) + le32(INT_MAX),
         "2147483647x2147483647+2147483647+2147483647", "2147483647x2147483647+2147483647+2147483647");
    // A zero width displays as "Not set" even when the other parts are set.
    both("no width: not set", le16(1) + le16(2) + le16(0) + le16(20), "0x20+1+2", "Not set");
    // Only the first WxH+X+Y match in the text is used, giving x=3, y=4, width 1 and height 2.
    encodes("the first match", "at 1x2+3+4 or 5x6+7+8", le16(3) + le16(4) + le16(1) + le16(2));
    encodes("upper-case X", "640X480-10+20", le16(-10) + le16(20) + le16(640) + le16(480));
    refused("no y", "10x20+1");
    refused("beyond 32 bits", "1x1+3000000000+0");
    reads("4 bytes", le32(7), "0x0+0+0", "Not set");
}

void TestRegistryValue::unlisted_data()
{
    columns();
    // A type with no form reads only as Binary display text, and encode takes nothing for it.
    reads("shown as Binary, no edit value", bytes({ 0xDE, 0xAD }), QVariant(), "DE AD");
    refused("no edit taken", "DE AD");
}

void TestRegistryValue::password()
{
    const unsigned type = RegistryType::Password;
    QByteArray first("untouched");
    QVERIFY(RegistryValue::encode(type, QStringLiteral("s\u00e9cret"), &first));
    // The stored text has crypt's "$1$" layout: a three-character prefix, an eight-character salt
    // ending at the '$' at index 11, and a 22-character hash, 34 characters in all.
    QCOMPARE(first.size(), 34);
    QVERIFY(first.startsWith("$1$"));
    QCOMPARE(first.at(11), '$');
    // crypt_r needs a crypt_data work area. make_unique value-initialises it, which zeroes it
    // before first use.
    auto data = std::make_unique<crypt_data>();
    const QByteArray clear = QStringLiteral("s\u00e9cret").toUtf8();
    // Hashing the clear UTF-8 text with the stored string as the setting reuses its salt. Getting
    // the same string back shows it hashes this password.
    QCOMPARE(QByteArray(crypt_r(clear.constData(), first.constData(), data.get())), first);

    // A new salt every time.
    QByteArray second;
    QVERIFY(RegistryValue::encode(type, QStringLiteral("s\u00e9cret"), &second));
    // Two encodes of the same password differ only through their salts.
    QVERIFY(second != first);
    QCOMPARE(QByteArray(crypt_r(clear.constData(), second.constData(), data.get())), second);

    QByteArray none("untouched");
    // An empty password encodes successfully to no bytes, replacing the old content.
    QVERIFY(RegistryValue::encode(type, QString(), &none));
    QCOMPARE(none, QByteArray());

    // Neither form shows the stored text.
    for (RegistryValue::Form form : { RegistryValue::Display, RegistryValue::Edit }) {
        // Here read gets no tag-map item. Stored bytes show only as "Set" or "Empty", whichever
        // form is asked for.
        QCOMPARE(RegistryValue::read(type, first, form), QVariant("Set"));
        QCOMPARE(RegistryValue::read(type, QByteArray(), form), QVariant("Empty"));
    }
}

void TestRegistryValue::newEntries_data()
{
    // length is the byte count of a new entry of the type, and -1 marks a type that has none.
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<int>("length");
    const struct { const char *name; unsigned type; int length; } rows[] = {
        { "Binary", 0x00, 0 }, { "Int", 0x01, 4 }, { "Bool", 0x02, 1 }, { "String", 0x03, 0 },
        { "Date", 0x04, 4 }, { "Time", 0x05, 4 }, { "DateTime", 0x06, 8 }, { "BitArray", 0x07, 0 },
        { "Int64", 0x08, 8 }, { "Enum", 0x10, 4 }, { "UInt", 0x11, 4 }, { "IPv4", 0x14, 4 },
        { "MAC", 0x15, 6 }, { "IPv6", 0x16, 16 }, { "UInt64", 0x18, 8 }, { "point", 0x20, 4 },
        { "rectangle", 0x21, 8 }, { "size", 0x22, 4 }, { "Password", 0x19, -1 }, { "Section", 0xFF, -1 },
        { "unlisted 0x09", 0x09, -1 }, { "unlisted 0x17", 0x17, -1 }, { "unlisted 0x23", 0x23, -1 },
    };
    for (const auto &row : rows)
        QTest::newRow(row.name) << row.type << row.length;
}

// A new entry's zero value has an edit value that encodes to it again, so
// that opening and closing its editor changes nothing.
void TestRegistryValue::newEntries()
{
    QFETCH(unsigned, type);
    QFETCH(int, length);
    QCOMPARE(RegistryValue::newEntryLength(type), length);
    // Password is the only row without a new-entry length that is still listed. Section and the
    // three unlisted codes must not be listed.
    const bool unlisted = length < 0 && type != RegistryType::Password;
    QCOMPARE(RegistryValue::isListed(type), !unlisted);
    if (length < 0)
        return;
    // Zero bytes of the new length must survive a round trip. For example, four zero bytes for
    // Date read as 1990-01-01, which encodes back to the same four zeros.
    const QByteArray zeros(length, '\0');
    const QVariant edit = RegistryValue::read(type, zeros, RegistryValue::Edit);
    // The zero value must have an edit value at all, so that an editor can open on it.
    QVERIFY(edit.isValid());
    QByteArray out;
    QVERIFY(RegistryValue::encode(type, edit, &out));
    QCOMPARE(out, zeros);
}

QTEST_GUILESS_MAIN(TestRegistryValue)
#include "tst_registry_value.moc"
