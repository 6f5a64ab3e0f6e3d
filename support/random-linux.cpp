/*
 * Fills buffers with bytes from /dev/urandom. The descriptor is opened on the first call and kept
 * for the rest of the process. Any failure to open, check or read it prints a message and exits
 * with code 1.
 */
#include "random-linux.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// This is -1 until the first call opens the device, and it is never closed afterwards.
static int randomFd = -1;

[[noreturn]] static void fatal(const char *message)
{
    std::fprintf(stderr, "%s\n", message);
    std::exit(1);
}

void Random::random(void *buffer, unsigned len)
{
    if (randomFd < 0) {
        randomFd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (randomFd < 0)
            fatal("Cannot access random number generator");
        struct stat st;
        if (::fstat(randomFd, &st) != 0)
            fatal("Cannot stat random number generator");
        if (!S_ISCHR(st.st_mode))
            fatal("Random number generator is not a device");
        // A different device number only prints a warning, and reading goes on.
        if (major(st.st_rdev) != 1 || minor(st.st_rdev) != 9)
            std::fprintf(stderr, "Warning: node number of /dev/random is not 1,9\n"
                                 "System security might be compromised.\n");
    }
    // A read may return fewer bytes than asked or be interrupted by a
    // signal; keep reading until all bytes are there.
    unsigned char *p = static_cast<unsigned char *>(buffer);
    while (len > 0) {
        const ssize_t n = ::read(randomFd, p, len);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of zero bytes is fatal too, since otherwise the loop would never end.
        if (n <= 0)
            fatal("Cannot read from random number generator");
        p += n;
        len -= unsigned(n);
    }
}
