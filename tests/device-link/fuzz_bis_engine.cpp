// Arbitrary bytes on the line of a master or slave engine. The first bytes
// choose the mode, the address width and addresses, the chunking and what
// the owner does between chunks; a slave may answer from inside
// dataReceived while bytes keep arriving. Every frame put on the line must
// be sound, and no delivered payload may exceed what a frame can hold.

#include "bis-fixture.h"

#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using BiSFixture::Delivery;
using BiSFixture::Engine;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 10 || size > 200000)
        return 0;
    const unsigned flags = data[0];
    static const quint32 masks[4] = {0, 0xFFu, 0xFFFFu, 0xFFFFFFFFu};
    const quint32 mask = masks[(flags >> 1) & 3u];
    const bool slave = flags & 1u;
    const bool answers = flags & 8u;
    const bool reenters = flags & 16u;
    const unsigned chunk = data[9] ? data[9] : 256u;
    const QByteArray stream(reinterpret_cast<const char *>(data + 10), int(size - 10));

    Engine engine(slave ? BiSProtocol::Slave : BiSProtocol::Master, qFromLittleEndian<quint32>(data + 1) & mask);
    const quint32 destination = qFromLittleEndian<quint32>(data + 5) & mask;
    engine.onTransmit = [](const QByteArray &frame) { check(BiSFixture::frameFault(frame).isEmpty()); };
    int position = 0;
    engine.onData = [&](Engine &e, const Delivery &d) {
        check(d.data.size() <= BiSProtocol::MaxRxPayload);
        check(e.rxState() == BiSProtocol::RxDelivering);
        if (reenters) {
            // Bytes that reach the engine during delivery are dropped.
            const int before = e.delivered.size();
            e.feed(stream.mid(position, 64));
            check(e.delivered.size() == before);
        }
        if (answers)
            e.sendPayload(d.data + d.data.left(flags >> 5));
    };

    // A master that is waiting for nothing sends a query built from the
    // input, which may also be too long to fit.
    auto query = [&](const QByteArray &payload) {
        const quint32 sequence = engine.sequence();
        const int sent = engine.sent.size();
        if (!engine.sendPayload(payload, destination)) {
            check(engine.sent.size() == sent);
            check(engine.sequence() == sequence);
            check(engine.transmitLength() == 0);
            check(!engine.responsePending());
            check(!engine.retransmit());
        }
    };

    while (position < stream.size()) {
        const QByteArray piece = stream.mid(position, int(chunk));
        position += piece.size();
        if (!slave && !engine.responsePending())
            query(piece.size() > 3 && piece.at(0) == 'L' ? piece.repeated(1400 / piece.size() + 1) : piece);
        engine.feed(piece);
        switch (quint8(piece.at(0)) % 16) {
        case 0:
            engine.retransmit();
            break;
        case 1:
            engine.dropPending();
            break;
        case 2:
            engine.traceLastData();
            break;
        default:
            break;
        }
    }
    return 0;
}
