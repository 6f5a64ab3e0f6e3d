// The BiS framing engine: its CRC, the frames it builds, what it accepts
// and delivers, repeats, and master and slave engines wired back to back.

#include "bis-fixture.h"

#include <QRandomGenerator>
#include <QtTest>

using BiSFixture::Delivery;
using BiSFixture::Engine;
using BiSFixture::hex;
using BiSFixture::referenceFrame;

// Registers Delivery and its list with Qt's meta-type system so they can be QTest data columns and
// be read back with QFETCH.
Q_DECLARE_METATYPE(Delivery)
Q_DECLARE_METATYPE(QList<Delivery>)

namespace {

// Byte layout, as the encode rows bear out: start byte 0x91 (an answer starts 0x92), a header of
// type 34 shifted left two with address size code 1 in the low bits (0x89), sequence 1,
// destination 5, source 0, payload "12", two CRC bytes, end byte 0x93.
const QByteArray exampleQuery = hex("91 89 01 05 00 31 32 9B 5D 93");
// The slave at 5 answering it: same header and sequence, destination and source swapped, same
// payload, its own CRC bytes.
const QByteArray exampleAnswer = hex("92 89 01 00 05 31 32 CC E8 93");

// The widths of the address size codes, and an address pair that needs each.
struct Width
{
    const char *name;
    // The value for the header's two low bits: 0 sends no addresses, while 1, 2 and 3 send 1, 2
    // and 4 bytes for each address.
    unsigned code;
    quint32 master;
    // Each slave address is just beyond the next smaller width: 300 needs two bytes, 70000 needs
    // four.
    quint32 slave;
};
// The master sits at 0 in every row, so the slave's address alone decides the width.
const Width widths[] = {
    {"no addresses", 0, 0, 0},
    {"1-byte addresses", 1, 0, 5},
    {"2-byte addresses", 2, 0, 300},
    {"4-byte addresses", 3, 0, 70000},
};

// Seeded generators make these payloads the same on every run; Qt::Uninitialized skips
// zero-filling because the loop overwrites every byte.
QByteArray randomBytes(QRandomGenerator &random, int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Wires a master and a slave back to back; the slave answers every query
// with its payload from inside dataReceived.
struct Link
{
    // Both engines start at address 0; the constructor then sets the addresses a row asks for.
    Engine master{BiSProtocol::Master, 0};
    Engine slave{BiSProtocol::Slave, 0};

    Link(quint32 masterAddress, quint32 slaveAddress)
    {
        master.setOwnAddress(masterAddress);
        slave.setOwnAddress(slaveAddress);
        // Each transmit feeds the other engine at once, so master.sendPayload returns only after
        // the slave has received the query, answered from onData, and that answer has been fed
        // back into the master. The lambdas capture this, so a Link must stay where it was built,
        // because a copy would still feed the original's engines.
        master.onTransmit = [this](const QByteArray &frame) { slave.feed(frame); };
        slave.onTransmit = [this](const QByteArray &frame) { master.feed(frame); };
        // With no destination given, the slave's answer goes to its peer, the query's source.
        slave.onData = [](Engine &e, const Delivery &d) { e.sendPayload(d.data); };
    }
};

} // namespace

// Qt Test runs each private slot as a test; a slot named X_data supplies the rows that X then runs
// once for.
class TestBiSProtocol : public QObject
{
    Q_OBJECT

private slots:
    void crcCheckValue();
    void crcStepAgainstBitwise();
    void crcBlockEqualsSteps();
    void crcReceiverEndsAtZero_data();
    void crcReceiverEndsAtZero();

    void encode_data();
    void encode();
    void sequenceCountsQueries();

    void slaveReceives_data();
    void slaveReceives();
    void masterReceives_data();
    void masterReceives();
    void masterIgnoresInputWhileIdle();

    void slaveRepeatGetsStoredAnswer();
    void masterDropsRepeatedAnswer();
    void slaveAnswersWhileBytesArrive();
    void retransmitAndDropPending();

    void roundTrip_data();
    void roundTrip();
    void largestPayload_data();
    void largestPayload();
    void bitFlipsAreNeverDelivered_data();
    void bitFlipsAreNeverDelivered();

    void traceLastData();
};

void TestBiSProtocol::crcCheckValue()
{
    // The published check value of the augmented CCITT CRC.
    const QByteArray digits("123456789");
    // The block form runs from 0xFFFF over the nine digits, then two zero bytes stepped through
    // flush the register, which the augmented check value assumes.
    unsigned reg = CRC::crc16(digits.constData(), unsigned(digits.size()), 0xFFFF);
    reg = CRC::crc16(0u, CRC::crc16(0u, reg));
    QCOMPARE(reg, 0xE5CCu);
}

void TestBiSProtocol::crcStepAgainstBitwise()
{
    // Table lookup is compared with the fixture's bit-by-bit step for all 256 byte values from
    // each of several registers, top bit alone and bottom bit alone among them.
    for (const unsigned start : {0x0000u, 0xFFFFu, 0x1D0Fu, 0x8000u, 0x0001u, 0xA5C3u}) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (CRC::crc16(byte, start) != BiSFixture::bitwiseStep(byte, start))
                QFAIL(qPrintable(QStringLiteral("register %1, byte %2").arg(start, 4, 16).arg(byte, 2, 16)));
        }
    }
}

