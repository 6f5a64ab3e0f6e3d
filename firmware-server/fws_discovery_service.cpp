/*
 * Handles the discovery protocol: parsed frames from devices update or create device entries, and
 * configuration images move between this host and a device in blocks carried by discovery frames.
 * A transfer lives in the device's config state, created by initRegistryTransfer and destroyed by
 * endRegistryTransfer. While it runs, the device sits in the host's config transfer set, where
 * replies are matched by MAC. Each outgoing frame is kept in the state's packet buffer with its
 * length, so the retry timer can resend it unchanged.
 */
#include "fws_discovery_service.h"

#include "discovery_frame.h"
#include "fws_client_set.h"
#include "fws_service_host.h"
#include "fws_state_model.h"
#include "registry.h"
#include "visible-controls.h"

#include <QTimer>

#include <cstring>

namespace {

// Whether an image starts with a root section that lies inside its used
// bytes (the registry store would replace anything else by an empty root).
bool hasValidRoot(const FWSClientRegistry &registry)
{
    const unsigned used = registry.usedLength();
    if (used < 8)
        return false;
    // The image is copied into a zeroed full-size buffer so reg_open works on a scratch copy and
    // the caller's registry stays untouched. An image shorter than 8 bytes has no root.
    QByteArray copy(FWSClientRegistry::Size, '\0');
    std::memcpy(copy.data(), registry.buffer(), used);
    registry_handle *root = reg_open(copy.data(), FWSClientRegistry::Size);
    // Valid means the root opens, is not marked dirty and claims no more bytes than the image
    // uses.
    const bool valid = root && !reg_is_dirty(root) && reg_used_size(root) <= used;
    reg_close(root);
    return valid;
}

} // namespace

FWSDiscoveryService::FWSDiscoveryService(FWSServiceHost &owner)
    : host(owner)
{
    scanPause.setSingleShot(true);
    scanPause.setTimerType(Qt::PreciseTimer);
    // The timer itself is the connection's context, so the slot runs only while the timer exists.
    QObject::connect(&scanPause, &QTimer::timeout, &scanPause, [this] { sendScanFrame(); });
}

void FWSDiscoveryService::processDiscovery(IPv4, const unsigned char *d, unsigned len)
{
    DiscoveryCommand command;
    DiscoveryData data;
    FWSClientInfo info;
    if (!parseDiscoveryFrame(d, len, &command, &data, &info))
        return;
    // The sender's address plays no part: a device's address is what it
    // reports.
    switch (command) {
    case DiscoveryCommand::Info:
        // The MAC in the frame's data identifies the device, overriding the parsed info.
        info.mac = data.mac;
        updateClientInfo(info);
        break;
    case DiscoveryCommand::ConfigData:
        discoveryData(data);
        break;
    case DiscoveryCommand::ConfigAck:
        discoveryAck(data);
        break;
    case DiscoveryCommand::Denied:
        discoveryDenied(data);
        break;
    case DiscoveryCommand::Error:
        discoveryError(data);
        break;
    default:
        // Requests to devices, among them our own broadcasts coming back.
        break;
    }
}

void FWSDiscoveryService::sendDiscovery(const unsigned char *frame, unsigned length)
{
    host.broadcast(frame, length, "DISCOVER");
}

void FWSDiscoveryService::sendDiscovery(Mac mac, DiscoveryCommand command)
{
    unsigned char frame[DiscoveryPacket::MaxLength];
    DiscoveryPacket packet(mac, frame, command);
    sendDiscovery(frame, packet.finalize());
}

void FWSDiscoveryService::sendDiscovery(const FWSClientItem *cli, DiscoveryCommand command)
{
    if (cli)
        sendDiscovery(cli->info.mac, command);
}

void FWSDiscoveryService::scanClients()
{
    host.openScanWindow();
    // A new scan restarts the count at ScanFrames instead of adding to frames still left.
    scanFramesLeft = ScanFrames;
    // A pause still running is waited out: the new frames follow it.
    if (!scanPause.isActive())
        sendScanFrame();
}

