/*
 * Wraps Qt's qFromBigEndian and qToBigEndian for 16-, 32- and 64-bit values behind void pointers,
 * so buffers at any alignment can be read and written. Example: the bytes 12 34 give 0x1234 from
 * peek16be, and poke16be writes them back in that order.
 */
#include "peekpoke.h"

#include <QtEndian>

unsigned short PeekPoke::peek16be(const void *p)
{
    return qFromBigEndian<quint16>(p);
}

void PeekPoke::poke16be(void *p, unsigned short v)
{
    qToBigEndian<quint16>(v, p);
}

unsigned PeekPoke::peek32be(const void *p)
{
    return qFromBigEndian<quint32>(p);
}

void PeekPoke::poke32be(void *p, unsigned v)
{
    qToBigEndian<quint32>(v, p);
}

unsigned long long PeekPoke::peek64be(const void *p)
{
    return qFromBigEndian<quint64>(p);
}

void PeekPoke::poke64be(void *p, unsigned long long v)
{
    qToBigEndian<quint64>(v, p);
}
