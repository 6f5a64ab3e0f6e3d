// Fuzz target: the registry store over an image and a run of operations,
// both taken from the input. After every operation the used size lies
// inside the buffer, and whatever a handle shows lies inside the used part.
//
// Input: 2 bytes buffer size (little-endian, at most 4096), that many image
// bytes, then operations of one byte each with their arguments.
#include "registry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Input
{
    const uint8_t *p;
    size_t left;
    bool take(size_t n) const { return left >= n; }
    uint8_t byte()
    {
        if (!left)
            return 0;
        --left;
        return *p++;
    }
};

// Keys aim at the few ids that the operations share, with an escape for any
// 32-bit key.
uint32_t key(Input &in)
{
    const uint8_t k = in.byte();
    if (k == 0xFF) {
        uint32_t raw = 0;
        for (int i = 0; i < 4; ++i)
            raw = (raw << 8) | in.byte();
        return raw;
    }
    const uint32_t type = (k & 0x80) ? 0xFF000000u : ((k & 0x40) ? 0x03000000u : 0x11000000u);
    return type | 0xC40000u | (k & 0x0Fu);
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkHandle(registry_handle *h, const uint8_t *buf, unsigned used)
{
    const unsigned n = reg_count(h);
    check(n <= used / 8);
    for (unsigned i = 0; i < n; ++i) {
        const uint32_t k = reg_index2key(h, i);
        unsigned length = 0;
        const uint8_t *p = static_cast<const uint8_t *>(reg_query_value(h, k, &length));
        check(p != nullptr);
        check(p >= buf + 8 && p <= buf + used && length <= unsigned(buf + used - p));
        check(reg_key2index(h, k) >= 0);
    }
    check(reg_index2key(h, n) == 0);
    // The handle's own header is read too, wherever earlier moves left it.
    reg_section_key(h);
}

void ignoreLine(void *, const char *line)
{
    check(std::strlen(line) < 128);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in = {data, size};
    if (!in.take(2))
        return 0;
    unsigned bufSize = in.byte();
    bufSize |= unsigned(in.byte()) << 8;
    if (bufSize > 4096)
        bufSize = 4096;
    // Exactly the size asked for, so that the sanitizer sees any overrun.
    uint8_t *buf = static_cast<uint8_t *>(std::malloc(bufSize ? bufSize : 1));
    for (unsigned i = 0; i < bufSize; ++i)
        buf[i] = in.byte();

    registry_handle *root = reg_open(buf, bufSize);
    if (!root) {
        check(bufSize < 8);
        std::free(buf);
        return 0;
    }
    std::vector<registry_handle *> handles{root};
    uint8_t value[300];

    for (int ops = 0; in.left && ops < 200; ++ops) {
        const uint8_t op = in.byte();
        registry_handle *h = handles[in.byte() % handles.size()];
        switch (op % 8) {
        case 0:
        case 1: {
            registry_handle *s = op % 8 ? reg_create_section(h, key(in)) : reg_find_section(h, key(in));
            if (s && handles.size() < 32)
                handles.push_back(s);
            break;
        }
        case 2: {
            const unsigned length = in.byte() + (op & 0x10 ? 256u : 0u);
            const unsigned n = length < sizeof value ? length : unsigned(sizeof value);
            for (unsigned i = 0; i < n; ++i)
                value[i] = in.byte();
            reg_set_value(h, key(in), value, n);
            break;
        }
        case 3: {
            // A value copied from the image itself.
            unsigned length = 0;
            const void *p = reg_query_value(h, key(in), &length);
            if (p)
                reg_set_value(h, key(in), p, length);
            break;
        }
        case 4:
            reg_delete(h, key(in));
            break;
        case 5:
            reg_key2index(h, key(in));
            reg_section_key(h);
            break;
        case 6:
            reg_dump(h, ignoreLine, nullptr);
            break;
        default:
            if (op & 0x10)
                reg_clean(h);
            else
                reg_set_dirty(h);
            break;
        }
        const unsigned used = reg_used_size(root);
        check(used >= 8 && used <= bufSize);
        check(reg_buffer(h) == buf && reg_buffer_size(h) == bufSize);
        for (registry_handle *each : handles)
            checkHandle(each, buf, used);
    }
    reg_close(handles.back());
    std::free(buf);
    return 0;
}
