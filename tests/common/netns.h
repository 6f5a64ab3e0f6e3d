#ifndef VZ_TEST_NETNS_H
#define VZ_TEST_NETNS_H

// Network namespaces for tests that bind fixed ports or send broadcasts.
//
// A test program calls TestNet::isolate() first thing in main (before any
// thread starts, see VZ_NETNS_TEST_MAIN): the whole program then runs in a
// network namespace of its own, which the kernel removes when the program
// ends, so tests of different engineers and programs never see each other's
// datagrams. Inside it, the program adds links and addresses of 192.0.2.0/24
// with ip(1). A second, named namespace (for a peer at the other end of a
// veth pair) is a NamedNamespace, removed by its destructor and, should the
// program die, by the next run's sweep of stale names of this program.
// Where no namespace can be made (not root, no ip(1)), isolated() is false
// and reason() says why; the tests that need it skip, or fail in CI
// (VZ_REQUIRE_NAMESPACE, VZ_REQUIRE_LINK).

#include "requirement.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtTest>

#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace TestNet {

inline bool &isolatedFlag()
{
    static bool flag = false;
    return flag;
}

inline QString &reasonText()
{
    static QString text;
    return text;
}

inline bool isolated() { return isolatedFlag(); }
inline QString reason() { return reasonText(); }

// What a test that needs the namespace misses.
inline TestNeeds::Need need()
{
    return {QStringLiteral("a network namespace of the test's own (%1)").arg(reason()),
            QStringLiteral("run the tests as root, with ip(1) of iproute2, which scripts/setup installs")};
}

// What a test that needs a veth link inside the namespace misses.
inline TestNeeds::Need linkNeed()
{
    if (!isolated())
        return need();
    return {QStringLiteral("a veth link in the test's network namespace (ip(1) could not make it)"),
            QStringLiteral("a kernel with veth links (module veth)")};
}

// Runs a command with a bounded wait; true on exit code 0.
inline bool run(const QString &program, const QStringList &args, QByteArray *output = nullptr,
                int timeoutMs = 10000)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(5000))
        return false;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(2000);
        return false;
    }
    const QByteArray out = p.readAll();
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s %s: %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))), out.constData());
        return false;
    }
    return true;
}

inline bool ip(const QString &args)
{
    return run(QStringLiteral("ip"), args.split(QLatin1Char(' '), Qt::SkipEmptyParts));
}

// Moves the program into a network namespace of its own with the loopback
// link up. Call before any thread starts.
inline bool isolate()
{
    if (::geteuid() != 0) {
        reasonText() = QStringLiteral("network namespaces need root");
        return false;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        reasonText() = QStringLiteral("unshare(CLONE_NEWNET) failed: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    isolatedFlag() = true;
    return true;
}

// The loopback link, called once the application object exists.
inline bool bringUpLoopback()
{
    if (!isolated())
        return false;
    if (!ip(QStringLiteral("link set lo up"))) {
        isolatedFlag() = false;
        reasonText() = QStringLiteral("ip(1) cannot configure the namespace");
        return false;
    }
    return true;
}

// A named namespace for a peer; its name carries the program and process id.
class NamedNamespace
{
public:
    explicit NamedNamespace(const QString &tag)
        : nsName(QStringLiteral("vz-%1-%2-%3").arg(QCoreApplication::applicationName().left(12), tag).arg(::getpid()))
    {
        sweepStale();
        ok = isolated() && run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("add"), nsName});
    }
    ~NamedNamespace()
    {
        if (ok)
            run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), nsName});
    }
    NamedNamespace(const NamedNamespace &) = delete;
    NamedNamespace &operator=(const NamedNamespace &) = delete;

    bool isValid() const { return ok; }
    QString name() const { return nsName; }

    // Runs "ip <args>" inside the namespace.
    bool ip(const QString &args) const
    {
        QStringList list = {QStringLiteral("netns"), QStringLiteral("exec"), nsName, QStringLiteral("ip")};
        list += args.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        return run(QStringLiteral("ip"), list);
    }
    // The program and arguments for QProcess to run something inside it.
    QStringList wrap(const QString &program, const QStringList &args) const
    {
        return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), nsName, program} + args;
    }

