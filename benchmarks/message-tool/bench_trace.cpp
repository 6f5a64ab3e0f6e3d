// A million messages of a fixed mix (flat and nested, 10 to 60 bytes)
// through a channel's receive path in 64 KiB chunks:
//  (1)  into the trace model alone;
//  (2a) into a shown tree view that follows the newest row once per chunk;
//  (2b) the same without following, the current row being the oldest;
//  (2w) into kzmsgui's main window, shown, with Auto scroll on;
//  (3)  single messages into a full trace, one per event-loop turn;
//  (4)  the same with every row expanded, no current row and no following
//       (Expand all with Auto scroll off): the cost of a message, and apart
//       from it that of telling the view of the rows held back meanwhile.
// The reference is the same messages through the codec alone (collector and
// text writer), in the same run. Times are the CPU time of the GUI thread
// (other processes on a shared machine do not count); three rounds of the
// reference and (1), taking turns chunk by chunk, and of each (2) after a
// round of (1); each ratio is printed as the median of its rounds.
// Prints messages per second, the ratios to the reference and to (1), the
// view's cost of a turn in (2), the cost of a turn in (3) and (4), and the
// resident size after 200k, 500k and 1M messages of (1)'s first round.

#include "allocator.h"
#include "channel.h"
#include "cpu_timer.h"
#include "connection-settings.h"
#include "connection.h"
#include "mainwindow.h"
#include "mtd16-lut.h"
#include "mtd16-message-writer.h"
#include "sim-messages.h"
#include "style-settings.h"
#include "trace-model.h"
#include "trace-view-follower.h"
#include "trace-view-model.h"
#include "tree-view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

namespace {

const int Count = 1000000;
const int ChunkSize = 64 * 1024;
// Rounds of each measurement; BENCH_ROUNDS=1 for a profiler run.
int Rounds = 3;

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

struct Stream
{
    QByteArray bytes;
    QList<QByteArray> chunks;
    // Messages complete after each chunk.
    QVector<int> completeAfter;
    QVector<QByteArray> singles;
};

Stream makeStream()
{
    Stream s;
    QVector<int> ends;
    ends.reserve(Count);
    for (int i = 0; i < Count; ++i) {
        const MTD16::Message m = Sim::mixed(i);
        if (i < 4096)
            s.singles << m.bytes();
        s.bytes += m.bytes();
        ends << s.bytes.size();
    }
    int done = 0;
    for (int pos = 0; pos < s.bytes.size(); pos += ChunkSize) {
        s.chunks << s.bytes.mid(pos, ChunkSize);
        const int end = qMin(pos + ChunkSize, s.bytes.size());
        while (done < ends.size() && ends.at(done) <= end)
            ++done;
        s.completeAfter << done;
    }
    return s;
}

// Two channels wired as the main window wires them, on connections that are
// not open: bytes come in through fakeReceive.
struct Rig
{
    explicit Rig(const MTD16::TagDataLut *lut)
    {
        model.setLookupTable(lut);
        model.setStyle(&style);
        ConnectionSettings off;
        off.mode = ConnectionSettings::Disabled;
        for (Channel *c : { &one, &two }) {
            c->connection()->setSettings(off);
            c->setTraceModel(&model);
            c->setLookupTable(lut);
        }
        one.setColors(3, 4, 5, 6, 7, 8);
        two.setColors(9, 10, 11, 12, 13, 14);
        one.setOtherChannel(&two);
        two.setOtherChannel(&one);
    }

