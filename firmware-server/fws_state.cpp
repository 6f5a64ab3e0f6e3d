/*
 * Holds the firmware server's data: a device's registry image, kept as a fixed buffer of Size
 * bytes with a used length; the device record and its text forms; the devices kept in pools; and
 * the state that owns the pools, the "Other" pool among them. A pool owns its devices both as
 * their QObject parent and through its list, and keeps the two in step. The state keeps the pools
 * in its own list and deletes them itself. The configuration is saved to and restored from
 * QSettings under one group.
 */
#include "fws_state.h"

#include "fws_project_link.h"
#include "fws_server.h"
#include "fws_state_model.h"
#include "fws_tftp_state.h"
#include "registry.h"

#include <QSettings>
#include <QtEndian>

#include <cstring>

// --------------------------------------------------------------------------
// FWSClientRegistry

FWSClientRegistry::FWSClientRegistry()
    : buf(new unsigned char[Size]())
{
}

// Each registry owns a buffer of its own, so a copy duplicates all Size bytes and not just the
// used part.
FWSClientRegistry::FWSClientRegistry(const FWSClientRegistry &other)
    : buf(new unsigned char[Size])
    , used(other.used)
{
    std::memcpy(buf, other.buf, Size);
}

// Assignment reuses the existing buffer. Self-assignment is skipped, since memcpy onto the same
// memory is undefined.
FWSClientRegistry &FWSClientRegistry::operator=(const FWSClientRegistry &other)
{
    if (this != &other) {
        std::memcpy(buf, other.buf, Size);
        used = other.used;
    }
    return *this;
}

FWSClientRegistry::~FWSClientRegistry()
{
    delete[] buf;
}

// Input past Size bytes is dropped, and used becomes the number of bytes copied. Buffer bytes past
// that point keep their old content; an empty array sets used to 0 and copies nothing.
FWSClientRegistry &FWSClientRegistry::operator=(const QByteArray &bytes)
{
    const unsigned n = unsigned(qMin<qint64>(bytes.size(), Size));
    if (n)
        std::memcpy(buf, bytes.constData(), n);
    used = n;
    return *this;
}

bool FWSClientRegistry::operator==(const FWSClientRegistry &other) const
{
    // Only the first used bytes are compared; bytes past that length may differ between equal
    // registries.
    return used == other.used && std::memcmp(buf, other.buf, used) == 0;
}

void FWSClientRegistry::setUsedLength(unsigned n)
{
    used = qMin<unsigned>(n, Size);
}

namespace {

// A default value: written only when the image lacks the key.
struct DefaultValue
{
    uint32_t section;
    uint32_t key;
    unsigned length;
    // Only the first `length` bytes of the little-endian form reach reg_set_value: a length of 1
    // passes the low byte, a length of 0 passes none.
    uint32_t number; // little-endian 32-bit (or one byte for a length of 1)
};

const uint32_t SystemSection = 0xFFC40000;
const uint32_t NetworkSection = 0xFFC40100;
const uint32_t SerialSection = 0xFFC402FF;

const DefaultValue defaults[] = {
    {SystemSection, 0x02C40001, 1, 0},  // Development mode
    {SystemSection, 0x02C40002, 1, 1},  // Restrict Access
    {SystemSection, 0x03C40003, 0, 0},  // Timezone
    {SystemSection, 0x19C40005, 0, 0},  // Password
    {SystemSection, 0x10C40006, 4, 0},  // Display Orientation
    {NetworkSection, 0x10C40100, 4, 1}, // Mode: DHCP
    {NetworkSection, 0x14C40101, 4, 0}, // IP Address
    {NetworkSection, 0x14C40102, 4, 0}, // Netmask
    {NetworkSection, 0x14C40103, 4, 0}, // Gateway
    {NetworkSection, 0x14C40104, 4, 0}, // Boot Host
    {NetworkSection, 0x03C40105, 0, 0}, // Boot path
    {NetworkSection, 0x14C40108, 4, 0}, // Application Server IP
    {NetworkSection, 0x11C40109, 4, 0}, // Application Server Port
    {NetworkSection, 0x03C4010A, 0, 0}, // Application Server Path
    {NetworkSection, 0x03C4010B, 0, 0}, // Application Server URL Scheme
    {NetworkSection, 0x11C4010D, 4, 0}, // Incoming Port
};

const uint32_t SerialSpeedKey = 0x11C40200;
const uint32_t FirstSerialPort = 0xFFC40200; // ttyS0 .. ttyS5
const int SerialPorts = 6;

void ensureValue(registry_handle *section, uint32_t key, unsigned length, uint32_t number)
{
    // A missing section is skipped. A non-zero reg_query_value result leaves the key as it is, so
    // values the image already has are never overwritten.
    if (!section || reg_query_value(section, key, nullptr))
        return;
    unsigned char bytes[4];
    qToLittleEndian<quint32>(number, bytes);
    reg_set_value(section, key, bytes, length);
}

} // namespace

