#ifndef FWS_DISCOVERY_PACKET_H
#define FWS_DISCOVERY_PACKET_H

#include "mac.h"

// The DISCOVER frame: "DISCOVER", a 16-bit big-endian command, TLVs (16-bit
// length of tag and data, 16-bit tag, data) and a CRC-8 over all bytes
// before it (initial value 0xFF).

enum class DiscoveryCommand : unsigned short {
    Reset = 0,
    Scan = 1,
    Info = 2,
    Buzz = 3,
    ConfigLoad = 4,
    ConfigSave = 5,
    ConfigData = 6,
    ConfigAck = 7,
    Denied = 8,
    Error = 9
};

enum class DiscoveryTag : unsigned short {
    Data = 0x0020,
    BoardName = 0x0301,
    SystemName = 0x0302,
    NetworkMode = 0x1000,
    DevelopmentMode = 0x1005,
    BoardId = 0x1101,
    CpuId = 0x1102,
    MadeDate = 0x1104,
    DateCodeS = 0x1105,
    DateCodeD = 0x1106,
    Offset = 0x1121,
    TotalSize = 0x1122,
    NetworkConfig = 0x1400,
    Mac = 0x1500,
    SerialNumber = 0x1803
};

// Builds one frame in a caller's buffer. A TLV that would not fit the
// buffer (with room for the CRC) is not written.
class DiscoveryPacket
{
public:
    enum {
        HeaderLength = 10,  // "DISCOVER" and the command
        ResetLength = 21,   // the reset frame: header, MAC TLV, CRC
        MaxLength = 2048    // a datagram of the firmware server's port
    };

    // Writes "DISCOVER" and the command, then the MAC TLV unless the MAC is 0.
    DiscoveryPacket(Mac mac, unsigned char *buffer, DiscoveryCommand command, unsigned capacity = MaxLength);

    // Writes a TLV header for `length` data bytes and returns where the data
    // goes (the caller fills it), or null when it does not fit.
    unsigned char *appendTag(DiscoveryTag tag, unsigned length);
    bool appendData(DiscoveryTag tag, const void *data, unsigned length);
    bool append32(DiscoveryTag tag, quint32 value);
    bool append64(DiscoveryTag tag, quint64 value);
    // Appends the CRC and returns the frame's length.
    unsigned finalize();

    unsigned length() const { return len; }

    // The 21-byte reset frame (command 0) for one MAC.
    static unsigned resetFrame(Mac mac, unsigned char out[ResetLength]);

private:
    unsigned char *buf;
    unsigned capacity;
    unsigned len = 0;
};

#endif
