// Mac, IPv4, big- and little-endian access, number parsing, checksums, random bytes and
// the MAC vendor prefix setting.
#include "byteorder.h"
#include "constants.h"
#include "crc32.h"
#include "crc8.h"
#include "ipv4.h"
#include "mac.h"
#include "numbers.h"
#include "peekpoke.h"
#include "random-linux.h"

#include <QSettings>
#include <QtTest>

class TestValueTypes : public QObject
{
    Q_OBJECT

private slots:
    void macFromString_data();
    void macFromString();
    void macFromStringResetsOnFailure();
    void macToString();
    void macBinaryAndHash();

    void ipv4FromString_data();
    void ipv4FromString();
    void ipv4FailureKeepsOrClears();
    void ipv4DecodeString_data();
    void ipv4DecodeString();
    void ipv4NetmaskBits_data();
    void ipv4NetmaskBits();
    void ipv4NetmaskFromBits();
    void ipv4Binary();

    void peekPoke();
    void littleEndian_data();
    void littleEndian();
    void byteForms();

    void numbersTo32_data();
    void numbersTo32();
    void numbersTo64();
    void numbersAtoi_data();
    void numbersAtoi();

    void crc8Vectors();
    void crc32Vectors();

    void randomFillsLargeBuffers();

    void macVendorPrefix_data();
    void macVendorPrefix();
};

// Separators may be colons or dashes, and each group holds one or two hex digits. The digits are
// joined, not padded to bytes: "1:2:3" gives 0x123 while "01:02:03" gives 0x10203. With exactly
// three groups a nonzero prefix fills the upper 24 bits: 0xABCDEF and "12:34:56" give
// 0xABCDEF123456. Four groups ignore it. An all-zero result fails. Every failing row expects value
// 0.
void TestValueTypes::macFromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("prefix");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint64>("value");

    QTest::newRow("full") << "00:1A:2B:3C:4D:5E" << 0u << true << Q_UINT64_C(0x001A2B3C4D5E);
    QTest::newRow("mixed case and separators") << "00-1a:2B-3c:4D-5e" << 0u << true << Q_UINT64_C(0x001A2B3C4D5E);
    QTest::newRow("all zero") << "00:00:00:00:00:00" << 0u << false << Q_UINT64_C(0);
    QTest::newRow("one-digit groups") << "1:2:3:4:5:6" << 0u << true << Q_UINT64_C(0x123456);
    QTest::newRow("1:2:3") << "1:2:3" << 0u << true << Q_UINT64_C(0x123);
    QTest::newRow("01:02:03") << "01:02:03" << 0u << true << Q_UINT64_C(0x10203);
    QTest::newRow("three groups") << "12:34:56" << 0u << true << Q_UINT64_C(0x123456);
    QTest::newRow("seven groups") << "1:2:3:4:5:6:7" << 0u << false << Q_UINT64_C(0);
    QTest::newRow("empty group") << "12::34" << 0u << false << Q_UINT64_C(0);
    QTest::newRow("trailing colon") << "12:34:" << 0u << false << Q_UINT64_C(0);
    QTest::newRow("leading colon") << ":12:34" << 0u << false << Q_UINT64_C(0);
    QTest::newRow("three digits") << "123:45" << 0u << false << Q_UINT64_C(0);
    QTest::newRow("bad digit") << "12:3g" << 0u << false << Q_UINT64_C(0);
    QTest::newRow("space") << "12:34 " << 0u << false << Q_UINT64_C(0);
    QTest::newRow("empty") << "" << 0u << false << Q_UINT64_C(0);
    QTest::newRow("not latin-1") << QString::fromUtf8("12:3\u20ac") << 0u << false << Q_UINT64_C(0);
    QTest::newRow("short with prefix") << "12:34:56" << 0xABCDEFu << true << Q_UINT64_C(0xABCDEF123456);
    QTest::newRow("four groups ignore prefix") << "01:12:34:56" << 0xABCDEFu << true << Q_UINT64_C(0x01123456);
    QTest::newRow("zero with prefix") << "0:0:0" << 0xABCDEFu << false << Q_UINT64_C(0);
}

