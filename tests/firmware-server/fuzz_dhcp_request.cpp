// Fuzz target: any bytes as an address-service request. A request that is
// read carries a printable vendor class of 1 to 1024 characters and the MAC
// of its header, and only datagrams with the request signature are read.
#include "dhcp_message.h"
#include "fuzz_datagram.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzDatagram datagram(data, size);
    size = datagram.size();
    dhcp_message m;
    if (!parseDHCPRequest(IPv4(0xC0000214), datagram.data(), unsigned(size), &m))
        return 0;
    if (!DHCP::isRequest(datagram.data(), unsigned(size)))
        __builtin_trap();
    Mac header;
    header.fromBinary(datagram.data() + DHCP::ClientHardware);
    if (m.mac != header || m.vendorClass.isEmpty() || m.vendorClass.size() > DHCP::MaxVendorClass)
        __builtin_trap();
    for (const QChar c : m.vendorClass)
        if (!c.isPrint())
            __builtin_trap();
    if (m.type < -1 || m.type > 255)
        __builtin_trap();
    return 0;
}
