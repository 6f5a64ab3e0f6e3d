// Memory under a flood: the resident size of a running firmware server
// before and after 1,000,000 syslog datagrams and 100,000 device information
// answers with distinct MACs, with the number of entries in "Other". Neither
// flood may grow the server without bound.
#include "crc8.h"
#include "fws_server.h"
#include "fws_state_model.h"

#include <QCoreApplication>
#include <QByteArray>

#include <cstdio>
#include <sched.h>
#include <unistd.h>

namespace {

// Resident size in KiB.
long residentKiB()
{
    long pages = 0, resident = 0;
    FILE *f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
        resident = -1;
    std::fclose(f);
    return resident < 0 ? -1 : resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void feed(FWSServer &server, const QByteArray &datagram, int port)
{
    server.dispatch(IPv4(0xC0000214 + quint32(port & 0xFF)), port,
                    reinterpret_cast<const unsigned char *>(datagram.constData()), unsigned(datagram.size()));
}

QByteArray info(quint64 mac)
{
    QByteArray b("DISCOVER");
    b += '\0';
    b += '\2';
    const char tlvHeader[4] = {0, 8, 0x15, 0};
    b.append(tlvHeader, 4);
    for (int i = 5; i >= 0; --i)
        b += char(mac >> (8 * i));
    const char name[] = {0, 5, 0x03, 0x01, 's', 'i', 'm'};
    b.append(name, sizeof name);
    b += char(crc8_buf(b.constData(), unsigned(b.size()), 0xFF));
    return b;
}

} // namespace

int main(int argc, char *argv[])
{
    // The port is bound in a network namespace of our own when we may make
    // one; otherwise the server is fed without a socket.
    const bool isolated = ::geteuid() == 0 && ::unshare(CLONE_NEWNET) == 0;
    qputenv("XDG_CONFIG_HOME", "/nonexistent-vz-bench");
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("vz-bench"));
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    FWSServer server;
    if (isolated)
        server.start();
    long lines = 0;
    QObject::connect(&server, qOverload<IPv4, QString, bool>(&FWSServer::message), [&](IPv4, QString, bool) { ++lines; });
    QCoreApplication::processEvents();

    const long start = residentKiB();
    for (int i = 0; i < 1000000; ++i) {
        QByteArray line = "<13>Jan  1 12:00:00 z7 line " + QByteArray::number(i) + " "
            + QByteArray(i % 1900, char('a' + i % 26));
        feed(server, line, 1024 + i % 60000);
        if (i % 10000 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const long afterSyslog = residentKiB();
    for (int i = 0; i < 100000; ++i) {
        feed(server, info(0x020000000000ull + quint64(i)), FWSServer::Port);
        if (i % 1000 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const long afterInfo = residentKiB();
    const int other = server.model()->state()->alienPool()->clientCount();

    std::printf("Firmware server memory under a flood (%s)\n", isolated ? "port bound" : "no socket");
    std::printf("  resident at start:                       %8ld KiB\n", start);
    std::printf("  after 1,000,000 syslog datagrams:        %8ld KiB (+%ld KiB, %ld lines emitted)\n", afterSyslog,
                afterSyslog - start, lines);
    std::printf("  after 100,000 answers with new MACs:     %8ld KiB (+%ld KiB)\n", afterInfo, afterInfo - afterSyslog);
    std::printf("  entries in \"Other\": %d (limit %d)\n", other, int(FWSServer::MaxOtherClients));
    return 0;
}
