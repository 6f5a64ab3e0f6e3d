/*
 * Owns the transport of one connection: a serial port, an outgoing TLS-capable socket, or a
 * listening server that keeps one accepted peer at a time. setSettings builds the transport for
 * the configured mode, connect opens or listens, and disconnect and close undo this in two steps.
 * Outgoing payloads pass through send to rawSend, or on a BiS serial link through the BiS framing,
 * which hands finished frames back to rawSend through transmitFrame. Incoming bytes go from
 * onReadyRead to fakeReceive, then straight to received, through the BiS protocol to dataReceived,
 * or through a BiSTrace to onMtd16. m_queue holds either TCP payloads waiting for a ready socket
 * or BiS payloads waiting for an answer, depending on the mode.
 */
#include "connection.h"

#include "bis-trace.h"
#include "ser-serialport.h"
#include "serialport-unix.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTimer>

#include <cstdarg>
#include <unistd.h>

namespace {

// Frame type put in every BiS packet this connection sends and set on the protocol in prepareBis.
const quint32 bisFrameType = 34;
// Largest chunk taken by one read, from the serial port or the socket.
const qint64 socketReadPiece = 65536;

} // namespace

// --- ServerWrapper ----------------------------------------------------------------

ServerWrapper::ServerWrapper(QObject *parent) : QTcpServer(parent)
{
}

// Each accepted descriptor is wrapped in a QSslSocket, so nextPendingConnection yields sockets
// that can start server encryption.
void ServerWrapper::incomingConnection(qintptr descriptor)
{
    QSslSocket *socket = new QSslSocket(this);
    // If the socket cannot adopt the descriptor, the descriptor is closed here, because no object
    // owns it.
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState, QIODevice::ReadWrite)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    addPendingConnection(socket);
}

// --- Connection: set-up ---------------------------------------------------------------

Connection::Connection(QObject *parent) : QObject(parent)
{
}

// Signals are blocked first, so the messages and state changes from close reach no receiver.
Connection::~Connection()
{
    // Nothing is reported while the owner may already be half destroyed.
    blockSignals(true);
    close();
}

// Closes the old transport, then builds the one for the new mode without opening it. It reconnects
// only when the mode is unchanged and the link was connected or listening; for example, a
// connected client given a new port reconnects, while a switch from serial to client stays closed.
void Connection::setSettings(const ConnectionSettings &settings)
{
    const bool wasActive = isConnected() || isListening();
    const int oldMode = m_settings.mode;
    close();
    m_settings = settings;

    switch (m_settings.mode) {
    case ConnectionSettings::Serial: {
        m_port = SerSerialPort::newPort(m_settings.serialPort, this);
        QObject::connect(m_port, &QIODevice::readyRead, this, &Connection::onReadyRead);
        // The reason is taken when the line hangs up; the port is closed
        // afterwards, never inside its own read.
        QPointer<SerSerialPort> port(m_port);
        // The lambda reads the error text at once but calls onSerialHangUp later from the event
        // loop, and only if the port is still current and open, so a stale port or one already
        // closed does nothing.
        QObject::connect(m_port, &QIODevice::readChannelFinished, this, [this, port]() {
            const QString reason = port->errorString();
            QMetaObject::invokeMethod(
                this, [this, port, reason]() {
                    if (port && port == m_port && port->isOpen())
                        onSerialHangUp(reason);
                },
                Qt::QueuedConnection);
        });
        // The unsigned speed is clamped to the int range the port takes.
        m_port->setSpeed(int(qMin(m_settings.serialSpeed, 0x7fffffffu)));
        m_port->setHandshake(m_settings.serialHandshake);
        // Both lines start low before any open.
        m_port->setRTS(false);
        m_port->setDTR(false);
        break;
    }
    case ConnectionSettings::TcpClient:
        m_remoteAddress = m_settings.clientAddress;
        // Kept for display only; connect still refuses a configured port above 65535.
        m_remotePort = quint16(qMin(m_settings.clientPort, 65535u));
        m_socket = new QSslSocket(this);
        wireSocket(m_socket);
        break;
    case ConnectionSettings::TcpServer:
        m_server = new ServerWrapper(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, &Connection::newNetworkConnection);
        break;
    default:
        break;
    }
    // The BiS state is set only for a serial link with BiS enabled.
    if (isBisLink())
        prepareBis();

    if (m_settings.mode == oldMode && wasActive)
        connect();
}

