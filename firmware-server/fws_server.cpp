#include "fws_server.h"

#include "discovery_packet.h"
#include "crc8.h"
#include "registry.h"
#include "fws_state_model.h"
#include "peekpoke.h"
#include "regularfile.h"
#include "sizeprint.h"
#include "udp-socket.h"
#include "visible-controls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cstring>
#include <sys/mman.h>

namespace {

const unsigned char MagicCookie[4] = {0x63, 0x82, 0x53, 0x63};
const unsigned DHCPMinimum = 244;
const unsigned DHCPOptions = 240;
const char VendorClass[] = "VantrelManager";

// Boot files larger than this are neither announced nor served: their block
// count no longer fits the boot-file-size option's idea of an image, and
// the file is read into memory whole.
const qint64 MaxBootFile = 1073741823;

// TFTP opcodes.
enum { TftpRead = 1, TftpWrite = 2, TftpData = 3, TftpAck = 4, TftpError = 5 };

} // namespace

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
// FWSServer: the object, start and stop, dispatch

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
    delete socket;
    socket = nullptr;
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

void FWSServer::setLocalAddresses(const QList<QNetworkAddressEntry> &entries)
{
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
    if (socket)
        return;
    if (!stateModel->state()->config.enabled) {
        emit message(toWarning(tr("Firmware Server is disabled.")));
        return;
    }
    socket = new UDPSocket(this);
    if (useFixedLocal)
        socket->setFixedLocalAddresses(fixedLocal);
    connect(socket, &UDPSocket::received, this, &FWSServer::onReceived, Qt::DirectConnection);
    connect(socket, &UDPSocket::error, this, &FWSServer::fwdError);
    connect(socket, &UDPSocket::warning, this, &FWSServer::fwdWarning);
    connect(socket, &UDPSocket::message, this, qOverload<QString>(&FWSServer::message));
    if (socket->bind(Port)) {
        emit message(QLatin1String("[FWS] ") + tr("Firmware Server started on Any:%1.").arg(int(Port)));
    } else {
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
    dispatch(fromHostAddress(peer), peer_port, static_cast<const unsigned char *>(data),
             unsigned(qMin<size_t>(len, UDPSocket::MaxDatagram)));
}

void FWSServer::dispatch(IPv4 sender, int senderPort, const unsigned char *d, unsigned len)
{
    if (!d)
        return;
    const bool fromDevicePort = senderPort == Port;
    if (len >= DHCPMinimum && d[0] == 1 && d[1] == 1 && d[2] == 6 && std::memcmp(d + 236, MagicCookie, 4) == 0) {
        if (fromDevicePort) {
            traceRx(sender, len, "DHCP");
            processDHCP(sender, d, len);
        }
        return;
    }
    if (len >= 4 && d[0] == 0 && d[1] >= TftpRead && d[1] <= TftpError) {
        if (fromDevicePort)
            processTFTP(sender, d, len);
        return;
    }
    if (len >= 11 && std::memcmp(d, "DISCOVER", 8) == 0) {
        if (fromDevicePort) {
            traceRx(sender, len, "DISCOVER");
            processDiscovery(sender, d, len);
        }
        return;
    }
    if (len >= 21 && d[0] == '<')
        processSyslog(sender, d, len);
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
    if (!socket)
        return false; // nothing is sent while the server is stopped
    if (sendHook) {
        sendHook(Datagram{true, FWSAddressEntry(), QByteArray(static_cast<const char *>(data), int(length)),
                          QString::fromLatin1(label)});
        return true;
    }
    return socket->broadcast(data, length, label);
}

bool FWSServer::sendTo(const FWSAddressEntry &peer, const void *data, unsigned length, const char *label)
{
    if (!socket)
        return false;
    if (sendHook) {
        sendHook(Datagram{false, peer, QByteArray(static_cast<const char *>(data), int(length)),
                          QString::fromLatin1(label)});
        return true;
    }
    return socket->sendTo(peer, data, length, label);
}

IPv4 FWSServer::findInterfaceAddress(const FWSAddressEntry &entry)
{
    return socket ? fromHostAddress(socket->findInterfaceAddress(entry)) : IPv4();
}

// --------------------------------------------------------------------------
// Resets and enable switches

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
        broadcast(frame, DiscoveryPacket::resetFrame(mac, frame), "DISCOVER");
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

// --------------------------------------------------------------------------
// Address service

QString FWSServer::messageTypeName(int type)
{
    static const char *const names[] = {"DISCOVER", "OFFER", "REQUEST", "DECLINE", "ACK", "NAK", "RELEASE", "INFORM"};
    if (type >= 1 && type <= 8)
        return QLatin1String(names[type - 1]);
    return QString::number(type);
}

// Reads a request; false drops it without a word.
static bool parseDHCP(IPv4 sender, const unsigned char *d, unsigned len, dhcp_message *m)
{
    if (len < DHCPMinimum || d[0] != 1 || d[1] != 1 || d[2] != 6)
        return false;
    m->sender = sender;
    m->xid = PeekPoke::peek32be(d + 4);
    m->secs = PeekPoke::peek16be(d + 8);
    m->flags = PeekPoke::peek16be(d + 10);
    m->requested = IPv4(PeekPoke::peek32be(d + 12));
    m->yiaddr = IPv4(PeekPoke::peek32be(d + 16));
    m->siaddr = IPv4(PeekPoke::peek32be(d + 20));
    m->giaddr = IPv4(PeekPoke::peek32be(d + 24));
    m->mac.fromBinary(d + 28);
    if (std::memcmp(d + 236, MagicCookie, 4) != 0)
        return false;

    bool haveType = false, haveParameters = false;
    unsigned pos = DHCPOptions;
    while (pos < len) {
        const unsigned option = d[pos];
        if (option == 255)
            break;
        if (option == 0) {
            ++pos;
            continue;
        }
        // A length byte and that many data bytes, all inside the datagram.
        if (len - pos < 2 || len - pos - 2 < d[pos + 1])
            return false;
        const unsigned length = d[pos + 1];
        const unsigned char *value = d + pos + 2;
        switch (option) {
        case 50:
            if (length != 4)
                return false;
            m->requested = IPv4(PeekPoke::peek32be(value));
            break;
        case 53:
            if (length != 1 || haveType)
                return false;
            haveType = true;
            m->type = value[0];
            break;
        case 55:
            if (haveParameters)
                return false;
            haveParameters = true;
            m->parameterPosition = int(pos + 2);
            m->parameterLength = int(length);
            break;
        case 60: {
            if (!m->vendorClass.isEmpty())
                return false;
            const QString text = QString::fromUtf8(reinterpret_cast<const char *>(value), int(length));
            if (text.size() > 1024)
                return false;
            for (const QChar c : text)
                if (!c.isPrint())
                    return false;
            m->vendorClass = text;
            break;
        }
        case 61:
            if (length != 7 || value[0] != 1 || std::memcmp(value + 1, d + 28, 6) != 0)
                return false;
            break;
        default:
            break;
        }
        pos += 2 + length;
    }
    return !m->vendorClass.isEmpty();
}

void FWSServer::processDHCP(IPv4 sender, const unsigned char *data, unsigned len)
{
    dhcp_message m;
    if (!parseDHCP(sender, data, len, &m))
        return;
    emit message(m.mac,
                 QStringLiteral("[FWS] %1 for %2(%3) from %4")
                     .arg(messageTypeName(m.type), m.requested.toString(), Tools::visibleControls(m.vendorClass),
                          m.mac.toString()),
                 true);
    if (m.type == 1)
        processDHCPDiscover(m);
    else if (m.type == 3)
        processDHCPRequest(m);
}

FWSClientItem *FWSServer::pickAddress(Mac mac)
{
    FWSClientItem *cli = stateModel->state()->findFirstClient(mac);
    if (!cli || cli->isAlienClient())
        return nullptr;
    const FWSAddressEntry &configured = cli->properties.address;
    if (configured.ip().isNull() || configured.netmask().netmaskBits() < 0)
        return nullptr;
    cli->dhcp = FWSClientItem::Offered;
    cli->stateTime = stateModel->now();

    FWSClientInfo info = cli->info;
    info.address = FWSAddressEntry(configured.ip(), configured.netmask());
    info.gateway = cli->properties.gateway;
    info.devMode = 1;
    const bool changed = info != cli->info;
    cli->info = info;
    stateModel->itemChanged(cli, changed ? FWSStateModel::Persistent : FWSStateModel::DisplayOnly);
    stateModel->dropOtherAssignments(cli, configured.ip(), mac);
    return cli;
}

void FWSServer::processDHCPDiscover(const dhcp_message &m)
{
    FWSClientItem *cli = pickAddress(m.mac);
    if (!cli)
        return;
    endTFTP(cli);
    cli->vendorClass = m.vendorClass;
    if (socket)
        socket->updateLocalAddresses();
    if (findInterfaceAddress(cli->properties.address).isNull())
        return;
    cli->bootFile.clear();
    sendDHCP(2, m, cli);
}

void FWSServer::processDHCPRequest(const dhcp_message &m)
{
    FWSClientItem *cli = stateModel->state()->findFirstClient(m.mac);
    if (!cli)
        return;
    const QDateTime now = stateModel->now();
    if (cli->isExpired(now) || (cli->dhcp != FWSClientItem::Offered && cli->dhcp != FWSClientItem::Assigned)
        || cli->properties.address.ip() != m.requested)
        return;
    const bool changed = cli->stateTime != now || cli->dhcp != FWSClientItem::Assigned;
    cli->stateTime = now;
    cli->dhcp = FWSClientItem::Assigned;
    if (changed)
        stateModel->itemChanged(cli, FWSStateModel::DisplayOnly);
    endTFTP(cli);
    cli->vendorClass = m.vendorClass;
    sendDHCP(5, m, cli);
}

namespace {

// Appends one option; the caller's buffer has room for every option the
// reply may carry.
struct Options
{
    unsigned char *buffer;
    unsigned pos;

    void add(unsigned char option, const void *value, unsigned length)
    {
        buffer[pos] = option;
        buffer[pos + 1] = static_cast<unsigned char>(length);
        std::memcpy(buffer + pos + 2, value, length);
        pos += 2 + length;
    }
    void add8(unsigned char option, unsigned char value) { add(option, &value, 1); }
    void add16(unsigned char option, quint16 value)
    {
        unsigned char v[2];
        PeekPoke::poke16be(v, value);
        add(option, v, 2);
    }
    void add32(unsigned char option, quint32 value)
    {
        unsigned char v[4];
        PeekPoke::poke32be(v, value);
        add(option, v, 4);
    }
};

} // namespace

void FWSServer::sendDHCP(int type, const dhcp_message &request, const FWSClientItem *cli)
{
    const FWSAddressEntry &configured = cli->properties.address;
    emit message(configured.ip(),
                 QStringLiteral("[FWS] %1 on %2 to %3")
                     .arg(messageTypeName(type), configured.ip().toString(), request.mac.toString()),
                 true);
    const FWSPoolItem *pool = cli->pool();
    if (!pool)
        return;
    const IPv4 server = findInterfaceAddress(configured);
    if (server.isNull())
        return;

    // The boot file is announced only when its name fits the header field
    // and its size is sensible.
    const QString bootPath = getBootFile(const_cast<FWSClientItem *>(cli));
    QByteArray bootName;
    quint32 blocks = 0;
    if (!bootPath.isEmpty()) {
        const QByteArray name = QFileInfo(bootPath).fileName().toUtf8();
        const qint64 size = QFileInfo(bootPath).size();
        if (name.size() <= 127 && size >= 1 && size <= MaxBootFile) {
            bootName = name;
            blocks = quint32((size + 511) / 512);
        }
    }

    unsigned char reply[UDPSocket::MaxDatagram] = {};
    reply[0] = 2;
    reply[1] = 1;
    reply[2] = 6;
    PeekPoke::poke32be(reply + 4, request.xid);
    PeekPoke::poke16be(reply + 8, request.secs);
    PeekPoke::poke32be(reply + 16, configured.ip().value());
    if (!bootName.isEmpty())
        PeekPoke::poke32be(reply + 20, server.value());
    request.mac.toBinary(reply + 28);
    if (!bootName.isEmpty())
        std::memcpy(reply + 108, bootName.constData(), size_t(bootName.size()));
    std::memcpy(reply + 236, MagicCookie, 4);

    const FWSConfig &config = stateModel->state()->config;
    const quint32 lease = pool->leaseTime();
    Options o{reply, DHCPOptions};
    o.add8(53, static_cast<unsigned char>(type));
    o.add32(54, server.value());
    o.add(60, VendorClass, sizeof VendorClass - 1);
    o.add32(1, configured.netmask().value());
    o.add32(28, configured.broadcast().value());
    o.add32(51, lease);
    o.add32(58, lease / 2);
    o.add32(59, lease - 15);
    IPv4 logAddress;
    quint16 logPort = 0;
    if (config.logMode == 1) {
        logAddress = server;
        logPort = Port;
    } else if (config.logMode == 2) {
        logAddress = config.logServer;
        logPort = SyslogPort;
    }
    if (!logAddress.isNull()) {
        o.add32(7, logAddress.value());
        const unsigned char vendor[4] = {7, 2, static_cast<unsigned char>(logPort >> 8),
                                         static_cast<unsigned char>(logPort)};
        o.add(43, vendor, 4);
    }
    if (!config.defaultGateway.isNull())
        o.add32(3, config.defaultGateway.value());
    // The block count saturates: an image of 32 MiB or more would otherwise
    // be announced with the low 16 bits of its size.
    if (!bootName.isEmpty())
        o.add16(13, quint16(qMin<quint32>(blocks, 0xFFFF)));
    reply[o.pos++] = 255;
    broadcast(reply, o.pos, "DHCP");
}

// --------------------------------------------------------------------------
// Boot files and TFTP

// Whether a file name has the form <name>-*firmware.kzf without regard to
// case. The name is taken as it is: '*', '?', '[' and ']' in a vendor class
// or sub-architecture stand for themselves.
static bool isBootFileFor(const QString &file, const QString &name)
{
    const QString prefix = name + QLatin1Char('-');
    static const QString suffix = QStringLiteral("firmware.kzf");
    return file.size() >= prefix.size() + suffix.size() && file.startsWith(prefix, Qt::CaseInsensitive)
        && file.endsWith(suffix, Qt::CaseInsensitive);
}

QString FWSServer::getBootFile(FWSClientItem *cli)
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
        emit message(cli->info.mac, toWarning(tr("%1 does not exist").arg(folder)), true);
        return QString();
    }
    if (info.isFile()) {
        cli->bootFile = folder;
        return folder;
    }
    const IPv4 address = cli->info.address.ip();
    if (!info.isDir()) {
        emit message(address, toWarning(tr("%1 is not file nor directory").arg(folder)), true);
        return QString();
    }
    const QString name = !cli->properties.subArch.isEmpty() ? cli->properties.subArch : cli->vendorClass;
    QStringList found;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &entry : entries)
        if (isBootFileFor(entry, name))
            found << entry;
    if (found.isEmpty()) {
        emit message(address, toError(tr("No firmware for %1 in %2.").arg(Tools::visibleControls(name), folder)), true);
        return QString();
    }
    if (found.size() > 1) {
        emit message(address,
                     toError(tr("Multiple firmwares for %1 in %2.").arg(Tools::visibleControls(name), folder)), true);
        return QString();
    }
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + found.first());
    const QFileInfo file(path);
    if (!file.exists()) {
        emit message(address, toError(tr("%1 does not exist.").arg(path)), true);
        return QString();
    }
    if (!file.isFile()) {
        emit message(address, toError(tr("%1 is not a file.").arg(path)), true);
        return QString();
    }
    cli->bootFile = path;
    return path;
}

