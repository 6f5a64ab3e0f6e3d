#ifndef FWS_SERVICE_HOST_H
#define FWS_SERVICE_HOST_H

#include "fws_address_entry.h"
#include "ipv4.h"
#include "mac.h"

#include <QByteArray>
#include <QString>

class FWSClientItem;
class FWSClientSet;
class FWSStateModel;
class FWSTFTPState;

// What the firmware server's services (address, TFTP, DISCOVER, syslog) get
// of the server they run in: its socket, its devices and transfers, and its
// log lines and signals. The server implements it; tests put a fake in its
// place, so that a service runs without a socket or the other services.
class FWSServiceHost
{
public:
    enum {
        // The devices' port, which the server binds.
        Port = 65533,
        SyslogPort = 514,
        // Devices that answered a scan without being in any pool are kept
        // in "Other" up to this number; a flood of invented MACs stops here.
        MaxOtherClients = 1024
    };

    // The two kinds of transfer, each served by its own service.
    enum class Transfer { Boot, Config };

    // A sent datagram: broadcast, or to `peer`.
    struct Datagram
    {
        bool broadcast;
        FWSAddressEntry peer;
        QByteArray data;
        QString label;
    };

    virtual ~FWSServiceHost() = default;

    // "[FWS] " with the text in yellow or red.
    static QString toWarning(const QString &text);
    static QString toError(const QString &text);

    // Sends; each returns false and sends nothing while the server is
    // stopped. A null label writes no log line.
    virtual bool broadcast(const void *data, unsigned length, const char *label) = 0;
    // One datagram of a head and a body that lie apart (the body may be
    // null).
    virtual bool sendTo(const FWSAddressEntry &peer, const void *head, unsigned headLength, const void *body,
                        unsigned bodyLength, const char *label) = 0;
    // A device's answer to what was just sent is due soon.
    virtual void expectReply() = 0;
    // The host's interface address for a device's configured entry, null
    // (with the diagnostic lines) when none serves it; updateLocalAddresses()
    // reads the interfaces again first.
    virtual void updateLocalAddresses() = 0;
    virtual IPv4 findInterfaceAddress(const FWSAddressEntry &entry) = 0;

    // The pools and devices, and the devices with a transfer running.
    virtual FWSStateModel &deviceModel() = 0;
    virtual FWSClientSet &tftpTransferSet() = 0;
    virtual FWSClientSet &configTransferSet() = 0;
    // Gives a new transfer state its failure interval and routes its
    // retries and its failure back to the service of its kind.
    virtual void attachTransfer(FWSTFTPState *state, Transfer kind) = 0;
    // Ends a device's boot file transfer without a message (a new address
    // request ends it).
    virtual void endTFTPTransfer(FWSClientItem *cli) = 0;

    // While the window after a scan is open, answering rows flash.
    virtual void openScanWindow() = 0;
    virtual bool isScanWindowOpen() const = 0;

    // The server's signals: log lines about a device (by address or MAC) or
    // for the main view, a device that began to read its boot file, and
    // the end and progress of configuration transfers.
    virtual void log(IPv4 peer, const QString &text, bool inbound) = 0;
    virtual void log(Mac peer, const QString &text, bool inbound) = 0;
    virtual void log(const QString &text) = 0;
    virtual void bootStarted(IPv4 peer) = 0;
    virtual void registryLoaded(FWSClientItem *cli) = 0;
    virtual void registryLoadFailed(FWSClientItem *cli, const QString &error) = 0;
    virtual void registrySaved(FWSClientItem *cli) = 0;
    virtual void registrySaveFailed(FWSClientItem *cli, const QString &error) = 0;
    virtual void registryProgress(FWSClientItem *cli, int percent) = 0;
};

#endif