void TestBiSProtocol::crcBlockEqualsSteps()
{
    // Every length up to a few blocks of eight, and a long one, from
    // several registers: the block form takes bytes several at a time.
    QRandomGenerator random(7);
    // Seed 7 keeps the block the same on every run, so a failing length can be reproduced.
    const QByteArray block = randomBytes(random, 1000);
    for (const unsigned start : {0xFFFFu, 0x0000u, 0x1D0Fu, 0x8001u}) {
        for (const int length : {0, 1, 2, 5, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 33, 63, 64, 65, 999, 1000}) {
            // The reference takes one byte at a time through the single-byte overload.
            unsigned stepped = start;
            for (int i = 0; i < length; ++i)
                stepped = CRC::crc16(quint8(block.at(i)), stepped);
            if (CRC::crc16(block.constData(), unsigned(length), start) != stepped)
                QFAIL(qPrintable(QStringLiteral("register %1, length %2").arg(start, 4, 16).arg(length)));
        }
    }
    // A zero length leaves any register unchanged, not only the registers tried above.
    QCOMPARE(CRC::crc16(block.constData(), 0, 0x1234), 0x1234u);
}

void TestBiSProtocol::crcReceiverEndsAtZero_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::newRow("query") << exampleQuery;
    QTest::newRow("answer") << exampleAnswer;
    QTest::newRow("empty") << hex("91 88 01 06 D0 93");
    QTest::newRow("escaped payload") << hex("91 89 01 05 00 94 D3 55 FC 93");
    QTest::newRow("escaped CRC") << hex("91 89 01 05 00 14 B4 94 D3 93");
}

void TestBiSProtocol::crcReceiverEndsAtZero()
{
    QFETCH(QByteArray, frame);
    // The fixture's own check must find nothing wrong first, so a failure below points at the CRC
    // and not at a malformed row.
    QCOMPARE(BiSFixture::frameFault(frame), QString());
    unsigned reg = 0xFFFF;
    // This skips the start byte at index 0 and the end byte at the last index, so everything from
    // the header through the CRC goes through the register.
    for (int i = 1; i < frame.size() - 1; ++i) {
        quint8 b = quint8(frame.at(i));
        // An escape byte 0x94 is dropped and the next byte XORed with 0x40. For example, "94 D3"
        // in the escaped rows becomes 0x93, the end byte that cannot appear bare.
        if (b == 0x94)
            b = quint8(frame.at(++i)) ^ 0x40;
        reg = CRC::crc16(b, reg);
    }
    // Run over a whole frame including its own CRC bytes, the receiver's register ends at 0; this
    // is how a received frame is tested.
    QCOMPARE(reg, 0u);
}

void TestBiSProtocol::encode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<quint32>("own");
    QTest::addColumn<QByteArray>("query");   // what a slave answers
    QTest::addColumn<quint32>("destination");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("frame");

    // These are kept as ints to match the int mode column.
    const int master = BiSProtocol::Master, slave = BiSProtocol::Slave;
    QTest::newRow("first query, 1-byte addresses")
        << master << 0u << QByteArray() << 5u << QByteArray("12") << exampleQuery;
    QTest::newRow("answer to it")
        << slave << 5u << exampleQuery << 0u << QByteArray("12") << exampleAnswer;
    QTest::newRow("empty, no addresses")
        << master << 0u << QByteArray() << 0u << QByteArray() << hex("91 88 01 06 D0 93");
    QTest::newRow("escaped payload byte")
        << master << 0u << QByteArray() << 5u << hex("93") << hex("91 89 01 05 00 94 D3 55 FC 93");
    // A bare 0x91 as destination would read as a start byte, so it goes out as "94 D1".
    QTest::newRow("escaped destination")
        << master << 0u << QByteArray() << 0x91u << hex("01") << hex("91 89 01 94 D1 00 01 52 FE 93");
    QTest::newRow("escaped CRC byte")
        << master << 0u << QByteArray() << 5u << hex("14") << hex("91 89 01 05 00 14 B4 94 D3 93");
    QTest::newRow("2-byte addresses")
        << master << 0u << QByteArray() << 300u << hex("01") << hex("91 8A 01 2C 01 00 00 01 E0 6F 93");
    // The smallest width that holds the destination is taken: 0x100 is one past the 1-byte range,
    // and 0x10000 below is one past the 2-byte range.
    QTest::newRow("destination 0x100: 2-byte addresses")
        << master << 0u << QByteArray() << 0x100u << hex("01")
        << referenceFrame(0x91, 34, 1, 2, 0x100, 0, hex("01"));
    QTest::newRow("destination 0x10000: 4-byte addresses")
        << master << 0u << QByteArray() << 0x10000u << hex("01")
        << referenceFrame(0x91, 34, 1, 3, 0x10000, 0, hex("01"));
    // Four 0xFF bytes are followed by the master's own 0 in four bytes, little-endian as 300 goes
    // out as "2C 01".
    QTest::newRow("destination -1")
        << master << 0u << QByteArray() << 0xFFFFFFFFu << hex("01")
        << hex("91 8B 01 FF FF FF FF 00 00 00 00 01 ED 0A 93");
    // The slave's own 70000 goes out as "70 11 01 00". The answer keeps the query's sequence 7 and
    // goes to its source 1, not to the 0 in the destination column.
    QTest::newRow("answer from above 65535")
        << slave << 70000u << referenceFrame(0x91, 34, 7, 3, 70000, 1, "q") << 0u << hex("01")
        << hex("92 8B 07 01 00 00 00 70 11 01 00 01 DB 8F 93");
    // The query's type 9 and code 0 carry over although own address 5 would need a byte, and
    // sequence 0x92 is kept too.
    QTest::newRow("answer keeps a query's type and lack of addresses")
        << slave << 5u << referenceFrame(0x91, 9, 0x92, 0, 0, 0, "q") << 0u << QByteArray("ok")
        << referenceFrame(0x92, 9, 0x92, 0, 0, 0, "ok");
}

