#include "fws_tftp_service.h"

#include "fws_boot_image.h"
#include "fws_client_set.h"
#include "fws_service_host.h"
#include "fws_state_model.h"
#include "fws_tftp_state.h"
#include "sizeprint.h"
#include "tftp_packet.h"
#include "udp-socket.h"
#include "visible-controls.h"

#include <QFileInfo>
#include <QtEndian>

#include <cstring>

using TFTP::ErrorCode;
using TFTP::Opcode;

namespace {

// A name the server would ever serve: printable, no folder separator or
// drive, not too long.
bool isPlainName(const QString &name)
{
    if (name.size() > 1024)
        return false;
    for (const QChar c : name)
        if (!c.isPrint() || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            return false;
    return true;
}

} // namespace

FWSTFTPService::FWSTFTPService(FWSServiceHost &owner)
    : host(owner)
    , bootFiles(owner)
{
}

void FWSTFTPService::processTFTP(IPv4 sender, const unsigned char *data, unsigned len)
{
    if (len < 2)
        return;
    if (data[1] == quint8(Opcode::Read))
        processTFTPRead(sender, data + 2, len - 2);
    else if (data[1] == quint8(Opcode::Ack))
        processTFTPAck(sender, data + 2, len - 2);
}

void FWSTFTPService::processTFTPRead(IPv4 sender, const unsigned char *data, unsigned len)
{
    const QString name = decodeTFTPFilename(data, len);
    if (name.isEmpty())
        return;
    FWSClientItem *cli = host.deviceModel().state()->findFirstAssignedClient(sender);
    if (!cli)
        return;
    if (!isPlainName(name)) {
        sendTFTPError(cli, name, int(ErrorCode::AccessViolation), QStringLiteral("I don't like that filename. Go 'way!"));
        return;
    }
    const QString boot = bootFiles.bootFile(cli);
    if (boot.isEmpty()) {
        sendTFTPError(cli, name, int(ErrorCode::AccessViolation), QStringLiteral("No firmware configured."));
        return;
    }
    // Only the file the lookup chose is served; the request names it.
    const QString bootName = QFileInfo(boot).fileName();
    if (name != bootName) {
        sendTFTPError(cli, name, int(ErrorCode::AccessViolation),
                      QStringLiteral("Filename %1 does not match configuration %2.").arg(name, bootName));
        return;
    }

    host.tftpTransferSet().insert(cli);
    cli->tftp.reset(new FWSTFTPState(cli, FWSTFTPState::ToClient));
    FWSTFTPState *state = cli->tftp.get();
    host.attachTransfer(state, FWSServiceHost::Transfer::Boot);

    // The file was looked at when the device was given it; what stands
    // under its name now is checked again as it is opened.
    auto image = std::make_unique<FWSBootImage>();
    if (!image->open(boot, cli->pool()->firmwareFolder(), FWSBootFileLookup::MaxBootFile)) {
        endTFTP(cli);
        sendTFTPError(cli, name, int(image->failure()), image->errorString());
        return;
    }
    const QList<FWSClientItem *> others = host.tftpTransferSet().clients();
    for (const FWSClientItem *other : others)
        if (other->tftp && other->tftp->image && image->shareFileOf(*other->tftp->image))
            break;
    state->image = std::move(image);
    state->position = 1;
    host.log(sender,
             QLatin1String("[FWS] ")
                 + tr("Read %1 for %2 (%3)")
                       .arg(Tools::visibleControls(name), sender.toString(),
                            Tools::formatSize(quint64(state->image->size()))),
             true);
    host.bootStarted(sender);
    updateTFTPPercent(cli);
    sendTFTPBlock(cli);
}

void FWSTFTPService::sendTFTPBlock(FWSClientItem *cli)
{
    // An empty file is one block 1 without data: a short block ends the
    // transfer.
    FWSTFTPState *state = cli ? cli->tftp.get() : nullptr;
    if (!state || state->position == 0)
        return;
    const quint64 offset = blockOffset(state);
    const quint64 size = quint64(state->image->size());
    const unsigned count = offset < size ? unsigned(qMin<quint64>(size - offset, TFTP::BlockSize)) : 0;
    state->packet[0] = 0;
    state->packet[1] = quint8(Opcode::Data);
    qToBigEndian<quint16>(quint16(state->position & 0xFFFF), state->packet + 2);
    state->packetLength = TFTP::HeaderLength + count;
    state->startRetryTimer();
    sendPacket(cli, state);
}

quint64 FWSTFTPService::blockOffset(const FWSTFTPState *state)
{
    return (quint64(state->position) - 1) * TFTP::BlockSize;
}

void FWSTFTPService::sendPacket(FWSClientItem *cli, FWSTFTPState *state)
{
    // The packet holds the header; the data goes out from the image's window.
    const unsigned count = state->packetLength - TFTP::HeaderLength;
    const char *data = state->image->bytes(blockOffset(state), count);
    if (!data) {
        // The file changed or cannot be read: the transfer ends, and the
        // device may ask again.
        const QString name = state->image->fileName();
        const QString why = state->image->errorString();
        const ErrorCode code = state->image->failure();
        endTFTP(cli);
        sendTFTPError(cli, name, int(code), why);
        return;
    }
    host.sendTo(cli->properties.address, state->packet, TFTP::HeaderLength, data, count, nullptr);
    host.expectReply();
}

void FWSTFTPService::processTFTPAck(IPv4 sender, const unsigned char *data, unsigned len)
{
    if (len != 2)
        return;
    FWSClientItem *cli = host.tftpTransferSet().find(sender);
    if (!cli || !cli->enabled || !cli->pool() || !cli->pool()->isEnabled() || !cli->tftp)
        return;
    FWSTFTPState *state = cli->tftp.get();
    // Block numbers wrap at 16 bits: compare with the position's low bits.
    if (qFromBigEndian<quint16>(data) != (state->position & 0xFFFF))
        return;
    state->stopRetryTimer();
    state->packetLength = 0;
    if (quint64(state->position) * TFTP::BlockSize <= quint64(state->image->size())) {
        ++state->position;
        sendTFTPBlock(cli);
        updateTFTPPercent(cli);
    } else {
        endTFTP(cli);
    }
}

void FWSTFTPService::resendTFTPBlock(FWSClientItem *cli)
{
    FWSTFTPState *state = cli ? cli->tftp.get() : nullptr;
    if (!state || state->packetLength == 0)
        return;
    state->startRetryTimer();
    sendPacket(cli, state);
}

void FWSTFTPService::updateTFTPPercent(FWSClientItem *cli)
{
    FWSTFTPState *state = cli ? cli->tftp.get() : nullptr;
    if (!state)
        return;
    // The bytes up to the end of the block in flight, less one percent, in
    // 64 bits and never above 100.
    const quint64 size = quint64(state->image->size());
    quint64 value = 0;
    if (size > 0) {
        value = quint64(state->position) * TFTP::BlockSize * 100 / size;
        value = value > 0 ? value - 1 : 0;
    }
    const int percent = int(qMin<quint64>(value, 100));
    if (percent != state->progress) {
        state->progress = percent;
        host.deviceModel().itemChanged(cli, FWSStateModel::DisplayOnly);
    }
}

void FWSTFTPService::endTFTP(FWSClientItem *cli)
{
    if (!cli || !cli->tftp)
        return;
    host.tftpTransferSet().remove(cli);
    // The state leaves the device before it goes, so that the row shows no
    // transfer.
    std::unique_ptr<FWSTFTPState> state = std::move(cli->tftp);
    state->close();
    host.deviceModel().itemChanged(cli, FWSStateModel::DisplayOnly);
}

void FWSTFTPService::failTFTP(FWSClientItem *cli)
{
    if (!cli || !cli->tftp)
        return;
    host.log(cli->properties.address.ip(),
             FWSServiceHost::toError(tr("Data transfer timeout on %1").arg(cli->info.mac.toString())), true);
    endTFTP(cli);
}

void FWSTFTPService::sendTFTPError(FWSClientItem *cli, const QString &name, int code, const QString &text)
{
    const IPv4 address = cli->properties.address.ip();
    // The name, and the text that may repeat it, come from the device.
    host.log(address,
             FWSServiceHost::toWarning(
                 tr("%1 for %2: %3").arg(Tools::visibleControls(name), address.toString(), Tools::visibleControls(text))),
             true);
    unsigned char packet[UDPSocket::MaxDatagram];
    packet[0] = 0;
    packet[1] = quint8(Opcode::Error);
    qToBigEndian<quint16>(quint16(code), packet + 2);
    const QByteArray bytes = text.toLocal8Bit().left(TFTP::MaxErrorText);
    std::memcpy(packet + TFTP::HeaderLength, bytes.constData(), size_t(bytes.size()));
    packet[TFTP::HeaderLength + bytes.size()] = 0;
    host.sendTo(cli->properties.address, packet, unsigned(TFTP::HeaderLength + 1 + bytes.size()), nullptr, 0, "TFTP");
}
