// Times reading and writing of generated definition files with 5,000 to
// 40,000 tags, each with enumerations or bits, and prints how the time grows
// with the size (linear growth gives a factor of about 2 per doubling). Then
// times what kzmkmtd does with one tag of 10,000 and of 200,000 enumeration
// values or bits, and prints the time per value at both sizes.
#include "definition_tree.h"
#include "mtd16-cheader.h"
#include "mtd16-cppenum.h"
#include "mtd16-cpplut.h"
#include "mtd16-csharp.h"
#include "mtd16-lua.h"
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

template <class W>
qint64 encodedSize(const Item *root)
{
    W writer;
    return writer.encode(root).size();
}

// kzmkmtd's work on a file of one tag with a list of `entries`: read it and
// make the five outputs. Processor time in ms; false when the file does not
// read back whole or an output is empty.
bool compileOnce(const QString &path, int entries, double *ms)
{
    const double start = cpuMs();
    Parser parser;
    if (!parser.parse(path)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.formatError()));
        return false;
    }
    const Item *root = parser.root.get();
    const qint64 sizes[] = { encodedSize<WriterHeader>(root), encodedSize<WriterLua>(root),
                             encodedSize<WriterCpp>(root), encodedSize<WriterCppLut>(root),
                             encodedSize<WriterCs>(root) };
    *ms = cpuMs() - start;
    const Item *list = root->child(0) ? root->child(0)->child(0) : nullptr;
    if (!list || list->children.size() != entries || !parser.warnings.isEmpty()) {
        std::fprintf(stderr, "read back %d entries of %d\n", list ? int(list->children.size()) : 0, entries);
        return false;
    }
    for (const qint64 size : sizes) {
        if (size <= 0) {
            std::fprintf(stderr, "an output is empty\n");
            return false;
        }
    }
    return true;
}

// Time per value of compileOnce at 10,000 and 200,000 values: the best of
// `rounds` runs of each, the two sizes taken in turn.
bool measureList(ItemType listType, const QString &dir, int rounds, double perValueUs[2])
{
    static const int counts[2] = { 10000, 200000 };
    QString paths[2];
    for (int size = 0; size < 2; ++size) {
        paths[size] = dir + QStringLiteral("/list%1.mtdef").arg(counts[size]);
        WriterXml writer;
        if (!writer.write(BenchTree::makeListTree(counts[size], listType).get(), paths[size])) {
            std::fprintf(stderr, "%s\n", qPrintable(writer.formatError()));
            return false;
        }
    }
    for (int r = 0; r < rounds; ++r) {
        for (int size = 0; size < 2; ++size) {
            double ms = 0;
            if (!compileOnce(paths[size], counts[size], &ms))
                return false;
            const double us = ms * 1e3 / counts[size];
            if (r == 0 || us < perValueUs[size])
                perValueUs[size] = us;
        }
    }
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

    std::printf("\nOne tag with a long list, read and made into the five outputs as kzmkmtd does:\n");
    std::printf("%-6s %16s %17s %7s\n", "list", "us/value @10000", "us/value @200000", "ratio");
    const struct
    {
        const char *name;
        ItemType type;
    } lists[] = { { "enums", Enums }, { "bits", Bits } };
    for (const auto &list : lists) {
        double perValueUs[2] = { 0, 0 };
        if (!measureList(list.type, dir.path(), rounds, perValueUs))
            return 1;
        std::printf("%-6s %16.2f %17.2f %7.2f\n", list.name, perValueUs[0], perValueUs[1],
                    perValueUs[1] / perValueUs[0]);
    }
    std::printf("Processor time per value, best of %d runs; the ratio is the time per value at 200,000 "
                "against 10,000 (1.0 is linear growth; the target is at most 2).\n", rounds);
    return 0;
}