void TestBiSProtocol::encode()
{
    QFETCH(int, mode);
    QFETCH(quint32, own);
    QFETCH(QByteArray, query);
    QFETCH(quint32, destination);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, frame);

    // Slave rows must have their query delivered first so there is something to answer; master
    // rows feed an empty array, which delivers nothing.
    Engine engine(BiSProtocol::Mode(mode), own);
    engine.feed(query);
    QCOMPARE(engine.delivered.size(), query.isEmpty() ? 0 : 1);
    QVERIFY(engine.sendPayload(payload, destination));
    QCOMPARE(engine.sent, QList<QByteArray>() << frame);
    // The length counts the frame as it goes out, with start byte, escapes and end byte.
    QCOMPARE(engine.transmitLength(), quint32(frame.size()));
    // Only a master waits for a response, because a slave's answer ends the exchange.
    QCOMPARE(engine.responsePending(), mode == BiSProtocol::Master);
    // The line's verdict is the send's.
    engine.lineAccepts = false;
    QVERIFY(!engine.sendPayload(payload, destination));
}

void TestBiSProtocol::sequenceCountsQueries()
{
    Engine master;
    // Starting at 254 puts the wrap within three sends: the counter moves before each query, from
    // 254 to 255, then wraps within eight bits to 0 and 1.
    master.setSequence(254);
    for (const unsigned expected : {255u, 0u, 1u}) {
        QVERIFY(master.sendPayload("x", 5));
        QCOMPARE(master.sequence(), expected);
        // The sequence is the frame's third byte, after the start byte and header.
        QCOMPARE(quint8(master.sent.last().at(2)), quint8(expected));
    }
    // setMode starts over; the first query then carries 1.
    master.setMode(BiSProtocol::Master);
    QCOMPARE(master.sequence(), 0u);
    QVERIFY(!master.responsePending());
    QCOMPARE(master.transmitLength(), 0u);
    QVERIFY(master.sendPayload("12", 5));
    // From a counter of 0 the next query carries 1, so the frame equals exampleQuery byte for
    // byte.
    QCOMPARE(master.sent.last(), exampleQuery);
}

