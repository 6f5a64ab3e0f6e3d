#ifndef TEST_FAKE_SERVICE_HOST_H
#define TEST_FAKE_SERVICE_HOST_H

// The firmware server as its services see it, without a socket or the other
// services: a device model of its own, the two transfer sets, and what the
// services send recorded in `sent`; what they say comes out as the server's
// signals, so that a test reads it as it reads the server's.

#include "fws_client_set.h"
#include "fws_service_host.h"
#include "fws_state.h"
#include "fws_tftp_state.h"
#include "udp-socket.h"

#include <QList>
#include <QNetworkAddressEntry>
#include <QObject>

#include <functional>

class FakeServiceHost : public QObject, public FWSServiceHost
{
    Q_OBJECT

public:
    FakeServiceHost();
    ~FakeServiceHost() override;

    // The interface list the devices' entries are matched against.
    void setLocalAddresses(const QList<QNetworkAddressEntry> &entries);

    // FWSServiceHost; every send is recorded and succeeds.
    bool broadcast(const void *data, unsigned length, const char *label) override;
    bool sendTo(const FWSAddressEntry &peer, const void *head, unsigned headLength, const void *body,
                unsigned bodyLength, const char *label) override;
    void expectReply() override { ++repliesExpected; }
    void updateLocalAddresses() override {}
    IPv4 findInterfaceAddress(const FWSAddressEntry &entry) override;
    FWSStateModel &deviceModel() override { return *model; }
    FWSClientSet &tftpTransferSet() override { return tftpTransfers; }
    FWSClientSet &configTransferSet() override { return configTransfers; }
    void attachTransfer(FWSTFTPState *state, Transfer kind) override;
    void endTFTPTransfer(FWSClientItem *cli) override { endedTFTP << cli; }
    void openScanWindow() override { scanWindowOpen = true; }
    bool isScanWindowOpen() const override { return scanWindowOpen; }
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

    // What the services sent, in order.
    QList<Datagram> sent;
    // Failure intervals of new transfers.
    unsigned tftpFailMs = FWSTFTPState::DefaultFailTimeout;
    unsigned configFailMs = 3000;
    // Where the retries and failures of attached transfers go: the service
    // of their kind, as the server routes them.
    std::function<void(Transfer, FWSClientItem *)> retry;
    std::function<void(Transfer, FWSClientItem *)> fail;
    bool scanWindowOpen = false;
    // The devices whose boot file transfer a service asked to end.
    QList<FWSClientItem *> endedTFTP;
    int repliesExpected = 0;

signals:
    void datagramSent();
    void message(IPv4 peer, QString str, bool inbound);
    void message(Mac peer, QString str, bool inbound);
    void message(QString str);
    void deviceBooting(IPv4 peer);
    void clientRegistryLoadComplete(FWSClientItem *cli);
    void clientRegistryLoadError(FWSClientItem *cli, QString message);
    void clientRegistrySaveComplete(FWSClientItem *cli);
    void clientRegistrySaveError(FWSClientItem *cli, QString message);
    void clientRegistryProgress(FWSClientItem *cli, int percent);

private:
    void record(const Datagram &datagram);

    // The sets go after the devices they watch.
    FWSClientSet tftpTransfers;
    FWSClientSet configTransfers;
    FWSStateModel *model;
    // Unbound: only its interface match is used.
    UDPSocket interfaces;
};

#endif
