// Times the five MTD16 generators over generated definitions of 10,000 and
// 20,000 tags and prints the figures; doubling the tags should at most
// roughly double the time.

#include <cstdio>
#include <ctime>
#include <memory>

#include "definition_tree.h"
#include "mtd16-cheader.h"
#include "mtd16-cppenum.h"
#include "mtd16-cpplut.h"
#include "mtd16-csharp.h"
#include "mtd16-lua.h"

using namespace MTD16;

namespace {

// Processor time of this thread in milliseconds: steadier than the clock
// on a machine that other jobs keep busy.
double cpuMilliseconds()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

template <class W>
double timeOnce(const Item *root, qint64 *bytes)
{
    W writer;
    const double start = cpuMilliseconds();
    const QByteArray out = writer.encode(root);
    const double ms = cpuMilliseconds() - start;
    *bytes = out.size();
    return ms;
}

struct Figure
{
    double ms[2] = { 0, 0 };
    qint64 bytes[2] = { 0, 0 };
};

// The best of several runs for each size, the two sizes taken in turn so
// that a busy machine disturbs both alike.
template <class W>
Figure measure(const Item *small, const Item *large)
{
    Figure f;
    for (int run = 0; run < 7; ++run) {
        const Item *trees[2] = { small, large };
        for (int size = 0; size < 2; ++size) {
            const double ms = timeOnce<W>(trees[size], &f.bytes[size]);
            if (run == 0 || ms < f.ms[size])
                f.ms[size] = ms;
        }
    }
    return f;
}

} // namespace

int main()
{
    static const char *const names[5] = { "C header", "Lua", "C++ enums", "C++ lookup", "C#" };
    const std::unique_ptr<Item> small = BenchTree::makeTree(10000, false);
    const std::unique_ptr<Item> large = BenchTree::makeTree(20000, false);
    const Figure figures[5] = {
        measure<WriterHeader>(small.get(), large.get()), measure<WriterLua>(small.get(), large.get()),
        measure<WriterCpp>(small.get(), large.get()), measure<WriterCppLut>(small.get(), large.get()),
        measure<WriterCs>(small.get(), large.get())
    };
    double total[2] = { 0, 0 };
    std::printf("Processor time, best of 7 runs\n");
    std::printf("%-12s %14s %14s %7s %12s\n", "output", "10000 tags ms", "20000 tags ms", "ratio", "bytes@20000");
    for (int i = 0; i < 5; ++i) {
        const Figure &f = figures[i];
        total[0] += f.ms[0];
        total[1] += f.ms[1];
        std::printf("%-12s %14.2f %14.2f %7.2f %12lld\n", names[i], f.ms[0], f.ms[1], f.ms[1] / f.ms[0],
                    static_cast<long long>(f.bytes[1]));
    }
    std::printf("%-12s %14.2f %14.2f %7.2f\n", "all five", total[0], total[1], total[1] / total[0]);
    return 0;
}
