// The resets after a good build leave the window free: a build through the
// real build runner (with the recording stand-in of kzmake) in a project of
// 20 devices whose TCP resets go to a host that never answers, so that each
// connect waits until it times out. Runs in a network namespace of its own.
#include "fws_reset_runner.h"
#include "netns.h"
#include "project_fixture.h"
#include "workspace_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

using namespace WorkspaceTest;

namespace {

// How long this thread has stood ready to run without a processor, in ns;
// 0 where the system does not say.
qint64 readyWithoutProcessor()
{
    const int fd = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[128];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    const QList<QByteArray> fields = QByteArray(text).simplified().split(' ');
    return fields.size() >= 2 ? fields.at(1).toLongLong() : 0;
}

// Measures the longest time the GUI thread spends on one event, less the
// time a loaded machine kept it from a processor meanwhile: what the
// program itself holds the window up for, blocking waits included.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (QThread::currentThread() != thread() || !measuring || depth > 0)
            return QApplication::notify(receiver, event);
        const int type = event->type();
        ++depth;
        const qint64 readyBefore = readyWithoutProcessor();
        QElapsedTimer clock;
        clock.start();
        const bool result = QApplication::notify(receiver, event);
        const qint64 spent = clock.nsecsElapsed() - (readyWithoutProcessor() - readyBefore);
        --depth;
        if (spent > longest) {
            longest = spent;
            longestType = type;
        }
        return result;
    }

    bool measuring = false;
    qint64 longest = 0;
    int longestType = 0;

private:
    int depth = 0;
};

} // namespace

class TestKzBuildResets : public QObject
{
    Q_OBJECT

private slots:
    void resetsAfterBuildLeaveTheWindowFree();
};

void TestKzBuildResets::resetsAfterBuildLeaveTheWindowFree()
{
    VZ_REQUIRE_LINK(TestNet::silentHost(QStringLiteral("192.0.2.1/24"), QStringLiteral("192.0.2.77")));
    const int devices = 20;
    StubPrograms stubs;
    stubs.setOutput("[kzmake] working\n");
    ProjectFixture f;
    f.project->setPoolSaveDelay(20);
    QVERIFY(f.open());
    ResetSpec hanging;
    hanging.mode = ResetSpec::TCP;
    hanging.location = QStringLiteral("192.0.2.77");
    hanging.pin = QStringLiteral("RTS");
    for (int i = 0; i < devices; ++i)
        f.addDevice(0x02a75e000100 + quint64(i))->resets = {hanging};
    // The pool is written before the measure starts.
    QTRY_VERIFY(!f.project->pool()->isDirty());
    // The wait runs an event loop as kzmgr's: QTRY_ would sleep between
    // its rounds and so add gaps of its own.
    const QString failed = QStringLiteral("[FWS] \x1b[33mCannot connect to 192.0.2.77\x1b[0m");
    QStringList lines;
    QEventLoop allFailed;
    connect(f.server, qOverload<QString>(&FWSServer::message), this, [&](const QString &line) {
        lines << line;
        if (lines.count(failed) == devices)
            allFailed.quit();
    });

    auto *app = static_cast<TimedApplication *>(qApp);
    // The gaps between ticks, as they are and less the time the machine's
    // load kept the thread from a processor.
    QElapsedTimer sinceTick;
    qint64 readyAtTick = 0;
    qint64 longestGap = 0;
    qint64 longestOwnGap = 0;
    const auto tick = [&] {
        const qint64 gap = sinceTick.nsecsElapsed();
        const qint64 ready = readyWithoutProcessor();
        longestGap = qMax(longestGap, gap);
        longestOwnGap = qMax(longestOwnGap, gap - (ready - readyAtTick));
        readyAtTick = ready;
        sinceTick.start();
    };
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(10);
    connect(&ticker, &QTimer::timeout, this, tick);
    QSignalSpy done(f.project, &KzProject::buildDone);
    f.project->buildProject();
    app->longest = 0;
    app->measuring = true;
    readyAtTick = readyWithoutProcessor();
    sinceTick.start();
    ticker.start();

    QTimer::singleShot(180000, &allFailed, &QEventLoop::quit);
    allFailed.exec();
    // The ticks due by now come, and the wait since the last one counts.
    QTimer::singleShot(30, &allFailed, &QEventLoop::quit);
    allFailed.exec();
    app->measuring = false;
    ticker.stop();
    tick();

    QCOMPARE(done.count(), 1);
    QCOMPARE(done[0][0].toBool(), true);
    QCOMPARE(lines.count(failed), devices);
    QCOMPARE(lines.count(QStringLiteral("[FWS] Reset TCP(192.0.2.77,RTS)")), devices);
    QCOMPARE(lines.size(), 2 * devices);
    QVERIFY(withoutReloads(f.log).contains(QStringLiteral("[Build] \x1b[32mdone\x1b[0m")));
    qInfo("GUI thread: longest event %.1f ms (type %d); longest gap between ticks of a 10 ms timer %.1f ms, "
          "%.1f ms less the waits for a processor",
          app->longest / 1e6, app->longestType, longestGap / 1e6, longestOwnGap / 1e6);
    QVERIFY2(app->longest < qint64(100) * 1000 * 1000,
             qPrintable(QStringLiteral("an event of type %1 held the GUI thread for %2 ms")
                            .arg(app->longestType)
                            .arg(app->longest / 1e6, 0, 'f', 1)));
    QTRY_COMPARE_WITH_TIMEOUT(FWSResetRunner::liveWorkers(), 0, 30000);
}

VZ_NETNS_TEST_MAIN_APP(TimedApplication, TestKzBuildResets)
#include "tst_kz_build_resets.moc"
