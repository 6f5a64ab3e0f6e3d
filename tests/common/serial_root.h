#ifndef VZ_TEST_SERIAL_ROOT_H
#define VZ_TEST_SERIAL_ROOT_H

// A small system tree for the serial library's scan and ports: sysfs folders
// and links laid out as the kernel lays them out, device entries that link to
// pseudo-terminals the test holds, and a PCI id list. Installed as the
// library's root prefix while it exists.

#include "portinfo-linux.h"
#include "test_tmp.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>

class SerialRoot
{
public:
    SerialRoot() : dir(TestTmp::folderTemplate(QStringLiteral("serial-root")))
    {
        for (const char *dir : { "dev", "sys/bus/usb-serial/devices", "sys/class/tty", "sys/devices",
                                 "usr/share/misc" })
            QDir(path()).mkpath(QLatin1String(dir));
        // Ports named "pts/N" open the pseudo-terminals of the real system.
        link("dev/pts", "/dev/pts");
        link("dev/null", "/dev/null");
        pSerUnixPortDeviceInfo::setRootPrefix(path());
    }
    ~SerialRoot() { pSerUnixPortDeviceInfo::setRootPrefix(QString()); }

    QString path() const { return dir.path(); }
    QString file(const QString &relative) const { return dir.filePath(relative); }

    bool link(const QString &relative, const QString &target)
    {
        QFile::remove(file(relative));
        QDir().mkpath(QFileInfo(file(relative)).path());
        return QFile::link(target, file(relative));
    }
    bool write(const QString &relative, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file(relative)).path());
        QFile f(file(relative));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    void remove(const QString &relative) { QFile::remove(file(relative)); }

    // A USB serial adapter: the interface folder with the tty below it, the
    // USB device folder two levels up holding the attributes given (a
    // missing key is a missing file), and the bus and class links.
    void addUsbAdapter(const QString &name, const QString &devTarget, const QMap<QString, QByteArray> &attributes,
                       const QString &usbDevice = QStringLiteral("usb1/1-2"))
    {
        const QString usb = QStringLiteral("sys/devices/pci0000:00/0000:00:14.0/") + usbDevice + QLatin1Char('/');
        const QString iface = usb + usbDevice.section(QLatin1Char('/'), -1) + QStringLiteral(":1.0/");
        const QString tty = iface + name + QStringLiteral("/tty/") + name;
        QDir(path()).mkpath(tty);
        for (const char *attr : { "product", "manufacturer", "idVendor", "idProduct" }) {
            remove(usb + attr);
            if (attributes.contains(QLatin1String(attr)))
                write(usb + attr, attributes.value(QLatin1String(attr)));
        }
        link(tty + QStringLiteral("/device"), QStringLiteral("../../../") + name);
        link(QStringLiteral("sys/bus/usb-serial/devices/") + name, file(iface + name));
        link(QStringLiteral("sys/class/tty/") + name, file(tty));
        if (!devTarget.isEmpty())
            link(QStringLiteral("dev/") + name, devTarget);
    }

    // A standard serial port whose device folder is sys/devices/<deviceDir>,
    // with vendor and device files when given.
    void addStandardPort(const QString &name, const QString &devTarget, const QString &deviceDir,
                         const QMap<QString, QByteArray> &attributes = {})
    {
        const QString device = QStringLiteral("sys/devices/") + deviceDir;
        const QString tty = device + QStringLiteral("/tty/") + name;
        QDir(path()).mkpath(tty);
        for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
            write(device + QLatin1Char('/') + it.key(), it.value());
        link(tty + QStringLiteral("/device"), QStringLiteral("../../../") + deviceDir.section(QLatin1Char('/'), -1));
        link(QStringLiteral("sys/class/tty/") + name, file(tty));
        if (!devTarget.isEmpty())
            link(QStringLiteral("dev/") + name, devTarget);
    }

    void setPciIds(const QByteArray &text) { write(QStringLiteral("usr/share/misc/pci.ids"), text); }

private:
    QTemporaryDir dir;
};

#endif
