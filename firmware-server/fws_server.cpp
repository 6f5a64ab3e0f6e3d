/*
 * Runs the firmware server. The constructor builds the four services over this object, which
 * serves as their host. start() binds the UDP socket and sends each datagram through dispatch(),
 * which picks the service by the datagram's content. The services call back through the host
 * methods to send (through the socket, or through the test hook), to attach transfer timers, to
 * open the scan window and to log, and those calls become the server's signals. Resets go to the
 * runner, which either hands a MAC entry back to sendOwnReset() or runs the entry on a worker
 * thread. stop() deletes the socket, and from then on every send returns false.
 */
#include "fws_server.h"

#include "dhcp_message.h"
#include "discovery_packet.h"
#include "fws_address_service.h"
#include "fws_boot_file_lookup.h"
#include "fws_discovery_service.h"
#include "fws_reset_runner.h"
#include "fws_state_model.h"
#include "fws_syslog_receiver.h"
#include "fws_tftp_service.h"
#include "tftp_packet.h"
#include "udp-socket.h"

#include <cstring>

// --------------------------------------------------------------------------
// The object, start and stop, dispatch

FWSServer::FWSServer(QObject *parent)
    : QObject(parent)
    , addressService(new FWSAddressService(*this))
    , tftpService(new FWSTFTPService(*this))
    , discoveryService(new FWSDiscoveryService(*this))
    , syslogReceiver(new FWSSyslogReceiver(*this))
{
    // Registers these types by name with Qt's meta-type system, which queued signal connections
    // carrying them depend on.
    qRegisterMetaType<FWSClientInfo>("FWSClientInfo");
    qRegisterMetaType<FWSClientRegistry>("FWSClientRegistry");
    qRegisterMetaType<IPv4>("IPv4");
    qRegisterMetaType<Mac>("Mac");
    stateModel = new FWSStateModel(this);
    scanWindow = new QTimer(this);
    scanWindow->setSingleShot(true);
    // The lambda captures this. The destructor deletes the runner before the socket and the model,
    // so the runner goes before anything sendOwnReset() touches.
    resetRunner = new FWSResetRunner([this](const ResetSpec &spec) { return sendOwnReset(spec); }, this);
    connect(resetRunner, &FWSResetRunner::message, this, qOverload<QString>(&FWSServer::message));
}

FWSServer::~FWSServer()
{
    // Resets still running are given a moment, then left behind.
    delete resetRunner;
    resetRunner = nullptr;
    // The socket goes after the runner, whose local callback sends through it. The services, held
    // in unique_ptr members, are destroyed only after this body has run.
    delete socket;
    socket = nullptr;
    // The devices go before the transfer sets that watch them.
    delete stateModel;
    stateModel = nullptr;
}

void FWSServer::setLocalAddresses(const QList<QNetworkAddressEntry> &entries)
{
    // Kept so that a socket created later by start() gets the same list.
    fixedLocal = entries;
    useFixedLocal = true;
    if (socket)
        socket->setFixedLocalAddresses(entries);
}

void FWSServer::setFailTimeouts(unsigned tftpMs, unsigned configMs)
{
    tftpFailMs = tftpMs;
    configFailMs = configMs;
}

void FWSServer::start()
{
    // Calling start() again while running does nothing. When the configuration is disabled, no
    // socket is created and only a warning is emitted.
    if (socket)
        return;
    if (!stateModel->state()->config.enabled) {
        emit message(toWarning(tr("Firmware Server is disabled.")));
        return;
    }
    socket = new UDPSocket(this);
    if (useFixedLocal)
        socket->setFixedLocalAddresses(fixedLocal);
    // A direct connection runs onReceived() inside the socket's emit rather than later from the
    // event loop.
    connect(socket, &UDPSocket::received, this, &FWSServer::onReceived, Qt::DirectConnection);
    connect(socket, &UDPSocket::error, this, &FWSServer::fwdError);
    connect(socket, &UDPSocket::warning, this, &FWSServer::fwdWarning);
    connect(socket, &UDPSocket::message, this, qOverload<QString>(&FWSServer::message));
    if (socket->bind(Port)) {
        emit message(QLatin1String("[FWS] ") + tr("Firmware Server started on Any:%1.").arg(int(Port)));
    } else {
        // After a failed bind the socket is deleted, so isRunning() stays false and a later
        // start() tries again from scratch.
        delete socket;
        socket = nullptr;
        emit message(toError(tr("Firmware Server failed to start.")));
    }
}

void FWSServer::stop()
{
    if (!socket)
        return;
    delete socket;
    socket = nullptr;
    emit message(QLatin1String("[FWS] ") + tr("Firmware Server stopped"));
}

