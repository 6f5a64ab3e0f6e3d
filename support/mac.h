#ifndef VZ_MAC_H
#define VZ_MAC_H

#include <QHash>
#include <QMetaType>
#include <QString>

// A 48-bit Ethernet address; the first byte on the wire is bits 47..40.
// 0 means that no address is set.
class Mac
{
public:
    Mac() = default;
    explicit Mac(quint64 address) : addr(address) {}

    quint64 value() const { return addr; }
    void setValue(quint64 address) { addr = address; }
    bool isNull() const { return addr == 0; }

    // Six groups of two upper-case hex digits joined by the separator;
    // a negative separator means ':'.
    QString toString(int separator = -1) const;
    // One to six groups of one or two hex digits separated by '-' or ':'.
    // A non-zero prefix completes a value that fits in 24 bits to
    // prefix << 24 | value. On failure the address is 0.
    bool fromString(const char *text, unsigned prefix = 0);
    bool fromString(const QString &text, unsigned prefix = 0);
    // Six bytes, most significant first; a null pointer gives false.
    bool fromBinary(const void *p);
    void toBinary(void *p) const;

    bool operator==(const Mac &o) const { return addr == o.addr; }
    bool operator!=(const Mac &o) const { return addr != o.addr; }
    bool operator<(const Mac &o) const { return addr < o.addr; }

private:
    quint64 addr = 0;
};

inline uint qHash(const Mac &m, uint seed = 0) { return ::qHash(m.value(), seed); }

Q_DECLARE_METATYPE(Mac)

#endif
