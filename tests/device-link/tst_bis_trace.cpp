// The passive bus trace and its LTD and LTD16 payload decoders: the lines
// it writes for whole, damaged and interrupted frames, and the blocks it
// hands on.

#include "bis-fixture.h"
#include "byteorder.h"
#include "ltd16trace.h"

#include <QtEndian>
#include <QtTest>

using BiSFixture::hex;
using BiSFixture::referenceFrame;
using BiSFixture::TraceLines;

Q_DECLARE_METATYPE(TraceLines::Block)
Q_DECLARE_METATYPE(QList<TraceLines::Block>)

namespace {

const QByteArray exampleQuery = hex("91 89 01 05 00 31 32 9B 5D 93");
const QByteArray exampleAnswer = hex("92 89 01 00 05 31 32 CC E8 93");
const QString replacement = QString(QChar(QChar::ReplacementCharacter));

// The CRC as the trace shows it: the frame's last two bytes before the end
// byte, unescaped.
QString crcText(const QByteArray &frame)
{
    QByteArray plain;
    for (int i = 1; i < frame.size() - 1; ++i)
        plain += quint8(frame.at(i)) == 0x94 ? char(frame.at(++i) ^ 0x40) : frame.at(i);
    return QString::fromLatin1(plain.right(2).toHex().toUpper());
}

// A query of the given type without addresses, and the line it gives.
QString queryLine(unsigned type, const QByteArray &payload, const QString &decoded)
{
    const QByteArray frame = referenceFrame(0x91, type, 1, 0, 0, 0, payload);
    return QStringLiteral("[QUERY %1 01%2 %3 (OK) END]")
        .arg(type << 2, 2, 16, QChar('0')).toUpper().arg(decoded, crcText(frame));
}

QStringList traceOf(const QByteArray &input, QList<TraceLines::Block> *blocks = nullptr, bool colours = false)
{
    BiSTrace trace;
    TraceLines lines(&trace);
    trace.receive(input);
    if (blocks)
        *blocks = lines.blocks;
    QStringList out = lines.lines;
    if (!colours)
        out.replaceInStrings(TraceLines::sgr(), QString());
    return out;
}

// An LTD16 element: length (tag and data), tag, data.
QByteArray element(quint16 tag, const QByteArray &data)
{
    return Tools::littleEndianBytes<quint16>(quint16(data.size() + 2)) + Tools::littleEndianBytes<quint16>(tag) + data;
}

} // namespace

class TestBiSTrace : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void colours();
    void typedElements_data();
    void typedElements();
    void untypedAndLtd_data();
    void untypedAndLtd();
    void deepContainers();
    void hugeFrameIsShownButNotHandedOn();
    void blockFollowsItsVerdict();
};