// The whole image, read once; blocks are cut from it. The buffer asks for
// large pages and is touched page by page here, so that sending a block
// never waits for the memory behind it (on some virtual machines the first
// touch of a page from user space costs as much as a whole block).
static QByteArray readImage(QFile &file)
{
    const qint64 size = file.size();
    QByteArray data(int(size), Qt::Uninitialized);
#ifdef MADV_HUGEPAGE
    const quintptr begin = (quintptr(data.data()) + 4095) & ~quintptr(4095);
    const quintptr end = quintptr(data.data() + size) & ~quintptr(4095);
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
    qint64 done = 0;
    while (done < size) {
        const qint64 n = file.read(data.data() + done, size - done);
        if (n <= 0)
            break; // the file shrank: serve what there is
        done += n;
    }
    data.truncate(int(done));
    volatile char sink = 0;
    for (int i = 0; i < data.size(); i += 4096)
        sink = sink ^ data.at(i);
    return data;
}

QString decodeTFTPFilename(const unsigned char *data, unsigned len)
{
    // name NUL "octet" NUL, the last NUL being the datagram's last byte.
    const unsigned char *nameEnd = static_cast<const unsigned char *>(std::memchr(data, 0, len));
    if (!nameEnd || nameEnd == data)
        return QString();
    const unsigned modeStart = unsigned(nameEnd - data) + 1;
    static const char octet[] = "octet";
    if (len - modeStart != sizeof octet || std::memcmp(data + modeStart, octet, sizeof octet) != 0)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(data), int(nameEnd - data));
}

