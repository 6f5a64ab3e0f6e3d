// The byte form of messages: appenders, getters, the iterator's stepping
// rules and the length limit.

#include "codec-fixture.h"
#include "mtd16-message.h"

#include <QtTest>

#include <functional>

using MTD16::Message;
using CodecFixture::hex;

namespace {

// Runs build on an empty Message and returns its bytes, so each data row can state its appends
// inline; a QVERIFY that fails inside build leaves only the lambda, but the row is still marked
// failed.
QByteArray built(const std::function<void(Message &)> &build)
{
    Message m;
    build(m);
    return m.bytes();
}

// The date-time rows expect the local date and clock time to appear in the bytes, so the expected
// values are built in local time.
QDateTime localDateTime(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

} // namespace

// Tests written against the bytes. Each element is a 2-byte little-endian length that counts the
// tag and payload, then a 2-byte little-endian tag, then the payload. For example, "0300 0110 05"
// is tag 0x1001 with the one payload byte 05.
class TestMessage : public QObject
{
    Q_OBJECT

private slots:
    void appenders_data();
    void appenders();
    void getters_data();
    void getters();
    void dates();
    void nestedInPlace();
    void lengthLimit();
    void nestedLength_data();
    void nestedLength();
    void iteratorStepping();
    void iteratorRemainder_data();
    void iteratorRemainder();
    void iteratorEdges();
    void messageLookups();
};

void TestMessage::appenders_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("expected");