bool Connection::isBisLink() const
{
    return m_settings.mode == ConnectionSettings::Serial && m_settings.bisEnabled;
}

void Connection::prepareBis()
{
    if (m_settings.bisMode == ConnectionSettings::BisMaster) {
        setMode(Master);
        // A master always uses address 0, which sourceAddress also reports.
        setOwnAddress(0);
        if (!m_retransmitTimer) {
            m_retransmitTimer = new QTimer(this);
            QObject::connect(m_retransmitTimer, &QTimer::timeout, this, &Connection::onRetransmit);
        }
        // Repeating: each tick is one retransmission or the final timeout, bisTimeout ms apart,
        // clamped to int.
        m_retransmitTimer->setSingleShot(false);
        m_retransmitTimer->setInterval(int(qMin(m_settings.bisTimeout, 0x7fffffffu)));
    } else if (m_settings.bisMode == ConnectionSettings::BisSlave) {
        setMode(Slave);
        setOwnAddress(quint32(m_settings.bisSourceAddress));
    } else {
        // Trace mode only listens, so no frame type or sequence is set.
        return;
    }
    setFrameType(bisFrameType);
    setSequence(0);
}

// Used both for the client socket and for each accepted peer; reparenting makes this object the
// owner of a peer taken from the server.
void Connection::wireSocket(QSslSocket *socket)
{
    socket->setParent(this);
    QObject::connect(socket, &QIODevice::readyRead, this, &Connection::onReadyRead);
    QObject::connect(socket, &QAbstractSocket::connected, this, &Connection::networkConnected);
    QObject::connect(socket, &QAbstractSocket::disconnected, this, &Connection::networkDisconnected);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, this,
                     &Connection::networkError);
    QObject::connect(socket, &QSslSocket::encrypted, this, &Connection::onEncrypted);
}

// --- state ----------------------------------------------------------------------

