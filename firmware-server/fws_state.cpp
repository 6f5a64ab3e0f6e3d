#include "fws_state.h"
#include "registry.h"

#include <cstring>

// --------------------------------------------------------------------------
// FWSClientRegistry

FWSClientRegistry::FWSClientRegistry()
    : buf(new unsigned char[Size]())
{
}

FWSClientRegistry::FWSClientRegistry(const FWSClientRegistry &other)
    : buf(new unsigned char[Size])
    , used(other.used)
{
    std::memcpy(buf, other.buf, Size);
}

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
    if (!section || reg_query_value(section, key, nullptr))
        return;
    const unsigned char bytes[4] = {static_cast<unsigned char>(number), static_cast<unsigned char>(number >> 8),
                                    static_cast<unsigned char>(number >> 16),
                                    static_cast<unsigned char>(number >> 24)};
    reg_set_value(section, key, bytes, length);
}

} // namespace

void FWSClientRegistry::initConfig()
{
    registry_handle *root = reg_open(buf, Size);
    if (!root)
        return;
    // Sections in the order of the table, each at the end of its parent.
    reg_create_section(root, SystemSection);
    reg_create_section(root, NetworkSection);
    registry_handle *serial = reg_create_section(root, SerialSection);
    if (serial)
        for (int i = 0; i < SerialPorts; ++i)
            reg_create_section(serial, FirstSerialPort + uint32_t(i));

    for (const DefaultValue &d : defaults)
        ensureValue(reg_find_section(root, d.section), d.key, d.length, d.number);
    if (serial)
        for (int i = 0; i < SerialPorts; ++i)
            ensureValue(reg_find_section(serial, FirstSerialPort + uint32_t(i)), SerialSpeedKey, 4, 0);

    used = qMin<unsigned>(reg_used_size(root), Size);
    reg_close(root);
}
