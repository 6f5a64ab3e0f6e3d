// TFTP boot speed: a 64 MiB image fetched by Debian's curl across a veth
// pair, once from the firmware server and once from tftpd-hpa's in.tftpd,
// in turns over ROUNDS rounds (3); prints the MB/s of each (median) and the
// ratio ours / tftpd-hpa.
//
// Needs root (network namespaces; in.tftpd -s chroots). TFTPD names the
// in.tftpd program (default /usr/sbin/in.tftpd); scripts/bench-fws-tftp
// fetches tftpd-hpa when it is missing and runs this program.
#include "fws_server.h"
#include "fws_project_link.h"
#include "fws_state_model.h"
#include "netns.h"
#include "project_spec.h"

#include <QCoreApplication>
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

// Seconds for one fetch of the image by curl in the peer namespace, or -1.
double fetch(const TestNet::NamedNamespace &peer, const QString &curl, int port)
{
    const QStringList args = peer.wrap(curl, {QStringLiteral("-s"), QStringLiteral("--tftp-no-options"),
                                              QStringLiteral("--local-port"), QStringLiteral("65533"),
                                              QStringLiteral("--max-time"), QStringLiteral("300"),
                                              QStringLiteral("-o"), QStringLiteral("/dev/null"),
                                              QStringLiteral("tftp://192.0.2.1:%1/%2").arg(port).arg(QLatin1String(Image))});
    QElapsedTimer t;
    t.start();
    if (run(QStringLiteral("ip"), args, 320000) != 0)
        return -1;
    return t.elapsed() / 1000.0;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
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
    const int rounds = qMax(1, qEnvironmentVariableIntValue("ROUNDS") ? qEnvironmentVariableIntValue("ROUNDS") : 3);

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
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray chunk(1 << 20, '\0');
        for (int i = 0; i < chunk.size(); ++i)
            chunk[i] = char(i * 131 >> 3);
        for (qint64 done = 0; done < ImageSize; done += chunk.size())
            f.write(chunk);
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }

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

    QList<double> ours, theirs;
    for (int round = 0; round <= rounds; ++round) {
        // Renew the address state: a transfer needs an assigned device.
        device->dhcp = FWSClientItem::Assigned;
        device->stateTime = QDateTime::currentDateTime();
        const double a = fetch(peer, curl, FWSServer::Port);
        const double b = fetch(peer, curl, TftpdPort);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "bench_tftp: a fetch failed (ours %.2f s, tftpd-hpa %.2f s)\n", a, b);
            daemon.kill();
            daemon.waitForFinished(2000);
            return 1;
        }
        if (round == 0)
            continue; // warm-up
        ours << a;
        theirs << b;
    }
    daemon.kill();
    daemon.waitForFinished(2000);

    const double mb = double(ImageSize) / 1e6;
    const double oursRate = mb / median(ours), theirRate = mb / median(theirs);
    std::printf("TFTP, 64 MiB image by curl over a veth pair, median of %d rounds\n", rounds);
    std::printf("  firmware server: %8.2f MB/s\n", oursRate);
    std::printf("  tftpd-hpa:       %8.2f MB/s\n", theirRate);
    std::printf("  ratio (ours / tftpd-hpa): %.2f\n", oursRate / theirRate);
    return 0;
}
