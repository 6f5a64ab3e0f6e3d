#ifndef FWS_TFTP_STATE_H
#define FWS_TFTP_STATE_H

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

class FWSBootImage;
class FWSClientItem;

// One transfer with one device: a boot file read by TFTP, or a
// configuration image moved by DISCOVER frames. It resends its last packet
// on a growing retry interval and fails when no progress came within the
// failure interval.
//
// A boot file transfer stops and starts its retry wait once per block, tens
// of thousands of times a second. So the waits are deadlines, and the two
// timers only wake the state now and then to compare them with the clock:
// each is armed no later than its deadline (never later than the earliest
// deadline a new wait could set) and armed again when it fires early.
class FWSTFTPState : public QObject
{
    Q_OBJECT

public:
    enum Direction { ToClient = 1, FromClient = 2 };
    enum { PacketSize = 2048, DefaultFailTimeout = 60000 };

    FWSTFTPState(FWSClientItem *device, Direction direction, QObject *parent = nullptr);
    ~FWSTFTPState() override;

    void setFailTimeout(unsigned ms);
    int failTimeout() const { return failMs; }
    // Called on every send of a packet that expects an answer.
    void startRetryTimer();
    // Progress came: both waits end.
    void stopRetryTimer();
    // Position 0, no data, the boot file closed.
    void close();

    // The waits that run, and the length of the last retry wait drawn.
    bool isRetryPending() const { return retryDeadline >= 0; }
    bool isFailPending() const { return failDeadline >= 0; }
    int retryWait() const { return lastWait; }

    Direction direction;
    FWSClientItem *device;
    int retryInterval = 0;
    quint32 position = 0;
    // TFTP: the boot file, open while it is served.
    std::unique_ptr<FWSBootImage> image;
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

private:
    // Arms the timer for at most `ms` when it is idle.
    static void arm(QTimer &timer, qint64 ms);

    QElapsedTimer clock;
    QTimer retryTimer;
    QTimer failTimer;
    int failMs = DefaultFailTimeout;
    // The shortest retry wait that startRetryTimer() can draw.
    int shortestWait = 0;
    int lastWait = 0;
    qint64 retryDeadline = -1; // ms on the clock; -1 while none runs
    qint64 failDeadline = -1;
};

#endif