void FWSDiscoveryService::sendScanFrame()
{
    if (scanFramesLeft <= 0)
        return;
    // Each pause runs from the frame before it, whichever scan sent that
    // one: a late frame or a new scan never brings two frames closer.
    if (lastScanFrame.isValid()) {
        const qint64 sinceNs = lastScanFrame.nsecsElapsed();
        const qint64 pauseNs = qint64(ScanPause) * 1000000;
        if (sinceNs < pauseNs) {
            // The remaining wait is rounded up to whole milliseconds. If ScanPause were 100 and
            // 40.2 ms had passed, the timer is set to 60 ms; a timer firing early lands here and
            // waits only the rest.
            scanPause.start(int((pauseNs - sinceNs + 999999) / 1000000));
            return;
        }
    }
    // A scan frame carries the null MAC and is broadcast.
    sendDiscovery(Mac(), DiscoveryCommand::Scan);
    lastScanFrame.start();
    if (--scanFramesLeft > 0)
        scanPause.start(ScanPause);
}

void FWSDiscoveryService::buzzClient(FWSClientItem *cli)
{
    sendDiscovery(cli, DiscoveryCommand::Buzz);
}

void FWSDiscoveryService::updateClientInfo(const FWSClientInfo &info)
{
    FWSStateModel &model = host.deviceModel();
    const bool scanning = host.isScanWindowOpen();
    // Every entry with this MAC gets the new info; only a real change is stored and logged.
    const QList<FWSClientItem *> entries = model.state()->findAll(info.mac);
    for (FWSClientItem *cli : entries) {
        if (scanning)
            model.itemBlink(cli);
        if (cli->info != info) {
            cli->info = info;
            notifyUpdate(cli);
        }
    }
    // An unknown MAC is added to the pool for other devices, if there is one and it holds fewer
    // than MaxOtherClients entries.
    if (!entries.isEmpty())
        return;
    FWSPoolItem *other = model.state()->alienPool();
    if (!other)
        return;
    if (other->clientCount() >= FWSServiceHost::MaxOtherClients) {
        // The full-pool warning is logged once per stretch of rejections; adding a device resets
        // it.
        if (!otherFullWarned)
            host.log(FWSServiceHost::toWarning(tr("%1 devices in \"Other\": further unknown devices are ignored.")
                                                   .arg(int(FWSServiceHost::MaxOtherClients))));
        otherFullWarned = true;
        return;
    }
    otherFullWarned = false;
    auto *cli = new FWSClientItem;
    cli->info = info;
    model.addClient(other, cli);
    if (scanning)
        model.itemBlink(cli);
    notifyUpdate(cli);
}

void FWSDiscoveryService::notifyUpdate(FWSClientItem *cli)
{
    if (!cli)
        return;
    host.deviceModel().itemChanged(cli, FWSStateModel::Persistent);
    host.log(cli->info.mac,
             QStringLiteral("[FWS] Discovered %1 at %2")
                 .arg(Tools::visibleControls(cli->info.prettyName()), cli->info.mac.toString()),
             true);
}

void FWSDiscoveryService::initRegistryTransfer(FWSClientItem *cli, FWSTFTPState::Direction direction)
{
    // A running transfer gives way without a word.
    cli->config.reset(new FWSTFTPState(cli, direction));
    host.attachTransfer(cli->config.get(), FWSServiceHost::Transfer::Config);
}

void FWSDiscoveryService::sendRegistryPacket(FWSClientItem *cli, DiscoveryPacket &frame)
{
    FWSTFTPState *state = cli->config.get();
    // The length is kept with the packet so resendDiscoveryBlock can send the same bytes again.
    // The retry timer starts before the send.
    state->packetLength = frame.finalize();
    state->startRetryTimer();
    sendDiscovery(state->packet, state->packetLength);
}

void FWSDiscoveryService::loadClientRegistry(FWSClientItem *cli)
{
    if (!cli)
        return;
    // Joining the transfer set first lets replies from this MAC find the device.
    host.configTransferSet().insert(cli);
    const Mac mac = cli->info.mac;
    host.log(mac, QStringLiteral("[FWS] Download config from %1").arg(mac.toString()), true);
    initRegistryTransfer(cli, FWSTFTPState::FromClient);
    // A load starts with one ConfigLoad request; the device's data frames then arrive in
    // discoveryData.
    DiscoveryPacket frame(mac, cli->config->packet, DiscoveryCommand::ConfigLoad, FWSTFTPState::PacketSize);
    sendRegistryPacket(cli, frame);
    updateRegistryPercent(cli);
}