void FWSClientRegistry::initConfig()
{
    // The registry is opened in place over the buffer. If it cannot be opened, the image and used
    // both stay unchanged.
    registry_handle *root = reg_open(buf, Size);
    if (!root)
        return;
    // Sections in the order of the table, each at the end of its parent.
    reg_create_section(root, SystemSection);
    reg_create_section(root, NetworkSection);
    // The serial section holds six subsections, FirstSerialPort to FirstSerialPort + 5, and each
    // gets a speed key of 0 if it has none.
    registry_handle *serial = reg_create_section(root, SerialSection);
    if (serial)
        for (int i = 0; i < SerialPorts; ++i)
            reg_create_section(serial, FirstSerialPort + uint32_t(i));

    for (const DefaultValue &d : defaults)
        ensureValue(reg_find_section(root, d.section), d.key, d.length, d.number);
    if (serial)
        for (int i = 0; i < SerialPorts; ++i)
            ensureValue(reg_find_section(serial, FirstSerialPort + uint32_t(i)), SerialSpeedKey, 4, 0);

    // The used length is taken from the registry itself after the writes, clamped to the buffer.
    used = qMin<unsigned>(reg_used_size(root), Size);
    reg_close(root);
}

// --------------------------------------------------------------------------
// FWSClientInfo

bool FWSClientInfo::operator==(const FWSClientInfo &o) const
{
    // Equality covers the fields listed here.
    return mac == o.mac && address == o.address && gateway == o.gateway && netMode == o.netMode
        && devMode == o.devMode && boardId == o.boardId && boardName == o.boardName
        && systemName == o.systemName && cpuId == o.cpuId && serialNumber == o.serialNumber
        && madeDate == o.madeDate && dateCodeS == o.dateCodeS && dateCodeD == o.dateCodeD;
}

QString FWSClientInfo::prettyName() const
{
    const QString board = boardName.isEmpty() ? QString::number(boardId) : boardName;
    // The board name is used, or its number when it has none, followed by the serial number
    // shifted right by 8 bits. For example, board id 12 with serial 0x1234 gives "12-18".
    return board + QLatin1Char('-') + QString::number(serialNumber >> 8);
}

QString FWSClientInfo::dateCodeText(quint32 code)
{
    if (code > 9999)
        return QString::number(code);
    // A code up to 9999 is printed as its two low digits and then its high digits, each padded to
    // two places: 1203 gives "0312". A larger code is printed as it stands.
    return QStringLiteral("%1%2").arg(code % 100, 2, 10, QLatin1Char('0')).arg(code / 100, 2, 10, QLatin1Char('0'));
}

QString FWSClientInfo::toDescription() const
{
    QString text = prettyName();
    // Equal non-zero S and D codes are printed once, as D. Otherwise each non-zero code is printed
    // with its own letter, and a zero code is left out.
    if (dateCodeS != 0 && dateCodeS == dateCodeD) {
        text += QLatin1String(" D") + dateCodeText(dateCodeD);
    } else {
        if (dateCodeS != 0)
            text += QLatin1String(" S") + dateCodeText(dateCodeS);
        if (dateCodeD != 0)
            text += QLatin1String(" D") + dateCodeText(dateCodeD);
    }
    if (!systemName.isEmpty())
        text += QLatin1String(" (") + systemName + QLatin1Char(')');
    return text;
}