void TestBiSTrace::lines_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("lines");   // the last one is still open
    QTest::addColumn<QList<TraceLines::Block>>("blocks");

    using Blocks = QList<TraceLines::Block>;
    QTest::newRow("query")
        << exampleQuery << QStringList{"[QUERY 89 01 05<-00  (3231 ???) 9B5D (OK) END]", ""}
        << Blocks{{0, 5, "12"}};
    QTest::newRow("answer")
        << exampleAnswer << QStringList{"{ANSWER 89 01 00<-05  (3231 ???) CCE8 (OK) END}", ""}
        << Blocks{{5, 0, "12"}};
    QTest::newRow("type 2 as hex, no addresses")
        << hex("91 08 01 41 42 EA 98 93") << QStringList{"[QUERY 08 014142 EA98 (OK) END]", ""} << Blocks();
    QTest::newRow("type 0 as text")
        << hex("91 00 01 48 69 07 E9 85 0A A5 93")
        << QStringList{"[QUERY 00 01Hi07" + replacement + "85 0AA5 (OK) END]", ""} << Blocks();
    QTest::newRow("escaped end byte in the payload")
        << hex("91 08 01 41 42 94 D3 44 B8 30 93") << QStringList{"[QUERY 08 0141429344 B830 (OK) END]", ""}
        << Blocks();
    QTest::newRow("bare end byte cuts the frame")
        << hex("91 08 01 41 42 93 44 B8 30 93")
        << QStringList{"[QUERY 08 01 4142 (BAD) END]", "D" + replacement + "093"} << Blocks();
    QTest::newRow("answer cut by a query")
        << exampleAnswer.left(9) + exampleQuery
        << QStringList{"{ANSWER 89 01 00<-05  (3231 ???) CCE8 (OK) START 89 01 05<-00  (3231 ???) 9B5D (OK) END]", ""}
        << Blocks{{5, 0, "12"}, {0, 5, "12"}};
    QTest::newRow("answer cut by an answer")
        << hex("92 89 01 00 05 31 32 33 34") + exampleAnswer
        << QStringList{"{ANSWER 89 01 00<-05  (3231 ???)", "{ANSWER 89 01 00<-05  (3231 ???) CCE8 (OK) END}", ""}
        << Blocks{{5, 0, "12"}};
    QTest::newRow("query cut in its header")
        << hex("91 89 01 05") + exampleQuery
        << QStringList{"[QUERY 89", "[QUERY 89 01 05<-00  (3231 ???) 9B5D (OK) END]", ""} << Blocks{{0, 5, "12"}};
    QTest::newRow("end before the payload, then noise")
        << hex("91 89 01 93 41 01 02 7F 20 C3")
        << QStringList{"[QUERY 89 01... END]", "A01027F " + replacement} << Blocks();
    QTest::newRow("one byte after the header")
        << hex("91 08 01 41 93") << QStringList{"[QUERY 08 0141 END]", ""} << Blocks();
    QTest::newRow("bad CRC hands on nothing")
        << hex("91 89 01 05 00 31 32 9B 5E 93")
        << QStringList{"[QUERY 89 01 05<-00  (3231 ???) 9B5E (BAD) END]", ""} << Blocks();
    QTest::newRow("untyped LTD16 without addresses")
        << hex("92 84 07 03 00 01 10 07 10 7A 93")
        << QStringList{"{ANSWER 84 07 (0003.1001 07) 107A (OK) END}", ""} << Blocks{{-1, -1, hex("03 00 01 10 07")}};
    QTest::newRow("4-byte addresses")
        << referenceFrame(0x91, 2, 1, 3, 0xFFFFFFFF, 70000, "A")
        << QStringList{"[QUERY 0B 01 FFFFFFFF<-00011170 41 "
                       + crcText(referenceFrame(0x91, 2, 1, 3, 0xFFFFFFFF, 70000, "A")) + " (OK) END]", ""}
        << Blocks();
    QTest::newRow("2-byte addresses")
        << referenceFrame(0x92, 33, 1, 2, 300, 0x1234, hex("00 00"))
        << QStringList{"{ANSWER 86 01 012C<-1234  (0000) "
                       + crcText(referenceFrame(0x92, 33, 1, 2, 300, 0x1234, hex("00 00"))) + " (OK) END}", ""}
        << Blocks{{0x1234, 300, hex("00 00")}};
}

void TestBiSTrace::lines()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, lines);
    QFETCH(QList<TraceLines::Block>, blocks);

    // Whole, and a byte at a time: the same text.
    QList<TraceLines::Block> handed;
    QCOMPARE(traceOf(input, &handed), lines);
    QCOMPARE(handed, blocks);
    BiSTrace trace;
    TraceLines pieces(&trace);
    for (const char c : input)
        trace.receive(&c, 1);
    QCOMPARE(pieces.finished(false), lines.mid(0, lines.size() - 1));
}