void FWSDiscoveryService::saveClientRegistry(FWSClientItem *cli, const FWSClientRegistry &registry)
{
    if (!cli)
        return;
    host.configTransferSet().insert(cli);
    cli->registry = registry;
    const Mac mac = cli->info.mac;
    host.log(mac, QStringLiteral("[FWS] Upload %1 config bytes to %2").arg(registry.usedLength()).arg(mac.toString()),
             true);
    initRegistryTransfer(cli, FWSTFTPState::ToClient);
    // All 4096 bytes go out; past the used length they are zeros, never what
    // an earlier image left in the buffer.
    FWSTFTPState *state = cli->config.get();
    state->registryData = QByteArray(FWSClientRegistry::Size, '\0');
    std::memcpy(state->registryData.data(), registry.buffer(),
                qMin<unsigned>(registry.usedLength(), FWSClientRegistry::Size));
    // The save opens with ConfigSave and the total size. Each ConfigAck from the device names the
    // offset it wants next, and discoveryAck answers with the block from there.
    DiscoveryPacket frame(mac, state->packet, DiscoveryCommand::ConfigSave, FWSTFTPState::PacketSize);
    frame.append32(DiscoveryTag::TotalSize, FWSClientRegistry::Size);
    sendRegistryPacket(cli, frame);
    updateRegistryPercent(cli);
}

void FWSDiscoveryService::discoveryData(const DiscoveryData &d)
{
    // A frame without data, or with a total size of 0 or above MaxDownload, is ignored.
    if (d.totalSize == 0 || d.totalSize > MaxDownload || !d.data || d.dataLength == 0)
        return;
    FWSClientItem *cli = host.configTransferSet().find(d.mac);
    FWSTFTPState *state = cli ? cli->config.get() : nullptr;
    if (!state || state->direction != FWSTFTPState::FromClient)
        return;
    // The buffer is sized by the first accepted frame's total size; later frames are bounded by
    // that buffer, not by their own total.
    if (state->registryData.isEmpty())
        state->registryData = QByteArray(int(d.totalSize), '\0');
    // In 64 bits, the offset taken as unsigned: a missing one (-1) fails.
    const quint64 size = quint64(state->registryData.size());
    const quint64 offset = quint32(d.offset);
    // With a 4096-byte buffer, offset 4000 with 100 bytes fails because 4100 exceeds it. A missing
    // offset of -1 becomes 4294967295 and fails too.
    if (offset > size || d.dataLength > size || offset + d.dataLength > size)
        return;
    state->stopRetryTimer();
    std::memcpy(state->registryData.data() + offset, d.data, d.dataLength);
    // The ack names the offset just past this block, which also becomes the stored position.
    const quint32 next = quint32(offset + d.dataLength);
    DiscoveryPacket ack(d.mac, state->packet, DiscoveryCommand::ConfigAck, FWSTFTPState::PacketSize);
    ack.append32(DiscoveryTag::Offset, next);
    sendRegistryPacket(cli, ack);
    state->position = next;
    updateRegistryPercent(cli);
    // Completion is decided by a block whose end reaches the buffer's end, not by a count of bytes
    // received.
    if (next < size)
        return;

    // An image without a valid root is still stored and completed by initConfig; only the warning
    // marks it.
    cli->registry = state->registryData;
    if (!hasValidRoot(cli->registry))
        host.log(d.mac,
                 FWSServiceHost::toWarning(
                     tr("The configuration of %1 has no valid root: it is completed with defaults only.")
                         .arg(d.mac.toString())),
                 true);
    cli->registry.initConfig();
    endRegistryTransfer(cli);
}

void FWSDiscoveryService::discoveryAck(const DiscoveryData &d)
{
    // A negative (missing) offset is ignored without stopping the retry timer.
    if (d.offset < 0)
        return;
    FWSClientItem *cli = host.configTransferSet().find(d.mac);
    FWSTFTPState *state = cli ? cli->config.get() : nullptr;
    if (!state || state->direction != FWSTFTPState::ToClient)
        return;
    state->stopRetryTimer();
    const unsigned size = unsigned(state->registryData.size());
    const unsigned offset = unsigned(d.offset);
    // An ack at or past the end of the image ends the save as successful.
    if (offset >= size) {
        endRegistryTransfer(cli);
        return;
    }
    // With 4096 bytes and an ack at 4000, the block carries 96 bytes, or UploadBlock if that is
    // smaller.
    const unsigned count = qMin(size - offset, UploadBlock);
    DiscoveryPacket frame(d.mac, state->packet, DiscoveryCommand::ConfigData, FWSTFTPState::PacketSize);
    frame.append32(DiscoveryTag::TotalSize, size);
    frame.append32(DiscoveryTag::Offset, offset);
    frame.appendData(DiscoveryTag::Data, state->registryData.constData() + offset, count);
    sendRegistryPacket(cli, frame);
    state->position = offset + count;
    updateRegistryPercent(cli);
}

