/*
 * Writes DISCOVER frames into a caller's buffer. The constructor writes the header and an optional
 * MAC TLV, the append calls add TLVs, and finalize puts the CRC after them. len counts the bytes
 * written so far. It stays 0 when the buffer cannot hold even a header and CRC, which makes every
 * later call fail.
 */
#include "discovery_packet.h"

#include "crc8.h"
#include <QtEndian>

#include <cstring>

DiscoveryPacket::DiscoveryPacket(Mac mac, unsigned char *buffer, DiscoveryCommand command, unsigned cap)
    : buf(buffer)
    , capacity(cap)
{
    if (capacity < HeaderLength + 1)
        return;
    std::memcpy(buf, "DISCOVER", 8);
    qToBigEndian<quint16>(quint16(command), buf + 8);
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
    qToBigEndian<quint16>(quint16(length + 2), buf + len);
    qToBigEndian<quint16>(quint16(tag), buf + len + 2);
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
        qToBigEndian<quint32>(value, p);
    return p != nullptr;
}

bool DiscoveryPacket::append64(DiscoveryTag tag, quint64 value)
{
    unsigned char *p = appendTag(tag, 8);
    if (p)
        qToBigEndian<quint64>(value, p);
    return p != nullptr;
}

unsigned DiscoveryPacket::finalize()
{
    if (len == 0)
        return 0;
    // The checks above always leave room for this byte. len does not grow, so a second finalize
    // writes the same byte again.
    buf[len] = crc8_buf(buf, len, 0xFF);
    return len + 1;
}

unsigned DiscoveryPacket::resetFrame(Mac mac, unsigned char out[ResetLength])
{
    // With a null MAC no TLV is written, and the frame is 11 bytes instead of 21.
    return DiscoveryPacket(mac, out, DiscoveryCommand::Reset, ResetLength).finalize();
}