void TestValueTypes::macFromString()
{
    QFETCH(QString, text);
    QFETCH(uint, prefix);
    QFETCH(bool, ok);
    QFETCH(quint64, value);

    // Starting from a nonzero value shows that a failed parse resets the Mac to 0. The char
    // overload below must match the QString one row for row.
    Mac fromQString(0x111111111111);
    QCOMPARE(fromQString.fromString(text, prefix), ok);
    QCOMPARE(fromQString.value(), value);

    Mac fromChars(0x111111111111);
    const QByteArray bytes = text.toLatin1();
    QCOMPARE(fromChars.fromString(bytes.constData(), prefix), ok);
    QCOMPARE(fromChars.value(), value);
}

void TestValueTypes::macFromStringResetsOnFailure()
{
    Mac mac(0x001A2B3C4D5E);
    // A null char pointer fails and also clears the value.
    QVERIFY(!mac.fromString(static_cast<const char *>(nullptr), 0));
    QCOMPARE(mac.value(), Q_UINT64_C(0));
}

void TestValueTypes::macToString()
{
    const Mac mac(0x001A2B3C4D5E);
    // -1 selects the default colon separator; any other character is used as given. Each byte
    // prints as two upper-case hex digits, so every result is 17 characters long.
    QCOMPARE(mac.toString(-1), QStringLiteral("00:1A:2B:3C:4D:5E"));
    QCOMPARE(mac.toString('-'), QStringLiteral("00-1A-2B-3C-4D-5E"));
    QCOMPARE(Mac().toString(-1), QStringLiteral("00:00:00:00:00:00"));
    QCOMPARE(Mac(0xFFFFFFFFFFFF).toString(-1).size(), 17);
}

void TestValueTypes::macBinaryAndHash()
{
    const unsigned char wire[6] = { 0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E };
    Mac mac(7);
    // Unlike fromString, a null pointer fails here without touching the value.
    QVERIFY(!mac.fromBinary(nullptr));
    QCOMPARE(mac.value(), Q_UINT64_C(7));
    QVERIFY(mac.fromBinary(wire));
    QCOMPARE(mac.value(), Q_UINT64_C(0x001A2B3C4D5E));
    unsigned char out[6] = {};
    mac.toBinary(out);
    // toBinary writes the six bytes most significant first, the same order fromBinary reads.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 6), QByteArray(reinterpret_cast<const char *>(wire), 6));

    const quint64 v = mac.value();
    // The hash is the value XORed with itself shifted right by 31, cut to uint. mac and Mac(v) are
    // equal, so the set holds 2 entries.
    QCOMPARE(qHash(mac), uint((v >> 31) ^ v));
    QSet<Mac> set { mac, Mac(v), Mac(1) };
    QCOMPARE(set.size(), 2);
}

// With fewer than four parts the last part fills all remaining bytes: "10.65535" is 10 followed by
// 0x00FFFF, and "10.1.258" ends with 258 = 0x0102. A 0x prefix means hex and a leading 0 means
// octal, so "010" is 8. A part too large for its place fails.
void TestValueTypes::ipv4FromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<uint>("value");

    QTest::newRow("dotted") << "192.168.1.10" << true << 0xC0A8010Au;
    QTest::newRow("single number") << "16909060" << true << 0x01020304u;
    QTest::newRow("a.b") << "10.65535" << true << 0x0A00FFFFu;
    QTest::newRow("a.b.c") << "10.1.258" << true << 0x0A010102u;
    QTest::newRow("hex and octal") << "0x7f.0.0.010" << true << 0x7F000008u;
    QTest::newRow("part too large") << "1.2.3.256" << false << 0u;
    QTest::newRow("five parts") << "1.2.3.4.5" << false << 0u;
    QTest::newRow("letters") << "host" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
}

