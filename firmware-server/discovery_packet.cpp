#include "discovery_packet.h"

#include "crc8.h"
#include "peekpoke.h"

#include <cstring>

DiscoveryPacket::DiscoveryPacket(Mac mac, unsigned char *buffer, DiscoveryCommand command, unsigned cap)
    : buf(buffer)
    , capacity(cap)
{
    if (capacity < HeaderLength + 1)
        return;
    std::memcpy(buf, "DISCOVER", 8);
    PeekPoke::poke16be(buf + 8, static_cast<unsigned short>(command));
    len = HeaderLength;
    if (!mac.isNull())
        if (unsigned char *p = appendTag(DiscoveryTag::Mac, 6))
            mac.toBinary(p);
}

unsigned char *DiscoveryPacket::appendTag(DiscoveryTag tag, unsigned length)
{
    // Header, data and the CRC byte must fit; the length field counts tag
    // and data in 16 bits.
    if (len == 0 || length > 0xFFFD || quint64(len) + 4 + length + 1 > capacity)
        return nullptr;
    PeekPoke::poke16be(buf + len, static_cast<unsigned short>(length + 2));
    PeekPoke::poke16be(buf + len + 2, static_cast<unsigned short>(tag));
    unsigned char *data = buf + len + 4;
    len += 4 + length;
    return data;
}

bool DiscoveryPacket::appendData(DiscoveryTag tag, const void *data, unsigned length)
{
    unsigned char *p = appendTag(tag, length);
    if (!p)
        return false;
    if (length)
        std::memcpy(p, data, length);
    return true;
}

bool DiscoveryPacket::append32(DiscoveryTag tag, quint32 value)
{
    unsigned char *p = appendTag(tag, 4);
    if (p)
        PeekPoke::poke32be(p, value);
    return p != nullptr;
}

bool DiscoveryPacket::append64(DiscoveryTag tag, quint64 value)
{
    unsigned char *p = appendTag(tag, 8);
    if (p)
        PeekPoke::poke64be(p, value);
    return p != nullptr;
}

unsigned DiscoveryPacket::finalize()
{
    if (len == 0)
        return 0;
    buf[len] = crc8_buf(buf, len, 0xFF);
    return len + 1;
}

unsigned DiscoveryPacket::resetFrame(Mac mac, unsigned char out[ResetLength])
{
    return DiscoveryPacket(mac, out, DiscoveryCommand::Reset, ResetLength).finalize();
}