bool Connection::isConnected() const
{
    // A serial link counts as connected when its port is open; a socket counts as connected in the
    // TCP sense, even before a TLS handshake finishes.
    if (m_port)
        return m_port->isOpen();
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool Connection::isListening() const
{
    return m_server && m_server->isListening();
}

QIODevice *Connection::connection() const
{
    if (m_port)
        return m_port;
    return m_socket;
}

QString Connection::serialPortDeviceName() const
{
    return m_port ? m_port->device() : QString();
}

// A suffix for status messages; a master with destination 5 gives " (BiS Master @5)", and a
// negative address drops the "@" part.
QString Connection::bisModeText() const
{
    if (!isBisLink())
        return QString();
    switch (m_settings.bisMode) {
    case ConnectionSettings::BisMaster:
        return m_settings.bisDestinationAddress >= 0
                   ? QStringLiteral(" (BiS Master @%1)").arg(m_settings.bisDestinationAddress)
                   : QStringLiteral(" (BiS Master)");
    case ConnectionSettings::BisSlave:
        return m_settings.bisSourceAddress >= 0 ? QStringLiteral(" (BiS Slave @%1)").arg(m_settings.bisSourceAddress)
                                                : QStringLiteral(" (BiS Slave)");
    case ConnectionSettings::BisTrace:
        return QStringLiteral(" (BiS Trace)");
    default:
        return QString();
    }
}

// -1 means no address: a link without BiS, trace mode, or an unknown BiS mode.
int Connection::sourceAddress() const
{
    if (!isBisLink())
        return -1;
    if (m_settings.bisMode == ConnectionSettings::BisMaster)
        return 0;
    if (m_settings.bisMode == ConnectionSettings::BisSlave)
        return m_settings.bisSourceAddress;
    return -1;
}

int Connection::destinationAddress() const
{
    return isBisLink() && m_settings.bisMode == ConnectionSettings::BisMaster ? m_settings.bisDestinationAddress : -1;
}

// stateChanged is emitted only when the value actually changes.
void Connection::setConnected(bool connected)
{
    if (m_connected == connected)
        return;
    m_connected = connected;
    emit stateChanged();
}

// --- connect and disconnect ---------------------------------------------------------

void Connection::toggleConnected()
{
    // A listening server or any connected link is shut; anything else is opened.
    if (isListening() || isConnected())
        disconnect();
    else
        connect();
}

// Opens the link for whichever transport setSettings built; results that arrive later, such as a
// socket connecting, come through the network slots.
void Connection::connect()
{
    if (m_port) {
        if (m_port->isOpen())
            return;
        if (!m_port->open(QIODevice::ReadWrite)) {
            emit message(tr("Open: %1").arg(m_port->errorString()));
            return;
        }
        emit message(tr("Port %1 opened").arg(m_port->device()) + bisModeText());
        // After opening, DTR and RTS are raised and lowered again, leaving both low as setSettings
        // set them.
        m_port->setDTR(true);
        m_port->setRTS(true);
        m_port->setRTS(false);
        m_port->setDTR(false);
        setConnected(true);
        return;
    }

    if (m_server) {
        const QString shown = m_settings.serverAddress.isEmpty() ? tr("Any") : m_settings.serverAddress;
        const QString failed = tr("failed to listen to %1:%2").arg(shown).arg(m_settings.serverPort);
        // TLS files are loaded before listening, so a server with unusable key files never
        // listens.
        if (!loadSslConfig()) {
            emit message(failed);
            return;
        }
        // An empty address listens on any IPv4 address, matching the "Any" shown in the messages.
        const QHostAddress address =
            m_settings.serverAddress.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : QHostAddress(m_settings.serverAddress);
        // A port beyond 65535 would wrap around to another one.
        if (m_settings.serverPort > 65535 || !m_server->listen(address, quint16(m_settings.serverPort))) {
            emit message(failed);
            return;
        }
        emit message(tr("Listening to %1:%2").arg(shown).arg(m_settings.serverPort) + bisModeText());
        emit stateChanged();
        return;
    }

    if (m_socket) {
        if (!loadSslConfig()) {
            emit message(tr("Connection error: %1").arg(m_sslProblem));
            return;
        }
        // A socket already looking up, connecting or connected is left alone; the TLS files are
        // reloaded even then.
        if (m_socket->state() != QAbstractSocket::UnconnectedState)
            return;
        if (m_settings.clientPort > 65535) {
            emit message(tr("Connection error: %1").arg(tr("port %1 is out of range").arg(m_settings.clientPort)));
            return;
        }
        // An empty client address connects to localhost.
        const QString host = m_settings.clientAddress.isEmpty() ? QStringLiteral("localhost") : m_settings.clientAddress;
        m_socket->connectToHost(host, quint16(m_settings.clientPort), QIODevice::ReadWrite);
        return;
    }

    emit message(tr("Not configured"));
}

// Stops traffic but keeps the configured transport, so connect can reopen it. Queues,
// retransmission, the line pulse and any serial backlog are dropped first.
void Connection::disconnect()
{
    dropWaiting();
    dropPending();
    if (m_retransmitTimer)
        m_retransmitTimer->stop();
    stopPulse();

    if (m_port && m_port->isOpen()) {
        stopSerialBacklog();
        m_port->close();
        emit message(tr("Serial port closed"));
        setConnected(false);
    }
    if (m_socket && m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->disconnectFromHost();
    // The old server is dropped with deleteLater, since disconnect may run inside one of its
    // signals, and a fresh unlistening one takes its place for the next connect.
    if (m_server) {
        const bool wasListening = m_server->isListening();
        m_server->close();
        QObject::disconnect(m_server, nullptr, this, nullptr);
        m_server->deleteLater();
        m_server = new ServerWrapper(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, &Connection::newNetworkConnection);
        if (wasListening) {
            emit message(tr("Stopped listening"));
            emit stateChanged();
        }
    }
}

// After close no transport remains, so connect reports "Not configured" until setSettings runs
// again.
void Connection::close()
{
    disconnect();
    // Deleted later: close() may run inside a signal of any of them.
    if (m_port) {
        QObject::disconnect(m_port, nullptr, this, nullptr);
        m_port->deleteLater();
        m_port = nullptr;
    }
    dropSocket();
    if (m_server) {
        QObject::disconnect(m_server, nullptr, this, nullptr);
        m_server->deleteLater();
        m_server = nullptr;
    }
    if (m_busTrace) {
        QObject::disconnect(m_busTrace, nullptr, this, nullptr);
        m_busTrace->deleteLater();
        m_busTrace = nullptr;
    }
    m_remoteAddress.clear();
    m_remotePort = 0;
    setConnected(false);
}

// The socket's signals are cut before abort, so none of its notifications reach this object's
// handlers.
void Connection::dropSocket()
{
    if (!m_socket)
        return;
    QObject::disconnect(m_socket, nullptr, this, nullptr);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
}

// --- TCP ------------------------------------------------------------------------

bool Connection::loadSslConfig()
{
    // m_sslProblem stays empty unless a needed key or certificate fails to load; the client path
    // of connect reports it.
    m_sslProblem.clear();
    if (!m_settings.sslEnabled) {
        // Without TLS the default configuration is kept, and sockets never start encryption.
        m_sslConfig = QSslConfiguration::defaultConfiguration();
        emit message(tr("SSL mode disabled"));
        return true;
    }

    const QSslKey key = m_settings.loadPrivateKey();
    emit message(tr("Load private key: %1").arg(key.isNull() ? QStringLiteral("FAIL") : QStringLiteral("ok")));
    const QSslCertificate certificate = m_settings.loadLocalCertificate();
    emit message(tr("Load local certificate: %1").arg(certificate.isNull() ? QStringLiteral("FAIL") : QStringLiteral("ok")));
    QList<QSslCertificate> authorities;
    if (!m_settings.caCertDir.isEmpty()) {
        authorities = m_settings.loadCACertificates();
        emit message(tr("Load CA certificates: %1 loaded").arg(authorities.size()));
    }

    // A server needs its key and certificate; a client goes on without a
    // certificate of its own only when neither file is named.
    const bool anonymousClient = m_settings.mode == ConnectionSettings::TcpClient
                                 && m_settings.privateKeyFile.isEmpty() && m_settings.localCertFile.isEmpty();
    if (!anonymousClient) {
        if (key.isNull())
            m_sslProblem = m_settings.privateKeyFile.isEmpty()
                               ? tr("no private key file is set")
                               : tr("cannot load the private key file %1").arg(m_settings.privateKeyFile);
        else if (certificate.isNull())
            m_sslProblem = m_settings.localCertFile.isEmpty()
                               ? tr("no certificate file is set")
                               : tr("cannot load the certificate file %1").arg(m_settings.localCertFile);
        if (!m_sslProblem.isEmpty())
            return false;
    }

    // The CA list is exactly the folder's certificates, and empty when no folder is set.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setPrivateKey(key);
    config.setLocalCertificate(certificate);
    config.setCaCertificates(authorities);
    // Optional maps to QueryPeer; Verify and any other stored value map to VerifyPeer.
    switch (m_settings.peerVerifyMode) {
    case ConnectionSettings::VerifyNone:
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        break;
    case ConnectionSettings::VerifyOptional:
        config.setPeerVerifyMode(QSslSocket::QueryPeer);
        break;
    default:
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        break;
    }
    config.setProtocol(QSsl::SecureProtocols);
    m_sslConfig = config;
    emit message(tr("SSL mode enabled"));
    return true;
}

// Marks the link connected and tries to flush the queue; with TLS on, socketReady holds back every
// byte until onEncrypted.
void Connection::networkConnected()
{
    emit message(tr("Connection established") + bisModeText());
    if (m_settings.sslEnabled && m_socket) {
        m_socket->setSslConfiguration(m_sslConfig);
        if (m_settings.mode == ConnectionSettings::TcpClient)
            m_socket->startClientEncryption();
        else
            m_socket->startServerEncryption();
    }
    setConnected(true);
    writeWaiting();
}

// The loop checks m_server on every pass, since a receiver of the message signal may close the
// connection and clear the server.
void Connection::newNetworkConnection()
{
    // A receiver of a row may close the connection, server and all.
    while (QTcpSocket *pending = m_server ? m_server->nextPendingConnection() : nullptr) {
        // ServerWrapper only queues QSslSocket objects; anything else is deleted and skipped.
        QSslSocket *peer = qobject_cast<QSslSocket *>(pending);
        if (!peer) {
            delete pending;
            continue;
        }
        // Only one peer is kept: an existing one is dropped through handleDisconnect before the
        // new one takes its place.
        const bool replacing = m_socket != nullptr;
        if (replacing)
            handleDisconnect();
        m_remoteAddress = peer->peerAddress().toString();
        m_remotePort = peer->peerPort();
        const QString who = m_remoteAddress + QLatin1Char(':') + QString::number(m_remotePort);
        // The peer is the current one before it is announced, so that what a
        // receiver of the row sends takes the same way as any later payload.
        m_socket = peer;
        wireSocket(peer);
        emit message(replacing ? tr("Connection replaced by incoming connection from %1").arg(who)
                               : tr("Incoming connection from %1").arg(who));
        // If a receiver of the message replaced or dropped this peer, it is not set up further.
        if (m_socket != peer)
            continue;   // a receiver of the row closed it
        if (m_settings.sslEnabled) {
            peer->setSslConfiguration(m_sslConfig);
            peer->startServerEncryption();
        }
        setConnected(true);
        emit blockStarted();
        writeWaiting();
    }
}

// Reports the error and forgets a server's peer; a client keeps its socket so a later connect can
// reuse it.
void Connection::networkError(QAbstractSocket::SocketError error)
{
    // The socket is taken from sender(), so a null result leaves the reason empty.
    QSslSocket *socket = qobject_cast<QSslSocket *>(sender());
    QString reason = socket ? socket->errorString() : QString();
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // An ordinary close is reported by the disconnected notification
        // that follows; a close before the handshake finished is a failure.
        if (!socket || socket->mode() == QSslSocket::UnencryptedMode || socket->isEncrypted())
            return;
        reason = tr("the peer closed the connection during the TLS handshake");
    }
    emit message(tr("Connection error: %1").arg(reason));
    handleDisconnect();
}

void Connection::networkDisconnected()
{
    emit message(tr("Connection closed"));
    handleDisconnect();
}

// Waiting payloads are discarded on every disconnect, with a message on TCP links.
void Connection::handleDisconnect()
{
    dropWaiting();
    // A server forgets its peer at once, so nothing touches it afterwards.
    if (m_settings.mode == ConnectionSettings::TcpServer && m_socket) {
        QSslSocket *peer = m_socket;
        m_socket = nullptr;
        QObject::disconnect(peer, nullptr, this, nullptr);
        peer->disconnectFromHost();
        peer->deleteLater();
    }
    setConnected(false);
}

// Encryption makes socketReady true, so everything queued during the handshake goes out now.
void Connection::onEncrypted()
{
    emit message(tr("Encryption activated"));
    emit stateChanged();
    writeWaiting();
}

// --- sending --------------------------------------------------------------------

void Connection::send(QByteArray data)
{
    // On a BiS link only master and slave send; in trace mode payloads are ignored.
    if (isBisLink()) {
        if (m_settings.bisMode == ConnectionSettings::BisMaster || m_settings.bisMode == ConnectionSettings::BisSlave)
            bisSend(data);
        return;
    }
    rawSend(data);
}

// On serial, rawSent is emitted even when the port is closed, and the bytes are then written
// nowhere.
void Connection::rawSend(QByteArray data)
{
    if (m_port) {
        emit rawSent(data);
        if (m_port->isOpen())
            writeSerial(data);
    } else if (m_socket) {
        // A socket that is neither ready nor on its way to ready only reports the payload; it is
        // not queued.
        if (!socketReady() && !socketUnderway()) {
            emit rawSent(data);   // nothing open to write to
            return;
        }
        // Going over MaxQueued is treated as a failed link: the message is shown and everything is
        // disconnected.
        if (m_queue.size() >= MaxQueued) {
            emit message(tr("Queue overflow"));
            disconnect();
            return;
        }
        m_queue.append(data);
        writeWaiting();
    }
}

// Connected, and with TLS on encrypted: the handshake has finished and the
// peer passed the configured verification. Before that not a byte is
// written, lest it leave in the clear.
bool Connection::socketReady() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState
           && (!m_settings.sslEnabled || m_socket->isEncrypted());
}

