// Loading, scanning and saving large fonts: generated lfn fonts of 10,000 and
// 20,000 glyphs of 16 by 16 pixels, and Debian's Unifont in its gzip PSF2
// form. Each step's time is printed; the scan is set against a plain loop
// over the same glyphs' pixels (two passes of Glyph::pixel, no timer), and
// each step of the larger font against the smaller (linear: at most 2.2).

#include "font-scanner.h"
#include "font.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

struct Steps
{
    double load = 0, scan = 0, save = 0, reference = 0;
    int glyphs = 0;
};

// Glyph k draws a different pattern of roughly half ink.
void generate(Font &font, int count)
{
    font.metrics.height = 16;
    font.metrics.baseline = 12;
    font.name = QStringLiteral("Bench");
    font.beginChange();
    for (int k = 0; k < count; ++k) {
        Glyph *glyph = font.add(QChar(ushort(k < 256 ? k : 0x100 + k)));
        glyph->width = 16;
        QImage image(16, 16, QImage::Format_Mono);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                image.setPixel(x, y, ((x * 7 + y * 13 + k) % 5) < 2 ? 1 : 0);
        glyph->setGlyphBitmap(image);
    }
    font.endChange();
    FontScanner scanner(&font);
    scanner.scanFont();
    scanner.waitScan();
}

double ms(QElapsedTimer &timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Two passes of Glyph::pixel over every glyph's image, as the scan reads them.
double reference(Font &font, long *inked)
{
    QElapsedTimer timer;
    timer.start();
    long ink = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (QChar ch : font.characterList()) {
            const Glyph *glyph = font.at(ch);
            for (int y = glyph->oy; y < glyph->oy + glyph->image.height(); ++y)
                for (int x = glyph->ox; x < glyph->ox + glyph->image.width(); ++x)
                    ink += glyph->pixel(x, y);
        }
    *inked = ink;
    return ms(timer);
}

bool measure(const QString &path, const QString &savePath, Steps *steps)
{
    Font font;
    QElapsedTimer timer;
    timer.start();
    const QByteArray tag = font.loadFont(path);
    steps->load = ms(timer);
    if (tag.isEmpty()) {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(path), qPrintable(font.errorString));
        return false;
    }
    steps->glyphs = font.characterList().size();

    FontScanner scanner(&font);
    timer.restart();
    scanner.scanFont();
    scanner.waitScan();
    steps->scan = ms(timer);

    long inked = 0;
    steps->reference = reference(font, &inked);

    timer.restart();
    if (!font.saveFont(savePath, "lfn")) {
        std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(savePath), qPrintable(font.errorString));
        return false;
    }
    steps->save = ms(timer);
    std::printf("%-22s %6d glyphs  load %8.1f ms  scan %8.1f ms  save %8.1f ms  reference %7.1f ms  scan/reference %.2f\n",
                qPrintable(QFileInfo(path).fileName()), steps->glyphs, steps->load, steps->scan, steps->save,
                steps->reference, steps->scan / steps->reference);
    return inked > 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.font.lfn.debug=false"));
    QTemporaryDir dir;

    Steps sizes[2];
    const int counts[2] = { 10000, 20000 };
    for (int i = 0; i < 2; ++i) {
        Font font;
        generate(font, counts[i]);
        const QString path = dir.filePath(QStringLiteral("generated-%1.lfn").arg(counts[i]));
        if (!font.saveFont(path, "lfn")) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(path), qPrintable(font.errorString));
            return 1;
        }
        // Best of five runs, as the machine is shared.
        Steps best;
        for (int run = 0; run < 5; ++run) {
            Steps steps;
            if (!measure(path, dir.filePath(QStringLiteral("saved.lfn")), &steps))
                return 1;
            if (run == 0 || steps.load < best.load)
                best.load = steps.load;
            if (run == 0 || steps.scan < best.scan)
                best.scan = steps.scan;
            if (run == 0 || steps.save < best.save)
                best.save = steps.save;
            if (run == 0 || steps.reference < best.reference)
                best.reference = steps.reference;
            best.glyphs = steps.glyphs;
        }
        sizes[i] = best;
    }
    std::printf("\nbest of five       glyphs     load ms     scan ms     save ms  reference ms  scan/reference\n");
    for (const Steps &s : sizes)
        std::printf("%-15s %9d %11.1f %11.1f %11.1f %13.1f %15.2f\n", "generated", s.glyphs, s.load, s.scan, s.save,
                    s.reference, s.scan / s.reference);
    std::printf("20000/10000 ratio %10s %11.2f %11.2f %11.2f %13.2f\n", "", sizes[1].load / sizes[0].load,
                sizes[1].scan / sizes[0].scan, sizes[1].save / sizes[0].save,
                sizes[1].reference / sizes[0].reference);

    const QString unifont = QStringLiteral("/usr/share/consolefonts/Unifont-APL8x16.psf.gz");
    if (!QFileInfo::exists(unifont)) {
        std::printf("\n%s is not installed (package psf-unifont)\n", qPrintable(unifont));
        return 0;
    }
    std::printf("\n");
    Steps best;
    for (int run = 0; run < 5; ++run) {
        Steps steps;
        if (!measure(unifont, dir.filePath(QStringLiteral("unifont.lfn")), &steps))
            return 1;
        if (run == 0 || steps.scan / steps.reference < best.scan / best.reference)
            best = steps;
    }
    std::printf("best of five: Unifont, %d glyphs: scan %.1f ms, reference %.1f ms, scan/reference %.2f\n",
                best.glyphs, best.scan, best.reference, best.scan / best.reference);
    return 0;
}
