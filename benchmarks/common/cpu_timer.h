#ifndef VZ_BENCH_CPU_TIMER_H
#define VZ_BENCH_CPU_TIMER_H

// Time as the CPU time this thread used: on a shared machine the wall clock
// also counts the turns of other processes.

#include <QtGlobal>

#include <ctime>

class CpuTimer
{
public:
    void start() { begin = now(); }
    void restart() { begin = now(); }
    double ms() const { return (now() - begin) / 1e6; }

private:
    static qint64 now()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    qint64 begin = 0;
};

#endif
