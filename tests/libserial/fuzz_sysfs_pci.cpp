// The scan's readers of outside files: a sysfs attribute (first line, text
// and numbers) and the PCI id list, with ids taken from the input.
#include "portinfo-linux.h"

#include <QBuffer>
#include <QByteArray>
#include <QtEndian>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    int vendor = qFromBigEndian<quint16>(data);
    int device = qFromBigEndian<quint16>(data + 2);
    QByteArray bytes(reinterpret_cast<const char *>(data + 4), int(size - 4));

    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    // Each result kept on its own: any int is a valid number, and a sum of
    // them could overflow here, in the harness, rather than in the readers.
    volatile int text = pSerUnixPortDeviceInfo::attributeText(file).size();
    file.seek(0);
    volatile int hex = pSerUnixPortDeviceInfo::attributeNumber(file, 16);
    file.seek(0);
    volatile int number = pSerUnixPortDeviceInfo::attributeNumber(file, 0);
    file.seek(0);
    QString name = pSerUnixPortDeviceInfo::pciDeviceName(file, vendor, device);
    // A name comes from one line and is never longer than a line may be.
    if (name.size() > 1024)
        __builtin_trap();
    (void)text;
    (void)hex;
    (void)number;
    return 0;
}
