/*
 * Converts an IPv4 address held as a host-order 32-bit value to and from dotted text, four
 * network-order bytes and netmasks. Text parsing goes through inet_aton, and ntohl brings its
 * result into host order, while the binary forms use Qt's big-endian helpers. decodeString joins
 * these: it parses the address part, then derives a netmask from a prefix length, from a dotted
 * netmask checked by netmaskBits, or from the address's leading bits.
 */
#include "ipv4.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <netinet/in.h>

QString IPv4::toString() const
{
    // Each octet is shifted down and masked; 0xC0A80001 prints as 192.168.0.1.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(addr >> 24).arg((addr >> 16) & 0xFF).arg((addr >> 8) & 0xFF).arg(addr & 0xFF);
}

bool IPv4::fromString(const char *text)
{
    struct in_addr a;
    if (!text || inet_aton(text, &a) == 0) {
        addr = 0;
        return false;
    }
    addr = ntohl(a.s_addr);
    return true;
}

bool IPv4::fromString(const QString &text)
{
    // A character outside Latin-1 becomes '?' and fails the parse.
    const QByteArray bytes = text.toLatin1();
    // Parsing into a temporary leaves this object unchanged on failure, whereas the char overload
    // zeroes it.
    IPv4 parsed;
    if (!parsed.fromString(bytes.constData()))
        return false;
    addr = parsed.addr;
    return true;
}

bool IPv4::fromBinary(const void *p)
{
    if (!p)
        return false;
    addr = qFromBigEndian<quint32>(p);
    return true;
}

void IPv4::toBinary(void *p) const
{
    qToBigEndian<quint32>(addr, p);
}

bool IPv4::fromNetmaskBits(unsigned bits)
{
    if (bits > 32) {
        addr = 0;
        return false;
    }
    // Shifting a 32-bit value by 32 is undefined, so 0 is its own case.
    addr = bits == 0 ? 0 : quint32(0xFFFFFFFFu << (32 - bits));
    return true;
}

int IPv4::netmaskBits() const
{
    int count = 32;
    bool seenOne = false;
    for (int bit = 0; bit < 32; ++bit) {
        if (addr & (1u << bit)) {
            seenOne = true;
        } else if (seenOne) {
            return -1;
        } else {
            --count;
        }
    }
    return count < 8 ? -1 : count;
}

bool IPv4::decodeString(const QString &text, IPv4 *address, IPv4 *netmask)
{
    int bits;
    const int slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0) {
        if (!address->fromString(text.left(slash)))
            return false;
        const QString rest = text.mid(slash + 1);
        bool ok = false;
        bits = rest.toInt(&ok, 10);
        if (!ok || bits < 8 || bits > 32) {
            bits = -1;
            if (netmask->fromString(rest))
                bits = netmask->netmaskBits();
        }
        if (bits < 8 || bits > 32)
            return false;
    } else {
        if (!address->fromString(text))
            return false;
        const quint32 a = address->value();
        if (a < 0x80000000u)
            bits = 8;
        else if (a < 0xC0000000u)
            bits = 16;
        else if (a < 0xE0000000u)
            bits = 24;
        else
            return false;
    }
    // On a failing return, `netmask` may already hold a value parsed at the dotted retry.
    netmask->fromNetmaskBits(unsigned(bits));
    return true;
}
