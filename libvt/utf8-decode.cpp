#include "utf8-decode.h"

// The state keeps the number of continuation bytes still expected in its top
// byte and the bits gathered so far below it.
int utf8_decode(unsigned char byte, uint32_t *state)
{
    uint32_t pending = *state >> 24;
    if (pending) {
        if (byte >= 0x80 && byte <= 0xBF) {
            uint32_t bits = ((*state & 0x00FFFFFFu) << 6) | (byte & 0x3Fu);
            if (--pending == 0) {
                *state = 0;
                return (int)(bits & 0x1FFFFFu);
            }
            *state = (pending << 24) | (bits & 0x00FFFFFFu);
            return -1;
        }
        // Sequence cut short: drop it and take the byte afresh.
        *state = 0;
    }
    if (byte < 0x80)
        return byte;
    if (byte >= 0xC0 && byte <= 0xDF) {
        *state = (1u << 24) | (byte & 0x1Fu);
        return -1;
    }
    if (byte >= 0xE0 && byte <= 0xEF) {
        *state = (2u << 24) | (byte & 0x0Fu);
        return -1;
    }
    if (byte >= 0xF0 && byte <= 0xF7) {
        *state = (3u << 24) | (byte & 0x07u);
        return -1;
    }
    return -2;
}
