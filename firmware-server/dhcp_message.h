#ifndef FWS_DHCP_MESSAGE_H
#define FWS_DHCP_MESSAGE_H

// The DHCP message layout of the address service: fixed fields at fixed
// offsets, the magic cookie, then options (code, length, value), all
// numbers big-endian.

#include "ipv4.h"
#include "mac.h"

#include <QString>

namespace DHCP {

// Offsets of the fixed fields.
enum Field : unsigned {
    Op = 0,
    HardwareType = 1,
    HardwareLength = 2,
    Xid = 4,
    Secs = 8,
    Flags = 10,
    ClientAddress = 12,  // ciaddr
    YourAddress = 16,    // yiaddr
    ServerAddress = 20,  // siaddr
    GatewayAddress = 24, // giaddr
    ClientHardware = 28, // chaddr
    BootFileName = 108,
    Cookie = 236,
    Options = 240
};

enum : unsigned char { BootRequest = 1, BootReply = 2, Ethernet = 1, EthernetLength = 6 };

enum : unsigned {
    // The fixed fields, the cookie and at least one option byte.
    MinimumLength = 244,
    // Room for the boot file name and its terminating NUL.
    BootFileNameSize = 128
};

extern const unsigned char MagicCookie[4];

enum class Option : unsigned char {
    Pad = 0,
    SubnetMask = 1,
    Router = 3,
    LogServer = 7,
    BootFileSize = 13,
    BroadcastAddress = 28,
    VendorSpecific = 43,
    RequestedAddress = 50,
    LeaseTime = 51,
    MessageType = 53,
    ServerIdentifier = 54,
    ParameterRequestList = 55,
    RenewalTime = 58,
    RebindingTime = 59,
    VendorClass = 60,
    ClientIdentifier = 61,
    End = 255
};

// Sub-option of Option::VendorSpecific: the port of the log server.
enum : unsigned char { VendorLogPort = 7 };

enum class MessageType { Discover = 1, Offer = 2, Request = 3, Decline = 4, Ack = 5, Nak = 6, Release = 7, Inform = 8 };

// The longest vendor class a request may carry, in characters.
enum : int { MaxVendorClass = 1024 };

// Whether a datagram has the header signature and cookie of a request.
bool isRequest(const unsigned char *data, unsigned len);

// "DISCOVER" .. "INFORM", any other number (-1 for none) in decimal.
QString messageTypeName(int type);

} // namespace DHCP

// A parsed address-service request.
struct dhcp_message
{
    IPv4 sender;
    quint32 xid = 0;
    quint16 secs = 0;
    quint16 flags = 0;
    IPv4 requested; // ciaddr, or option 50
    IPv4 yiaddr, siaddr, giaddr;
    Mac mac;
    int type = -1; // option 53
    int parameterPosition = -1, parameterLength = 0;
    QString vendorClass; // option 60
};

// Reads a request; false drops it without a word: a short or foreign
// datagram, an option that overruns the datagram or breaks its rules, or no
// vendor class.
bool parseDHCPRequest(IPv4 sender, const unsigned char *data, unsigned len, dhcp_message *out);

#endif
