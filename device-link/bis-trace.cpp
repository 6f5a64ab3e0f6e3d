/*
 * Turns raw BiS bus bytes, watched from outside, into coloured lines of text. receive and
 * processChar pass each byte to processByte, which handles start, escape and end bytes, runs the
 * CRC and holds back the two newest bytes, so that only older bytes reach interpret. interpret is
 * a state machine over header, sequence, addresses and payload, and payloadByte renders the
 * payload by the kind taken from the header. finishFrame reads the held bytes as the CRC and gives
 * the verdict. Text gathers in m_text and leaves through trace at each flush, which endLine
 * follows with next; the two decoders write into that same buffer.
 */
#include "bis-trace.h"

#include "bis-proto.h"
#include "ltd16trace.h"
#include "ltdtrace.h"
#include "trace-piece.h"

#include <cstring>

namespace {

constexpr int QueryStart = 0x91;
constexpr int AnswerStart = 0x92;
constexpr int FrameEnd = 0x93;
constexpr int Escape = 0x94;

// The text of most calls fits without growing.
constexpr int TextReserve = 1024;

// Maps the frame type, the header byte shifted right by two, to how its payload is shown; any type
// not listed falls back to hex.
BiSTrace::PayloadKind kindOf(unsigned type)
{
    switch (type) {
    case 0:
        return BiSTrace::TextPayload;
    case 1:
        return BiSTrace::LTDPayload;
    case 33:
        return BiSTrace::LTD16Untyped;
    case 34:
        return BiSTrace::LTD16Typed;
    default:
        return BiSTrace::HexPayload;
    }
}

} // namespace

BiSTrace::BiSTrace(QObject *parent)
    : QObject(parent), m_ltd(new LTDTrace(this)), m_ltd16(new LTD16Trace(this))
{
    // Decoder text that arrives by signal goes through print, which flushes it at once instead of
    // waiting for the end of the call.
    connect(m_ltd, &LTDTrace::print, this, &BiSTrace::print);
    connect(m_ltd16, &LTD16Trace::print, this, &BiSTrace::print);
    // The decoders write straight into the text, without a signal.
    m_ltd->setSink(&m_text);
    m_ltd16->setSink(&m_text);
    // Sized for a whole encoded frame, so collecting an ordinary payload does not reallocate.
    m_payload.reserve(BiSProtocol::BufferSize);
    m_text.reserve(TextReserve);
}

void BiSTrace::receive(const void *data, unsigned length)
{
    // A null block is ignored, whatever its length.
    if (!data)
        return;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    for (unsigned i = 0; i < length; ++i)
        processByte(p[i]);
    flush();
}

void BiSTrace::receive(const QByteArray &data)
{
    receive(data.constData(), unsigned(data.size()));
}

void BiSTrace::print(const char *str)
{
    put(str);
    flush();
}

void BiSTrace::put(const TracePiece &piece)
{
    TracePiece::appendTo(&m_text, piece.data(), piece.size());
}

void BiSTrace::put(const char *text)
{
    TracePiece::appendTo(&m_text, text, int(std::strlen(text)));
}

void BiSTrace::flush()
{
    if (m_text.isEmpty())
        return;
    // Sent from a local, so that a receiver that feeds the trace again
    // meanwhile starts on text of its own.
    QString text;
    text.swap(m_text);
    emit trace(text);
    if (!m_text.isEmpty())
        return;
    // The buffer serves again unless a receiver kept the text.
    if (text.isDetached()) {
        // The local is the only holder of the data here, so emptying it and handing it back lets
        // the next text reuse its storage.
        text.resize(0);
        m_text.swap(text);
    } else {
        // A receiver still shares the sent text, so m_text gets a new buffer at least as large as
        // the last text.
        m_text.reserve(qMax(int(TextReserve), text.size()));
    }
}

void BiSTrace::endLine()
{
    flush();
    emit next();
}

void BiSTrace::clearPayload()
{
    // An array that no receiver of mtd16 still shares is emptied in place; a shared one is left to
    // its holder and replaced by a new, reserved array.
    if (m_payload.isDetached()) {
        m_payload.resize(0);
    } else {
        m_payload = QByteArray();
        m_payload.reserve(BiSProtocol::BufferSize);
    }
}

void BiSTrace::resetDecoders()
{
    m_ltd->reset();
    m_ltd16->reset();
}

void BiSTrace::enterState(BisState state)
{
    // Every state change resets both decoders, so decoding of a payload always starts fresh and
    // never carries over from an earlier frame.
    m_state = state;
    resetDecoders();
}

