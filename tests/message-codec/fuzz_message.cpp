// Arbitrary bytes as a message and as a byte stream: the iterator with every
// getter to any depth, the text writer and the collector.

#include "fuzz-oracle.h"

#include <cstddef>
#include <cstdint>

using MTD16::Message;

namespace {

int walk(Message::Iterator it, int depth)
{
    int seen = 0;
    for (it.rewind(); !it.atEnd(); ++it, ++seen) {
        bool ok;
        it.tag();
        it.size();
        it.getByteArray(&ok);
        it.getString(&ok);
        it.getDateTime(&ok);
        it.getBool(&ok);
        it.getInt(&ok);
        it.getTime(&ok);
        it.getDate(&ok);
        it.getInt64(&ok);
        it.getBitArray(&ok);
        it.getIPAddress(&ok);
        it.getPoint(&ok);
        const QRect rect = it.getRect(&ok);
        rect.size(); // width and height, as callers use them
        it.getSize(&ok);
        it.getIntList(&ok, 1 + seen % 4);
        it.get(&ok);
        const Message inner = it.getMessage(&ok);
        if (ok && !inner.isValid())
            std::abort(); // a usable element is always a whole message
        const Message::Iterator child = it.getIterator(&ok);
        if (ok && depth < 64)
            seen += walk(child, depth + 1);
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzOracle::pinTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 70000)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const Message message(bytes);
    walk(message.topLevelIterator(), 0);
    walk(message.iterator(), 0);
    message.tag();

    const MTD16::TagDataLut *table = FuzzOracle::lut();
    MTD16::MessageWriter(nullptr, Message::TextOptions()).toText(message);
    MTD16::MessageWriter(table, Message::TypePrefixes | Message::EnumComments | Message::MultiLine)
        .toText(message);
    FuzzOracle::checkRoundTrip(message, nullptr, Message::TextOptions());
    FuzzOracle::checkRoundTrip(message, table, Message::TypePrefixes);

    // The collector hands out every byte once, in order, whatever the blocks.
    MTD16::MessageCollector collector;
    QByteArray out;
    const int block = size ? 1 + data[0] % 17 : 1;
    for (int pos = 0; pos < bytes.size(); pos += block) {
        collector.append(bytes.mid(pos, block));
        for (Message m = collector.nextMessage(); !m.isEmpty(); m = collector.nextMessage())
            out += m.bytes();
    }
    if (out.size() + collector.bufferedSize() != bytes.size() || !bytes.startsWith(out))
        std::abort();
    return 0;
}