void TestBiSTrace::colours()
{
    QCOMPARE(traceOf(exampleQuery, nullptr, true).first(),
             QStringLiteral("\033[33m[QUERY\033[0m \033[31m89\033[0m \033[31m01\033[0m \033[34m05\033[0m<"
                            "-\033[34;1m00\033[0m  (3231 \033[31m???\033[0m) \033[32;1m9B5D\033[0m (OK)"
                            " \033[33mEND]\033[0m"));
    QCOMPARE(traceOf(exampleAnswer.left(9) + hex("91"), nullptr, true).first(),
             QStringLiteral("\033[33m{ANSWER\033[0m \033[31m89\033[0m \033[31m01\033[0m \033[34m00\033[0m<"
                            "-\033[34;1m05\033[0m  (3231 \033[31m???\033[0m) \033[32;1mCCE8\033[0m (OK)"
                            " \033[33mSTART\033[0m "));
    // Noise: non-printable bytes alternate red and magenta, starting red.
    QCOMPARE(traceOf(hex("01 41 02 03 9B 93"), nullptr, true).first(),
             QStringLiteral("\033[31m01\033[0mA\033[35m02\033[0m\033[31m03\033[0m\033[35m9B\033[0m"
                            "\033[31m93\033[0m"));
    // Text: what cannot be shown in reverse video.
    QCOMPARE(traceOf(hex("91 00 01 48 69 07 E9 85 0A A5 93"), nullptr, true).first(),
             "\033[33m[QUERY\033[0m \033[31m00\033[0m \033[31m01\033[0mHi\033[7m07\033[0m" + replacement
                 + "\033[7m85\033[0m \033[32;1m0AA5\033[0m (OK) \033[33mEND]\033[0m");
    // A typed element: tag in blue, value in yellow, cut mark in red.
    QCOMPARE(traceOf(referenceFrame(0x91, 34, 1, 0, 0, 0, hex("06 00 02 10 2A 00 00 00 06 00 02")), nullptr, true)
                 .first()
                 .section(QStringLiteral(" \033[32;1m"), 0, 0),
             QStringLiteral("\033[33m[QUERY\033[0m \033[31m88\033[0m \033[31m01\033[0m (0006\033[34m.1002\033[0m"
                            " 2A 00 00 00 {\033[33m42\033[0m}) (0006 \033[31m???\033[0m)"));
}

