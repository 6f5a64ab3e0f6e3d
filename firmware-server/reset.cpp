#include "reset.h"

#include "constants.h"
#include "discovery_packet.h"
#include "ipv4.h"
#include "mac.h"
#include "sleep.h"
#include "syserr-posix.h"

#include <QStringList>

#include <arpa/inet.h>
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

const char ResetSpec::DefaultTcpPort[] = "23456";

namespace {

const unsigned short DiscoveryPort = 65533;

int systemModemControl(int fd, unsigned long request, int *bits)
{
    return ::ioctl(fd, request, bits);
}

void systemPause(int ms)
{
    Tools::sleepFor(ms);
}

const ResetSpec::SerialIo systemSerialIo = {systemModemControl, systemPause};
const ResetSpec::SerialIo *serialIo = &systemSerialIo;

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
    if (::connect(fd, address, length) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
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
    serialIo = io ? io : &systemSerialIo;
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
        return QString::number(mode);
    }
}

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
    error = QString::fromLatin1(call) + QLatin1String(": ") + Tools::systemErrorString(errno);
    return false;
}

bool ResetSpec::resetTarget() const
{
    error.clear();
    switch (mode) {
    case Serial:
        return resetSerial();
    case MAC:
        return resetMac();
    case TCP:
        return resetTCP();
    default:
        error = tr("Reset mode %1 undefined").arg(mode);
        return false;
    }
}

bool ResetSpec::resetSerial() const
{
    const QString line = pin.toUpper();
    int bit;
    if (line == QLatin1String("DTR")) {
        bit = TIOCM_DTR;
    } else if (line == QLatin1String("RTS")) {
        bit = TIOCM_RTS;
    } else {
        error = tr("Serial: A \"%1\" pin is not supported").arg(pin);
        return false;
    }
    // A plain file, a pipe or any other non-terminal has no control lines:
    // nothing would be reset. Only a character device is opened at all.
    const QByteArray path = location.toLocal8Bit();
    struct stat st;
    if (::stat(path.constData(), &st) == 0 && !S_ISCHR(st.st_mode)) {
        error = tr("Serial: %1 is not a terminal device").arg(location);
        return false;
    }
    // No wait for carrier, and the port never becomes our controlling terminal.
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = tr("Serial: Cannot open %1").arg(location);
        return false;
    }
    if (!::isatty(fd)) {
        ::close(fd);
        error = tr("Serial: %1 is not a terminal device").arg(location);
        return false;
    }
    // The results of the line requests do not matter: a terminal that opens
    // counts as reset.
    int bits = 0;
    serialIo->modemControl(fd, TIOCMGET, &bits);
    bits |= bit;
    serialIo->modemControl(fd, TIOCMSET, &bits);
    serialIo->pause(100);
    bits &= ~bit;
    serialIo->modemControl(fd, TIOCMSET, &bits);
    serialIo->pause(100);
    ::close(fd);
    return true;
}

bool ResetSpec::resetMac() const
{
    Mac mac;
    if (!mac.fromString(location, Vz::macVendorPrefix())) {
        error = tr("%1 is not a valid MAC address").arg(location);
        return false;
    }
    unsigned char frame[DiscoveryPacket::ResetLength];
    const unsigned length = DiscoveryPacket::resetFrame(mac, frame);

    IPv4 from;
    if (!source.isEmpty() && !from.fromString(source)) {
        error = tr("Invalid source address '%1'").arg(source);
        return false;
    }

    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return socketError("socket");
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);

    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(from.value());
    local.sin_port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0) {
        socketError("bind");
        ::close(fd);
        return false;
    }

    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    to.sin_port = htons(DiscoveryPort);
    const bool sent = ::sendto(fd, frame, length, 0, reinterpret_cast<const sockaddr *>(&to), sizeof to)
        == ssize_t(length);
    if (!sent)
        socketError("sendto");
    ::close(fd);
    return sent;
}

bool ResetSpec::resetTCP() const
{
    const QStringList parts = location.split(QLatin1Char(':'));
    const QString host = parts.value(0);
    const QString port = parts.size() >= 2 ? parts.at(1) : QString::fromLatin1(DefaultTcpPort);

    const QString command = pin.toUpper();
    const QString text = command == QLatin1String("DTR") || command == QLatin1String("RTS")
        ? pin + QLatin1String("=1 PAUSE=10 ") + pin + QLatin1String("=0")
        : pin;
    const QByteArray line = text.toLocal8Bit() + "\r\n";
    // A line cut short would lose its end and never be taken as a command.
    if (line.size() > MaxTcpLine) {
        error = tr("TCP: The text line is too long (%1 bytes with its line end, at most %2)")
                    .arg(line.size())
                    .arg(int(MaxTcpLine));
        return false;
    }

    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    const int rc = ::getaddrinfo(host.toLocal8Bit().constData(), port.toLocal8Bit().constData(), &hints, &found);
    if (rc != 0) {
        error = tr("Cannot locate host %1: %2").arg(host, QString::fromLocal8Bit(::gai_strerror(rc)));
        return false;
    }

    int fd = -1;
    for (const addrinfo *a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        if (connectWithin(fd, a->ai_addr, a->ai_addrlen, TcpConnectTimeoutMs))
            break;
        closeKeepingErrno(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        error = tr("Cannot connect to %1").arg(host);
        return false;
    }
    // A peer that went away must not end the program with SIGPIPE; the
    // result of the send does not count.
    ::send(fd, line.constData(), size_t(line.size()), MSG_NOSIGNAL);
    ::close(fd);
    return true;
}
