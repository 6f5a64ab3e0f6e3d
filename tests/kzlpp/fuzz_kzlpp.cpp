// Runs the whole preprocessing engine on arbitrary input. The first byte
// picks the switches; includes resolve only inside a private fixture folder.
#include "lua-parser.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Shared by every run: created on first initialisation, deleted at exit by removeFixtures, and the
// only folder that includes may resolve into.
QTemporaryDir *fixtures = nullptr;

// Creates parent folders first so that names such as "sub/c.lua" work; if the file cannot be
// opened it is simply left absent.
void writeFixture(const QString &name, const QByteArray &text)
{
    const QString path = fixtures->path() + QLatin1Char('/') + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text);
}

void removeFixtures()
{
    // Resetting the pointer lets LLVMFuzzerTestOneInput rebuild the fixtures if it is ever called
    // after this ran.
    delete fixtures;
    fixtures = nullptr;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The fixtures cover a nested include, a file that includes itself, an #if opened in one file
    // and closed in another, and a variadic macro in a subfolder.
    fixtures = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/kzlpp-fuzz-XXXXXX"));
    writeFixture(QStringLiteral("a.lua"), "#define A_DEFINED 1\nlocal a = 1\n");
    writeFixture(QStringLiteral("b.lua"), "#include \"a.lua\"\n#ifdef A_DEFINED\nb = A_DEFINED\n#endif\n");
    writeFixture(QStringLiteral("self.lua"), "x = __LINE__\n#include \"self.lua\"\n");
    writeFixture(QStringLiteral("open.lua"), "#if 1\nopen = 1\n");
    writeFixture(QStringLiteral("close.lua"), "#endif\n");
    writeFixture(QStringLiteral("sub/c.lua"), "#define C(x, ...) x(__VA_ARGS__)\nc = C(print, 1, 2) -- tail");
    std::atexit(removeFixtures);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Some harnesses call the test function without calling the initialiser first.
    if (!fixtures)
        LLVMFuzzerInitialize(nullptr, nullptr);
    // Empty input has no byte to read switches from.
    if (size == 0)
        return 0;
    // Each bit sets one switch; for example 0x21 turns on strip and sets the root directory, and
    // the remaining bytes are the source text.
    const uint8_t flags = data[0];
    const QByteArray input(reinterpret_cast<const char *>(data + 1), int(size - 1));

    LuaParser parser;
    parser.strip = flags & 0x01;
    parser.trim = flags & 0x02;
    parser.collapse = flags & 0x04;
    parser.warningsAsErrors = flags & 0x08;
    // The bit is inverted, so when it is clear the run emits line markers.
    parser.lineDirectives = !(flags & 0x10);
    if (flags & 0x20)
        parser.setRootDirectory(fixtures->path());
    // verbose is global state, so it is set back to 0 after the parse and does not leak into the
    // next run.
    verbose = (flags & 0x40) ? 1 : 0;
    if (flags & 0x80)
        parser.addDefinition("F", "(1+2)");

    QBuffer messages;
    messages.open(QIODevice::WriteOnly);
    parser.setMessageDevice(&messages);
    parser.addIncludePath(fixtures->path());
    parser.addIncludePath(fixtures->path() + QStringLiteral("/sub/"));
    parser.restrictIncludesTo(fixtures->path());

    QBuffer output;
    output.open(QIODevice::WriteOnly);
    // The result and the captured output are ignored; a run only fails by crashing or tripping a
    // sanitizer.
    parser.parseData(input, QStringLiteral("fuzz.lua"), &output);
    verbose = 0;
    return 0;
}