// On its way to being ready: looking up, connecting, or in the handshake.
bool Connection::socketUnderway() const
{
    if (!m_socket)
        return false;
    switch (m_socket->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return true;
    case QAbstractSocket::ConnectedState:
        return m_settings.sslEnabled && !m_socket->isEncrypted();
    default:
        return false;
    }
}

// Writes what waits, in order, once the link is ready. What is sent meanwhile
// (from a receiver of rawSent) queues behind it.
void Connection::writeWaiting()
{
    if (m_writingWaiting)
        return;
    m_writingWaiting = true;
    const QPointer<QSslSocket> socket(m_socket);
    // The socket identity is checked on every pass and again after rawSent, since a receiver may
    // close or replace the link. m_writingWaiting makes a nested call return at once, and what
    // that call queued is taken by this loop.
    while (!m_queue.isEmpty() && socket && socket == m_socket && socketReady()) {
        const QByteArray bytes = m_queue.takeFirst();
        emit rawSent(bytes);
        if (socket && socket == m_socket && socketReady())
            socket->write(bytes);
    }
    m_writingWaiting = false;
}

// Forgets what waits; on a TCP link with a row, since it was never sent.
void Connection::dropWaiting()
{
    // On a BiS link the queue holds payloads waiting for an answer, and they are dropped without a
    // message.
    const int count = m_queue.size();
    m_queue.clear();
    if (count == 0 || isBisLink())
        return;
    emit message(count == 1 ? tr("Dropped 1 payload that was waiting to be sent")
                            : tr("Dropped %1 payloads that were waiting to be sent").arg(count));
}