void FWSServer::processTFTP(IPv4 sender, const unsigned char *data, unsigned len)
{
    if (len < 2)
        return;
    if (data[1] == TftpRead)
        processTFTPRead(sender, data + 2, len - 2);
    else if (data[1] == TftpAck)
        processTFTPAck(sender, data + 2, len - 2);
}

void FWSServer::processTFTPRead(IPv4 sender, const unsigned char *data, unsigned len)
{
    const QString name = decodeTFTPFilename(data, len);
    if (name.isEmpty())
        return;
    FWSClientItem *cli = stateModel->state()->findFirstAssignedClient(sender);
    if (!cli)
        return;
    bool plain = name.size() <= 1024;
    for (const QChar c : name)
        if (!c.isPrint() || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':'))
            plain = false;
    if (!plain) {
        sendTFTPError(cli, name, 2, QStringLiteral("I don't like that filename. Go 'way!"));
        return;
    }
    const QString boot = getBootFile(cli);
    if (boot.isEmpty()) {
        sendTFTPError(cli, name, 2, QStringLiteral("No firmware configured."));
        return;
    }
    // Only the file the lookup chose is served; the request names it.
    const QString bootName = QFileInfo(boot).fileName();
    if (name != bootName) {
        sendTFTPError(cli, name, 2, QStringLiteral("Filename %1 does not match configuration %2.").arg(name, bootName));
        return;
    }

    tftpTransfers.insert(cli);
    delete cli->tftp;
    cli->tftp = new FWSTFTPState(cli, FWSTFTPState::ToClient);
    cli->tftp->setFailTimeout(tftpFailMs);
    connect(cli->tftp, &FWSTFTPState::retry, this, &FWSServer::resendTFTPBlock);
    connect(cli->tftp, &FWSTFTPState::fail, this, &FWSServer::failTFTP);

    // The file was looked at when the device was given it; what stands under
    // its name now may be a pipe, which a plain open would wait on.
    QFile file(boot);
    QString refusal;
    int code = 2;
    if (!file.exists()) {
        code = 1;
        refusal = QStringLiteral("No such file or directory");
    } else if (Tools::openRegularFile(&file, -1, &refusal) && file.size() > MaxBootFile) {
        refusal = QStringLiteral("File too large");
    }
    if (!refusal.isEmpty()) {
        endTFTP(cli);
        sendTFTPError(cli, name, code, refusal);
        return;
    }
    cli->tftp->fileData = readImage(file);
    file.close();
    cli->tftp->position = 1;
    emit message(sender,
                 QLatin1String("[FWS] ")
                     + tr("Read %1 for %2 (%3)")
                           .arg(Tools::visibleControls(name), sender.toString(),
                                Tools::formatSize(quint64(cli->tftp->fileData.size()))),
                 true);
    emit deviceBooting(sender);
    updateTFTPPercent(cli);
    sendTFTPBlock(cli);
}

