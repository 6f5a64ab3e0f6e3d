#ifndef VZ_CONNECTION_H
#define VZ_CONNECTION_H

#include "bis-proto.h"
#include "connection-settings.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QTcpServer>

class BiSTrace;
class QSocketNotifier;
class QSslSocket;
class QTimer;
class SerSerialPort;

// A TCP server whose every accepted peer is a QSslSocket, so that any peer
// can be switched to TLS.
class ServerWrapper : public QTcpServer
{
    Q_OBJECT

public:
    explicit ServerWrapper(QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;
};

// The transport of one channel of the message tool: a serial port (plain,
// BiS master or slave, or a passive BiS bus trace), a TCP client or a TCP
// server that keeps one peer, optionally with TLS. Every event is reported
// as a one-line message row; a failure leaves it ready for connect() again.
class Connection : public QObject, public BiSProtocol
{
    Q_OBJECT

public:
    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // Closes, takes the settings, prepares the new mode and, when it was
    // connected or listening in the same mode before, connects again.
    void setSettings(const ConnectionSettings &settings);
    const ConnectionSettings &settings() const { return m_settings; }

    bool isConnected() const;
    bool isListening() const;
    QSslSocket *socket() const { return m_socket; }
    SerSerialPort *serialPort() const { return m_port; }
    QIODevice *connection() const;
    QString serialPortDeviceName() const;
    // " (BiS Master @5)" and the like on a serial BiS link, else empty.
    QString bisModeText() const;
    // The BiS addresses of the messages this side sends; -1 without BiS.
    int sourceAddress() const;
    int destinationAddress() const;

    // The most payloads that wait: behind an unanswered BiS query, or for a
    // TCP link to become ready to carry them.
    enum { MaxQueued = 100 };

public slots:
    void toggleConnected();
    void connect();
    void disconnect();
    void fakeReceive(QByteArray data);
    void send(QByteArray data);
    void rawSend(QByteArray data);
    void close();
    // On an open serial port, pulses RTS and DTR against each other for two
    // characters' time each, then restores them. Returns at once, the timer
    // runs the pulse; a call while a pulse runs is ignored.
    void disturb();
    void onEncrypted();

signals:
    void rawReceived(QByteArray ba);
    void rawSent(QByteArray ba);
    void blockStarted();
    void received(int src, int dst, QByteArray ba);
    void stateChanged();
    void message(QString str);
    void trace(QString str);
    void traceNext();

protected:
    void dataReceived(quint32 address, quint32 type, const void *data, quint32 length) override;
    bool transmitFrame(const void *data, quint32 length) override;
    void trace(const char *format, ...) const override;

private slots:
    void onReadyRead();
    void networkConnected();
    void networkDisconnected();
    void networkError(QAbstractSocket::SocketError error);
    void newNetworkConnection();
    void onRetransmit();
    void onMtd16(int src, int dst, QByteArray data);
    void onPulseStep();

private:
    bool isBisLink() const;
    void setConnected(bool connected);
    void wireSocket(QSslSocket *socket);
    void dropSocket();
    void handleDisconnect();
    void prepareBis();
    void bisSend(const QByteArray &payload);
    void sendNow(QByteArray payload);
    bool socketReady() const;
    bool socketUnderway() const;
    void writeWaiting();
    void dropWaiting();
    bool loadSslConfig();
    void writeSerial(const QByteArray &bytes);
    void onSerialWritable();
    void onSerialHangUp(const QString &reason);
    void stopSerialBacklog();
    void stopPulse();

    SerSerialPort *m_port = nullptr;
    QSslSocket *m_socket = nullptr;
    ServerWrapper *m_server = nullptr;
    bool m_connected = false;
    ConnectionSettings m_settings;
    QString m_remoteAddress;
    quint16 m_remotePort = 0;
    // Payloads behind an unanswered BiS query; on a TCP link the bytes sent
    // before it was ready (connected, and encrypted with TLS on).
    QList<QByteArray> m_queue;
    bool m_writingWaiting = false;
    QTimer *m_retransmitTimer = nullptr;
    int m_retriesLeft = 0;
    BiSTrace *m_busTrace = nullptr;
    QSslConfiguration m_sslConfig;
    QString m_sslProblem;               // why the last TLS set-up refused
    QByteArray m_serialBacklog;         // bytes the port has not taken yet
    QSocketNotifier *m_serialWritable = nullptr;
    // The control-line pulse runs in timer steps, so that a slow line
    // never holds the window: 0 idle, 1 and 2 the pulse's halves.
    QTimer *m_pulseTimer = nullptr;
    int m_pulseStep = 0;
    int m_pulseMs = 0;
    bool m_pulseRts = false;
    bool m_pulseDtr = false;
};

#endif
