#include "bis-proto.h"

#include <QtEndian>

#include <cstdio>
#include <cstring>

namespace {

constexpr quint8 QueryStart = 0x91;
constexpr quint8 AnswerStart = 0x92;
constexpr quint8 FrameEnd = 0x93;
constexpr quint8 Escape = 0x94;

// 0x91..0x94 travel escaped inside a frame.
inline bool needsEscape(unsigned byte)
{
    return byte - QueryStart < 4u;
}

unsigned addressWidth(unsigned sizeCode)
{
    static const unsigned widths[4] = {0, 1, 2, 4};
    return widths[sizeCode & 3u];
}

// The narrowest address fields that hold both addresses.
unsigned sizeCodeFor(quint32 a, quint32 b)
{
    if (a == 0 && b == 0)
        return 0;
    if (a > 0xFFFFu || b > 0xFFFFu)
        return 3;
    if (a < 0x100u && b < 0x100u)
        return 1;
    return 2;
}

// Stuffs bytes into the transmit buffer while stepping the CRC over them.
// One byte stays free for the end byte; a byte that does not fit marks the
// frame as too long.
class FrameWriter
{
public:
    FrameWriter(quint8 *buffer, unsigned used, unsigned crc)
        : m_buffer(buffer), m_used(used), m_crc(crc)
    {
    }

    void put(unsigned byte)
    {
        if (!m_full && !store(byte, m_used, m_crc))
            m_full = true;
    }

    void putBlock(const quint8 *data, quint32 length)
    {
        if (m_full)
            return;
        // Stuffed in stretches that fit even if every byte needs an escape,
        // so the loop checks no room; the CRC then runs over the block in
        // one pass (through the byte that did not fit, as put would).
        quint32 done = 0;
        unsigned used = m_used;
        while (done < length) {
            quint32 stretch = (Room - used) / 2;
            if (stretch == 0) {
                const unsigned c = data[done];
                if (used + (needsEscape(c) ? 2 : 1) > Room) {
                    m_full = true;
                    break;
                }
                used = stuff(c, used);
                ++done;
                continue;
            }
            stretch = qMin(stretch, length - done);
            for (const quint8 *p = data + done, *e = p + stretch; p < e; ++p)
                used = stuff(*p, used);
            done += stretch;
        }
        m_used = used;
        m_crc = CRC::crc16(data, m_full ? done + 1 : done, m_crc);
    }

    void putAddress(quint32 address, unsigned width)
    {
        for (unsigned i = 0; i < width; ++i)
            put((address >> (8 * i)) & 0xFFu);
    }

    bool full() const { return m_full; }
    unsigned used() const { return m_used; }
    unsigned crc() const { return m_crc; }

private:
    enum { Room = BiSProtocol::BufferSize - 1 };

    // Stores the byte at used, escaped where needed; gives the new used.
    inline unsigned stuff(unsigned byte, unsigned used)
    {
        if (Q_UNLIKELY(needsEscape(byte))) {
            m_buffer[used] = Escape;
            m_buffer[used + 1] = quint8(byte ^ 0x40u);
            return used + 2;
        }
        m_buffer[used] = quint8(byte);
        return used + 1;
    }

    // Steps the CRC and stores the byte, escaped where needed; false when
    // it does not fit.
    inline bool store(unsigned byte, unsigned &used, unsigned &crc)
    {
        crc = CRC::crc16(byte, crc);
        if (used + (needsEscape(byte) ? 2 : 1) > Room)
            return false;
        used = stuff(byte, used);
        return true;
    }

    quint8 *m_buffer;
    unsigned m_used;
    unsigned m_crc;
    bool m_full = false;
};

} // namespace

