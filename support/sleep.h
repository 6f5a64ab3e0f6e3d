#ifndef VZ_SLEEP_H
#define VZ_SLEEP_H

#include <QtGlobal>

namespace Tools {

// Blocks the calling thread for at least `ms` milliseconds of the monotonic
// clock, however often a signal wakes it early; nothing for `ms` <= 0. A
// window whose thread sleeps answers nothing meanwhile.
void sleepFor(qint64 ms);

} // namespace Tools

#endif