void TestValueTypes::ipv4FromString()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(uint, value);

    IPv4 a;
    // Parses through the char overload; every failing row expects the value to be 0 afterwards.
    QCOMPARE(a.fromString(text.toLatin1().constData()), ok);
    QCOMPARE(a.value(), quint32(value));
    // For successful rows, checks that an address built from the expected value prints the same as
    // the parsed one.
    if (ok)
        QCOMPARE(IPv4(value).toString(), IPv4(a).toString());
}

void TestValueTypes::ipv4FailureKeepsOrClears()
{
    // The QString overload keeps the old value on failure, while the char overload clears it, so a
    // caller that relies on either behaviour must use the matching overload.
    IPv4 viaQString(0x0A000001);
    QVERIFY(!viaQString.fromString(QStringLiteral("bogus")));
    QCOMPARE(viaQString.value(), 0x0A000001u);

    IPv4 viaChars(0x0A000001);
    QVERIFY(!viaChars.fromString("bogus"));
    QCOMPARE(viaChars.value(), 0u);

    QVERIFY(!viaChars.fromString(static_cast<const char *>(nullptr)));
    QCOMPARE(IPv4(0x0A000102).toString(), QStringLiteral("10.0.1.2"));
}

void TestValueTypes::ipv4DecodeString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("netmask");

    QTest::newRow("class A") << "10.1.2.3" << true << "10.1.2.3" << "255.0.0.0";
    QTest::newRow("class B") << "172.16.0.1" << true << "172.16.0.1" << "255.255.0.0";
    QTest::newRow("class C") << "192.168.1.1" << true << "192.168.1.1" << "255.255.255.0";
    QTest::newRow("multicast") << "224.0.0.1" << false << "" << "";
    QTest::newRow("/24") << "10.0.0.1/24" << true << "10.0.0.1" << "255.255.255.0";
    QTest::newRow("/32") << "10.0.0.1/32" << true << "10.0.0.1" << "255.255.255.255";
    QTest::newRow("/8") << "10.0.0.1/8" << true << "10.0.0.1" << "255.0.0.0";
    QTest::newRow("dotted mask") << "10.0.0.1/255.255.0.0" << true << "10.0.0.1" << "255.255.0.0";
    QTest::newRow("/7") << "10.0.0.1/7" << false << "" << "";
    QTest::newRow("/33") << "10.0.0.1/33" << false << "" << "";
    QTest::newRow("holey mask") << "10.0.0.1/255.0.255.0" << false << "" << "";
    QTest::newRow("bad address") << "10.0.0.x/24" << false << "" << "";
    QTest::newRow("bad mask") << "10.0.0.1/abc" << false << "" << "";
}

void TestValueTypes::ipv4DecodeString()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, address);
    QFETCH(QString, netmask);

    IPv4 a, m;
    QCOMPARE(IPv4::decodeString(text, &a, &m), ok);
    if (ok) {
        QCOMPARE(a.toString(), address);
        QCOMPARE(m.toString(), netmask);
    }
}

void TestValueTypes::ipv4NetmaskBits_data()
{
    QTest::addColumn<uint>("mask");
    QTest::addColumn<int>("bits");

    QTest::newRow("/32") << 0xFFFFFFFFu << 32;
    QTest::newRow("/24") << 0xFFFFFF00u << 24;
    QTest::newRow("/8") << 0xFF000000u << 8;
    // Fewer than 8 leading ones, a zero mask, or any gap or stray low bit all give -1.
    QTest::newRow("/7") << 0xFE000000u << -1;
    QTest::newRow("zero") << 0u << -1;
    QTest::newRow("holey") << 0xFF00FF00u << -1;
    QTest::newRow("low bit") << 0xFFFFFF01u << -1;
}

void TestValueTypes::ipv4NetmaskBits()
{
    QFETCH(uint, mask);
    QFETCH(int, bits);
    QCOMPARE(IPv4(mask).netmaskBits(), bits);
}

