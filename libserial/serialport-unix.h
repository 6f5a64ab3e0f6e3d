#ifndef SER_SERIALPORT_UNIX_H
#define SER_SERIALPORT_UNIX_H

#include "ser-serialport.h"

#include <termios.h>

class QSocketNotifier;

// The termios speed codes of the rates the port supports.
class pSerBPS
{
public:
    // The speed code of a rate of the table, -1 for any other rate.
    static int int2bps(int rate);
    // The rate at an index of the table (0..18); 0 outside it.
    static int index2speed(int index);
    static int count();
};

// The modem-control requests of an open port: read and write the modem lines
// and switch the break. The real requests are used unless another handler is
// installed; pseudo-terminals refuse them, so tests install one that keeps
// and records the lines. Each call returns 0, or -1 with errno set.
class pSerModemControl
{
public:
    virtual ~pSerModemControl();
    virtual int getLines(int fd, int *bits);   // TIOCM_* bits
    virtual int setLines(int fd, int bits);
    virtual int setBreak(int fd, bool on);

    // The handler in use (never null).
    static pSerModemControl *current();
    // Installs a handler (not owned); null restores the real requests.
    static void install(pSerModemControl *handler);
};

struct pSerUnixSerialPortData : pSerSerialPortData
{
    int fd = -1;
    struct termios line = {};          // the settings last applied with success
    QSocketNotifier *notifier = nullptr;
    bool hungUp = false;               // readChannelFinished() was emitted
};

// The Linux serial port: termios, modem-control requests and a read notifier.
// A read that finds the line hung up (end of file or a hard error) fails with
// the reason and emits readChannelFinished() once; the port stays open and
// quiet until it is closed.
class pSerUnixSerialPort : public SerSerialPort
{
    Q_OBJECT

public:
    explicit pSerUnixSerialPort(QObject *parent = nullptr);
    ~pSerUnixSerialPort() override;

    bool open(OpenMode mode) override;
    void close() override;
    bool waitForReadyRead(int msecs) override;
    bool waitForBytesWritten(int msecs) override;

    void setSpeed(int bps) override;
    void setHandshake(int bits) override;
    void setParity(int code) override;
    int modemStatus() const override;
    void setRTS(bool on) override;
    void setDTR(bool on) override;
    void setBRK(bool on) override;

    // The line settings last applied with success (zero while never opened).
    struct termios lineSettings() const { return data()->line; }
    int descriptor() const { return data()->fd; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private slots:
    void onRxReady();

private:
    pSerUnixSerialPortData *data() { return static_cast<pSerUnixSerialPortData *>(d); }
    const pSerUnixSerialPortData *data() const { return static_cast<const pSerUnixSerialPortData *>(d); }
    void shutdown();
    void startWaitForEvent();
    bool applyLine(const struct termios &settings);
    void changeControl(int bit, bool on);
    bool failOpen(int error);
    bool waitFor(short events, int msecs);
    void markInRegistry(bool open);
};

#endif