void TestBiSTrace::typedElements_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("integer, 4 bytes") << hex("06 00 02 10 2A 00 00 00") << " (0006.1002 2A 00 00 00 {42})";
    QTest::newRow("integer -1") << hex("06 00 02 10 FF FF FF FF") << " (0006.1002 FF FF FF FF {-1})";
    QTest::newRow("integer, 1 byte") << hex("03 00 02 10 FF") << " (0003.1002 FF {255})";
    QTest::newRow("integer, 3 bytes") << hex("05 00 02 10 FF FF FF") << " (0005.1002 FF FF FF {16777215})";
    QTest::newRow("integer, 5 bytes") << hex("07 00 02 10 01 02 03 04 05") << " (0007.1002 01 02 03 04 05)";
    QTest::newRow("boolean false") << hex("03 00 01 20 00") << " (0003.2001 00 {false})";
    QTest::newRow("boolean true") << hex("04 00 01 20 00 01") << " (0004.2001 00 01 {true})";
    QTest::newRow("boolean, only the first 4 bytes count")
        << hex("07 00 01 20 00 00 00 00 01") << " (0007.2001 00 00 00 00 01 {false})";
    QTest::newRow("string") << hex("05 00 01 30 41 0A 42") << " (0005.3001 \"A\\x0AB\")";
    QTest::newRow("string with DEL and a high byte")
        << hex("05 00 01 30 7F 20 E9") << " (0005.3001 \"\\x7F " + replacement + "\")";
    QTest::newRow("empty string") << hex("02 00 01 30") << " (0002.3001)";
    QTest::newRow("date 1") << hex("06 00 01 40 01 00 00 00") << " (0006.4001 01 00 00 00 {1990-01-02})";
    QTest::newRow("date, 2 bytes") << hex("04 00 01 40 6D 01") << " (0004.4001 6D 01 {1991-01-01})";
    QTest::newRow("date 0 is empty") << hex("03 00 01 40 00") << " (0003.4001 00 {0000-00-00})";
    QTest::newRow("negative date is empty")
        << hex("06 00 01 40 FF FF FF FF") << " (0006.4001 FF FF FF FF {0000-00-00})";
    QTest::newRow("date, 5 bytes") << hex("07 00 01 40 01 00 00 00 00") << " (0007.4001 01 00 00 00 00)";
    QTest::newRow("time 3661") << hex("06 00 01 50 4D 0E 00 00") << " (0006.5001 4D 0E 00 00 {01-01-01})";
    QTest::newRow("time wraps at 24 hours") << hex("05 00 01 50 85 51 01") << " (0005.5001 85 51 01 {00-00-05})";
    QTest::newRow("negative time wraps back")
        << hex("06 00 01 50 FF FF FF FF") << " (0006.5001 FF FF FF FF {23-59-59})";
    QTest::newRow("smallest time")
        << hex("06 00 01 50 00 00 00 80") << " (0006.5001 00 00 00 80 {20-45-52})";
    QTest::newRow("date and time")
        << hex("0A 00 01 60 01 00 00 00 4D 0E 00 00")
        << " (000A.6001 01 00 00 00 4D 0E 00 00 {1990-01-02T01-01-01})";
    QTest::newRow("date and time with milliseconds")
        << hex("0C 00 01 60 01 00 00 00 4D 0E 00 00 00 00") << " (000C.6001 01 00 00 00 4D 0E 00 00 00 00)";
    QTest::newRow("bit set") << hex("04 00 01 70 A5 0F") << " (0004.7001 10100101 00001111)";
    QTest::newRow("type 8 as hex") << hex("03 00 01 80 7F") << " (0003.8001 7F)";
    QTest::newRow("container of two integers")
        << element(0xC001, hex("03 00 01 10 07 03 00 02 10 08"))
        << " (000C.C001 (0003.1001 07 {7}) (0003.1002 08 {8}))";
    QTest::newRow("element overrunning its container")
        << element(0xF001, hex("05 00 01 10")) + hex("03 00 01 10 09")
        << " (0006.F001 (0005.1001)) (0003.1001 09 {9})";
    QTest::newRow("length covers only the tag") << hex("02 00 01 10") << " (0002.1001)";
    QTest::newRow("length 1") << hex("01 00 05") << " (0001??05)";
    QTest::newRow("length 0") << hex("00 00 00 00") << " (0000) (0000)";
    QTest::newRow("cut by the frame's end") << hex("06 00 02 10 2A") << " (0006.1002 2A ???)";
    QTest::newRow("cut inside a container")
        << hex("0C 00 01 C0 03 00 01 10") << " (000C.C001 (0003.1001 ???) ???)";
    QTest::newRow("nothing to cut after a lone length byte") << hex("06 00 02 10 2A 00 00 00 05") << " (0006.1002 2A 00 00 00 {42})";
}

void TestBiSTrace::typedElements()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, decoded);
    QCOMPARE(traceOf(referenceFrame(0x91, 34, 1, 0, 0, 0, payload)).first(), queryLine(34, payload, decoded));
}

void TestBiSTrace::untypedAndLtd_data()
{
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("decoded");

    QTest::newRow("untyped integer") << 33u << hex("06 00 02 10 2A 00 00 00") << " (0006.1002 2A 00 00 00)";
    QTest::newRow("untyped container")
        << 33u << element(0xC001, hex("03 00 01 10 07")) << " (0007.C001 03 00 01 10 07)";
    QTest::newRow("LTD element") << 1u << hex("04 10 20 AA BB") << "(04:10.20 AA BB)";
    QTest::newRow("LTD elements in a row")
        << 1u << hex("02 01 02 03 01 02 03 01 07") << "(02:01.02)(03:01.02 03)(01:07)";
    QTest::newRow("LTD length 0 is 256, cut") << 1u << hex("00 01 02 03") << "(00:01.02 03...";
    QTest::newRow("LTD cut after the length") << 1u << hex("05") << "(05...";
}

