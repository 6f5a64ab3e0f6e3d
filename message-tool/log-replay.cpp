/*
 * Replays a trace log line by line into the trace model. replay reads one UTF-8 line at a time and
 * passes it to plainLine or hexLine. plainLine turns a line into message rows or one text row.
 * hexLine shows connection rows and sends a channel's dump bytes through rawLine to gather. gather
 * builds the bytes of each channel in m_dump into frames, ending each frame at the end byte and
 * handing it to the sink. finish must run after the last line, because it drops partial frames and
 * the overflow state. replay calls it itself.
 */
#include "log-replay.h"

#include "mtd16-message-parser.h"
#include "numbers.h"
#include "splitcsv.h"
#include "trace-model.h"

#include <QCoreApplication>
#include <QIODevice>

#include <cstring>

namespace {

// The bus frame's end byte.
const char FrameEnd = char(0x93);

// Where the bytes of a dump row stand: "OOOO: " and up to sixteen pairs of
// hexadecimal digits, the last one ending before position 54.
const int FirstByte = 6;
const int LastByte = 54;

int hexDigit(QChar c)
{
    // Any value of 16 or more from Numbers::cton means the character is not a hex digit.
    const int d = Numbers::cton(c.unicode());
    return d < 16 ? d : -1;
}

// 1 or 2 for a " Raw" row of channel 1 or 2; 0 for any other row.
int rawChannel(const QString &label)
{
    // "2 Raw" gives 2; "3 Raw" and "1 Con" give 0.
    if (!label.endsWith(QLatin1String(" Raw")))
        return 0;
    if (label.startsWith(QLatin1Char('1')))
        return 1;
    if (label.startsWith(QLatin1Char('2')))
        return 2;
    return 0;
}

} // namespace

LogReplay::LogReplay(TraceModel *model, const MTD16::TagDataLut *lut)
    : m_model(model), m_lut(lut)
{
}

bool LogReplay::readLine(QIODevice *file, QString *line)
{
    // Qt's readLine stores at most size - 1 bytes plus a terminating NUL, so a line holds up to
    // MaxLineBytes bytes.
    m_lineBuffer.resize(MaxLineBytes + 1);
    const qint64 n = file->readLine(m_lineBuffer.data(), m_lineBuffer.size());
    if (n <= 0) {
        line->clear();
        return false;
    }
    *line = QString::fromUtf8(m_lineBuffer.constData(), int(qstrnlen(m_lineBuffer.constData(), uint(n))));
    return !line->isEmpty();
}

QDateTime LogReplay::readTime(const QString &field)
{
    QDateTime time = QDateTime::fromString(field.left(19), Qt::ISODate);
    if (!time.isValid())
        return QDateTime();
    // The milliseconds are the three characters after the dot. For example ".250" adds 250 ms, and
    // ".000" or text that is not a number adds nothing.
    if (field.size() >= 23 && field.at(19) == QLatin1Char('.')) {
        bool ok = false;
        const int ms = field.mid(20, 3).toInt(&ok);
        if (ok && ms > 0)
            time = time.addMSecs(ms);
    }
    return time;
}

int LogReplay::numberField(const QStringList &fields, int i)
{
    if (i >= fields.size())
        return -1;
    bool ok = false;
    const int value = fields.at(i).toInt(&ok);
    return ok && value >= 0 ? value : -1;
}

LogRecord LogReplay::plainRecord(const QStringList &fields)
{
    LogRecord r;
    switch (fields.size()) {
    case 0:
        break;
    case 1:
        r.text = fields.at(0);
        break;
    case 2:
        r.label = fields.at(0);
        r.text = fields.at(1);
        break;
    default:
        r.time = readTime(fields.at(0));
        r.label = fields.at(1);
        r.text = fields.at(2);
        r.colour = numberField(fields, 3);
        r.source = numberField(fields, 4);
        r.destination = numberField(fields, 5);
        break;
    }
    return r;
}

qint64 LogReplay::replay(QIODevice *file, Mode mode)
{
    qint64 lines = 0;
    QString line;
    while (readLine(file, &line)) {
        ++lines;
        if (mode == HexDump) {
            // Once every EventInterval lines the window gets to repaint, so a long dump keeps the
            // window live; the plain replay never does this.
            if (lines % EventInterval == 0)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents
                                                | QEventLoop::ExcludeSocketNotifiers);
            hexLine(line);
        } else {
            plainLine(line);
        }
    }
    finish();
    // Frees the buffer of about one megabyte between replays.
    m_lineBuffer = QByteArray();
    return lines;
}

