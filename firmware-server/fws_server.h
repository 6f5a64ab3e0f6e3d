#ifndef FWS_SERVER_H
#define FWS_SERVER_H

#include "fws_client_set.h"
#include "fws_service_host.h"
#include "fws_state.h"
#include "fws_tftp_state.h"
#include "ipv4.h"
#include "mac.h"

#include <QByteArray>
#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

class FWSAddressService;
class FWSDiscoveryService;
class FWSResetRunner;
class FWSStateModel;
class FWSSyslogReceiver;
class FWSTFTPService;
class QHostAddress;
class UDPSocket;

// kzmgr's firmware server engine: the device pools with their item model,
// and the services on UDP port 65533 (address service, TFTP boot files,
// DISCOVER protocol, syslog). It reports only through its signals.
//
// The services see the server only as their host: it lends them its
// socket, devices and transfer sets and turns what they say into its
// signals.
class FWSServer : public QObject, private FWSServiceHost
{
    Q_OBJECT

public:
    using FWSServiceHost::MaxOtherClients;
    using FWSServiceHost::Port;
    using FWSServiceHost::SyslogPort;
    enum {
        // How long after a scan answering rows flash, in ms.
        ScanWindow = 3000
    };

    explicit FWSServer(QObject *parent = nullptr);
    ~FWSServer() override;

    FWSStateModel *model() const { return stateModel; }
    bool isRunning() const { return socket != nullptr; }

    // "[FWS] " with the text in yellow or red.
    using FWSServiceHost::toError;
    using FWSServiceHost::toWarning;

    // The boot file of a device, empty when there is none.
    QString getBootFile(FWSClientItem *cli);

    // Hands one received datagram to its service (what the socket's
    // datagrams go through; tests and fuzzing call it directly).
    void dispatch(IPv4 sender, int senderPort, const unsigned char *data, unsigned len);

    // Seams for tests. A sent datagram: broadcast, or to `peer`.
    using FWSServiceHost::Datagram;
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
    // Returns at once: a device's entries run in their order, those that
    // wait (serial pulse, host lookup, TCP connect) on worker threads.
    void resetClient(FWSClientItem *cli);
    // The first frame now, the other two by a timer.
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
    // A MAC entry through the server's own socket; false for any other
    // entry, which the reset runner carries out.
    bool sendOwnReset(const ResetSpec &spec);

    // FWSServiceHost
    bool broadcast(const void *data, unsigned length, const char *label) override;
    bool sendTo(const FWSAddressEntry &peer, const void *head, unsigned headLength, const void *body,
                unsigned bodyLength, const char *label) override;
    void expectReply() override;
    void updateLocalAddresses() override;
    IPv4 findInterfaceAddress(const FWSAddressEntry &entry) override;
    FWSStateModel &deviceModel() override { return *stateModel; }
    FWSClientSet &tftpTransferSet() override { return tftpTransfers; }
    FWSClientSet &configTransferSet() override { return configTransfers; }
    void attachTransfer(FWSTFTPState *state, Transfer kind) override;
    void endTFTPTransfer(FWSClientItem *cli) override;
    void openScanWindow() override;
    bool isScanWindowOpen() const override;
    void log(IPv4 peer, const QString &text, bool inbound) override { emit message(peer, text, inbound); }
    void log(Mac peer, const QString &text, bool inbound) override { emit message(peer, text, inbound); }
    void log(const QString &text) override { emit message(text); }
    void bootStarted(IPv4 peer) override { emit deviceBooting(peer); }
    void registryLoaded(FWSClientItem *cli) override { emit clientRegistryLoadComplete(cli); }
    void registryLoadFailed(FWSClientItem *cli, const QString &error) override
    {
        emit clientRegistryLoadError(cli, error);
    }
    void registrySaved(FWSClientItem *cli) override { emit clientRegistrySaveComplete(cli); }
    void registrySaveFailed(FWSClientItem *cli, const QString &error) override
    {
        emit clientRegistrySaveError(cli, error);
    }
    void registryProgress(FWSClientItem *cli, int percent) override { emit clientRegistryProgress(cli, percent); }

    UDPSocket *socket = nullptr;
    QTimer *scanWindow;
    FWSStateModel *stateModel;
    FWSClientSet configTransfers;
    FWSClientSet tftpTransfers;

    std::unique_ptr<FWSAddressService> addressService;
    std::unique_ptr<FWSTFTPService> tftpService;
    std::unique_ptr<FWSDiscoveryService> discoveryService;
    std::unique_ptr<FWSSyslogReceiver> syslogReceiver;
    FWSResetRunner *resetRunner;

    std::function<void(const Datagram &)> sendHook;
    QList<QNetworkAddressEntry> fixedLocal;
    bool useFixedLocal = false;
    unsigned tftpFailMs = FWSTFTPState::DefaultFailTimeout;
    unsigned configFailMs = 3000;
};

#endif