void FWSServer::sendTFTPBlock(FWSClientItem *cli)
{
    // An empty file is one block 1 without data: a short block ends the
    // transfer.
    FWSTFTPState *state = cli ? cli->tftp : nullptr;
    if (!state || state->position == 0)
        return;
    const quint64 offset = (quint64(state->position) - 1) * 512;
    const quint64 size = quint64(state->fileData.size());
    const unsigned count = offset < size ? unsigned(qMin<quint64>(size - offset, 512)) : 0;
    state->packet[0] = 0;
    state->packet[1] = TftpData;
    PeekPoke::poke16be(state->packet + 2, quint16(state->position & 0xFFFF));
    if (count)
        std::memcpy(state->packet + 4, state->fileData.constData() + offset, count);
    state->packetLength = 4 + count;
    state->startRetryTimer();
    sendTo(cli->properties.address, state->packet, state->packetLength, nullptr);
}

void FWSServer::processTFTPAck(IPv4 sender, const unsigned char *data, unsigned len)
{
    if (len != 2)
        return;
    FWSClientItem *cli = tftpTransfers.find(sender);
    if (!cli || !cli->enabled || !cli->pool() || !cli->pool()->isEnabled() || !cli->tftp)
        return;
    FWSTFTPState *state = cli->tftp;
    // Block numbers wrap at 16 bits: compare with the position's low bits.
    if (PeekPoke::peek16be(data) != (state->position & 0xFFFF))
        return;
    state->stopRetryTimer();
    state->packetLength = 0;
    if (quint64(state->position) * 512 <= quint64(state->fileData.size())) {
        ++state->position;
        sendTFTPBlock(cli);
        updateTFTPPercent(cli);
    } else {
        endTFTP(cli);
    }
}

