/*
 * Keeps one process-wide port table keyed by name, plus two cached sorted name lists, behind one
 * mutex. Readers scan once when the table is empty. update and findDeviceByDescription rescan each
 * time, first marking stored ports hidden unless they are in use or added. A name cache left empty
 * counts as unbuilt and is rebuilt from the table, with tty names first and digit runs compared by
 * value.
 */
#include "ser-portinfo.h"
#include "portinfo-linux.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

// The registration function of the image bundle (made by rcc).
int qInitResources_libserial();

namespace {

SerPortDeviceTable l_port_list;
QStringList l_serial_port_names;   // empty: not built
QStringList l_all_port_names;
// Not recursive: the rescan and the scan run inside the caller's lock.
QMutex l_portinfo_lock;

// Ports that populate does not find again stay in the table, hidden, unless flagged in use or
// added; the cleared name lists are rebuilt on their next request.
void do_update()
{
    for (SerPortDeviceItem &item : l_port_list)
        if (!(item.flags & (SerPortDeviceItem::PortInUse | SerPortDeviceItem::PortAdded)))
            item.flags |= SerPortDeviceItem::PortHidden;
    l_serial_port_names.clear();
    l_all_port_names.clear();
    pSerUnixPortDeviceInfo::populate(l_port_list);
}

// When a scan finds nothing the table stays empty, so each later reader scans again.
void scanWhenEmpty()
{
    if (l_port_list.isEmpty())
        do_update();
}

// Keeps the visible ports that have every bit of required; 0 keeps all visible ones.
QStringList visibleNames(quint32 required)
{
    QStringList names;
    for (auto it = l_port_list.cbegin(); it != l_port_list.cend(); ++it)
        if ((it->flags & required) == required && !(it->flags & SerPortDeviceItem::PortHidden))
            names << it.key();
    std::stable_sort(names.begin(), names.end(), portLessThan);
    return names;
}

} // namespace

// --- SerPortDeviceItem --------------------------------------------------------

SerPortDeviceItem::SerPortDeviceItem(const QString &name, const QString &device, const QString &description,
                                     const QString &manufacturer, quint32 flags)
    : name(name), device(device), description(description), manufacturer(manufacturer), flags(flags)
{
}

QString SerPortDeviceItem::friendlyDescription() const
{
    return name + QStringLiteral(" (") + description + QLatin1Char(')');
}

QPixmap SerPortDeviceItem::icon() const
{
    pSerPortDeviceInfo::dummyCall(&qInitResources_libserial);
    const char *resource;
    // The USB icon with the maker flag wins over the plain USB one, and USB wins over network.
    if ((flags & PortUsb) && (flags & PortMaker))
        resource = ":/icons/i16_usb_mrv.png";
    else if (flags & PortUsb)
        resource = ":/icons/i16_usb.png";
    else if (flags & PortNetwork)
        resource = ":/icons/i16_plug_net.png";
    else
        resource = ":/icons/i16_plug.png";
    return QPixmap(QLatin1String(resource));
}

bool SerPortDeviceItem::operator==(const SerPortDeviceItem &o) const
{
    return name == o.name && device == o.device && description == o.description
        && manufacturer == o.manufacturer && flags == o.flags;
}

void pSerPortDeviceInfo::dummyCall(int (*)())
{
}

// --- SerPortDeviceInfo --------------------------------------------------------

QString SerPortDeviceInfo::defaultSerialPort()
{
    return QStringLiteral("/dev/ttyS0");
}

QStringList SerPortDeviceInfo::serialSpeedNames()
{
    return { "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400" };
}

void SerPortDeviceInfo::update()
{
    QMutexLocker lock(&l_portinfo_lock);
    do_update();
}

SerPortDeviceTable SerPortDeviceInfo::devices()
{
    QMutexLocker lock(&l_portinfo_lock);
    // Returns a copy that still holds the hidden ports.
    scanWhenEmpty();
    return l_port_list;
}

SerPortDeviceItem SerPortDeviceInfo::find(const QString &name)
{
    QMutexLocker lock(&l_portinfo_lock);
    scanWhenEmpty();
    auto it = l_port_list.find(name);
    if (it == l_port_list.end())
        return SerPortDeviceItem();
    // unhide() acts on the stored item, not on the copy, so its effect stays in the table.
    it->unhide();
    return *it;
}

SerPortDeviceItem SerPortDeviceInfo::findDeviceByDescription(const QString &manufacturer,
                                                             const QString &description)
{
    QMutexLocker lock(&l_portinfo_lock);
    // Rescans before every search; the first visible match in table order wins, and an empty
    // manufacturer matches any.
    do_update();
    for (const SerPortDeviceItem &item : qAsConst(l_port_list)) {
        if (item.flags & SerPortDeviceItem::PortHidden)
            continue;
        if (!item.description.contains(description, Qt::CaseInsensitive))
            continue;
        if (!manufacturer.isEmpty() && !item.manufacturer.contains(manufacturer, Qt::CaseInsensitive))
            continue;
        return item;
    }
    return SerPortDeviceItem();
}

SerPortDeviceItem SerPortDeviceInfo::findDeviceByDescription(const QString &description)
{
    return findDeviceByDescription(QString(), description);
}

QString SerPortDeviceInfo::friendlyDescription(const QString &name)
{
    SerPortDeviceItem item = find(name);
    // An item with an empty device path gives back the name itself.
    return item.device.isEmpty() ? name : item.friendlyDescription();
}

QString SerPortDeviceInfo::deviceName(const QString &name)
{
    return find(name).device;
}

void SerPortDeviceInfo::replaceItem(const SerPortDeviceItem &item)
{
    QMutexLocker lock(&l_portinfo_lock);
    l_port_list.insert(item.name, item);
    // Both name caches are dropped so the next request rebuilds them with the replaced item.
    l_serial_port_names.clear();
    l_all_port_names.clear();
}

QStringList SerPortDeviceInfo::serialPortNames()
{
    QMutexLocker lock(&l_portinfo_lock);
    scanWhenEmpty();
    // An empty cache counts as unbuilt, so when no port qualifies the list is rebuilt on every
    // call.
    if (l_serial_port_names.isEmpty())
        l_serial_port_names = visibleNames(SerPortDeviceItem::PortSerial);
    return l_serial_port_names;
}

QStringList SerPortDeviceInfo::allPortNames()
{
    QMutexLocker lock(&l_portinfo_lock);
    scanWhenEmpty();
    if (l_all_port_names.isEmpty())
        l_all_port_names = visibleNames(0);
    return l_all_port_names;
}

// --- name order ---------------------------------------------------------------

QString numExpand(const QString &name)
{
    // Pads each run of digits to ten characters with leading zeros so that plain string order
    // follows value: ttyS2 becomes ttyS0000000002 and sorts before ttyS10, which becomes
    // ttyS0000000010. Runs of ten or more digits stay as they are.
    QString key;
    key.reserve(name.size() + 16);
    int i = 0;
    while (i < name.size()) {
        if (!name.at(i).isDigit()) {
            key += name.at(i++);
            continue;
        }
        int start = i;
        while (i < name.size() && name.at(i).isDigit())
            ++i;
        int length = i - start;
        if (length < 10)
            key += QString(10 - length, QLatin1Char('0'));
        key += name.midRef(start, length);
    }
    return key;
}

bool portLessThan(const QString &a, const QString &b)
{
    bool aTty = a.startsWith(QLatin1String("tty"));
    bool bTty = b.startsWith(QLatin1String("tty"));
    // Names that start with tty sort before all others.
    if (aTty != bTty)
        return aTty;
    return numExpand(a) < numExpand(b);
}