void FWSDiscoveryService::discoveryDenied(const DiscoveryData &d)
{
    if (FWSClientItem *cli = host.configTransferSet().find(d.mac))
        failRegistryTransfer(cli, tr("Config transfer denied by %1").arg(cli->info.mac.toString()));
}

void FWSDiscoveryService::discoveryError(const DiscoveryData &d)
{
    if (FWSClientItem *cli = host.configTransferSet().find(d.mac))
        failRegistryTransfer(cli, tr("Config transfer error at %1").arg(cli->info.mac.toString()));
}

void FWSDiscoveryService::abortClientRegistryTransfer(Mac mac)
{
    if (FWSClientItem *cli = host.configTransferSet().find(mac))
        failRegistryTransfer(cli, tr("Config data transfer aborted for %1").arg(mac.toString()));
}

void FWSDiscoveryService::resendDiscoveryBlock(FWSClientItem *cli)
{
    FWSTFTPState *state = cli ? cli->config.get() : nullptr;
    // packetLength 0 means no packet was built yet, so there is nothing to repeat.
    if (!state || state->packetLength == 0)
        return;
    state->startRetryTimer();
    sendDiscovery(state->packet, state->packetLength);
}

void FWSDiscoveryService::failDiscovery(FWSClientItem *cli)
{
    if (cli)
        failRegistryTransfer(cli, tr("Config transfer timeout on %1").arg(cli->info.mac.toString()));
}

void FWSDiscoveryService::failRegistryTransfer(FWSClientItem *cli, const QString &error)
{
    const Mac mac = cli->info.mac;
    // The error is logged only when a transfer was actually ended, so a second failure for the
    // same device stays silent.
    if (endRegistryTransfer(cli, error))
        host.log(mac, FWSServiceHost::toError(error), true);
}

bool FWSDiscoveryService::endRegistryTransfer(FWSClientItem *cli, const QString &error)
{
    // The device leaves the transfer set even when it has no transfer state.
    host.configTransferSet().remove(cli);
    if (!cli->config)
        return false;
    cli->config->close();
    // Progress is reported once more while the state still exists.
    updateRegistryPercent(cli);
    // The direction is read before reset() destroys the state; it picks which host notification
    // follows.
    const FWSTFTPState::Direction direction = cli->config->direction;
    cli->config.reset();
    const Mac mac = cli->info.mac;
    if (direction == FWSTFTPState::ToClient) {
        if (!error.isEmpty()) {
            host.registrySaveFailed(cli, error);
        } else {
            host.log(mac, QLatin1String("[FWS] ") + tr("Configuration saved to %1").arg(mac.toString()), true);
            host.registrySaved(cli);
        }
    } else {
        if (!error.isEmpty()) {
            host.registryLoadFailed(cli, error);
        } else {
            host.log(mac, QLatin1String("[FWS] ") + tr("Configuration loaded from %1").arg(mac.toString()), true);
            host.registryLoaded(cli);
        }
    }
    return true;
}

void FWSDiscoveryService::updateRegistryPercent(FWSClientItem *cli)
{
    FWSTFTPState *state = cli ? cli->config.get() : nullptr;
    if (!state)
        return;
    const quint32 size = quint32(state->registryData.size());
    // The percent is lowered by one: 2048 of 4096 gives 49 and 4096 of 4096 gives 99. Position 0
    // wraps to -1, and an empty buffer also gives -1.
    const int value = size > 0 ? int(quint32(quint64(state->position) * 100 / size) - 1) : -1;
    // The host hears of progress only when the value changes.
    if (value != state->progress) {
        state->progress = value;
        host.registryProgress(cli, value);
    }
}
