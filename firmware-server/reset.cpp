/*
 * Carries out the reset entries of ResetSpec in three steps. prepareAs turns the entry's Qt
 * strings into a Prepared of plain bytes. carryOut dispatches on the prepared mode to pulseSerial,
 * broadcastResetFrame or sendTcpLine, each of which opens, uses and closes its own descriptor and
 * returns an Outcome of codes and numbers. finish turns a failed Outcome into text through
 * errorText and stores it in `error`. A refusal found while preparing passes through carryOut
 * without anything being opened, and serial line requests and pauses go through a swappable table
 * held in an atomic pointer.
 */
#include "reset.h"

#include "constants.h"
#include "discovery_packet.h"
#include "ipv4.h"
#include "mac.h"
#include "sleep.h"
#include "syserr-posix.h"

#include <QStringList>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

// The port text used when a TCP location has no ':' part.
const char ResetSpec::DefaultTcpPort[] = "23456";

namespace {

// UDP destination port of the broadcast reset frame.
const unsigned short DiscoveryPort = 65533;

// Default modem-control entry of the table: the request goes straight to ioctl.
int systemModemControl(int fd, unsigned long request, int *bits)
{
    return ::ioctl(fd, request, bits);
}

void systemPause(int ms)
{
    Tools::sleepFor(ms);
}

const ResetSpec::SerialIo systemSerialIo = {systemModemControl, systemPause};
// Atomic so that setSerialIo may swap the table while a worker thread loads it in pulseSerial.
std::atomic<const ResetSpec::SerialIo *> serialIo{&systemSerialIo};

using Outcome = ResetSpec::Outcome;

// `call` stays null; errorText reads it only for SystemCall.
Outcome outcome(Outcome::Code code, int number = 0)
{
    Outcome o;
    o.code = code;
    o.number = number;
    return o;
}

// errno of a failed system call.
Outcome callFailed(const char *call)
{
    // errno has to be read here, before any later call such as close can change it; this is why
    // callers build the Outcome before closing.
    Outcome o = outcome(Outcome::SystemCall, errno);
    o.call = call;
    return o;
}

// The path, host, port and line are passed to C calls as std::string in the local 8-bit encoding.
std::string bytesOf(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

// The host of a TCP location: up to its first ':'.
QString tcpHost(const QString &location)
{
    return location.section(QLatin1Char(':'), 0, 0);
}

// Closes a descriptor without disturbing errno, which the caller may still
// have to report.
void closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
}

// Connects a non-blocking stream socket within `timeoutMs`. On failure errno
// tells why (ETIMEDOUT when the time ran out).
bool connectWithin(int fd, const sockaddr *address, socklen_t length, int timeoutMs)
{
    // A non-blocking connect returns 0 only when it completes at once; EINPROGRESS means it is
    // still pending and is waited for below.
    if (::connect(fd, address, length) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The time left is recomputed on each pass, so interruptions never stretch the total: with
        // 3000 ms, an EINTR after 1200 ms leaves a poll of at most 1800 ms.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            errno = ETIMEDOUT;
            return false;
        }
        pollfd p = {fd, POLLOUT, 0};
        const int n = ::poll(&p, 1, int(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            continue; // the deadline check above ends it
        // Writability only means the attempt ended; SO_ERROR tells whether it failed and with
        // which errno.
        int soError = 0;
        socklen_t soLength = sizeof soError;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &soLength) != 0)
            return false;
        if (soError != 0) {
            errno = soError;
            return false;
        }
        return true;
    }
}

} // namespace

void ResetSpec::setSerialIo(const SerialIo *io)
{
    // A null table restores the system one.
    serialIo.store(io ? io : &systemSerialIo);
}

QString ResetSpec::modeName(int mode)
{
    switch (mode) {
    case Serial:
        return QStringLiteral("Serial");
    case MAC:
        return QStringLiteral("MAC");
    case TCP:
        return QStringLiteral("TCP");
    default:
        // A mode outside the enum shows as its number, e.g. 7 gives "7".
        return QString::number(mode);
    }
}

// Serial with "/dev/ttyS0" and "DTR" gives "Serial(/dev/ttyS0,DTR)"; an empty pin gives
// "MAC(location)"; both empty give just the mode name.
QString ResetSpec::dump() const
{
    QString text = modeName(mode);
    if (!location.isEmpty() || !pin.isEmpty()) {
        text += QLatin1Char('(') + location;
        if (!location.isEmpty() && !pin.isEmpty())
            text += QLatin1Char(',');
        text += pin + QLatin1Char(')');
    }
    return text;
}