// Writes what the port takes now; the rest waits, in order, until the line
// can take more.
void Connection::writeSerial(const QByteArray &bytes)
{
    // A backlog means earlier bytes are still waiting, so new bytes go behind them to keep their
    // order.
    if (!m_serialBacklog.isEmpty()) {
        m_serialBacklog += bytes;
        return;
    }
    qint64 done = 0;
    // Writing stops when the port reports an error, accepts nothing, or waitForBytesWritten(0)
    // returns false.
    while (done < bytes.size() && m_port->waitForBytesWritten(0)) {
        const qint64 n = m_port->write(bytes.constData() + done, bytes.size() - done);
        if (n < 0) {
            emit message(m_port->errorString());
            return;
        }
        if (n == 0)
            break;
        done += n;
    }
    if (done == bytes.size())
        return;
    // What did not fit waits: if a 100-byte write was accepted up to 40 bytes, the other 60 become
    // the backlog.
    m_serialBacklog = bytes.mid(int(done));
    // Only a pSerUnixSerialPort gets a write notifier on its descriptor, which calls
    // onSerialWritable when the line can take more.
    if (auto *unix = qobject_cast<pSerUnixSerialPort *>(m_port)) {
        m_serialWritable = new QSocketNotifier(unix->descriptor(), QSocketNotifier::Write, this);
        QObject::connect(m_serialWritable, &QSocketNotifier::activated, this, [this]() { onSerialWritable(); });
    }
}

