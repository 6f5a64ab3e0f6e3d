/*
 * Linux serial port over a termios descriptor. open() resolves the registry name to a device path,
 * puts the line in raw 8-bit mode, replays the stored speed, handshake, parity and modem levels,
 * and marks the registry entry in use. Reads are driven by a socket notifier that is switched off
 * on each activation and re-armed only after a read or wait, so readyRead() is not repeated while
 * data lies unread. Modem-line requests go through the replaceable pSerModemControl handler. Each
 * setter stores its value first, so the value survives while the port is closed and is applied by
 * the next open.
 */
#include "serialport-unix.h"
#include "portinfo-linux.h"
#include "ser-portinfo.h"

#include "syserr-posix.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

struct BpsRow
{
    int rate;
    speed_t code;
};

// Rates in ascending order with their termios codes; index2speed indexes this array directly, so
// the array order is the index order.
const BpsRow bpsTable[] = {
    { 50, B50 },       { 75, B75 },       { 110, B110 },     { 134, B134 },
    { 150, B150 },     { 200, B200 },     { 300, B300 },     { 600, B600 },
    { 1200, B1200 },   { 1800, B1800 },   { 2400, B2400 },   { 4800, B4800 },
    { 9600, B9600 },   { 19200, B19200 }, { 38400, B38400 }, { 57600, B57600 },
    { 115200, B115200 }, { 230400, B230400 }, { 460800, B460800 },
};

pSerModemControl l_real_modem_control;
// Installed handler, not owned; while null, current() returns l_real_modem_control.
pSerModemControl *l_modem_control = nullptr;

} // namespace

// --- pSerBPS -----------------------------------------------------------------

int pSerBPS::count()
{
    return int(sizeof bpsTable / sizeof bpsTable[0]);
}

int pSerBPS::int2bps(int rate)
{
    // Linear search; a rate not in the table, e.g. 14400, gives -1, which open() turns into EINVAL
    // and setSpeed ignores.
    for (const BpsRow &row : bpsTable)
        if (row.rate == rate)
            return int(row.code);
    return -1;
}

int pSerBPS::index2speed(int index)
{
    // e.g. index 12 gives 9600; -1 or count() gives 0.
    return index >= 0 && index < count() ? bpsTable[index].rate : 0;
}

// --- pSerModemControl --------------------------------------------------------

pSerModemControl::~pSerModemControl() = default;

int pSerModemControl::getLines(int fd, int *bits)
{
    // TIOCMGET fills bits with the TIOCM_* line states; the ioctl result is returned as it is.
    return ::ioctl(fd, TIOCMGET, bits);
}

int pSerModemControl::setLines(int fd, int bits)
{
    return ::ioctl(fd, TIOCMSET, &bits);
}

int pSerModemControl::setBreak(int fd, bool on)
{
    return ::ioctl(fd, on ? TIOCSBRK : TIOCCBRK);
}

pSerModemControl *pSerModemControl::current()
{
    return l_modem_control ? l_modem_control : &l_real_modem_control;
}

void pSerModemControl::install(pSerModemControl *handler)
{
    l_modem_control = handler;
}

// --- pSerUnixSerialPort ------------------------------------------------------

pSerUnixSerialPort::pSerUnixSerialPort(QObject *parent)
    : SerSerialPort(new pSerUnixSerialPortData, parent)
{
}

pSerUnixSerialPort::~pSerUnixSerialPort()
{
    // Closes the descriptor and clears PortInUse in the registry while the derived data is still
    // there, before the base destructor frees d.
    close();
}

