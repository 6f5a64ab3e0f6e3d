#ifndef FWS_SERVER_H
#define FWS_SERVER_H

#include "fws_client_set.h"
#include "fws_state.h"
#include "ipv4.h"
#include "mac.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class FWSStateModel;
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

// kzmgr's firmware server engine: the device pools with their item model,
// and the services on UDP port 65533. It reports only through its signals.
class FWSServer : public QObject
{
    Q_OBJECT

public:
    enum { Port = 65533 };

    explicit FWSServer(QObject *parent = nullptr);
    ~FWSServer() override;

    FWSStateModel *model() const { return stateModel; }
    bool isRunning() const { return socket != nullptr; }

    // "[FWS] " with the text in yellow or red.
    static QString toWarning(const QString &text);
    static QString toError(const QString &text);

public slots:
    void resetClient(FWSClientItem *cli);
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

private:
    void sendReset(const ResetSpec &spec);
    void endTFTP(FWSClientItem *cli);
    bool broadcast(const void *data, unsigned length, const char *label);

    UDPSocket *socket = nullptr;
    QTimer *scanWindow;
    FWSStateModel *stateModel;
    FWSClientSet configTransfers;
    FWSClientSet tftpTransfers;
};

#endif
