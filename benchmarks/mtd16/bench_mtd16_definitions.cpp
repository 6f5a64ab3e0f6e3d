// Times reading and writing of generated definition files with 5,000 to
// 40,000 tags, each with enumerations or bits, and prints how the time grows
// with the size (linear growth gives a factor of about 2 per doubling).
#include "definition_tree.h"
#include "mtd16-parser.h"
#include "mtd16-writer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <malloc.h>
#include <memory>

using namespace MTD16;

namespace {

struct Figures
{
    double writeMs = 0; // processor time
    double readMs = 0;
    double writeWallMs = 0;
    double readWallMs = 0;
    qint64 bytes = 0;
};

// Processor time of this process: other work on the machine disturbs it
// less than the wall clock.
double cpuMs()
{
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Best of `rounds` runs, so a busy machine disturbs the figures less.
bool measure(int tags, const QString &path, int rounds, Figures *out)
{
    std::unique_ptr<Item> tree = BenchTree::makeTree(tags, true);
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        WriterXml writer;
        timer.start();
        double cpu = cpuMs();
        if (!writer.write(tree.get(), path)) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.formatError()));
            return false;
        }
        const double writeMs = cpuMs() - cpu;
        const double writeWallMs = timer.nsecsElapsed() / 1e6;

        std::unique_ptr<Parser> parser(new Parser);
        timer.restart();
        cpu = cpuMs();
        if (!parser->parse(path)) {
            std::fprintf(stderr, "%s\n", qPrintable(parser->formatError()));
            return false;
        }
        const double readMs = cpuMs() - cpu;
        const double readWallMs = timer.nsecsElapsed() / 1e6;
        // Every tag read back, and no code twice (the reader warns of each).
        if (parser->root->children.size() != tree->children.size() || !parser->warnings.isEmpty()) {
            std::fprintf(stderr, "read back %d entries of %d, %d warnings\n", int(parser->root->children.size()),
                         int(tree->children.size()), int(parser->warnings.count(QLatin1Char('\n'))));
            return false;
        }
        if (r == 0 || writeMs < out->writeMs) {
            out->writeMs = writeMs;
            out->writeWallMs = writeWallMs;
        }
        if (r == 0 || readMs < out->readMs) {
            out->readMs = readMs;
            out->readWallMs = readWallMs;
        }
    }
    out->bytes = QFileInfo(path).size();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString path = dir.filePath(QStringLiteral("bench.mtdef"));
    // Freed memory stays with the process and one untimed pass at the
    // largest size grows the heap first: otherwise the first size that needs
    // more memory pays the system's page faults, and the figures show the
    // heap's history rather than the growth of reading and writing.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    Figures warmUp;
    if (!measure(40000, path, 1, &warmUp))
        return 1;
    std::printf("%8s %10s %10s %10s %10s %10s %8s %8s\n", "tags", "bytes", "write cpu", "read cpu",
                "write wall", "read wall", "w ratio", "r ratio");
    Figures previous;
    for (int tags : { 5000, 10000, 20000, 40000 }) {
        Figures f;
        if (!measure(tags, path, rounds, &f))
            return 1;
        std::printf("%8d %10lld %10.1f %10.1f %10.1f %10.1f", tags, f.bytes, f.writeMs, f.readMs, f.writeWallMs,
                    f.readWallMs);
        if (previous.bytes)
            std::printf(" %8.2f %8.2f\n", f.writeMs / previous.writeMs, f.readMs / previous.readMs);
        else
            std::printf(" %8s %8s\n", "-", "-");
        previous = f;
    }
    std::printf("Times in ms, best of %d runs; ratios of processor time against the size before "
                "(double the tags); linear growth is 2.0.\n", rounds);
    return 0;
}
