#ifndef VZ_SIM_DEVICE_H
#define VZ_SIM_DEVICE_H

// A simulated device for the message tool's tests: the far end of a
// channel's connection on loopback TCP (listening, or connecting to the
// channel's server) or on a pseudo-terminal that stands in for a serial
// line. It sends bytes and messages, split where the test says, plain or in
// BiS frames, and records everything it receives. Every wait is bounded.

#include "bis-proto.h"
#include "mtd16-message.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

class SimDevice : public QObject
{
    Q_OBJECT

public:
    // How the device frames what it sends and reads what it receives.
    enum Framing {
        Plain,      // bytes as they are
        BisSlave,   // answers the channel's BiS queries (the channel is master)
        BisMaster,  // queries a channel that is a BiS slave
        BisBus      // puts whole query and answer frames on a bus the channel traces
    };

    explicit SimDevice(QObject *parent = nullptr);
    ~SimDevice() override;

    // Transports; each returns false when it could not be set up.
    bool listen();                        // TCP server on 127.0.0.1, port()
    quint16 port() const;
    bool connectTo(quint16 port);         // TCP client to 127.0.0.1:port
    bool openPty();                       // the line's far end; portName() for the settings
    QString portName() const;             // "pts/N"
    bool isConnected() const;
    bool waitForPeer(int timeoutMs = 10000);
    void closePeer();

    // BiS: the device's own address, and the channel's (master: whom it
    // queries; bus: the addresses on the frames).
    void setFraming(Framing framing, quint32 ownAddress = 0, quint32 peerAddress = 0);
    Framing framing() const { return m_framing; }

    // Sends bytes in pieces of the given sizes (the rest in one last piece),
    // letting the event loop run gapMs between pieces, so that each arrives
    // as its own chunk. With BiS framing each piece is one frame's payload
    // (BisSlave: queued as the next answers).
    bool send(const QByteArray &bytes, const QList<int> &pieces = QList<int>(), int gapMs = 30);
    bool send(const MTD16::Message &message) { return send(message.bytes()); }
    // BisBus: one frame on the bus as a station would send it: a query, or
    // the answer to the last query.
    bool sendBusFrame(bool query, quint32 source, quint32 destination, const QByteArray &payload);

    // Everything read from the channel, as it came on the wire.
    QByteArray wire() const { return m_wire; }
    // Plain: the same as wire(); BiS: the payloads of the frames received.
    QByteArray received() const;
    QList<QByteArray> payloads() const { return m_payloads; }
    bool waitForBytes(int count, int timeoutMs = 10000);
    bool waitForPayloads(int count, int timeoutMs = 10000);
    // Lets the event loop run for a while and reports whether nothing came.
    bool staysQuiet(int ms = 200);
    void clearReceived();

private:
    class Station;

    void onBytes(const QByteArray &bytes);
    bool writeRaw(const QByteArray &bytes);
    void readSocket();
    void readPty();
    void adopt(QTcpSocket *socket);
    void deliver(const QByteArray &payload);

    Framing m_framing = Plain;
    std::unique_ptr<Station> m_station;
    QTcpServer *m_server = nullptr;
    QPointer<QTcpSocket> m_socket;
    int m_master = -1;
    int m_slave = -1;
    QString m_ptyName;
    QSocketNotifier *m_ptyNotifier = nullptr;
    QByteArray m_wire;
    QList<QByteArray> m_payloads;
    QList<QByteArray> m_answers;   // BisSlave: what to answer next
    quint32 m_peerAddress = 0;
    quint32 m_busSequence = 0;
};

#endif
