// Fuzz target: any bytes as the body of a TFTP read request (what follows
// the opcode). A name is only read from "name NUL octet NUL" ending at the
// datagram's end, and it holds no NUL.
#include "fuzz_datagram.h"
#include "tftp_packet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzDatagram body(data, size, 2046); // the socket's cut, less the opcode
    size = body.size();
    const QString name = decodeTFTPFilename(body.data(), unsigned(size));
    if (name.isEmpty())
        return 0;
    static const char tail[] = "\0octet"; // with its own NUL: the final one
    if (name.toUtf8().contains('\0') || size < sizeof tail + 1
        || std::memcmp(body.data() + size - sizeof tail, tail, sizeof tail) != 0)
        __builtin_trap();
    return 0;
}
