// Reading trace logs back: the fields of a line by their count, times,
// quotes and colours, lines that parse as messages and lines that no longer
// do; the bytes of " Raw" rows gathered into frames per channel, with the
// frame's time, the end of a row's bytes, other rows skipped, and the bound
// of a run without end byte; traffic logged and replayed gives the same rows.
#include "channel-fixture.h"
#include "log-replay.h"
#include "mtd16-lut.h"
#include "sim-messages.h"
#include "trace-model.h"

#include <QBuffer>
#include <QtTest>

#include <memory>

namespace {

// Qt Test cases feed byte arrays through a LogReplay into a TraceModel and compare what comes out
// as text. Replayer builds a lookup table from Sim::definitions, gives it to both the model and
// the replayer, and collects every frame passed to the frame sink. In Plain mode lines become top
// rows, compared through rowText. In HexDump mode dump rows are gathered into frames, while
// hexLine, pending, setFrameLimit and finish are also called directly to follow one channel row by
// row. loggedTrafficComesBack replays the log of a live ChannelRig and expects the same rows. Then
// is a fixed local time used in dump rows.
const QDateTime Then(QDate(2024, 3, 5), QTime(10, 20, 30, 400));
// Times are formatted with QLocale::c() in this form, so the expected strings do not depend on the
// system locale and always show milliseconds.
const QString TimeForm = QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz");

// A top row as "time|label|text|colour|source|destination|children"; a time
// taken while the test ran shows as "now".
QString rowText(const TraceModel &model, int i, const QDateTime &start)
{
    const TraceItem *item = model.index2item(model.index(i, 0));
    const TraceData &d = item->data;
    // A time at or after start was stamped during the replay, because the line's own time was
    // missing or unreadable, so it is shown as "now" and no expectation depends on the clock.
    // Other times are shown in local time. Example: "yesterday,x,y,1" gives "now|x|y|1|-1|-1|0".
    const QString time = start.isValid() && d.time >= start ? QStringLiteral("now")
                                                             : QLocale::c().toString(d.time.toLocalTime(), TimeForm);
    // Colour, source and destination are printed as numbers; the table shows -1 wherever a field
    // is absent or unreadable.
    return QStringList{ time, d.label, d.text, QString::number(d.colour), QString::number(d.source),
                        QString::number(d.destination), QString::number(item->childCount()) }
        .join(QLatin1Char('|'));
}

QStringList rowsOf(const TraceModel &model, const QDateTime &start)
{
    QStringList out;
    for (int i = 0; i < model.rowCount(); ++i)
        out << rowText(model, i, start);
    return out;
}

// A " Raw" dump row's text for up to 16 bytes at an offset, as a channel
// writes it.
QString dumpText(int offset, const QByteArray &bytes)
{
    // Hex pairs are joined by one space, with two spaces before the ninth byte; 16 bytes fill
    // exactly 48 characters, so shorter rows are padded to that width. Then come two spaces and a
    // column where bytes outside 0x20..0x7E, including those above 0x7F, which are negative as
    // char, show as '.'. Example: offset 16 with the single byte 93 gives "0010: 93", then
    // padding, two spaces and ".".
    QString hex;
    QString chars;
    for (int i = 0; i < bytes.size(); ++i) {
        hex += QString::asprintf(i == 0 ? "%02X" : i == 8 ? "  %02X" : " %02X", uchar(bytes.at(i)));
        const char c = bytes.at(i);
        chars += c >= 0x20 && c <= 0x7E ? QChar(c) : QChar('.');
    }
    return QString::asprintf("%04X: ", offset) + hex.leftJustified(48, QLatin1Char(' ')) + "  " + chars;
}

QString rawLine(const QString &label, const QDateTime &time, int offset, const QByteArray &bytes)
{
    // The row is laid out as ISO time with milliseconds, quoted label, quoted dump, colour 3 and
    // two empty address fields.
    return time.toString(Qt::ISODateWithMs) + ",\"" + label + "\",\"" + dumpText(offset, bytes) + "\",3,,\n";
}

struct Frame
{
    int channel;
    QDateTime time;
    QByteArray data;
};

class Replayer
{
public:
    Replayer()
    {
        // The definitions tree is only used to build the lookup table and is freed when the
        // constructor returns.
        std::unique_ptr<MTD16::Item> root(Sim::definitions());
        lut.reset(new MTD16::TagDataLut(root.get()));
        // The model and the replayer share one table; because lut is declared before model and
        // replay, it is destroyed after both of them.
        model.setLookupTable(lut.get());
        replay.reset(new LogReplay(&model, lut.get()));
        // The sink captures this and appends each delivered frame with its channel and start time,
        // in delivery order.
        replay->setFrameSink([this](int channel, const QDateTime &time, const QByteArray &data) {
            frames.append(Frame{ channel, time, data });
        });
    }

