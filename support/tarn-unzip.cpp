#include "tarn-unzip.h"
#include "tarn-tool.h"
#include "regularfile.h"
#include "savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <minizip/unzip.h>

#include <cstring>

namespace {

const int BufferSize = 65536;
// unzLocateFile takes names shorter than this only.
const int LocateNameLimit = 256;

unzFile handle(void *zip)
{
    return static_cast<unzFile>(zip);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

quint32 clamp32(ZPOS64_T value)
{
    return value > 0xffffffffu ? 0xffffffffu : quint32(value);
}

// Reads the current entry's record and its full name (up to a zero byte).
int currentEntry(unzFile zip, unz_file_info64 &info, QByteArray &name)
{
    std::memset(&info, 0, sizeof info);
    int rc = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK)
        return rc;
    QByteArray buffer(int(info.size_filename) + 1, '\0');
    rc = unzGetCurrentFileInfo64(zip, &info, buffer.data(), uLong(buffer.size()), nullptr, 0, nullptr, 0);
    if (rc != UNZ_OK)
        return rc;
    name = QByteArray(buffer.constData());
    return UNZ_OK;
}

// The stored name, one character per byte, so that it finds its entry again.
QString storedName(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

// The name to write on disk: the bytes as the file system reads them, when
// they survive the round trip; otherwise the stored name.
QString diskName(const QByteArray &bytes)
{
    const QString decoded = QFile::decodeName(bytes);
    return QFile::encodeName(decoded) == bytes ? decoded : storedName(bytes);
}

// True for an archive without entries: only the end record, at offset 0,
// which minizip's search for that record does not look at.
bool isEmptyArchive(QFile &file)
{
    const qint64 endRecord = 22;
    if (file.size() < endRecord || file.size() > endRecord + 0xffff || !file.seek(0))
        return false;
    const QByteArray bytes = file.readAll();
    if (!bytes.startsWith(QByteArray("PK\x05\x06", 4)))
        return false;
    for (int at = 4; at < 20; ++at) {
        if (bytes.at(at) != 0)
            return false;
    }
    return qFromLittleEndian<quint16>(bytes.constData() + 20) == bytes.size() - endRecord;
}

// True when the name could leave the destination folder.
bool isUnsafeName(const QString &name)
{
    if (name.startsWith(QLatin1Char('/')))
        return true;
    const QStringList parts = name.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

// dir/name.ext with `suffix` in place of ".ext"; a name whose only dot
// leads it (".profile") keeps it whole.
QString replacedSuffix(const QString &path, const QString &suffix)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    QString fileName = path.mid(slash + 1);
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        fileName.truncate(dot);
    return path.left(slash + 1) + fileName + suffix;
}

// Closes the entry opened for reading on every way out; close() reports
// the result of minizip's check of the data.
class CurrentEntryGuard
{
public:
    explicit CurrentEntryGuard(unzFile zip) : zip(zip) {}
    ~CurrentEntryGuard()
    {
        if (zip)
            unzCloseCurrentFile(zip);
    }
    CurrentEntryGuard(const CurrentEntryGuard &) = delete;
    CurrentEntryGuard &operator=(const CurrentEntryGuard &) = delete;

    int close()
    {
        const int rc = unzCloseCurrentFile(zip);
        zip = nullptr;
        return rc;
    }

private:
    unzFile zip;
};

} // namespace

TarnFileInfo::TarnFileInfo()
    : compressedSize(0)
    , size(0)
{
}

TarnFileInfo::TarnFileInfo(const QString &name, const QDateTime &dateTime, quint32 compressedSize, quint32 size)
    : dateTime(dateTime)
    , compressedSize(compressedSize)
    , size(size)
{
    setFileName(name);
}

void TarnFileInfo::setFileName(const QString &name)
{
    zipName = name;
    fileName = QDir::fromNativeSeparators(name);
}

TarnUnZip::TarnUnZip()
    : zip(nullptr)
    , maxFileSize(10485760)
    , overwriteMode(RefuseExisting)
    , extractedCount(0)
    , noEntries(false)
{
}

TarnUnZip::~TarnUnZip()
{
    close();
}

bool TarnUnZip::open(const QString &path)
{
    close();
    extractedCount = 0;
    errorString.clear();

    if (!QFile::exists(path))
        return raiseError(tr("%1 does not exist.").arg(path));
    // The archive is the user's choice: a pipe there is refused, not waited on.
    QFile file(path);
    QString reason;
    if (!Tools::openRegularFile(&file, -1, &reason))
        return raiseError(tr("Could not open %1: %2").arg(path, reason));
    if (file.read(2) != "PK")
        return raiseError(tr("%1 is not a valid ZIP archive.").arg(path));

    zip = unzOpen64(QFile::encodeName(QDir::toNativeSeparators(path)).constData());
    if (!zip) {
        noEntries = isEmptyArchive(file);
        if (!noEntries)
            return raiseError(tr("UNZIP: Could not open %1.").arg(path));
    }
    return true;
}

void TarnUnZip::close()
{
    files.clear();
    positions.clear();
    noEntries = false;
    if (zip) {
        unzClose(handle(zip));
        zip = nullptr;
    }
}

bool TarnUnZip::usable() const
{
    return (zip || noEntries) && errorString.isEmpty();
}

QList<TarnFileInfo> *TarnUnZip::dir()
{
    if (!usable())
        return nullptr;
    files.clear();
    positions.clear();
    if (!zip)
        return &files;
    int rc = unzGoToFirstFile(handle(zip));
    if (rc == UNZ_END_OF_LIST_OF_FILE)
        return &files;
    if (rc != UNZ_OK) {
        raiseError(QStringLiteral("UNZIP: unzGoToFirstFile failed (%1)").arg(rc));
        return nullptr;
    }
    for (;;) {
        unz_file_info64 info;
        QByteArray name;
        rc = currentEntry(handle(zip), info, name);
        if (rc != UNZ_OK) {
            raiseError(QStringLiteral("UNZIP: unzGetCurrentFileInfo failed (%1)").arg(rc));
            return nullptr;
        }
        const tm_unz &t = info.tmu_date;
        const QDateTime time(QDate(int(t.tm_year), int(t.tm_mon) + 1, int(t.tm_mday)),
                             QTime(int(t.tm_hour), int(t.tm_min), int(t.tm_sec)), Qt::LocalTime);
        TarnFileInfo entry(storedName(name), time, clamp32(info.compressed_size),
                           clamp32(info.uncompressed_size));
        entry.fileName = QDir::fromNativeSeparators(diskName(name));
        files.append(entry);
        unz64_file_pos pos;
        if (!positions.contains(name) && unzGetFilePos64(handle(zip), &pos) == UNZ_OK)
            positions.insert(name, qMakePair(quint64(pos.pos_in_zip_directory), quint64(pos.num_of_file)));

        rc = unzGoToNextFile(handle(zip));
        if (rc == UNZ_END_OF_LIST_OF_FILE)
            return &files;
        if (rc != UNZ_OK) {
            raiseError(QStringLiteral("UNZIP: unzGoToNextFile failed (%1)").arg(rc));
            return nullptr;
        }
    }
}

bool TarnUnZip::extractFiles(const QString &filter, const QString &leadingFolder, const QString &destination)
{
    if (!usable())
        return false;

    // A relative destination is taken from the working folder, for files
    // and folders alike.
    QString folder = destination;
    if (folder.isEmpty())
        folder = destinationPath;
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    folder += QLatin1Char('/');

    if (files.isEmpty()) {
        if (!dir())
            return false;
        if (files.isEmpty())
            return true;
    }

    const QList<QRegularExpression> filters = TarnTools::makeFilterList(filter);
    const QString lead = leadingFolder.isEmpty() ? QString() : leadingFolder + QLatin1Char('/');
    // A copy: a failing entry must not pull the list from under the loop.
    const QList<TarnFileInfo> entries = files;
    for (const TarnFileInfo &entry : entries) {
        QString name = entry.fileName;
        if (!prefix.isEmpty() && !name.startsWith(prefix))
            continue;
        if (!lead.isEmpty()) {
            if (!name.startsWith(lead))
                continue;
            name.remove(0, lead.length());
            if (name.isEmpty())
                continue;
        }
        if (!filters.isEmpty() && !TarnTools::matchFilterList(filters, name))
            continue;
        if (isUnsafeName(name))
            return raiseError(tr("Refusing to extract %1, as its name leads outside the destination folder.")
                                  .arg(native(entry.zipName)));
        if (!extractTo(entry.zipName, folder, name))
            return false;
    }
    return true;
}

bool TarnUnZip::extractFile(const QString &zipName, const QString &outputPath)
{
    if (!usable())
        return false;

    const QString root = (destinationPath.isEmpty() ? QStringLiteral(".") : destinationPath) + QLatin1Char('/');
    if (outputPath.isEmpty()) {
        if (isUnsafeName(zipName))
            return raiseError(tr("Refusing to extract %1, as its name leads outside the destination folder.")
                                  .arg(native(zipName)));
        return extractTo(zipName, root, QDir::fromNativeSeparators(zipName));
    }
    if (outputPath.startsWith(QLatin1String("./")))
        return extractTo(zipName, QStringLiteral("./"), outputPath.mid(2));
    if (outputPath.startsWith(QLatin1Char('/'))) {
        // The caller chose the whole path; only its last part is checked.
        const int slash = outputPath.lastIndexOf(QLatin1Char('/'));
        return extractTo(zipName, outputPath.left(slash + 1), outputPath.mid(slash + 1));
    }
    return extractTo(zipName, root, outputPath);
}

void TarnUnZip::setDestinationPath(const QString &path)
{
    destinationPath = path;
    while (destinationPath.endsWith(QLatin1Char('/')))
        destinationPath.chop(1);
}

void TarnUnZip::setPrefix(const QString &text)
{
    prefix = text;
}

bool TarnUnZip::raiseError(const QString &message)
{
    errorString = message;
    return false;
}

void TarnUnZip::progress(unsigned int, const QString &)
{
}

// Refuses a path that would pass through a symbolic link below base, so that
// nothing is written outside the folder the archive is extracted into.
bool TarnUnZip::checkNoSymLink(const QString &base, const QString &relative)
{
    QString path = base;
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        path += part;
        const QFileInfo info(path);
        if (info.isSymLink())
            return raiseError(tr("Refusing to write %1 through a symbolic link.").arg(native(base + relative)));
        if (!info.exists())
            break;
        path += QLatin1Char('/');
    }
    return true;
}

