/*
 * Builds a zip file in one pass: writeZip creates the archive, hands each Entry to writeEntry in
 * list order and closes it even after a failure, returning false if any step failed. Entries come
 * from file() for literal bytes or zeros() for long runs of zero bytes.
 */
#ifndef VZ_TEST_ZIP_WRITER_H
#define VZ_TEST_ZIP_WRITER_H

// Builds zip archives for tests with minizip's zip side (link
// PkgConfig::MINIZIP). Every entry is dated 2021-03-04 05:06:08.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <minizip/zip.h>

#include <cstring>

namespace TestZip {

struct Entry
{
    QByteArray name;
    QByteArray data;
    bool stored = false;
    quint64 zeros = 0;   // zero bytes written after data, in pieces
};

inline Entry file(const char *name, const QByteArray &data, bool stored = false)
{
    return {QByteArray(name), data, stored, 0};
}

// An entry of `count` zero bytes, deflated as fast as zlib can.
inline Entry zeros(const char *name, quint64 count)
{
    return {QByteArray(name), QByteArray(), false, count};
}

inline bool writeEntry(zipFile zf, const Entry &entry)
{
    zip_fileinfo info;
    std::memset(&info, 0, sizeof info);
    info.tmz_date = {8, 6, 5, 4, 2, 2021};
    const int method = entry.stored ? 0 : Z_DEFLATED;
    const int level = entry.stored ? 0 : (entry.zeros ? Z_BEST_SPEED : Z_DEFAULT_COMPRESSION);
    // The final argument asks for zip64 only when the zero count exceeds 0xffffffff; the bytes in
    // data do not count toward it.
    if (zipOpenNewFileInZip64(zf, entry.name.constData(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                              level, entry.zeros > 0xffffffffu) != ZIP_OK)
        return false;
    // Empty data skips the write call, so a zeros() entry writes only its blocks.
    bool ok = entry.data.isEmpty()
              || zipWriteInFileInZip(zf, entry.data.constData(), unsigned(entry.data.size())) == ZIP_OK;
    if (entry.zeros) {
        const QByteArray block(1 << 20, '\0');
        // Writes in 1 MiB pieces: 2,500,000 zeros go out as 1048576, 1048576 and 402848, stopping
        // at the first failed write.
        for (quint64 left = entry.zeros; ok && left; ) {
            const unsigned n = unsigned(qMin<quint64>(left, quint64(block.size())));
            ok = zipWriteInFileInZip(zf, block.constData(), n) == ZIP_OK;
            left -= n;
        }
    }
    // The entry is closed even after a failed write, so the archive stays closable.
    return zipCloseFileInZip(zf) == ZIP_OK && ok;
}

inline bool writeZip(const QString &path, const QList<Entry> &entries)
{
    zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zf)
        return false;
    bool ok = true;
    for (const Entry &entry : entries)
        ok = ok && writeEntry(zf, entry);
    return zipClose(zf, nullptr) == ZIP_OK && ok;
}

} // namespace TestZip

#endif
