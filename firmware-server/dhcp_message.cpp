/*
 * Recognises and reads address-service requests. isRequest checks the fixed header and the cookie.
 * parseDHCPRequest copies the fixed fields into a dhcp_message, then walks the options, checking
 * each length against the datagram before reading it. A duplicate message type, parameter list or
 * vendor class, or a field of the wrong size, drops the whole datagram. The parameter request list
 * is kept as a position and length, so it must be read from the same buffer.
 */
#include "dhcp_message.h"

#include <QtEndian>

#include <cstring>

namespace DHCP {

const unsigned char MagicCookie[4] = {0x63, 0x82, 0x53, 0x63};

bool isRequest(const unsigned char *d, unsigned len)
{
    // The length check comes first, so the header and the cookie at offsets 236 to 239 are read
    // only inside the datagram.
    return len >= MinimumLength && d[Op] == BootRequest && d[HardwareType] == Ethernet
        && d[HardwareLength] == EthernetLength && std::memcmp(d + Cookie, MagicCookie, 4) == 0;
}

QString messageTypeName(int type)
{
    static const char *const names[] = {"DISCOVER", "OFFER", "REQUEST", "DECLINE", "ACK", "NAK", "RELEASE", "INFORM"};
    // names starts with DISCOVER for type 1, hence the minus one.
    if (type >= int(MessageType::Discover) && type <= int(MessageType::Inform))
        return QLatin1String(names[type - 1]);
    return QString::number(type);
}

} // namespace DHCP

namespace {

IPv4 address(const unsigned char *p)
{
    return IPv4(qFromBigEndian<quint32>(p));
}

// The printable text of a vendor class, or a null string.
QString vendorClass(const unsigned char *value, unsigned length)
{
    // The limit below counts UTF-16 characters after decoding, not bytes.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(value), int(length));
    if (text.size() > DHCP::MaxVendorClass)
        return QString();
    for (const QChar c : text)
        if (!c.isPrint())
            return QString();
    // Empty input comes back as an empty, not null, string, so it is not taken as a refusal here.
    return text.isNull() ? QLatin1String("") : text;
}

} // namespace

bool parseDHCPRequest(IPv4 sender, const unsigned char *d, unsigned len, dhcp_message *m)
{
    using namespace DHCP;
    if (!isRequest(d, len))
        return false;
    // Fields are written as they are read, so on a false return m may hold part of the request.
    m->sender = sender;
    m->xid = qFromBigEndian<quint32>(d + Xid);
    m->secs = qFromBigEndian<quint16>(d + Secs);
    m->flags = qFromBigEndian<quint16>(d + Flags);
    // ciaddr is the first requested address; an option 50 found later replaces it.
    m->requested = address(d + ClientAddress);
    m->yiaddr = address(d + YourAddress);
    m->siaddr = address(d + ServerAddress);
    m->giaddr = address(d + GatewayAddress);
    m->mac.fromBinary(d + ClientHardware);

    bool haveType = false, haveParameters = false;
    unsigned pos = Options;
    // Options may end without an End option; the walk then stops at the end of the datagram.
    while (pos < len) {
        const Option option = Option(d[pos]);
        if (option == Option::End)
            break;
        if (option == Option::Pad) {
            ++pos;
            continue;
        }
        // A length byte and that many data bytes, all inside the datagram.
        if (len - pos < 2 || len - pos - 2 < d[pos + 1])
            return false;
        // Example: with len 250 and pos 247, three bytes are left, so the length byte may be at
        // most 1.
        const unsigned length = d[pos + 1];
        const unsigned char *value = d + pos + 2;
        switch (option) {
        case Option::RequestedAddress:
            if (length != 4)
                return false;
            m->requested = address(value);
            break;
        case Option::MessageType:
            if (length != 1 || haveType)
                return false;
            haveType = true;
            m->type = value[0];
            break;
        case Option::ParameterRequestList:
            if (haveParameters)
                return false;
            haveParameters = true;
            // Only the list's place in the datagram is kept; its bytes are not copied.
            m->parameterPosition = int(pos + 2);
            m->parameterLength = int(length);
            break;
        case Option::VendorClass: {
            if (!m->vendorClass.isEmpty())
                return false;
            const QString text = vendorClass(value, length);
            if (text.isNull())
                return false;
            m->vendorClass = text;
            break;
        }
        case Option::ClientIdentifier:
            // The hardware type and the header's MAC.
            if (length != 1 + EthernetLength || value[0] != Ethernet
                || std::memcmp(value + 1, d + ClientHardware, EthernetLength) != 0)
                return false;
            break;
        // Other options are skipped by their length alone.
        default:
            break;
        }
        pos += 2 + length;
    }
    // A request without a vendor class is refused even when every option was valid.
    return !m->vendorClass.isEmpty();
}