    StyleSettings style;
    TraceModel model;
    Channel one{ 1, nullptr };
    Channel two{ 2, nullptr };
};

void line(const char *stage, qint64 ns, int messages, double reference, double base)
{
    const double rate = messages / (double(ns) / 1e9);
    std::printf("%-44s %8.2f s %11.0f msg/s", stage, double(ns) / 1e9, rate);
    if (reference > 0)
        std::printf("  %6.2f x reference", reference / rate);
    if (base > 0)
        std::printf("  %6.2f x (1)", base / rate);
    std::printf("\n");
    std::fflush(stdout);
}

// (2): the chunks into a shown view, following the newest row or keeping the
// oldest current; the event loop runs once after each chunk.
qint64 viewStage(const Stream &s, const MTD16::TagDataLut *lut, bool following)
{
    Rig rig(lut);
    RowTreeView view;
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setUniformRowHeights(true);
    TraceViewFollower follower(&view, &rig.model);
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();
    if (following)
        QObject::connect(&rig.one, &Channel::appended, &follower, &TraceViewFollower::follow);
    CpuTimer timer;
    timer.start();
    for (int i = 0; i < s.chunks.size(); ++i) {
        rig.one.connection()->fakeReceive(s.chunks.at(i));
        if (!following && !view.currentIndex().isValid() && follower.viewModel()->rowCount() > 0)
            view.setCurrentIndex(follower.viewModel()->index(0, 0));
        QApplication::processEvents();
    }
    const qint64 ns = qint64(timer.ms() * 1e6);
    if (!following && view.currentIndex().row() != 0)
        std::printf("  (the current row is not the oldest: row %d)\n", view.currentIndex().row());
    return ns;
}

// (2w): the chunks into channel 1 of a shown main window with Auto scroll
// on and the same definitions, the event loop running once after each chunk.
qint64 windowStage(const Stream &s, MTD16::Item *definitions)
{
    QSettings().clear();
    MainWindow window(QStringList{ QStringLiteral("bench_trace") });
    window.setTags(definitions);
    window.resize(900, 600);
    window.show();
    // Past the delayed start, so that it does not fall into the measurement.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 400)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!MainWindow::global[MainWindow::AutoScroll])
        std::printf("  (Auto scroll is off)\n");
    Connection *connection = window.channel(1)->connection();
    CpuTimer timer;
    timer.start();
    for (const QByteArray &chunk : s.chunks) {
        connection->fakeReceive(chunk);
        QApplication::processEvents();
    }
    return qint64(timer.ms() * 1e6);
}

// A full trace shown in a tree view, one message per event-loop turn: (3)
// following the newest row; (4) with every row expanded, no current row and
// nothing followed, as Expand all with Auto scroll off leaves it.
struct TurnRig
{
    TurnRig(const Stream &s, const MTD16::TagDataLut *lut, bool expanded)
        : rig(lut), follower(&view, &rig.model)
    {
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setUniformRowHeights(true);
        if (!expanded)
            QObject::connect(&rig.one, &Channel::appended, &follower, &TraceViewFollower::follow);
        for (const QByteArray &chunk : s.chunks)
            rig.one.connection()->fakeReceive(chunk);
        view.resize(900, 600);
        view.show();
        QApplication::processEvents();
        if (expanded) {
            view.setCurrentIndex(QModelIndex());
            view.expandAll();
            QApplication::processEvents();
        }
    }

    Rig rig;
    RowTreeView view;
    TraceViewFollower follower;
};

// (3): 2000 turns.
void followStage(const Stream &s, const MTD16::TagDataLut *lut)
{
    TurnRig t(s, lut, false);
    const int turns = 2000;
    qint64 worst = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < turns; ++i) {
        QElapsedTimer turn;
        turn.start();
        t.rig.one.connection()->fakeReceive(s.singles.at(i % s.singles.size()));
        QApplication::processEvents();
        worst = qMax(worst, turn.nsecsElapsed());
    }
    const qint64 ns = timer.nsecsElapsed();
    std::printf("(3) single messages into a full trace: %d turns, %.4f ms a turn on average, %.3f ms at "
                "most; %d top rows\n",
                turns, double(ns) / turns / 1e6, double(worst) / 1e6, t.rig.model.rowCount());
}

