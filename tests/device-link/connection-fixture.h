#ifndef VZ_CONNECTION_FIXTURE_H
#define VZ_CONNECTION_FIXTURE_H

// What the connection tests share: a recorder of a connection's signals, a
// free loopback port, and settings records of each mode.

#include "connection.h"

#include <QHostAddress>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

Q_DECLARE_METATYPE(ConnectionSettings)

// Everything a connection reports, in order.
class ConnectionLog : public QObject
{
public:
    explicit ConnectionLog(Connection *c) : connection(c)
    {
        connect(c, &Connection::message, this, [this](const QString &row) { rows << row; });
        connect(c, &Connection::received, this, [this](int src, int dst, const QByteArray &data) {
            blocks << Block{ src, dst, data };
            bytes += data;
        });
        connect(c, &Connection::rawReceived, this, [this](const QByteArray &data) { raw += data; });
        connect(c, &Connection::rawSent, this, [this](const QByteArray &data) { sent << data; });
        connect(c, &Connection::blockStarted, this, [this]() { ++starts; });
        connect(c, &Connection::stateChanged, this, [this]() { ++states; });
    }

    struct Block
    {
        int src;
        int dst;
        QByteArray data;
    };

    // Waits until a row holds the text; false when none came in time.
    bool waitForRow(const QString &text, int timeoutMs = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            for (const QString &row : rows)
                if (row.contains(text))
                    return true;
            QTest::qWait(10);
        }
        return false;
    }
    bool hasRow(const QString &text) const
    {
        for (const QString &row : rows)
            if (row.contains(text))
                return true;
        return false;
    }
    QString dump() const { return rows.join(" | "); }

    Connection *connection;
    QStringList rows;
    QList<Block> blocks;
    QByteArray bytes;
    QByteArray raw;
    QList<QByteArray> sent;
    int starts = 0;
    int states = 0;
};

// Every field of a record, for comparing two of them.
inline QVariantList fields(const ConnectionSettings &s)
{
    return { s.mode, s.bisMode, s.bisEnabled, s.bisSourceAddress, s.bisDestinationAddress, s.bisTries, s.bisTimeout,
             s.serialPort, s.serialSpeed, s.serialHandshake, s.clientAddress, s.clientPort, s.serverAddress,
             s.serverPort, s.sslEnabled, s.privateKeyFile, s.localCertFile, s.caCertDir, s.peerVerifyMode };
}

// A loopback port that nobody listened on a moment ago, for a connection
// that binds a port of its settings. The programs that use it run in a
// network namespace of their own (VZ_NETNS_TEST_MAIN_APP), where no other
// program can take the port meanwhile.
inline quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// The port a server connection listens on (after listening on port 0).
inline quint16 listeningPort(const Connection &c)
{
    for (const QTcpServer *server : c.findChildren<QTcpServer *>())
        if (server->isListening())
            return server->serverPort();
    return 0;
}

inline ConnectionSettings serverSettings(unsigned port)
{
    ConnectionSettings s;
    s.mode = ConnectionSettings::TcpServer;
    s.serverPort = port;
    return s;
}

inline ConnectionSettings clientSettings(unsigned port, const QString &host = QString())
{
    ConnectionSettings s;
    s.mode = ConnectionSettings::TcpClient;
    s.clientAddress = host;
    s.clientPort = port;
    return s;
}

#endif
