#ifndef VZ_FUZZ_DATAGRAM_H
#define VZ_FUZZ_DATAGRAM_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// A fuzzer's bytes as one received datagram: cut at the socket's buffer
// size, and copied into a buffer of exactly its own size, so that a read
// past its end is seen by the address checker.
class FuzzDatagram
{
public:
    FuzzDatagram(const uint8_t *data, size_t size, size_t cut = 2048)
        : m_size(size > cut ? cut : size), m_bytes(new unsigned char[m_size ? m_size : 1])
    {
        if (m_size)
            std::memcpy(m_bytes.get(), data, m_size);
    }

    unsigned char *data() { return m_bytes.get(); }
    const unsigned char *data() const { return m_bytes.get(); }
    size_t size() const { return m_size; }

private:
    size_t m_size;
    std::unique_ptr<unsigned char[]> m_bytes;
};

#endif
