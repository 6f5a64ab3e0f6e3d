#ifndef FWS_TFTP_PACKET_H
#define FWS_TFTP_PACKET_H

// TFTP packets as the read service speaks them: a 16-bit big-endian opcode,
// then a read request's file name and mode (each ending in a NUL byte), an
// acknowledgement's block number, a data block's number and bytes, or an
// error's code and text.

#include <QString>

namespace TFTP {

enum class Opcode : unsigned char { Read = 1, Write = 2, Data = 3, Ack = 4, Error = 5 };

enum class ErrorCode : unsigned short { FileNotFound = 1, AccessViolation = 2 };

enum : unsigned {
    HeaderLength = 4, // opcode and block number, or opcode and error code
    BlockSize = 512,
    // The longest error text in a packet of the server's datagram size.
    MaxErrorText = 2043
};

// Whether a datagram is a TFTP packet: byte 0 is 0 and byte 1 an opcode.
bool isPacket(const unsigned char *data, unsigned len);

} // namespace TFTP

// The file name of a read request (the bytes after the opcode) in octet
// mode; empty for any other shape.
QString decodeTFTPFilename(const unsigned char *data, unsigned len);

#endif
