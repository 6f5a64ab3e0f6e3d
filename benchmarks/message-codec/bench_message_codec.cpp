// Throughput of the message codec: one million small messages collected
// from a byte stream, written as text with names, and parsed back. Prints
// the messages per second of each stage and the ratio of parsing against
// its peer, the way out (collect and write) measured in the same run.
// Times are the CPU time of the thread, the best of several rounds.

#include "codec-fixture.h"
#include "cpu_timer.h"
#include "mtd16-lut.h"
#include "mtd16-message-parser.h"
#include "mtd16-message-writer.h"
#include "mtd16-message.h"

#include <QStringList>
#include <QVector>

#include <cstdio>
#include <cstdlib>
#include <memory>

using MTD16::Message;

namespace {

const int Count = 1000000;
const int BlockSize = 4096;
const int Rounds = 3;

QByteArray makeStream()
{
    QByteArray stream;
    for (int i = 0; i < Count; ++i) {
        Message m;
        m.beginMessage(0xF001);
        m.appendInt(0x1005, i);
        m.appendBool(0x2003, i & 1);
        m.appendInt(0x1006, 2 + (i & 1));
        m.appendString(0x3001, QStringLiteral("abc"));
        m.endMessage();
        stream += m.bytes();
    }
    return stream;
}

struct Times
{
    double collect = 0, write = 0, parse = 0; // milliseconds
};

// One pass over the stream, batch by batch, as a receiver meets it; each
// stage's time is summed over all batches. False when a message is lost or
// does not read back unchanged.
bool pass(const QByteArray &stream, const MTD16::TagDataLut &lut, Times *times, QString *example)
{
    const int Batch = 10000;
    const MTD16::MessageWriter writer(&lut, Message::TypePrefixes);
    MTD16::MessageParser parser(&lut);
    MTD16::MessageCollector collector;
    CpuTimer timer;
    int collected = 0, same = 0;
    int pos = 0;
    QVector<Message> messages;
    QStringList texts;
    while (pos < stream.size() || collector.hasMessage()) {
        messages.clear();
        texts.clear();
        timer.start();
        while (messages.size() < Batch && (pos < stream.size() || collector.hasMessage())) {
            if (!collector.hasMessage()) {
                const int n = qMin(BlockSize, stream.size() - pos);
                collector.append(stream.constData() + pos, unsigned(n));
                pos += n;
            }
            for (Message m = collector.nextMessage(); !m.isEmpty(); m = collector.nextMessage())
                messages.append(m);
        }
        times->collect += timer.ms();
        collected += messages.size();

        timer.start();
        for (const Message &m : messages)
            texts.append(writer.toText(m));
        times->write += timer.ms();
        if (example->isEmpty())
            *example = texts.first();

        timer.start();
        for (int i = 0; i < texts.size(); ++i) {
            if (parser.parse(texts.at(i)) == messages.at(i))
                ++same;
        }
        times->parse += timer.ms();
    }
    if (collected != Count || same != Count) {
        std::printf("FAILED: %d messages collected, %d read back unchanged\n", collected, same);
        return false;
    }
    return true;
}

double rate(double ms)
{
    return ms > 0 ? Count / (ms / 1e3) : 0.0;
}

void report(const char *stage, double ms)
{
    std::printf("%-28s %9d messages %8.3f s %12.0f messages/s\n", stage, Count, ms / 1e3, rate(ms));
}

} // namespace

int main()
{
    std::unique_ptr<MTD16::Item> root(CodecFixture::makeDefinitions());
    const MTD16::TagDataLut lut(root.get());
    const QByteArray stream = makeStream();
    std::printf("stream: %d bytes in blocks of %d, best of %d rounds\n", stream.size(), BlockSize, Rounds);

    Times best;
    QString example;
    for (int r = 0; r < Rounds; ++r) {
        Times t;
        if (!pass(stream, lut, &t, &example))
            return EXIT_FAILURE;
        if (r == 0 || t.collect < best.collect)
            best.collect = t.collect;
        if (r == 0 || t.write < best.write)
            best.write = t.write;
        if (r == 0 || t.parse < best.parse)
            best.parse = t.parse;
    }
    report("collect from stream", best.collect);
    report("name and write as text", best.write);
    report("collect + write", best.collect + best.write);
    report("parse text back", best.parse);
    std::printf("example: %s\n", example.toUtf8().constData());
    // The row: parsing against the way out, in messages per second.
    const double ratio = rate(best.parse) / rate(best.collect + best.write);
    std::printf("ratio parse / (collect + write): %.2f; parse at %.2f M messages/s (target at least 2)\n", ratio,
                rate(best.parse) / 1e6);
    return EXIT_SUCCESS;
}
