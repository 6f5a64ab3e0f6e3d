/*
 * Converts between this address entry, which keeps any netmask, and Qt's QNetworkAddressEntry and
 * QHostAddress. Address values pass through IPv4::value() unchanged.
 */
#include "fws_address_entry.h"

FWSAddressEntry::FWSAddressEntry(IPv4 address, IPv4 netmask)
    : addr(address)
    , mask(netmask)
{
    if (!address.isNull() || !netmask.isNull())
        bcast = IPv4(address.value() | ~netmask.value());
}

QNetworkAddressEntry FWSAddressEntry::toNetworkAddressEntry() const
{
    QNetworkAddressEntry entry;
    if (isNull())
        return entry;
    entry.setIp(toHostAddress(addr));
    entry.setNetmask(toHostAddress(mask));
    entry.setBroadcast(toHostAddress(bcast));
    return entry;
}

FWSAddressEntry FWSAddressEntry::fromNetworkAddressEntry(const QNetworkAddressEntry &entry)
{
    FWSAddressEntry e;
    e.addr = fromHostAddress(entry.ip());
    e.mask = fromHostAddress(entry.netmask());
    e.bcast = fromHostAddress(entry.broadcast());
    return e;
}

QHostAddress toHostAddress(IPv4 address)
{
    return QHostAddress(address.value());
}

IPv4 fromHostAddress(const QHostAddress &address)
{
    bool ok = false;
    const quint32 v = address.toIPv4Address(&ok);
    // A non-IPv4 address, such as an IPv6 one, comes back as 0.
    return ok ? IPv4(v) : IPv4();
}