void TestBiSTrace::untypedAndLtd()
{
    QFETCH(unsigned, type);
    QFETCH(QByteArray, payload);
    QFETCH(QString, decoded);
    QCOMPARE(traceOf(referenceFrame(0x91, type, 1, 0, 0, 0, payload)).first(), queryLine(type, payload, decoded));
}

void TestBiSTrace::deepContainers()
{
    // 102 containers round an integer: the first 100 nest, the payload of
    // the 101st shows as hex bytes.
    QByteArray payload = element(0x1001, hex("07"));
    for (int level = 102; level >= 1; --level)
        payload = element(quint16(0xC000 + level), payload);
    QString decoded;
    QByteArray rest = payload;
    for (int level = 1; level <= 101; ++level) {
        decoded += QStringLiteral(" (%1.%2").arg(qFromLittleEndian<quint16>(rest.constData()), 4, 16, QChar('0'))
                       .arg(0xC000 + level, 4, 16, QChar('0')).toUpper();
        rest = rest.mid(4);
    }
    for (const char c : rest)
        decoded += QStringLiteral(" %1").arg(quint8(c), 2, 16, QChar('0')).toUpper();
    decoded += QString(101, ')');
    QList<TraceLines::Block> blocks;
    QCOMPARE(traceOf(referenceFrame(0x91, 34, 1, 0, 0, 0, payload), &blocks).first(),
             queryLine(34, payload, decoded));
    QCOMPARE(blocks.size(), 1);

    // The decoder alone, cut at the deepest level: every level prints its
    // cut mark, innermost first.
    LTD16Trace decoder;
    decoder.setTyped(true);
    QString text;
    connect(&decoder, &LTD16Trace::print, this, [&](const char *piece) { text += QString::fromUtf8(piece); });
    decoder.process(payload.constData(), payload.size() - 3);
    decoder.reset();
    text.remove(TraceLines::sgr());
    QVERIFY2(text.endsWith(QStringLiteral(" 07 00 66 C0 03 00") + QStringLiteral(" ???)").repeated(101)),
             qPrintable(text.right(80)));
}

void TestBiSTrace::hugeFrameIsShownButNotHandedOn()
{
    // Far longer than any frame: shown, but no block, and nothing kept.
    const QByteArray payload = QByteArray(BiSTrace::MaxCollected + 10, '\x01');
    QList<TraceLines::Block> blocks;
    const QStringList lines = traceOf(referenceFrame(0x91, 34, 1, 0, 0, 0, payload), &blocks);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.first().endsWith(" (OK) END]"));
    QVERIFY(blocks.isEmpty());
    // The largest that is kept is still handed on.
    traceOf(referenceFrame(0x91, 34, 1, 0, 0, 0, payload.left(BiSTrace::MaxCollected)), &blocks);
    QCOMPARE(blocks.size(), 1);
}

void TestBiSTrace::blockFollowsItsVerdict()
{
    // Whoever takes a block has seen its line up to the CRC verdict, and
    // nothing after it: a channel shows the frame's messages between the
    // two.
    BiSTrace trace;
    TraceLines lines(&trace);
    QStringList seen;
    connect(&trace, &BiSTrace::mtd16, this, [&] { seen << lines.lines.last(); });
    trace.receive(exampleAnswer.left(9) + exampleQuery + hex("41"));
    seen.replaceInStrings(TraceLines::sgr(), QString());
    const QString answer = QStringLiteral("{ANSWER 89 01 00<-05  (3231 ???) CCE8 (OK)");
    QCOMPARE(seen, (QStringList{answer, answer + " START 89 01 05<-00  (3231 ???) 9B5D (OK)"}));
}

QTEST_GUILESS_MAIN(TestBiSTrace)
#include "tst_bis_trace.moc"
