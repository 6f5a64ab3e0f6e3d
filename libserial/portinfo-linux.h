#ifndef SER_PORTINFO_LINUX_H
#define SER_PORTINFO_LINUX_H

#include "ser-portinfo.h"

#include <functional>

class QIODevice;

// The Linux scan of the port registry: USB serial adapters from sysfs, and
// the standard serial ports with their PCI names or UART types.
class pSerUnixPortDeviceInfo
{
public:
    // Stores every port found under its name; the caller holds the registry lock.
    static void populate(SerPortDeviceTable &table);

    // Where the system's files are: prefixed to everything the scan reads
    // (the sysfs and device folders, the PCI name list) and to the device
    // paths that ports open. Empty (the real system) by default.
    static QString rootPrefix();
    static void setRootPrefix(const QString &prefix);

    // The serial-information request of an open port (the driver's UART
    // type); true with the type, false when the driver refuses it. An empty
    // function restores the real request.
    typedef std::function<bool(int fd, const QString &name, int *uartType)> SerialInfoRequest;
    static void setSerialInfoRequest(const SerialInfoRequest &request);

    // The maker of this system's USB serial adapters (build settings).
    static QString makerName();
    static int makerProductIdFirst();   // the first of eight consecutive ids
    static bool isMakerProductId(int id);
    static bool isFtdiProductId(int id);
    enum { FtdiVendorId = 0x0403 };

    // The name of a UART type as the serial driver reports it; empty for
    // types without a name (0, 9, above 12).
    static QString uartName(int type);

    // A sysfs attribute: its first line (at most 256 bytes), white space simplified.
    static QString attributeText(QIODevice &file);
    // The attribute as a number in a base (16, or 0 for C notation); 0 when it is none.
    static int attributeNumber(QIODevice &file, int base);
    // The same from files: empty text / -1 when the file cannot be opened.
    static QString readAttributeText(const QString &path);
    static int readAttributeNumber(const QString &path, int base);

    // The device's name in a PCI id list; empty when the list does not name it.
    static QString pciDeviceName(QIODevice &ids, int vendor, int device);
    static QString pciDeviceName(const QString &idsPath, int vendor, int device);
    static QString pciIdsPath();   // under the root prefix
};

#endif
