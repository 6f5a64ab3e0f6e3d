// A small stand-in for a controller on the network, for the end-to-end
// tests of the firmware server. It is written from the documented datagram
// layouts alone (it shares no code with the server) and runs inside the
// test's peer network namespace, on UDP port 65533 like a device.
//
//   fws-device-sim dhcp <mac> <vendor-class> [timeout-ms]
//       DISCOVER, wait for the OFFER, REQUEST the offered address, wait for
//       the ACK; prints "OFFER ..." / "ACK ..." lines with the reply fields
//       and options, or "TIMEOUT <stage>" (exit code 2).
//
//   fws-device-sim discover <mac> <server-address> [timeout-ms] [refusal]
//       First sends a syslog line to the server from a port other than
//       65533, then answers the DISCOVER protocol until the time is up:
//       a scan with its information (board "sim"), a configuration load
//       with a 2000-byte image in two blocks, a configuration save by
//       acknowledging every block. Prints "SCAN", "LOADED",
//       "SAVED <bytes> <first 16 bytes in hex>" and "IMAGE <all bytes in
//       hex>" as they happen, and ends after the save. The refusal
//       "deny-load" answers a load with Denied, "error-save" answers a
//       save's announcement with Error; the simulator ends after either,
//       printing "DENIED" or "ERROR".
//
// The MAC is twelve hex digits.
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

// The socket binds this port, sendTo defaults to it, and the server is addressed on it as well.
const uint16_t DevicePort = 65533;
// Shared by sendTo and receive; it stays -1 until openSocket runs, so each mode opens it before
// its first send.
int sock = -1;

// Prints the errno text of the last failed call and exits with 1, the same code a bad command line
// gets.
void fail(const char *what)
{
    std::fprintf(stderr, "fws-device-sim: %s: %s\n", what, std::strerror(errno));
    std::exit(1);
}