void TestBiSProtocol::slaveReceives_data()
{
    QTest::addColumn<quint32>("own");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<Delivery>>("delivered");

    const QList<Delivery> none;
    // A Delivery holds source address, type and payload in that order, so exampleQuery gives {0,
    // 34, "12"}.
    const QList<Delivery> query = {{0, 34, "12"}};
    const QByteArray plain1310(1310, 'p');
    QTest::newRow("query") << 5u << exampleQuery << query;
    QTest::newRow("two escapes swallow the next byte")
        << 5u << hex("91 89 01 05 00 94 94 41 31 32 9B 5D 93") << query;
    QTest::newRow("start byte inside a frame restarts") << 5u << hex("91 89 01 05 31") + exampleQuery << query;
    QTest::newRow("stray end byte") << 5u << hex("93 41") + exampleQuery << query;
    // The end byte cuts the header, and the remaining bytes hold no start byte, so they are noise
    // and nothing is delivered.
    QTest::newRow("end byte before the payload resynchronises")
        << 5u << hex("91 89 01 05 93 00 31 32 9B 5D 93") << none;
    // Destination 6 is not the slave's own 5.
    QTest::newRow("foreign destination") << 5u << referenceFrame(0x91, 34, 1, 1, 6, 0, "12") << none;
    // One payload byte is changed but the CRC bytes are kept, so the check fails.
    QTest::newRow("CRC error") << 5u << hex("91 89 01 05 00 31 33 9B 5D 93") << none;
    // A frame starting 0x92 is not taken although its destination 0 is this slave's own address.
    QTest::newRow("answers are not queries") << 0u << exampleAnswer << none;
    QTest::newRow("new source is adopted")
        << 5u << referenceFrame(0x91, 34, 1, 1, 5, 9, "12") << QList<Delivery>{{9, 34, "12"}};
    // 63 is the largest type the header holds above its two bits of address size code.
    QTest::newRow("any type is taken")
        << 5u << referenceFrame(0x91, 63, 1, 1, 5, 0, "12") << QList<Delivery>{{0, 63, "12"}};
    // Code 0 leaves no destination to compare, so a slave at 5 takes the frame too, and the source
    // counts as 0.
    QTest::newRow("no addresses: from and for anyone")
        << 5u << referenceFrame(0x91, 34, 3, 0, 0, 0, "12") << query;
    QTest::newRow("4-byte addresses")
        << 0xFFFFFFFFu << referenceFrame(0x91, 34, 1, 3, 0xFFFFFFFF, 0x01020304, "12")
        << QList<Delivery>{{0x01020304, 34, "12"}};
    // This row and the next pin the receive limit: 1310 payload bytes are delivered and 1311 are
    // dropped.
    QTest::newRow("1310 payload bytes")
        << 0u << referenceFrame(0x91, 34, 1, 0, 0, 0, plain1310) << QList<Delivery>{{0, 34, plain1310}};
    QTest::newRow("1311 payload bytes") << 0u << referenceFrame(0x91, 34, 1, 0, 0, 0, plain1310 + 'p') << none;
    // A frame too short to hold a CRC is refused even where the register
    // happens to end at 0 on its last byte.
    QTest::newRow("register 0 after one payload byte") << 0u << hex("91 88 DC 1C 93") << none;
    // Nothing delivered yet, so nothing to be a repeat of.
    QTest::newRow("first query is empty with sequence 0")
        << 0u << referenceFrame(0x91, 34, 0, 0, 0, 0, QByteArray()) << QList<Delivery>{{0, 34, QByteArray()}};
    QTest::newRow("two queries")
        << 5u << exampleQuery + referenceFrame(0x91, 34, 2, 1, 5, 0, "12")
        << QList<Delivery>{{0, 34, "12"}, {0, 34, "12"}};
    // Same sequence, source and payload make the second copy a repeat of the first.
    QTest::newRow("a repeat is delivered once") << 5u << exampleQuery + exampleQuery << query;
    // Only the source differs, and that alone makes the frame new.
    QTest::newRow("a repeat from a new source is new")
        << 5u << exampleQuery + referenceFrame(0x91, 34, 1, 1, 5, 9, "12")
        << QList<Delivery>{{0, 34, "12"}, {9, 34, "12"}};
    // Sources that differ by a multiple of the CRC polynomial give the same
    // CRC bytes: only the source tells the new master's frame from a repeat.
    QTest::newRow("a new master's first frame, CRC bytes and all else equal, is new")
        << 5u << referenceFrame(0x91, 34, 1, 3, 5, 0, "12") + referenceFrame(0x91, 34, 1, 3, 5, 0x21100100, "12")
        << QList<Delivery>{{0, 34, "12"}, {0x21100100, 34, "12"}};
    // The sequence alone does not make a repeat; a different payload counts as new.
    QTest::newRow("the same sequence with another payload is new")
        << 5u << exampleQuery + referenceFrame(0x91, 34, 1, 1, 5, 0, "13")
        << QList<Delivery>{{0, 34, "12"}, {0, 34, "13"}};
    // Long payloads with escaped bytes, the same but for one byte behind an
    // escape, far into the frame.
    QByteArray longer(300, 'p');
    // 0x93 is escaped in the frame, so in both copies every byte after index 100 is shifted by
    // one, and the change at 250 lies behind that escape.
    longer[100] = char(0x93);
    QByteArray changed = longer;
    changed[250] = 'q';
    QTest::newRow("a long payload that differs late is new")
        << 5u << referenceFrame(0x91, 34, 1, 1, 5, 0, longer) + referenceFrame(0x91, 34, 1, 1, 5, 0, changed)
        << QList<Delivery>{{0, 34, longer}, {0, 34, changed}};
    QTest::newRow("a long payload repeated is delivered once")
        << 5u << referenceFrame(0x91, 34, 1, 1, 5, 0, longer) + referenceFrame(0x91, 34, 1, 1, 5, 0, longer)
        << QList<Delivery>{{0, 34, longer}};
    // A copy that fails its CRC (a bit of its type flipped) or loses its end
    // byte is not delivered, but leaves its sequence, payload and CRC bytes
    // behind: the whole copy that follows is no repeat of it.
    const auto typeFlipped = [](QByteArray frame) {
        // 0x04 is the lowest type bit in the header byte, so the copy keeps its length and layout
        // but fails its CRC.
        frame[1] = char(frame.at(1) ^ 0x04);
        return frame;
    };
    const QByteArray empty = referenceFrame(0x91, 34, 1, 1, 5, 0, QByteArray());
    const QByteArray second = referenceFrame(0x91, 34, 2, 1, 5, 0, "34");
    QTest::newRow("first query whole after a damaged copy")
        << 5u << typeFlipped(empty) + empty << QList<Delivery>{{0, 34, QByteArray()}};
    QTest::newRow("second query whole after a damaged copy")
        << 5u << exampleQuery + typeFlipped(second) + second << QList<Delivery>{{0, 34, "12"}, {0, 34, "34"}};
    // chopped(1) drops the end byte, and the next start byte restarts the receiver, throwing the
    // unfinished copy away.
    QTest::newRow("second query whole after a copy without end byte")
        << 5u << exampleQuery + second.chopped(1) + second << QList<Delivery>{{0, 34, "12"}, {0, 34, "34"}};
}

