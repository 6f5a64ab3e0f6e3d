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
    volatile int sink = pSerUnixPortDeviceInfo::attributeText(file).size();
    file.seek(0);
    sink = sink + pSerUnixPortDeviceInfo::attributeNumber(file, 16);
    file.seek(0);
    sink = sink + pSerUnixPortDeviceInfo::attributeNumber(file, 0);
    file.seek(0);
    QString name = pSerUnixPortDeviceInfo::pciDeviceName(file, vendor, device);
    // A name comes from one line and is never longer than a line may be.
    if (name.size() > 1024)
        __builtin_trap();
    (void)sink;
    return 0;
}
