#include "udp-socket.h"

#include "mac.h"

#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

// An address entry's address and netmask as host-order numbers; an entry of
// another family reads as 0 and 0.
void entryValues(const QNetworkAddressEntry &e, quint32 *address, quint32 *mask)
{
    bool ok = false;
    *address = e.ip().protocol() == QAbstractSocket::IPv4Protocol ? e.ip().toIPv4Address(&ok) : 0;
    *mask = ok ? e.netmask().toIPv4Address() : 0;
    if (!ok)
        *address = 0;
}

const char Green[] = "\x1b[32m";
const char RedUnderlined[] = "\x1b[31;4m";
const char Reset[] = "\x1b[0m";

QString verdict(bool ok, const char *good, const char *bad)
{
    return ok ? QLatin1String(Green) + QLatin1String(good) + QLatin1String(Reset)
              : QLatin1String(RedUnderlined) + QLatin1String(bad) + QLatin1String(Reset);
}

} // namespace

UDPSocket::UDPSocket(QObject *parent)
    : QObject(parent)
{
}

UDPSocket::~UDPSocket()
{
    delete reader; // before the descriptor it watches closes
    reader = nullptr;
    delete socket;
    socket = nullptr;
    boundPort = -1;
}

void UDPSocket::emitMessage(const QString &text)
{
    emit message(QLatin1String("[Socket] ") + text);
}

void UDPSocket::emitWarning(const QString &text)
{
    emit message(QLatin1String("[Socket] \x1b[33m") + text + QLatin1String(Reset));
    emit warning(text);
}

void UDPSocket::emitError(const QString &text)
{
    emit message(QLatin1String("[Socket] \x1b[31m") + text + QLatin1String(Reset));
    emit error(text);
}