const quint16 CRC::crc16Table[256] = {
    0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7,
    0x8108, 0x9129, 0xA14A, 0xB16B, 0xC18C, 0xD1AD, 0xE1CE, 0xF1EF,
    0x1231, 0x0210, 0x3273, 0x2252, 0x52B5, 0x4294, 0x72F7, 0x62D6,
    0x9339, 0x8318, 0xB37B, 0xA35A, 0xD3BD, 0xC39C, 0xF3FF, 0xE3DE,
    0x2462, 0x3443, 0x0420, 0x1401, 0x64E6, 0x74C7, 0x44A4, 0x5485,
    0xA56A, 0xB54B, 0x8528, 0x9509, 0xE5EE, 0xF5CF, 0xC5AC, 0xD58D,
    0x3653, 0x2672, 0x1611, 0x0630, 0x76D7, 0x66F6, 0x5695, 0x46B4,
    0xB75B, 0xA77A, 0x9719, 0x8738, 0xF7DF, 0xE7FE, 0xD79D, 0xC7BC,
    0x48C4, 0x58E5, 0x6886, 0x78A7, 0x0840, 0x1861, 0x2802, 0x3823,
    0xC9CC, 0xD9ED, 0xE98E, 0xF9AF, 0x8948, 0x9969, 0xA90A, 0xB92B,
    0x5AF5, 0x4AD4, 0x7AB7, 0x6A96, 0x1A71, 0x0A50, 0x3A33, 0x2A12,
    0xDBFD, 0xCBDC, 0xFBBF, 0xEB9E, 0x9B79, 0x8B58, 0xBB3B, 0xAB1A,
    0x6CA6, 0x7C87, 0x4CE4, 0x5CC5, 0x2C22, 0x3C03, 0x0C60, 0x1C41,
    0xEDAE, 0xFD8F, 0xCDEC, 0xDDCD, 0xAD2A, 0xBD0B, 0x8D68, 0x9D49,
    0x7E97, 0x6EB6, 0x5ED5, 0x4EF4, 0x3E13, 0x2E32, 0x1E51, 0x0E70,
    0xFF9F, 0xEFBE, 0xDFDD, 0xCFFC, 0xBF1B, 0xAF3A, 0x9F59, 0x8F78,
    0x9188, 0x81A9, 0xB1CA, 0xA1EB, 0xD10C, 0xC12D, 0xF14E, 0xE16F,
    0x1080, 0x00A1, 0x30C2, 0x20E3, 0x5004, 0x4025, 0x7046, 0x6067,
    0x83B9, 0x9398, 0xA3FB, 0xB3DA, 0xC33D, 0xD31C, 0xE37F, 0xF35E,
    0x02B1, 0x1290, 0x22F3, 0x32D2, 0x4235, 0x5214, 0x6277, 0x7256,
    0xB5EA, 0xA5CB, 0x95A8, 0x8589, 0xF56E, 0xE54F, 0xD52C, 0xC50D,
    0x34E2, 0x24C3, 0x14A0, 0x0481, 0x7466, 0x6447, 0x5424, 0x4405,
    0xA7DB, 0xB7FA, 0x8799, 0x97B8, 0xE75F, 0xF77E, 0xC71D, 0xD73C,
    0x26D3, 0x36F2, 0x0691, 0x16B0, 0x6657, 0x7676, 0x4615, 0x5634,
    0xD94C, 0xC96D, 0xF90E, 0xE92F, 0x99C8, 0x89E9, 0xB98A, 0xA9AB,
    0x5844, 0x4865, 0x7806, 0x6827, 0x18C0, 0x08E1, 0x3882, 0x28A3,
    0xCB7D, 0xDB5C, 0xEB3F, 0xFB1E, 0x8BF9, 0x9BD8, 0xABBB, 0xBB9A,
    0x4A75, 0x5A54, 0x6A37, 0x7A16, 0x0AF1, 0x1AD0, 0x2AB3, 0x3A92,
    0xFD2E, 0xED0F, 0xDD6C, 0xCD4D, 0xBDAA, 0xAD8B, 0x9DE8, 0x8DC9,
    0x7C26, 0x6C07, 0x5C64, 0x4C45, 0x3CA2, 0x2C83, 0x1CE0, 0x0CC1,
    0xEF1F, 0xFF3E, 0xCF5D, 0xDF7C, 0xAF9B, 0xBFBA, 0x8FD9, 0x9FF8,
    0x6E17, 0x7E36, 0x4E55, 0x5E74, 0x2E93, 0x3EB2, 0x0ED1, 0x1EF0,
};