void FWSServer::resendTFTPBlock(FWSClientItem *cli)
{
    FWSTFTPState *state = cli ? cli->tftp : nullptr;
    if (!state || state->packetLength == 0)
        return;
    state->startRetryTimer();
    sendTo(cli->properties.address, state->packet, state->packetLength, nullptr);
}

void FWSServer::updateTFTPPercent(FWSClientItem *cli)
{
    FWSTFTPState *state = cli ? cli->tftp : nullptr;
    if (!state)
        return;
    // The bytes up to the end of the block in flight, less one percent, in
    // 64 bits and never above 100.
    const quint64 size = quint64(state->fileData.size());
    quint64 value = 0;
    if (size > 0) {
        value = quint64(state->position) * 51200 / size;
        value = value > 0 ? value - 1 : 0;
    }
    const int percent = int(qMin<quint64>(value, 100));
    if (percent != state->progress) {
        state->progress = percent;
        stateModel->itemChanged(cli, FWSStateModel::DisplayOnly);
    }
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

void FWSServer::failTFTP(FWSClientItem *cli)
{
    if (!cli || !cli->tftp)
        return;
    emit message(cli->properties.address.ip(), toError(tr("Data transfer timeout on %1").arg(cli->info.mac.toString())),
                 true);
    endTFTP(cli);
}

void FWSServer::sendTFTPError(FWSClientItem *cli, const QString &name, int code, const QString &text)
{
    const IPv4 address = cli->properties.address.ip();
    // The name, and the text that may repeat it, come from the device.
    emit message(address,
                 toWarning(tr("%1 for %2: %3")
                               .arg(Tools::visibleControls(name), address.toString(), Tools::visibleControls(text))),
                 true);
    unsigned char packet[UDPSocket::MaxDatagram];
    packet[0] = 0;
    packet[1] = TftpError;
    PeekPoke::poke16be(packet + 2, quint16(code));
    const QByteArray bytes = text.toLocal8Bit().left(2043);
    std::memcpy(packet + 4, bytes.constData(), size_t(bytes.size()));
    packet[4 + bytes.size()] = 0;
    sendTo(cli->properties.address, packet, unsigned(5 + bytes.size()), "TFTP");
}

// --------------------------------------------------------------------------
// DISCOVER protocol

namespace {

// Whether an image starts with a root section that lies inside its used
// bytes (the registry store would replace anything else by an empty root).
bool hasValidRoot(const FWSClientRegistry &registry)
{
    const unsigned used = registry.usedLength();
    if (used < 8)
        return false;
    QByteArray copy(FWSClientRegistry::Size, '\0');
    std::memcpy(copy.data(), registry.buffer(), used);
    registry_handle *root = reg_open(copy.data(), FWSClientRegistry::Size);
    const bool valid = root && !reg_is_dirty(root) && reg_used_size(root) <= used;
    reg_close(root);
    return valid;
}

// The largest image a device may announce for a download.
const quint32 MaxDownload = 1048576;
// Data bytes per upload block.
const unsigned UploadBlock = 1280;

// Data length of the tags of fixed size; -1 for those of any size, 0 for
// unknown ones.
int fixedTagSize(unsigned tag)
{
    switch (DiscoveryTag(tag)) {
    case DiscoveryTag::Data:
    case DiscoveryTag::BoardName:
    case DiscoveryTag::SystemName:
        return -1;
    case DiscoveryTag::NetworkMode:
    case DiscoveryTag::DevelopmentMode:
    case DiscoveryTag::BoardId:
    case DiscoveryTag::CpuId:
    case DiscoveryTag::MadeDate:
    case DiscoveryTag::Offset:
    case DiscoveryTag::TotalSize:
        return 4;
    case DiscoveryTag::DateCodeS:
    case DiscoveryTag::DateCodeD:
        return 2;
    case DiscoveryTag::NetworkConfig:
        return 12;
    case DiscoveryTag::Mac:
        return 6;
    case DiscoveryTag::SerialNumber:
        return 8;
    }
    return 0;
}

// Reads the TLVs of a frame whose CRC was checked. False drops the frame: a
// known tag of the wrong size.
bool readTags(const unsigned char *d, unsigned len, DiscoveryData *out, FWSClientInfo *info)
{
    // The CRC byte is the last one; no TLV reaches into it.
    const unsigned end = len - 1;
    unsigned pos = DiscoveryPacket::HeaderLength;
    while (pos + 4 < len) {
        const unsigned length = PeekPoke::peek16be(d + pos);
        const unsigned tag = PeekPoke::peek16be(d + pos + 2);
        if (length < 2)
            break;
        const unsigned size = length - 2;
        if (quint64(pos) + 4 + size > end)
            break;
        const unsigned char *v = d + pos + 4;
        const int fixed = fixedTagSize(tag);
        if (fixed > 0 && unsigned(fixed) != size)
            return false;
        switch (DiscoveryTag(tag)) {
        case DiscoveryTag::Data:
            out->data = v;
            out->dataLength = size;
            break;
        case DiscoveryTag::BoardName:
            info->boardName = QString::fromUtf8(reinterpret_cast<const char *>(v), int(size));
            break;
        case DiscoveryTag::SystemName:
            info->systemName = QString::fromUtf8(reinterpret_cast<const char *>(v), int(size));
            break;
        case DiscoveryTag::NetworkMode:
            info->netMode = qint32(PeekPoke::peek32be(v));
            break;
        case DiscoveryTag::DevelopmentMode:
            info->devMode = PeekPoke::peek32be(v) ? 1 : 0;
            break;
        case DiscoveryTag::BoardId:
            info->boardId = PeekPoke::peek32be(v);
            break;
        case DiscoveryTag::CpuId:
            info->cpuId = PeekPoke::peek32be(v);
            break;
        case DiscoveryTag::MadeDate:
            info->madeDate = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).addSecs(PeekPoke::peek32be(v));
            break;
        case DiscoveryTag::DateCodeS:
            info->dateCodeS = PeekPoke::peek16be(v);
            break;
        case DiscoveryTag::DateCodeD:
            info->dateCodeD = PeekPoke::peek16be(v);
            break;
        case DiscoveryTag::Offset:
            out->offset = qint32(PeekPoke::peek32be(v));
            break;
        case DiscoveryTag::TotalSize:
            out->totalSize = PeekPoke::peek32be(v);
            break;
        case DiscoveryTag::NetworkConfig:
            info->address = FWSAddressEntry(IPv4(PeekPoke::peek32be(v)), IPv4(PeekPoke::peek32be(v + 4)));
            info->gateway = IPv4(PeekPoke::peek32be(v + 8));
            break;
        case DiscoveryTag::Mac:
            out->mac.fromBinary(v);
            break;
        case DiscoveryTag::SerialNumber:
            info->serialNumber = PeekPoke::peek64be(v);
            break;
        }
        pos += 4 + size;
    }
    return true;
}

} // namespace

