// Arbitrary bytes through the header decoder and the readers of the three
// controller formats. A font that loads is measured and written again; what
// the writer accepts must read back to the same glyphs and write the same
// bytes a second time.

#include "font-fixture.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir *scratch = nullptr;

void check(bool ok)
{
    if (!ok)
        std::abort();
}

QByteArray readBack(const QString &path)
{
    QFile file(path);
    check(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

bool save(Font &font, const QByteArray &format, const QString &path)
{
    if (format == "cfn")
        return font.saveCFN(path);
    if (format == "tfn")
        return font.saveTFN(path);
    return font.saveLarge(path);
}

// Every glyph a format stores, with its ink, is the same in both fonts.
void compareStored(Font &a, Font &b, const QByteArray &format)
{
    check(a.metrics.height == b.metrics.height && a.metrics.baseline == b.metrics.baseline);
    if (format == "lfn")
        check(a.name.isEmpty() ? b.name.isEmpty() : a.name == b.name);
    QList<QChar> stored;
    for (QChar ch : a.characterList())
        if (a.at(ch)->width > 0 && (format == "lfn" || ch.unicode() < 256))
            stored << ch;
    check(b.characterList() == stored);
    for (QChar ch : stored) {
        const Glyph *x = a.at(ch);
        const Glyph *y = b.at(ch);
        check(x->width == y->width && x->lb == y->lb && x->rb == y->rb);
        for (int row = 0; row < a.metrics.height; ++row)
            for (int col = x->lb; col < x->width - x->rb; ++col)
                check(x->pixel(col, row) == y->pixel(col, row));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.font.lfn.debug=false"));
    // Saves go through a temporary file and a sync: keep them in memory.
    const QString base = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    scratch = new QTemporaryDir(base + QStringLiteral("/fuzz-font-formats-XXXXXX"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    FontHeader small, large, header;
    if (small.decodeSmall(bytes))
        check(small.encode().left(11) == bytes.left(11));
    if (large.decodeLarge(bytes))
        check(large.encode().left(18) == bytes.left(18));
    if (!header.decode(bytes))
        return 0;

    Font font;
    font.beginChange();
    font.clear();
    font.metrics.height = header.height;
    font.metrics.baseline = header.baseline;
    const QByteArray tag = header.mode == 1   ? font.loadCFN(header, bytes)
                           : header.mode == 2 ? font.loadTFN(header, bytes)
                                              : font.loadLarge(header, bytes);
    font.endChange();
    check(tag.isEmpty() != font.errorString.isEmpty());
    if (tag.isEmpty())
        return 0;

    FontFixture::measure(font);
    const QString first = scratch->filePath(QStringLiteral("first"));
    if (!save(font, tag, first))
        return 0;
    const QByteArray written = readBack(first);

    Font again;
    check(FontFixture::loadControllerFont(again, written) == tag);
    FontFixture::measure(again);
    compareStored(font, again, tag);

    const QString second = scratch->filePath(QStringLiteral("second"));
    check(save(again, tag, second));
    check(readBack(second) == written);
    return 0;
}
