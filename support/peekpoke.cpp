#include "peekpoke.h"

// Byte by byte, so that any alignment works.

unsigned short PeekPoke::peek16be(const void *p)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    return static_cast<unsigned short>((unsigned(b[0]) << 8) | b[1]);
}

void PeekPoke::poke16be(void *p, unsigned short v)
{
    unsigned char *b = static_cast<unsigned char *>(p);
    b[0] = static_cast<unsigned char>(v >> 8);
    b[1] = static_cast<unsigned char>(v);
}

unsigned PeekPoke::peek32be(const void *p)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    return (unsigned(b[0]) << 24) | (unsigned(b[1]) << 16) | (unsigned(b[2]) << 8) | b[3];
}

void PeekPoke::poke32be(void *p, unsigned v)
{
    unsigned char *b = static_cast<unsigned char *>(p);
    for (int i = 3; i >= 0; --i) {
        b[i] = static_cast<unsigned char>(v);
        v >>= 8;
    }
}

unsigned long long PeekPoke::peek64be(const void *p)
{
    const unsigned char *b = static_cast<const unsigned char *>(p);
    unsigned long long v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | b[i];
    return v;
}

void PeekPoke::poke64be(void *p, unsigned long long v)
{
    unsigned char *b = static_cast<unsigned char *>(p);
    for (int i = 7; i >= 0; --i) {
        b[i] = static_cast<unsigned char>(v);
        v >>= 8;
    }
}