void Connection::onSerialWritable()
{
    QByteArray rest;
    // The backlog is taken out first, because stopSerialBacklog clears it; writeSerial then starts
    // with an empty backlog and may create a new notifier.
    rest.swap(m_serialBacklog);
    stopSerialBacklog();
    if (m_port && m_port->isOpen())
        writeSerial(rest);
}

void Connection::stopSerialBacklog()
{
    m_serialBacklog.clear();
    if (m_serialWritable) {
        m_serialWritable->setEnabled(false);
        m_serialWritable->deleteLater();
        m_serialWritable = nullptr;
    }
}

// Each frame from the protocol layer takes the same raw path as any other payload; success is
// always reported.
bool Connection::transmitFrame(const void *data, quint32 length)
{
    rawSend(QByteArray(static_cast<const char *>(data), int(length)));
    return true;
}

// Only one BiS payload is in flight at a time; the rest wait in m_queue, with the same MaxQueued
// limit as TCP.
void Connection::bisSend(const QByteArray &payload)
{
    if (responsePending()) {
        if (m_queue.size() >= MaxQueued) {
            emit message(tr("Queue overflow"));
            disconnect();
            return;
        }
        m_queue.append(payload);
        return;
    }
    sendNow(payload);
}

// The loop moves past payloads too long for a frame, taking the next queued one until one is sent
// or the queue is empty.
void Connection::sendNow(QByteArray payload)
{
    for (;;) {
        // The timer is started before sending, so the first tick comes one bisTimeout after this
        // transmission.
        if (m_retransmitTimer && m_settings.bisMode == ConnectionSettings::BisMaster)
            m_retransmitTimer->start();
        const unsigned tries = m_settings.bisTries;
        // Retries after the first transmission: bisTries 0 gives 0, 5 gives 4, and 30 is capped at
        // 24 (25 transmissions in all).
        m_retriesLeft = tries == 0 ? 0 : tries <= 25 ? int(tries) - 1 : 24;
        const bool master = m_settings.bisMode == ConnectionSettings::BisMaster;
        Packet packet;
        // A master addresses its configured destination, and a slave puts in its own address.
        packet.address = quint32(master ? m_settings.bisDestinationAddress : m_settings.bisSourceAddress);
        packet.type = bisFrameType;
        packet.data = payload.constData();
        packet.length = quint32(payload.size());
        if (BiSProtocol::send(packet))
            return;
        // Too long for a frame: say so, and go on with the next one.
        emit message(tr("BiS payload of %1 bytes does not fit in a frame").arg(payload.size()));
        // The failed payload is forgotten so the protocol is free for the next one.
        dropPending();
        if (m_retransmitTimer)
            m_retransmitTimer->stop();
        if (m_queue.isEmpty())
            return;
        payload = m_queue.takeFirst();
    }
}

