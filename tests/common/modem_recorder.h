#ifndef VZ_TEST_MODEM_RECORDER_H
#define VZ_TEST_MODEM_RECORDER_H

// Stands in for the modem-control requests of serial ports while it exists
// (pseudo-terminals refuse them): keeps the line states and records every
// change with the time it was made.

#include "serialport-unix.h"

#include <QElapsedTimer>
#include <QVector>

#include <cerrno>
#include <sys/ioctl.h>

class ModemRecorder : public pSerModemControl
{
public:
    struct Change
    {
        qint64 ns;      // since the recorder was made
        int lines;      // TIOCM_* bits after the change
        bool brk;       // break state after the change
        bool isBreak;   // the change switched the break, not a line
    };

    ModemRecorder()
    {
        clock.start();
        pSerModemControl::install(this);
    }
    ~ModemRecorder() override { pSerModemControl::install(nullptr); }

    int getLines(int, int *bits) override
    {
        if (refuse)
            return fail();
        *bits = lines | inputs;
        return 0;
    }
    int setLines(int, int bits) override
    {
        if (refuse)
            return fail();
        lines = bits & (TIOCM_RTS | TIOCM_DTR);
        changes.append({ clock.nsecsElapsed(), lines, brk, false });
        return 0;
    }
    int setBreak(int, bool on) override
    {
        if (refuse)
            return fail();
        brk = on;
        changes.append({ clock.nsecsElapsed(), lines, brk, true });
        return 0;
    }

    // The RTS/DTR sequence recorded, one entry per line change (break changes left out).
    QVector<int> lineSequence() const
    {
        QVector<int> seq;
        for (const Change &c : changes)
            if (!c.isBreak)
                seq.append(c.lines);
        return seq;
    }

    int lines = 0;          // RTS and DTR as the port set them
    int inputs = 0;         // CTS, DSR, RI, CD as the far end drives them
    bool brk = false;
    bool refuse = false;    // answer like a pseudo-terminal
    QVector<Change> changes;
    QElapsedTimer clock;

private:
    static int fail()
    {
        errno = EINVAL;
        return -1;
    }
};

#endif