    qint64 run(const QByteArray &file, LogReplay::Mode mode)
    {
        QBuffer buffer;
        buffer.setData(file);
        // Text mode turns "\r\n" into "\n" while reading, which the carriage-return row relies on.
        buffer.open(QIODevice::ReadOnly | QIODevice::Text);
        // Returns the number of lines read, which readingEnds and longLineInPieces compare
        // against.
        return replay->replay(&buffer, mode);
    }

    std::unique_ptr<MTD16::TagDataLut> lut;
    TraceModel model;
    std::unique_ptr<LogReplay> replay;
    QList<Frame> frames;
};

} // namespace

class TestLogReplay : public QObject
{
    Q_OBJECT

private slots:
    void init() { ChannelRig::firstStartToggles(); }
    void plainLines_data();
    void plainLines();
    void readingEnds_data();
    void readingEnds();
    void longLineInPieces();
    void hexFrames_data();
    void hexFrames();
    void hexRunWithoutEnd();
    void loggedTrafficComesBack();
};

void TestLogReplay::plainLines_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("one field") << QByteArray("just text\n") << QStringList{ "now||just text|-1|-1|-1|0" };
    // Commas inside quotes stay in the text, and doubled quotes become one quote. Source and
    // destination survive only when the text parses as a message: "Msg=(...)" keeps 3 and 5, while
    // the six-field row and "Gone=(...)" get -1. A time without milliseconds, or with unreadable
    // ones, reads as .000. An unreadable first field is still taken as the time, so
    // "yesterday,x,y,1" gives label x. A decoded message row shows its child count, and
    // "Msg=(Count=1) Status" becomes two rows. A logged backslash-n stays as written, and blank
    // lines add nothing.
    QTest::newRow("two fields") << QByteArray("lab,\"a,b\"\n") << QStringList{ "now|lab|a,b|-1|-1|-1|0" };
    QTest::newRow("six fields")
        << QByteArray("2024-03-05T10:20:30.005,\"1 Con\",\"say \"\"hi\"\", then, go\",0,3,4\n")
        << QStringList{ "2024-03-05T10:20:30.005|1 Con|say \"hi\", then, go|0|-1|-1|0" };
    QTest::newRow("no colour, no addresses")
        << QByteArray("2024-03-05T10:20:30.400,\"2 Con\",\"Connected\",,,\n")
        << QStringList{ "2024-03-05T10:20:30.400|2 Con|Connected|-1|-1|-1|0" };
    QTest::newRow("19-character time") << QByteArray("2024-03-05T10:20:30,x,y\n")
                                       << QStringList{ "2024-03-05T10:20:30.000|x|y|-1|-1|-1|0" };
    QTest::newRow("milliseconds not a number") << QByteArray("2024-03-05T10:20:30.a1b,x,y\n")
                                               << QStringList{ "2024-03-05T10:20:30.000|x|y|-1|-1|-1|0" };
    QTest::newRow("no dot before the milliseconds") << QByteArray("2024-03-05T10:20:30,123,x,y\n")
                                                    << QStringList{ "2024-03-05T10:20:30.000|123|x|-1|-1|-1|0" };
    QTest::newRow("unreadable time") << QByteArray("yesterday,x,y,1\n") << QStringList{ "now|x|y|1|-1|-1|0" };
    QTest::newRow("numbers that are none") << QByteArray("2024-03-05T10:20:30.400,x,y,red,-2,9x\n")
                                           << QStringList{ "2024-03-05T10:20:30.400|x|y|-1|-1|-1|0" };
    QTest::newRow("a message comes back decoded")
        << QByteArray("2024-03-05T10:20:30.400,\"1 Msg\",\"Msg=(Count=1 Items=(Count=2 Flag=true))\",7,3,5\n")
        << QStringList{ "2024-03-05T10:20:30.400|1 Msg|Msg=(Count=1 Items=(Count=2 Flag=true))|7|3|5|2" };
    QTest::newRow("two messages in one text")
        << QByteArray("2024-03-05T10:20:30.400,\"1 Msg\",\"Msg=(Count=1) Status\",7,,\n")
        << QStringList{ "2024-03-05T10:20:30.400|1 Msg|Msg=(Count=1)|7|-1|-1|1",
                        "2024-03-05T10:20:30.400|1 Msg|Status|7|-1|-1|0" };
    QTest::newRow("a text that no longer parses")
        << QByteArray("2024-03-05T10:20:30.400,\"1 Gone\",\"Gone=(Count=1)\",7,3,5\n")
        << QStringList{ "2024-03-05T10:20:30.400|1 Gone|Gone=(Count=1)|7|-1|-1|0" };
    QTest::newRow("a logged line break is one row")
        << QByteArray("2024-03-05T10:20:30.400,\"1 Con\",\"first\\nsecond\",,,\n")
        << QStringList{ "2024-03-05T10:20:30.400|1 Con|first\\nsecond|-1|-1|-1|0" };
    QTest::newRow("carriage returns and blank lines")
        << QByteArray("\r\n2024-03-05T10:20:30.400,x,y,1,2,3\r\n\n,\n")
        << QStringList{ "2024-03-05T10:20:30.400|x|y|1|-1|-1|0", "now|||-1|-1|-1|0" };
    QTest::newRow("empty file") << QByteArray() << QStringList();
}