bool pSerUnixSerialPort::open(OpenMode mode)
{
    // Any earlier descriptor and notifier are released first, so reopening starts from a closed
    // port.
    close();
    // Only a mode with neither read nor write access returns here, succeeding without opening
    // anything or setting an open mode.
    if (!(mode & ReadWrite))
        return true;

    // The registry's device path comes first; an unknown name falls back to /dev/<name>, e.g.
    // ttyUSB0 becomes /dev/ttyUSB0, and rootPrefix() goes in front of either.
    QString path = SerPortDeviceInfo::deviceName(d->device);
    if (path.isEmpty())
        path = QStringLiteral("/dev/") + d->device;
    path.prepend(pSerUnixPortDeviceInfo::rootPrefix());

    // Never the controlling terminal of this process, never inherited by a child.
    int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failOpen(errno);
    // Stored before configuring, so that failOpen's shutdown() closes it on any later error.
    data()->fd = fd;

    struct termios t;
    if (::tcgetattr(fd, &t) != 0)
        return failOpen(errno);
    // Raw 8-bit line; the line discipline and control characters stay.
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    // CLOCAL lets the port work without a carrier line, and HUPCL drops the modem lines on the
    // last close.
    t.c_cflag = CS8 | CREAD | HUPCL | CLOCAL;
    if (d->speed > 0) {
        int code = pSerBPS::int2bps(d->speed);
        if (code < 0)
            return failOpen(EINVAL);
        // Only the CBAUD bits are replaced, keeping the flags just set.
        t.c_cflag = (t.c_cflag & ~tcflag_t(CBAUD)) | tcflag_t(code);
    }
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return failOpen(errno);
    // line holds the last applied settings; every setter below starts from it.
    data()->line = t;

    // The setters apply the stored values now that fd is valid; break is switched off on open, in
    // the record too.
    setHandshake(d->handshake);
    setParity(d->parity);
    setDTR(d->dtr);
    setRTS(d->rts);
    setBRK(false);

    // A new notifier starts with nothing pending, on a line not hung up.
    d->notificationPending = false;
    data()->hungUp = false;
    data()->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(data()->notifier, &QSocketNotifier::activated, this, &pSerUnixSerialPort::onRxReady);

    // Reached only after every step succeeded, so a failed open leaves the registry unmarked.
    markInRegistry(true);
    QIODevice::open(mode);
    return true;
}

bool pSerUnixSerialPort::failOpen(int error)
{
    // shutdown() releases fd and notifier without aboutToClose() and without touching the
    // registry, which has not been marked yet.
    setErrorString(Tools::systemErrorString(error));
    shutdown();
    return false;
}

void pSerUnixSerialPort::markInRegistry(bool open)
{
    // A known port only has its PortInUse bit toggled. An unknown one is entered on open only,
    // flagged PortAdded so a rescan does not hide it, with a kind taken from the name prefix:
    // ttyUSB1 becomes a USB serial port with device /dev/ttyUSB1.
    SerPortDeviceItem item = SerPortDeviceInfo::find(d->device);
    if (!item.device.isEmpty()) {
        if (open)
            item.flags |= SerPortDeviceItem::PortInUse;
        else
            item.flags &= ~quint32(SerPortDeviceItem::PortInUse);
        SerPortDeviceInfo::replaceItem(item);
        return;
    }
    if (!open)
        return;

    const QString &name = d->device;
    QString description;
    quint32 flags = SerPortDeviceItem::PortSerial | SerPortDeviceItem::PortInUse | SerPortDeviceItem::PortAdded;
    if (name.startsWith(QLatin1String("ttyn")) || name.startsWith(QLatin1String("ttyr"))) {
        description = tr("Network port");
        flags |= SerPortDeviceItem::PortNetwork;
    } else if (name.startsWith(QLatin1String("ttyUSB")) || name.startsWith(QLatin1String("usbserial"))
               || name.startsWith(QLatin1String("usb/tts/"))) {
        description = tr("USB Serial port");
        flags |= SerPortDeviceItem::PortUsb;
    } else {
        description = tr("Serial port");
    }
    SerPortDeviceInfo::replaceItem(SerPortDeviceItem(name, QStringLiteral("/dev/") + name, description,
                                                     QString(), flags));
}

void pSerUnixSerialPort::close()
{
    // Closing a port that is not open does nothing and emits nothing.
    if (data()->fd == -1)
        return;
    emit aboutToClose();
    shutdown();
    // The registry is cleared after the descriptor is closed, and the open mode is reset last.
    markInRegistry(false);
    setOpenMode(NotOpen);
}

