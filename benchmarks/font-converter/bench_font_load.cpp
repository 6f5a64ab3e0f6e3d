// Loading, scanning and saving large fonts: generated lfn fonts of 10,000 and
// 20,000 glyphs of 16 by 16 pixels, and Debian's Unifont console font, a gzip
// PSF. Each step's time is printed; the scan is set against a plain loop
// over the same glyphs' pixels (two passes of Glyph::pixel, no timer), and
// each step of the larger font against the smaller (linear: at most 2.2).
// Times are the CPU time of the thread, the best of several runs.

#include "cpu_timer.h"
#include "font-scanner.h"
#include "font.h"

#include <QApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <malloc.h>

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

// Two passes of Glyph::pixel over every glyph's image, as the scan reads them.
double reference(Font &font, long *inked)
{
    CpuTimer timer;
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
    return timer.ms();
}

bool measure(const QString &path, const QString &savePath, Steps *steps)
{
    Font font;
    CpuTimer timer;
    timer.start();
    const QByteArray tag = font.loadFont(path);
    steps->load = timer.ms();
    if (tag.isEmpty()) {
        std::fprintf(stderr, "cannot load %s: %s\n", qPrintable(path), qPrintable(font.errorString));
        return false;
    }
    steps->glyphs = font.characterList().size();

    FontScanner scanner(&font);
    timer.restart();
    scanner.scanFont();
    scanner.waitScan();
    steps->scan = timer.ms();

    long inked = 0;
    steps->reference = reference(font, &inked);

    timer.restart();
    if (!font.saveFont(savePath, "lfn")) {
        std::fprintf(stderr, "cannot save %s: %s\n", qPrintable(savePath), qPrintable(font.errorString));
        return false;
    }
    steps->save = timer.ms();
    std::printf("%-22s %6d glyphs  load %8.1f ms  scan %8.1f ms  save %8.1f ms  reference %7.1f ms  scan/reference %.2f\n",
                qPrintable(QFileInfo(path).fileName()), steps->glyphs, steps->load, steps->scan, steps->save,
                steps->reference, steps->scan / steps->reference);
    return inked > 0;
}

// The smallest time of each step over the runs: the machine is shared.
void keepBest(Steps *best, const Steps &steps, bool first)
{
    best->glyphs = steps.glyphs;
    if (first) {
        *best = steps;
        return;
    }
    best->load = qMin(best->load, steps.load);
    best->scan = qMin(best->scan, steps.scan);
    best->save = qMin(best->save, steps.save);
    best->reference = qMin(best->reference, steps.reference);
}

const int Runs = 9;

} // namespace

int main(int argc, char **argv)
{
    // Memory freed by one run stays with the process for the next: each run
    // then measures its own work, not the return of pages to the system and
    // their faulting back, which glibc does or not by thresholds of its own.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("glyphkiln.font.lfn.debug=false"));
    QTemporaryDir dir;

    const int counts[2] = { 10000, 20000 };
    QString paths[2];
    for (int i = 0; i < 2; ++i) {
        Font font;
        generate(font, counts[i]);
        paths[i] = dir.filePath(QStringLiteral("generated-%1.lfn").arg(counts[i]));
        if (!font.saveFont(paths[i], "lfn")) {
            std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(paths[i]), qPrintable(font.errorString));
            return 1;
        }
    }
    Steps best[2];
    for (int i = 0; i < 2; ++i)
        for (int run = 0; run < Runs; ++run) {
            Steps steps;
            if (!measure(paths[i], dir.filePath(QStringLiteral("saved.lfn")), &steps))
                return 1;
            keepBest(&best[i], steps, run == 0);
        }
    std::printf("\nbest of %d        glyphs     load ms     scan ms     save ms  reference ms  scan/reference\n", Runs);
    for (const Steps &s : best)
        std::printf("%-15s %9d %11.1f %11.1f %11.1f %13.1f %15.2f\n", "generated", s.glyphs, s.load, s.scan, s.save,
                    s.reference, s.scan / s.reference);
    std::printf("20000/10000 ratio %10s %11.2f %11.2f %11.2f %13.2f\n", "", best[1].load / best[0].load,
                best[1].scan / best[0].scan, best[1].save / best[0].save, best[1].reference / best[0].reference);

    const QString unifont = QStringLiteral("/usr/share/consolefonts/Unifont-APL8x16.psf.gz");
    if (!QFileInfo::exists(unifont)) {
        std::printf("\n%s is not installed (package psf-unifont)\n", qPrintable(unifont));
        return 0;
    }
    std::printf("\n");
    Steps font;
    for (int run = 0; run < Runs; ++run) {
        Steps steps;
        if (!measure(unifont, dir.filePath(QStringLiteral("unifont.lfn")), &steps))
            return 1;
        keepBest(&font, steps, run == 0);
    }
    std::printf("best of %d: Unifont, %d glyphs: load %.1f ms, scan %.1f ms, save %.1f ms, reference %.1f ms, "
                "scan/reference %.2f\n",
                Runs, font.glyphs, font.load, font.scan, font.save, font.reference, font.scan / font.reference);
    return 0;
}
