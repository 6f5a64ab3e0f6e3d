#ifndef VZ_LOG_REPLAY_H
#define VZ_LOG_REPLAY_H

#include "style-settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class QIODevice;
class TraceModel;

namespace MTD16 {
class TagDataLut;
}

// One line of a trace log as the replays take it.
struct LogRecord
{
    QDateTime time;          // invalid: the row gets the current time
    QString label;
    QString text;
    StyleColor colour = StyleColor::None;
    int source = -1;
    int destination = -1;
};

// Reads a trace log back into the trace. The plain replay turns each line
// into rows again: message rows where its text parses as messages with the
// definitions loaded now, a text row otherwise. The hex replay takes the
// byte dumps of the " Raw" rows of channels 1 and 2, gathers each channel's
// bytes into bus frames up to the end byte 0x93 and hands every frame to a
// sink (the main window feeds it through that channel's receive path); it
// shows the logged connection rows again and skips everything else.
//
// Lines that cannot be used are never reported: a replay of a file that is
// no log shows its lines as text rows, or nothing at all.
class LogReplay
{
public:
    enum Mode { Plain, HexDump };
    // A line longer than this arrives in pieces, each taken as a line.
    enum { MaxLineBytes = 0x100000 };
    // The bytes one channel may gather for a frame. A run without the end
    // byte stops growing here: it and the bytes up to the next end byte are
    // dropped, as no frame of the bus is that long.
    enum { MaxFrameBytes = 0x100000 };
    // The hex replay lets the window repaint and timers run once per this
    // many lines; user input and device input wait.
    enum { EventInterval = 1000 };

    using FrameSink = std::function<void(int channel, const QDateTime &time, const QByteArray &frame)>;

    LogReplay(TraceModel *model, const MTD16::TagDataLut *lut);

    void setFrameSink(FrameSink sink) { m_sink = std::move(sink); }
    // The gathering bound, lowered by tests.
    void setFrameLimit(int bytes) { m_frameLimit = bytes; }

    // Reads the open file to its end (or to a line that begins with a NUL
    // byte) and replays each line. Returns the number of lines read.
    qint64 replay(QIODevice *file, Mode mode);

    // One line of text, already decoded.
    void plainLine(const QString &line);
    void hexLine(const QString &line);
    // Drops what the channels gathered without an end byte.
    void finish();

    // The bytes that channel 1 or 2 holds for its next frame.
    QByteArray pending(int channel) const;

    // The next line of the file, decoded from UTF-8 up to its first NUL
    // byte; false when reading ends.
    bool readLine(QIODevice *file, QString *line);
    // A logged time: 19 characters of ISO date and time in local time, with
    // the milliseconds after a "." at position 19. Invalid when unreadable.
    static QDateTime readTime(const QString &field);
    // A line's fields by their count: the text alone; label and text; or
    // time, label, text, colour, source and destination as far as present.
    static LogRecord plainRecord(const QStringList &fields);
    // A decimal field that is absent, empty, not a number or negative: -1.
    static int numberField(const QStringList &fields, int i);

private:
    struct Gathering
    {
        QDateTime time;      // of the row that began the pending frame
        QByteArray data;
        bool overflow = false;   // dropping up to the next end byte
    };

    void rawLine(int channel, const QDateTime &time, const QString &text);
    void gather(int channel, char byte);
    void appendText(const LogRecord &record);

    TraceModel *m_model;
    const MTD16::TagDataLut *m_lut;
    FrameSink m_sink;
    int m_frameLimit = MaxFrameBytes;
    Gathering m_dump[2];
    // Room for the longest line, made once per replay rather than per line.
    QByteArray m_lineBuffer;
};

#endif
