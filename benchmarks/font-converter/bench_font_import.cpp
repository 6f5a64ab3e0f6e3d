// Importing installed fonts: every face that Qt's font database lists is
// imported at 16 pixels with a map of every BMP character the face covers,
// scanned to scanDone, saved as lfn and loaded back. The reference, measured
// in the same run, is the rendering the import cannot avoid: each character
// drawn twice with QPainter on a cleared canvas of the import's size. Printed:
// glyphs per second for each step, and the ratio of import plus scan to the
// reference (target: at most 3). The largest face is also imported with half
// its map: the time per glyph of both should agree (linear in the glyphs).
// Times are the CPU time of the thread.
//
// Both the import and the reference start with no glyph rasterised: the font
// engines and their glyph caches are dropped before each. A reference drawn
// after the import would find every glyph rasterised already and only copy
// cached pictures, a cost the import's first drawing of each character
// cannot have; that ratio is printed too, for comparison.

#include "charmap.h"
#include "cpu_timer.h"
#include "font-scanner.h"
#include "font.h"
#include "import_widget.h"
#include "xr-system.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QLoggingCategory>
#include <QPainter>
#include <QRawFont>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Result
{
    int glyphs = 0;
    double import = 0, scan = 0, save = 0, load = 0, reference = 0, warmReference = 0;
};

// Any installed font file: adding and removing it as an application font
// makes Qt drop every font engine with its glyph cache.
QString fontFile()
{
    QDirIterator files(QStringLiteral("/usr/share/fonts"), { QStringLiteral("*.ttf"), QStringLiteral("*.otf") },
                       QDir::Files, QDirIterator::Subdirectories);
    return files.hasNext() ? files.next() : QString();
}

// Leaves the font with nothing rasterised; its metrics are loaded again
// before the clock starts.
bool dropGlyphCaches(const QString &file, const QFont &font)
{
    const int id = QFontDatabase::addApplicationFont(file);
    if (id < 0 || !QFontDatabase::removeApplicationFont(id))
        return false;
    return QFontMetrics(font).height() > 0;
}

QMap<QChar, QChar> coverage(const QFont &font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    QMap<QChar, QChar> map;
    for (uint c = 0x20; c < 0xFFFE; ++c) {
        if ((c >= 0xD800 && c < 0xE000) || !raw.supportsCharacter(c))
            continue;
        map.insert(QChar(c), QChar(c));
    }
    return map;
}

// Each character drawn twice on a cleared canvas of 3W x 3H.
double reference(const QFont &font, const QMap<QChar, QChar> &map)
{
    const QFontMetrics metrics(font);
    const int H = metrics.height(), A = metrics.ascent(), W = qMax(metrics.maxWidth(), 1);
    QImage canvas(3 * W, 3 * H, QImage::Format_RGB32);
    CpuTimer timer;
    timer.start();
    for (int pass = 0; pass < 2; ++pass)
        for (QChar ch : map) {
            canvas.fill(Qt::white);
            QPainter painter(&canvas);
            painter.setFont(font);
            painter.setPen(Qt::black);
            painter.drawText(QPoint(W, H + A), QString(ch));
        }
    return timer.ms();
}

bool measure(const QFont &font, const QMap<QChar, QChar> &map, const QString &path, const QString &file,
             Result *result)
{
    if (!dropGlyphCaches(file, font)) {
        std::fprintf(stderr, "  cannot drop the glyph caches through %s\n", qPrintable(file));
        return false;
    }
    result->reference = reference(font, map);
    dropGlyphCaches(file, font);

    QSettings().setValue(QStringLiteral("Font"), font);
    ImportWidget panel;
    panel.characterMap()->map = map;
    Font target;
    FontScanner scanner(&target);
    CpuTimer timer;

    timer.start();
    panel.import(&target);
    result->import = timer.ms();
    timer.restart();
    scanner.scanFont();
    scanner.waitScan();
    result->scan = timer.ms();
    timer.restart();
    if (!target.saveFont(path, "lfn")) {
        std::fprintf(stderr, "  cannot save: %s\n", qPrintable(target.errorString));
        return false;
    }
    result->save = timer.ms();
    Font loaded;
    timer.restart();
    if (loaded.loadFont(path).isEmpty()) {
        std::fprintf(stderr, "  cannot load: %s\n", qPrintable(loaded.errorString));
        return false;
    }
    result->load = timer.ms();
    result->glyphs = target.characterList().size();
    if (loaded.characterList().size() != result->glyphs) {
        std::fprintf(stderr, "  %d glyphs saved, %d loaded\n", result->glyphs, int(loaded.characterList().size()));
        return false;
    }
    result->warmReference = reference(font, map);
    return true;
}

