// Feeds arbitrary bytes as a zip archive to TarnUnZip: open, list and
// extract everything into a scratch folder, then once more over the files
// already there with the overwrite mode the input picks.
#include "tarn-unzip.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

static QTemporaryDir *scratch = nullptr;

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    scratch = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/fuzz-tarn-XXXXXX"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!scratch || !scratch->isValid())
        return 0;
    const QString archive = scratch->filePath(QStringLiteral("input.zip"));
    const QString out = scratch->filePath(QStringLiteral("out"));
    {
        QFile file(archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        if (size > 0)
            file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    TarnUnZip unzip;
    unzip.maxFileSize = 1 << 20;
    if (unzip.open(archive)) {
        if (QList<TarnFileInfo> *files = unzip.dir()) {
            for (const TarnFileInfo &info : *files)
                (void)info.fileName.size();
        }
        unzip.setDestinationPath(out);
        unzip.extractFiles(QString(), QString(), QString());
        if (unzip.open(archive)) {
            unzip.overwriteMode = size > 0 ? data[size - 1] % 4 : 0;
            unzip.extractFiles(QStringLiteral("*"), QString(), out);
        }
    }
    QDir(out).removeRecursively();
    return 0;
}