    // An Int is stored little-endian in the fewest bytes that hold it: 0 is 00, 256 is 00 01 and
    // 0x12345 is 45 23 01, while -1 takes four bytes.
    QTest::newRow("int 0") << built([](Message &m) { m.appendInt(0x1001, 0); }) << hex("0300 0110 00");
    QTest::newRow("int -1") << built([](Message &m) { m.appendInt(0x1001, -1); }) << hex("0600 0110 FFFFFFFF");
    QTest::newRow("int 0x12345") << built([](Message &m) { m.appendInt(0x1001, 0x12345); }) << hex("0500 0110 452301");
    QTest::newRow("int 255") << built([](Message &m) { m.appendInt(0x1001, 255); }) << hex("0300 0110 FF");
    QTest::newRow("int 256") << built([](Message &m) { m.appendInt(0x1001, 256); }) << hex("0400 0110 0001");
    // Int64 works the same way: 2^32 needs five bytes, and -1 takes all eight.
    QTest::newRow("int64 2^32") << built([](Message &m) { m.appendInt64(0x1001, qint64(1) << 32); })
                                << hex("0700 0110 0000000001");
    QTest::newRow("int64 -1") << built([](Message &m) { m.appendInt64(0x1001, -1); })
                              << hex("0A00 0110 FFFFFFFFFFFFFFFF");
    QTest::newRow("bool") << built([](Message &m) { m.appendBool(0x2001, true); m.appendBool(0x2001, false); })
                          << hex("0300 0120 01 0300 0120 00");
    // Strings are UTF-8: "é" is C3 A9, so the length field is 2 + 3 = 5.
    QTest::newRow("string") << built([](Message &m) { m.appendString(0x3001, QStringLiteral("a\u00e9")); })
                            << hex("0500 0130 61C3A9");
    // A date is a day count since 1990-01-01, and 1990-01-01 itself, earlier dates and a null date
    // all become day 0.
    QTest::newRow("date 1990-01-02") << built([](Message &m) { m.appendDate(0x4001, QDate(1990, 1, 2)); })
                                     << hex("0300 0140 01");
    QTest::newRow("date 1990-01-01 and before") << built([](Message &m) {
        m.appendDate(0x4001, QDate(1990, 1, 1));
        m.appendDate(0x4001, QDate(1980, 6, 1));
        m.appendDate(0x4001, QDate());
    }) << hex("0300 0140 00 0300 0140 00 0300 0140 00");
    // A time is the number of seconds since midnight: 1:00:01 is 3601 = 0x0E11.
    QTest::newRow("time") << built([](Message &m) { m.appendTime(0x5001, QTime(1, 0, 1)); })
                          << hex("0400 0150 110E");
    // A date-time is the day in four bytes and the seconds in four: 2012-05-06 is day 0x1FE1 and
    // 12:00 is 43200 = 0xA8C0. MillisecondsIfNeeded adds two millisecond bytes only when they are
    // not zero.
    QTest::newRow("date-time if needed") << built([](Message &m) {
        m.appendDateTime(0x6001, localDateTime(2012, 5, 6, 12, 0, 0, 0), Message::MillisecondsIfNeeded);
    }) << hex("0A00 0160 E11F0000 C0A80000");
    QTest::newRow("date-time always") << built([](Message &m) {
        m.appendDateTime(0x6001, localDateTime(2012, 5, 6, 12, 0, 0, 0), Message::MillisecondsAlways);
    }) << hex("0C00 0160 E11F0000 C0A80000 0000");
    QTest::newRow("date-time with ms") << built([](Message &m) {
        m.appendDateTime(0x6001, localDateTime(2012, 5, 6, 12, 0, 0, 250), Message::MillisecondsIfNeeded);
    }) << hex("0C00 0160 E11F0000 C0A80000 FA00");
    // Bits are packed lowest first: nine set bits give FF 01, and an empty array has no payload at
    // all.
    QTest::newRow("bit array 9 bits") << built([](Message &m) { m.appendBitArray(0x7001, QBitArray(9, true)); })
                                      << hex("0400 0170 FF01");
    QTest::newRow("bit array empty") << built([](Message &m) { m.appendBitArray(0x7001, QBitArray()); })
                                     << hex("0200 0170");
    QTest::newRow("ip address") << built([](Message &m) { m.appendIPAddress(0x9001, IPv4(0xC0A80001)); })
                                << hex("0600 0190 C0A80001");
    // A point uses two 16-bit coordinates when both fit, as -32768 and 32767 do, and two 32-bit
    // ones otherwise (40000 = 0x9C40).
    QTest::newRow("point 32 bits") << built([](Message &m) { m.appendPoint(0x8001, QPoint(40000, 1)); })
                                   << hex("0A00 0180 409C0000 01000000");
    QTest::newRow("point 16 bits") << built([](Message &m) { m.appendPoint(0x8001, QPoint(-32768, 32767)); })
                                   << hex("0600 0180 0080 FF7F");
    QTest::newRow("size") << built([](Message &m) { m.appendSize(0x8201, QSize(640, 480)); })
                          << hex("0600 0182 8002 E001");
    // A rect is stored as x, y, width and height: corners (10,20) and (19,29) give width and
    // height 10. A width of 70000 forces the 32-bit form for all four values.
    QTest::newRow("rect") << built([](Message &m) { m.appendRect(0x8101, QRect(QPoint(10, 20), QPoint(19, 29))); })
                          << hex("0A00 0181 0A00 1400 0A00 0A00");
    QTest::newRow("rect 32 bits") << built([](Message &m) { m.appendRect(0x8101, QRect(0, 0, 70000, 1)); })
                                  << hex("1200 0181 00000000 00000000 70110100 01000000");
    // Each value is cut to the given width, little-endian: 0x123456 in three bytes is 56 34 12,
    // and -1 is FF FF FF.
    QTest::newRow("int list width 3") << built([](Message &m) {
        m.appendIntList(0x0001, QList<int>() << 1 << 0x123456 << -1, 3);
    }) << hex("0B00 0100 010000 563412 FFFFFF");
    // Widths 5 and 0 are refused and write nothing, so the row expects empty bytes.
    QTest::newRow("int list bad width") << built([](Message &m) {
        QVERIFY(!m.appendIntList(0x0001, QList<int>() << 1, 5));
        QVERIFY(!m.appendIntList(0x0001, QList<int>() << 1, 0));
    }) << QByteArray();
    // append writes each value in the form the tag calls for; a nested tag has no value form, so
    // that call fails and adds nothing.
    QTest::newRow("variant by type") << built([](Message &m) {
        m.append(0x1001, 5);
        m.append(0x2001, true);
        m.append(0x8001, QPoint(1, 2));
        QVERIFY(!m.append(0xC001, 1)); // nested: no value form
    }) << hex("0300 0110 05 0300 0120 01 0600 0180 0100 0200");
    // With a tag, the other message's bytes become the payload of a new element whose length is 2
    // + 5 = 7; without a tag (next row), they are appended as they are, as a sibling.
    QTest::newRow("message as child") << built([](Message &m) {
        Message inner;
        inner.appendInt(0x1001, 7);
        m.appendMessage(0xF001, inner);
    }) << hex("0700 01F0 0300 0110 07");
    QTest::newRow("message as sibling") << built([](Message &m) {
        Message other;
        other.appendInt(0x1001, 7);
        m.appendBool(0x2001, true);
        m.appendMessage(other);
    }) << hex("0300 0120 01 0300 0110 07");
}

