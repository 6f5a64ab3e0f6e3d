// Arbitrary text through the parser, with a small definition table; what it
// builds must survive the writer and the parser again.

#include "fuzz-oracle.h"

#include <cstddef>
#include <cstdint>

using MTD16::Message;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzOracle::pinTimeZone();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 20000)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const MTD16::TagDataLut *table = FuzzOracle::lut();

    MTD16::MessageParser plain(nullptr);
    plain.parse(text);
    plain.errorLineStart();
    for (const Message &m : plain.parseList(text))
        FuzzOracle::checkRoundTrip(m, nullptr, Message::TextOptions());

    MTD16::MessageParser named(table);
    const QList<Message> list = named.parseList(text);
    if (list.isEmpty()) {
        // An error always points into the text.
        const int start = named.errorStart();
        const int length = named.errorLength();
        if (start < 0 || length < 0 || start + length > text.size() || (length == 0 && !text.isEmpty()))
            std::abort();
        if (named.errorLineStart() == 0 || named.errorColumnEnd() == 0)
            std::abort();
    }
    for (const Message &m : list) {
        if (!m.isValid())
            std::abort();
        FuzzOracle::checkRoundTrip(m, table, Message::TypePrefixes);
        FuzzOracle::checkRoundTrip(m, table, Message::TextOptions());
    }
    return 0;
}
