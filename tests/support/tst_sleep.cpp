// The one blocking pause: it lasts at least as long as asked, also when
// signals keep waking the thread, and returns at once for no time at all.
#include "sleep.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <climits>
#include <csignal>
#include <ctime>
#include <unistd.h>

namespace {

std::atomic<int> signalsSeen{0};

void countSignal(int)
{
    ++signalsSeen;
}

// SIGALRM to this thread every millisecond for as long as it lives, with a
// handler that lets an interrupted sleep return early.
class SignalStorm
{
public:
    SignalStorm()
    {
        struct sigaction action = {};
        action.sa_handler = countSignal;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &previous);
        sigevent event = {};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = SIGALRM;
        event._sigev_un._tid = ::gettid();
        armed = ::timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
        const itimerspec every = {{0, 1000000}, {0, 1000000}};
        armed = armed && ::timer_settime(timer, 0, &every, nullptr) == 0;
    }
    ~SignalStorm()
    {
        ::timer_delete(timer);
        ::sigaction(SIGALRM, &previous, nullptr);
    }
    SignalStorm(const SignalStorm &) = delete;
    SignalStorm &operator=(const SignalStorm &) = delete;

    bool armed = false;

private:
    struct sigaction previous = {};
    timer_t timer = {};
};

} // namespace

class TestSleep : public QObject
{
    Q_OBJECT

private slots:
    void lastsAtLeast_data();
    void lastsAtLeast();
};

void TestSleep::lastsAtLeast_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<bool>("interrupted");

    QTest::newRow("no time") << qint64(0) << false;
    QTest::newRow("a negative time") << qint64(-5) << false;
    QTest::newRow("the most negative time") << qint64(LLONG_MIN) << false;
    QTest::newRow("20 ms") << qint64(20) << false;
    QTest::newRow("over a second, its part carried") << qint64(1999) << false;
    QTest::newRow("100 ms, woken every millisecond") << qint64(100) << true;
}

void TestSleep::lastsAtLeast()
{
    QFETCH(qint64, ms);
    QFETCH(bool, interrupted);

    signalsSeen = 0;
    QElapsedTimer clock;
    clock.start();
    if (interrupted) {
        SignalStorm storm;
        QVERIFY(storm.armed);
        Tools::sleepFor(ms);
    } else {
        Tools::sleepFor(ms);
    }
    const qint64 slept = clock.elapsed();
    QVERIFY2(slept >= ms, qPrintable(QStringLiteral("%1 ms of %2").arg(slept).arg(ms)));
    if (interrupted)
        QVERIFY(signalsSeen > 0);
}

QTEST_GUILESS_MAIN(TestSleep)

#include "tst_sleep.moc"