bool UDPSocket::bind(int port)
{
    updateLocalAddresses();
    if (socket) {
        emitError(QStringLiteral("Already bound to %1").arg(boundPort));
        return false;
    }
    socket = new QUdpSocket(this);
    socket->setProxy(QNetworkProxy::NoProxy);
    // IPv4 only: a dual-stack socket would show IPv4 senders as IPv6.
    if (!socket->bind(QHostAddress::AnyIPv4, quint16(port),
                      QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
        emitWarning(QStringLiteral("UDP %1: %2 (Shared bind failed, trying unshared)").arg(port).arg(socket->errorString()));
        if (!socket->bind(QHostAddress::AnyIPv4, quint16(port))) {
            emitError(QStringLiteral("UDP %1: %2").arg(port).arg(socket->errorString()));
            delete socket;
            socket = nullptr;
            return false;
        }
    }
    boundPort = port;
    // Datagrams are read straight from the descriptor, one system call each:
    // the socket's own path looks before every read, which a boot file
    // transfer (one datagram per block) pays for in speed. The socket's own
    // read notice stays quiet once a datagram went unread by it.
    reader = new QSocketNotifier(socket->socketDescriptor(), QSocketNotifier::Read, this);
    connect(reader, &QSocketNotifier::activated, this, &UDPSocket::onReadyRead);
    emitMessage(QStringLiteral("Listening to UDP:%1").arg(port));
    return true;
}

void UDPSocket::onReadyRead()
{
    if (!socket)
        return;
    // One datagram per notice; the notice comes again while more wait.
    unsigned char buffer[MaxDatagram];
    sockaddr_in from = {};
    socklen_t fromLength = sizeof from;
    // A longer datagram is cut: the rest is lost.
    const ssize_t n = ::recvfrom(int(socket->socketDescriptor()), buffer, sizeof buffer, MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (n < 0 || fromLength < socklen_t(sizeof from) || from.sin_family != AF_INET)
        return;
    emit received(QHostAddress(ntohl(from.sin_addr.s_addr)), ntohs(from.sin_port), buffer, size_t(n));
}

void UDPSocket::setFixedLocalAddresses(const QList<QNetworkAddressEntry> &entries)
{
    fixed = entries;
    useFixed = true;
    local = fixed;
}

void UDPSocket::clearFixedLocalAddresses()
{
    useFixed = false;
    updateLocalAddresses();
}

void UDPSocket::updateLocalAddresses()
{
    local.clear();
    if (useFixed) {
        local = fixed;
        return;
    }
    // Interfaces without a hardware address, such as loopback, never match.
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &ni : interfaces) {
        Mac mac;
        if (ni.isValid() && mac.fromString(ni.hardwareAddress()))
            local += ni.addressEntries();
    }
}

bool UDPSocket::hostMatches(quint32 peer, quint32 localAddress, quint32 localMask)
{
    return ((peer ^ localAddress) & localMask) == 0;
}

bool UDPSocket::peerMatches(quint32 peer, quint32 localAddress, quint32 peerMask)
{
    return ((peer ^ localAddress) & peerMask) == 0;
}

QHostAddress UDPSocket::doFindInterfaceAddress(const FWSAddressEntry &peer) const
{
    const quint32 p = peer.ip().value(), mp = peer.netmask().value();
    for (const QNetworkAddressEntry &e : local) {
        quint32 l, ml;
        entryValues(e, &l, &ml);
        if (hostMatches(p, l, ml) && peerMatches(p, l, mp))
            return QHostAddress(l);
    }
    return QHostAddress();
}

QHostAddress UDPSocket::findInterfaceAddress(const FWSAddressEntry &peer)
{
    const QHostAddress found = doFindInterfaceAddress(peer);
    if (!found.isNull())
        return found;
    const quint32 p = peer.ip().value(), mp = peer.netmask().value();
    emitWarning(QStringLiteral("Looking for interface to match peer at %1/%2")
                    .arg(peer.ip().toString())
                    .arg(peer.netmask().netmaskBits()));
    for (const QNetworkAddressEntry &e : local) {
        // Only IPv4 entries can serve a device: the others get no line.
        if (e.ip().protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        quint32 l, ml;
        entryValues(e, &l, &ml);
        emitMessage(QStringLiteral("  %1/%2: %3, %4.")
                        .arg(IPv4(l).toString())
                        .arg(IPv4(ml).netmaskBits())
                        .arg(verdict(hostMatches(p, l, ml), "Host netmask ok", "Host netmask mismatch"),
                             verdict(peerMatches(p, l, mp), "Peer netmask ok", "Peer netmask mismatch")));
    }
    emitWarning(QStringLiteral("No matching interface found. Check if peer has a proper netmask."));
    return QHostAddress();
}

bool UDPSocket::broadcast(const void *data, size_t length, const char *label)
{
    if (!socket)
        return false;
    const qint64 n = socket->writeDatagram(static_cast<const char *>(data), qint64(length), QHostAddress::Broadcast,
                                           quint16(boundPort));
    if (n != qint64(length)) {
        emitError(QStringLiteral("[ALL:%1]: %2").arg(boundPort).arg(socket->errorString()));
        return false;
    }
    if (label)
        emitMessage(QStringLiteral("[ALL:%1]: Sent (%2)").arg(boundPort).arg(QLatin1String(label)));
    return true;
}

bool UDPSocket::broadcast(const QByteArray &data, const char *label)
{
    return broadcast(data.constData(), size_t(data.size()), label);
}

bool UDPSocket::sendTo(const FWSAddressEntry &peer, const void *data, size_t length, const char *label)
{
    if (!socket)
        return false;
    if (doFindInterfaceAddress(peer).isNull())
        return broadcast(data, length, label);
    const qint64 n = socket->writeDatagram(static_cast<const char *>(data), qint64(length), toHostAddress(peer.ip()),
                                           quint16(boundPort));
    if (n != qint64(length)) {
        emitError(QStringLiteral("[%1:%2]: %3").arg(peer.ip().toString()).arg(boundPort).arg(socket->errorString()));
        return false;
    }
    if (label)
        emitMessage(QStringLiteral("[%1:%2]: Sent (%3)").arg(peer.ip().toString()).arg(boundPort).arg(QLatin1String(label)));
    return true;
}

bool UDPSocket::sendTo(const FWSAddressEntry &peer, const QByteArray &data, const char *label)
{
    return sendTo(peer, data.constData(), size_t(data.size()), label);
}
