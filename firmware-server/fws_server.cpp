#include "fws_server.h"

#include "discovery_packet.h"
#include "fws_state_model.h"

#include <QRandomGenerator>

// --------------------------------------------------------------------------
// FWSTFTPState

FWSTFTPState::FWSTFTPState(FWSClientItem *cli, Direction dir, QObject *parent)
    : QObject(parent)
    , direction(dir)
    , device(cli)
{
    retryTimer.setSingleShot(true);
    failTimer.setSingleShot(true);
    failTimer.setInterval(DefaultFailTimeout);
    connect(&retryTimer, &QTimer::timeout, this, &FWSTFTPState::onRetryTimeout);
    connect(&failTimer, &QTimer::timeout, this, &FWSTFTPState::onFailTimeout);
}

void FWSTFTPState::setFailTimeout(unsigned ms)
{
    failTimer.setInterval(int(qMin<unsigned>(ms, 0x7FFFFFFF)));
}

void FWSTFTPState::startRetryTimer()
{
    const int start = qMax(failTimer.interval() / 60, 100);
    if (start > retryInterval)
        retryInterval = start;
    else
        retryInterval += retryInterval * 33 / 100;
    if (retryInterval > 5000)
        retryInterval = 5000;
    const int r = int(QRandomGenerator::global()->generate() & 0x7FFFFFFF);
    int wait = r % 512 + retryInterval - 256;
    if (wait <= 99)
        wait = r % 32 + 80;
    retryTimer.start(wait);
    if (!failTimer.isActive())
        failTimer.start();
}

void FWSTFTPState::stopRetryTimer()
{
    retryInterval = 0;
    retryTimer.stop();
    failTimer.stop();
}

void FWSTFTPState::close()
{
    position = 0;
    fileData.clear();
    registryData.clear();
}

void FWSTFTPState::onRetryTimeout()
{
    emit retry(device);
}

void FWSTFTPState::onFailTimeout()
{
    emit fail(device);
}

// --------------------------------------------------------------------------
// FWSServer

FWSServer::FWSServer(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<FWSClientInfo>("FWSClientInfo");
    qRegisterMetaType<FWSClientRegistry>("FWSClientRegistry");
    qRegisterMetaType<IPv4>("IPv4");
    qRegisterMetaType<Mac>("Mac");
    stateModel = new FWSStateModel(this);
    scanWindow = new QTimer(this);
    scanWindow->setSingleShot(true);
}

FWSServer::~FWSServer()
{
    // The devices go before the transfer sets that watch them.
    delete stateModel;
    stateModel = nullptr;
}

QString FWSServer::toWarning(const QString &text)
{
    return QLatin1String("[FWS] \x1b[33m") + text + QLatin1String("\x1b[0m");
}

QString FWSServer::toError(const QString &text)
{
    return QLatin1String("[FWS] \x1b[31m") + text + QLatin1String("\x1b[0m");
}

bool FWSServer::broadcast(const void *, unsigned, const char *)
{
    return false; // nothing is sent while the server is stopped
}

void FWSServer::resetClient(FWSClientItem *cli)
{
    if (!cli)
        return;
    if (cli->resets.isEmpty()) {
        ResetSpec own;
        own.mode = ResetSpec::MAC;
        own.location = cli->info.mac.toString();
        sendReset(own);
        return;
    }
    // A reset may block for a while; work on a copy of the list.
    const QList<ResetSpec> entries = cli->resets;
    for (const ResetSpec &spec : entries)
        sendReset(spec);
}

void FWSServer::sendReset(const ResetSpec &spec)
{
    Mac mac;
    if (spec.mode == ResetSpec::MAC && mac.fromString(spec.location)) {
        emit message(mac, QLatin1String("[FWS] Reset ") + spec.dump(), false);
        unsigned char frame[DiscoveryPacket::ResetLength];
        const unsigned length = DiscoveryPacket::resetFrame(mac, frame);
        if (socket)
            broadcast(frame, length, "DISCOVER");
        return;
    }
    emit message(QLatin1String("[FWS] Reset ") + spec.dump());
    if (!spec.resetTarget())
        emit message(toWarning(spec.error));
}

void FWSServer::clientEnableChanged(FWSClientItem *cli)
{
    if (!cli)
        return;
    const FWSPoolItem *pool = cli->pool();
    if (cli->enabled && pool && pool->isEnabled())
        return;
    endTFTP(cli);
    if (cli->dhcp != FWSClientItem::Undefined) {
        cli->dhcp = FWSClientItem::Undefined;
        stateModel->itemChanged(cli, FWSStateModel::DisplayOnly);
    }
}

void FWSServer::poolEnableChanged(FWSPoolItem *pool)
{
    if (!pool)
        return;
    const QList<FWSClientItem *> devices = pool->clients();
    for (FWSClientItem *cli : devices)
        clientEnableChanged(cli);
}

void FWSServer::endTFTP(FWSClientItem *cli)
{
    if (!cli || !cli->tftp)
        return;
    tftpTransfers.remove(cli);
    FWSTFTPState *state = cli->tftp;
    state->close();
    cli->tftp = nullptr;
    stateModel->itemChanged(cli, FWSStateModel::DisplayOnly);
    delete state;
}