bool ResetSpec::socketError(const char *call) const
{
    return finish(callFailed(call));
}

bool ResetSpec::resetTarget() const
{
    // Only this entry point empties `error` first.
    error.clear();
    return finish(carryOut(prepare()));
}

bool ResetSpec::resetSerial() const
{
    // Runs as Serial whatever `mode` holds, with all three steps on the calling thread.
    return finish(carryOut(prepareAs(Serial)));
}

bool ResetSpec::resetMac() const
{
    return finish(carryOut(prepareAs(MAC)));
}

bool ResetSpec::resetTCP() const
{
    return finish(carryOut(prepareAs(TCP)));
}

bool ResetSpec::finish(const Outcome &outcome) const
{
    if (outcome.code == Outcome::Done)
        return true;
    error = errorText(outcome);
    return false;
}

ResetSpec::Prepared ResetSpec::prepare() const
{
    return prepareAs(mode);
}

ResetSpec::Prepared ResetSpec::prepareAs(int asMode) const
{
    Prepared p;
    // asMode, not `mode`, picks the branch, so location and pin are read under that mode's
    // meaning; `refused` stays Done unless a check fails.
    p.mode = asMode;
    switch (asMode) {
    case Serial: {
        // The pin is compared case-insensitively, so "dtr" works; the path is still set on
        // refusal, but carryOut never reaches it then.
        const QString line = pin.toUpper();
        if (line == QLatin1String("DTR"))
            p.bit = TIOCM_DTR;
        else if (line == QLatin1String("RTS"))
            p.bit = TIOCM_RTS;
        else
            p.refused = outcome(Outcome::UnsupportedPin);
        p.path = bytesOf(location);
        break;
    }
    case MAC: {
        Mac mac;
        if (!mac.fromString(location, Vz::macVendorPrefix())) {
            p.refused = outcome(Outcome::InvalidMac);
            break;
        }
        p.frameLength = DiscoveryPacket::resetFrame(mac, p.frame);
        IPv4 from;
        // An empty source leaves `from` as constructed; a non-empty one that does not parse
        // refuses the entry.
        if (!source.isEmpty() && !from.fromString(source))
            p.refused = outcome(Outcome::InvalidSource);
        p.source = from.value();
        break;
    }
    case TCP: {
        const QStringList parts = location.split(QLatin1Char(':'));
        p.path = bytesOf(tcpHost(location));
        // The port is the text between the first and second ':': "host:4000" gives "4000", and
        // "host" gives the default.
        p.port = parts.size() >= 2 ? bytesOf(parts.at(1)) : std::string(DefaultTcpPort);
        const QString command = pin.toUpper();
        // In TCP mode, DTR or RTS becomes a pulse command that keeps the pin's own case ("rts"
        // gives "rts=1 PAUSE=10 rts=0"); any other pin text is sent as it is.
        const QString text = command == QLatin1String("DTR") || command == QLatin1String("RTS")
            ? pin + QLatin1String("=1 PAUSE=10 ") + pin + QLatin1String("=0")
            : pin;
        // "DTR=1 PAUSE=10 DTR=0" plus CR LF is 22 bytes; a 128-byte line is refused, with 128 as
        // its number.
        p.line = bytesOf(text) + "\r\n";
        // A line cut short would lose its end and never be taken as a command.
        if (p.line.size() > size_t(MaxTcpLine))
            p.refused = outcome(Outcome::LineTooLong, int(p.line.size()));
        break;
    }
    default:
        p.refused = outcome(Outcome::UndefinedMode);
        break;
    }
    return p;
}

QString ResetSpec::errorText(const Outcome &outcome) const
{
    switch (outcome.code) {
    case Outcome::Done:
        return QString();
    case Outcome::UndefinedMode:
        // Reports the entry's own `mode` field.
        return tr("Reset mode %1 undefined").arg(mode);
    case Outcome::UnsupportedPin:
        return tr("Serial: A \"%1\" pin is not supported").arg(pin);
    case Outcome::NotTerminal:
        return tr("Serial: %1 is not a terminal device").arg(location);
    case Outcome::CannotOpen:
        return tr("Serial: Cannot open %1").arg(location);
    case Outcome::InvalidMac:
        return tr("%1 is not a valid MAC address").arg(location);
    case Outcome::InvalidSource:
        return tr("Invalid source address '%1'").arg(source);
    case Outcome::SystemCall:
        return QString::fromLatin1(outcome.call) + QLatin1String(": ") + Tools::systemErrorString(outcome.number);
    case Outcome::LineTooLong:
        return tr("TCP: The text line is too long (%1 bytes with its line end, at most %2)")
            .arg(outcome.number)
            .arg(int(MaxTcpLine));
    case Outcome::CannotLocate:
        return tr("Cannot locate host %1: %2")
            .arg(tcpHost(location), QString::fromLocal8Bit(::gai_strerror(outcome.number)));
    case Outcome::CannotConnect:
        // The reason the last address failed is not carried in the Outcome.
        return tr("Cannot connect to %1").arg(tcpHost(location));
    }
    return QString();
}

