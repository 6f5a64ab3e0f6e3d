/*
 * Finds serial ports for the registry table by reading sysfs and /dev under an optional root
 * prefix. populate first lists the USB serial adapters, taking product, manufacturer and ids from
 * their USB device folder. It then lists the ttyS character devices that open, named from the PCI
 * id list or from the driver's UART type. The prefix and the serial-information request sit behind
 * their own mutex, and populate reads each of them once per scan.
 */
#include "portinfo-linux.h"

#include "numbers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef SER_MAKER_NAME
#error "SER_MAKER_NAME is a build setting (libserial/CMakeLists.txt)"
#endif
#ifndef SER_MAKER_PRODUCT_ID_FIRST
#error "SER_MAKER_PRODUCT_ID_FIRST is a build setting (libserial/CMakeLists.txt)"
#endif

namespace {

struct SerialType
{
    int type;
    const char *name;
};

// UART types as the Linux serial driver numbers them.
const SerialType serial_type_tbl[] = {
    { 1, "8250" },     { 2, "16450" },   { 3, "16550" },      { 4, "16550A" },
    { 5, "Cirrus" },   { 6, "16650" },   { 7, "16650V2" },    { 8, "16750" },
    { 10, "16950/954" }, { 11, "16654" }, { 12, "16850" },
};

const int ftdiProductIds[] = { 0x0232, 0x6001, 0x6007, 0x6008, 0x6009, 0x8372 };

const int attributeLimit = 256;
const int pciLineLimit = 1024;

QMutex l_seam_lock;   // guards the two seams below, never the registry
QString l_root_prefix;
pSerUnixPortDeviceInfo::SerialInfoRequest l_serial_info_request;

// The struct is zeroed before TIOCGSERIAL, so fields the driver does not fill read as zero.
bool realSerialInfo(int fd, const QString &, int *uartType)
{
    struct serial_struct info;
    std::memset(&info, 0, sizeof info);
    if (::ioctl(fd, TIOCGSERIAL, &info) != 0)
        return false;
    *uartType = info.type;
    return true;
}

// Opens non-blocking so the open does not wait for a modem line, without taking a controlling
// terminal, and closed on exec; gives -1 on failure.
int openDevice(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// System and hidden entries are included so device nodes and links are listed; the list is sorted
// by name.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                               QDir::Name);
}

// Cuts a path at its last "/"; false when there is none after the first character.
bool cutLast(QString &path)
{
    int cut = path.lastIndexOf(QLatin1Char('/'));
    // A slash at index 0 is refused, so "/a/b" becomes "/a" but "/a" stays as it is.
    if (cut <= 0)
        return false;
    path.truncate(cut);
    return true;
}

// The folder of the USB device that carries a tty: the device link's target
// two levels up, with its trailing "/".
QString usbDeviceDirectory(const QString &link)
{
    // canonicalFilePath gives empty for a link that does not resolve, which fails the first cut;
    // /s/dev/intf/ttyUSB0 yields /s/dev/.
    QString target = QFileInfo(link).canonicalFilePath();
    if (!cutLast(target) || !cutLast(target))
        return QString();
    return target + QLatin1Char('/');
}

// The name of the folder that holds a device folder.
QString parentName(const QString &deviceDir)
{
    // /r/pci0/dev drops its last name to become /r/pci0, and pci0 is returned; a path of one name
    // gives empty.
    QString path = deviceDir;
    if (!cutLast(path))
        return QString();
    int cut = path.lastIndexOf(QLatin1Char('/'));
    return cut > 0 ? path.mid(cut + 1) : QString();
}

// Four hexadecimal digits at the start of a line, -1 when they are not.
int leadingHex4(const QByteArray &line)
{
    if (line.size() < 4)
        return -1;
    // Only four characters are parsed, in base 16; 0xFFFFFFFF is taken as failure, so "1234 Name"
    // gives 0x1234.
    const unsigned value = Numbers::atoi(line.constData(), 4, 16);
    return value == 0xFFFFFFFFu ? -1 : int(value);
}

// One line of at most pciLineLimit bytes without its line end; the rest of
// a longer line is skipped, so it never reads as a line of its own.
bool readLimitedLine(QIODevice &in, QByteArray &line)
{
    // The extra byte leaves room for the line feed, so a line of exactly pciLineLimit bytes
    // arrives whole.
    line = in.readLine(pciLineLimit + 1);
    if (line.isEmpty())
        return false;
    if (line.endsWith('\n')) {
        line.chop(1);
    } else {
        // No line feed means either the limit cut the line, so its rest is read and dropped, or
        // the input ended and the loop stops at once.
        char c;
        while (in.getChar(&c) && c != '\n') {
        }
    }
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

} // namespace

// --- seams and build settings ---------------------------------------------------

QString pSerUnixPortDeviceInfo::rootPrefix()
{
    QMutexLocker lock(&l_seam_lock);
    return l_root_prefix;
}

void pSerUnixPortDeviceInfo::setRootPrefix(const QString &prefix)
{
    QMutexLocker lock(&l_seam_lock);
    l_root_prefix = prefix;
}

void pSerUnixPortDeviceInfo::setSerialInfoRequest(const SerialInfoRequest &request)
{
    QMutexLocker lock(&l_seam_lock);
    l_serial_info_request = request;
}

QString pSerUnixPortDeviceInfo::makerName()
{
    return QStringLiteral(SER_MAKER_NAME);
}

int pSerUnixPortDeviceInfo::makerProductIdFirst()
{
    return SER_MAKER_PRODUCT_ID_FIRST;
}

bool pSerUnixPortDeviceInfo::isMakerProductId(int id)
{
    // Eight ids from the first one: were it 100, ids 100 to 107 match and 108 does not.
    return id >= makerProductIdFirst() && id < makerProductIdFirst() + 8;
}

bool pSerUnixPortDeviceInfo::isFtdiProductId(int id)
{
    for (int ftdi : ftdiProductIds)
        if (ftdi == id)
            return true;
    return false;
}

QString pSerUnixPortDeviceInfo::uartName(int type)
{
    // Unlisted types give an empty name, which makes populate skip the port.
    for (const SerialType &row : serial_type_tbl)
        if (row.type == type)
            return QLatin1String(row.name);
    return QString();
}

// --- attributes and the PCI name list --------------------------------------------

QString pSerUnixPortDeviceInfo::attributeText(QIODevice &file)
{
    // Only the part before the first line feed is kept; "  Dual  Port" followed by a line feed
    // gives "Dual Port".
    QByteArray bytes = file.read(attributeLimit);
    int end = bytes.indexOf('\n');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes).simplified();
}