namespace {

// Eight bytes at a time: the register after them is
//   (register * x^64 + b0 * x^56 + ... + b6 * x^8 + b7) mod P,
// and slices[k][v] holds v * x^(8 * (k + 2)) mod P, so each of the eight
// terms that needs reducing costs one lookup, all of them independent.
struct CrcSlices
{
    quint16 table[8][256];
};

constexpr CrcSlices makeSlices()
{
    CrcSlices s{};
    for (unsigned v = 0; v < 256; ++v) {
        unsigned reg = v << 8;
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x8000u) ? ((reg << 1) ^ 0x1021u) & 0xFFFFu : (reg << 1) & 0xFFFFu;
        s.table[0][v] = quint16(reg);
    }
    for (int k = 1; k < 8; ++k) {
        for (unsigned v = 0; v < 256; ++v) {
            const unsigned prev = s.table[k - 1][v];
            s.table[k][v] = quint16(((prev << 8) & 0xFFFFu) ^ s.table[0][prev >> 8]);
        }
    }
    return s;
}

constexpr CrcSlices slices = makeSlices();

} // namespace

unsigned CRC::crc16(const void *data, unsigned length, unsigned crc)
{
    const quint8 *p = static_cast<const quint8 *>(data);
    const quint8 *const end = p + length;
    const auto &t = slices.table;
    if (length >= 8)
        crc &= 0xFFFFu; // as the first step drops the bits above
    while (end - p >= 8) {
        crc = t[7][crc >> 8] ^ t[6][crc & 0xFFu] ^ t[5][p[0]] ^ t[4][p[1]] ^ t[3][p[2]] ^ t[2][p[3]]
            ^ t[1][p[4]] ^ t[0][p[5]] ^ qFromBigEndian<quint16>(p + 6);
        p += 8;
    }
    while (p < end)
        crc = crc16(*p++, crc);
    return crc;
}

BiSProtocol::BiSProtocol()
{
    // The buffers are kept across setMode; they start out zeroed so that
    // the repeat check never reads an undefined byte.
    std::memset(m_txBuffer, 0, sizeof m_txBuffer);
    std::memset(m_rxBuffer, 0, sizeof m_rxBuffer);
    resetState();
}

BiSProtocol::~BiSProtocol() = default;

void BiSProtocol::resetState()
{
    m_peerAddress = 0;
    m_ownAddress = 0;
    m_mode = Master;
    m_frameType = 0;
    m_sequence = 0;
    m_txCrc = 0;
    m_txLength = 0;
    m_responsePending = false;
    m_rxState = RxIdle;
    m_rxSizeCode = 0;
    m_escapeCount = 0;
    m_rxCrc = 0;
    m_rxLength = 0;
    m_lastLength = 0;
    m_repeat = false;
    m_rxDestination = 0;
    m_rxSource = 0;
    m_rxSequence = 0;
    m_delivered = false;
}

void BiSProtocol::setMode(Mode mode)
{
    resetState();
    m_mode = mode;
}

bool BiSProtocol::send(const Packet &packet)
{
    const bool master = m_mode == Master;
    // A slave answers the last query: its peer, type and sequence.
    const quint32 sequence = master ? (m_sequence + 1) & 0xFFu : m_sequence;
    const quint32 peer = master ? packet.address : m_peerAddress;
    const quint32 type = master ? packet.type : m_frameType;
    const bool addresses = master ? (m_ownAddress != 0 || peer != 0) : m_rxSizeCode != 0;
    const unsigned code = addresses ? sizeCodeFor(peer, m_ownAddress) : 0;
    const unsigned width = addressWidth(code);

    // The frame is built before any state changes, so that one which does
    // not fit leaves the exchange as it was, with nothing left to repeat.
    m_txLength = 0;
    if (!packet.data && packet.length)
        return false;
    m_txBuffer[0] = master ? QueryStart : AnswerStart;
    FrameWriter writer(m_txBuffer, 1, 0xFFFFu);
    writer.put(((type << 2) + code) & 0xFFu);
    writer.put(sequence & 0xFFu);
    writer.putAddress(peer, width);
    writer.putAddress(m_ownAddress, width);
    writer.putBlock(static_cast<const quint8 *>(packet.data), packet.length);
    const unsigned crc = CRC::crc16(0, CRC::crc16(0, writer.crc()));
    writer.put(crc >> 8);
    writer.put(crc & 0xFFu);
    m_txCrc = writer.crc();
    if (writer.full())
        return false;

    if (master) {
        m_sequence = sequence;
        m_peerAddress = peer;
        m_frameType = type;
        m_responsePending = true;
    } else {
        m_responsePending = false;
    }
    m_txBuffer[writer.used()] = FrameEnd;
    m_txLength = writer.used() + 1;
    return transmitFrame(m_txBuffer, m_txLength);
}

