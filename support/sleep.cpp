#include "sleep.h"

#include <cerrno>
#include <ctime>
#include <limits>

namespace Tools {

void sleepFor(qint64 ms)
{
    if (ms <= 0)
        return;
    // An end on the monotonic clock: a signal that cuts the sleep short, or
    // a change of the wall clock, does not shorten the whole.
    timespec until = {};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    const qint64 seconds = qMin<qint64>(ms / 1000, std::numeric_limits<time_t>::max() - until.tv_sec - 1);
    until.tv_sec += time_t(seconds);
    until.tv_nsec += long(ms % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

} // namespace Tools
