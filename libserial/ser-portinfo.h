#ifndef SER_PORTINFO_H
#define SER_PORTINFO_H

#include <QHash>
#include <QPixmap>
#include <QString>
#include <QStringList>

// One serial port as the registry knows it.
class SerPortDeviceItem
{
public:
    enum Flag : quint32 {
        PortSerial = 0x1,
        PortUsb = 0x2,
        PortMaker = 0x8,      // a USB adapter of this system's maker
        PortNetwork = 0x10,
        PortInUse = 0x2000,   // open in this process
        PortHidden = 0x4000,  // not found by the last scan
        PortAdded = 0x8000    // entered by opening a port the scan did not know
    };

    SerPortDeviceItem() = default;
    SerPortDeviceItem(const QString &name, const QString &device, const QString &description,
                      const QString &manufacturer, quint32 flags);

    // name + " (" + description + ")"
    QString friendlyDescription() const;
    void unhide() { flags &= ~quint32(PortHidden); }
    // A 16-pixel picture of the kind of port.
    QPixmap icon() const;

    bool operator==(const SerPortDeviceItem &o) const;
    bool operator!=(const SerPortDeviceItem &o) const { return !(*this == o); }

    QString name;          // registry key, e.g. ttyS0
    QString device;        // device path; empty for an unknown port
    QString description;
    QString manufacturer;
    quint32 flags = 0;
};

typedef QHash<QString, SerPortDeviceItem> SerPortDeviceTable;

// The process-wide registry of serial ports, filled by scanning the system.
// Every operation may be called from any thread.
class SerPortDeviceInfo
{
public:
    static QString defaultSerialPort();
    static QStringList serialSpeedNames();

    // Rescans: ports not found again are hidden unless open or entered by opening.
    static void update();
    // A copy of the table (scanned first when empty).
    static SerPortDeviceTable devices();
    // The entry of that name, made visible again; the empty entry when unknown.
    static SerPortDeviceItem find(const QString &name);
    // After a rescan, the first visible entry whose description (and
    // manufacturer, unless empty) contains the texts, ignoring letter case.
    static SerPortDeviceItem findDeviceByDescription(const QString &manufacturer, const QString &description);
    static SerPortDeviceItem findDeviceByDescription(const QString &description);
    static QString friendlyDescription(const QString &name);
    static QString deviceName(const QString &name);
    // Inserts or overwrites the entry under item.name.
    static void replaceItem(const SerPortDeviceItem &item);
    // Visible serial ports / all visible ports, sorted by portLessThan.
    static QStringList serialPortNames();
    static QStringList allPortNames();
};

// The order of port names: "tty" names first, then by numExpand keys.
bool portLessThan(const QString &a, const QString &b);
// The sort key: every run of digits padded to at least ten with zeros.
QString numExpand(const QString &name);

// Keeps the library's image bundle linked into every program that uses it.
class pSerPortDeviceInfo
{
public:
    static void dummyCall(int (*)());
};

#endif
