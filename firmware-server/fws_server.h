#ifndef FWS_SERVER_H
#define FWS_SERVER_H

#include "discovery_packet.h"
#include "fws_client_set.h"
#include "fws_state.h"
#include "ipv4.h"
#include "mac.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QTimer>

#include <functional>

class FWSStateModel;
class QHostAddress;
class UDPSocket;

// One transfer with one device: a boot file read by TFTP, or a
// configuration image moved by DISCOVER frames. It resends its last packet
// on a growing retry interval and fails when no progress came within the
// failure interval.
class FWSTFTPState : public QObject
{
    Q_OBJECT

public:
    enum Direction { ToClient = 1, FromClient = 2 };
    enum { PacketSize = 2048, DefaultFailTimeout = 60000 };

    FWSTFTPState(FWSClientItem *device, Direction direction, QObject *parent = nullptr);

    void setFailTimeout(unsigned ms);
    // Called on every send of a packet that expects an answer.
    void startRetryTimer();
    // Progress came: both timers stop.
    void stopRetryTimer();
    // Position 0, no data.
    void close();

    Direction direction;
    FWSClientItem *device;
    int retryInterval = 0;
    QTimer retryTimer;
    QTimer failTimer;
    quint32 position = 0;
    QByteArray fileData;
    QByteArray registryData;
    int progress = -1;
    quint32 packetLength = 0;
    unsigned char packet[PacketSize];

signals:
    void retry(FWSClientItem *cli);
    void fail(FWSClientItem *cli);

private slots:
    void onRetryTimeout();
    void onFailTimeout();
};

// A parsed address-service request.
struct dhcp_message
{
    IPv4 sender;
    quint32 xid = 0;
    quint16 secs = 0;
    quint16 flags = 0;
    IPv4 requested; // ciaddr, or option 50
    IPv4 yiaddr, siaddr, giaddr;
    Mac mac;
    int type = -1; // option 53
    int parameterPosition = -1, parameterLength = 0;
    QString vendorClass; // option 60
};

// A received DISCOVER frame: the fields of the transfer tags, and where the
// Data TLV's bytes lie inside the datagram.
struct DiscoveryData
{
    Mac mac;                 // 0 when absent
    qint32 offset = -1;      // -1 when absent
    quint32 totalSize = 0;   // 0 when absent
    const unsigned char *data = nullptr; // null when absent
    unsigned dataLength = 0;
};

// kzmgr's firmware server engine: the device pools with their item model,
// and the services on UDP port 65533 (address service, TFTP boot files,
// DISCOVER protocol, syslog). It reports only through its signals.
class FWSServer : public QObject
{
    Q_OBJECT

public:
    enum {
        Port = 65533,
        SyslogPort = 514,
        // Devices that answered a scan without being in any pool are kept
        // in "Other" up to this number; a flood of invented MACs stops here.
        MaxOtherClients = 1024,
        // How long after a scan answering rows flash, in ms.
        ScanWindow = 3000
    };

    explicit FWSServer(QObject *parent = nullptr);
    ~FWSServer() override;

    FWSStateModel *model() const { return stateModel; }
    bool isRunning() const { return socket != nullptr; }

    // "[FWS] " with the text in yellow or red.
    static QString toWarning(const QString &text);
    static QString toError(const QString &text);
    static QString messageTypeName(int type);

    // The boot file of a device, empty when there is none.
    QString getBootFile(FWSClientItem *cli);

    // One syslog datagram of a device: at most one message(IPv4, ...).
    void processSyslog(IPv4 sender, const unsigned char *data, unsigned len);

    // Hands one received datagram to its service (what the socket's
    // datagrams go through; tests and fuzzing call it directly).
    void dispatch(IPv4 sender, int senderPort, const unsigned char *data, unsigned len);