namespace {

Outcome pulseSerial(const ResetSpec::Prepared &p)
{
    // Loaded once, so a swap during the run cannot mix the calls of two tables.
    const ResetSpec::SerialIo *io = serialIo.load();
    // A plain file, a pipe or any other non-terminal has no control lines:
    // nothing would be reset. Only a character device is opened at all.
    struct stat st;
    // A failing stat, such as for a missing path, falls through to open, whose failure gives
    // CannotOpen.
    if (::stat(p.path.c_str(), &st) == 0 && !S_ISCHR(st.st_mode))
        return outcome(Outcome::NotTerminal);
    // No wait for carrier, and the port never becomes our controlling terminal.
    const int fd = ::open(p.path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return outcome(Outcome::CannotOpen);
    // Catches a character device that is not a terminal.
    if (!::isatty(fd)) {
        ::close(fd);
        return outcome(Outcome::NotTerminal);
    }
    // The results of the line requests do not matter: a terminal that opens
    // counts as reset.
    int bits = 0;
    // The current lines are read first so that only p.bit changes; the line is raised, held for
    // 100 ms, dropped, then left 100 ms before close.
    io->modemControl(fd, TIOCMGET, &bits);
    bits |= p.bit;
    io->modemControl(fd, TIOCMSET, &bits);
    io->pause(100);
    bits &= ~p.bit;
    io->modemControl(fd, TIOCMSET, &bits);
    io->pause(100);
    ::close(fd);
    return outcome(Outcome::Done);
}

Outcome broadcastResetFrame(const ResetSpec::Prepared &p)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return callFailed("socket");
    // Needed before sendto may target the broadcast address; a failure here shows up as the sendto
    // error.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);

    sockaddr_in local = {};
    local.sin_family = AF_INET;
    // Port 0 lets the system pick the local port; the address is the prepared source.
    local.sin_addr.s_addr = htonl(p.source);
    local.sin_port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        const Outcome failed = callFailed("bind");
        ::close(fd);
        return failed;
    }

    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    to.sin_port = htons(DiscoveryPort);
    // A short count counts as a failed send.
    const bool sent = ::sendto(fd, p.frame, p.frameLength, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to)
        == ssize_t(p.frameLength);
    const Outcome result = sent ? outcome(Outcome::Done) : callFailed("sendto");
    ::close(fd);
    return result;
}

Outcome sendTcpLine(const ResetSpec::Prepared &p)
{
    // Both address families are asked for; AI_ADDRCONFIG keeps to families configured on this
    // host.
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(p.path.c_str(), p.port.c_str(), &hints, &found);
    if (rc != 0)
        return outcome(Outcome::CannotLocate, rc);

    int fd = -1;
    // Addresses are tried in the resolver's order, each for up to TcpConnectTimeoutMs, so two
    // unreachable addresses block for about 6 s.
    for (const addrinfo *a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        // On success the loop ends with fd still open.
        if (connectWithin(fd, a->ai_addr, a->ai_addrlen, ResetSpec::TcpConnectTimeoutMs))
            break;
        closeKeepingErrno(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    // fd is -1 when the list ran out or when every socket call failed.
    if (fd < 0)
        return outcome(Outcome::CannotConnect);
    // A peer that went away must not end the program with SIGPIPE; the
    // result of the send does not count.
    ::send(fd, p.line.data(), p.line.size(), MSG_NOSIGNAL);
    ::close(fd);
    return outcome(Outcome::Done);
}

} // namespace

// Static and reads nothing but the Prepared, so it can run on any thread.
ResetSpec::Outcome ResetSpec::carryOut(const Prepared &prepared)
{
    if (prepared.refused.code != Outcome::Done)
        return prepared.refused;
    switch (prepared.mode) {
    case Serial:
        return pulseSerial(prepared);
    case MAC:
        return broadcastResetFrame(prepared);
    case TCP:
        return sendTcpLine(prepared);
    default:
        // Reached only for a Prepared whose mode was set outside prepareAs, which refuses unknown
        // modes itself.
        return outcome(Outcome::UndefinedMode);
    }
}