// Comparing hex text makes a mismatch readable in the failure output.
void TestMessage::appenders()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes.toHex(' '), expected.toHex(' '));
}

// The payload is written raw under tag, and getter names the reader to run on it. expected and ok
// are the value that reader must return and the flag it must report.
void TestMessage::getters_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("getter");
    QTest::addColumn<QVariant>("expected");
    QTest::addColumn<bool>("ok");

    QTest::newRow("int 1 byte FF") << 0x1001 << hex("FF") << "int" << QVariant(255) << true;
    QTest::newRow("int 4 bytes FF") << 0x1001 << hex("FFFFFFFF") << "int" << QVariant(-1) << true;
    // getInt keeps only the low four bytes of a six-byte payload, while getInt64 reads all six.
    QTest::newRow("int of 6 bytes") << 0x1001 << hex("010203040506") << "int" << QVariant(0x04030201) << true;
    QTest::newRow("int64 of 6 bytes") << 0x1001 << hex("010203040506") << "int64"
                                      << QVariant(qint64(0x060504030201)) << true;
    // An empty Int payload reads as 0 but reports failure.
    QTest::newRow("int empty") << 0x1001 << QByteArray() << "int" << QVariant(0) << false;
    // Any non-zero single byte reads as true, and a two-byte payload fails and reads false.
    QTest::newRow("bool 1 byte") << 0x2001 << hex("02") << "bool" << QVariant(true) << true;
    QTest::newRow("bool 2 bytes") << 0x2001 << hex("0101") << "bool" << QVariant(false) << false;
    QTest::newRow("string") << 0x3001 << QByteArray("ab") << "string" << QVariant(QStringLiteral("ab")) << true;
    QTest::newRow("date day 1") << 0x4001 << hex("01") << "date" << QVariant(QDate(1990, 1, 2)) << true;
    QTest::newRow("date day 0") << 0x4001 << hex("00") << "date" << QVariant(QDate()) << true;
    // Seconds beyond a day wrap around: 86401 (0x015181) reads as 00:00:01.
    QTest::newRow("time wraps") << 0x5001 << hex("81510100") << "time" << QVariant(QTime(0, 0, 1)) << true;
    QTest::newRow("date-time 8") << 0x6001 << hex("E11F0000 C0A80000") << "datetime"
                                 << QVariant(localDateTime(2012, 5, 6, 12, 0, 0, 0)) << true;
    QTest::newRow("date-time 10") << 0x6001 << hex("E11F0000 C0A80000 2A00") << "datetime"
                                  << QVariant(localDateTime(2012, 5, 6, 12, 0, 0, 42)) << true;
    // Day 0 gives a null date-time and still succeeds, whereas seven bytes, which is neither 8 nor
    // 10, fail.
    QTest::newRow("date-time day 0") << 0x6001 << hex("00000000 C0A80000") << "datetime"
                                     << QVariant(QDateTime()) << true;
    QTest::newRow("date-time 7 bytes") << 0x6001 << hex("E11F0000 C0A800") << "datetime"
                                       << QVariant(QDateTime()) << false;
    QTest::newRow("bit array") << 0x7001 << hex("05") << "bits"
                               << QVariant(QBitArray::fromBits("\x05", 8)) << true;
    QTest::newRow("ip 4 bytes") << 0x9001 << hex("0A000001") << "ip" << QVariant(QStringLiteral("10.0.0.1")) << true;
    QTest::newRow("ip empty") << 0x9001 << QByteArray() << "ip" << QVariant(QStringLiteral("0.0.0.0")) << true;
    QTest::newRow("ip 3 bytes") << 0x9001 << hex("0A0000") << "ip" << QVariant(QStringLiteral("0.0.0.0")) << false;
    QTest::newRow("point 16") << 0x8001 << hex("FFFF 0200") << "point" << QVariant(QPoint(-1, 2)) << true;
    QTest::newRow("point 32") << 0x8001 << hex("409C0000 01000000") << "point" << QVariant(QPoint(40000, 1)) << true;
    QTest::newRow("point empty") << 0x8001 << QByteArray() << "point" << QVariant(QPoint(0, 0)) << true;
    // Six bytes are neither the 4-byte nor the 8-byte form, so the read fails with (0,0).
    QTest::newRow("point 6 bytes") << 0x8001 << hex("010002000300") << "point" << QVariant(QPoint(0, 0)) << false;
    QTest::newRow("size") << 0x8201 << hex("8002 E001") << "size" << QVariant(QSize(640, 480)) << true;
    QTest::newRow("rect 16") << 0x8101 << hex("0A00 1400 0A00 0A00") << "rect"
                             << QVariant(QRect(10, 20, 10, 10)) << true;
    QTest::newRow("rect empty") << 0x8101 << QByteArray() << "rect" << QVariant(QRect()) << true;
    QTest::newRow("rect 12 bytes") << 0x8101 << hex("010002000300040005000600") << "rect"
                                   << QVariant(QRect()) << false;
    // Values from a device whose right or bottom edge is beyond int.
    QTest::newRow("rect extreme") << 0x8101 << hex("FFFFFF7F 00000000 02000000 01000000") << "rect"
                                  << QVariant(QRect()) << false;
    // With x = -2^31 and width 0, the right edge x + width - 1 falls below the range of int, so
    // the read is refused.
    QTest::newRow("rect extreme negative") << 0x8101 << hex("00000080 00000000 00000000 01000000") << "rect"
                                           << QVariant(QRect()) << false;
    // A width of 0x80000000 is -2^31 as an int, so the rect is refused.
    QTest::newRow("rect width -2^31") << 0x8101 << hex("06140000 00000000 00000080 01000000") << "rect"
                                      << QVariant(QRect()) << false;
    // With x = -5 and width 2^31-1, the right edge is -5 + 2147483647 - 1 = 2147483641, which
    // still fits; the corners are compared as text.
    QTest::newRow("rect widest") << 0x8101 << hex("FBFFFFFF 00000000 FFFFFF7F 01000000") << "rect-corners"
                                 << QVariant(QStringLiteral("-5,0,2147483641,0")) << true;
    // The width comes from the digit after "intlist": at width 2, "0100 FFFF" gives 1 and 0xFFFF,
    // and the odd trailing byte 02 is left out.
    QTest::newRow("int list") << 0x0001 << hex("0100 FFFF 02") << "intlist2"
                              << QVariant(QVariantList() << 1 << 0xFFFF) << true;
    QTest::newRow("int list bad width") << 0x0001 << hex("0100") << "intlist5" << QVariant(QVariantList()) << false;
    QTest::newRow("get integer") << 0x1001 << hex("07") << "get" << QVariant(7) << true;
    // get has no value form for an address, so it returns an invalid QVariant and fails.
    QTest::newRow("get address") << 0x9001 << hex("0A000001") << "get" << QVariant() << false;
    // getMessage returns the whole element with its header, not just the payload.
    QTest::newRow("message") << 0xC001 << hex("0300 0110 07") << "message"
                             << QVariant(hex("0700 01C0 0300 0110 07")) << true;
}

