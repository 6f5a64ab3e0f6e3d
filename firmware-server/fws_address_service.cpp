/*
 * Answers DHCP discover and request messages from devices whose entry carries a configured
 * address. processDHCP parses and logs each message. A discover goes through pickAddress, which
 * marks the device Offered and copies its configured address into its reported info. A request is
 * acknowledged only for a device already Offered or Assigned that asks for its configured address.
 * Both paths end in sendDHCP, which builds the whole reply in one zeroed buffer, appends options
 * through OptionWriter and broadcasts it through the host.
 */
#include "fws_address_service.h"

#include "dhcp_message.h"
#include "fws_service_host.h"
#include "fws_state_model.h"
#include "udp-socket.h"
#include "visible-controls.h"

#include <QFileInfo>
#include <QtEndian>

#include <cstring>

using DHCP::Option;

namespace {

const char VendorClass[] = "VantrelManager";

// Appends options to a reply; the caller's buffer has room for every option
// the reply may carry.
struct OptionWriter
{
    unsigned char *buffer;
    unsigned pos;

    void add(Option option, const void *value, unsigned length)
    {
        // Each option is a tag byte, a length byte and the value, so a 4-byte value advances pos
        // by 6.
        buffer[pos] = static_cast<unsigned char>(option);
        buffer[pos + 1] = static_cast<unsigned char>(length);
        std::memcpy(buffer + pos + 2, value, length);
        pos += 2 + length;
    }
    void add8(Option option, unsigned char value) { add(option, &value, 1); }
    void add16(Option option, quint16 value)
    {
        unsigned char v[2];
        qToBigEndian<quint16>(value, v);
        add(option, v, 2);
    }
    void add32(Option option, quint32 value)
    {
        unsigned char v[4];
        qToBigEndian<quint32>(value, v);
        add(option, v, 4);
    }
    void end() { buffer[pos++] = static_cast<unsigned char>(Option::End); }
};

} // namespace

FWSAddressService::FWSAddressService(FWSServiceHost &owner)
    : host(owner)
    , bootFiles(owner)
{
}

void FWSAddressService::processDHCP(IPv4 sender, const unsigned char *data, unsigned len)
{
    dhcp_message m;
    // Messages that fail to parse are dropped silently. After logging, types other than discover
    // and request get no answer.
    if (!parseDHCPRequest(sender, data, len, &m))
        return;
    host.log(m.mac,
             QStringLiteral("[FWS] %1 for %2(%3) from %4")
                 .arg(DHCP::messageTypeName(m.type), m.requested.toString(), Tools::visibleControls(m.vendorClass),
                      m.mac.toString()),
             true);
    if (m.type == int(DHCP::MessageType::Discover))
        processDHCPDiscover(m);
    else if (m.type == int(DHCP::MessageType::Request))
        processDHCPRequest(m);
}

FWSClientItem *FWSAddressService::pickAddress(Mac mac)
{
    FWSStateModel &model = host.deviceModel();
    FWSClientItem *cli = model.state()->findFirstClient(mac);
    if (!cli || cli->isAlienClient())
        return nullptr;
    const FWSAddressEntry &configured = cli->properties.address;
    // An address whose netmask is no run of leading ones (netmaskBits below 0) is never offered.
    if (configured.ip().isNull() || configured.netmask().netmaskBits() < 0)
        return nullptr;
    cli->dhcp = FWSClientItem::Offered;
    cli->stateTime = model.now();

    FWSClientInfo info = cli->info;
    info.address = FWSAddressEntry(configured.ip(), configured.netmask());
    info.gateway = cli->properties.gateway;
    info.devMode = 1;
    // Only a real change of the reported info is passed on as Persistent; the Offered state and
    // time alone go out as DisplayOnly.
    const bool changed = info != cli->info;
    cli->info = info;
    model.itemChanged(cli, changed ? FWSStateModel::Persistent : FWSStateModel::DisplayOnly);
    model.dropOtherAssignments(cli, configured.ip(), mac);
    return cli;
}

void FWSAddressService::processDHCPDiscover(const dhcp_message &m)
{
    FWSClientItem *cli = pickAddress(m.mac);
    if (!cli)
        return;
    host.endTFTPTransfer(cli);
    cli->vendorClass = m.vendorClass;
    // Local addresses are refreshed first, so an interface configured since the last refresh can
    // be the reply's source. Without one matching the device's configured entry, no offer is sent.
    host.updateLocalAddresses();
    if (host.findInterfaceAddress(cli->properties.address).isNull())
        return;
    // Clearing the cached path makes bootFiles search the firmware folder again for this offer.
    cli->bootFile.clear();
    sendDHCP(int(DHCP::MessageType::Offer), m, cli);
}

