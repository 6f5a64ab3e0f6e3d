// Arbitrary bytes through the in-memory half of opening a font: the first
// byte chooses the file's ending, so that every reader is reached; the font
// that results is scanned as the window does after every open.

#include "font-scanner.h"
#include "font.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdint>
#include <cstdlib>

namespace {

QCoreApplication *app = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.font.lfn.debug=false"));
    app = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    static const char *const endings[] = { "font.fxt", "font.txt", "font.TXT", "font.psf", "font.lfn" };
    const QString path = QLatin1String(endings[data[0] % 5]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));

    Font font;
    const QByteArray tag = font.loadFontData(bytes, path);
    if (tag.isEmpty() == font.errorString.isEmpty())
        std::abort();   // a failure always says why, a success never
    for (QChar ch : font.characterList())
        if (font.at(ch)->codepoint != ch)
            std::abort();

    FontScanner scanner(&font);
    scanner.scanFont();
    scanner.waitScan();
    return 0;
}
