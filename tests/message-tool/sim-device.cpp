/*
 * SimDevice plays the device end of a link in tests, reached over a localhost TCP socket
 * (listening or connecting out) or a pseudo-terminal. Every byte it receives lands in m_wire; with
 * BiS framing the bytes also go through a Station, whose unpacked payloads reach deliver. send
 * splits bytes into timed pieces and, by framing, writes them raw, queues them as slave answers,
 * sends them as master packets or builds bus frames. setFraming creates the station that the BiS
 * cases of send use. The wait helpers spin the event loop with QTest::qWait until a count is met
 * or the deadline passes.
 */
#include "sim-device.h"

#include "bis-fixture.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

// The device's BiS engine: frames what the device sends and unpacks what
// it receives.
class SimDevice::Station : public BiSProtocol
{
public:
    explicit Station(SimDevice *device) : m_device(device) { setFrameType(34); }

protected:
    // Each payload the engine unpacks from received bytes goes to deliver, which in slave mode
    // also answers it.
    void dataReceived(quint32, quint32, const void *data, quint32 length) override
    {
        m_device->deliver(QByteArray(static_cast<const char *>(data), int(length)));
    }
    // Framed bytes leave through writeRaw, so they take the pty when one is open and the socket
    // otherwise.
    bool transmitFrame(const void *data, quint32 length) override
    {
        return m_device->writeRaw(QByteArray(static_cast<const char *>(data), int(length)));
    }
    void trace(const char *, ...) const override {}

private:
    SimDevice *m_device;
};

SimDevice::SimDevice(QObject *parent)
    : QObject(parent)
{
}

// The notifier goes before the descriptor it watches is closed; abort drops the socket without
// flushing.
SimDevice::~SimDevice()
{
    delete m_ptyNotifier;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_socket)
        m_socket->abort();
}

// ---- transports

bool SimDevice::listen()
{
    m_server = new QTcpServer(this);
    // A newer connection replaces the current one: the old socket is aborted and the new one
    // adopted, so only the latest peer is read and written.
    QObject::connect(m_server, &QTcpServer::newConnection, this, [this]() {
        while (QTcpSocket *s = m_server->nextPendingConnection()) {
            if (m_socket)
                m_socket->abort();
            adopt(s);
        }
    });
    // Port 0 lets the system pick a free port, which port() then reports.
    return m_server->listen(QHostAddress::LocalHost, 0);
}

quint16 SimDevice::port() const
{
    return m_server ? m_server->serverPort() : 0;
}

bool SimDevice::connectTo(quint16 port)
{
    auto *s = new QTcpSocket(this);
    // Adopted before connecting, so readyRead is wired before any byte can arrive.
    adopt(s);
    s->connectToHost(QHostAddress::LocalHost, port);
    return waitForPeer();
}

void SimDevice::adopt(QTcpSocket *socket)
{
    m_socket = socket;
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    QObject::connect(socket, &QTcpSocket::readyRead, this, &SimDevice::readSocket);
}

bool SimDevice::openPty()
{
    char path[128] = {};
    if (::openpty(&m_master, &m_slave, path, nullptr, nullptr) != 0) {
        // Both descriptors go back to -1 so that isConnected, writeRaw and the destructor treat
        // the pty as absent.
        m_master = m_slave = -1;
        return false;
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    // For example "/dev/pts/3" becomes "pts/3".
    m_ptyName = QString::fromLocal8Bit(path).mid(5);   // without "/dev/"
    m_ptyNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read);
    QObject::connect(m_ptyNotifier, &QSocketNotifier::activated, this, &SimDevice::readPty);
    return true;
}

QString SimDevice::portName() const
{
    return m_ptyName;
}

bool SimDevice::isConnected() const
{
    // An open pty counts as connected whether or not anything has opened its other end.
    if (m_master >= 0)
        return true;
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

bool SimDevice::waitForPeer(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!isConnected() && !deadline.hasExpired())
        QTest::qWait(10);
    return isConnected();
}

void SimDevice::closePeer()
{
    if (m_socket)
        m_socket->disconnectFromHost();
}

// ---- framing

void SimDevice::setFraming(Framing framing, quint32 ownAddress, quint32 peerAddress)
{
    m_framing = framing;
    // The old station is dropped first, so after switching to Plain none is left and onBytes no
    // longer unpacks.
    m_station.reset();
    if (framing == Plain)
        return;
    m_station.reset(new Station(this));
    m_station->setMode(framing == BisSlave ? BiSProtocol::Slave : BiSProtocol::Master);
    m_station->setOwnAddress(ownAddress);
    m_peerAddress = peerAddress;
}

// ---- sending