QStringList FWSClientInfo::formatted() const
{
    QString first;
    // The first line stays empty when the device has neither a board name nor a board id.
    if (!boardName.isEmpty() || boardId != 0)
        first = tr("%1 manufactured on %2").arg(prettyName(), madeDate.toString(Qt::TextDate));
    QString second = QLatin1String("MAC: ") + mac.toString();
    if (!address.ip().isNull()) {
        const int bits = address.netmask().netmaskBits();
        second += QLatin1String("  IP: ") + address.ip().toString() + QLatin1Char('/')
            + (bits >= 0 ? QString::number(bits) : address.netmask().toString());
        if (!gateway.isNull())
            second += QLatin1String(" (GW=") + gateway.toString() + QLatin1Char(')');
    }
    return QStringList{first, second};
}

QString FWSClientInfo::networkModeName(int mode)
{
    switch (mode) {
    case 0:
        return QStringLiteral("DISABLED");
    case 1:
        return QStringLiteral("DHCP");
    case 2:
        return QStringLiteral("STATIC");
    default:
        return QString::number(mode);
    }
}

// The reverse of networkModeName(). Other decimal text is returned as its number, and text that is
// not a number gives -1.
int FWSClientInfo::networkMode(const QString &name)
{
    if (name == QLatin1String("DISABLED"))
        return 0;
    if (name == QLatin1String("DHCP"))
        return 1;
    if (name == QLatin1String("STATIC"))
        return 2;
    bool ok = false;
    const int mode = name.toInt(&ok, 10);
    return ok ? mode : -1;
}

// --------------------------------------------------------------------------
// FWSClientItem

FWSClientItem::FWSClientItem(FWSPoolItem *pool)
    : QObject(pool)
{
}

FWSClientItem::~FWSClientItem() = default;

FWSPoolItem *FWSClientItem::pool() const
{
    return qobject_cast<FWSPoolItem *>(parent());
}

bool FWSClientItem::isExpired(const QDateTime &now) const
{
    // Only offered and assigned devices can expire. An age that comes out negative counts as
    // expired. An offer expires after 60 s; an assignment expires after the pool's lease time, or
    // 900 s for a device without a pool. For example, a lease of 10 is raised to 30, so an
    // assignment expires at 31 s.
    if (dhcp != Offered && dhcp != Assigned)
        return false;
    const qint64 s = stateTime.secsTo(now);
    if (s < 0)
        return true;
    if (dhcp == Offered)
        return s > 60;
    const FWSPoolItem *p = pool();
    return s > qint64(p ? p->leaseTime() : 900);
}

bool FWSClientItem::isAlienClient() const
{
    const FWSPoolItem *p = pool();
    // A device without a pool counts as alien.
    return !p || p->isAlienPool();
}

QString FWSClientItem::dhcpStateName(int state)
{
    switch (state) {
    case Undefined:
        return QStringLiteral("Undefined");
    case Offered:
        return QStringLiteral("Offered");
    case Assigned:
        return QStringLiteral("Assigned");
    default:
        return QString::number(state);
    }
}

int FWSClientItem::dhcpState(const QString &name)
{
    if (name == QLatin1String("Undefined"))
        return Undefined;
    if (name == QLatin1String("Offered"))
        return Offered;
    if (name == QLatin1String("Assigned"))
        return Assigned;
    // Decimal text that is not a state name is returned as its number; anything else gives -1.
    bool ok = false;
    const int state = name.toInt(&ok, 10);
    return ok ? state : -1;
}

void FWSClientItem::cloneFrom(const FWSClientItem &other)
{
    // The DHCP state and the pool are not copied; only these four members are.
    info = other.info;
    resets = other.resets;
    properties = other.properties;
    enabled = other.enabled;
}

