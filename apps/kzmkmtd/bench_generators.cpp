// Times the five MTD16 generators over generated definitions of 10,000 and
// 20,000 tags and prints the figures; doubling the tags should at most
// roughly double the time.

#include <QElapsedTimer>
#include <QVector>

#include <cstdio>
#include <memory>

#include "mtd16-cheader.h"
#include "mtd16-cppenum.h"
#include "mtd16-cpplut.h"
#include "mtd16-csharp.h"
#include "mtd16-lua.h"

using namespace MTD16;

namespace {

// Every item built here has its id marked as given, so each generator sees explicit codes.
Item *newItem(ItemType type, const QString &name, quint64 id)
{
    auto *item = new Item;
    item->type = type;
    item->name = name;
    item->id = id;
    item->hasId = true;
    return item;
}

// Tags of every kind, each code once: a tenth request/answer pairs, a
// twentieth messages, the rest plain tags spread over eight types. Every
// third tag has an enumeration, every fifth a bit list.
Item *makeTree(int tagCount)
{
    // A plain tag's code is its type in the top four bits over a running number: k = 9 takes type
    // plainTypes[1] = 2 and number 1, giving 0x2001.
    static const unsigned plainTypes[8] = { 1, 2, 3, 4, 5, 6, 7, 9 };
    // For 10,000 tags: 1,000 pairs give 2,000 codes, 500 messages follow, and the remaining 7,500
    // are plain tags.
    const int pairs = tagCount / 10;
    const int messages = tagCount / 20;
    QVector<quint64> codes;
    for (int p = 0; p < pairs; ++p)
        codes << (0xD000u | unsigned(p)) << (0xE000u | unsigned(p));
    for (int m = 0; m < messages; ++m)
        codes << (0xF000u | unsigned(m));
    // k counts only the plain tags; the loop ends when the codes reach tagCount.
    for (int k = 0; codes.size() < tagCount; ++k)
        codes << ((plainTypes[k % 8] << 12) | unsigned(k / 8));

    auto *root = new Item;
    root->type = Root;
    for (int i = 0; i < tagCount; ++i) {
        Item *tag = newItem(Tag, QStringLiteral("Tag%1").arg(i), codes.at(i));
        // Tags 0, 3, 6 and so on get eight enumeration values, 0 to 7.
        if (i % 3 == 0) {
            auto *enums = new Item;
            enums->type = Enums;
            for (int v = 0; v < 8; ++v)
                enums->appendChild(newItem(Enum, QStringLiteral("Value%1").arg(v), quint64(v)));
            tag->appendChild(enums);
        }
        if (i % 5 == 0) {
            auto *bits = new Item;
            bits->type = Bits;
            // Six bits, at positions 0, 2, 4, 6, 8 and 10.
            for (int b = 0; b < 12; b += 2)
                bits->appendChild(newItem(Bit, QStringLiteral("Bit%1").arg(b), quint64(b)));
            tag->appendChild(bits);
        }
        root->appendChild(tag);
    }
    return root;
}

template <class W>
double timeWriter(const Item *root, qint64 *bytes)
{
    // The best of three runs, in milliseconds.
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        // A new writer for each run, so nothing one run leaves in it helps the next.
        W writer;
        QElapsedTimer timer;
        timer.start();
        const QByteArray out = writer.encode(root);
        // Nanoseconds divided by a million give fractional milliseconds.
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        *bytes = out.size();
        // best starts at zero, so the first run sets it and later runs may only lower it.
        if (run == 0 || ms < best)
            best = ms;
    }
    return best;
}

struct Figures
{
    double ms[5];
    qint64 bytes[5];
};

Figures measure(int tagCount)
{
    // The tree is freed only after all five writers have encoded it.
    std::unique_ptr<Item> root(makeTree(tagCount));
    Figures f;
    // The slots must stay in the order of the names printed in main().
    f.ms[0] = timeWriter<WriterHeader>(root.get(), &f.bytes[0]);
    f.ms[1] = timeWriter<WriterLua>(root.get(), &f.bytes[1]);
    f.ms[2] = timeWriter<WriterCpp>(root.get(), &f.bytes[2]);
    f.ms[3] = timeWriter<WriterCppLut>(root.get(), &f.bytes[3]);
    f.ms[4] = timeWriter<WriterCs>(root.get(), &f.bytes[4]);
    return f;
}

} // namespace

int main()
{
    static const char *const names[5] = { "C header", "Lua", "C++ enums", "C++ lookup", "C#" };
    const Figures small = measure(10000);
    const Figures large = measure(20000);
    double smallTotal = 0;
    double largeTotal = 0;
    std::printf("%-12s %14s %14s %7s %12s\n", "output", "10000 tags ms", "20000 tags ms", "ratio", "bytes@20000");
    for (int i = 0; i < 5; ++i) {
        smallTotal += small.ms[i];
        largeTotal += large.ms[i];
        // The ratio is the 20,000-tag time over the 10,000-tag time; about 2 means the time grows
        // in proportion to the tags.
        std::printf("%-12s %14.2f %14.2f %7.2f %12lld\n", names[i], small.ms[i], large.ms[i],
                    large.ms[i] / small.ms[i], static_cast<long long>(large.bytes[i]));
    }
    // The totals add the best times of the five generators at each size.
    std::printf("%-12s %14.2f %14.2f %7.2f\n", "all five", smallTotal, largeTotal, largeTotal / smallTotal);
    return 0;
}
