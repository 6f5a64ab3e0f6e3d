#ifndef VZ_PEEKPOKE_H
#define VZ_PEEKPOKE_H

// Big-endian access to byte buffers at any alignment: the most significant
// byte lies at the lowest address.
class PeekPoke
{
public:
    static unsigned short peek16be(const void *p);
    static void poke16be(void *p, unsigned short v);
    static unsigned peek32be(const void *p);
    static void poke32be(void *p, unsigned v);
    static unsigned long long peek64be(const void *p);
    static void poke64be(void *p, unsigned long long v);
};

#endif