void FWSAddressService::processDHCPRequest(const dhcp_message &m)
{
    FWSStateModel &model = host.deviceModel();
    FWSClientItem *cli = model.state()->findFirstClient(m.mac);
    if (!cli)
        return;
    const QDateTime now = model.now();
    // A request is answered only while the device is not expired, is Offered or Assigned, and asks
    // for exactly its configured address. Anything else is ignored, not refused.
    if (cli->isExpired(now) || (cli->dhcp != FWSClientItem::Offered && cli->dhcp != FWSClientItem::Assigned)
        || cli->properties.address.ip() != m.requested)
        return;
    // Compared before the assignment below, so a repeated request in the same instant from a
    // device already Assigned triggers no model update.
    const bool changed = cli->stateTime != now || cli->dhcp != FWSClientItem::Assigned;
    cli->stateTime = now;
    cli->dhcp = FWSClientItem::Assigned;
    if (changed)
        model.itemChanged(cli, FWSStateModel::DisplayOnly);
    host.endTFTPTransfer(cli);
    cli->vendorClass = m.vendorClass;
    sendDHCP(int(DHCP::MessageType::Ack), m, cli);
}

void FWSAddressService::sendDHCP(int type, const dhcp_message &request, const FWSClientItem *cli)
{
    using namespace DHCP;
    const FWSAddressEntry &configured = cli->properties.address;
    host.log(configured.ip(),
             QStringLiteral("[FWS] %1 on %2 to %3")
                 .arg(messageTypeName(type), configured.ip().toString(), request.mac.toString()),
             true);
    // The log line above is written even when no reply follows for lack of a pool or a local
    // address.
    const FWSPoolItem *pool = cli->pool();
    if (!pool)
        return;
    const IPv4 self = host.findInterfaceAddress(configured);
    if (self.isNull())
        return;

    // The boot file is announced only when its name fits the header field
    // and its size is sensible.
    const QString bootPath = bootFiles.bootFile(const_cast<FWSClientItem *>(cli));
    QByteArray bootName;
    quint32 blocks = 0;
    if (!bootPath.isEmpty()) {
        const QByteArray name = QFileInfo(bootPath).fileName().toUtf8();
        const qint64 size = QFileInfo(bootPath).size();
        // The name must be shorter than the header field so the zeroed buffer leaves it
        // terminated. Blocks count 512-byte units rounded up, so a 1000-byte file gives 2.
        if (name.size() < int(BootFileNameSize) && size >= 1 && size <= FWSBootFileLookup::MaxBootFile) {
            bootName = name;
            blocks = quint32((size + 511) / 512);
        }
    }

    // Zero-initialised, so every header field not set below goes out as 0.
    unsigned char reply[UDPSocket::MaxDatagram] = {};
    reply[Op] = BootReply;
    reply[HardwareType] = Ethernet;
    reply[HardwareLength] = EthernetLength;
    qToBigEndian<quint32>(request.xid, reply + Xid);
    qToBigEndian<quint16>(request.secs, reply + Secs);
    qToBigEndian<quint32>(configured.ip().value(), reply + YourAddress);
    // The server address field names this host only when a boot file is announced.
    if (!bootName.isEmpty())
        qToBigEndian<quint32>(self.value(), reply + ServerAddress);
    request.mac.toBinary(reply + ClientHardware);
    if (!bootName.isEmpty())
        std::memcpy(reply + BootFileName, bootName.constData(), size_t(bootName.size()));
    std::memcpy(reply + Cookie, MagicCookie, 4);

    const FWSConfig &config = host.deviceModel().state()->config;
    const quint32 lease = pool->leaseTime();
    OptionWriter o{reply, Options};
    o.add8(Option::MessageType, static_cast<unsigned char>(type));
    o.add32(Option::ServerIdentifier, self.value());
    o.add(Option::VendorClass, VendorClass, sizeof VendorClass - 1);
    o.add32(Option::SubnetMask, configured.netmask().value());
    o.add32(Option::BroadcastAddress, configured.broadcast().value());
    o.add32(Option::LeaseTime, lease);
    // With a lease of 3600 s the renewal time is 1800 s and the rebinding time 3585 s.
    o.add32(Option::RenewalTime, lease / 2);
    o.add32(Option::RebindingTime, lease - 15);
    IPv4 logAddress;
    quint16 logPort = 0;
    // logMode 1 points devices at this host's own Port, and 2 at the configured log server's
    // syslog port. Any other value sends neither log option.
    if (config.logMode == 1) {
        logAddress = self;
        logPort = FWSServiceHost::Port;
    } else if (config.logMode == 2) {
        logAddress = config.logServer;
        logPort = FWSServiceHost::SyslogPort;
    }
    if (!logAddress.isNull()) {
        o.add32(Option::LogServer, logAddress.value());
        // The vendor-specific option carries one sub-option: the VendorLogPort tag, length 2, then
        // the port in big-endian order.
        unsigned char vendor[4] = {VendorLogPort, 2};
        qToBigEndian<quint16>(logPort, vendor + 2);
        o.add(Option::VendorSpecific, vendor, 4);
    }
    if (!config.defaultGateway.isNull())
        o.add32(Option::Router, config.defaultGateway.value());
    // The block count saturates: an image of 32 MiB or more would otherwise
    // be announced with the low 16 bits of its size.
    if (!bootName.isEmpty())
        o.add16(Option::BootFileSize, quint16(qMin<quint32>(blocks, 0xFFFF)));
    // The End tag is counted in pos, so exactly the bytes written are broadcast.
    o.end();
    host.broadcast(reply, o.pos, "DHCP");
}