// A text row at the line's time; without one the current time.
void LogReplay::appendText(const LogRecord &record)
{
    m_model->setReplayTime(record.time);
    m_model->append(record.label, record.text, record.colour);
    // Resets the time so rows added later outside the replay get the current time.
    m_model->setReplayTime(QDateTime());
}

void LogReplay::plainLine(const QString &line)
{
    const QStringList fields = Tools::splitCSV(line);
    if (fields.isEmpty())
        return;
    const LogRecord r = plainRecord(fields);
    // Each line parses with the definitions that m_lut holds when the line is read.
    MTD16::MessageParser parser(m_lut);
    const QList<MTD16::Message> messages = parser.parseList(r.text);
    if (messages.isEmpty()) {
        appendText(r);
        return;
    }
    for (const MTD16::Message &message : messages)
        m_model->append(r.label, message, r.colour, r.time, r.source, r.destination);
}

void LogReplay::hexLine(const QString &line)
{
    const QStringList fields = Tools::splitCSV(line);
    if (fields.size() < 3)
        return;
    const QString &label = fields.at(1);
    if (label.endsWith(QLatin1String(" Con"))) {
        LogRecord r;
        r.time = readTime(fields.at(0));
        r.label = label;
        r.text = fields.at(2);
        r.colour = numberField(fields, 3);
        appendText(r);
        return;
    }
    // Rows that are neither " Con" nor " Raw" rows of channel 1 or 2 are skipped.
    if (const int channel = rawChannel(label))
        rawLine(channel, readTime(fields.at(0)), fields.at(2));
}

void LogReplay::rawLine(int channel, const QDateTime &time, const QString &text)
{
    Gathering &dump = m_dump[channel - 1];
    // The time is only taken for the first row of a frame, even when that row is then rejected for
    // its format.
    if (dump.data.isEmpty() && !dump.overflow)
        dump.time = time;
    if (text.size() < 8 || text.at(4) != QLatin1Char(':') || text.at(5) != QLatin1Char(' '))
        return;
    int pos = FirstByte;
    // The hex pairs are read from position 6 until the first pair that is not hex. Example: "0000:
    // 93 01" gives the bytes 0x93 and 0x01, and 0x93 ends a frame at once.
    while (pos <= LastByte && pos + 2 <= text.size()) {
        const int high = hexDigit(text.at(pos));
        const int low = hexDigit(text.at(pos + 1));
        if (high < 0 || low < 0)
            break;
        gather(channel, char(high << 4 | low));
        pos += 2;
        while (pos < text.size() && text.at(pos).isSpace())
            ++pos;
    }
}

void LogReplay::gather(int channel, char byte)
{
    Gathering &dump = m_dump[channel - 1];
    // While overflowing, the bytes are dropped; the end byte is dropped too, and the byte after it
    // starts a new frame.
    if (dump.overflow) {
        if (byte == FrameEnd)
            dump.overflow = false;
        return;
    }
    if (dump.data.size() >= m_frameLimit) {
        // No room for this byte: the frame is dropped up to its end byte.
        dump.data.clear();
        // With a limit of 4, a fifth byte 0x05 clears the frame and starts overflowing, but a
        // fifth byte 0x93 drops the frame without starting to overflow.
        dump.overflow = byte != FrameEnd;
        return;
    }
    dump.data.append(byte);
    if (byte != FrameEnd)
        return;
    // The data is taken before the sink runs: the frame's own rows may be
    // added meanwhile, and the next frame starts empty whatever it does.
    const QByteArray frame = dump.data;
    dump.data.clear();
    if (m_sink)
        m_sink(channel, dump.time, frame);
}

void LogReplay::finish()
{
    // This also clears each channel's overflow state and frame time, so the next replay starts
    // clean.
    for (Gathering &dump : m_dump)
        dump = Gathering();
}

QByteArray LogReplay::pending(int channel) const
{
    return channel == 1 || channel == 2 ? m_dump[channel - 1].data : QByteArray();
}
