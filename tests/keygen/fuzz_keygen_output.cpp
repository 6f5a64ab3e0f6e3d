// Feeds arbitrary program output to the line splitter, whole and in pieces
// of sizes taken from the input: the lines must not depend on how the output
// was cut, hold no line end, and keep every other byte in order.
#include "keygen_line_splitter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t step = 1 + data[0] % 37;
    const char *text = reinterpret_cast<const char *>(data + 1);
    const qint64 length = qint64(size - 1);

    KeygenLineSplitter whole;
    QStringList expected = whole.feed(text, length);
    expected << whole.takePending();

    KeygenLineSplitter pieces;
    QStringList lines;
    for (qint64 at = 0; at < length; at += qint64(step))
        lines += pieces.feed(text + at, qMin(qint64(step), length - at));
    lines << pieces.takePending();
    if (lines != expected)
        std::abort();

    QString kept;
    for (const QString &line : lines) {
        if (line.contains(QLatin1Char('\r')) || line.contains(QLatin1Char('\n')))
            std::abort();
        kept += line;
    }
    QString others;
    for (qint64 i = 0; i < length; ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            others += QChar(uchar(text[i]));
    }
    if (kept != others)
        std::abort();
    return 0;
}
