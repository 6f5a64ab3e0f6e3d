#ifndef SER_SERIALPORT_H
#define SER_SERIALPORT_H

#include <QIODevice>
#include <QString>

// Settings and line levels that every port keeps, open or not. An
// implementation extends the record with its own state and hands it to the
// base class, which keeps the pointer and frees it.
struct pSerSerialPortData
{
    virtual ~pSerSerialPortData() = default;

    QString device;          // name as the port registry knows it, e.g. ttyUSB0
    int speed = 0;           // bit/s; 0 or less: not set
    int handshake = 0;       // 1 RTS/CTS, 2 Xon/Xoff, both may be set
    bool dtr = false;
    bool rts = false;
    bool brk = false;
    bool notificationPending = false;  // readyRead() emitted, not yet read
    int parity = 0;          // 0 none, 1 even, 2 odd; others act as none
};

// A serial line as a sequential I/O device with speed, handshake, parity and
// modem lines. Settings are always stored and applied at once while open.
class SerSerialPort : public QIODevice
{
    Q_OBJECT

public:
    // Bits of modemStatus().
    enum ModemBit {
        ModemRTS = 0x01, ModemCTS = 0x02, ModemDTR = 0x04, ModemDSR = 0x08,
        ModemRI = 0x10, ModemCD = 0x20, ModemBreak = 0x40
    };
    // Handshake bits.
    enum { HandshakeRtsCts = 1, HandshakeXonXoff = 2 };

    // A port of this system's kind for the device name; never null.
    static SerSerialPort *newPort(const QString &device, QObject *parent = nullptr);

    ~SerSerialPort() override;

    bool isSequential() const override { return true; }

    virtual void setDevice(const QString &device);
    virtual void setSpeed(int bps) = 0;
    virtual void setHandshake(int bits) = 0;
    virtual void setParity(int code) = 0;
    virtual int modemStatus() const = 0;
    virtual void setRTS(bool on) = 0;
    virtual void setDTR(bool on) = 0;
    virtual void setBRK(bool on) = 0;
    virtual void causeReadyRead();

    QString device() const { return d->device; }
    int speed() const { return d->speed; }
    int handshake() const { return d->handshake; }
    int parity() const { return d->parity; }

    bool getRTS() const { return modemStatus() & ModemRTS; }
    bool getCTS() const { return modemStatus() & ModemCTS; }
    bool getDTR() const { return modemStatus() & ModemDTR; }
    bool getDSR() const { return modemStatus() & ModemDSR; }
    bool getRI() const { return modemStatus() & ModemRI; }
    bool getCD() const { return modemStatus() & ModemCD; }

protected:
    SerSerialPort(pSerSerialPortData *data, QObject *parent);

    pSerSerialPortData *const d;
};

// The word that implementations start from: the requested levels only.
inline int SerSerialPort::modemStatus() const
{
    return (d->rts ? ModemRTS : 0) | (d->dtr ? ModemDTR : 0) | (d->brk ? ModemBreak : 0);
}

#endif
