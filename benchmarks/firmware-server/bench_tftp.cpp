// TFTP boot speed: a 64 MiB image fetched by Debian's curl across a veth
// pair from the firmware server and from tftpd-hpa's in.tftpd, in turns over
// ROUNDS rounds (5) that alternate which server goes first; every fetched
// file is compared with the image. Prints each server's times with their
// min, median and max, and the ratio of the medians' throughputs.
//
// Needs root (network namespaces; in.tftpd -s chroots). TFTPD names the
// in.tftpd program (default /usr/sbin/in.tftpd); scripts/bench-fws-tftp
// installs tftpd-hpa when it is missing and runs this program.
#include "fws_server.h"
#include "fws_project_link.h"
#include "fws_state_model.h"
#include "netns.h"
#include "project_spec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const char Image[] = "Z7r3-bench-firmware.kzf";
const qint64 ImageSize = qint64(64) << 20;
const int TftpdPort = 6969;

class BenchProject : public FWSProjectLink
{
public:
    const ProjectSpec &spec() const override { return s; }
    void setPool(FWSPoolItem *) override {}
    ProjectSpec s;
};

IPv4 ip(const char *text)
{
    IPv4 a;
    a.fromString(text);
    return a;
}

// Runs a program and keeps this event loop serving until it ends.
int run(const QString &program, const QStringList &args, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return -1;
    QEventLoop loop;
    QObject::connect(&p, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning)
        loop.exec();
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
}

// Seconds for one fetch of the image by curl in the peer namespace into
// `out`, or -1.
double fetch(const TestNet::NamedNamespace &peer, const QString &curl, int port, const QString &out)
{
    const QStringList args = peer.wrap(curl, {QStringLiteral("-s"), QStringLiteral("--tftp-no-options"),
                                              QStringLiteral("--local-port"), QStringLiteral("65533"),
                                              QStringLiteral("--max-time"), QStringLiteral("300"),
                                              QStringLiteral("-o"), out,
                                              QStringLiteral("tftp://192.0.2.1:%1/%2").arg(port).arg(QLatin1String(Image))});
    QElapsedTimer t;
    t.start();
    if (run(QStringLiteral("ip"), args, 320000) != 0)
        return -1;
    return t.elapsed() / 1000.0;
}

// Whether the fetched file holds the image byte for byte; it is removed.
bool sameAsImage(const QString &path, const QByteArray &image)
{
    QFile f(path);
    const bool same = f.open(QIODevice::ReadOnly) && f.readAll() == image;
    f.close();
    QFile::remove(path);
    return same;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

struct Server
{
    const char *name;
    int port;
    QList<double> seconds;
};

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}

void printSummary(const Server &s)
{
    const double mb = double(ImageSize) / 1e6;
    const double lo = *std::min_element(s.seconds.begin(), s.seconds.end());
    const double hi = *std::max_element(s.seconds.begin(), s.seconds.end());
    std::printf("  %-16s min %6.3f s  median %6.3f s  max %6.3f s  (%7.2f MB/s at the median; slowest/fastest %.2f)\n",
                s.name, lo, median(s.seconds), hi, mb / median(s.seconds), hi / lo);
}

} // namespace