private:
    // Namespaces left behind by a crashed run of this program (its process
    // id no longer exists) are removed.
    void sweepStale() const
    {
        const QString prefix = QStringLiteral("vz-%1-").arg(QCoreApplication::applicationName().left(12));
        const QStringList names = QDir(QStringLiteral("/run/netns")).entryList(QDir::Files | QDir::System);
        for (const QString &n : names) {
            if (!n.startsWith(prefix))
                continue;
            bool isNumber = false;
            const int pid = n.section(QLatin1Char('-'), -1).toInt(&isNumber);
            if (isNumber && pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
                run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), n});
        }
    }

    QString nsName;
    bool ok = false;
};

// A veth pair from this program's namespace ("vA", address `local` with its
// prefix, e.g. "192.0.2.1/25") into the peer's ("vB", `remote`). Each side
// gets a default route (here through `localGateway`, in the peer through the
// local address), so that the limited broadcast is routable on both ends.
inline bool linkPeer(const NamedNamespace &peer, const QString &local, const QString &remote,
                     const QString &localGateway)
{
    const QString localAddress = local.section(QLatin1Char('/'), 0, 0);
    return ip(QStringLiteral("link add vA type veth peer name vB"))
        && ip(QStringLiteral("link set vB netns ") + peer.name())
        && ip(QStringLiteral("addr add %1 dev vA").arg(local))
        && ip(QStringLiteral("link set vA up"))
        && ip(QStringLiteral("route add default via %1 dev vA").arg(localGateway))
        && peer.ip(QStringLiteral("link set lo up"))
        && peer.ip(QStringLiteral("addr add %1 dev vB").arg(remote))
        && peer.ip(QStringLiteral("link set vB up"))
        && peer.ip(QStringLiteral("route add default via %1 dev vB").arg(localAddress));
}

// A host that never answers: `target` (e.g. "192.0.2.77") behind a veth
// pair of this program's namespace whose near end ("vzs0") has `local` with
// its prefix (e.g. "192.0.2.1/24") and whose far end nobody listens on. The
// target's link address is fixed, so a connect to it waits until it times
// out. True when it is there, made now or before.
inline bool silentHost(const QString &local, const QString &target)
{
    // Never a link in the machine's own namespace.
    if (!isolated())
        return false;
    QByteArray links;
    if (!run(QStringLiteral("ip"), {QStringLiteral("-o"), QStringLiteral("link"), QStringLiteral("show")}, &links))
        return false;
    if (!links.contains(" vzs0@")
        && !(ip(QStringLiteral("link add vzs0 type veth peer name vzs1"))
             && ip(QStringLiteral("addr add %1 dev vzs0").arg(local)) && ip(QStringLiteral("link set vzs0 up"))
             && ip(QStringLiteral("link set vzs1 up"))))
        return false;
    return ip(QStringLiteral("neigh replace %1 lladdr 02:00:00:00:00:77 dev vzs0 nud permanent").arg(target));
}

} // namespace TestNet

// Ends the test function, a skip or in CI a failure, when the program runs
// outside a namespace of its own, or when the link it needs was not made.
#define VZ_REQUIRE_NAMESPACE() VZ_REQUIRE(TestNet::isolated(), TestNet::need())
#define VZ_REQUIRE_LINK(link) VZ_REQUIRE((link), TestNet::linkNeed())

// A QtTest main that runs the whole program in a network namespace of its
// own, with an application object of the given class (QApplication for tests
// with widgets). Without one the program runs in the machine's namespace:
// its tests that need the namespace end through VZ_REQUIRE_NAMESPACE.
#define VZ_NETNS_TEST_MAIN_APP(Application, TestObject)                                                    \
    int main(int argc, char *argv[])                                                                       \
    {                                                                                                      \
        TestNet::isolate();                                                                                \
        Application app(argc, argv);                                                                       \
        TestNet::bringUpLoopback();                                                                        \
        TestObject tc;                                                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                                                         \
        return QTest::qExec(&tc, argc, argv);                                                              \
    }

#define VZ_NETNS_TEST_MAIN(TestObject) VZ_NETNS_TEST_MAIN_APP(QCoreApplication, TestObject)

#endif