void TestLogReplay::plainLines()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, rows);
    Replayer r;
    // The one-second margin puts start before the run, so only times stamped during replay reach
    // it, while the fixed past times stay below it.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-1);
    r.run(file, LogReplay::Plain);
    QCOMPARE(rowsOf(r.model, start), rows);
    // A plain replay leaves the model's replay time unset.
    QVERIFY(!r.model.replayTime().isValid());
}

// The file ends at its end or at a line that begins with a NUL byte; a
// line is taken up to its first NUL byte.
void TestLogReplay::readingEnds_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<qint64>("lines");

    QTest::newRow("no line feed at the end") << QByteArray("a\nb") << QStringList{ "a", "b" } << qint64(2);
    // Reading stops at the line that begins with NUL, so c is never read and only one line is
    // counted.
    QTest::newRow("line starting with NUL") << QByteArray("a\n\0b\nc\n", 7) << QStringList{ "a" } << qint64(1);
    QTest::newRow("NUL inside a line") << QByteArray("a\0x\nc\n", 6) << QStringList{ "a", "c" } << qint64(2);
    // Each invalid byte decodes to one U+FFFD, giving two replacement characters.
    QTest::newRow("broken UTF-8") << QByteArray("\xff\xfe\n") << QStringList{ QString(2, QChar(0xFFFD)) }
                                  << qint64(1);
}

void TestLogReplay::readingEnds()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, texts);
    QFETCH(qint64, lines);
    Replayer r;
    QCOMPARE(r.run(file, LogReplay::Plain), lines);
    QStringList got;
    for (int i = 0; i < r.model.rowCount(); ++i)
        got << r.model.index2item(r.model.index(i, 0))->data.text;
    QCOMPARE(got, texts);
}

void TestLogReplay::longLineInPieces()
{
    Replayer r;
    // A line MaxLineBytes+100 long arrives as two rows whose texts add up to its full length, so
    // nothing is lost; it counts as two lines, and "b" is the third.
    QByteArray file(LogReplay::MaxLineBytes + 100, 'a');
    file += "\nb\n";
    QCOMPARE(r.run(file, LogReplay::Plain), qint64(3));
    QCOMPARE(r.model.rowCount(), 3);
    int total = 0;
    for (int i = 0; i < 2; ++i)
        total += r.model.index2item(r.model.index(i, 0))->data.text.size();
    QCOMPARE(total, LogReplay::MaxLineBytes + 100);
    QCOMPARE(r.model.index2item(r.model.index(2, 0))->data.text, QStringLiteral("b"));
}

