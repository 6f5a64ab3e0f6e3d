// Arbitrary bytes through the definition reader and, when it accepts them,
// through all five generators, plain and with every layout option.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mtd16-cheader.h"
#include "mtd16-cppenum.h"
#include "mtd16-cpplut.h"
#include "mtd16-csharp.h"
#include "mtd16-lua.h"
#include "mtd16-parser.h"

namespace {

// Runs one generator type W over the parsed tree. With withOptions set, it first applies an indent
// of 3 and 5, a suffix made of a quote and comment-closing characters, and prepend and append
// text, so the fuzzer also reaches those layout paths.
template <class W>
void generate(const MTD16::Item *root, bool withOptions)
{
    W writer;
    if (withOptions) {
        writer.setIndent(3, 5);
        writer.suffix = QStringLiteral("\"*/");
        writer.prependText = QStringLiteral("// begin\n");
        writer.appendText = QStringLiteral("// end\n");
    }
    writer.encode(root);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    MTD16::Parser parser;
    // Bytes the parser refuses end the run here, so only an accepted tree reaches the generators.
    if (!parser.parse(QByteArray(reinterpret_cast<const char *>(data), int(size))))
        return 0;
    // Owning the root here keeps the tree alive across all ten generator calls below.
    std::unique_ptr<MTD16::Item> root = std::move(parser.root);
    for (bool withOptions : { false, true }) {
        generate<MTD16::WriterHeader>(root.get(), withOptions);
        generate<MTD16::WriterLua>(root.get(), withOptions);
        generate<MTD16::WriterCpp>(root.get(), withOptions);
        generate<MTD16::WriterCppLut>(root.get(), withOptions);
        generate<MTD16::WriterCs>(root.get(), withOptions);
    }
    return 0;
}
