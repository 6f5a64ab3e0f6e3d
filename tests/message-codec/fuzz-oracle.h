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

// Text written from a message may not read back (a hidden value, a number
// too large to type); when it does, writing and reading again must settle:
// one more round may still normalise a value (an empty address payload is
// written as 0 and comes back as four zero bytes), the next changes nothing,
// in either layout.
inline void checkRoundTrip(const MTD16::Message &message, const MTD16::TagDataLut *table,
                           MTD16::Message::TextOptions options)
{
    const MTD16::MessageWriter writer(table, options);
    MTD16::MessageParser parser(table);
    const MTD16::Message first = parser.parseNested(writer.toText(message));
    if (first.isEmpty())
        return;
    QString text = writer.toText(first);
    const MTD16::Message second = parser.parseNested(text);
    if (second.isEmpty())
        fail("written text does not read back", text);
    text = writer.toText(second);
    const MTD16::Message third = parser.parseNested(text);
    if (third.isEmpty())
        fail("written text does not read back", text);
    if (third != second)
        fail("text reads back to other bytes", text);

    const MTD16::MessageWriter lines(table, options | MTD16::Message::MultiLine);
    const QString multi = lines.toText(second);
    if (parser.parseNested(multi) != second)
        fail("multi-line text reads back to other bytes", multi);
}

} // namespace FuzzOracle

#endif // FUZZ_ORACLE_H
