#ifndef FWS_UDP_SOCKET_H
#define FWS_UDP_SOCKET_H

#include "fws_address_entry.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QPair>
#include <QVector>

class QSocketNotifier;
class QUdpSocket;

// The firmware server's one network endpoint: binds a UDP port on all IPv4
// addresses, hands every datagram to its owner and sends straight to a
// device when one of the host's interfaces lies in the device's subnet, else
// by broadcast. Every datagram goes to the bound port of the other end.
class UDPSocket : public QObject
{
    Q_OBJECT

public:
    enum { MaxDatagram = 2048 };

    explicit UDPSocket(QObject *parent = nullptr);
    ~UDPSocket() override;

    bool bind(int port);
    int port() const { return boundPort; }

    bool broadcast(const void *data, size_t length, const char *label = nullptr);
    bool broadcast(const QByteArray &data, const char *label = nullptr);
    bool sendTo(const FWSAddressEntry &peer, const void *data, size_t length, const char *label = nullptr);
    bool sendTo(const FWSAddressEntry &peer, const QByteArray &data, const char *label = nullptr);
    // One datagram of a head and a body taken where they lie, without
    // copying them together first.
    bool sendTo(const FWSAddressEntry &peer, const void *head, size_t headLength, const void *body,
                size_t bodyLength, const char *label = nullptr);

    // The local interface address in the peer's subnet, with diagnostic
    // lines when there is none; the silent form writes nothing.
    QHostAddress findInterfaceAddress(const FWSAddressEntry &peer);
    QHostAddress doFindInterfaceAddress(const FWSAddressEntry &peer) const;
    void updateLocalAddresses();
    const QList<QNetworkAddressEntry> &localAddresses() const { return local; }

    // A reply to what was just sent is due soon (a device acknowledging a
    // block): after the datagram being delivered, the socket waits briefly
    // for the next one itself.
    void expectReply();

    // Replaces the host's interface list (for tests); the list is used until
    // it is cleared again.
    void setFixedLocalAddresses(const QList<QNetworkAddressEntry> &entries);
    void clearFixedLocalAddresses();

    // Whether the two agree on the network part under both netmasks.
    static bool hostMatches(quint32 peer, quint32 local, quint32 localMask);
    static bool peerMatches(quint32 peer, quint32 local, quint32 peerMask);

signals:
    // The data lies in a buffer valid only during the emission: receivers
    // connect directly and copy what they keep.
    void received(QHostAddress peer, int peer_port, const void *data, size_t len);
    void message(QString str);
    void warning(QString str);
    void error(QString str);

private slots:
    void onReadyRead();

private:
    enum : int {
        // How long a reply is waited for. Waits shorter than the kernel's
        // tick made every wake-up slow on a virtual machine (each wait armed
        // a timer of its own); this one does not.
        ReplyWaitUs = 10000,
        // How long replies are served before the event loop's next turn.
        TurnBudgetUs = 10000
    };
    enum Outcome { Received, Nothing, TimedOut };

    // Reads and delivers one datagram; with `wait`, waits for one up to the
    // reply wait.
    Outcome receive(bool wait);
    void setBlocking(bool on);
    // The local list changed: its numbers are taken once for the matches.
    void localChanged();
    // Whether a local entry matches the peer, and its address in host order.
    bool matchInterface(const FWSAddressEntry &peer, quint32 *local) const;
    // Writes straight to the descriptor; false when the system refused.
    bool write(quint32 address, const void *head, size_t headLength, const void *body, size_t bodyLength);
    void emitMessage(const QString &text);
    void emitWarning(const QString &text);
    void emitError(const QString &text);

    int boundPort = -1;
    QUdpSocket *socket = nullptr;
    QSocketNotifier *reader = nullptr;
    QList<QNetworkAddressEntry> local;
    QVector<QPair<quint32, quint32>> localValues; // address and netmask of each
    QHostAddress sender; // of the datagram being delivered; kept to spare an allocation per datagram
    int descriptor = -1;
    int fileFlags = -1;    // the descriptor's flags, non-blocking; -1: it never blocks
    bool blocking = false; // while waiting for a reply
    QElapsedTimer sentAt;  // when a due reply was left to the event loop
    bool replyDue = false;
    bool patient = true;   // whether the last reply came within the wait
    QList<QNetworkAddressEntry> fixed;
    bool useFixed = false;
};

#endif