int TarnUnZip::locate(const QByteArray &name)
{
    if (!zip)
        return UNZ_END_OF_LIST_OF_FILE;
    // A search of the directory per entry would make extracting an archive
    // quadratic in its entries; dir() noted where each name is.
    const auto known = positions.constFind(name);
    if (known != positions.constEnd()) {
        unz64_file_pos pos;
        pos.pos_in_zip_directory = known->first;
        pos.num_of_file = known->second;
        return unzGoToFilePos64(handle(zip), &pos);
    }
    if (name.size() < LocateNameLimit)
        return unzLocateFile(handle(zip), name.constData(), 0);
    // Longer names are found by walking the directory.
    unzFile z = handle(zip);
    int rc = unzGoToFirstFile(z);
    while (rc == UNZ_OK) {
        unz_file_info64 info;
        QByteArray current;
        rc = currentEntry(z, info, current);
        if (rc != UNZ_OK || current == name)
            return rc;
        rc = unzGoToNextFile(z);
    }
    return rc;
}

bool TarnUnZip::extractTo(const QString &zipName, const QString &base, const QString &relative)
{
    if (!usable())
        return false;
    const QString target = base + relative;
    if (!checkNoSymLink(base, relative))
        return false;

    if (zipName.endsWith(QLatin1Char('/'))) {
        if (!QDir().mkpath(target))
            return raiseError(tr("Unable to create directory %1").arg(target));
        ++extractedCount;
        progress(extractedCount, zipName);
        return true;
    }

    int rc = locate(zipName.toLatin1());
    if (rc != UNZ_OK)
        return raiseError(tr("UNZIP: Could not find %1 in archive (%2).").arg(native(zipName)).arg(rc));
    unz_file_info64 info;
    QByteArray found;
    rc = currentEntry(handle(zip), info, found);
    if (rc != UNZ_OK)
        return raiseError(QStringLiteral("UNZIP: unzGetCurrentFileInfo failed (%1)").arg(rc));
    if (storedName(found) != zipName)
        return raiseError(QStringLiteral("UNZIP: BUG: Looked for \"%1\" and found \"%2\"")
                              .arg(native(zipName), native(storedName(found))));

    if (maxFileSize != 0 && info.uncompressed_size > maxFileSize)
        return raiseError(tr("Not extracting file \"%1\" of size %2, as it is larger than the limit %3.")
                              .arg(native(zipName), TarnTools::sizeString(info.uncompressed_size),
                                   TarnTools::sizeString(maxFileSize)));

    // Every mode writes a complete, verified copy before it takes the
    // target's name, so a failure never damages an existing file.
    QString backup;
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && !targetInfo.isFile() && !targetInfo.isDir())
        return raiseError(tr("Refusing to overwrite file %1.").arg(native(target)));
    if (overwriteMode != Overwrite && targetInfo.exists()) {
        if (overwriteMode == BackupAppend) {
            backup = target + QStringLiteral(".bak");
        } else if (overwriteMode == BackupReplaceSuffix) {
            backup = replacedSuffix(target, QStringLiteral(".bak"));
            // A target that already ends in ".bak" would be its own backup.
            if (backup == target)
                return raiseError(tr("Cannot create backup copy of %1.").arg(native(target)));
        } else {
            return raiseError(tr("Refusing to overwrite file %1.").arg(native(target)));
        }
    }

    const int slash = target.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !QFileInfo(target.left(slash)).isDir())
        QDir().mkpath(target.left(slash));

    if (!copyEntry(zipName, target, backup, info.uncompressed_size))
        return false;

    ++extractedCount;
    progress(extractedCount, zipName);
    return true;
}