void BiSProtocol::receive(const void *data, unsigned length)
{
    if (!data)
        return;
    const quint8 *p = static_cast<const quint8 *>(data);
    const quint8 *const end = p + length;
    const unsigned start = m_mode == Master ? AnswerStart : QueryStart;
    while (p < end) {
        // A master listens only while an answer is due.
        if (m_mode == Master && !m_responsePending)
            return;
        unsigned c = *p++;
        if (m_escapeCount > 1) {
            // Two escapes in a row swallow the byte after them.
            m_escapeCount = 0;
            continue;
        }
        if (m_rxState == RxDelivering)
            continue;
        if (c == start) {
            startFrame();
            continue;
        }
        if (m_rxState == RxIdle)
            continue;
        if (c == FrameEnd) {
            if (m_rxState == RxPayload)
                endFrame();
            else
                resynchronise();
            continue;
        }
        if (c == Escape) {
            ++m_escapeCount;
            continue;
        }
        if (m_escapeCount == 1) {
            m_escapeCount = 0;
            c ^= 0x40u;
        }
        m_rxCrc = CRC::crc16(c, m_rxCrc);

        switch (m_rxState) {
        case RxHeader:
            if ((c & 3u) != m_rxSizeCode) {
                m_repeat = false;
                m_rxSizeCode = c & 3u;
            }
            if (m_mode == Master) {
                if (c >> 2 != m_frameType) {
                    resynchronise();
                    break;
                }
            } else {
                m_frameType = c >> 2;
            }
            m_rxLength = 0;
            m_rxState = RxSequence;
            break;
        case RxSequence:
            if (c != m_rxSequence) {
                m_repeat = false;
                m_rxSequence = c;
            }
            // A master takes the answer's sequence over as its counter.
            m_sequence = c;
            m_rxDestination = 0;
            m_rxSource = 0;
            m_rxState = m_rxSizeCode == 0 ? RxPayload : RxDestination0;
            break;
        case RxDestination0:
            m_rxDestination = c;
            m_rxState = m_rxSizeCode == 1 ? RxSource0 : RxDestination1;
            break;
        case RxDestination1:
            m_rxDestination |= c << 8;
            m_rxState = m_rxSizeCode == 2 ? RxSource0 : RxDestination2;
            break;
        case RxDestination2:
            m_rxDestination |= c << 16;
            m_rxState = RxDestination3;
            break;
        case RxDestination3:
            m_rxDestination |= c << 24;
            m_rxState = RxSource0;
            break;
        case RxSource0:
            m_rxSource = c;
            if (m_rxSizeCode == 1)
                addressCheck();
            else
                m_rxState = RxSource1;
            break;
        case RxSource1:
            m_rxSource |= c << 8;
            if (m_rxSizeCode == 2)
                addressCheck();
            else
                m_rxState = RxSource2;
            break;
        case RxSource2:
            m_rxSource |= c << 16;
            m_rxState = RxSource3;
            break;
        case RxSource3:
            m_rxSource |= c << 24;
            addressCheck();
            break;
        case RxPayload:
            if (m_rxLength > BufferSize - 1) {
                resynchronise();
                break;
            }
            m_repeat = m_repeat && m_rxBuffer[m_rxLength] == c;
            m_rxBuffer[m_rxLength++] = quint8(c);
            p = receivePayload(p, end);
            break;
        case RxIdle:
        case RxDelivering:
            break;
        }
    }
}