int main(int argc, char *argv[])
{
    TestNet::isolate();
    QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });
    if (!TestNet::bringUpLoopback()) {
        std::fprintf(stderr, "bench_tftp: %s\n", qPrintable(TestNet::reason()));
        return 2;
    }
    const QString curl = QStandardPaths::findExecutable(QStringLiteral("curl"));
    const QString tftpd = qEnvironmentVariable("TFTPD", QStringLiteral("/usr/sbin/in.tftpd"));
    if (curl.isEmpty() || !QFile::exists(tftpd)) {
        std::fprintf(stderr, "bench_tftp: needs curl and %s\n", qPrintable(tftpd));
        return 2;
    }
    const int rounds = qMax(1, qEnvironmentVariableIntValue("ROUNDS") ? qEnvironmentVariableIntValue("ROUNDS") : 5);

    TestNet::NamedNamespace peer(QStringLiteral("tftp"));
    if (!peer.isValid() || !TestNet::ip(QStringLiteral("link add vA type veth peer name vB"))
        || !TestNet::ip(QStringLiteral("link set vB netns ") + peer.name())
        || !TestNet::ip(QStringLiteral("addr add 192.0.2.1/25 dev vA")) || !TestNet::ip(QStringLiteral("link set vA up"))
        || !TestNet::ip(QStringLiteral("route add default via 192.0.2.126 dev vA"))
        || !peer.ip(QStringLiteral("link set lo up")) || !peer.ip(QStringLiteral("addr add 192.0.2.20/25 dev vB"))
        || !peer.ip(QStringLiteral("link set vB up")) || !peer.ip(QStringLiteral("route add default via 192.0.2.1 dev vB"))) {
        std::fprintf(stderr, "bench_tftp: the namespaces could not be made\n");
        return 2;
    }

    QTemporaryDir dir;
    // in.tftpd serves as an unprivileged user: the folder and the image must
    // be readable by everybody.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    const QString path = dir.filePath(QLatin1String(Image));
    QByteArray image(int(ImageSize), Qt::Uninitialized);
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i & 0xFFFFF) * 131 >> 3 ^ i >> 20);
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(image) != image.size() || !f.flush()) {
            std::fprintf(stderr, "bench_tftp: the image could not be written\n");
            return 2;
        }
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Fetched files go to memory where there is a memory file system, so
    // that the client's writes cost the same for both servers and little.
    QTemporaryDir outDir(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/vz-bench-tftp-XXXXXX")
                                                                    : dir.filePath(QStringLiteral("out-XXXXXX")));
    const QString out = outDir.filePath(QStringLiteral("fetched"));

    // Our server: one device, already assigned its address, whose pool's
    // firmware folder setting names the image.
    FWSServer server;
    BenchProject project;
    project.s.projectFile = dir.filePath(QStringLiteral("bench.kzp"));
    project.s.name = QStringLiteral("bench");
    FWSPoolItem *pool = server.model()->loadPool(&project);
    pool->setFirmwareFolder(path);
    auto *device = new FWSClientItem;
    device->info.mac = Mac(0x020000000001);
    device->properties.address = FWSAddressEntry(ip("192.0.2.20"), ip("255.255.255.128"));
    device->info.address = device->properties.address;
    server.model()->addClient(pool, device);
    server.start();
    if (!server.isRunning()) {
        std::fprintf(stderr, "bench_tftp: the firmware server did not start\n");
        return 2;
    }

    // tftpd-hpa, standalone, in this namespace.
    QProcess daemon;
    daemon.setProcessChannelMode(QProcess::ForwardedChannels);
    daemon.start(tftpd, {QStringLiteral("-L"), QStringLiteral("-a"), QStringLiteral("192.0.2.1:%1").arg(TftpdPort),
                         QStringLiteral("-s"), dir.path()});
    if (!daemon.waitForStarted(5000)) {
        std::fprintf(stderr, "bench_tftp: %s did not start\n", qPrintable(tftpd));
        return 2;
    }
    QThread::msleep(300);

    // Rounds alternate which server goes first; round 0 warms both up and is
    // not counted. ONLY=ours or ONLY=peer fetches from one server alone (for
    // profiling).
    const QByteArray only = qgetenv("ONLY");
    Server ours{"firmware server", FWSServer::Port, {}};
    Server peerServer{"tftpd-hpa", TftpdPort, {}};
    QList<Server *> servers;
    if (only != "peer")
        servers << &ours;
    if (only != "ours")
        servers << &peerServer;
    const QString loadBefore = loadAverage();
    int status = 0;
    for (int round = 0; round <= rounds && status == 0; ++round) {
        QList<Server *> order = servers;
        if (round % 2 == 0)
            std::reverse(order.begin(), order.end());
        for (Server *s : qAsConst(order)) {
            // Renew the address state: a transfer needs an assigned device.
            device->dhcp = FWSClientItem::Assigned;
            device->stateTime = QDateTime::currentDateTime();
            const double seconds = fetch(peer, curl, s->port, out);
            if (seconds < 0 || !sameAsImage(out, image)) {
                std::fprintf(stderr, "bench_tftp: round %d: the fetch from %s %s\n", round, s->name,
                             seconds < 0 ? "failed" : "differs from the image");
                status = 1;
                break;
            }
            if (round > 0)
                s->seconds << seconds;
        }
    }
    daemon.kill();
    daemon.waitForFinished(2000);
    if (status != 0)
        return status;

    std::printf("TFTP, 64 MiB image by curl --tftp-no-options over a veth pair, %d rounds (each file compared)\n",
                rounds);
    for (const Server *s : qAsConst(servers)) {
        QStringList times;
        for (double t : s->seconds)
            times << QString::number(t, 'f', 3);
        std::printf("  %-16s %s s\n", s->name, qPrintable(times.join(QLatin1Char(' '))));
    }
    for (const Server *s : qAsConst(servers))
        printSummary(*s);
    if (servers.size() == 2) {
        std::printf("  ratio of medians (throughput ours / tftpd-hpa): %.2f\n",
                    median(peerServer.seconds) / median(ours.seconds));
        // The two fetches of a round follow each other, so their ratio sees
        // the same machine; the load of a shared machine swings between
        // rounds.
        QList<double> paired;
        for (int i = 0; i < ours.seconds.size(); ++i)
            paired << peerServer.seconds.at(i) / ours.seconds.at(i);
        std::printf("  median of the rounds' ratios: %.2f\n", median(paired));
    }
    std::printf("  load average before: %s, after: %s\n", qPrintable(loadBefore), qPrintable(loadAverage()));
    return 0;
}