// --------------------------------------------------------------------------
// FWSPoolItem

FWSPoolItem::FWSPoolItem(FWSState *state)
    : owner(state)
{
}

FWSPoolItem::~FWSPoolItem()
{
    if (FWSProjectLink *p = proj) {
        // proj is cleared before the call, so anything that reaches back through this pool during
        // setPool(nullptr) finds no link.
        proj = nullptr;
        p->setPool(nullptr);
    }
    // Each device is taken out of the list and unparented before it is deleted, so QObject's
    // deletion of children cannot delete it a second time.
    while (!list.isEmpty())
        delete removeClient(list.size() - 1);
}

quint32 FWSPoolItem::leaseTime() const
{
    // A lease of 0 means 900 s, and any lease below 30 is raised to 30.
    if (lease == 0)
        return 900;
    return lease < 30 ? 30 : lease;
}

void FWSPoolItem::setDirty(bool on)
{
    // The signal fires only on a change, with one exception: setting dirty again after a failed
    // save emits once more and clears saveFailed.
    if (on == dirty && !(on && saveFailed))
        return;
    dirty = on;
    saveFailed = false;
    emit dirtyChanged(on);
}

bool FWSPoolItem::isAlienPool() const
{
    return owner && owner->alienPool() == this;
}

FWSClientItem *FWSPoolItem::findFirstClient(Mac mac) const
{
    const int i = findFirst(mac);
    return i < 0 ? nullptr : list.at(i);
}

FWSClientItem *FWSPoolItem::findFirstClient(IPv4 address) const
{
    const int i = findFirst(address);
    return i < 0 ? nullptr : list.at(i);
}

FWSClientItem *FWSPoolItem::findFirstAssignedClient(IPv4 address) const
{
    // A null address, a disabled pool or a disabled device is never matched.
    if (address.isNull() || !enabled)
        return nullptr;
    for (FWSClientItem *c : list)
        if (c->enabled && c->dhcp == FWSClientItem::Assigned && c->info.address.ip() == address)
            return c;
    return nullptr;
}

int FWSPoolItem::findFirst(Mac mac) const
{
    // A null MAC, a disabled pool or a disabled device is never matched.
    if (mac.isNull() || !enabled)
        return -1;
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i)->enabled && list.at(i)->info.mac == mac)
            return i;
    return -1;
}

int FWSPoolItem::findFirst(IPv4 address) const
{
    if (address.isNull() || !enabled)
        return -1;
    for (int i = 0; i < list.size(); ++i)
        if (list.at(i)->enabled && list.at(i)->info.address.ip() == address)
            return i;
    return -1;
}

void FWSPoolItem::addClient(FWSClientItem *client, int index)
{
    // Reparenting makes pool() return this pool. An index out of range, -1 included, appends the
    // device.
    client->setParent(this);
    if (index >= 0 && index < list.size())
        list.insert(index, client);
    else
        list.append(client);
}

FWSClientItem *FWSPoolItem::removeClient(int index)
{
    // The caller takes ownership of the returned device. The index must be valid for takeAt().
    FWSClientItem *client = list.takeAt(index);
    client->setParent(nullptr);
    return client;
}

void FWSPoolItem::clear()
{
    // The enabled flag and the project link are kept.
    file.clear();
    poolName.clear();
    firmware.clear();
    lease = 0;
    while (!list.isEmpty())
        delete removeClient(list.size() - 1);
    expanded = false;
    dirty = false;
    saveFailed = false;
}

QList<Mac> FWSPoolItem::macs() const
{
    QList<Mac> out;
    // Devices with a null MAC are skipped; duplicate MACs appear as many times as they occur.
    for (const FWSClientItem *c : list)
        if (!c->info.mac.isNull())
            out << c->info.mac;
    return out;
}