void BiSTrace::processChar(int c)
{
    // Only the low eight bits count: -1 becomes 0xFF, and 0x191 becomes the query start 0x91.
    processByte(unsigned(c) & 0xFFu);
    flush();
}

void BiSTrace::processByte(unsigned c)
{
    // A start byte begins a new frame in any state, even right after an escape byte, because
    // startFrame clears the escape flag.
    if (c == QueryStart) {
        if (m_state == Payload) {
            // An answer cut by a query: its verdict, then the query on the
            // same line.
            finishFrame();
            put(" \033[33mSTART\033[0m ");
        } else {
            if (m_state != Idle) {
                resetDecoders();
                endLine();
            }
            put("\033[33m[QUERY\033[0m ");
        }
        startFrame(int(c));
        return;
    }
    if (c == AnswerStart) {
        if (m_state != Idle) {
            // A cut element's mark stays on the line it belongs to.
            resetDecoders();
            endLine();
        }
        put("\033[33m{ANSWER\033[0m ");
        startFrame(int(c));
        return;
    }
    if (c == Escape) {
        m_escape = true;
        return;
    }
    // Outside a frame every byte, end bytes included, shows as noise; an escape byte there only
    // sets the flag, which the next start byte clears.
    if (m_state == Idle) {
        noise(c);
        return;
    }
    if (c == FrameEnd) {
        finishFrame();
        put(m_startByte == QueryStart ? " \033[33mEND]\033[0m" : " \033[33mEND}\033[0m");
        endLine();
        return;
    }
    unsigned b = c;
    if (m_escape) {
        m_escape = false;
        b ^= 0x40u;
    }
    // The CRC takes the unescaped bytes from the header on, the two CRC bytes included; with the
    // register starting at 0xFFFF, a good frame leaves it at zero, which finishFrame checks.
    m_crc = CRC::crc16(b, m_crc);
    // The last two bytes may be the CRC: a byte is read only once two more
    // have come after it.
    const int out = m_older;
    m_older = m_newest;
    m_newest = int(b);
    // After the header and sequence bytes nothing has been interpreted yet; the third byte pushes
    // the header byte out to interpret.
    if (out >= 0)
        interpret(unsigned(out));
}

void BiSTrace::noise(unsigned c)
{
    TracePiece piece;
    if ((c >= 0x20 && c <= 0x7E) || c >= 0xA0) {
        put(piece.add(char(c)));
        return;
    }
    m_colourToggle = !m_colourToggle;
    // Alternating red and magenta keeps neighbouring hex bytes apart: 0x01 then 0x02 show as 01
    // and 02 in different colours.
    put(piece.add(m_colourToggle ? "\033[31m" : "\033[35m").hex(c, 2).add("\033[0m"));
}

void BiSTrace::startFrame(int c)
{
    m_startByte = c;
    m_escape = false;
    m_header = 0;
    m_source = -1;
    m_destination = -1;
    m_crc = 0xFFFFu;
    m_newest = -1;
    m_older = -1;
    clearPayload();
    m_payloadCut = false;
    enterState(Header);
}

void BiSTrace::finishFrame()
{
    // The frame ended before its payload began, so the held bytes are still header or address
    // bytes rather than a CRC.
    if (m_state < Payload) {
        // Read the held bytes as though further bytes had pushed them out.
        const int older = m_older, newest = m_newest;
        m_older = m_newest = -1;
        if (older >= 0)
            interpret(unsigned(older));
        if (newest >= 0)
            interpret(unsigned(newest));
        if (m_state < Payload) {
            put("...");
            clearPayload();
            enterState(Idle);
            return;
        }
    }
    resetDecoders();
    // With fewer than two held bytes there is no CRC to check: a single byte shows as noise, and a
    // frame whose held bytes only completed its header ends without a verdict.
    if (m_newest < 0 || m_older < 0) {
        if (m_newest >= 0)
            noise(unsigned(m_newest));
        m_older = m_newest = -1;
        clearPayload();
        enterState(Idle);
        return;
    }
    // The CRC travels high byte first: held bytes 0x12 then 0x34 read as 0x1234.
    const unsigned received = unsigned(m_older) * 256u + unsigned(m_newest);
    m_older = m_newest = -1;
    TracePiece piece;
    if (m_crc != 0) {
        put(piece.add(" \033[31m").hex(received, 4).add("\033[0m (BAD)"));
    } else {
        put(piece.add(" \033[32;1m").hex(received, 4).add("\033[0m (OK)"));
        const bool ltd16 = m_kind == LTD16Untyped || m_kind == LTD16Typed;
        // An LTD16 payload is handed on only with a good CRC, at least one byte, and no byte
        // beyond MaxCollected dropped.
        if (ltd16 && !m_payload.isEmpty() && !m_payloadCut) {
            // The line so far goes out first, as it would piece by piece.
            flush();
            // With address size code 0 both addresses stay -1 and are handed on as such.
            emit mtd16(int(m_source), int(m_destination), m_payload);
        }
    }
    clearPayload();
    enterState(Idle);
}

