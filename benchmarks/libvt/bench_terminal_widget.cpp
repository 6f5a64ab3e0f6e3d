// Throughput of the terminal widget: coloured log lines appended through
// TerminalWidget::input to a shown widget (as the manager's logs are fed),
// with the event loop running between batches. Prints MB/s, the number of
// repaints and the shortest time between two repaints, with jump scroll on
// (the default) and off.
//
// bench_terminal_widget [megabytes]   (default 50; run with QT_QPA_PLATFORM=offscreen)
#include "terminal_frame.h"
#include "terminal_widget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <cstdio>

namespace {

// Counts the frame's paint events and the shortest gap between two.
class PaintCounter : public QObject
{
public:
    // Installs itself as an event filter on the target; the clock starts at construction.
    explicit PaintCounter(QObject *target) { target->installEventFilter(this); clock.start(); }
    int paints = 0;
    // Stays -1 until a second paint has been seen.
    qint64 shortestGapNs = -1;

protected:
    // Returns false, so paint events still reach the frame. A gap is measured only from the second
    // paint on.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            qint64 now = clock.nsecsElapsed();
            if (paints > 0 && (shortestGapNs < 0 || now - last < shortestGapNs))
                shortestGapNs = now - last;
            last = now;
            ++paints;
        }
        return false;
    }

private:
    QElapsedTimer clock;
    qint64 last = 0;
};

// 997 numbered lines, each ending in CR LF. Line i takes colour (i / 3) % 6 and text (i * 7) % 6,
// with a reset after a non-empty colour.
QStringList makeLines()
{
    static const char *const colours[] = { "", "\x1b[33m", "\x1b[31m", "\x1b[32m", "\x1b[1;34m", "\x1b[36m" };
    static const char *const texts[] = {
        "[FWS] DHCP request from 00:1a:2b:3c:4d:5e, offering 192.168.10.42",
        "[FWS] TFTP read of app-demo-1.4.2-firmware.kzf, block 1812 of 2048",
        "[Build] kzlpp src/main.lua -> obj/main.lua",
        "<30>Jan 12 10:22:31 z7-node kernel: eth0: link up, 100 Mbps, full duplex",
        "[Build] Warning: translation file translations/app_de.ts has 3 unfinished entries",
        "[Project] Error: cannot open include/mtd16.lh: no such file",
    };
    QStringList lines;
    for (int i = 0; i < 997; ++i) {
        const char *colour = colours[(i / 3) % 6];
        QString line = QString::asprintf("%06d ", i) + colour + texts[(i * 7) % 6];
        if (*colour)
            line += "\x1b[0m";
        lines << line + "\r\n";
    }
    return lines;
}

// Feeds lines to a fresh shown widget until bytes characters have gone in, and prints throughput
// and repaint figures. Sizes are counted in QString characters, which here are all ASCII.
void run(const QStringList &lines, qint64 bytes, bool jumpScroll)
{
    TerminalWidget widget;
    widget.setJumpScroll(jumpScroll);
    widget.resize(900, 500);
    widget.show();
    QApplication::processEvents();
    // The counter is installed only after the first show and event pass, so the widget's initial
    // paints are not counted.
    PaintCounter counter(widget.frame());

    QElapsedTimer timer;
    timer.start();
    qint64 done = 0, sinceEvents = 0;
    // The index wraps around the list, so any byte count can be reached.
    for (int i = 0; done < bytes; i = (i + 1) % lines.size()) {
        const QString &line = lines.at(i);
        widget.input(line);
        done += line.size();
        sinceEvents += line.size();
        // The event loop runs after every 64 Ki characters, which lets paint events through
        // between batches.
        if (sinceEvents >= 64 * 1024) {
            QApplication::processEvents();
            sinceEvents = 0;
        }
    }
    // A last event pass lets pending repaints fall inside the measured time.
    QApplication::processEvents();
    double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("jump scroll %-3s: %6.1f MB/s (%.2f s, %dx%d), %d repaints, %.1f per second, "
                "shortest gap %.2f ms, pacing interval 10 ms\n",
                jumpScroll ? "on" : "off", done / 1e6 / seconds, seconds, widget.terminalWidth(),
                widget.terminalHeight(), counter.paints, counter.paints / seconds,
                counter.shortestGapNs < 0 ? 0.0 : counter.shortestGapNs / 1e6);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // A non-positive or unparsable size falls back to 50.
    qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 50;
    if (megabytes <= 0)
        megabytes = 50;
    QStringList lines = makeLines();
    std::printf("%lld MB of coloured log lines through TerminalWidget::input (%s platform)\n",
                megabytes, qPrintable(QApplication::platformName()));
    // Jump scroll on runs first, then off, each with its own widget.
    run(lines, megabytes * 1000 * 1000, true);
    run(lines, megabytes * 1000 * 1000, false);
    return 0;
}
