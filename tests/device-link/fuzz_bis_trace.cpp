// Arbitrary bytes through the passive bus trace, in chunks the first byte
// chooses: every frame type and payload decoder, the hold-back and the
// verdicts. The trace must stay bounded, hand on only what it collected,
// and write the same lines and blocks as when it gets all bytes at once.

#include "bis-fixture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using BiSFixture::TraceLines;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > 300000)
        return 0;
    const unsigned chunk = data[0] ? data[0] : 256u;
    BiSTrace trace;
    TraceLines lines(&trace);
    QObject::connect(&trace, &BiSTrace::mtd16, [](int, int, const QByteArray &block) {
        if (block.isEmpty() || block.size() > BiSTrace::MaxCollected)
            std::abort();
    });
    for (size_t at = 1; at < size; at += chunk) {
        const size_t n = size - at < chunk ? size - at : chunk;
        trace.receive(data + at, unsigned(n));
    }
    // An end byte closes whatever frame is open.
    trace.processChar(0x93);
    // Text grows with the input, never faster than a bounded amount a byte.
    qint64 text = 0;
    for (const QString &line : lines.lines)
        text += line.size();
    if (text > qint64(size) * 4096 + 4096)
        std::abort();

    BiSTrace whole;
    TraceLines wholeLines(&whole);
    whole.receive(data + 1, unsigned(size - 1));
    whole.processChar(0x93);
    if (wholeLines.lines != lines.lines || !(wholeLines.blocks == lines.blocks))
        std::abort();
    return 0;
}