void TestMessage::getters()
{
    QFETCH(int, tag);
    QFETCH(QByteArray, payload);
    QFETCH(QString, getter);
    QFETCH(QVariant, expected);
    QFETCH(bool, ok);

    // The payload goes into an outer 0xF001 element, so iterator() stands on it as the first
    // child.
    Message m;
    m.beginMessage(0xF001);
    m.appendByteArray(tag, payload);
    m.endMessage();
    const Message::Iterator it = m.iterator();
    QCOMPARE(it.tag(), tag);

    // good starts out opposite to the expected flag, so a getter that never writes it fails the
    // comparison.
    bool good = !ok;
    QVariant actual;
    if (getter == "int") {
        actual = it.getInt(&good);
    } else if (getter == "int64") {
        actual = it.getInt64(&good);
    } else if (getter == "bool") {
        actual = it.getBool(&good);
    } else if (getter == "string") {
        actual = it.getString(&good);
    } else if (getter == "date") {
        actual = it.getDate(&good);
    } else if (getter == "time") {
        actual = it.getTime(&good);
    } else if (getter == "datetime") {
        actual = it.getDateTime(&good);
    } else if (getter == "bits") {
        actual = it.getBitArray(&good);
    } else if (getter == "ip") {
        actual = it.getIPAddress(&good).toString();
    } else if (getter == "point") {
        actual = it.getPoint(&good);
    } else if (getter == "size") {
        actual = it.getSize(&good);
    } else if (getter == "rect") {
        actual = it.getRect(&good);
    } else if (getter == "rect-corners") {
        const QRect r = it.getRect(&good);
        actual = QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom());
    } else if (getter.startsWith("intlist")) {
        QVariantList list;
        // The text after "intlist" (7 characters) is the width passed to getIntList.
        for (int v : it.getIntList(&good, getter.mid(7).toInt()))
            list << v;
        actual = list;
    } else if (getter == "get") {
        actual = it.get(&good);
    } else if (getter == "message") {
        actual = it.getMessage(&good).bytes();
    } else {
        QFAIL("unknown getter");
    }
    QCOMPARE(good, ok);
    QCOMPARE(actual, expected);
    // The same through the message, by tag.
    if (getter == "int")
        QCOMPARE(QVariant(m.getInt(tag, &good)), expected);
}