void TestBiSProtocol::slaveReceives()
{
    QFETCH(quint32, own);
    QFETCH(QByteArray, input);
    QFETCH(QList<Delivery>, delivered);

    // Whole, and a byte at a time: the chunking never matters.
    for (const int chunk : {int(input.size()), 1}) {
        Engine slave(BiSProtocol::Slave, own);
        // The mid calls cut the input into pieces of the chunk size, and the last piece may be
        // shorter.
        for (int i = 0; i < input.size(); i += chunk)
            slave.feed(input.mid(i, chunk));
        QCOMPARE(slave.delivered, delivered);
        // As encode also shows, an Engine without an onData handler sends nothing when it
        // delivers.
        QVERIFY(slave.sent.isEmpty());
        // Every row ends on an end byte, after which the receiver must be idle again whatever came
        // before.
        QCOMPARE(slave.rxState(), BiSProtocol::RxIdle);
        // The peer follows the source of the last delivery, for example 9 after "new source is
        // adopted".
        if (!delivered.isEmpty())
            QCOMPARE(slave.peerAddress(), delivered.last().address);
    }
}

void TestBiSProtocol::masterReceives_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<Delivery>>("delivered");

    // Source 5, type 34 and payload "12" are what the master's query to 5 expects back.
    const QList<Delivery> answer = {{5, 34, "12"}};
    QTest::newRow("answer") << exampleAnswer << answer;
    // The master's own query, read back from a shared line, is not an answer and does not disturb
    // the receiver.
    QTest::newRow("own query echoed first") << exampleQuery + exampleAnswer << answer;
    QTest::newRow("noise first") << hex("00 93 94 FF") + exampleAnswer << answer;
    // Type 33 differs from the query's 34.
    QTest::newRow("wrong type") << referenceFrame(0x92, 33, 1, 1, 0, 5, "12") << QList<Delivery>();
    // Only the slave that was asked, 5, may answer.
    QTest::newRow("unexpected source") << referenceFrame(0x92, 34, 1, 1, 0, 6, "12") << QList<Delivery>();
    // Destination 7 is not the master's own 0.
    QTest::newRow("foreign destination") << referenceFrame(0x92, 34, 1, 1, 7, 5, "12") << QList<Delivery>();
    // The sequence is not matched: the answer's becomes the counter.
    QTest::newRow("other sequence") << referenceFrame(0x92, 34, 77, 1, 0, 5, "12") << answer;
    // Without addresses there is nothing to compare, so the answer is taken.
    QTest::newRow("no addresses") << referenceFrame(0x92, 34, 1, 0, 0, 0, "12") << answer;
    // Once the answer is in, nothing is pending and the line is not read.
    QTest::newRow("second answer in the same read")
        << exampleAnswer + referenceFrame(0x92, 34, 2, 1, 0, 5, "34") << answer;
}

void TestBiSProtocol::masterReceives()
{
    QFETCH(QByteArray, input);
    QFETCH(QList<Delivery>, delivered);

    for (const int chunk : {int(input.size()), 1}) {
        Engine master;
        // This sends exampleQuery, sequence 1 to address 5, which every row answers.
        QVERIFY(master.sendPayload("12", 5));
        for (int i = 0; i < input.size(); i += chunk)
            master.feed(input.mid(i, chunk));
        QCOMPARE(master.delivered, delivered);
        QCOMPARE(master.responsePending(), delivered.isEmpty());
        // While waiting, the 10 bytes of the query stay stored for a retransmit; a delivery clears
        // the length to 0.
        QCOMPARE(master.transmitLength(), delivered.isEmpty() ? quint32(exampleQuery.size()) : 0u);
        // The counter ends at the sequence byte of the first answer in the input: 77 in "other
        // sequence", and 1, the query's own, in the other rows.
        QCOMPARE(master.sequence(), quint32(quint8(input.at(input.indexOf(char(0x92)) + 2))));
    }
}

