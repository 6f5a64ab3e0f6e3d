#ifndef DEVICE_VIEW_CONFIG_FILE_H
#define DEVICE_VIEW_CONFIG_FILE_H

#include "registry.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

class FWSClientRegistry;

// The configuration file ("kzc") that a device's registry image is exported
// to and imported from. All numbers are 32-bit little-endian:
//
//     "FRMP" n+28  "KZCP" n+20  "REGP" n  <n registry bytes>  "CRCP" 4  crc
//
// The registry bytes are the image's used part, root section first. The CRC
// (reflected CRC-32 from 0xFFFFFFFF, not inverted at the end) covers the
// KZCP and REGP headers and the registry bytes.
class ConfigFile
{
    Q_DECLARE_TR_FUNCTIONS(ConfigFile)

public:
    enum {
        HeaderSize = 24,
        Overhead = 36,
        MaxRegistrySize = 4096,
        MaxFileSize = MaxRegistrySize + Overhead
    };

    // The file dialogs' filter.
    static QString filter();

    // The whole file for the registry's used part.
    static QByteArray encode(registry_handle *registry);
    // Checks a whole file's bytes; on success replaces `data` by the
    // registry bytes, else leaves it as it was.
    static bool decode(QByteArray *data);

    // Writes the file completely or not at all; false with the reason.
    static bool write(const QString &path, registry_handle *registry, QString *errorString);
    // Reads and checks a file; false with the text to show ("File too big.",
    // "This is not a configuration file." or the file's error).
    static bool read(const QString &path, QByteArray *registryBytes, QString *errorString);

    // Puts imported registry bytes into the image: closes `registry` (any
    // handle of the image on `image`, or null), copies at most 4096 bytes,
    // opens the image again and marks it changed. The new root handle, null
    // when the store has no memory left.
    static registry_handle *apply(registry_handle *registry, FWSClientRegistry *image, const QByteArray &registryBytes);
};

#endif