void TestMessage::dates()
{
    // 0x1FE1 is 8161: 22 years with 5 leap days make 8035 days, and 126 more reach 2012-05-06. Day
    // 0 and negative days give a null date, so 1990-01-01 does not round-trip.
    QCOMPARE(MTD16::dateToDaysSince1990(QDate(1990, 1, 2)), 1);
    QCOMPARE(MTD16::dateToDaysSince1990(QDate(1990, 1, 1)), 0);
    QCOMPARE(MTD16::dateToDaysSince1990(QDate(1989, 12, 31)), 0);
    QCOMPARE(MTD16::dateToDaysSince1990(QDate()), 0);
    QCOMPARE(MTD16::dateToDaysSince1990(QDate(2012, 5, 6)), 0x1FE1);
    QCOMPARE(MTD16::daysSince1990ToDate(0x1FE1), QDate(2012, 5, 6));
    QVERIFY(MTD16::daysSince1990ToDate(0).isNull());
    QVERIFY(MTD16::daysSince1990ToDate(-5).isNull());
}

void TestMessage::nestedInPlace()
{
    Message m;
    m.beginMessage(0xC001);
    m.appendInt(0x1001, 5);
    m.beginMessage(0xC002);
    m.appendBool(0x2001, true);
    QVERIFY(m.endMessage());
    QVERIFY(m.endMessage());
    // endMessage fills in each open element's length once its children are written: the inner one
    // gets 2 + 5 = 7 and the outer one 2 + 5 + 9 = 0x10.
    QCOMPARE(m.bytes().toHex(' '), hex("1000 01C0 0300 0110 05 0700 02C0 0300 0120 01").toHex(' '));
    QVERIFY(m.isValid());
    QCOMPARE(m.tag(), 0xC001);
    QCOMPARE(m.openElementCount(), 0);
    // Closing what was never opened changes nothing.
    QVERIFY(!m.endMessage());
    // The message is still the 18 bytes above: 2 length bytes and 16 more.
    QCOMPARE(m.size(), 18);
}