int pSerUnixPortDeviceInfo::attributeNumber(QIODevice &file, int base)
{
    bool ok = false;
    // Empty or non-numeric text fails toInt and gives 0; in base 16, "0403" gives 1027.
    int value = attributeText(file).toInt(&ok, base);
    return ok ? value : 0;
}

QString pSerUnixPortDeviceInfo::readAttributeText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return attributeText(file);
}

int pSerUnixPortDeviceInfo::readAttributeNumber(const QString &path, int base)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return attributeNumber(file, base);
}

QString pSerUnixPortDeviceInfo::pciIdsPath()
{
    return rootPrefix() + QStringLiteral("/usr/share/misc/pci.ids");
}

QString pSerUnixPortDeviceInfo::pciDeviceName(QIODevice &ids, int vendor, int device)
{
    // leadingHex4 gives -1 for every line it cannot parse, so a negative vendor would match those
    // lines.
    if (vendor < 0 || device < 0)
        return QString();
    QByteArray line;
    do {
        if (!readLimitedLine(ids, line))
            return QString();
    } while (leadingHex4(line) != vendor);

    while (readLimitedLine(ids, line)) {
        // An empty or unindented line ends the vendor's block, so the device is not listed.
        if (line.isEmpty() || (line.at(0) != '\t' && line.at(0) != ' '))
            return QString();
        // Lines indented twice name subsystems by their vendor, not devices.
        if (line.size() > 1 && line.at(1) == '\t')
            continue;
        // Example: a tab and "1234  Name" trims to "1234  Name"; 1234 matches device 0x1234, and
        // the rest, trimmed, gives "Name".
        QByteArray trimmed = line.trimmed();
        if (leadingHex4(trimmed) == device)
            return QString::fromUtf8(trimmed.mid(4).trimmed());
    }
    return QString();
}

QString pSerUnixPortDeviceInfo::pciDeviceName(const QString &idsPath, int vendor, int device)
{
    QFile ids(idsPath);
    if (!ids.open(QIODevice::ReadOnly))
        return QString();
    return pciDeviceName(ids, vendor, device);
}