void FWSPoolItem::resetClients()
{
    // Nothing happens for a disabled pool, for a pool its state no longer lists, or when there is
    // no server.
    if (!enabled || !owner || owner->find(this) < 0)
        return;
    FWSServer *server = owner->model() ? owner->model()->server() : nullptr;
    if (!server)
        return;
    // A reset may run for a while; the list may change meanwhile.
    const QList<FWSClientItem *> devices = list;
    for (FWSClientItem *c : devices)
        if (list.contains(c) && c->enabled)
            server->resetClient(c);
}

void FWSPoolItem::projectDestroyed()
{
    proj = nullptr;
    // The pool is removed through the model rather than deleted here.
    if (owner && owner->model())
        owner->model()->removeItem(this);
}

void FWSPoolItem::savePool()
{
    if (owner && owner->model())
        owner->model()->savePool(this);
}

// --------------------------------------------------------------------------
// FWSState

static const char SettingsGroup[] = "FWSServer";

FWSState::FWSState(FWSStateModel *model)
    : QObject(model)
    , owner(model)
{
    // A new state starts with only the "Other" pool and with the server enabled.
    loadDefaultState();
}

FWSState::~FWSState()
{
    clear();
}

void FWSState::loadDefaultState()
{
    // Only the enabled flag is set here; the other configuration fields keep their values.
    clear();
    ensureAlienPool();
    config.enabled = true;
}

void FWSState::ensureAlienPool()
{
    // Calling it again does nothing while the "Other" pool exists.
    if (alien)
        return;
    alien = new FWSPoolItem(this);
    alien->setName(QStringLiteral("Other"));
    pools.append(alien);
}

void FWSState::clear()
{
    // Each pool leaves the list before it is deleted, so that no lookup
    // during its destruction finds it.
    while (!pools.isEmpty()) {
        FWSPoolItem *p = pools.takeLast();
        if (p == alien)
            alien = nullptr;
        delete p;
    }
    // Cleared again in case the "Other" pool was never in the list.
    alien = nullptr;
}

FWSClientItem *FWSState::findFirstClient(Mac mac) const
{
    for (const FWSPoolItem *p : pools)
        if (FWSClientItem *c = p->findFirstClient(mac))
            return c;
    return nullptr;
}

FWSClientItem *FWSState::findFirstAssignedClient(IPv4 address) const
{
    for (const FWSPoolItem *p : pools)
        if (FWSClientItem *c = p->findFirstAssignedClient(address))
            return c;
    return nullptr;
}

// Unlike findFirstClient(), this includes disabled pools and disabled devices, and a null MAC is
// matched as well.
QList<FWSClientItem *> FWSState::findAll(Mac mac) const
{
    QList<FWSClientItem *> out;
    for (const FWSPoolItem *p : pools)
        for (FWSClientItem *c : p->clients())
            if (c->info.mac == mac)
                out << c;
    return out;
}

void FWSState::saveConfig() const
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    settings.setValue(QStringLiteral("Enabled"), config.enabled);
    settings.setValue(QStringLiteral("LogMode"), config.logMode);
    // Addresses are stored as text.
    settings.setValue(QStringLiteral("LogServer"), config.logServer.toString());
    settings.setValue(QStringLiteral("DefaultGateway"), config.defaultGateway.toString());
}

void FWSState::restoreConfig()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(SettingsGroup));
    // A missing or unparsable value keeps the current one, and LogMode is taken only when it reads
    // as an integer.
    config.enabled = settings.value(QStringLiteral("Enabled"), config.enabled).toBool();
    if (settings.contains(QStringLiteral("LogMode"))) {
        bool ok = false;
        const int mode = settings.value(QStringLiteral("LogMode")).toInt(&ok);
        if (ok)
            config.logMode = mode;
    }
    IPv4 address;
    if (address.fromString(settings.value(QStringLiteral("LogServer")).toString()))
        config.logServer = address;
    if (address.fromString(settings.value(QStringLiteral("DefaultGateway")).toString()))
        config.defaultGateway = address;
    // Makes sure the "Other" pool exists after a restore.
    ensureAlienPool();
}
