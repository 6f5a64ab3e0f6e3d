#include "fws_tftp_service.h"

#include "fws_boot_image.h"
#include "fws_server.h"
#include "fws_state_model.h"
#include "fws_tftp_state.h"
#include "sizeprint.h"
#include "tftp_packet.h"
#include "udp-socket.h"
#include "visible-controls.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cstring>

using TFTP::ErrorCode;
using TFTP::Opcode;

namespace {

// Whether a file name has the form <name>-*firmware.kzf without regard to
// case. The name is taken as it is: '*', '?', '[' and ']' in a vendor class
// or sub-architecture stand for themselves.
bool isBootFileFor(const QString &file, const QString &name)
{
    const QString prefix = name + QLatin1Char('-');
    static const QString suffix = QStringLiteral("firmware.kzf");
    return file.size() >= prefix.size() + suffix.size() && file.startsWith(prefix, Qt::CaseInsensitive)
        && file.endsWith(suffix, Qt::CaseInsensitive);
}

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

FWSTFTPService::FWSTFTPService(FWSServer &owner)
    : server(owner)
{
}

QString FWSTFTPService::getBootFile(FWSClientItem *cli)
{
    const FWSPoolItem *pool = cli ? cli->pool() : nullptr;
    if (!pool || !cli->enabled || !pool->isEnabled())
        return QString();
    if (!cli->bootFile.isEmpty())
        return cli->bootFile;
    const QString folder = pool->firmwareFolder();
    if (folder.isEmpty())
        return QString();
    const QFileInfo info(folder);
    if (!info.exists()) {
        emit server.message(cli->info.mac, FWSServer::toWarning(tr("%1 does not exist").arg(folder)), true);
        return QString();
    }
    if (info.isFile()) {
        cli->bootFile = folder;
        return folder;
    }
    const IPv4 address = cli->info.address.ip();
    if (!info.isDir()) {
        emit server.message(address, FWSServer::toWarning(tr("%1 is not file nor directory").arg(folder)), true);
        return QString();
    }
    const QString name = !cli->properties.subArch.isEmpty() ? cli->properties.subArch : cli->vendorClass;
    QStringList found;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &entry : entries)
        if (isBootFileFor(entry, name))
            found << entry;
    if (found.isEmpty()) {
        emit server.message(
            address, FWSServer::toError(tr("No firmware for %1 in %2.").arg(Tools::visibleControls(name), folder)),
            true);
        return QString();
    }
    if (found.size() > 1) {
        emit server.message(
            address,
            FWSServer::toError(tr("Multiple firmwares for %1 in %2.").arg(Tools::visibleControls(name), folder)),
            true);
        return QString();
    }
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + found.first());
    const QFileInfo file(path);
    if (!file.exists()) {
        emit server.message(address, FWSServer::toError(tr("%1 does not exist.").arg(path)), true);
        return QString();
    }
    if (!file.isFile()) {
        emit server.message(address, FWSServer::toError(tr("%1 is not a file.").arg(path)), true);
        return QString();
    }
    cli->bootFile = path;
    return path;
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
    FWSClientItem *cli = server.stateModel->state()->findFirstAssignedClient(sender);
    if (!cli)
        return;
    if (!isPlainName(name)) {
        sendTFTPError(cli, name, int(ErrorCode::AccessViolation), QStringLiteral("I don't like that filename. Go 'way!"));
        return;
    }
    const QString boot = getBootFile(cli);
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

    server.tftpTransfers.insert(cli);
    cli->tftp.reset(new FWSTFTPState(cli, FWSTFTPState::ToClient));
    FWSTFTPState *state = cli->tftp.get();
    state->setFailTimeout(server.tftpFailMs);
    QObject::connect(state, &FWSTFTPState::retry, &server, &FWSServer::resendTFTPBlock);
    QObject::connect(state, &FWSTFTPState::fail, &server, &FWSServer::failTFTP);

    // The file was looked at when the device was given it; what stands
    // under its name now is checked again as it is opened.
    auto image = std::make_unique<FWSBootImage>();
    if (!image->open(boot, cli->pool()->firmwareFolder(), MaxBootFile)) {
        endTFTP(cli);
        sendTFTPError(cli, name, int(image->failure()), image->errorString());
        return;
    }
    const QList<FWSClientItem *> others = server.tftpTransfers.clients();
    for (const FWSClientItem *other : others)
        if (other->tftp && other->tftp->image && image->shareFileOf(*other->tftp->image))
            break;
    state->image = std::move(image);
    state->position = 1;
    emit server.message(sender,
                        QLatin1String("[FWS] ")
                            + tr("Read %1 for %2 (%3)")
                                  .arg(Tools::visibleControls(name), sender.toString(),
                                       Tools::formatSize(quint64(state->image->size()))),
                        true);
    emit server.deviceBooting(sender);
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
    const quint64 size = imageSize(state);
    const unsigned count = offset < size ? unsigned(qMin<quint64>(size - offset, TFTP::BlockSize)) : 0;
    state->packet[0] = 0;
    state->packet[1] = quint8(Opcode::Data);
    qToBigEndian(quint16(state->position & 0xFFFF), state->packet + 2);
    state->packetLength = TFTP::HeaderLength + count;
    state->startRetryTimer();
    sendPacket(cli, state);
}