void FWSServer::setConfig(const FWSConfig &config)
{
    // Stopping and starting again makes the new enabled flag take effect: a disabled configuration
    // leaves the server stopped, with a warning.
    stop();
    stateModel->setConfig(config);
    start();
}

void FWSServer::fwdWarning(const QString &str)
{
    emit message(toWarning(str));
}

void FWSServer::fwdError(const QString &str)
{
    emit message(toError(str));
}

void FWSServer::onReceived(const QHostAddress &peer, int peer_port, const void *data, size_t len)
{
    // The length is clamped to UDPSocket::MaxDatagram and then narrowed to unsigned, so dispatch()
    // never sees more bytes than that bound.
    dispatch(fromHostAddress(peer), peer_port, static_cast<const unsigned char *>(data),
             unsigned(qMin<size_t>(len, UDPSocket::MaxDatagram)));
}

void FWSServer::dispatch(IPv4 sender, int senderPort, const unsigned char *d, unsigned len)
{
    if (!d)
        return;
    // Only the syslog lines may come from another port than the devices'.
    const bool fromDevicePort = senderPort == Port;
    // The order of the tests decides which service gets a datagram: DHCP, then TFTP, then
    // DISCOVER, then syslog. A datagram that matches a device protocol but comes from another port
    // is dropped rather than tried as syslog. For example, a DHCP request from port 1234 returns
    // here unprocessed.
    if (DHCP::isRequest(d, len)) {
        if (fromDevicePort) {
            traceRx(sender, len, "DHCP");
            addressService->processDHCP(sender, d, len);
        }
        return;
    }
    if (TFTP::isPacket(d, len)) {
        if (fromDevicePort)
            tftpService->processTFTP(sender, d, len);
        return;
    }
    // A DISCOVER datagram must carry at least one byte past DiscoveryPacket::HeaderLength.
    if (len >= DiscoveryPacket::HeaderLength + 1 && std::memcmp(d, "DISCOVER", 8) == 0) {
        if (fromDevicePort) {
            traceRx(sender, len, "DISCOVER");
            discoveryService->processDiscovery(sender, d, len);
        }
        return;
    }
    // Syslog is accepted from any port, the devices' port included; a syslog line begins with '<'
    // and its priority.
    if (len >= FWSSyslogReceiver::MinimumLength && d[0] == '<')
        syslogReceiver->processSyslog(sender, d, len);
}

void FWSServer::traceRx(IPv4 sender, unsigned len, const char *label)
{
    emit message(sender,
                 QStringLiteral("[FWS] %1 bytes received from %2 (%3)").arg(len).arg(sender.toString(),
                                                                                 QLatin1String(label)),
                 true);
}

bool FWSServer::broadcast(const void *data, unsigned length, const char *label)
{
    // A send needs a running server even when a test hook is set.
    if (!socket)
        return false; // nothing is sent while the server is stopped
    if (sendHook) {
        // With a hook, the datagram is handed to it and reported as sent; the socket is not
        // touched.
        sendHook(Datagram{true, FWSAddressEntry(), QByteArray(static_cast<const char *>(data), int(length)),
                          QString::fromLatin1(label)});
        return true;
    }
    return socket->broadcast(data, length, label);
}

bool FWSServer::sendTo(const FWSAddressEntry &peer, const void *head, unsigned headLength, const void *body,
                       unsigned bodyLength, const char *label)
{
    if (!socket)
        return false;
    if (sendHook) {
        // Head and body are joined into one datagram for the hook. The body is appended only when
        // bodyLength is non-zero, so a null body is never read.
        QByteArray data(static_cast<const char *>(head), int(headLength));
        if (bodyLength)
            data.append(static_cast<const char *>(body), int(bodyLength));
        sendHook(Datagram{false, peer, data, QString::fromLatin1(label)});
        return true;
    }
    return socket->sendTo(peer, head, headLength, body, bodyLength, label);
}

void FWSServer::expectReply()
{
    if (socket)
        socket->expectReply();
}

void FWSServer::updateLocalAddresses()
{
    if (socket)
        socket->updateLocalAddresses();
}

IPv4 FWSServer::findInterfaceAddress(const FWSAddressEntry &entry)
{
    // A stopped server answers with a null address.
    return socket ? fromHostAddress(socket->findInterfaceAddress(entry)) : IPv4();
}

// --------------------------------------------------------------------------
// The services' transfers and scan window

