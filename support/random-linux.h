#ifndef VZ_RANDOM_LINUX_H
#define VZ_RANDOM_LINUX_H

// Random bytes from the kernel's random number generator.
class Random
{
public:
    // Fills the buffer with `len` bytes from /dev/urandom and returns only
    // when all of them were read; a failure ends the program with exit code 1.
    static void random(void *buffer, unsigned len);
};

#endif
