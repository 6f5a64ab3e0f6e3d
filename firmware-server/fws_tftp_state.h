#ifndef FWS_TFTP_STATE_H
#define FWS_TFTP_STATE_H

#include <QByteArray>
#include <QObject>
#include <QTimer>

class FWSClientItem;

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

#endif
