#ifndef FUZZ_ORACLE_H
#define FUZZ_ORACLE_H

// Checks shared by the codec's fuzz targets: text written from a message
// reads back, and reading what was written again changes nothing.

#include "codec-fixture.h"
#include "mtd16-lut.h"
#include "mtd16-message-parser.h"
#include "mtd16-message-writer.h"
#include "mtd16-message.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace FuzzOracle {

inline const MTD16::TagDataLut *lut()
{
    static MTD16::Item *root = CodecFixture::makeDefinitions();
    static const MTD16::TagDataLut table(root);
    return &table;
}

// Dates and times are local: pin the zone so that runs repeat.
inline void pinTimeZone()
{
    setenv("TZ", "UTC", 1);
    tzset();
}

[[noreturn]] inline void fail(const char *what, const QString &text)
{
    std::fprintf(stderr, "oracle: %s\n%s\n", what, text.toUtf8().constData());
    std::abort();
}

// The text of bytes that the parser made must read back to the same bytes,
// in both layouts; text written from arbitrary bytes may not read back (a
// hidden value, a number too large to type), but when it does, its own text
// must be stable.
inline void checkRoundTrip(const MTD16::Message &message, const MTD16::TagDataLut *table,
                           MTD16::Message::TextOptions options)
{
    const MTD16::MessageWriter writer(table, options);
    MTD16::MessageParser parser(table);
    const QString text = writer.toText(message);
    const MTD16::Message first = parser.parseNested(text);
    if (first.isEmpty())
        return;
    const QString again = writer.toText(first);
    const MTD16::Message second = parser.parseNested(again);
    if (second.isEmpty())
        fail("written text does not read back", again);
    if (second != first)
        fail("text reads back to other bytes", again);

    const MTD16::MessageWriter lines(table, options | MTD16::Message::MultiLine);
    const QString multi = lines.toText(first);
    if (parser.parseNested(multi) != first)
        fail("multi-line text reads back to other bytes", multi);
}

} // namespace FuzzOracle

#endif // FUZZ_ORACLE_H