void pSerUnixSerialPort::shutdown()
{
    if (QSocketNotifier *n = data()->notifier) {
        // The owner may close the port from within the notifier's own signal.
        n->setEnabled(false);
        n->deleteLater();
        data()->notifier = nullptr;
    }
    if (data()->fd != -1) {
        ::close(data()->fd);
        data()->fd = -1;
    }
}

void pSerUnixSerialPort::onRxReady()
{
    // Stays off until a read or wait re-arms it; otherwise it would keep firing while the same
    // bytes remain unread.
    if (data()->notifier)
        data()->notifier->setEnabled(false);
    causeReadyRead();
}

void pSerUnixSerialPort::startWaitForEvent()
{
    if (data()->notifier)
        data()->notifier->setEnabled(true);
    // Clearing the flag lets the next activation emit readyRead() again.
    d->notificationPending = false;
}

qint64 pSerUnixSerialPort::readData(char *buffer, qint64 maxSize)
{
    ssize_t n = ::read(data()->fd, buffer, size_t(maxSize));
    // errno is saved before any later call can overwrite it.
    int error = errno;
    if (n > 0) {
        startWaitForEvent();
        return n;
    }
    // Nothing to read now, or interrupted: -1 with the reason, and the notifier is re-armed so the
    // port waits for more.
    if (n < 0 && (error == EAGAIN || error == EWOULDBLOCK || error == EINTR)) {
        setErrorString(Tools::systemErrorString(error));
        startWaitForEvent();
        return -1;
    }
    if (n == 0) {
        // With a zero minimum count a tty reads 0 bytes when nothing is
        // there; only a hung-up line also reports the hang-up.
        struct pollfd p = { data()->fd, POLLIN, 0 };
        // A zero timeout only inspects the state; no hang-up or error flag means the line is
        // merely empty.
        if (::poll(&p, 1, 0) >= 0 && !(p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
            startWaitForEvent();
            return 0;
        }
    }
    // The line is gone (unplugged adapter, closed peer): a notifier armed on
    // it would fire for ever, so it stays off until the port is reopened.
    // The owner learns of it once, through readChannelFinished().
    setErrorString(n == 0 ? tr("Line hung up") : Tools::systemErrorString(error));
    if (data()->notifier)
        data()->notifier->setEnabled(false);
    // hungUp makes readChannelFinished() fire once per open; open() resets it.
    if (!data()->hungUp) {
        data()->hungUp = true;
        emit readChannelFinished();
    }
    return -1;
}

qint64 pSerUnixSerialPort::writeData(const char *buffer, qint64 size)
{
    // On the non-blocking descriptor the count may be less than size, and a full output buffer
    // gives -1.
    ssize_t n = ::write(data()->fd, buffer, size_t(size));
    if (n < 0) {
        setErrorString(Tools::systemErrorString());
        return -1;
    }
    return n;
}

bool pSerUnixSerialPort::waitFor(short events, int msecs)
{
    if (data()->fd == -1) {
        setErrorString(tr("Not open"));
        return false;
    }
    // The deadline makes each retry after EINTR wait only for the time left; a negative msecs
    // becomes 0, a single check that does not block.
    QDeadlineTimer deadline(qMax(0, msecs));
    struct pollfd p = { data()->fd, events, 0 };
    int r;
    do {
        r = ::poll(&p, 1, int(deadline.remainingTime()));
    } while (r < 0 && errno == EINTR);
    if (r < 0) {
        setErrorString(Tools::systemErrorString());
        return false;
    }
    // On a timeout the error string is emptied, which tells it apart from a poll failure.
    if (r == 0) {
        setErrorString(QString());
        return false;
    }
    return true;
}

bool pSerUnixSerialPort::waitForReadyRead(int msecs)
{
    if (!waitFor(POLLIN, msecs))
        return false;
    // Data is there: readyRead() is emitted unless one is already pending.
    causeReadyRead();
    return true;
}

bool pSerUnixSerialPort::waitForBytesWritten(int msecs)
{
    return waitFor(POLLOUT, msecs);
}

bool pSerUnixSerialPort::applyLine(const struct termios &settings)
{
    // line changes only when tcsetattr succeeds, so a closed port or a refused setting keeps the
    // last good settings.
    if (data()->fd == -1 || ::tcsetattr(data()->fd, TCSANOW, &settings) != 0)
        return false;
    data()->line = settings;
    return true;
}

void pSerUnixSerialPort::setSpeed(int bps)
{
    // The rate is stored even when it cannot be applied: an unknown rate leaves the line as it is
    // here and makes the next open fail with EINVAL.
    d->speed = bps;
    struct termios t = data()->line;
    // A rate of 0 or less reapplies the current line without changing its speed.
    if (bps > 0) {
        int code = pSerBPS::int2bps(bps);
        if (code < 0)
            return;
        t.c_cflag = (t.c_cflag & ~tcflag_t(CBAUD)) | tcflag_t(code);
    }
    applyLine(t);
}

void pSerUnixSerialPort::setHandshake(int bits)
{
    d->handshake = bits;
    struct termios t = data()->line;
    if (bits & HandshakeXonXoff)
        t.c_iflag |= IXON | IXOFF;
    else
        t.c_iflag &= ~tcflag_t(IXON | IXOFF);
    if (bits & HandshakeRtsCts)
        t.c_cflag |= CRTSCTS;
    else
        t.c_cflag &= ~tcflag_t(CRTSCTS);
    applyLine(t);
}

void pSerUnixSerialPort::setParity(int code)
{
    d->parity = code;
    struct termios t = data()->line;
    // Both parity bits are cleared first, so any code other than 1 or 2 gives no parity, e.g. 3
    // acts as 0.
    t.c_cflag &= ~tcflag_t(PARENB | PARODD);
    if (code == 1)
        t.c_cflag |= PARENB;
    else if (code == 2)
        t.c_cflag |= PARENB | PARODD;
    applyLine(t);
}

int pSerUnixSerialPort::modemStatus() const
{
    // Starts from the requested levels; with no descriptor or a failed query these are returned as
    // they are, so CTS, DSR, RI and CD read as off.
    int word = SerSerialPort::modemStatus();
    int bits = 0;
    if (data()->fd == -1 || pSerModemControl::current()->getLines(data()->fd, &bits) != 0)
        return word;
    // RTS and DTR are replaced by the real line states; the break bit stays the stored one.
    word &= ~(ModemRTS | ModemDTR);
    if (bits & TIOCM_RTS)
        word |= ModemRTS;
    if (bits & TIOCM_CTS)
        word |= ModemCTS;
    if (bits & TIOCM_DTR)
        word |= ModemDTR;
    if (bits & TIOCM_DSR)
        word |= ModemDSR;
    if (bits & TIOCM_RNG)
        word |= ModemRI;
    if (bits & TIOCM_CAR)
        word |= ModemCD;
    return word;
}

void pSerUnixSerialPort::changeControl(int bit, bool on)
{
    if (data()->fd == -1)
        return;
    pSerModemControl *control = pSerModemControl::current();
    int bits = 0;
    if (control->getLines(data()->fd, &bits) != 0)
        return;
    // Read-modify-write keeps the other lines; a failed read leaves every line untouched.
    bits = on ? (bits | bit) : (bits & ~bit);
    control->setLines(data()->fd, bits);
}

void pSerUnixSerialPort::setRTS(bool on)
{
    // Stored first so that the next open applies the level again.
    d->rts = on;
    changeControl(TIOCM_RTS, on);
}

void pSerUnixSerialPort::setDTR(bool on)
{
    d->dtr = on;
    changeControl(TIOCM_DTR, on);
}

void pSerUnixSerialPort::setBRK(bool on)
{
    d->brk = on;
    if (data()->fd != -1)
        pSerModemControl::current()->setBreak(data()->fd, on);
}
