#ifndef FWS_RESET_H
#define FWS_RESET_H

#include <QCoreApplication>
#include <QString>

// One way to restart a device: pulse a modem-control line of a serial port,
// broadcast the DISCOVER reset frame for its MAC, or send one text line over
// TCP to a reset service. Each run opens, uses and closes its own port or
// socket and blocks its caller until it is done.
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

    ResetSpec() = default;

    // Empties `error`, runs the method that `mode` names; after false,
    // `error` holds the reason.
    bool resetTarget() const;
    bool resetSerial() const;
    bool resetMac() const;
    bool resetTCP() const;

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
    // table, so that a test can watch them; null members use the system.
    struct SerialIo
    {
        int (*modemControl)(int fd, unsigned long request, int *bits);
        void (*pause)(int ms);
    };
    static void setSerialIo(const SerialIo *io);
};

#endif