// --- the scan -------------------------------------------------------------------

void pSerUnixPortDeviceInfo::populate(SerPortDeviceTable &table)
{
    const QString root = rootPrefix();
    SerialInfoRequest serialInfo;
    {
        // The request is copied under the seam lock and called only after that lock is released.
        QMutexLocker lock(&l_seam_lock);
        serialInfo = l_serial_info_request ? l_serial_info_request : SerialInfoRequest(realSerialInfo);
    }

    // USB serial adapters.
    for (const QString &name : entries(root + QStringLiteral("/sys/bus/usb-serial/devices"))) {
        // Adapters that cannot be opened are left out.
        int fd = openDevice(root + QStringLiteral("/dev/") + name);
        if (fd < 0)
            continue;
        ::close(fd);

        // An empty folder leaves both texts empty and both ids at -1.
        QString dir = usbDeviceDirectory(root + QStringLiteral("/sys/class/tty/") + name + QStringLiteral("/device"));
        QString product, manufacturer;
        int productId = -1, vendorId = -1;
        if (!dir.isEmpty()) {
            product = readAttributeText(dir + QStringLiteral("product"));
            manufacturer = readAttributeText(dir + QStringLiteral("manufacturer"));
            productId = readAttributeNumber(dir + QStringLiteral("idProduct"), 16);
            vendorId = readAttributeNumber(dir + QStringLiteral("idVendor"), 16);
        }

        QString description = product.isEmpty() ? QStringLiteral("USB Serial Port") : product;
        quint32 flags = SerPortDeviceItem::PortSerial | SerPortDeviceItem::PortUsb;
        // A manufacturer text alone decides the maker flag, compared without regard to case; only
        // without it do FtdiVendorId and the product id decide.
        if (!manufacturer.isEmpty()) {
            if (manufacturer.toLower() == makerName().toLower())
                flags |= SerPortDeviceItem::PortMaker;
        } else if (vendorId == FtdiVendorId) {
            // The maker range is tested first, so it wins over ftdiProductIds.
            if (isMakerProductId(productId)) {
                manufacturer = makerName();
                flags |= SerPortDeviceItem::PortMaker;
            } else if (isFtdiProductId(productId)) {
                manufacturer = QStringLiteral("FTDI");
            }
        }
        table.insert(name, SerPortDeviceItem(name, QStringLiteral("/dev/") + name, description, manufacturer, flags));
    }

    // On-board and PCI serial ports.
    const QString devDir = root + QStringLiteral("/dev/");
    for (const QString &name : entries(devDir)) {
        if (!name.startsWith(QLatin1String("ttyS")))
            continue;
        struct stat st;
        // stat follows links, so a link to a character device counts; nothing else passes.
        if (::stat(QFile::encodeName(devDir + name).constData(), &st) != 0 || !S_ISCHR(st.st_mode))
            continue;
        int fd = openDevice(devDir + name);
        if (fd < 0)
            continue;

        QString description;
        // Empty when the device link does not resolve; then parentName is empty and the PCI lookup
        // is skipped.
        QString deviceDir = QFileInfo(root + QStringLiteral("/sys/class/tty/") + name + QStringLiteral("/device"))
                                .canonicalFilePath();
        if (parentName(deviceDir).startsWith(QLatin1String("pci"))) {
            int vendor = readAttributeNumber(deviceDir + QStringLiteral("/vendor"), 16);
            int device = readAttributeNumber(deviceDir + QStringLiteral("/device"), 0);
            // -1 from a missing file and 0 from unreadable text both skip the lookup; the device
            // id, read in base 0, accepts C notation.
            if (vendor > 0 && device > 0)
                description = pciDeviceName(pciIdsPath(), vendor, device);
        }
        // Without a PCI name, the port needs a UART type that the driver reports and uartName
        // knows; otherwise it is dropped.
        if (description.isEmpty()) {
            int type = 0;
            if (!serialInfo(fd, name, &type)) {
                ::close(fd);
                continue;
            }
            description = uartName(type);
            if (description.isEmpty()) {
                ::close(fd);
                continue;
            }
        }
        ::close(fd);
        table.insert(name, SerPortDeviceItem(name, QStringLiteral("/dev/") + name, description, QString(),
                                             SerPortDeviceItem::PortSerial));
    }
}