// (4): the first message, after which the view's model holds new and
// trimmed rows back; then 2000 messages, one a turn; then five releases of 100 held
// messages each, as the follower makes them now and then.
void expandedStage(const Stream &s, const MTD16::TagDataLut *lut)
{
    TurnRig t(s, lut, true);
    const int shown = t.follower.shownRows();
    int next = 0;
    const auto message = [&] { t.rig.one.connection()->fakeReceive(s.singles.at(next++ % s.singles.size())); };
    // Top rows the view heard of: in a release, not with each message.
    int told = 0;
    QObject::connect(t.follower.viewModel(), &QAbstractItemModel::rowsInserted,
                     [&told](const QModelIndex &parent) { told += parent.isValid() ? 0 : 1; });

    QElapsedTimer timer;
    timer.start();
    message();
    QApplication::processEvents();
    const qint64 firstNs = timer.nsecsElapsed();
    t.follower.release();
    QApplication::processEvents();

    const int turns = 2000;
    int released = 0;
    qint64 worst = 0;
    timer.start();
    for (int i = 0; i < turns; ++i) {
        QElapsedTimer turn;
        turn.start();
        told = 0;
        message();
        QApplication::processEvents();
        worst = qMax(worst, turn.nsecsElapsed());
        released += told > 0 ? 1 : 0;
    }
    const qint64 turnsNs = timer.nsecsElapsed();

    const int releases = 5;
    qint64 releaseNs = 0, worstRelease = 0;
    for (int r = 0; r < releases; ++r) {
        for (int i = 0; i < 100; ++i)
            message();
        QElapsedTimer release;
        release.start();
        t.follower.release();
        QApplication::processEvents();
        releaseNs += release.nsecsElapsed();
        worstRelease = qMax(worstRelease, release.nsecsElapsed());
    }
    const double releaseMs = double(releaseNs) / releases / 1e6;
    const double waitMs = qMin(double(TraceViewFollower::MaxWaitMs), TraceViewFollower::WaitFactor * releaseMs);
    std::printf("(4) single messages into a full trace, all expanded (%d rows shown): the first %.1f ms; then %d "
                "turns, %.4f ms a turn on average, %.3f ms at most (%d told the view); telling the view of 100 "
                "held messages %.1f ms on average, %.1f ms at most, at least %.1f s apart (%.1f %% of the "
                "time)\n",
                shown, double(firstNs) / 1e6, turns, double(turnsNs) / turns / 1e6, double(worst) / 1e6, released,
                releaseMs, double(worstRelease) / 1e6, waitMs / 1000, 100.0 * releaseMs / qMax(waitMs, releaseMs));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    // As kzmsgui does; the reference runs with the same allocator.
    Tools::mergeFreedBlocksAtOnce();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("MorvaneBench"));
    QApplication::setApplicationName(QStringLiteral("bench_trace"));
    std::fill(std::begin(MainWindow::global), std::end(MainWindow::global), false);
    MainWindow::global[MainWindow::AutoScroll] = true;
    MainWindow::global[MainWindow::TraceLut] = true;
    MainWindow::global[MainWindow::LinkChannels] = true;
    if (qEnvironmentVariableIntValue("BENCH_ROUNDS") > 0)
        Rounds = qEnvironmentVariableIntValue("BENCH_ROUNDS");
    // Rows named on the command line ("3 4") run alone, after the reference.
    const QStringList only = QCoreApplication::arguments().mid(1);
    const auto wanted = [&only](const char *row) { return only.isEmpty() || only.contains(QLatin1String(row)); };

    std::unique_ptr<MTD16::Item> root(Sim::definitions());
    const MTD16::TagDataLut lut(root.get());
    const Stream s = makeStream();
    std::printf("%d messages, %d bytes, %d chunks of %d bytes\n", Count, s.bytes.size(), s.chunks.size(),
                ChunkSize);

    // Reference: the codec alone; (1) the model alone. They take turns chunk
    // by chunk, so that both meet the machine alike; the first round notes
    // the resident size on the way.
    struct Pair
    {
        qint64 reference = 0;
        qint64 model = 0;
    };
    const auto pairRound = [&s, &lut](bool withModel, bool first) {
        MTD16::MessageCollector collector;
        const MTD16::MessageWriter writer(&lut, 0);
        qint64 characters = 0;
        const double before = residentMiB();
        std::unique_ptr<Rig> rig(withModel ? new Rig(&lut) : nullptr);
        const int marks[] = { 200000, 500000, 1000000 };
        double sizes[3] = {};
        int mark = 0;
        Pair ns;
        for (int i = 0; i < s.chunks.size(); ++i) {
            CpuTimer timer;
            timer.start();
            collector.append(s.chunks.at(i));
            for (MTD16::Message m = collector.nextMessage(); !m.isEmpty(); m = collector.nextMessage()) {
                MTD16::Message::Iterator it = m.topLevelIterator();
                characters += writer.toText(it).size();
            }
            ns.reference += qint64(timer.ms() * 1e6);
            if (!rig)
                continue;
            timer.start();
            rig->one.connection()->fakeReceive(s.chunks.at(i));
            ns.model += qint64(timer.ms() * 1e6);
            while (first && mark < 3 && s.completeAfter.at(i) >= marks[mark])
                sizes[mark++] = residentMiB();
        }
        if (characters == 0)
            std::printf("no text\n");
        if (rig && first) {
            std::printf("    resident: %.1f MiB before, %.1f MiB at 200k, %.1f MiB at 500k, %.1f MiB at 1M "
                        "(1M / 200k = %.3f, flat when <= 1.1); %d top rows, %lld rows in all\n",
                        before, sizes[0], sizes[1], sizes[2], sizes[0] > 0 ? sizes[2] / sizes[0] : 0.0,
                        rig->model.rowCount(), rig->model.totalRows());
        }
        return ns;
    };
    // The ratios of the rounds: min, median, max.
    const auto ratioLine = [](const char *what, QVector<double> ratios, double target) {
        std::sort(ratios.begin(), ratios.end());
        std::printf("ratio %s: %.2f (min %.2f, max %.2f of %d rounds; target <= %.0f)\n", what,
                    ratios.at(ratios.size() / 2), ratios.first(), ratios.last(), ratios.size(), target);
        std::fflush(stdout);
    };

    qint64 referenceNs = 0;
    qint64 modelNs = 0;
    QVector<double> modelRatios;
    for (int r = 0; r < Rounds; ++r) {
        const Pair ns = pairRound(wanted("1"), r == 0);
        referenceNs = r == 0 ? ns.reference : qMin(referenceNs, ns.reference);
        modelNs = r == 0 ? ns.model : qMin(modelNs, ns.model);
        modelRatios << double(ns.model) / double(ns.reference);
    }
    const double reference = Count / (double(referenceNs) / 1e9);
    line("reference: collector and text writer", referenceNs, Count, 0, 0);
    double base = 0;
    if (wanted("1")) {
        base = Count / (double(modelNs) / 1e9);
        line("(1) model alone", modelNs, Count, reference, 0);
        ratioLine("(1) model alone / reference", modelRatios, 3);
    }

    // (2): each round after a round of (1) alone, the ratio taken per pair;
    // the cost of the view beyond the model's, per turn.
    const auto viewRow = [&](const char *stage, const std::function<qint64()> &round, const char *ratio,
                             double target) {
        qint64 best = 0;
        QVector<double> ratios;
        QVector<double> turnMs;
        for (int r = 0; r < Rounds; ++r) {
            const qint64 alone = pairRound(true, false).model;
            const qint64 ns = round();
            best = r == 0 ? ns : qMin(best, ns);
            ratios << double(ns) / double(alone);
            turnMs << (double(ns) - double(alone)) / 1e6 / s.chunks.size();
        }
        line(stage, best, Count, reference, base);
        std::sort(turnMs.begin(), turnMs.end());
        std::printf("    the view: %.3f ms a turn beyond (1) (median of the rounds)\n", turnMs.at(turnMs.size() / 2));
        ratioLine(ratio, ratios, target);
    };
    if (wanted("2a"))
        viewRow("(2a) shown, following the newest row", [&] { return viewStage(s, &lut, true); },
                "(2a) shown, following / (1) model alone", 2);
    if (wanted("2b"))
        viewRow("(2b) shown, the oldest row current", [&] { return viewStage(s, &lut, false); },
                "(2b) shown, the oldest row current / (1)", 2);
    if (wanted("2w"))
        viewRow("(2w) main window, Auto scroll on", [&] { return windowStage(s, root.get()); },
                "(2w) main window / (1)", 2);
    if (wanted("3"))
        followStage(s, &lut);
    if (wanted("4"))
        expandedStage(s, &lut);
    return 0;
}
