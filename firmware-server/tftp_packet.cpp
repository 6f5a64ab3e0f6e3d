/*
 * Checks the framing of TFTP datagrams: isPacket tests the length and the opcode byte, and
 * decodeTFTPFilename takes the file name out of a read request.
 */
#include "tftp_packet.h"

#include <cstring>

bool TFTP::isPacket(const unsigned char *d, unsigned len)
{
    return len >= HeaderLength && d[0] == 0 && d[1] >= quint8(Opcode::Read) && d[1] <= quint8(Opcode::Error);
}

QString decodeTFTPFilename(const unsigned char *data, unsigned len)
{
    // name NUL "octet" NUL, the last NUL being the datagram's last byte.
    const unsigned char *nameEnd = static_cast<const unsigned char *>(std::memchr(data, 0, len));
    if (!nameEnd || nameEnd == data)
        return QString();
    const unsigned modeStart = unsigned(nameEnd - data) + 1;
    static const char octet[] = "octet";
    // sizeof counts the NUL, so "boot.bin\0octet\0" (15 bytes) has modeStart 9 and passes with 6
    // mode bytes; any other mode text or case is rejected.
    if (len - modeStart != sizeof octet || std::memcmp(data + modeStart, octet, sizeof octet) != 0)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(data), int(nameEnd - data));
}
