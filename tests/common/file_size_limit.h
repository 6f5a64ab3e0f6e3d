#ifndef VZ_TEST_FILE_SIZE_LIMIT_H
#define VZ_TEST_FILE_SIZE_LIMIT_H

#include <sys/resource.h>

#include <csignal>

// While it lives, files this process writes may grow to `bytes` only: a
// write past the limit stops part-way and the next fails with EFBIG, as on
// a disk that fills up (the signal the kernel would also send is ignored).
// The previous limit and signal handling come back at its end.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        active = ::getrlimit(RLIMIT_FSIZE, &saved) == 0;
        oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = bytes;
        active = active && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        if (active)
            ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // Whether the limit could be set.
    bool isActive() const { return active; }

private:
    struct rlimit saved = {};
    void (*oldHandler)(int) = SIG_DFL;
    bool active = false;
};

#endif