void FWSServer::processDiscovery(IPv4, const unsigned char *d, unsigned len)
{
    if (len < DiscoveryPacket::HeaderLength + 1)
        return;
    const unsigned char crc = crc8_buf(d, len - 1, 0xFF);
    if (crc != d[len - 1]) {
        qDebug("CRC ERROR len=%u my=0x%02X his=0x%02X", len, d[len - 1], crc);
        return;
    }
    const unsigned command = PeekPoke::peek16be(d + 8);
    DiscoveryData data;
    FWSClientInfo info;
    if (!readTags(d, len, &data, &info) || data.mac.isNull() || command > 9)
        return;
    // The sender's address plays no part: a device's address is what it
    // reports.
    switch (DiscoveryCommand(command)) {
    case DiscoveryCommand::Info:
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

void FWSServer::sendDiscovery(const unsigned char *frame, unsigned length)
{
    broadcast(frame, length, "DISCOVER");
}

void FWSServer::sendDiscovery(Mac mac, DiscoveryCommand command)
{
    unsigned char frame[DiscoveryPacket::MaxLength];
    DiscoveryPacket packet(mac, frame, command);
    sendDiscovery(frame, packet.finalize());
}

void FWSServer::sendDiscovery(const FWSClientItem *cli, DiscoveryCommand command)
{
    if (cli)
        sendDiscovery(cli->info.mac, command);
}

void FWSServer::scanClients()
{
    scanWindow->start(ScanWindow);
    for (int i = 0; i < 3; ++i) {
        if (i)
            QThread::msleep(50);
        sendDiscovery(Mac(), DiscoveryCommand::Scan);
    }
}

void FWSServer::buzzClient(FWSClientItem *cli)
{
    sendDiscovery(cli, DiscoveryCommand::Buzz);
}

void FWSServer::updateClientInfo(const FWSClientInfo &info)
{
    const bool scanning = scanWindow->isActive();
    const QList<FWSClientItem *> entries = stateModel->state()->findAll(info.mac);
    for (FWSClientItem *cli : entries) {
        if (scanning)
            stateModel->itemBlink(cli);
        if (cli->info != info) {
            cli->info = info;
            notifyUpdate(cli);
        }
    }
    if (!entries.isEmpty())
        return;
    FWSPoolItem *other = stateModel->state()->alienPool();
    if (!other)
        return;
    if (other->clientCount() >= MaxOtherClients) {
        if (!otherFullWarned)
            emit message(toWarning(tr("%1 devices in \"Other\": further unknown devices are ignored.")
                                       .arg(int(MaxOtherClients))));
        otherFullWarned = true;
        return;
    }
    otherFullWarned = false;
    auto *cli = new FWSClientItem;
    cli->info = info;
    stateModel->addClient(other, cli);
    if (scanning)
        stateModel->itemBlink(cli);
    notifyUpdate(cli);
}

void FWSServer::notifyUpdate(FWSClientItem *cli)
{
    if (!cli)
        return;
    stateModel->itemChanged(cli, FWSStateModel::Persistent);
    emit message(cli->info.mac,
                 QStringLiteral("[FWS] Discovered %1 at %2")
                     .arg(Tools::visibleControls(cli->info.prettyName()), cli->info.mac.toString()),
                 true);
}

void FWSServer::initRegistryTransfer(FWSClientItem *cli, FWSTFTPState::Direction direction)
{
    // A running transfer gives way without a word.
    delete cli->config;
    cli->config = new FWSTFTPState(cli, direction);
    cli->config->setFailTimeout(configFailMs);
    connect(cli->config, &FWSTFTPState::retry, this, &FWSServer::resendDiscoveryBlock);
    connect(cli->config, &FWSTFTPState::fail, this, &FWSServer::failDiscovery);
}

void FWSServer::sendRegistryPacket(FWSClientItem *cli, DiscoveryPacket &frame)
{
    FWSTFTPState *state = cli->config;
    state->packetLength = frame.finalize();
    state->startRetryTimer();
    sendDiscovery(state->packet, state->packetLength);
}

void FWSServer::loadClientRegistry(FWSClientItem *cli)
{
    if (!cli)
        return;
    configTransfers.insert(cli);
    const Mac mac = cli->info.mac;
    emit message(mac, QStringLiteral("[FWS] Download config from %1").arg(mac.toString()), true);
    initRegistryTransfer(cli, FWSTFTPState::FromClient);
    DiscoveryPacket frame(mac, cli->config->packet, DiscoveryCommand::ConfigLoad, FWSTFTPState::PacketSize);
    sendRegistryPacket(cli, frame);
    updateRegistryPercent(cli);
}

void FWSServer::saveClientRegistry(FWSClientItem *cli, const FWSClientRegistry &registry)
{
    if (!cli)
        return;
    configTransfers.insert(cli);
    cli->registry = registry;
    const Mac mac = cli->info.mac;
    emit message(mac,
                 QStringLiteral("[FWS] Upload %1 config bytes to %2").arg(registry.usedLength()).arg(mac.toString()),
                 true);
    initRegistryTransfer(cli, FWSTFTPState::ToClient);
    // All 4096 bytes go out; past the used length they are zeros, never what
    // an earlier image left in the buffer.
    FWSTFTPState *state = cli->config;
    state->registryData = QByteArray(FWSClientRegistry::Size, '\0');
    std::memcpy(state->registryData.data(), registry.buffer(), qMin<unsigned>(registry.usedLength(), FWSClientRegistry::Size));
    DiscoveryPacket frame(mac, state->packet, DiscoveryCommand::ConfigSave, FWSTFTPState::PacketSize);
    frame.append32(DiscoveryTag::TotalSize, FWSClientRegistry::Size);
    sendRegistryPacket(cli, frame);
    updateRegistryPercent(cli);
}

void FWSServer::discoveryData(const DiscoveryData &d)
{
    if (d.totalSize == 0 || d.totalSize > MaxDownload || !d.data || d.dataLength == 0)
        return;
    FWSClientItem *cli = configTransfers.find(d.mac);
    FWSTFTPState *state = cli ? cli->config : nullptr;
    if (!state || state->direction != FWSTFTPState::FromClient)
        return;
    if (state->registryData.isEmpty())
        state->registryData = QByteArray(int(d.totalSize), '\0');
    // In 64 bits, the offset taken as unsigned: a missing one (-1) fails.
    const quint64 size = quint64(state->registryData.size());
    const quint64 offset = quint32(d.offset);
    if (offset > size || d.dataLength > size || offset + d.dataLength > size)
        return;
    state->stopRetryTimer();
    std::memcpy(state->registryData.data() + offset, d.data, d.dataLength);
    const quint32 next = quint32(offset + d.dataLength);
    DiscoveryPacket ack(d.mac, state->packet, DiscoveryCommand::ConfigAck, FWSTFTPState::PacketSize);
    ack.append32(DiscoveryTag::Offset, next);
    sendRegistryPacket(cli, ack);
    state->position = next;
    updateRegistryPercent(cli);
    if (next < size)
        return;

    cli->registry = state->registryData;
    if (!hasValidRoot(cli->registry))
        emit message(d.mac,
                     toWarning(tr("The configuration of %1 has no valid root: it is completed with defaults only.")
                                   .arg(d.mac.toString())),
                     true);
    cli->registry.initConfig();
    endRegistryTransfer(cli);
}

void FWSServer::discoveryAck(const DiscoveryData &d)
{
    if (d.offset < 0)
        return;
    FWSClientItem *cli = configTransfers.find(d.mac);
    FWSTFTPState *state = cli ? cli->config : nullptr;
    if (!state || state->direction != FWSTFTPState::ToClient)
        return;
    state->stopRetryTimer();
    const unsigned size = unsigned(state->registryData.size());
    const unsigned offset = unsigned(d.offset);
    if (offset >= size) {
        endRegistryTransfer(cli);
        return;
    }
    const unsigned count = qMin(size - offset, UploadBlock);
    DiscoveryPacket frame(d.mac, state->packet, DiscoveryCommand::ConfigData, FWSTFTPState::PacketSize);
    frame.append32(DiscoveryTag::TotalSize, size);
    frame.append32(DiscoveryTag::Offset, offset);
    frame.appendData(DiscoveryTag::Data, state->registryData.constData() + offset, count);
    sendRegistryPacket(cli, frame);
    state->position = offset + count;
    updateRegistryPercent(cli);
}

void FWSServer::discoveryDenied(const DiscoveryData &d)
{
    if (FWSClientItem *cli = configTransfers.find(d.mac))
        failRegistryTransfer(cli, tr("Config transfer denied by %1").arg(cli->info.mac.toString()));
}

void FWSServer::discoveryError(const DiscoveryData &d)
{
    if (FWSClientItem *cli = configTransfers.find(d.mac))
        failRegistryTransfer(cli, tr("Config transfer error at %1").arg(cli->info.mac.toString()));
}

void FWSServer::abortClientRegistryTransfer(Mac mac)
{
    if (FWSClientItem *cli = configTransfers.find(mac))
        failRegistryTransfer(cli, tr("Config data transfer aborted for %1").arg(mac.toString()));
}

void FWSServer::resendDiscoveryBlock(FWSClientItem *cli)
{
    FWSTFTPState *state = cli ? cli->config : nullptr;
    if (!state || state->packetLength == 0)
        return;
    state->startRetryTimer();
    sendDiscovery(state->packet, state->packetLength);
}

void FWSServer::failDiscovery(FWSClientItem *cli)
{
    if (cli)
        failRegistryTransfer(cli, tr("Config transfer timeout on %1").arg(cli->info.mac.toString()));
}

void FWSServer::failRegistryTransfer(FWSClientItem *cli, const QString &error)
{
    const Mac mac = cli->info.mac;
    if (endRegistryTransfer(cli, error))
        emit message(mac, toError(error), true);
}

bool FWSServer::endRegistryTransfer(FWSClientItem *cli, const QString &error)
{
    configTransfers.remove(cli);
    FWSTFTPState *state = cli->config;
    if (!state)
        return false;
    state->close();
    updateRegistryPercent(cli);
    cli->config = nullptr;
    const FWSTFTPState::Direction direction = state->direction;
    delete state;
    const Mac mac = cli->info.mac;
    if (direction == FWSTFTPState::ToClient) {
        if (!error.isEmpty()) {
            emit clientRegistrySaveError(cli, error);
        } else {
            emit message(mac, QLatin1String("[FWS] ") + tr("Configuration saved to %1").arg(mac.toString()), true);
            emit clientRegistrySaveComplete(cli);
        }
    } else {
        if (!error.isEmpty()) {
            emit clientRegistryLoadError(cli, error);
        } else {
            emit message(mac, QLatin1String("[FWS] ") + tr("Configuration loaded from %1").arg(mac.toString()), true);
            emit clientRegistryLoadComplete(cli);
        }
    }
    return true;
}

void FWSServer::updateRegistryPercent(FWSClientItem *cli)
{
    FWSTFTPState *state = cli ? cli->config : nullptr;
    if (!state)
        return;
    const quint32 size = quint32(state->registryData.size());
    const int value = size > 0 ? int(quint32(quint64(state->position) * 100 / size) - 1) : -1;
    if (value != state->progress) {
        state->progress = value;
        emit clientRegistryProgress(cli, value);
    }
}

// --------------------------------------------------------------------------
// Syslog

void FWSServer::processSyslog(IPv4 sender, const unsigned char *data, unsigned len)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(qMin<unsigned>(len, 0x7FFFFFFF)));
    int start = 0;
    if (text.startsWith(QLatin1Char('<'))) {
        const int close = text.indexOf(QLatin1Char('>'));
        start = close < 0 ? text.size() : close + 1;
    }
    if (text.size() < 15)
        return;
    const QString stamp = text.mid(start, 15);
    QString rest = text.mid(start + 16);
    // The host name goes.
    const int blank = rest.indexOf(QLatin1Char(' '));
    if (blank > 0)
        rest = rest.mid(blank + 1);
    // The device's text is shown, never carried out by the terminal view.
    emit message(sender, Tools::visibleControls(stamp + QLatin1Char(' ') + rest), true);
}