void TestValueTypes::ipv4NetmaskFromBits()
{
    IPv4 m(1);
    // Unlike netmaskBits, building from 0 bits succeeds. 20 bits give 0xFFFFF000, printed as
    // 255.255.240.0.
    QVERIFY(m.fromNetmaskBits(0));
    QCOMPARE(m.value(), 0u);
    QVERIFY(m.fromNetmaskBits(32));
    QCOMPARE(m.value(), 0xFFFFFFFFu);
    QVERIFY(m.fromNetmaskBits(20));
    QCOMPARE(m.toString(), QStringLiteral("255.255.240.0"));
    QVERIFY(!m.fromNetmaskBits(33));
    // A failed build also clears the value to 0.
    QCOMPARE(m.value(), 0u);
}

void TestValueTypes::ipv4Binary()
{
    const unsigned char wire[4] = { 192, 168, 1, 2 };
    IPv4 a(5);
    QVERIFY(!a.fromBinary(nullptr));
    QCOMPARE(a.value(), 5u);
    QVERIFY(a.fromBinary(wire));
    QCOMPARE(a.toString(), QStringLiteral("192.168.1.2"));
    unsigned char out[4] = {};
    a.toBinary(out);
    QVERIFY(memcmp(out, wire, 4) == 0);
    // As signed 32-bit values 0x80000000 would be negative and sort first.
    QVERIFY(IPv4(1) < IPv4(0x80000000u)); // unsigned order
}

void TestValueTypes::peekPoke()
{
    // Every offset, so that misaligned access is covered.
    unsigned char buffer[24];
    for (int offset = 0; offset < 8; ++offset) {
        // Zeroing each round keeps bytes from the previous offset from being mistaken for this
        // round's writes.
        memset(buffer, 0, sizeof buffer);
        const unsigned char bytes[4] = { 0x12, 0x34, 0x56, 0x78 };
        memcpy(buffer + offset, bytes, 4);
        QCOMPARE(PeekPoke::peek32be(buffer + offset), 0x12345678u);
        QCOMPARE(PeekPoke::peek16be(buffer + offset), quint16(0x1234));

        PeekPoke::poke64be(buffer + offset, Q_UINT64_C(0x0102030405060708));
        for (int i = 0; i < 8; ++i)
            QCOMPARE(int(buffer[offset + i]), i + 1);
        QCOMPARE(PeekPoke::peek64be(buffer + offset), Q_UINT64_C(0x0102030405060708));

        // The 32- and 16-bit pokes overwrite only the leading bytes of the earlier 64-bit value.
        PeekPoke::poke32be(buffer + offset, 0xA1B2C3D4u);
        QCOMPARE(int(buffer[offset]), 0xA1);
        QCOMPARE(int(buffer[offset + 3]), 0xD4);
        PeekPoke::poke16be(buffer + offset, 0xBEEF);
        QCOMPARE(int(buffer[offset]), 0xBE);
        QCOMPARE(int(buffer[offset + 1]), 0xEF);
    }
}

void TestValueTypes::littleEndian_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<quint64>("value");   // of the bytes 01 02 ... 08

    QTest::newRow("0 bytes") << 0 << Q_UINT64_C(0);
    QTest::newRow("1 byte") << 1 << Q_UINT64_C(0x01);
    QTest::newRow("2 bytes") << 2 << Q_UINT64_C(0x0201);
    QTest::newRow("3 bytes") << 3 << Q_UINT64_C(0x030201);
    QTest::newRow("4 bytes") << 4 << Q_UINT64_C(0x04030201);
    QTest::newRow("5 bytes") << 5 << Q_UINT64_C(0x0504030201);
    QTest::newRow("7 bytes") << 7 << Q_UINT64_C(0x07060504030201);
    QTest::newRow("8 bytes") << 8 << Q_UINT64_C(0x0807060504030201);
}

