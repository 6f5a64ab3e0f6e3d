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

const uint16_t DevicePort = 65533;
int sock = -1;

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
    const int on = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_port = htons(DevicePort);
    if (::bind(sock, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0)
        fail("bind");
}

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
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p = {sock, POLLIN, 0};
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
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
    b.push_back(code);
    b.push_back(uint8_t(length));
    const uint8_t *p = static_cast<const uint8_t *>(value);
    b.insert(b.end(), p, p + length);
}

Bytes dhcpRequest(int type, const uint8_t mac[6], uint32_t xid, const std::string &vendor, uint32_t requested,
                  uint32_t server)
{
    Bytes b(240, 0);
    b[0] = 1; // BOOTREQUEST
    b[1] = 1; // Ethernet
    b[2] = 6;
    put32(b, 4, xid);
    std::memcpy(&b[28], mac, 6);
    const uint8_t cookie[4] = {0x63, 0x82, 0x53, 0x63};
    std::memcpy(&b[236], cookie, 4);
    const uint8_t t = uint8_t(type);
    option(b, 53, &t, 1);
    uint8_t id[7] = {1};
    std::memcpy(id + 1, mac, 6);
    option(b, 61, id, 7);
    const uint8_t params[] = {1, 3, 7, 13, 28, 43};
    option(b, 55, params, sizeof params);
    option(b, 60, vendor.data(), vendor.size());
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
        if (r.size() < 240 || r[0] != 2 || get32(r, 4) != xid || std::memcmp(&r[28], mac, 6) != 0)
            continue;
        int found = -1;
        std::vector<std::string> options;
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
            if (code == 54 && length == 4)
                *server = get32(r, pos + 2);
            options.push_back("OPT " + std::to_string(code) + " " + hex(&r[pos + 2], length));
            pos += 2 + length;
        }
        if (found != type)
            continue;
        *yiaddr = get32(r, 16);
        const std::string file(reinterpret_cast<const char *>(&r[108]), strnlen(reinterpret_cast<const char *>(&r[108]), 128));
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
    const int timeout = argc > 4 ? std::atoi(argv[4]) : 5000;
    openSocket();
    const uint32_t xid = 0x5a5a0000u | uint32_t(::getpid() & 0xFFFF);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout);
    uint32_t offered = 0, server = 0;
    sendTo(dhcpRequest(1, mac, xid, vendor, 0, 0), INADDR_BROADCAST);
    if (!awaitReply(2, mac, xid, deadline, &offered, &server)) {
        std::printf("TIMEOUT offer\n");
        return 2;
    }
    sendTo(dhcpRequest(3, mac, xid, vendor, offered, server), INADDR_BROADCAST);
    uint32_t acked = 0;
    if (!awaitReply(5, mac, xid, deadline, &acked, &server)) {
        std::printf("TIMEOUT ack\n");
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "dhcp") == 0)
        return runDhcp(argc, argv);
    std::fprintf(stderr, "usage: fws-device-sim dhcp <mac> <vendor-class> [timeout-ms]\n");
    return 1;
}
