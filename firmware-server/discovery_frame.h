#ifndef FWS_DISCOVERY_FRAME_H
#define FWS_DISCOVERY_FRAME_H

// Reading a received DISCOVER frame (its layout is in discovery_packet.h).

#include "discovery_packet.h"
#include "fws_state.h"

// The fields of the transfer tags of a frame, and where the Data TLV's bytes
// lie inside the datagram.
struct DiscoveryData
{
    Mac mac;                 // 0 when absent
    qint32 offset = -1;      // -1 when absent
    quint32 totalSize = 0;   // 0 when absent
    const unsigned char *data = nullptr; // null when absent
    unsigned dataLength = 0;
};

// The information tags of the frame go to `info`, the rest to `data`. False
// drops the frame: shorter than a header and CRC, a wrong CRC (with a debug
// trace), a known tag of the wrong size, no MAC, or an unknown command.
bool parseDiscoveryFrame(const unsigned char *frame, unsigned len, DiscoveryCommand *command, DiscoveryData *data,
                         FWSClientInfo *info);

#endif