void BiSTrace::printAddress(const char *before, quint32 address, const char *after)
{
    // Hex digits by address size code: code 1 gives two, code 2 four, code 3 eight; with code 0 no
    // address is ever printed.
    static const int digits[4] = {8, 2, 4, 8};
    TracePiece piece;
    put(piece.add(before).hex(address, digits[m_header & 3u]).add(after));
}

void BiSTrace::interpret(unsigned b)
{
    // The size code comes from the header already read; in the Header case it is stale but unused.
    const unsigned code = m_header & 3u;
    TracePiece piece;
    switch (m_state) {
    case Header:
        m_header = b;
        put(piece.add("\033[31m").hex(b, 2).add("\033[0m"));
        m_kind = kindOf(b >> 2);
        if (m_kind == LTD16Untyped || m_kind == LTD16Typed)
            m_ltd16->setTyped(m_kind == LTD16Typed);
        enterState(Sequence);
        break;
    case Sequence:
        put(piece.add(" \033[31m").hex(b, 2).add("\033[0m"));
        // Size code 0 carries no addresses, so the payload follows the sequence byte at once.
        enterState(code == 0 ? Payload : Destination0);
        break;
    case Destination0:
        m_destination = b;
        if (code == 1) {
            printAddress(" \033[34m", quint32(m_destination), "\033[0m<");
            enterState(Source0);
        } else {
            enterState(Destination1);
        }
        break;
    case Destination1:
        // Addresses are little-endian: with code 2, bytes 0x34 then 0x12 give destination 0x1234.
        m_destination |= qint64(b) << 8;
        if (code == 2) {
            printAddress(" \033[34m", quint32(m_destination), "\033[0m<");
            enterState(Source0);
        } else {
            enterState(Destination2);
        }
        break;
    case Destination2:
        m_destination |= qint64(b) << 16;
        enterState(Destination3);
        break;
    case Destination3:
        m_destination |= qint64(b) << 24;
        printAddress(" \033[34m", quint32(m_destination), "\033[0m<");
        enterState(Source0);
        break;
    case Source0:
        m_source = b;
        if (code == 1) {
            printAddress("-\033[34;1m", quint32(m_source), "\033[0m ");
            enterState(Payload);
        } else {
            enterState(Source1);
        }
        break;
    case Source1:
        m_source |= qint64(b) << 8;
        if (code == 2) {
            printAddress("-\033[34;1m", quint32(m_source), "\033[0m ");
            enterState(Payload);
        } else {
            enterState(Source2);
        }
        break;
    case Source2:
        m_source |= qint64(b) << 16;
        enterState(Source3);
        break;
    case Source3:
        m_source |= qint64(b) << 24;
        printAddress("-\033[34;1m", quint32(m_source), "\033[0m ");
        enterState(Payload);
        break;
    case Payload:
        payloadByte(b);
        break;
    case Idle:
        break;
    }
}

void BiSTrace::payloadByte(unsigned b)
{
    TracePiece piece;
    switch (m_kind) {
    case HexPayload:
        put(piece.hex(b, 2));
        break;
    case LTDPayload:
        m_ltd->processChar(int(b));
        break;
    case LTD16Untyped:
    case LTD16Typed:
        m_ltd16->processChar(int(b));
        // Bytes past MaxCollected still reach the decoder but are not kept, and the cut stops the
        // payload from being handed on.
        if (m_payload.size() < MaxCollected)
            m_payload.append(char(b));
        else
            m_payloadCut = true;
        break;
    case TextPayload:
        // A byte shows as a character when its low seven bits are 0x20 or more and it is not 0x7F:
        // 0x41 shows as A, while 0x85 (low bits 0x05) and 0x7F show as inverted hex.
        if (b != 0x7F && (b & 0x7Fu) >= 0x20)
            put(piece.add(char(b)));
        else
            put(piece.add("\033[7m").hex(b, 2).add("\033[0m"));
        break;
    }
}
