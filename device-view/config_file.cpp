/*
 * Writes and checks the chunked configuration file that holds a registry image. encode lays out
 * the FRMP, KZCP, REGP and CRCP chunks around the registry's used bytes, and decode checks the
 * same layout: each chunk's id and length, the CRC, and the root section's header. read opens only
 * regular files, limits the size and hands the bytes to decode. apply then swaps the imported
 * bytes into the image and reopens it.
 */
#include "config_file.h"

#include "allfiles.h"
#include "byteorder.h"
#include "crc32.h"
#include "fws_state.h"
#include "regularfile.h"
#include "savefile.h"

#include <QFile>
#include <QtEndian>

namespace {

// True when the four bytes at `at` equal id and the next four, little-endian, equal length.
// Callers check the size first so that all eight bytes lie inside data.
bool chunk(const QByteArray &data, int at, const char *id, quint32 length)
{
    return data.mid(at, 4) == id && qFromLittleEndian<quint32>(data.constData() + at + 4) == length;
}

// Over everything from the KZCP header to the last registry byte.
quint32 checksum(const QByteArray &data)
{
    // Starts after the 8-byte FRMP header and leaves out the last 12 bytes (the CRCP header and
    // the CRC). For example, a 36-byte file with no registry bytes covers 16 bytes: the KZCP and
    // REGP headers.
    return crc32_buf(data.constData() + 8, unsigned(data.size() - 20), 0xFFFFFFFFu);
}

} // namespace

QString ConfigFile::filter()
{
    return tr("Vantrel Configuration Files") + QLatin1String(" (*.kzc);;") + Tools::allFilesFilter();
}

QByteArray ConfigFile::encode(registry_handle *registry)
{
    // Only the used part is written, and never more than the buffer holds.
    const quint32 n = qMin(reg_used_size(registry), reg_buffer_size(registry));
    QByteArray file;
    file.reserve(int(n) + Overhead);
    file.append("FRMP");
    file += Tools::littleEndianBytes<quint32>(n + 28);
    file.append("KZCP");
    file += Tools::littleEndianBytes<quint32>(n + 20);
    file.append("REGP");
    file += Tools::littleEndianBytes<quint32>(n);
    file.append(static_cast<const char *>(reg_buffer(registry)), int(n));
    file.append("CRCP");
    file += Tools::littleEndianBytes<quint32>(4);
    // The CRC field is appended first so the file already has its final size, which checksum needs
    // to find the end of its range; the field is then replaced by the real CRC.
    file.append(4, '\0');
    const quint32 crc = checksum(file);
    file.chop(4);
    file += Tools::littleEndianBytes<quint32>(crc);
    return file;
}

bool ConfigFile::decode(QByteArray *data)
{
    const QByteArray &d = *data;
    const qint64 size = d.size();
    // At least HeaderSize bytes means the FRMP and KZCP headers can be read.
    if (size < HeaderSize || size > MaxFileSize)
        return false;
    const quint32 s = quint32(size);
    if (!chunk(d, 0, "FRMP", s - 8) || !chunk(d, 8, "KZCP", s - 16))
        return false;
    // Overhead is tested before s - Overhead is formed, since that difference is unsigned, and
    // because the CRCP chunk sits 12 bytes from the end.
    if (size < Overhead || !chunk(d, 16, "REGP", s - Overhead))
        return false;
    const char *p = d.constData();
    if (!chunk(d, int(s) - 12, "CRCP", 4) || checksum(d) != qFromLittleEndian<quint32>(p + s - 4))
        return false;
    // A registry that is not empty must start with an 8-byte root header: REG_ROOT_KEY, then a
    // length equal to the rest of the registry bytes. For example, a 136-byte file holds 100
    // registry bytes, so the root length must be 92.
    if (s != Overhead
        && (s < Overhead + 8 || qFromLittleEndian<quint32>(p + 24) != REG_ROOT_KEY
            || qFromLittleEndian<quint32>(p + 28) != s - Overhead - 8))
        return false;
    *data = d.mid(HeaderSize, int(s) - Overhead);
    return true;
}

bool ConfigFile::write(const QString &path, registry_handle *registry, QString *errorString)
{
    return SaveFile::writeNoWait(path, encode(registry), errorString);
}

bool ConfigFile::read(const QString &path, QByteArray *registryBytes, QString *errorString)
{
    // A device or a pipe could block or never end. The size is checked
    // below, where an oversized file has a message of its own.
    QFile file(path);
    QString reason;
    bool refused = false;
    if (!Tools::openRegularFile(&file, -1, &reason, &refused)) {
        *errorString = refused ? tr("Not a regular file.") : reason;
        return false;
    }
    if (file.size() > MaxFileSize) {
        *errorString = tr("File too big.");
        return false;
    }
    // A short read counts as failure and reports the file's own error.
    const QByteArray read = file.read(MaxFileSize);
    if (read.size() != file.size()) {
        *errorString = file.errorString();
        return false;
    }
    QByteArray data = read;
    if (!decode(&data)) {
        *errorString = tr("This is not a configuration file.");
        return false;
    }
    *registryBytes = data;
    return true;
}

registry_handle *ConfigFile::apply(registry_handle *registry, FWSClientRegistry *image, const QByteArray &registryBytes)
{
    // The old handle is closed first, because the bytes under it are replaced next.
    reg_close(registry);
    *image = registryBytes;
    registry_handle *opened = reg_open(image->buffer(), FWSClientRegistry::Size);
    reg_set_dirty(opened);
    return opened;
}
