// Feeds arbitrary bytes to the definition reader; whatever it accepts must
// write out as a document that reads back and writes out the same again.
#include "mtd16-parser.h"
#include "mtd16-writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

MTD16::Item *readTree(const QByteArray &data, QString *error)
{
    MTD16::Parser p;
    if (!p.parse(data)) {
        *error = p.formatError();
        return nullptr;
    }
    return p.root.release();
}

bool xmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Whether XML can carry the text: a lone surrogate cannot, although
// toUcs4() would turn it into U+FFFD, which can.
bool xmlText(const QString &text)
{
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !xmlChar(c.unicode()))
            return false;
    }
    return true;
}

// Whether some text of the tree cannot be carried by XML at all.
bool hasUnwritableText(const MTD16::Item *item)
{
    if (!xmlText(item->name) || !xmlText(item->comment))
        return true;
    for (const MTD16::Item *child : item->children) {
        if (hasUnwritableText(child))
            return true;
    }
    return false;
}

[[noreturn]] void fail(const char *what, const QString &error, const QByteArray &xml)
{
    std::fprintf(stderr, "%s\n%s\n--- output ---\n%s\n", what, qPrintable(error), xml.constData());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    const QByteArray input(reinterpret_cast<const char *>(data), int(size));
    QString error;
    MTD16::Item *first = readTree(input, &error);
    if (!first)
        return 0;
    (void)first->dumpText(0);
    (void)first->enumCount();
    const QByteArray written = MTD16::WriterXml().encode(first);
    // A lone comment or blank entry has no element to write.
    const bool writesElement = !first->isComment() && !first->isNewline();
    const bool unwritable = hasUnwritableText(first);
    delete first;
    if (written.isEmpty() != unwritable)
        fail("writer refused a writable tree, or wrote an unwritable one", QString(), written);
    if (!writesElement || unwritable)
        return 0;

    MTD16::Item *second = readTree(written, &error);
    if (!second)
        fail("written document does not read back", error, written);
    const QByteArray again = MTD16::WriterXml().encode(second);
    delete second;
    MTD16::Item *third = readTree(again, &error);
    if (!third)
        fail("second output does not read back", error, again);
    const QByteArray last = MTD16::WriterXml().encode(third);
    delete third;
    if (last != again)
        fail("output not stable", QString::fromUtf8(last), again);
    return 0;
}
