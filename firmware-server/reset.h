#ifndef FWS_RESET_H
#define FWS_RESET_H

#include "discovery_packet.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <string>

// One way to restart a device: pulse a modem-control line of a serial port,
// broadcast the DISCOVER reset frame for its MAC, or send one text line over
// TCP to a reset service. Each run opens, uses and closes its own port or
// socket and blocks its caller until it is done.
//
// A run has three steps, so that the blocking middle one may run on a
// worker thread: prepare() (the caller's thread) turns the entry into plain
// bytes, carryOut() (any thread) does the work and says how it went in
// plain numbers, errorText() (the caller's thread) turns that into text.
class ResetSpec
{
    Q_DECLARE_TR_FUNCTIONS(ResetSpec)

public:
    enum Mode { None = -1, Serial = 0, MAC = 1, TCP = 2 };

    // The TCP service's port when the location names none.
    static const char DefaultTcpPort[];
    // A TCP line with its CR LF holds at most this many bytes.
    enum { MaxTcpLine = 127 };
    // How long one TCP connect attempt may take before the next address is
    // tried (kzmgr runs resets on its GUI thread).
    enum { TcpConnectTimeoutMs = 3000 };

    // How a run went.
    struct Outcome
    {
        enum Code {
            Done,
            UndefinedMode,
            UnsupportedPin,
            NotTerminal,
            CannotOpen,
            InvalidMac,
            InvalidSource,
            SystemCall,   // `call` failed with the errno `number`
            LineTooLong,  // the line holds `number` bytes
            CannotLocate, // the resolver said `number`
            CannotConnect
        };
        Code code = Done;
        const char *call = nullptr;
        int number = 0;
    };

    // An entry ready to run: no Qt type, nothing shared.
    struct Prepared
    {
        int mode = None;
        // Set when the entry fails before anything is opened.
        Outcome refused;
        std::string path; // serial device; TCP host
        int bit = 0;      // serial control line
        unsigned char frame[DiscoveryPacket::ResetLength] = {}; // MAC
        unsigned frameLength = 0;
        std::uint32_t source = 0; // MAC: local address (host order); 0: any
        std::string port;         // TCP
        std::string line;         // TCP, with its CR LF
    };

    ResetSpec() = default;

    // Empties `error`, runs the method that `mode` names; after false,
    // `error` holds the reason.
    bool resetTarget() const;
    bool resetSerial() const;
    bool resetMac() const;
    bool resetTCP() const;

    Prepared prepare() const;
    static Outcome carryOut(const Prepared &prepared);
    // The reason for a failed outcome of this entry; empty for Done.
    QString errorText(const Outcome &outcome) const;

    // "Serial", "MAC", "TCP" (or the mode number), then "(location,pin)".
    QString dump() const;
    // Sets `error` to "<call>: <strerror(errno)>" and returns false.
    bool socketError(const char *call) const;

    static QString modeName(int mode);

    int mode = None;
    QString source;   // MAC: local IPv4 address to send from; empty: any
    QString location; // serial device, MAC, or host[:port]
    QString pin;      // serial: "DTR" or "RTS"; TCP: the text line
    mutable QString error;

    // The modem-line requests and pauses of a serial reset go through this
    // table, so that a test can watch them; null sets the system's. A run
    // reads the table once, at its start: it may be swapped while workers
    // run.
    struct SerialIo
    {
        int (*modemControl)(int fd, unsigned long request, int *bits);
        void (*pause)(int ms);
    };
    static void setSerialIo(const SerialIo *io);

private:
    Prepared prepareAs(int asMode) const;
    // Stores the text of a failure in `error`; true for Done.
    bool finish(const Outcome &outcome) const;
};

#endif