void TestBiSProtocol::masterIgnoresInputWhileIdle()
{
    Engine master;
    // No query has been sent, so nothing is pending and even a whole answer is dropped.
    master.feed(exampleAnswer);
    QVERIFY(master.delivered.isEmpty());
    // Not even half a frame is kept for later.
    master.feed(exampleAnswer.left(5));
    QVERIFY(master.sendPayload("12", 5));
    // Without the start byte taken before the query, these bytes complete nothing.
    master.feed(exampleAnswer.mid(5));
    QVERIFY(master.delivered.isEmpty());
    // A whole answer with a query pending is delivered.
    master.feed(exampleAnswer);
    QCOMPARE(master.delivered.size(), 1);
}

void TestBiSProtocol::slaveRepeatGetsStoredAnswer()
{
    Engine slave(BiSProtocol::Slave, 5);
    // The "!" makes the answer differ from the query's payload.
    slave.onData = [](Engine &e, const Delivery &d) { e.sendPayload(d.data + "!"); };
    slave.feed(exampleQuery);
    QCOMPARE(slave.sent.size(), 1);
    QCOMPARE(slave.sent.first(), referenceFrame(0x92, 34, 1, 1, 0, 5, "12!"));
    // For two more copies of the same query, onData is not called again, but the stored answer
    // frame goes out byte for byte each time.
    slave.feed(exampleQuery);
    slave.feed(exampleQuery);
    QCOMPARE(slave.delivered.size(), 1);
    QCOMPARE(slave.sent, (QList<QByteArray>{slave.sent.first(), slave.sent.first(), slave.sent.first()}));
    // A slave never retransmits on its own.
    QVERIFY(!slave.retransmit());
    QVERIFY(!slave.responsePending());
}

void TestBiSProtocol::masterDropsRepeatedAnswer()
{
    Engine master;
    QVERIFY(master.sendPayload("12", 5));
    master.feed(exampleAnswer);
    // The second query carries sequence 2 with the same destination and payload.
    QVERIFY(master.sendPayload("12", 5));
    QCOMPARE(master.sent.last(), referenceFrame(0x91, 34, 2, 1, 5, 0, "12"));
    // A late copy of the first answer is no answer to the second query...
    master.feed(exampleAnswer);
    // masterReceives accepts an answer with sequence 77 to a sequence 1 query, so what drops this
    // copy is that it matches the answer already delivered.
    QCOMPARE(master.delivered.size(), 1);
    QVERIFY(master.responsePending());
    // ...but the second answer is, although its payload is the same.
    master.feed(referenceFrame(0x92, 34, 2, 1, 0, 5, "12"));
    QCOMPARE(master.delivered, (QList<Delivery>{{5, 34, "12"}, {5, 34, "12"}}));
    QVERIFY(!master.responsePending());
}

void TestBiSProtocol::slaveAnswersWhileBytesArrive()
{
    const QByteArray second = referenceFrame(0x91, 34, 2, 1, 5, 0, "34");
    Engine slave(BiSProtocol::Slave, 5);
    int nested = 0;
    // This runs during delivery, while the receiver reports RxDelivering.
    slave.onData = [&](Engine &e, const Delivery &d) {
        QCOMPARE(e.rxState(), BiSProtocol::RxDelivering);
        // Bytes that reach the engine during delivery are not read.
        ++nested;
        // The nested feed is not read, so the second query is delivered once, from the outer input
        // that also holds it.
        e.feed(second);
        --nested;
        // The answer goes out after the nested feed returns, still within delivery, and carries
        // the sequence of the query being delivered.
        e.sendPayload("re:" + d.data);
    };
    // The trailing 00 is noise after the second frame.
    slave.feed(exampleQuery + second + hex("00"));
    // The nested feed always returned.
    QCOMPARE(nested, 0);
    QCOMPARE(slave.delivered, (QList<Delivery>{{0, 34, "12"}, {0, 34, "34"}}));
    QCOMPARE(slave.sent, (QList<QByteArray>{referenceFrame(0x92, 34, 1, 1, 0, 5, "re:12"),
                                            referenceFrame(0x92, 34, 2, 1, 0, 5, "re:34")}));
}