// Streams the current entry into outputName through a temporary file, which
// takes that name only when all data was written and the entry verified.
bool TarnUnZip::copyEntry(const QString &zipName, const QString &outputName, const QString &backup,
                          quint64 declaredSize)
{
    unzFile z = handle(zip);
    int rc = unzOpenCurrentFile(z);
    if (rc != UNZ_OK)
        return raiseError(QStringLiteral("UNZIP: unzOpenCurrentFile failed (%1)").arg(rc));
    CurrentEntryGuard entry(z);

    SaveFile out(outputName);
    if (!backup.isEmpty()) {
        out.setBackup(true);
        out.setBackupPath(backup);
    }
    if (!out.open(QIODevice::WriteOnly))
        return raiseError(tr("Failed to write to %1: %2").arg(native(outputName), out.failureReason()));

    QByteArray buffer(BufferSize, '\0');
    quint64 total = 0;
    for (;;) {
        const int n = unzReadCurrentFile(z, buffer.data(), unsigned(buffer.size()));
        if (n == 0)
            break;
        if (n < 0)
            return raiseError(QStringLiteral("UNZIP: unzReadCurrentFile failed (%1)").arg(n));
        total += quint64(n);
        if (maxFileSize != 0 && total > maxFileSize)
            return raiseError(tr("Stopping after extracting %1 bytes from %2 (Limit reached.)")
                                  .arg(TarnTools::sizeString(maxFileSize), native(zipName)));
        if (out.file()->write(buffer.constData(), n) != n)
            return raiseError(tr("Failed to write to %1: %2").arg(native(outputName), out.file()->errorString()));
    }

    rc = entry.close();
    // minizip checks the CRC only when the data reached the declared size;
    // data that ends early has not been verified.
    if (rc == UNZ_OK && total != declaredSize)
        rc = UNZ_CRCERROR;
    if (rc != UNZ_OK)
        return raiseError(QStringLiteral("UNZIP: unzCloseCurrentFile failed (%1)").arg(rc));
    if (out.commit())
        return true;
    if (out.failedStep() == SaveFile::RemoveBackupStep || out.failedStep() == SaveFile::BackupStep)
        return raiseError(tr("Cannot create backup copy of %1.").arg(native(outputName)));
    if (out.failedStep() == SaveFile::RenameStep && !backup.isEmpty())
        return raiseError(tr("Cannot replace file %1.").arg(native(outputName)));
    return raiseError(tr("Failed to write to %1: %2").arg(native(outputName), out.failureReason()));
}