void FWSServer::attachTransfer(FWSTFTPState *state, Transfer kind)
{
    // Boot transfers take tftpFailMs and route to the TFTP service; configuration transfers take
    // configFailMs and route to the discovery service. setFailTimeouts() therefore affects only
    // transfers attached after it.
    if (kind == Transfer::Boot) {
        state->setFailTimeout(tftpFailMs);
        connect(state, &FWSTFTPState::retry, this, &FWSServer::resendTFTPBlock);
        connect(state, &FWSTFTPState::fail, this, &FWSServer::failTFTP);
    } else {
        state->setFailTimeout(configFailMs);
        connect(state, &FWSTFTPState::retry, this, &FWSServer::resendDiscoveryBlock);
        connect(state, &FWSTFTPState::fail, this, &FWSServer::failDiscovery);
    }
}

void FWSServer::endTFTPTransfer(FWSClientItem *cli)
{
    tftpService->endTFTP(cli);
}

void FWSServer::openScanWindow()
{
    // Starting the single-shot timer again restarts it, so a second scan keeps the window open for
    // ScanWindow ms from that second call.
    scanWindow->start(ScanWindow);
}

bool FWSServer::isScanWindowOpen() const
{
    return scanWindow->isActive();
}

// --------------------------------------------------------------------------
// The services' operations

QString FWSServer::getBootFile(FWSClientItem *cli)
{
    // A lookup object is built over this host for each call; nothing is cached between calls.
    return FWSBootFileLookup(*this).bootFile(cli);
}

void FWSServer::resendTFTPBlock(FWSClientItem *cli)
{
    tftpService->resendTFTPBlock(cli);
}

void FWSServer::failTFTP(FWSClientItem *cli)
{
    tftpService->failTFTP(cli);
}

void FWSServer::scanClients()
{
    discoveryService->scanClients();
}

void FWSServer::buzzClient(FWSClientItem *cli)
{
    discoveryService->buzzClient(cli);
}

void FWSServer::loadClientRegistry(FWSClientItem *cli)
{
    discoveryService->loadClientRegistry(cli);
}

void FWSServer::saveClientRegistry(FWSClientItem *cli, const FWSClientRegistry &registry)
{
    discoveryService->saveClientRegistry(cli, registry);
}

void FWSServer::abortClientRegistryTransfer(Mac mac)
{
    discoveryService->abortClientRegistryTransfer(mac);
}

void FWSServer::resendDiscoveryBlock(FWSClientItem *cli)
{
    discoveryService->resendDiscoveryBlock(cli);
}

void FWSServer::failDiscovery(FWSClientItem *cli)
{
    discoveryService->failDiscovery(cli);
}

// --------------------------------------------------------------------------
// Resets and enable switches

void FWSServer::resetClient(FWSClientItem *cli)
{
    if (!cli)
        return;
    // A device with no reset entries gets one MAC entry naming its own MAC, which sendOwnReset()
    // carries out through the server's socket.
    QList<ResetSpec> entries = cli->resets;
    if (entries.isEmpty()) {
        ResetSpec own;
        own.mode = ResetSpec::MAC;
        own.location = cli->info.mac.toString();
        entries << own;
    }
    // The runner gets copies: a serial pulse or a TCP connect runs on a
    // worker thread, which must not see the device.
    resetRunner->run(cli, entries);
}

bool FWSServer::sendOwnReset(const ResetSpec &spec)
{
    Mac mac;
    // Any entry other than MAC, or a location that does not parse as a MAC, returns false so that
    // the runner hands it to a worker.
    if (spec.mode != ResetSpec::MAC || !mac.fromString(spec.location))
        return false;
    emit message(mac, QLatin1String("[FWS] Reset ") + spec.dump(), false);
    unsigned char frame[DiscoveryPacket::ResetLength];
    // resetFrame() fills the local buffer, and its return value is passed on as the frame's
    // length.
    discoveryService->sendDiscovery(frame, DiscoveryPacket::resetFrame(mac, frame));
    return true;
}

void FWSServer::clientEnableChanged(FWSClientItem *cli)
{
    if (!cli)
        return;
    const FWSPoolItem *pool = cli->pool();
    // Nothing happens while both the device and its pool are enabled. A device without a pool
    // counts as disabled.
    if (cli->enabled && pool && pool->isEnabled())
        return;
    // A disabled device loses its running boot transfer and its DHCP state. The model is told only
    // when that state actually changes.
    tftpService->endTFTP(cli);
    if (cli->dhcp != FWSClientItem::Undefined) {
        cli->dhcp = FWSClientItem::Undefined;
        stateModel->itemChanged(cli, FWSStateModel::DisplayOnly);
    }
}

void FWSServer::poolEnableChanged(FWSPoolItem *pool)
{
    if (!pool)
        return;
    // Iterates over a copy of the pool's device list.
    const QList<FWSClientItem *> devices = pool->clients();
    for (FWSClientItem *cli : devices)
        clientEnableChanged(cli);
}