bool SimDevice::writeRaw(const QByteArray &bytes)
{
    // The pty is used in preference to the socket when both exist.
    if (m_master >= 0) {
        qint64 done = 0;
        QDeadlineTimer deadline(5000);
        // Partial writes resume at done; on EAGAIN or EINTR it waits 5 ms. Unless all bytes are
        // written within 5000 ms, the result is false.
        while (done < bytes.size() && !deadline.hasExpired()) {
            const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                QTest::qWait(5);   // the line is full: let the reader run
            }
        }
        return done == bytes.size();
    }
    if (!m_socket)
        return false;
    if (m_socket->write(bytes) != bytes.size())
        return false;
    m_socket->flush();
    return true;
}

bool SimDevice::send(const QByteArray &bytes, const QList<int> &pieces, int gapMs)
{
    QList<QByteArray> parts;
    int at = 0;
    for (const int n : pieces) {
        parts << bytes.mid(at, n);
        at += n;
    }
    // With bytes of 10 and pieces {3, 4}, parts are bytes 0-2, 3-6 and the leftover 7-9. With no
    // pieces the whole buffer is one part, even when empty, so it still passes through the framing
    // once.
    if (at < bytes.size() || parts.isEmpty())
        parts << bytes.mid(at);
    for (int i = 0; i < parts.size(); ++i) {
        // The gap falls between parts only, never before the first.
        if (i > 0)
            QTest::qWait(gapMs);
        const QByteArray &part = parts.at(i);
        bool ok;
        switch (m_framing) {
        case Plain:
            ok = writeRaw(part);
            break;
        case BisSlave:
            // Nothing is written now: each queued part goes out as the answer to a later query
            // that deliver receives.
            m_answers << part;
            ok = true;
            break;
        case BisMaster: {
            // A query waits for no answer here: the next one may follow.
            m_station->dropPending();
            const BiSProtocol::Packet packet = { m_peerAddress, 34, part.constData(), quint32(part.size()) };
            ok = m_station->send(packet);
            break;
        }
        case BisBus:
            ok = sendBusFrame(true, m_station->ownAddress(), m_peerAddress, part);
            break;
        }
        if (!ok)
            return false;
    }
    return true;
}

bool SimDevice::sendBusFrame(bool query, quint32 source, quint32 destination, const QByteArray &payload)
{
    // One-byte addresses, frame type 34, a new sequence number per query.
    if (query)
        ++m_busSequence;
    // Only the low byte of the sequence goes out, so it wraps to 0 after 255.
    return writeRaw(BiSFixture::referenceFrame(query ? 0x91 : 0x92, 34, m_busSequence & 0xFFu, 1, destination,
                                               source, payload));
}

// ---- receiving

void SimDevice::readSocket()
{
    if (m_socket)
        onBytes(m_socket->readAll());
}

void SimDevice::readPty()
{
    char buffer[4096];
    for (;;) {
        // The master is non-blocking, so the loop ends once read returns nothing more, draining
        // everything pending per notification.
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        if (n <= 0)
            return;
        onBytes(QByteArray(buffer, int(n)));
    }
}

void SimDevice::onBytes(const QByteArray &bytes)
{
    m_wire += bytes;
    // In bus mode bytes are only recorded, not unpacked.
    if (m_station && m_framing != BisBus)
        m_station->receive(bytes.constData(), unsigned(bytes.size()));
}

void SimDevice::deliver(const QByteArray &payload)
{
    m_payloads << payload;
    if (m_framing == BisSlave) {
        // A query with no queued answer is answered with an empty payload.
        const QByteArray answer = m_answers.isEmpty() ? QByteArray() : m_answers.takeFirst();
        const BiSProtocol::Packet packet = { 0, 34, answer.constData(), quint32(answer.size()) };
        m_station->send(packet);
    }
}

QByteArray SimDevice::received() const
{
    // Other framings return the joined payloads, so waitForBytes then counts payload bytes, not
    // frame bytes.
    if (m_framing == Plain)
        return m_wire;
    QByteArray all;
    for (const QByteArray &p : m_payloads)
        all += p;
    return all;
}

bool SimDevice::waitForBytes(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (received().size() < count && !deadline.hasExpired())
        QTest::qWait(10);
    return received().size() >= count;
}

bool SimDevice::waitForPayloads(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_payloads.size() < count && !deadline.hasExpired())
        QTest::qWait(10);
    return m_payloads.size() >= count;
}

bool SimDevice::staysQuiet(int ms)
{
    // The raw wire is compared, so in any framing every incoming byte breaks the quiet.
    const int before = m_wire.size();
    QTest::qWait(ms);
    return m_wire.size() == before;
}

void SimDevice::clearReceived()
{
    m_wire.clear();
    m_payloads.clear();
}
