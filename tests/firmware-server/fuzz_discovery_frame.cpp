// Fuzz target: any bytes as a DISCOVER frame (bit 0 of the first byte, when
// set, mends the frame's CRC so that its TLVs are read). A frame that is read
// names a MAC and a known command, and its Data bytes lie inside the frame,
// before the CRC byte.
#include "crc8.h"
#include "discovery_frame.h"
#include "fuzz_datagram.h"

static void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet); // the CRC trace
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool mend = data[0] & 1;
    FuzzDatagram datagram(data + 1, size - 1);
    size = datagram.size();
    unsigned char *frame = datagram.data();
    if (mend && size >= 2)
        frame[size - 1] = crc8_buf(frame, unsigned(size - 1), 0xFF);
    DiscoveryCommand command;
    DiscoveryData d;
    FWSClientInfo info;
    if (!parseDiscoveryFrame(frame, unsigned(size), &command, &d, &info))
        return 0;
    if (d.mac.isNull() || unsigned(command) > unsigned(DiscoveryCommand::Error))
        __builtin_trap();
    if (d.data && (d.data < frame + DiscoveryPacket::HeaderLength + 4
                   || d.data + d.dataLength > frame + size - 1))
        __builtin_trap();
    return 0;
}