// Widths chosen at run time, at every offset: exactly `width` bytes are
// read and written, the lowest first; the bytes around stay as they were.
void TestValueTypes::littleEndian()
{
    QFETCH(int, width);
    QFETCH(quint64, value);

    const unsigned char bytes[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    for (int offset = 0; offset < 8; ++offset) {
        unsigned char buffer[24];
        // 0xEE marks bytes that must stay untouched, so a read or write past the width would show.
        memset(buffer, 0xEE, sizeof buffer);
        memcpy(buffer + offset, bytes, size_t(width));
        QCOMPARE(Tools::peekLittleEndian(buffer + offset, width), value);

        memset(buffer, 0xEE, sizeof buffer);
        // A bit above the width must not reach the buffer.
        const quint64 wide = width < 8 ? value | Q_UINT64_C(0xFF) << (8 * width) : value;
        Tools::pokeLittleEndian(buffer + offset, wide, width);
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer + offset), width),
                 QByteArray(reinterpret_cast<const char *>(bytes), width));
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer), offset), QByteArray(offset, char(0xEE)));
        // offset + width + (16 - width) ends at most at 23, inside the 24-byte buffer.
        QCOMPARE(QByteArray(reinterpret_cast<char *>(buffer + offset + width), 16 - width),
                 QByteArray(16 - width, char(0xEE)));
    }
}

void TestValueTypes::byteForms()
{
    // -2 as 16 bits is 0xFFFE, written low byte first for little-endian and high byte first for
    // big-endian.
    QCOMPARE(Tools::littleEndianBytes<qint16>(-2), QByteArray("\xfe\xff"));
    QCOMPARE(Tools::littleEndianBytes<quint32>(0x12345678u), QByteArray("\x78\x56\x34\x12"));
    QCOMPARE(Tools::littleEndianBytes<quint64>(Q_UINT64_C(0x0102030405060708)),
             QByteArray("\x08\x07\x06\x05\x04\x03\x02\x01"));
    QCOMPARE(Tools::bigEndianBytes<qint16>(-2), QByteArray("\xff\xfe"));
    QCOMPARE(Tools::bigEndianBytes<quint32>(0x12345678u), QByteArray("\x12\x34\x56\x78"));
}

// An empty string, a lone sign or a lone prefix parse as 0 with success. 0x or 0X means hex, but
// only lower-case 0b means binary. Spaces and stray characters fail. Out-of-range values wrap
// modulo 2^32 instead of failing: 4294967296 = 2^32 gives 0, and 0xFFFFFFFF gives -1.
void TestValueTypes::numbersTo32_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");

    QTest::newRow("empty") << "" << true << 0;
    QTest::newRow("lone minus") << "-" << true << 0;
    QTest::newRow("lone prefix") << "0x" << true << 0;
    QTest::newRow("sign and prefix") << "-0b" << true << 0;
    QTest::newRow("decimal") << "1234" << true << 1234;
    QTest::newRow("plus") << "+17" << true << 17;
    QTest::newRow("hex") << "0x1F" << true << 31;
    QTest::newRow("hex upper X") << "0XfF" << true << 255;
    QTest::newRow("negative binary") << "-0b101" << true << -5;
    QTest::newRow("capital B") << "0B101" << false << 0;
    QTest::newRow("trailing letter") << "12a" << false << 0;
    QTest::newRow("leading space") << " 12" << false << 0;
    QTest::newRow("binary digit 2") << "0b102" << false << 0;
    QTest::newRow("wraps to zero") << "4294967296" << true << 0;
    QTest::newRow("all ones") << "0xFFFFFFFF" << true << -1;
    QTest::newRow("just zero") << "0" << true << 0;
}

void TestValueTypes::numbersTo32()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);

    // Presetting the flag to the opposite of the expected result shows it is written on success
    // and on failure.
    bool flag = !ok;
    QCOMPARE(Numbers::to32(text, &flag), qint32(value));
    QCOMPARE(flag, ok);
    flag = !ok;
    QCOMPARE(Numbers::to32(text.toUtf8(), &flag), qint32(value));
    QCOMPARE(flag, ok);
}