// With bisTries 5 and bisTimeout 1000, ticks one to four retransmit and the fifth, about 5 s after
// the first send, reports the timeout and moves to the next queued payload.
void Connection::onRetransmit()
{
    if (m_retriesLeft < 1) {
        m_retransmitTimer->stop();
        emit message(tr("Response timeout"));
        dropPending();
        if (!m_queue.isEmpty())
            sendNow(m_queue.takeFirst());
        return;
    }
    --m_retriesLeft;
    retransmit();
}

// --- receiving ------------------------------------------------------------------

void Connection::onReadyRead()
{
    // A serial port is read one piece for each readyRead, and an empty read is ignored.
    if (m_port) {
        const QByteArray data = m_port->read(socketReadPiece);
        if (!data.isEmpty())
            fakeReceive(data);
        return;
    }
    // A socket signals new data only: read all of it, in pieces, stopping
    // when a receiver closes the connection meanwhile.
    QPointer<QSslSocket> socket(m_socket);
    // Reading stops once a receiver of the data drops or replaces the socket.
    while (socket && socket == m_socket && socket->bytesAvailable() > 0) {
        const QByteArray data = socket->read(socketReadPiece);
        if (data.isEmpty())
            break;
        fakeReceive(data);
    }
}

void Connection::onSerialHangUp(const QString &reason)
{
    emit message(reason);
    disconnect();
}

