/*
 * Reads a whole file into memory while refusing files larger than a byte limit, with a translated
 * message for each failure.
 */
#include "boundedread.h"
#include "regularfile.h"

#include <QCoreApplication>
#include <QFile>

namespace Tools {

bool readBounded(const QString &path, qint64 limit, const QString &kind, QByteArray *data, QString *error)
{
    data->clear();
    QFile file(path);
    QString reason;
    if (!Tools::openRegularFile(&file, -1, &reason)) {
        *error = QCoreApplication::translate("Tools", "cannot read %1: %2").arg(path, reason);
        return false;
    }
    // A sequential device reports no useful size, so only a seekable file is refused early, before
    // anything is read.
    if (!file.isSequential() && file.size() > limit) {
        *error = QCoreApplication::translate("Tools", "%1 is too large for %2 (more than %3 bytes)")
                     .arg(path, kind).arg(limit);
        return false;
    }
    // In blocks: a device says nothing of its size, and only what it
    // delivers is held.
    char block[65536];
    for (;;) {
        // At most limit + 1 bytes are ever requested in total; the one extra byte proves the file
        // is too large. With a limit of 100, after 100 bytes the next read asks for 1.
        const qint64 n = file.read(block, qMin<qint64>(sizeof block, limit + 1 - data->size()));
        if (n <= 0)
            break;
        data->append(block, int(n));
        if (data->size() > limit)
            break;
    }
    if (file.error() != QFileDevice::NoError) {
        *error = QCoreApplication::translate("Tools", "cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // Holding more than the limit means the extra byte arrived; the data is cleared so the caller
    // gets nothing partial.
    if (data->size() > limit) {
        data->clear();
        *error = QCoreApplication::translate("Tools", "%1 is too large for %2 (more than %3 bytes)")
                     .arg(path, kind).arg(limit);
        return false;
    }
    return true;
}

} // namespace Tools
