// Throughput of the message codec: one million small messages collected
// from a byte stream, written as text with names, and parsed back.
// Prints the time and the messages per second of each stage.

#include "codec-fixture.h"
#include "mtd16-lut.h"
#include "mtd16-message-parser.h"
#include "mtd16-message-writer.h"
#include "mtd16-message.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QVector>

#include <cstdio>
#include <cstdlib>
#include <memory>

using MTD16::Message;

namespace {

const int Count = 1000000;
const int BlockSize = 4096;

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

void report(const char *stage, qint64 nsecs, int count)
{
    const double seconds = double(nsecs) / 1e9;
    std::printf("%-28s %9d messages %8.3f s %12.0f messages/s\n", stage, count, seconds,
                seconds > 0 ? count / seconds : 0.0);
}

} // namespace

int main()
{
    std::unique_ptr<MTD16::Item> root(CodecFixture::makeDefinitions());
    const MTD16::TagDataLut lut(root.get());
    const QByteArray stream = makeStream();
    std::printf("stream: %d bytes in blocks of %d\n", stream.size(), BlockSize);

    // The stages run batch by batch, as a receiver meets them; each stage's
    // time is summed over all batches.
    const int Batch = 10000;
    const MTD16::MessageWriter writer(&lut, Message::TypePrefixes);
    MTD16::MessageParser parser(&lut);
    MTD16::MessageCollector collector;
    QElapsedTimer timer;
    qint64 collectTime = 0, writeTime = 0, parseTime = 0;
    int collected = 0, written = 0, same = 0;
    int pos = 0;
    QString example;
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
        collectTime += timer.nsecsElapsed();
        collected += messages.size();

        timer.start();
        for (const Message &m : messages)
            texts.append(writer.toText(m));
        writeTime += timer.nsecsElapsed();
        written += texts.size();
        if (example.isEmpty())
            example = texts.first();

        timer.start();
        for (int i = 0; i < texts.size(); ++i) {
            if (parser.parse(texts.at(i)) == messages.at(i))
                ++same;
        }
        parseTime += timer.nsecsElapsed();
    }
    report("collect from stream", collectTime, collected);
    report("name and write as text", writeTime, written);
    report("parse text back", parseTime, written);
    std::printf("example: %s\n", example.toUtf8().constData());

    if (collected != Count || same != Count) {
        std::printf("FAILED: %d messages collected, %d read back unchanged\n", collected, same);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