void TestMessage::lengthLimit()
{
    Message m;
    // The 16-bit length tops out at 0xFFFF = 65535, which is 2 tag bytes plus 65533 of payload, so
    // the element takes 65537 bytes and starts FF FF.
    QVERIFY(m.appendByteArray(0x0001, QByteArray(65533, 'x')));
    QCOMPARE(m.size(), 65537);
    QCOMPARE(m.bytes().left(4).toHex(), QByteArray("ffff0100"));
    Message text;
    QVERIFY(text.appendString(0x3001, QString(65533, QLatin1Char('a'))));
    QCOMPARE(text.size(), 65537);

    // One byte more cannot be described: refused, nothing written.
    Message refused;
    refused.appendBool(0x2001, true);
    // Each of these is one step past 65533 bytes: 65534 bytes, 32767 "é" (65534 UTF-8 bytes),
    // 16384 four-byte ints (65536), a negative space and 65533*8+1 bits (65534 bytes).
    QVERIFY(!refused.appendByteArray(0x0001, QByteArray(65534, 'x')));
    QVERIFY(!refused.appendString(0x3001, QString(32767, QChar(0xE9))));
    QVERIFY(!refused.appendString(0x3001, QString(65534, QLatin1Char('a'))));
    QVERIFY(!refused.appendIntList(0x0001, QVector<int>(16384, 1).toList(), 4));
    QVERIFY(!refused.appendSpace(0x0001, 65534));
    QVERIFY(!refused.appendSpace(0x0001, -1));
    QVERIFY(!refused.appendBitArray(0x7001, QBitArray(65533 * 8 + 1)));
    QCOMPARE(refused.bytes().toHex(' '), hex("0300 0120 01").toHex(' '));

    // A nested element that grows past the limit is dropped with its
    // children; what came before stays.
    Message nested;
    nested.beginMessage(0xF001);
    nested.appendInt(0x1001, 1);
    // The inner element grows to 2 + 2 * (4 + 40000) = 80010 after its length field, so its
    // endMessage fails and drops it; the outer one then closes over the Int alone, with length 7.
    nested.beginMessage(0xC001);
    QVERIFY(nested.appendByteArray(0x0001, QByteArray(40000, 'a')));
    QVERIFY(nested.appendByteArray(0x0001, QByteArray(40000, 'b')));
    QVERIFY(!nested.endMessage());
    QVERIFY(nested.endMessage());
    QCOMPARE(nested.bytes().toHex(' '), hex("0700 01F0 0300 0110 01").toHex(' '));
}

void TestMessage::nestedLength_data()
{
    QTest::addColumn<int>("elementSize");   // the nested element's bytes, header included
    QTest::addColumn<bool>("fits");

    QTest::newRow("0xFFFF bytes") << 0xFFFF << true;
    QTest::newRow("0x10000 bytes") << 0x10000 << true;
    // The length field counts everything after itself, so 0x10001 bytes is a length of 0xFFFF.
    QTest::newRow("0x10001 bytes: the largest length") << 0x10001 << true;
    QTest::newRow("0x10002 bytes: one too many") << 0x10002 << false;
}

// A nested element closed at the edge of the 16-bit length field: its
// length is exact and its children can be read back, or it is refused whole.
void TestMessage::nestedLength()
{
    QFETCH(int, elementSize);
    QFETCH(bool, fits);

    // Two children: one of 40000 bytes and one that makes up the rest.
    const int first = 40000;
    // This is the element minus its own header, the first child with its header and the second
    // child's header. For 0x10001 it is 65537 - 4 - 40004 - 4 = 25525.
    const int second = elementSize - Message::HeaderSize - (first + Message::HeaderSize) - Message::HeaderSize;
    QVERIFY(second >= 0);
    Message m;
    m.appendBool(0x2001, true);
    m.beginMessage(0xC001);
    QVERIFY(m.appendByteArray(0x0001, QByteArray(first, 'a')));
    QVERIFY(m.appendByteArray(0x0002, QByteArray(second, 'b')));
    QCOMPARE(m.endMessage(), fits);
    const int before = 5;   // the Bool element
    if (!fits) {
        // A refused element leaves only the Bool that was written before it.
        QCOMPARE(m.size(), before);
        return;
    }
    QCOMPARE(m.size(), before + elementSize);
    const QByteArray bytes = m.bytes();
    // Iterates the bare bytes from position 0, where it stands on the Bool, and the ++ moves on to
    // the nested element.
    Message::Iterator outer(&bytes, 0, 0, bytes.size());
    ++outer;
    QCOMPARE(outer.tag(), 0xC001);
    // size() counts the payload only, without the header.
    QCOMPARE(outer.size(), elementSize - Message::HeaderSize);
    bool ok = false;
    Message::Iterator inner = outer.getIterator(&ok);
    QVERIFY(ok);
    QCOMPARE(inner.getByteArray().size(), first);
    ++inner;
    QCOMPARE(inner.tag(), 0x0002);
    QCOMPARE(inner.getByteArray(&ok), QByteArray(second, 'b'));
    QVERIFY(ok);
    ++inner;
    QVERIFY(inner.atEnd());
    // A run that ends exactly leaves position at endOffset rather than -1.
    QCOMPARE(inner.position(), inner.endOffset());
}

