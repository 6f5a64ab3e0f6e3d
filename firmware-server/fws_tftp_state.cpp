/*
 * Implements the deadline waits of one transfer. startRetryTimer draws a jittered retry wait from
 * an interval that starts at a sixtieth of the failure time (at least 100 ms), grows by a third on
 * each send without progress and stops at 5000 ms; it opens a failure wait only when none runs.
 * stopRetryTimer only clears the deadlines and leaves the single-shot timers running. When a timer
 * fires, its slot compares the deadline with the clock, arms the timer again for what is left, or
 * emits retry or fail with the device.
 */
#include "fws_tftp_state.h"

#include "fws_boot_image.h"

#include <QRandomGenerator>

namespace {

const int MinimumRetry = 100;
const int MaximumRetry = 5000;
const int Jitter = 256;    // waits vary by -256 .. +255 ms
const int ShortWait = 80;  // a wait of 99 ms or less becomes 80 .. 111 ms

// The first retry interval after progress.
int firstInterval(int failMs)
{
    // With the default 60000 ms this gives 1000 ms; with 3000 ms, 3000 / 60 = 50 is raised to 100
    // ms.
    return qMax(failMs / 60, MinimumRetry);
}

} // namespace

FWSTFTPState::FWSTFTPState(FWSClientItem *cli, Direction dir, QObject *parent)
    : QObject(parent)
    , direction(dir)
    , device(cli)
{
    clock.start();
    retryTimer.setSingleShot(true);
    failTimer.setSingleShot(true);
    connect(&retryTimer, &QTimer::timeout, this, &FWSTFTPState::onRetryTimeout);
    connect(&failTimer, &QTimer::timeout, this, &FWSTFTPState::onFailTimeout);
    setFailTimeout(DefaultFailTimeout);
}

FWSTFTPState::~FWSTFTPState() = default;

void FWSTFTPState::setFailTimeout(unsigned ms)
{
    // Values above the int range are clamped so that failMs cannot turn negative.
    failMs = int(qMin<unsigned>(ms, 0x7FFFFFFF));
    // Intervals only grow from the first one.
    const int least = firstInterval(failMs) - Jitter;
    // With the default 60000 ms: 1000 - 256 = 744 ms. With 6000 ms: 100 - 256 is below 100, so the
    // floor is the short wait's 80 ms.
    shortestWait = least > 99 ? least : ShortWait;
}

void FWSTFTPState::startRetryTimer()
{
    const int start = firstInterval(failMs);
    // The interval grows by a third on each call: 1000, 1330, 1768 and so on, until it is capped.
    if (start > retryInterval)
        retryInterval = start;
    else
        retryInterval += retryInterval * 33 / 100;
    if (retryInterval > MaximumRetry)
        retryInterval = MaximumRetry;
    // The mask keeps r non-negative, so r % 512 lies in 0 .. 511.
    const int r = int(QRandomGenerator::global()->generate() & 0x7FFFFFFF);
    int wait = r % 512 + retryInterval - Jitter;
    if (wait <= 99)
        wait = r % 32 + ShortWait;
    lastWait = wait;
    const qint64 now = clock.elapsed();
    retryDeadline = now + wait;
    // Capping at shortestWait keeps the timer due no later than any deadline a later call could
    // set while it stays armed. An early wake-up is checked again in onRetryTimeout.
    arm(retryTimer, qMin(wait, shortestWait));
    if (failDeadline < 0) {
        failDeadline = now + failMs;
        // Later failure deadlines are never earlier than this one.
        arm(failTimer, failMs);
    }
}

void FWSTFTPState::stopRetryTimer()
{
    // The timers keep running; their slots see -1 and return.
    retryInterval = 0;
    retryDeadline = -1;
    failDeadline = -1;
}

void FWSTFTPState::close()
{
    position = 0;
    image.reset();
    registryData.clear();
}

void FWSTFTPState::arm(QTimer &timer, qint64 ms)
{
    if (!timer.isActive())
        timer.start(int(qMax<qint64>(ms, 0)));
}

void FWSTFTPState::onRetryTimeout()
{
    if (retryDeadline < 0)
        return;
    const qint64 left = retryDeadline - clock.elapsed();
    if (left > 0) {
        // The deadline is still ahead, perhaps because it was moved since the timer was armed, so
        // wait again.
        arm(retryTimer, qMin<qint64>(left, shortestWait));
        return;
    }
    retryDeadline = -1;
    emit retry(device);
}

void FWSTFTPState::onFailTimeout()
{
    if (failDeadline < 0)
        return;
    const qint64 left = failDeadline - clock.elapsed();
    if (left > 0) {
        // The failure timer can wait for the whole remainder because its deadline never moves
        // earlier while one runs.
        arm(failTimer, left);
        return;
    }
    failDeadline = -1;
    emit fail(device);
}