double perSecond(int glyphs, double ms)
{
    return ms > 0 ? glyphs * 1000.0 / ms : 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    XrSystem::setVendor(QStringLiteral("Morvane"));
    XrSystem::setName(QStringLiteral("glyphkiln-bench"));
    XrSystem::init(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.*.debug=false"));
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("import.lfn"));

    const QString file = fontFile();
    QFontDatabase database;
    std::printf("%-40s %6s %10s %10s %10s %10s %10s %6s\n", "face", "glyphs", "import/s", "scan/s",
                "save/s", "load/s", "ref/s", "ratio");
    double worst = 0, worstWarm = 0;
    Result largest;
    QFont largestFont;
    QMap<QChar, QChar> largestMap;
    for (const QString &family : database.families()) {
        for (const QString &style : database.styles(family)) {
            QFont font = database.font(family, style, 12);
            font.setPixelSize(16);
            const QMap<QChar, QChar> map = coverage(font);
            if (map.isEmpty())
                continue;
            Result result;
            if (!measure(font, map, path, file, &result))
                return 1;
            const double ratio = (result.import + result.scan) / result.reference;
            worst = qMax(worst, ratio);
            worstWarm = qMax(worstWarm, (result.import + result.scan) / result.warmReference);
            std::printf("%-40s %6d %10.0f %10.0f %10.0f %10.0f %10.0f %6.2f\n",
                        qPrintable((family + QLatin1Char(' ') + style).left(40)), result.glyphs,
                        perSecond(result.glyphs, result.import), perSecond(result.glyphs, result.scan),
                        perSecond(result.glyphs, result.save), perSecond(result.glyphs, result.load),
                        perSecond(result.glyphs, result.reference), ratio);
            if (result.glyphs > largest.glyphs) {
                largest = result;
                largestFont = font;
                largestMap = map;
            }
        }
    }
    std::printf("worst ratio of import plus scan to the reference: %.2f (target: at most 3)\n", worst);
    std::printf("worst ratio to the reference drawn from the glyph cache the import filled: %.2f\n", worstWarm);

    // Half the map of the largest face against the whole, each the best of
    // a few rounds: a single round swings with the load of the machine.
    QMap<QChar, QChar> half;
    int k = 0;
    for (auto it = largestMap.cbegin(); it != largestMap.cend(); ++it, ++k)
        if (k % 2 == 0)
            half.insert(it.key(), it.value());
    double whole = (largest.import + largest.scan) / largest.glyphs;
    double part = 0;
    const int rounds = 3;
    for (int round = 0; round < rounds; ++round) {
        Result result;
        if (!measure(largestFont, half, path, file, &result))
            return 1;
        const double perGlyph = (result.import + result.scan) / result.glyphs;
        part = round == 0 ? perGlyph : qMin(part, perGlyph);
        if (round + 1 < rounds) {
            if (!measure(largestFont, largestMap, path, file, &result))
                return 1;
            whole = qMin(whole, (result.import + result.scan) / result.glyphs);
        }
    }
    std::printf("import plus scan per glyph, best of %d: %d glyphs: %.4f ms; %d glyphs: %.4f ms; ratio %.2f "
                "(linear: near 1)\n",
                rounds, largest.glyphs, whole, int(half.size()), part, whole / part);
    return 0;
}