    // Seams for tests. A sent datagram: broadcast, or to `peer`.
    struct Datagram
    {
        bool broadcast;
        FWSAddressEntry peer;
        QByteArray data;
        QString label;
    };
    // While set, what the server sends goes here instead of the socket
    // (still only while the server runs).
    void setSendHook(const std::function<void(const Datagram &)> &hook) { sendHook = hook; }
    // The interface list the socket matches devices against.
    void setLocalAddresses(const QList<QNetworkAddressEntry> &entries);
    // Failure intervals of new transfers (TFTP, configuration).
    void setFailTimeouts(unsigned tftpMs, unsigned configMs);

public slots:
    void start();
    void stop();
    void setConfig(const FWSConfig &config);
    void resetClient(FWSClientItem *cli);
    void scanClients();
    void buzzClient(FWSClientItem *cli);
    void loadClientRegistry(FWSClientItem *cli);
    void saveClientRegistry(FWSClientItem *cli, const FWSClientRegistry &registry);
    void abortClientRegistryTransfer(Mac mac);
    void clientEnableChanged(FWSClientItem *cli);
    void poolEnableChanged(FWSPoolItem *pool);

signals:
    void message(IPv4 peer, QString str, bool inbound);
    void message(Mac peer, QString str, bool inbound);
    void message(QString str);
    void deviceBooting(IPv4 peer);
    void clientRegistryLoadComplete(FWSClientItem *cli);
    void clientRegistryLoadError(FWSClientItem *cli, QString message);
    void clientRegistrySaveComplete(FWSClientItem *cli);
    void clientRegistrySaveError(FWSClientItem *cli, QString message);
    void clientRegistryProgress(FWSClientItem *cli, int percent);

private slots:
    void onReceived(const QHostAddress &peer, int peer_port, const void *data, size_t len);
    void fwdWarning(const QString &str);
    void fwdError(const QString &str);
    void resendTFTPBlock(FWSClientItem *cli);
    void failTFTP(FWSClientItem *cli);
    void resendDiscoveryBlock(FWSClientItem *cli);
    void failDiscovery(FWSClientItem *cli);

private:
    void traceRx(IPv4 sender, unsigned len, const char *label);

    // Address service
    void processDHCP(IPv4 sender, const unsigned char *data, unsigned len);
    void processDHCPDiscover(const dhcp_message &m);
    void processDHCPRequest(const dhcp_message &m);
    FWSClientItem *pickAddress(Mac mac);
    void sendDHCP(int type, const dhcp_message &request, const FWSClientItem *cli);
    IPv4 findInterfaceAddress(const FWSAddressEntry &entry);

    // TFTP
    void processTFTP(IPv4 sender, const unsigned char *data, unsigned len);
    void processTFTPRead(IPv4 sender, const unsigned char *data, unsigned len);
    void processTFTPAck(IPv4 sender, const unsigned char *data, unsigned len);
    void sendTFTPBlock(FWSClientItem *cli);
    void endTFTP(FWSClientItem *cli);
    void updateTFTPPercent(FWSClientItem *cli);
    void sendTFTPError(FWSClientItem *cli, const QString &name, int code, const QString &text);

    // DISCOVER protocol
    void processDiscovery(IPv4 sender, const unsigned char *data, unsigned len);
    void sendDiscovery(const unsigned char *frame, unsigned length);
    void sendDiscovery(Mac mac, DiscoveryCommand command);
    void sendDiscovery(const FWSClientItem *cli, DiscoveryCommand command);
    void updateClientInfo(const FWSClientInfo &info);
    void notifyUpdate(FWSClientItem *cli);
    void discoveryData(const DiscoveryData &d);
    void discoveryAck(const DiscoveryData &d);
    void discoveryDenied(const DiscoveryData &d);
    void discoveryError(const DiscoveryData &d);
    void initRegistryTransfer(FWSClientItem *cli, FWSTFTPState::Direction direction);
    // Ends the configuration transfer of a device; false when it had none.
    bool endRegistryTransfer(FWSClientItem *cli, const QString &error = QString());
    // Ends it with an error and the error line.
    void failRegistryTransfer(FWSClientItem *cli, const QString &error);
    void updateRegistryPercent(FWSClientItem *cli);
    // Stores the frame as the transfer's packet, starts its retry timer and
    // broadcasts it.
    void sendRegistryPacket(FWSClientItem *cli, DiscoveryPacket &frame);

    void sendReset(const ResetSpec &spec);
    bool broadcast(const void *data, unsigned length, const char *label);
    bool sendTo(const FWSAddressEntry &peer, const void *data, unsigned length, const char *label);

    UDPSocket *socket = nullptr;
    QTimer *scanWindow;
    FWSStateModel *stateModel;
    FWSClientSet configTransfers;
    FWSClientSet tftpTransfers;

    std::function<void(const Datagram &)> sendHook;
    QList<QNetworkAddressEntry> fixedLocal;
    bool useFixedLocal = false;
    unsigned tftpFailMs = FWSTFTPState::DefaultFailTimeout;
    unsigned configFailMs = 3000;
    bool otherFullWarned = false;
};

// The file name of a TFTP read request in octet mode; empty for any other
// shape.
QString decodeTFTPFilename(const unsigned char *data, unsigned len);

#endif