void TestValueTypes::numbersTo64()
{
    bool ok = false;
    QCOMPARE(Numbers::to64(QStringLiteral("0xFFFFFFFF"), &ok), Q_INT64_C(4294967295));
    QVERIFY(ok);
    QCOMPARE(Numbers::to64(QStringLiteral("-9223372036854775808"), &ok), std::numeric_limits<qint64>::min());
    QVERIFY(ok);
    // 2^64 wraps to 0 and still reports success.
    QCOMPARE(Numbers::to64(QStringLiteral("18446744073709551616"), &ok), Q_INT64_C(0));
    QVERIFY(ok);
    QCOMPARE(Numbers::to64(QStringLiteral("0x1g"), &ok), Q_INT64_C(0));
    QVERIFY(!ok);
    const char raw[] = "77xx";
    // The explicit length of 2 keeps the parse from reaching the letters.
    QCOMPARE(Numbers::to64(raw, 2, &ok), Q_INT64_C(77));
    QVERIFY(ok);
}

void TestValueTypes::numbersAtoi_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<uint>("length");
    QTest::addColumn<uint>("base");
    QTest::addColumn<uint>("value");

    // atoi returns 0xFFFFFFFF for an invalid digit or a null pointer, and 0 for length 0. Letters
    // count in either case, so base-36 "Zz" is 35 * 36 + 35 = 1295. No sign is accepted, and
    // overflow wraps: 0x100000000 gives 0.
    QTest::newRow("7f") << QByteArray("7f") << 2u << 16u << 127u;
    QTest::newRow("7g") << QByteArray("7g") << 2u << 16u << 0xFFFFFFFFu;
    QTest::newRow("length 0") << QByteArray("zz") << 0u << 10u << 0u;
    QTest::newRow("length limits") << QByteArray("123x") << 3u << 10u << 123u;
    QTest::newRow("base 36") << QByteArray("Zz") << 2u << 36u << 35u * 36u + 35u;
    QTest::newRow("wraps") << QByteArray("100000000") << 9u << 16u << 0u;
    QTest::newRow("sign") << QByteArray("-1") << 2u << 10u << 0xFFFFFFFFu;
}

void TestValueTypes::numbersAtoi()
{
    QFETCH(QByteArray, text);
    QFETCH(uint, length);
    QFETCH(uint, base);
    QFETCH(uint, value);
    QCOMPARE(Numbers::atoi(text.constData(), length, base), value);
    QCOMPARE(Numbers::atoi(nullptr, 1, 10), 0xFFFFFFFFu);
    // cton gives a character's digit value, 35 for 'z', and -1 for anything that is not a digit or
    // letter.
    QCOMPARE(Numbers::cton('z'), 35);
    QCOMPARE(Numbers::cton('.'), -1);
}

void TestValueTypes::crc8Vectors()
{
    QCOMPARE(int(crc8_table[0]), 0x00);
    QCOMPARE(int(crc8_table[1]), 0x5E);
    QCOMPARE(int(crc8_table[2]), 0xBC);
    QCOMPARE(int(crc8_table[3]), 0xE2);
    const char digits[] = "123456789";
    QCOMPARE(int(crc8_buf(digits, 9, 0)), 0xA1);
    QCOMPARE(int(crc8_buf(digits, 9, 0xFF)), 0x0B);
    // With length 0 the start value comes back unchanged.
    QCOMPARE(int(crc8_buf(digits, 0, 0x5A)), 0x5A);
    // One step, with the arguments either way round.
    unsigned char crc = 0xFF;
    // Feeding the bytes one at a time from the same start must match crc8_buf.
    for (int i = 0; i < 9; ++i)
        crc = crc8(crc, static_cast<unsigned char>(digits[i]));
    QCOMPARE(int(crc), 0x0B);
    QCOMPARE(crc8(0x12, 0x34), crc8(0x34, 0x12));
}

