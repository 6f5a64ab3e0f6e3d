#ifndef FWS_ADDRESS_ENTRY_H
#define FWS_ADDRESS_ENTRY_H

#include "ipv4.h"

#include <QHostAddress>
#include <QNetworkAddressEntry>

// An IPv4 address with its netmask and broadcast address, as configured for
// a device or as the device reported it. Unlike QNetworkAddressEntry it keeps
// any netmask, also one that is no run of leading one bits (255.0.255.0),
// which the address service must see to refuse it. 0.0.0.0 means none.
class FWSAddressEntry
{
public:
    FWSAddressEntry() = default;
    // The address and netmask; the broadcast address is the address with
    // every bit outside the netmask set. Both 0: the empty entry.
    FWSAddressEntry(IPv4 address, IPv4 netmask);

    IPv4 ip() const { return addr; }
    IPv4 netmask() const { return mask; }
    IPv4 broadcast() const { return bcast; }
    void setIp(IPv4 ip) { addr = ip; }
    void setNetmask(IPv4 netmask) { mask = netmask; }
    void setBroadcast(IPv4 broadcast) { bcast = broadcast; }

    bool isNull() const { return addr.isNull() && mask.isNull() && bcast.isNull(); }
    // Leading one bits of the netmask (8..32), or -1.
    int prefixLength() const { return mask.netmaskBits(); }

    // The same entry in Qt's form (a netmask that is no run of one bits is
    // lost there), and back.
    QNetworkAddressEntry toNetworkAddressEntry() const;
    static FWSAddressEntry fromNetworkAddressEntry(const QNetworkAddressEntry &entry);

    bool operator==(const FWSAddressEntry &o) const
    {
        return addr == o.addr && mask == o.mask && bcast == o.bcast;
    }
    bool operator!=(const FWSAddressEntry &o) const { return !(*this == o); }

private:
    IPv4 addr, mask, bcast;
};

// An IPv4 value as Qt's host address, and back (0 for anything not IPv4).
QHostAddress toHostAddress(IPv4 address);
IPv4 fromHostAddress(const QHostAddress &address);

#endif