void TestBiSProtocol::retransmitAndDropPending()
{
    Engine master;
    // Nothing has been sent yet, so there is nothing to retransmit.
    QVERIFY(!master.retransmit());
    QVERIFY(master.sendPayload("12", 5));
    // A retransmit sends the stored query again, unchanged.
    QVERIFY(master.retransmit());
    QCOMPARE(master.sent, (QList<QByteArray>{exampleQuery, exampleQuery}));
    master.lineAccepts = false;
    // When the line refuses the frame, retransmit reports false, as sendPayload does.
    QVERIFY(!master.retransmit());
    master.lineAccepts = true;

    // Half an answer, then the exchange is given up: the receiver starts
    // over, and the rest of that answer is noise to the next query.
    master.feed(exampleAnswer.left(6));
    master.dropPending();
    QVERIFY(!master.responsePending());
    QCOMPARE(master.rxState(), BiSProtocol::RxIdle);
    // This new query carries sequence 2.
    QVERIFY(master.sendPayload("12", 5));
    // "32 CC E8 93" has no start byte, so it is noise to the new query.
    master.feed(exampleAnswer.mid(6));
    QVERIFY(master.delivered.isEmpty());
    master.feed(referenceFrame(0x92, 34, 2, 1, 0, 5, "12"));
    QCOMPARE(master.delivered.size(), 1);
    // Delivered: nothing left to repeat or drop.
    QVERIFY(!master.retransmit());
    master.dropPending();
    QCOMPARE(master.delivered.size(), 1);
}

void TestBiSProtocol::roundTrip_data()
{
    QTest::addColumn<quint32>("masterAddress");
    QTest::addColumn<quint32>("slaveAddress");
    QTest::addColumn<unsigned>("code");
    for (const Width &w : widths)
        QTest::newRow(w.name) << w.master << w.slave << w.code;
}

void TestBiSProtocol::roundTrip()
{
    QFETCH(quint32, masterAddress);
    QFETCH(quint32, slaveAddress);
    QFETCH(unsigned, code);

    // Seeding from the code gives each row its own payloads, the same on every run.
    QRandomGenerator random(code + 1);
    Link link(masterAddress, slaveAddress);
    int refused = 0;
    // Every length up to the receive limit is tried, so frames near BufferSize are reached with
    // random escapes.
    for (int length = 0; length <= BiSProtocol::MaxRxPayload; ++length) {
        const QByteArray payload = randomBytes(random, length);
        // This is the sequence the next query will carry, wrapped within eight bits.
        const quint32 sequence = (link.master.sequence() + 1) & 0xFF;
        const QByteArray query = referenceFrame(0x91, 34, sequence, code, slaveAddress, masterAddress, payload);
        // The answer keeps the sequence and payload with the addresses swapped.
        const QByteArray answer = referenceFrame(0x92, 34, sequence, code, masterAddress, slaveAddress, payload);
        const int sent = link.master.sent.size();
        // The send limit covers the whole escaped frame, so whether a length fits depends on its
        // bytes and its CRC.
        const bool fits = query.size() <= BiSProtocol::BufferSize;
        if (link.master.sendPayload(payload, slaveAddress) != fits)
            QFAIL(qPrintable(QStringLiteral("length %1: frame of %2 bytes").arg(length).arg(query.size())));
        if (!fits) {
            ++refused;
            // A refused send transmits nothing and leaves nothing pending.
            QCOMPARE(link.master.sent.size(), sent);
            QVERIFY(!link.master.responsePending());
            continue;
        }
        // The whole exchange has already run inside sendPayload through the Link.
        QCOMPARE(link.master.sent.last(), query);
        QCOMPARE(link.slave.delivered.last(), (Delivery{masterAddress, 34, payload}));
        // The answer's escapes can differ from the query's because of the other start byte,
        // swapped addresses and another CRC, so an answer may be too large where its query fit;
        // the slave then sends nothing and the master is left waiting.
        if (answer.size() <= BiSProtocol::BufferSize) {
            QCOMPARE(link.slave.sent.last(), answer);
            QCOMPARE(link.master.delivered.last(), (Delivery{slaveAddress, 34, payload}));
            QVERIFY(!link.master.responsePending());
        } else {
            // This clears the pending query so the next length can be sent.
            link.master.dropPending();
        }
    }
    // Random payloads near the top carry escapes: some frames do not fit.
    QVERIFY(refused > 0);
}

void TestBiSProtocol::largestPayload_data()
{
    QTest::addColumn<quint32>("destination");
    QTest::addColumn<unsigned>("code");
    QTest::addColumn<int>("largest");
    QTest::addColumn<char>("fill");
    // Without escapes; the whole frame, start and end byte included, is
    // 1312 bytes at the most.
    QTest::newRow("no addresses") << 0u << 0u << 1306 << 'a';
    // Two addresses of 1 byte each leave 1304; 2-byte addresses leave 1302 and 4-byte addresses
    // 1298.
    QTest::newRow("1-byte addresses") << 5u << 1u << 1304 << 'a';
    QTest::newRow("2-byte addresses") << 300u << 2u << 1302 << 'a';
    QTest::newRow("4-byte addresses") << 70000u << 3u << 1298 << 'a';
    // Each escaped byte costs one more.
    QTest::newRow("escaped, 1-byte addresses") << 5u << 1u << 652 << char(0x93);
}