void TestValueTypes::crc32Vectors()
{
    QCOMPARE(crc32_table[1], 0x77073096u);
    QCOMPARE(crc32_table[255], 0x2D02EF8Du);
    const char digits[] = "123456789";
    // crc32_buf does no final inversion: the caller passes the 0xFFFFFFFF start and complements
    // the result to get 0xCBF43926.
    QCOMPARE(crc32_buf(digits, 9, 0xFFFFFFFFu), 0x340BC6D9u);
    QCOMPARE(~crc32_buf(digits, 9, 0xFFFFFFFFu), 0xCBF43926u);
    QCOMPARE(crc32_buf(digits, 0, 0x12345678u), 0x12345678u);
    unsigned crc = 0xFFFFFFFFu;
    for (int i = 0; i < 9; ++i)
        crc = crc32_byte(static_cast<unsigned char>(digits[i]), crc);
    QCOMPARE(crc, 0x340BC6D9u);
}

void TestValueTypes::randomFillsLargeBuffers()
{
    // The kernel hands out at most 32 MiB - 1 per read; a larger request
    // must still be filled to the last byte.
    const unsigned size = 32u * 1024 * 1024 + 4096;
    QByteArray buffer(int(size), '\0');
    Random::random(buffer.data(), size);
    // Random bytes average 16 zeros per 4096, so fewer than 200 zeros shows that both ends were
    // written over the zero fill.
    QVERIFY(buffer.right(4096).count('\0') < 200);
    QVERIFY(buffer.left(4096).count('\0') < 200);

    unsigned char small[16] = {};
    Random::random(small, sizeof small);
    // A zero-length request is allowed.
    Random::random(small, 0);
}

// Text settings are read like a MAC of at most three groups, or as 0x hex. Integer settings must
// lie in 1 to 0xFFFFFF. Anything else, including zero, falls back to the default: 0x1000050C2 is
// rejected, not cut to its low bits.
void TestValueTypes::macVendorPrefix_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<uint>("prefix");

    QTest::newRow("not set") << QVariant() << Vz::MacVendorPrefixDefault;
    QTest::newRow("grouped hex") << QVariant(QStringLiteral("00:50:c2")) << 0x0050C2u;
    QTest::newRow("plain hex") << QVariant(QStringLiteral("0x0050C2")) << 0x0050C2u;
    QTest::newRow("dashes") << QVariant(QStringLiteral("12-34-56")) << 0x123456u;
    QTest::newRow("too long") << QVariant(QStringLiteral("01:02:03:04")) << Vz::MacVendorPrefixDefault;
    QTest::newRow("zero") << QVariant(QStringLiteral("00:00:00")) << Vz::MacVendorPrefixDefault;
    QTest::newRow("garbage") << QVariant(QStringLiteral("vendor")) << Vz::MacVendorPrefixDefault;
    QTest::newRow("number") << QVariant(0x0050C2) << 0x0050C2u;
    QTest::newRow("number beyond 32 bits") << QVariant(Q_INT64_C(0x1000050C2)) << Vz::MacVendorPrefixDefault;
    QTest::newRow("negative number") << QVariant(-1) << Vz::MacVendorPrefixDefault;
}

void TestValueTypes::macVendorPrefix()
{
    QFETCH(QVariant, setting);
    QFETCH(uint, prefix);
    {
        QSettings settings;
        // The unset row removes the key, so a value left by an earlier row cannot leak into it.
        if (setting.isValid())
            settings.setValue(QLatin1String(Vz::MacVendorPrefixKey), setting);
        else
            settings.remove(QLatin1String(Vz::MacVendorPrefixKey));
    }
    // The braces have already destroyed the writing QSettings before this lookup reads the
    // setting.
    QCOMPARE(Vz::macVendorPrefix(), prefix);
    // The fallback itself must be a nonzero value that fits in 24 bits.
    QVERIFY(Vz::MacVendorPrefixDefault > 0 && Vz::MacVendorPrefixDefault <= 0xFFFFFF);
}

QTEST_GUILESS_MAIN(TestValueTypes)
#include "tst_valuetypes.moc"