// The run of plain payload bytes that follows, taken as a block: compared
// with the previous frame's bytes, stored, and stepped through the CRC.
const quint8 *BiSProtocol::receivePayload(const quint8 *p, const quint8 *end)
{
    const quint32 length = m_rxLength;
    const quint8 *const run = p;
    const quint8 *const limit = p + qMin<quintptr>(quintptr(end - p), BufferSize - length);
    while (p < limit && !needsEscape(*p))
        ++p;
    const quint32 n = quint32(p - run);
    if (n == 0)
        return p;
    quint8 *const stored = m_rxBuffer + length;
    if (m_repeat)
        m_repeat = std::memcmp(stored, run, n) == 0;
    std::memcpy(stored, run, n);
    m_rxCrc = CRC::crc16(run, n, m_rxCrc);
    m_rxLength = length + n;
    return p;
}

void BiSProtocol::addressCheck()
{
    if (m_rxDestination != m_ownAddress) {
        resynchronise();
        return;
    }
    if (m_rxSource != m_peerAddress) {
        if (m_mode == Master) {
            resynchronise();
            return;
        }
        m_repeat = false;
        m_peerAddress = m_rxSource;
    }
    m_rxState = RxPayload;
}

void BiSProtocol::endFrame()
{
    // A frame too short to hold its CRC is no frame, whatever the register.
    if (m_rxCrc != 0 || m_rxLength < 2) {
        resynchronise();
        return;
    }
    const quint32 length = m_rxLength - 2;
    if (m_repeat && m_delivered && length == m_lastLength) {
        // The same frame again: a slave repeats its answer, nobody delivers.
        resynchronise();
        if (m_mode == Slave && m_txLength > 0)
            transmitFrame(m_txBuffer, m_txLength);
        return;
    }
    m_lastLength = length;
    m_delivered = true;
    m_txLength = 0;
    m_rxState = RxDelivering;
    m_responsePending = false;
    dataReceived(m_peerAddress, m_frameType, m_rxBuffer, length);
    resynchronise();
}

void BiSProtocol::resynchronise()
{
    // A frame given up after it overwrote what the repeat check compares
    // leaves nothing to compare with: the next frame is no repeat.
    if (!m_repeat && m_rxState != RxIdle && m_rxState != RxDelivering)
        m_delivered = false;
    m_rxState = RxIdle;
    m_escapeCount = 0;
    m_rxCrc = 0xFFFFu;
    m_rxLength = 0;
    m_repeat = true;
}

void BiSProtocol::startFrame()
{
    resynchronise();
    m_rxState = RxHeader;
}

bool BiSProtocol::retransmit()
{
    if (m_mode != Master || m_txLength == 0)
        return false;
    return transmitFrame(m_txBuffer, m_txLength);
}

bool BiSProtocol::responsePending() const
{
    return m_mode == Master && m_responsePending;
}

void BiSProtocol::dropPending()
{
    if (m_mode != Master || !m_responsePending)
        return;
    m_responsePending = false;
    resynchronise();
}

void BiSProtocol::traceLastData()
{
    if (m_txLength == 0)
        return;
    trace("LAST TRANSMITTED RAW FRAME:\n");
    memdump(m_txBuffer, m_txLength);
}

void BiSProtocol::memdump(const void *data, unsigned length) const
{
    const quint8 *p = static_cast<const quint8 *>(data);
    for (unsigned offset = 0; offset < length; offset += 16) {
        char line[96];
        int n = std::snprintf(line, sizeof line, "%04X: ", offset);
        const unsigned count = length - offset < 16 ? length - offset : 16;
        for (unsigned i = 0; i < 16; ++i) {
            if (i)
                n += std::snprintf(line + n, sizeof line - n, i == 8 ? "  " : " ");
            if (i < count)
                n += std::snprintf(line + n, sizeof line - n, "%02X", unsigned(p[offset + i]));
            else
                n += std::snprintf(line + n, sizeof line - n, "  ");
        }
        n += std::snprintf(line + n, sizeof line - n, "  ");
        for (unsigned i = 0; i < count; ++i) {
            const unsigned c = p[offset + i];
            line[n++] = c >= 0x20 && c <= 0x7E ? char(c) : '.';
        }
        line[n] = '\0';
        trace("%s\n", line);
    }
}

void BiSProtocol::dataReceived(quint32, quint32, const void *, quint32)
{
}

bool BiSProtocol::transmitFrame(const void *, quint32)
{
    return false;
}

void BiSProtocol::trace(const char *, ...) const
{
}