void TestBiSProtocol::largestPayload()
{
    QFETCH(quint32, destination);
    QFETCH(unsigned, code);
    QFETCH(int, largest);
    QFETCH(char, fill);

    // The fill is nudged until the CRC bytes need no escape, so that the
    // largest payload makes a frame of exactly 1312 bytes.
    QByteArray payload(largest, fill);
    // The condition is checked before the first nudge, so a fill that already gives 1312 bytes is
    // kept; sequence 2 matches the query sent below.
    for (int nudge = 0; referenceFrame(0x91, 34, 2, code, destination, 0, payload).size() != 1312; ++nudge)
        payload[0] = char(nudge);

    Engine master;
    // This first query, dropped at once, puts the counter at 1 so the large frame carries 2, and
    // leaves an earlier frame that a refused send must not bring back.
    QVERIFY(master.sendPayload("first", destination));
    master.dropPending();
    QVERIFY(master.sendPayload(payload, destination));
    QCOMPARE(master.sent.last().size(), 1312);
    QCOMPARE(master.sent.last(), referenceFrame(0x91, 34, 2, code, destination, 0, payload));
    master.dropPending();

    // One byte more is refused before anything changes, and nothing is
    // left to repeat: neither a part of it nor the frame before.
    const int sent = master.sent.size();
    // Both the extra byte and the other destination must leave no trace: sequence, peer and
    // pending state stay as they were after the dropped 1312-byte query.
    QVERIFY(!master.sendPayload(payload + fill, destination + 1));
    QCOMPARE(master.sent.size(), sent);
    QCOMPARE(master.sequence(), 2u);
    QCOMPARE(master.peerAddress(), destination);
    QVERIFY(!master.responsePending());
    QCOMPARE(master.transmitLength(), 0u);
    QVERIFY(!master.retransmit());
    QCOMPARE(master.sent.size(), sent);
    // Far too long is refused alike.
    QVERIFY(!master.sendPayload(QByteArray(100000, 'x'), destination));
    QCOMPARE(master.sent.size(), sent);

    // A slave that cannot fit its answer sends nothing, and repeats nothing
    // when the query comes again.
    Engine slave(BiSProtocol::Slave, destination);
    const QByteArray query = referenceFrame(0x91, 34, 9, code, destination, 0, "q");
    slave.feed(query);
    // One byte over the limit refuses an answer as well.
    QVERIFY(!slave.sendPayload(payload + fill));
    // The repeated query finds no stored answer, so nothing is sent.
    slave.feed(query);
    QVERIFY(slave.sent.isEmpty());
}

void TestBiSProtocol::bitFlipsAreNeverDelivered_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<quint32>("own");
    QTest::newRow("query") << exampleQuery << 5u;
    QTest::newRow("empty query") << hex("91 88 01 06 D0 93") << 0u;
    // Sequence 0x93, both addresses and the payload all hold bytes that need escapes, so flips
    // land on escape bytes and escaped bytes too.
    QTest::newRow("escapes") << referenceFrame(0x91, 34, 0x93, 2, 0x9192, 0x9394, hex("91 92 93 94 00 FF 40"))
                             << 0x9192u;
    QTest::newRow("answer") << exampleAnswer << 0u;
}

void TestBiSProtocol::bitFlipsAreNeverDelivered()
{
    QFETCH(QByteArray, frame);
    QFETCH(quint32, own);
    // An answer row needs a master with a query pending; a query row needs a slave.
    const bool answer = quint8(frame.at(0)) == 0x92;
    // Every bit is tried, start and end bytes included.
    for (int bit = 0; bit < frame.size() * 8; ++bit) {
        QByteArray damaged = frame;
        damaged[bit / 8] = char(damaged.at(bit / 8) ^ (1 << (bit % 8)));
        Engine engine(answer ? BiSProtocol::Master : BiSProtocol::Slave, own);
        // The pending query must match exampleAnswer, the only answer row.
        if (answer)
            QVERIFY(engine.sendPayload("12", 5));
        engine.feed(damaged);
        // Whether a flip breaks the framing or the CRC, nothing may be delivered.
        if (!engine.delivered.isEmpty())
            QFAIL(qPrintable(QStringLiteral("bit %1 flipped: delivered").arg(bit)));
    }
}

void TestBiSProtocol::traceLastData()
{
    Engine master;
    // Before any send there is no frame, and nothing is traced.
    master.traceLastData();
    QVERIFY(master.traced.isEmpty());
    QVERIFY(master.sendPayload("ABCDEFGHIJ", 5));
    master.traceLastData();
    // The frame is 18 bytes (start, header, sequence 1, destination 5, source 0, ten letters, CRC,
    // end byte), so the dump takes two lines of up to 16 bytes, each with a hex offset, a wider
    // gap after the eighth byte and a text column with dots for unprintable bytes.
    QCOMPARE(master.traced, (QStringList{
        "LAST TRANSMITTED RAW FRAME:\n",
        "0000: 91 89 01 05 00 41 42 43  44 45 46 47 48 49 4A 60  .....ABCDEFGHIJ`\n",
        "0010: 49 93                                             I.\n"}));
}

// This runs the tests under a QCoreApplication with no GUI. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestBiSProtocol)
#include "tst_bis_protocol.moc"