void TestMessage::iteratorStepping()
{
    // The second child claims more bytes than there are.
    const Message m(hex("0C00 01F0 0300 0510 07 0900 0610 01"));
    // The outer length 0x0C covers both 5-byte children, but the second one claims length 9 (7
    // payload bytes) while only one byte follows its tag.
    Message::Iterator it = m.iterator();
    QVERIFY(it.isValid());
    QCOMPARE(it.tag(), 0x1005);
    QCOMPARE(it.getInt(), 7);
    ++it;
    QVERIFY(!it.atEnd());
    QCOMPARE(it.tag(), 0x1006);
    // size() still reports the claimed 7, yet every reader fails on this element.
    QCOMPARE(it.size(), 7);
    bool ok = true;
    QCOMPARE(it.getInt(&ok), 0);
    QVERIFY(!ok);
    QVERIFY(!it.getData(nullptr));
    it.getByteArray(&ok);
    QVERIFY(!ok);
    ++it;
    QVERIFY(it.atEnd());
    // Stepping past an element that overruns its run kills the iterator, so position, tag and size
    // all read -1.
    QCOMPARE(it.position(), -1);
    QCOMPARE(it.tag(), -1);
    QCOMPARE(it.size(), -1);
    // A dead iterator stays dead.
    it.rewind();
    QVERIFY(it.atEnd());
    ++it;
    QVERIFY(it.atEnd());

    // An empty element that ends the run exactly ends it cleanly.
    const Message clean(hex("0600 01F0 0200 01C0"));
    it = clean.iterator();
    QCOMPARE(it.tag(), 0xC001);
    QCOMPARE(it.size(), 0);
    ++it;
    QVERIFY(it.atEnd());
    // Position 8 is the end of the 8 bytes; further steps stay there, and rewind returns to the
    // first child.
    QCOMPARE(it.position(), 8);
    ++it;
    QCOMPARE(it.position(), 8);
    it.rewind();
    QCOMPARE(it.tag(), 0xC001);

    // Lengths of 0 and 1 move by 2 and 3 bytes; such elements have no
    // payload for any getter.
    const QByteArray run = hex("0000 0100 05 0300 0110 07");
    Message::Iterator raw(&run, 0, 0, run.size());
    QList<int> positions;
    for (; !raw.atEnd(); ++raw)
        positions << raw.position();
    // Every step moves by the length plus 2: length 0 moves from 0 to 2, and length 1 moves from 2
    // to 5.
    QCOMPARE(positions, QList<int>() << 0 << 2 << 5);

    // Fewer than 4 bytes left after a step: dead.
    const QByteArray tail = hex("0300 0110 07 0000");
    // After the 5-byte element, only two bytes are left, which is fewer than a header.
    Message::Iterator cut(&tail, 0, 0, tail.size());
    ++cut;
    QVERIFY(cut.atEnd());
    QCOMPARE(cut.position(), -1);
}

void TestMessage::iteratorRemainder_data()
{
    QTest::addColumn<QByteArray>("rest");    // bytes after the last whole element
    QTest::addColumn<bool>("clean");         // the run ends at its end, not dead

    QTest::newRow("nothing") << QByteArray() << true;
    QTest::newRow("1 byte") << hex("00") << false;
    QTest::newRow("2 bytes") << hex("0000") << false;
    QTest::newRow("3 bytes") << hex("0200 01") << false;
}

// Fewer bytes than a header after the last element: the iterator dies there
// instead of reading a header that is not there.
void TestMessage::iteratorRemainder()
{
    QFETCH(QByteArray, rest);
    QFETCH(bool, clean);

    // A single Int element followed by 0 to 3 loose bytes.
    const QByteArray run = hex("0300 0110 07") + rest;
    Message::Iterator it(&run, 0, 0, run.size());
    QCOMPARE(it.getInt(), 7);
    ++it;
    QVERIFY(it.atEnd());
    QCOMPARE(it.position(), clean ? run.size() : -1);
    QCOMPARE(it.tag(), -1);

    // The same inside a message: the first child stays readable.
    Message m(hex("0700 01F0") + run);
    QByteArray bytes = m.bytes();
    // The prefix claims length 7, which fits only an empty rest; setting the low length byte to
    // the size minus the length field makes the outer element cover the whole run, and these sizes
    // stay under 256.
    bytes[0] = char(bytes.size() - Message::LengthFieldSize);
    m = Message(bytes);
    QVERIFY(m.isValid());
    QCOMPARE(m.getInt(0x1001), 7);
    // The leftover bytes never count as a child.
    QCOMPARE(m.contains(0x1002), false);
}