void openSocket()
{
    sock = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (sock < 0)
        fail("socket");
    // SO_BROADCAST is needed for the dhcp mode's sends to INADDR_BROADCAST.
    const int on = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // A zeroed address binds every local interface.
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(DevicePort);
    if (::bind(sock, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0)
        fail("bind");
}

// The address is taken in host order and converted here.
void sendTo(const Bytes &data, uint32_t address, uint16_t port = DevicePort)
{
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(address);
    if (::sendto(sock, data.data(), data.size(), 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0)
        fail("sendto");
}

// The next datagram within the time left, or false.
bool receive(Bytes *data, uint32_t *from, Clock::time_point deadline)
{
    // The time left is recomputed on each pass, so a failed poll or recvfrom never stretches the
    // deadline.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p = {sock, POLLIN, 0};
        // On a poll timeout the next pass finds no time left and returns false.
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        // A datagram longer than 4096 bytes is cut to the buffer.
        uint8_t buffer[4096];
        sockaddr_in sender = {};
        socklen_t length = sizeof sender;
        const ssize_t n = ::recvfrom(sock, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr *>(&sender), &length);
        if (n < 0)
            continue;
        data->assign(buffer, buffer + n);
        *from = ntohl(sender.sin_addr.s_addr);
        return true;
    }
}

// Writes big-endian into bytes that must already exist; the vector is never grown here, e.g.
// 0x1500 becomes 15 00.
void put16(Bytes &b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

void put32(Bytes &b, size_t at, uint32_t v)
{
    put16(b, at, uint16_t(v >> 16));
    put16(b, at + 2, uint16_t(v));
}

uint32_t get32(const Bytes &b, size_t at)
{
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

std::string dotted(uint32_t a)
{
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return text;
}

std::string hex(const uint8_t *p, size_t n)
{
    std::string out;
    char two[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02x", p[i]);
        out += two;
    }
    return out;
}

// Needs exactly twelve characters; each pair goes through strtoul base 16, and a pair that leaves
// a character unread fails the whole MAC.
bool parseMac(const char *text, uint8_t mac[6])
{
    if (std::strlen(text) != 12)
        return false;
    for (int i = 0; i < 6; ++i) {
        char two[3] = {text[2 * i], text[2 * i + 1], 0};
        char *end = nullptr;
        mac[i] = uint8_t(std::strtoul(two, &end, 16));
        if (*end)
            return false;
    }
    return true;
}

// --- the address service ---------------------------------------------

void option(Bytes &b, uint8_t code, const void *value, size_t length)
{
    // The value's length is stored in one byte, so it has to be below 256.
    b.push_back(code);
    b.push_back(uint8_t(length));
    const uint8_t *p = static_cast<const uint8_t *>(value);
    b.insert(b.end(), p, p + length);
}

Bytes dhcpRequest(int type, const uint8_t mac[6], uint32_t xid, const std::string &vendor, uint32_t requested,
                  uint32_t server)
{
    // Bytes 0 to 235 are the fixed header and 236 to 239 the magic cookie; options start at 240,
    // where awaitReply begins reading them.
    Bytes b(240, 0);
    b[0] = 1; // BOOTREQUEST
    b[1] = 1; // Ethernet
    b[2] = 6;
    put32(b, 4, xid);
    std::memcpy(&b[28], mac, 6);
    const uint8_t cookie[4] = {0x63, 0x82, 0x53, 0x63};
    std::memcpy(&b[236], cookie, 4);
    const uint8_t t = uint8_t(type);
    // The message type is 1 (DISCOVER) or 3 (REQUEST), as runDhcp passes it.
    option(b, 53, &t, 1);
    // The client identifier is a type byte of 1 followed by the MAC, seven bytes in all.
    uint8_t id[7] = {1};
    std::memcpy(id + 1, mac, 6);
    option(b, 61, id, 7);
    const uint8_t params[] = {1, 3, 7, 13, 28, 43};
    option(b, 55, params, sizeof params);
    option(b, 60, vendor.data(), vendor.size());
    // A zero leaves out the requested address (50) and the server identifier (54), so the
    // DISCOVER, built with both zero, carries neither.
    if (requested) {
        uint8_t v[4] = {uint8_t(requested >> 24), uint8_t(requested >> 16), uint8_t(requested >> 8), uint8_t(requested)};
        option(b, 50, v, 4);
    }
    if (server) {
        uint8_t v[4] = {uint8_t(server >> 24), uint8_t(server >> 16), uint8_t(server >> 8), uint8_t(server)};
        option(b, 54, v, 4);
    }
    b.push_back(255);
    return b;
}

// Waits for a reply of that message type to this transaction; prints it.
bool awaitReply(int type, const uint8_t mac[6], uint32_t xid, Clock::time_point deadline, uint32_t *yiaddr,
                uint32_t *server)
{
    Bytes r;
    uint32_t from;
    while (receive(&r, &from, deadline)) {
        // A reply is kept only if it has at least 240 bytes, op 2, this xid and this MAC in the
        // hardware address field; the cookie is not checked.
        if (r.size() < 240 || r[0] != 2 || get32(r, 4) != xid || std::memcmp(&r[28], mac, 6) != 0)
            continue;
        int found = -1;
        std::vector<std::string> options;
        // Pad bytes (0) are skipped one at a time and 255 ends the walk; an option whose length or
        // value runs past the datagram also ends it, without an "OPT 255" line.
        for (size_t pos = 240; pos < r.size();) {
            const uint8_t code = r[pos];
            if (code == 255) {
                options.push_back("OPT 255");
                break;
            }
            if (code == 0) {
                ++pos;
                continue;
            }
            if (pos + 1 >= r.size() || pos + 2 + r[pos + 1] > r.size())
                break;
            const uint8_t length = r[pos + 1];
            if (code == 53 && length == 1)
                found = r[pos + 2];
            // The server identifier is taken from every reply that passes the header filter, even
            // one later skipped for its type.
            if (code == 54 && length == 4)
                *server = get32(r, pos + 2);
            options.push_back("OPT " + std::to_string(code) + " " + hex(&r[pos + 2], length));
            pos += 2 + length;
        }
        // A reply of another type is dropped after the walk, and its options are never printed.
        if (found != type)
            continue;
        *yiaddr = get32(r, 16);
        // The file field is 128 bytes at offset 108; strnlen keeps the read inside it when it
        // holds no NUL.
        const std::string file(reinterpret_cast<const char *>(&r[108]), strnlen(reinterpret_cast<const char *>(&r[108]), 128));
        // Type 2 prints as OFFER and anything else as ACK.
        std::printf("%s yiaddr=%s siaddr=%s file=%s len=%zu from=%s\n", type == 2 ? "OFFER" : "ACK",
                    dotted(*yiaddr).c_str(), dotted(get32(r, 20)).c_str(), file.c_str(), r.size(),
                    dotted(from).c_str());
        for (const std::string &o : options)
            std::printf("%s\n", o.c_str());
        std::fflush(stdout);
        return true;
    }
    return false;
}

int runDhcp(int argc, char **argv)
{
    uint8_t mac[6];
    if (argc < 4 || !parseMac(argv[2], mac))
        return 1;
    const std::string vendor = argv[3];
    // atoi turns a non-number into 0, which sets a deadline already passed and ends in "TIMEOUT
    // offer".
    const int timeout = argc > 4 ? std::atoi(argv[4]) : 5000;
    openSocket();
    // Only the low 16 bits of the pid vary, e.g. pid 0x1234 gives 0x5a5a1234.
    const uint32_t xid = 0x5a5a0000u | uint32_t(::getpid() & 0xFFFF);
    // One deadline covers both stages, so a slow OFFER leaves less time for the ACK.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    uint32_t offered = 0, server = 0;
    sendTo(dhcpRequest(1, mac, xid, vendor, 0, 0), INADDR_BROADCAST);
    if (!awaitReply(2, mac, xid, deadline, &offered, &server)) {
        std::printf("TIMEOUT offer\n");
        return 2;
    }
    // The REQUEST names the offered address and the server from the OFFER, and it is still
    // broadcast.
    sendTo(dhcpRequest(3, mac, xid, vendor, offered, server), INADDR_BROADCAST);
    uint32_t acked = 0;
    if (!awaitReply(5, mac, xid, deadline, &acked, &server)) {
        std::printf("TIMEOUT ack\n");
        return 2;
    }
    return 0;
}


// --- the DISCOVER protocol ---------------------------------------------

uint8_t crc8(const Bytes &b)
{
    // Starts at 0xFF and shifts right bit by bit; parseFrame recomputes it over every byte but the
    // last and compares it with that byte.
    uint8_t crc = 0xFF;
    for (uint8_t byte : b) {
        crc ^= byte;
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? uint8_t((crc >> 1) ^ 0x8C) : uint8_t(crc >> 1);
    }
    return crc;
}

void tlv(Bytes &b, uint16_t tag, const void *data, size_t length)
{
    const size_t at = b.size();
    b.resize(at + 4);
    // The length counts the tag's two bytes as well as the value, so a six-byte MAC gives 8 and
    // the whole TLV takes ten bytes.
    put16(b, at, uint16_t(length + 2));
    put16(b, at + 2, tag);
    const uint8_t *p = static_cast<const uint8_t *>(data);
    b.insert(b.end(), p, p + length);
}

void tlv32(Bytes &b, uint16_t tag, uint32_t v)
{
    const uint8_t d[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    tlv(b, tag, d, 4);
}

Bytes discoverFrame(uint16_t command, const uint8_t mac[6])
{
    // The two zero bytes after the eight-byte magic hold the command that put16 writes next.
    Bytes b = {'D', 'I', 'S', 'C', 'O', 'V', 'E', 'R', 0, 0};
    put16(b, 8, command);
    tlv(b, 0x1500, mac, 6);
    return b;
}

void finish(Bytes &b)
{
    // The CRC covers every byte so far, so this must follow the last TLV; any byte added
    // afterwards breaks the check.
    b.push_back(crc8(b));
}

struct Frame
{
    // The defaults mark a field whose TLV was absent; offset is 64-bit so that -1 can never match
    // a real 32-bit offset.
    int command = -1;
    bool forMe = false;
    int64_t offset = -1;
    uint32_t total = 0;
    Bytes data;
};

// A frame with a good CRC; its MAC TLV must name this device.
bool parseFrame(const Bytes &r, const uint8_t mac[6], Frame *f)
{
    // Eleven bytes is the smallest frame: the magic, the command and the CRC byte.
    if (r.size() < 11 || std::memcmp(r.data(), "DISCOVER", 8) != 0)
        return false;
    if (crc8(Bytes(r.begin(), r.end() - 1)) != r.back())
        return false;
    f->command = r[8] << 8 | r[9];
    // The loop runs only while a full four-byte TLV header fits ahead of the CRC byte.
    for (size_t pos = 10; pos + 4 < r.size();) {
        const size_t length = size_t(r[pos] << 8 | r[pos + 1]);
        const unsigned tag = unsigned(r[pos + 2] << 8 | r[pos + 3]);
        // A length under 2 has no room for the tag, and a value may not reach the CRC byte; a bad
        // TLV stops the walk, but the frame is still accepted with the fields already read.
        if (length < 2 || pos + 2 + length > r.size() - 1)
            break;
        const uint8_t *v = &r[pos + 4];
        const size_t n = length - 2;
        // Without a MAC TLV forMe stays false; a second MAC TLV overrides the first.
        if (tag == 0x1500 && n == 6)
            f->forMe = std::memcmp(v, mac, 6) == 0;
        else if (tag == 0x1121 && n == 4)
            f->offset = get32(r, pos + 4);
        else if (tag == 0x1122 && n == 4)
            f->total = get32(r, pos + 4);
        else if (tag == 0x0020)
            f->data.assign(v, v + n);
        pos += 2 + length;
    }
    // A frame for another MAC is still returned; callers check forMe.
    return true;
}

// The image a load sends: a root section holding one entry of 1984 bytes.
Bytes deviceImage()
{
    Bytes b(2000, 0);
    put32(b, 0, 0xFFFFFFFFu);
    // Each length counts the bytes after its own field: 2000 - 8 gives 1992, and 1992 - 8 gives
    // 1984.
    const uint32_t rootLength = 1992, entryKey = 0x01000001u, entryLength = 1984;
    for (int i = 0; i < 4; ++i) {
        // 1992 is 0x7C8, stored as C8 07 00 00.
        b[4 + i] = uint8_t(rootLength >> (8 * i)); // little-endian
        b[8 + i] = uint8_t(entryKey >> (8 * i));
        b[12 + i] = uint8_t(entryLength >> (8 * i));
    }
    // The body is byte i set to i * 13 mod 256 (byte 20 is 4), a pattern a test can recompute.
    for (size_t i = 16; i < b.size(); ++i)
        b[i] = uint8_t(i * 13);
    return b;
}

int runDiscover(int argc, char **argv)
{
    uint8_t mac[6];
    in_addr serverAddress = {};
    if (argc < 4 || !parseMac(argv[2], mac) || ::inet_aton(argv[3], &serverAddress) == 0)
        return 1;
    const uint32_t server = ntohl(serverAddress.s_addr);
    const int timeout = argc > 4 ? std::atoi(argv[4]) : 10000;
    const std::string refusal = argc > 5 ? argv[5] : "";
    // An unknown refusal word exits with 1 before any socket is opened.
    if (!refusal.empty() && refusal != "deny-load" && refusal != "error-save")
        return 1;
    openSocket();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);

    // A syslog line from a port of its own.
    {
        // This socket gets a port of its own from the system, so the line arrives from a port
        // other than 65533.
        const int other = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in to = {};
        to.sin_family = AF_INET;
        to.sin_port = htons(DevicePort);
        to.sin_addr.s_addr = htonl(server);
        const char line[] = "<13>Jan  1 12:00:00 sim kernel: booted\n";
        // sizeof line - 1 leaves out the terminating NUL.
        if (other < 0 || ::sendto(other, line, sizeof line - 1, 0, reinterpret_cast<sockaddr *>(&to), sizeof to) < 0)
            fail("syslog");
        ::close(other);
    }

    const Bytes image = deviceImage();
    Bytes saved;
    Bytes r;
    uint32_t from;
    while (receive(&r, &from, deadline)) {
        Frame f;
        if (!parseFrame(r, mac, &f))
            continue;
        // A scan gets its reply (command 2) whether or not the frame's MAC TLV names this device.
        if (f.command == 1) {
            Bytes b = discoverFrame(2, mac);
            tlv(b, 0x0301, "sim", 3);
            tlv32(b, 0x1101, 42);
            const uint8_t net[12] = {192, 0, 2, 20, 255, 255, 255, 128, 192, 0, 2, 1};
            tlv(b, 0x1400, net, 12);
            const uint8_t serial[8] = {0, 0, 0, 0, 0, 0x12, 0x34, 0x56};
            tlv(b, 0x1803, serial, 8);
            finish(b);
            sendTo(b, server);
            std::printf("SCAN\n");
        } else if (f.command == 4 && f.forMe && refusal == "deny-load") {
            Bytes b = discoverFrame(8, mac);
            finish(b);
            sendTo(b, server);
            std::printf("DENIED\n");
            return 0;
        } else if (f.command == 5 && f.forMe && refusal == "error-save") {
            Bytes b = discoverFrame(9, mac);
            finish(b);
            sendTo(b, server);
            std::printf("ERROR\n");
            return 0;
        } else if (f.command == 4 && f.forMe) {
            // Two blocks, the second once the first is acknowledged.
            for (uint32_t offset = 0; offset < image.size(); offset += 1000) {
                Bytes b = discoverFrame(6, mac);
                tlv32(b, 0x1122, uint32_t(image.size()));
                tlv32(b, 0x1121, offset);
                tlv(b, 0x0020, &image[offset], 1000);
                finish(b);
                sendTo(b, server);
                Frame a;
                // Any other datagram that comes in meanwhile, a scan included, is read and
                // dropped; the awaited acknowledgement names the next offset, 1000 and then 2000.
                while (receive(&r, &from, deadline))
                    if (parseFrame(r, mac, &a) && a.forMe && a.command == 7 && a.offset == offset + 1000)
                        break;
                // With no acknowledgement before the deadline the simulator exits with 2 and never
                // prints LOADED.
                if (a.offset != offset + 1000)
                    return 2;
            }
            std::printf("LOADED\n");
        } else if ((f.command == 5 || f.command == 6) && f.forMe) {
            // The acknowledged offset is 0 for an announcement and the end of the written bytes
            // for a block.
            uint32_t next = 0;
            if (f.command == 5) {
                // An announcement sets a zeroed buffer of the announced size, throwing away any
                // earlier save.
                saved.assign(f.total, 0);
            } else {
                // A block outside the buffer, or any block with data before an announcement, gets
                // no acknowledgement.
                if (f.offset < 0 || size_t(f.offset) + f.data.size() > saved.size())
                    continue;
                std::memcpy(&saved[size_t(f.offset)], f.data.data(), f.data.size());
                next = uint32_t(f.offset + int64_t(f.data.size()));
            }
            Bytes b = discoverFrame(7, mac);
            tlv32(b, 0x1121, next);
            finish(b);
            sendTo(b, server);
            // With a total of 2000 sent as two 1000-byte blocks, the acknowledgements are 0, 1000
            // and 2000, and the one at 2000 ends the run.
            if (f.command == 6 && next >= saved.size()) {
                const size_t head = saved.size() < 16 ? saved.size() : 16;
                std::printf("SAVED %zu %s\n", saved.size(), hex(saved.data(), head).c_str());
                std::printf("IMAGE %s\n", hex(saved.data(), saved.size()).c_str());
                return 0;
            }
        }
        // Flushing keeps each printed line reaching the test while the loop waits for more.
        std::fflush(stdout);
    }
    // Reaching the deadline also exits with 0, as the end after a save does.
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // An unknown or missing mode prints the usage and exits with 1.
    if (argc >= 2 && std::strcmp(argv[1], "dhcp") == 0)
        return runDhcp(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "discover") == 0)
        return runDiscover(argc, argv);
    std::fprintf(stderr, "usage: fws-device-sim dhcp <mac> <vendor-class> [timeout-ms]\n"
                         "       fws-device-sim discover <mac> <server-address> [timeout-ms] [deny-load|error-save]\n");
    return 1;
}
