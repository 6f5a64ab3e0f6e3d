#ifndef FWS_UDP_SOCKET_H
#define FWS_UDP_SOCKET_H

#include "fws_address_entry.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>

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

    // The local interface address in the peer's subnet, with diagnostic
    // lines when there is none; the silent form writes nothing.
    QHostAddress findInterfaceAddress(const FWSAddressEntry &peer);
    QHostAddress doFindInterfaceAddress(const FWSAddressEntry &peer) const;
    void updateLocalAddresses();
    const QList<QNetworkAddressEntry> &localAddresses() const { return local; }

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
    void emitMessage(const QString &text);
    void emitWarning(const QString &text);
    void emitError(const QString &text);

    int boundPort = -1;
    QUdpSocket *socket = nullptr;
    QSocketNotifier *reader = nullptr;
    QList<QNetworkAddressEntry> local;
    QList<QNetworkAddressEntry> fixed;
    bool useFixed = false;
};

#endif
