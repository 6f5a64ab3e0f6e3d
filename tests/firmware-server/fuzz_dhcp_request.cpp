// Fuzz target: any bytes as an address-service request. A request that is
// read carries a printable vendor class of 1 to 1024 characters and the MAC
// of its header, and only datagrams with the request signature are read.
#include "dhcp_message.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 2048)
        size = 2048; // the socket's cut
    // The datagram in a buffer of its own size, so that a read past its end
    // is seen.
    std::unique_ptr<unsigned char[]> datagram(new unsigned char[size ? size : 1]);
    if (size)
        std::memcpy(datagram.get(), data, size);
    dhcp_message m;
    if (!parseDHCPRequest(IPv4(0xC0000214), datagram.get(), unsigned(size), &m))
        return 0;
    if (!DHCP::isRequest(datagram.get(), unsigned(size)))
        __builtin_trap();
    Mac header;
    header.fromBinary(datagram.get() + DHCP::ClientHardware);
    if (m.mac != header || m.vendorClass.isEmpty() || m.vendorClass.size() > DHCP::MaxVendorClass)
        __builtin_trap();
    for (const QChar c : m.vendorClass)
        if (!c.isPrint())
            __builtin_trap();
    if (m.type < -1 || m.type > 255)
        __builtin_trap();
    return 0;
}
