#ifndef VZ_TEST_WITHOUT_CAPABILITY_H
#define VZ_TEST_WITHOUT_CAPABILITY_H

// While it lives, the calling thread acts without one of root's powers, as
// any other user does: the capability leaves the thread's effective set
// only (capabilities belong to a thread), so it comes back at the end. Used
// to meet the rules that root passes over (CAP_FOWNER: a sticky folder)
// from a test that runs as root, without forking.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class WithoutCapability
{
public:
    explicit WithoutCapability(int capability)
        : bit(1u << (capability % 32)), word(capability / 32)
    {
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, data) != 0)
            return;
        had = (data[word].effective & bit) != 0;
        data[word].effective &= ~bit;
        dropped = ::syscall(SYS_capset, &header, data) == 0;
    }
    ~WithoutCapability()
    {
        if (!dropped || !had)
            return;
        __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
        data[word].effective |= bit;
        ::syscall(SYS_capset, &header, data);
    }
    WithoutCapability(const WithoutCapability &) = delete;
    WithoutCapability &operator=(const WithoutCapability &) = delete;

    // Whether the thread now lacks it.
    bool isActive() const { return dropped; }

private:
    __user_cap_data_struct data[2] = {};
    __u32 bit;
    int word;
    bool had = false;
    bool dropped = false;
};

#endif
