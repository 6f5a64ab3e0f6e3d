/*
 * Reads a received DISCOVER frame. parseDiscoveryFrame checks the length and the CRC; readTags
 * then walks the TLVs between the header and the CRC byte and hands each known one to readTag.
 * readTag writes transfer fields to DiscoveryData and device details to FWSClientInfo.
 * fixedTagSize decides which tags need an exact size, which take any size and which are skipped.
 * The command is accepted only after the tags were read and a MAC was found.
 */
#include "discovery_frame.h"

#include "crc8.h"

#include <QtEndian>

namespace {

// Data length of the tags of fixed size; -1 for those of any size, 0 for
// unknown ones.
int fixedTagSize(unsigned tag)
{
    // A tag number not named in DiscoveryTag falls out of the switch and gets 0.
    switch (DiscoveryTag(tag)) {
    case DiscoveryTag::Data:
    case DiscoveryTag::BoardName:
    case DiscoveryTag::SystemName:
        return -1;
    case DiscoveryTag::NetworkMode:
    case DiscoveryTag::DevelopmentMode:
    case DiscoveryTag::BoardId:
    case DiscoveryTag::CpuId:
    case DiscoveryTag::MadeDate:
    case DiscoveryTag::Offset:
    case DiscoveryTag::TotalSize:
        return 4;
    case DiscoveryTag::DateCodeS:
    case DiscoveryTag::DateCodeD:
        return 2;
    case DiscoveryTag::NetworkConfig:
        return 12;
    case DiscoveryTag::Mac:
        return 6;
    case DiscoveryTag::SerialNumber:
        return 8;
    }
    return 0;
}

// Takes one TLV's value.
void readTag(DiscoveryTag tag, const unsigned char *v, unsigned size, DiscoveryData *out, FWSClientInfo *info)
{
    switch (tag) {
    case DiscoveryTag::Data:
        // data points into the frame, so it is valid only as long as the received datagram's
        // buffer.
        out->data = v;
        out->dataLength = size;
        break;
    case DiscoveryTag::BoardName:
        info->boardName = QString::fromUtf8(reinterpret_cast<const char *>(v), int(size));
        break;
    case DiscoveryTag::SystemName:
        info->systemName = QString::fromUtf8(reinterpret_cast<const char *>(v), int(size));
        break;
    case DiscoveryTag::NetworkMode:
        info->netMode = qint32(qFromBigEndian<quint32>(v));
        break;
    case DiscoveryTag::DevelopmentMode:
        // Any nonzero value is stored as 1.
        info->devMode = qFromBigEndian<quint32>(v) ? 1 : 0;
        break;
    case DiscoveryTag::BoardId:
        info->boardId = qFromBigEndian<quint32>(v);
        break;
    case DiscoveryTag::CpuId:
        info->cpuId = qFromBigEndian<quint32>(v);
        break;
    case DiscoveryTag::MadeDate:
        // The value counts seconds after the base time built here, so 86400 gives one day later.
        info->madeDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qFromBigEndian<quint32>(v));
        break;
    case DiscoveryTag::DateCodeS:
        info->dateCodeS = qFromBigEndian<quint16>(v);
        break;
    case DiscoveryTag::DateCodeD:
        info->dateCodeD = qFromBigEndian<quint16>(v);
        break;
    case DiscoveryTag::Offset:
        out->offset = qint32(qFromBigEndian<quint32>(v));
        break;
    case DiscoveryTag::TotalSize:
        out->totalSize = qFromBigEndian<quint32>(v);
        break;
    case DiscoveryTag::NetworkConfig:
        // The first two 32-bit values build the address entry; the third is the gateway.
        info->address = FWSAddressEntry(IPv4(qFromBigEndian<quint32>(v)), IPv4(qFromBigEndian<quint32>(v + 4)));
        info->gateway = IPv4(qFromBigEndian<quint32>(v + 8));
        break;
    case DiscoveryTag::Mac:
        out->mac.fromBinary(v);
        break;
    case DiscoveryTag::SerialNumber:
        info->serialNumber = qFromBigEndian<quint64>(v);
        break;
    }
}

// Reads the TLVs of a frame whose CRC was checked. False drops the frame: a
// known tag of the wrong size.
bool readTags(const unsigned char *d, unsigned len, DiscoveryData *out, FWSClientInfo *info)
{
    // The CRC byte is the last one; no TLV reaches into it.
    const unsigned end = len - 1;
    unsigned pos = DiscoveryPacket::HeaderLength;
    // More than four bytes must be left, so a TLV header never touches the CRC byte. A length
    // below 2 or data running into the CRC byte ends the walk, but the tags read so far are kept.
    while (pos + 4 < len) {
        const unsigned length = qFromBigEndian<quint16>(d + pos);
        const unsigned tag = qFromBigEndian<quint16>(d + pos + 2);
        if (length < 2)
            break;
        const unsigned size = length - 2;
        // Summed in 64 bits so it cannot wrap. Example: in a 21-byte frame the MAC TLV at 10 has
        // length 8 and size 6, and 10 + 4 + 6 = 20 equals end, so it fits; the next pos, 20, stops
        // the loop.
        if (quint64(pos) + 4 + size > end)
            break;
        const int fixed = fixedTagSize(tag);
        // Unknown tags (0) are skipped, and tags of any size (-1) are taken as they are.
        if (fixed > 0 && unsigned(fixed) != size)
            return false;
        if (fixed != 0)
            readTag(DiscoveryTag(tag), d + pos + 4, size, out, info);
        pos += 4 + size;
    }
    return true;
}

} // namespace

bool parseDiscoveryFrame(const unsigned char *d, unsigned len, DiscoveryCommand *command, DiscoveryData *data,
                         FWSClientInfo *info)
{
    // At least the header and the CRC byte, 11 bytes.
    if (len < DiscoveryPacket::HeaderLength + 1)
        return false;
    const unsigned char crc = crc8_buf(d, len - 1, 0xFF);
    if (crc != d[len - 1]) {
        qDebug("CRC ERROR len=%u my=0x%02X his=0x%02X", len, d[len - 1], crc);
        return false;
    }
    const unsigned code = qFromBigEndian<quint16>(d + 8);
    // Without a Mac TLV the MAC stays null and the frame is dropped; so is a command above Error.
    if (!readTags(d, len, data, info) || data->mac.isNull() || code > unsigned(DiscoveryCommand::Error))
        return false;
    *command = DiscoveryCommand(code);
    return true;
}
