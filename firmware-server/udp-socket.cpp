#include "udp-socket.h"

#include "mac.h"

#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QPointer>
#include <QSocketNotifier>
#include <QUdpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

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
    descriptor = -1;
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
    descriptor = int(socket->socketDescriptor());
    // A read that waits for a reply gives up after the reply wait; without
    // that bound the descriptor never blocks.
    const int flags = ::fcntl(descriptor, F_GETFL);
    const timeval replyWait = {0, ReplyWaitUs};
    const bool bounded = ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &replyWait, sizeof replyWait) == 0;
    fileFlags = flags >= 0 && bounded ? flags | O_NONBLOCK : -1;
    reader = new QSocketNotifier(socket->socketDescriptor(), QSocketNotifier::Read, this);
    connect(reader, &QSocketNotifier::activated, this, &UDPSocket::onReadyRead);
    emitMessage(QStringLiteral("Listening to UDP:%1").arg(port));
    return true;
}

void UDPSocket::expectReply()
{
    replyDue = true;
}

void UDPSocket::onReadyRead()
{
    if (!socket)
        return;
    // A peer that answered within the wait, through the event loop, is
    // waited for again.
    if (!patient && sentAt.isValid() && sentAt.nsecsElapsed() < ReplyWaitUs * 1000)
        patient = true;
    sentAt.invalidate();
    const QPointer<UDPSocket> alive(this); // a receiver may stop the server
    QElapsedTimer turn;
    turn.start();
    replyDue = false;
    if (receive(false) != Received || !alive)
        return;
    // While a reply to what was just sent is due, wait for it here rather
    // than through a turn of the event loop: the peer was woken on this
    // processor by the send and runs only once this thread sleeps, so every
    // step of the loop's turn lies between a block and its acknowledgement.
    // The turn is bounded, so the event loop still runs every few
    // milliseconds.
    while (replyDue && patient && turn.nsecsElapsed() < TurnBudgetUs * 1000) {
        replyDue = false;
        const Outcome outcome = receive(true);
        if (!alive)
            return;
        if (outcome == TimedOut)
            patient = false; // a slow peer is served through the event loop
        if (outcome != Received)
            break;
    }
    setBlocking(false);
    if (replyDue)
        sentAt.start();
}

UDPSocket::Outcome UDPSocket::receive(bool wait)
{
    // A waiting read is one system call per datagram: the descriptor blocks
    // for a while (up to the receive timeout set at bind time) instead of a
    // poll before a read.
    setBlocking(wait);
    unsigned char buffer[MaxDatagram];
    sockaddr_in from = {};
    socklen_t fromLength = sizeof from;
    // A longer datagram is cut: the rest is lost.
    const ssize_t n = ::recvfrom(descriptor, buffer, sizeof buffer, wait ? 0 : MSG_DONTWAIT,
                                 reinterpret_cast<sockaddr *>(&from), &fromLength);
    if (n < 0)
        return wait && (errno == EAGAIN || errno == EWOULDBLOCK) ? TimedOut : Nothing;
    if (fromLength >= socklen_t(sizeof from) && from.sin_family == AF_INET) {
        sender.setAddress(quint32(ntohl(from.sin_addr.s_addr)));
        emit received(sender, ntohs(from.sin_port), buffer, size_t(n));
    }
    return Received;
}

void UDPSocket::setBlocking(bool on)
{
    if (on == blocking || descriptor < 0 || fileFlags < 0)
        return;
    if (::fcntl(descriptor, F_SETFL, on ? fileFlags & ~O_NONBLOCK : fileFlags) == 0)
        blocking = on;
}

void UDPSocket::setFixedLocalAddresses(const QList<QNetworkAddressEntry> &entries)
{
    fixed = entries;
    useFixed = true;
    local = fixed;
    localChanged();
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
    } else {
        // Interfaces without a hardware address, such as loopback, never
        // match.
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &ni : interfaces) {
            Mac mac;
            if (ni.isValid() && mac.fromString(ni.hardwareAddress()))
                local += ni.addressEntries();
        }
    }
    localChanged();
}

void UDPSocket::localChanged()
{
    localValues.clear();
    localValues.reserve(local.size());
    for (const QNetworkAddressEntry &e : qAsConst(local)) {
        quint32 l, ml;
        entryValues(e, &l, &ml);
        localValues.append(qMakePair(l, ml));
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

bool UDPSocket::matchInterface(const FWSAddressEntry &peer, quint32 *local) const
{
    const quint32 p = peer.ip().value(), mp = peer.netmask().value();
    for (const QPair<quint32, quint32> &e : localValues) {
        if (hostMatches(p, e.first, e.second) && peerMatches(p, e.first, mp)) {
            *local = e.first;
            return true;
        }
    }
    return false;
}

QHostAddress UDPSocket::doFindInterfaceAddress(const FWSAddressEntry &peer) const
{
    quint32 found;
    return matchInterface(peer, &found) ? QHostAddress(found) : QHostAddress();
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
    setBlocking(false); // the socket's own writes must not wait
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
    return sendTo(peer, data, length, nullptr, 0, label);
}

bool UDPSocket::sendTo(const FWSAddressEntry &peer, const QByteArray &data, const char *label)
{
    return sendTo(peer, data.constData(), size_t(data.size()), label);
}

bool UDPSocket::sendTo(const FWSAddressEntry &peer, const void *head, size_t headLength, const void *body,
                       size_t bodyLength, const char *label)
{
    if (!socket)
        return false;
    quint32 local;
    const bool routed = matchInterface(peer, &local);
    if (!routed || !write(peer.ip().value(), head, headLength, body, bodyLength)) {
        // The broadcast, and a send that the system refused, take the
        // socket's own path: it words the errors.
        QByteArray datagram(static_cast<const char *>(head), int(headLength));
        if (bodyLength)
            datagram.append(static_cast<const char *>(body), int(bodyLength));
        if (!routed)
            return broadcast(datagram, label);
        setBlocking(false);
        const qint64 n = socket->writeDatagram(datagram, toHostAddress(peer.ip()), quint16(boundPort));
        if (n != qint64(datagram.size())) {
            emitError(QStringLiteral("[%1:%2]: %3").arg(peer.ip().toString()).arg(boundPort).arg(socket->errorString()));
            return false;
        }
    }
    if (label)
        emitMessage(QStringLiteral("[%1:%2]: Sent (%3)").arg(peer.ip().toString()).arg(boundPort).arg(QLatin1String(label)));
    return true;
}

bool UDPSocket::write(quint32 address, const void *head, size_t headLength, const void *body, size_t bodyLength)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(boundPort));
    to.sin_addr.s_addr = htonl(address);
    iovec parts[2] = {{const_cast<void *>(head), headLength}, {const_cast<void *>(body), bodyLength}};
    msghdr message = {};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = parts;
    message.msg_iovlen = bodyLength ? 2 : 1;
    const ssize_t n = ::sendmsg(descriptor, &message, MSG_DONTWAIT | MSG_NOSIGNAL);
    return n >= 0 && size_t(n) == headLength + bodyLength;
}