quint64 FWSTFTPService::blockOffset(const FWSTFTPState *state)
{
    return (quint64(state->position) - 1) * TFTP::BlockSize;
}

quint64 FWSTFTPService::imageSize(const FWSTFTPState *state)
{
    return state->image ? quint64(state->image->size()) : 0;
}

void FWSTFTPService::sendPacket(FWSClientItem *cli, FWSTFTPState *state)
{
    // The packet holds the header; the data goes out from the image's window.
    const unsigned count = state->packetLength - TFTP::HeaderLength;
    const char *data = state->image ? state->image->bytes(blockOffset(state), count) : nullptr;
    if (!data) {
        // The file changed or cannot be read: the transfer ends, and the
        // device may ask again.
        const QString name = state->image ? state->image->fileName() : QString();
        const QString why = state->image ? state->image->errorString() : QString();
        endTFTP(cli);
        sendTFTPError(cli, name, int(ErrorCode::AccessViolation), why);
        return;
    }
    server.sendTo(cli->properties.address, state->packet, TFTP::HeaderLength, data, count, nullptr);
    server.expectReply();
}

void FWSTFTPService::processTFTPAck(IPv4 sender, const unsigned char *data, unsigned len)
{
    if (len != 2)
        return;
    FWSClientItem *cli = server.tftpTransfers.find(sender);
    if (!cli || !cli->enabled || !cli->pool() || !cli->pool()->isEnabled() || !cli->tftp)
        return;
    FWSTFTPState *state = cli->tftp.get();
    // Block numbers wrap at 16 bits: compare with the position's low bits.
    if (qFromBigEndian<quint16>(data) != (state->position & 0xFFFF))
        return;
    state->stopRetryTimer();
    state->packetLength = 0;
    if (quint64(state->position) * TFTP::BlockSize <= imageSize(state)) {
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
    const quint64 size = imageSize(state);
    quint64 value = 0;
    if (size > 0) {
        value = quint64(state->position) * TFTP::BlockSize * 100 / size;
        value = value > 0 ? value - 1 : 0;
    }
    const int percent = int(qMin<quint64>(value, 100));
    if (percent != state->progress) {
        state->progress = percent;
        server.stateModel->itemChanged(cli, FWSStateModel::DisplayOnly);
    }
}

void FWSTFTPService::endTFTP(FWSClientItem *cli)
{
    if (!cli || !cli->tftp)
        return;
    server.tftpTransfers.remove(cli);
    // The state leaves the device before it goes, so that the row shows no
    // transfer.
    std::unique_ptr<FWSTFTPState> state = std::move(cli->tftp);
    state->close();
    server.stateModel->itemChanged(cli, FWSStateModel::DisplayOnly);
}

void FWSTFTPService::failTFTP(FWSClientItem *cli)
{
    if (!cli || !cli->tftp)
        return;
    emit server.message(cli->properties.address.ip(),
                        FWSServer::toError(tr("Data transfer timeout on %1").arg(cli->info.mac.toString())), true);
    endTFTP(cli);
}

void FWSTFTPService::sendTFTPError(FWSClientItem *cli, const QString &name, int code, const QString &text)
{
    const IPv4 address = cli->properties.address.ip();
    // The name, and the text that may repeat it, come from the device.
    emit server.message(address,
                        FWSServer::toWarning(tr("%1 for %2: %3")
                                                 .arg(Tools::visibleControls(name), address.toString(),
                                                      Tools::visibleControls(text))),
                        true);
    unsigned char packet[UDPSocket::MaxDatagram];
    packet[0] = 0;
    packet[1] = quint8(Opcode::Error);
    qToBigEndian(quint16(code), packet + 2);
    const QByteArray bytes = text.toLocal8Bit().left(TFTP::MaxErrorText);
    std::memcpy(packet + TFTP::HeaderLength, bytes.constData(), size_t(bytes.size()));
    packet[TFTP::HeaderLength + bytes.size()] = 0;
    server.sendTo(cli->properties.address, packet, unsigned(TFTP::HeaderLength + 1 + bytes.size()), "TFTP");
}