void TestLogReplay::hexFrames_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("frames");   // "channel|time|hex"
    QTest::addColumn<QStringList>("rows");

    const QDateTime t1 = Then;
    const QDateTime t2 = Then.addMSecs(250);
    const QString s1 = t1.toString(Qt::ISODateWithMs);
    const QString s2 = t2.toString(Qt::ISODateWithMs);
    const QByteArray a = QByteArray::fromHex("91000102");
    // b ends the first frame and starts the next one mid-row. That next frame keeps the time the
    // gathering began with, s1, not t2 of the row where it began, and is closed by c in the
    // following row.
    const QByteArray b = QByteArray::fromHex("0393" "9100");
    const QByteArray c = QByteArray::fromHex("0593");

    QTest::newRow("one frame on one row")
        << rawLine("1 Raw", t1, 0, QByteArray::fromHex("9100010293")).toUtf8()
        << QStringList{ "1|" + s1 + "|9100010293" } << QStringList();
    QTest::newRow("split across rows, the next frame keeps the time")
        << (rawLine("1 Raw", t1, 0, a) + rawLine("1 Raw", t2, 0, b) + rawLine("1 Raw", t2.addSecs(1), 0, c))
               .toUtf8()
        << QStringList{ "1|" + s1 + "|910001020393", "1|" + s1 + "|91000593" } << QStringList();
    QTest::newRow("bytes after the last end byte are dropped")
        << rawLine("2 Raw", t1, 0, QByteArray::fromHex("9193" "0102")).toUtf8()
        << QStringList{ "2|" + s1 + "|9193" } << QStringList();
    QTest::newRow("channels gather apart")
        << (rawLine("1 Raw", t1, 0, a) + rawLine("2 Raw", t2, 0, QByteArray::fromHex("9293"))
            + rawLine("1 Raw", t2, 0, c)).toUtf8()
        << QStringList{ "2|" + s2 + "|9293", "1|" + s1 + "|910001020593" } << QStringList();
    QTest::newRow("a full row and the printable column")
        << rawLine("1 Raw", t1, 0, QByteArray::fromHex("91393339333933393339333933393339")).toUtf8()
               + rawLine("1 Raw", t1, 16, QByteArray::fromHex("93")).toUtf8()
        << QStringList{ "1|" + s1 + "|9139333933393339333933393339333993" } << QStringList();
    // Channel 3, the label "1 Hex", "x1 Raw", lower-case "raw", message and error rows, a row with
    // no dump field and a line whose fields are out of place all give no frame and no model row.
    QTest::newRow("other labels and channels are skipped")
        << (rawLine("3 Raw", t1, 0, QByteArray::fromHex("9193")) + rawLine("1 Hex", t1, 0, QByteArray::fromHex("9193"))
            + rawLine("x1 Raw", t1, 0, QByteArray::fromHex("9193")) + rawLine("1 raw", t1, 0, QByteArray::fromHex("9193"))
            + s1 + ",\"1 Msg\",\"Msg=(Count=1)\",7,,\n" + s1 + ",\"1 Err\",\"Empty data\",2,,\n"
            + s1 + ",\"1 Raw\"\n" + "1 Raw,0000: 91 93\n").toUtf8()
        << QStringList() << QStringList();
    QTest::newRow("rows without the offset prefix add nothing")
        << (s1 + ",\"1 Raw\",\"0000:91 93\",3,,\n" + s1 + ",\"1 Raw\",\"000: 91 93\",3,,\n" + s1
            + ",\"1 Raw\",\"0000: 9\",3,,\n").toUtf8()
        << QStringList() << QStringList();
    QTest::newRow("reading a row stops at a pair that is not hexadecimal")
        << (s1 + ",\"1 Raw\",\"0000: 91 0x 93\",3,,\n" + s1 + ",\"1 Raw\",\"0000: 93\",3,,\n").toUtf8()
        << QStringList{ "1|" + s1 + "|9193" } << QStringList();
    // Connection rows still become model rows in HexDump mode, including a row with only four
    // fields.
    QTest::newRow("connection rows come back")
        << (s1 + ",\"1 Con\",\"Connected to a, b\",,,\n" + s2 + ",\"2 Con\",\"Closed\",2\n").toUtf8()
        << QStringList()
        << QStringList{ s1 + "|1 Con|Connected to a, b|-1|-1|-1|0", s2 + "|2 Con|Closed|2|-1|-1|0" };
}

