// Extraction speed over archives of many small entries: prints the time per
// entry for finding the entries again and for writing them out.
#include "tarn-unzip.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <minizip/zip.h>

#include <cstdio>
#include <cstring>

namespace {

// Writes an archive of `entries` one-byte entries spread over 100 folders by index modulo 100, so
// entry 250 becomes sdk/d50/f250.txt; false if opening, any entry or closing fails.
bool writeArchive(const QString &path, int entries)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    // The loop stops at the first failing entry, but the archive is still closed, and success
    // needs both the close and every entry.
    for (int i = 0; i < entries && ok; ++i) {
        zip_fileinfo info;
        std::memset(&info, 0, sizeof info);
        const QByteArray name = QStringLiteral("sdk/d%1/f%2.txt").arg(i % 100).arg(i).toLatin1();
        ok = zipOpenNewFileInZip64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK
             && zipWriteInFileInZip(zf, "x", 1) == ZIP_OK && zipCloseFileInZip(zf) == ZIP_OK;
    }
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

} // namespace

int main()
{
    QTemporaryDir work;
    if (!work.isValid())
        return 1;
    for (int entries : {1000, 4000}) {
        const QString archive = work.filePath(QStringLiteral("a%1.zip").arg(entries));
        if (!writeArchive(archive, entries))
            return 1;
        TarnUnZip unzip;
        QElapsedTimer timer;
        // The listing figure includes opening the archive, as the timer starts before open.
        timer.start();
        // A filter that matches no entry: listing and choosing only.
        if (!unzip.open(archive) || !unzip.extractFiles(QStringLiteral("none"), QString(), work.filePath(QStringLiteral("x"))))
            return 1;
        // Nanoseconds per entry divided by 1000 give microseconds: 4,000,000 ns over 1000 entries
        // is 4.0 us/entry.
        const double listed = double(timer.nsecsElapsed()) / entries / 1000.0;
        timer.restart();
        // Each size writes into its own output folder, so the second run never lands on the first
        // run's files.
        if (!unzip.extractFiles(QString(), QString(), work.filePath(QStringLiteral("out%1").arg(entries)))) {
            std::fprintf(stderr, "%s\n", qPrintable(unzip.errorString));
            return 1;
        }
        const double extracted = double(timer.nsecsElapsed()) / entries / 1000.0;
        std::printf("tarn %5d entries: list %.1f us/entry, extract %.1f us/entry\n", entries, listed, extracted);
    }
    return 0;
}
