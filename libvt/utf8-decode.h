// One step of the terminal's UTF-8 decoder.
#ifndef UTF8_DECODE_H
#define UTF8_DECODE_H

#include <stdint.h>

// Feeds one byte. Returns the code point (>= 0) when a character is complete,
// -1 when more bytes are needed and -2 for a byte that can neither start nor
// continue a sequence. *state is 0 when idle.
int utf8_decode(unsigned char byte, uint32_t *state);

#endif