void TestLogReplay::hexFrames()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, frames);
    QFETCH(QStringList, rows);
    Replayer r;
    r.run(file, LogReplay::HexDump);
    QStringList got;
    for (const Frame &f : qAsConst(r.frames))
        got << QString::number(f.channel) + '|' + QLocale::c().toString(f.time, TimeForm) + '|'
                   + QString::fromLatin1(f.data.toHex());
    QCOMPARE(got, frames);
    QCOMPARE(rowsOf(r.model, QDateTime::currentDateTime().addSecs(-1)), rows);
    // After each run neither channel holds leftover bytes, including bytes that came after the
    // last end byte.
    QVERIFY(r.replay->pending(1).isEmpty() && r.replay->pending(2).isEmpty());
}

// A capture without end byte stops growing at the bound; the run is dropped
// up to the next end byte, and the frame after it comes through whole.
void TestLogReplay::hexRunWithoutEnd()
{
    const int limit = 4096;
    Replayer r;
    r.replay->setFrameLimit(limit);
    const QByteArray sixteen = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");
    // 260 rows of 16 bytes give 4160 bytes with no end byte, more than the bound; the modulo keeps
    // offsets within four hex digits.
    const int rows = limit / 16 + 4;
    int largest = 0;
    for (int i = 0; i < rows; ++i) {
        r.replay->hexLine(rawLine("1 Raw", Then, i * 16 % 0x10000, sixteen));
        largest = qMax(largest, r.replay->pending(1).size());
    }
    QCOMPARE(largest, limit);
    QVERIFY(r.frames.isEmpty());
    // The end byte here closes the over-long run, which is dropped without a frame; 91 02 then
    // start a new pending run.
    r.replay->hexLine(rawLine("1 Raw", Then, 0, QByteArray::fromHex("0193" "9102")));
    QVERIFY(r.frames.isEmpty());
    // This row's end byte completes 91 02 93 as the first frame delivered.
    r.replay->hexLine(rawLine("1 Raw", Then.addSecs(1), 0, QByteArray::fromHex("93")));
    QCOMPARE(r.frames.size(), 1);
    QCOMPARE(r.frames.at(0).data, QByteArray::fromHex("910293"));
    // finish leaves nothing pending on channel 1.
    r.replay->finish();
    QVERIFY(r.replay->pending(1).isEmpty());

    // A frame that just fills the bound comes through whole.
    QByteArray whole = QByteArray(limit - 1, '\x01') + '\x93';
    for (int offset = 0; offset < limit; offset += 16)
        r.replay->hexLine(rawLine("2 Raw", Then, offset, whole.mid(offset, 16)));
    QCOMPARE(r.frames.size(), 2);
    QCOMPARE(r.frames.at(1).data, whole);
}

// Rows of every kind that channels trace, logged as the window logs them
// and replayed into an empty trace: the same rows come back, message rows
// with their elements.
void TestLogReplay::loggedTrafficComesBack()
{
    ChannelRig rig;
    rig.clear();
    ChannelRig::set(MainWindow::TraceRaw, true);
    ChannelRig::set(MainWindow::TraceMessage, true);
    // The counted item's name holds quotes and a comma, so the log's quoting must survive the
    // round trip; "Nothing=1" adds a row that is not a message.
    rig.one.connection()->fakeReceive(Sim::stream({ Sim::counted(3, "a \"quoted\", name"), Sim::withList() }));
    rig.two.sendMessage(QStringLiteral("Msg=(Count=9)"));
    rig.two.sendMessage(QStringLiteral("Nothing=1"));
    QVERIFY(rig.logLines.size() >= 6);

    Replayer r;
    // Each logged line already ends with its line break, so the lines are joined with nothing
    // between them.
    r.run(rig.logLines.join(QString()).toUtf8(), LogReplay::Plain);
    // An invalid start makes rowText print every time as written, never "now", so the replayed
    // times must match the original rows exactly.
    const QDateTime never;
    QStringList expected = rowsOf(rig.model, never);
    QCOMPARE(rowsOf(r.model, never), expected);
}

QTEST_MAIN(TestLogReplay)
#include "tst_log_replay.moc"
