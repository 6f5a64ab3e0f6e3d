#ifndef VZ_BIS_PROTO_H
#define VZ_BIS_PROTO_H

#include <QtGlobal>

// CRC-16 of the BiS bus: polynomial 0x1021, most significant bit first, in
// the augmented form (the register takes each byte in at the bottom and the
// sender steps two zero bytes through it before sending the result).
namespace CRC {

extern const quint16 crc16Table[256];

// One step of the register with one byte.
inline unsigned crc16(unsigned byte, unsigned crc)
{
    return (((crc << 8) | (byte & 0xFFu)) & 0xFFFFu) ^ crc16Table[(crc >> 8) & 0xFFu];
}

// Every byte of a block in turn; length 0 returns `crc`.
unsigned crc16(const void *data, unsigned length, unsigned crc);

} // namespace CRC

// The BiS framing engine, free of any port or socket. The owner feeds it the
// received bytes (receive), gives it payloads to frame (send), and gets back
// encoded frames (transmitFrame), delivered payloads (dataReceived) and
// diagnostic text (trace) through the virtual operations.
//
// Frame: start byte (0x91 query, 0x92 answer), header (type << 2 | address
// size code), sequence, destination and source (0, 1, 2 or 4 bytes each,
// little-endian), payload, CRC high byte first, end byte 0x93. Between start
// and end, the bytes 0x91..0x94 go out as 0x94 followed by the byte ^ 0x40.
class BiSProtocol
{
public:
    enum Mode {
        Master = 0,
        Slave = 1
    };

    enum RxState {
        RxIdle = 0,
        RxHeader = 1,
        RxSequence = 2,
        RxDestination0 = 3,
        RxDestination1 = 4,
        RxDestination2 = 5,
        RxDestination3 = 6,
        RxSource0 = 7,
        RxSource1 = 8,
        RxSource2 = 9,
        RxSource3 = 10,
        RxPayload = 11,
        RxDelivering = 12
    };

    enum {
        BufferSize = 1312,   // a whole encoded frame, start through end byte
        MaxRxPayload = 1310  // the receive buffer also holds the two CRC bytes
    };

    // What send is given; the engine does not keep it.
    struct Packet
    {
        quint32 address;
        quint32 type;
        const void *data;
        quint32 length;
    };

    BiSProtocol();
    virtual ~BiSProtocol();

    void setMode(Mode mode);
    bool send(const Packet &packet);
    void receive(const void *data, unsigned length);
    bool retransmit();
    bool responsePending() const;
    void dropPending();
    void traceLastData();

    Mode mode() const { return m_mode; }
    quint32 ownAddress() const { return m_ownAddress; }
    void setOwnAddress(quint32 address) { m_ownAddress = address; }
    quint32 frameType() const { return m_frameType; }
    void setFrameType(quint32 type) { m_frameType = type; }
    quint32 sequence() const { return m_sequence; }
    void setSequence(quint32 sequence) { m_sequence = sequence & 0xFFu; }
    quint32 peerAddress() const { return m_peerAddress; }
    RxState rxState() const { return m_rxState; }
    quint32 transmitLength() const { return m_txLength; }

protected:
    // A new, CRC-valid frame arrived; data is valid during the call only.
    virtual void dataReceived(quint32 address, quint32 type, const void *data, quint32 length);
    // An encoded frame, start through end byte, must go on the line.
    virtual bool transmitFrame(const void *data, quint32 length);
    virtual void trace(const char *format, ...) const Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);

    // Hex dump through trace, 16 bytes a line with their characters.
    void memdump(const void *data, unsigned length) const;

    quint32 m_peerAddress;
    quint32 m_ownAddress;
    Mode m_mode;
    quint32 m_frameType;
    quint32 m_sequence;
    quint32 m_txCrc;
    quint32 m_txLength;
    quint8 m_txBuffer[BufferSize];
    bool m_responsePending;
    RxState m_rxState;
    quint32 m_rxSizeCode;
    quint32 m_escapeCount;
    quint32 m_rxCrc;
    quint32 m_rxLength;
    quint32 m_lastLength;
    bool m_repeat;
    quint32 m_rxDestination;
    quint32 m_rxSource;
    quint8 m_rxBuffer[BufferSize];
    // Sequence of the last frame received, which the repeat check compares:
    // a master's own counter moves with every query, so it cannot serve.
    quint32 m_rxSequence;
    // Only a frame that follows a delivered one can be its repeat, and only
    // while no frame given up since has overwritten what was compared.
    bool m_delivered;

private:
    void resetState();
    void resynchronise();
    void startFrame();
    void addressCheck();
    void endFrame();
    const quint8 *receivePayload(const quint8 *p, const quint8 *end);
};

#endif
