#ifndef VZ_IPV4_H
#define VZ_IPV4_H

#include <QMetaType>
#include <QString>

// An IPv4 address in host order: a.b.c.d is a<<24 | b<<16 | c<<8 | d.
class IPv4
{
public:
    IPv4() = default;
    explicit IPv4(quint32 address) : addr(address) {}

    quint32 value() const { return addr; }
    void setValue(quint32 address) { addr = address; }
    bool isNull() const { return addr == 0; }

    // Dotted decimal without leading zeros.
    QString toString() const;
    // Parses as inet_aton does; on failure the address becomes 0.
    bool fromString(const char *text);
    // Parses as inet_aton does; on failure the address stays unchanged.
    bool fromString(const QString &text);
    // Four bytes in network order; a null pointer gives false.
    bool fromBinary(const void *p);
    void toBinary(void *p) const;

    // Netmask with the top `bits` bits set; more than 32 gives 0 and false.
    bool fromNetmaskBits(unsigned bits);
    // Prefix length 8..32 of a netmask, or -1.
    int netmaskBits() const;

    // "address", "address/bits" or "address/netmask"; without a netmask the
    // prefix length follows the old address classes.
    static bool decodeString(const QString &text, IPv4 *address, IPv4 *netmask);

    bool operator==(const IPv4 &o) const { return addr == o.addr; }
    bool operator!=(const IPv4 &o) const { return addr != o.addr; }
    bool operator<(const IPv4 &o) const { return addr < o.addr; }
    bool operator>(const IPv4 &o) const { return addr > o.addr; }
    bool operator<=(const IPv4 &o) const { return addr <= o.addr; }
    bool operator>=(const IPv4 &o) const { return addr >= o.addr; }

private:
    quint32 addr = 0;
};

inline uint qHash(const IPv4 &a, uint seed = 0) { return ::qHash(a.value(), seed); }

Q_DECLARE_METATYPE(IPv4)

#endif