void TestMessage::iteratorEdges()
{
    Message::Iterator none;
    // A default iterator is dead from the start: tag -1, and both getIterator and get fail.
    QVERIFY(none.atEnd());
    QVERIFY(!none.isValid());
    QCOMPARE(none.tag(), -1);
    bool ok = true;
    none.getIterator(&ok);
    QVERIFY(!ok);
    QVERIFY(!none.get(&ok).isValid());
    QVERIFY(!ok);

    // An empty nested element at the end of its run gives no child cursor.
    const Message empty(hex("0600 01F0 0200 01C0"));
    // iterator() stands on the empty 0xC001 child, which has no children to give a cursor for.
    Message::Iterator child = empty.iterator().getIterator(&ok);
    QVERIFY(!ok);
    QVERIFY(child.atEnd());

    // Children of a nested element.
    const Message m(hex("1000 01C0 0300 0110 05 0700 02C0 0300 0120 01"));
    // topLevelIterator stands on the message's own element, whereas iterator() stands on its first
    // child.
    Message::Iterator top = m.topLevelIterator();
    QCOMPARE(top.tag(), 0xC001);
    Message::Iterator inner = top.getIterator(&ok);
    QVERIFY(ok);
    QCOMPARE(inner.tag(), 0x1001);
    ++inner;
    QCOMPARE(inner.tag(), 0xC002);
    QCOMPARE(inner.getIterator(&ok).getBool(), true);
    ++inner;
    QVERIFY(inner.atEnd());

    // A run end past the bytes is cut back to them.
    const QByteArray bytes = hex("0300 0110 07");
    // The end offset of 100 is cut back to the 5 bytes, so the Int is still read.
    Message::Iterator wide(&bytes, 0, 0, 100);
    QCOMPARE(wide.endOffset(), bytes.size());
    QCOMPARE(wide.getInt(), 7);
}

void TestMessage::messageLookups()
{
    // Three bytes are fewer than a header, and the next message claims 4 bytes after its length
    // but has only 3; both give tag -1.
    QCOMPARE(Message(hex("030001")).tag(), -1);
    QCOMPARE(Message(hex("0400 0110 05")).tag(), -1);
    QVERIFY(!Message(hex("0400 0110 05")).isValid());
    QCOMPARE(Message().tag(), -1);
    QVERIFY(Message().iterator().atEnd());

    Message m;
    m.beginMessage(0xF001);
    m.appendInt(0x1001, 1);
    m.beginMessage(0xC001);
    m.appendInt(0x1002, 9);
    m.endMessage();
    m.appendInt(0x1001, 2);
    m.endMessage();
    QVERIFY(m.contains(0x1001));
    QVERIFY(m.contains(0xC001));
    QVERIFY(!m.contains(0x1002)); // only direct children
    QCOMPARE(m.getInt(0x1001), 1); // the first one decides
    bool ok = true;
    // 0x1002 is a grandchild, so reading it by tag fails and returns 0.
    QCOMPARE(m.getInt(0x1002, &ok), 0);
    QVERIFY(!ok);
    // getIterator(tag) returns a cursor on the children of the first direct child with that tag.
    QCOMPARE(m.getIterator(0xC001, &ok).getInt(), 9);
    QVERIFY(ok);
    int size = -1;
    // getData finds the first 0x1001 and reports its payload size of 1.
    QVERIFY(m.getData(0x1001, &size));
    QCOMPARE(size, 1);

    // Equal by bytes; a copy is independent.
    Message copy = m;
    QVERIFY(copy == m);
    copy.appendBool(0x2001, true);
    QVERIFY(copy != m);
    // A Message converts to the same QByteArray that bytes() returns.
    QCOMPARE(static_cast<const QByteArray &>(m), m.bytes());
}

// No application object is created, since these tests touch only bytes.
QTEST_APPLESS_MAIN(TestMessage)
#include "tst_message.moc"
