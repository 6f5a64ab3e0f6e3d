#ifndef FUZZ_SERVER_FIXTURE_H
#define FUZZ_SERVER_FIXTURE_H

// What the firmware server's fuzz targets share: a running server in a
// network namespace of the fuzzer's own (when it may make one), its sends
// dropped, one project pool over a firmware folder and devices in every
// state the services distinguish.
//
// An input is a run of records, each [sender][length, 2 bytes][datagram]:
// the sender byte picks the address (low 3 bits, 192.0.2.20 + n) and the
// port (bits 3-4: 65533, 68, 514, 65533); bit 7 lets the timers run first
// (failure intervals are 0, so every transfer still waiting fails); bit 6
// sets the datagram's last byte to the CRC-8 of the bytes before it, so that
// DISCOVER frames pass their check.

#include "crc8.h"
#include "fws_project_link.h"
#include "fws_server.h"
#include "fws_state_model.h"
#include "project_spec.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstring>
#include <memory>
#include <sched.h>
#include <unistd.h>

namespace FuzzServer {

class Project : public FWSProjectLink
{
public:
    const ProjectSpec &spec() const override { return s; }
    void setPool(FWSPoolItem *) override {}
    ProjectSpec s;
};

inline IPv4 ip(const char *text)
{
    IPv4 a;
    a.fromString(text);
    return a;
}

// 192.0.2.20 + n
inline IPv4 host(unsigned n)
{
    return IPv4(ip("192.0.2.20").value() + n);
}

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Once per process: an application object, settings and files of our own,
// and a network namespace so that the port can be bound without meeting
// anybody (as non-root the server stays stopped and sends nothing).
inline QString &firmwareFolder()
{
    static QString folder;
    return folder;
}

inline bool &canRun()
{
    static bool flag = false;
    return flag;
}

inline void initialize(int *argc, char ***argv)
{
    qInstallMessageHandler(quiet);
    canRun() = ::geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0;
    static QTemporaryDir dir;
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    static QCoreApplication app(*argc, *argv);
    QCoreApplication::setOrganizationName(QStringLiteral("vz-fuzz"));
    QCoreApplication::setApplicationName(QStringLiteral("fws"));
    firmwareFolder() = dir.filePath(QStringLiteral("firmware"));
    QDir().mkpath(firmwareFolder());
    const auto write = [](const QString &name, int size) {
        QFile f(firmwareFolder() + QLatin1Char('/') + name);
        f.open(QIODevice::WriteOnly);
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = char(i * 7);
        f.write(bytes);
    };
    write(QStringLiteral("Z7r3-demo-1.0-firmware.kzf"), 1500);
    write(QStringLiteral("Z7x-a-firmware.kzf"), 10);
    write(QStringLiteral("Z7x-b-firmware.kzf"), 10);
    write(QStringLiteral("Z7e-demo-firmware.kzf"), 0);
}

// The server and its devices, built afresh for every input:
//   .20 02:00:00:00:00:01 no address state
//   .21 02:00:00:00:00:02 offered
//   .22 02:00:00:00:00:03 assigned, reading its boot file (block 1 in flight)
//   .23 02:00:00:00:00:04 assigned, sub-architecture with two images
//   .24 02:00:00:00:00:05 assigned, empty image
//   .25 02:00:00:00:00:06 disabled
//   02:00:00:00:00:07 in the pool "Other"
struct Fixture
{
    Fixture()
    {
        server.model()->setNow(now);
        server.setLocalAddresses({entry("192.0.2.1", "255.255.255.128")});
        server.setSendHook([](const FWSServer::Datagram &) {});
        server.setFailTimeouts(0, 0);
        project.s.projectFile = QDir(firmwareFolder()).filePath(QStringLiteral("../demo.kzp"));
        project.s.name = QStringLiteral("demo");
        pool = server.model()->loadPool(&project);
        pool->setFirmwareFolder(firmwareFolder());
        pool->setLeaseTime(60);
        for (int n = 0; n < 6; ++n) {
            auto *c = new FWSClientItem;
            c->info.mac = Mac(0x020000000001ull + quint64(n));
            c->properties.address = FWSAddressEntry(host(n), ip("255.255.255.128"));
            c->vendorClass = QStringLiteral("Z7r3");
            server.model()->addClient(pool, c);
            devices[n] = c;
        }
        devices[1]->dhcp = FWSClientItem::Offered;
        for (int n = 1; n < 6; ++n)
            devices[n]->stateTime = now;
        for (int n = 2; n < 6; ++n) {
            devices[n]->dhcp = FWSClientItem::Assigned;
            devices[n]->info.address = devices[n]->properties.address;
        }
        devices[3]->properties.subArch = QStringLiteral("Z7x");
        devices[4]->vendorClass = QStringLiteral("Z7e");
        devices[5]->enabled = false;
        auto *alien = new FWSClientItem;
        alien->info.mac = Mac(0x020000000007ull);
        alien->properties.address = FWSAddressEntry(ip("192.0.2.27"), ip("255.255.255.128"));
        server.model()->addClient(server.model()->state()->alienPool(), alien);
        if (canRun())
            server.start();
        static const char read[] = "\0\1Z7r3-demo-1.0-firmware.kzf\0octet";
        server.dispatch(ip("192.0.2.22"), FWSServer::Port, reinterpret_cast<const unsigned char *>(read),
                        sizeof read);
    }

    // A configuration download from .20 and an upload to .21 (a fresh
    // image of defaults), each waiting for the device's first answer.
    void startConfigTransfers()
    {
        server.loadClientRegistry(devices[0]);
        FWSClientRegistry image;
        image.initConfig();
        server.saveClientRegistry(devices[1], image);
    }

    static QNetworkAddressEntry entry(const char *address, const char *netmask)
    {
        QNetworkAddressEntry e;
        e.setIp(QHostAddress(QLatin1String(address)));
        e.setNetmask(QHostAddress(QLatin1String(netmask)));
        return e;
    }

    // Plays the records of one input.
    void play(const uint8_t *data, size_t size)
    {
        static const int ports[4] = {FWSServer::Port, 68, 514, FWSServer::Port};
        size_t pos = 0;
        while (size - pos >= 3) {
            const unsigned sender = data[pos];
            size_t length = size_t(data[pos + 1]) << 8 | data[pos + 2];
            pos += 3;
            length = qMin(length, size - pos);
            if (sender & 0x80)
                QCoreApplication::processEvents();
            // The datagram in a buffer of its own size, so that a read past
            // its end is seen.
            std::unique_ptr<unsigned char[]> datagram(new unsigned char[length ? length : 1]);
            if (length)
                std::memcpy(datagram.get(), data + pos, length);
            if ((sender & 0x40) && length >= 2)
                datagram[length - 1] = crc8_buf(datagram.get(), unsigned(length - 1), 0xFF);
            server.dispatch(host(sender & 7), ports[(sender >> 3) & 3], datagram.get(),
                            unsigned(length));
            pos += length;
        }
        QCoreApplication::processEvents();
    }

    const QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    Project project; // outlives the pool
    FWSServer server;
    FWSPoolItem *pool = nullptr;
    FWSClientItem *devices[6] = {};
};

} // namespace FuzzServer

#endif