// rawReceived always comes first; without BiS, data reaches received at once with -1 for both
// addresses.
void Connection::fakeReceive(QByteArray data)
{
    emit rawReceived(data);
    if (!isBisLink()) {
        emit received(-1, -1, data);
        return;
    }
    if (m_settings.bisMode == ConnectionSettings::BisMaster || m_settings.bisMode == ConnectionSettings::BisSlave) {
        BiSProtocol::receive(data.constData(), unsigned(data.size()));
    } else if (m_settings.bisMode == ConnectionSettings::BisTrace) {
        // The trace parser is created on first data and deleted in close.
        if (!m_busTrace) {
            m_busTrace = new BiSTrace(this);
            QObject::connect(m_busTrace, &BiSTrace::trace, this, QOverload<QString>::of(&Connection::trace));
            QObject::connect(m_busTrace, &BiSTrace::next, this, &Connection::traceNext);
            QObject::connect(m_busTrace, &BiSTrace::mtd16, this, &Connection::onMtd16);
        }
        m_busTrace->receive(data);
    }
}

// An answer stops retransmission. A master sends the next queued payload before emitting received,
// so the next query leaves before receivers see this reply.
void Connection::dataReceived(quint32 address, quint32, const void *data, quint32 length)
{
    if (m_retransmitTimer)
        m_retransmitTimer->stop();
    const QByteArray payload(static_cast<const char *>(data), int(length));
    if (mode() == Master && !m_queue.isEmpty())
        sendNow(m_queue.takeFirst());
    emit blockStarted();
    emit received(int(address), int(ownAddress()), payload);
}

// A negative configured address lets every source or destination through; otherwise only matching
// frames are emitted.
void Connection::onMtd16(int src, int dst, QByteArray data)
{
    if (m_settings.bisSourceAddress >= 0 && m_settings.bisSourceAddress != src)
        return;
    if (m_settings.bisDestinationAddress >= 0 && m_settings.bisDestinationAddress != dst)
        return;
    emit blockStarted();
    emit received(src, dst, data);
}

// printf-style text from the trace parser, emitted as a message; the const_cast is needed because
// emitting requires a non-const object.
void Connection::trace(const char *format, ...) const
{
    va_list args;
    va_start(args, format);
    const QString text = QString::vasprintf(format, args);
    va_end(args);
    emit const_cast<Connection *>(this)->message(text);
}

// --- line pulse -----------------------------------------------------------------

void Connection::disturb()
{
    // Ignored without an open port or while a pulse is already running.
    if (!m_port || !m_port->isOpen() || m_pulseStep)
        return;
    // Two characters of ten bits at the port's speed, rounded half up, at least 1 ms.
    const qint64 speed = m_port->speed();
    // 20 bits take 20000 / speed ms, rounded half up: at 9600, (40000 + 9600) / 19200 = 2 ms; at
    // 115200 the result is 0, raised to 1 ms.
    m_pulseMs = speed <= 0 ? 1 : qMax(1, int((40000 + speed) / (2 * speed)));
    if (!m_pulseTimer) {
        m_pulseTimer = new QTimer(this);
        m_pulseTimer->setSingleShot(true);
        m_pulseTimer->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_pulseTimer, &QTimer::timeout, this, &Connection::onPulseStep);
    }
    // The current line states are saved so the final step can put them back.
    m_pulseRts = m_port->getRTS();
    m_pulseDtr = m_port->getDTR();
    m_port->setRTS(true);
    m_port->setDTR(false);
    m_pulseStep = 1;
    m_pulseTimer->start(m_pulseMs);
}

// Step 1 swaps the lines for another m_pulseMs, and step 2 restores the saved states. A port
// closed in between just ends the pulse.
void Connection::onPulseStep()
{
    if (!m_port || !m_port->isOpen()) {
        m_pulseStep = 0;
        return;
    }
    if (m_pulseStep == 1) {
        m_port->setRTS(false);
        m_port->setDTR(true);
        m_pulseStep = 2;
        m_pulseTimer->start(m_pulseMs);
        return;
    }
    m_port->setRTS(m_pulseRts);
    m_port->setDTR(m_pulseDtr);
    m_pulseStep = 0;
}

// Ends a running pulse without restoring the lines; disconnect calls it before closing the port.
void Connection::stopPulse()
{
    if (m_pulseTimer)
        m_pulseTimer->stop();
    m_pulseStep = 0;
}
