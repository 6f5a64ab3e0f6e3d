#ifndef DEVICE_VIEW_MD5CRYPT_H
#define DEVICE_VIEW_MD5CRYPT_H

/* MD5 after RFC 1321, and the "$1$" MD5-crypt password text built on it,
   which the devices check passwords against. Plain C, no global state. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct MD5Context {
    uint32_t state[4];
    uint64_t count;        /* bits hashed so far */
    unsigned char buffer[64];
} MD5Context;

void MD5Init(MD5Context *context);
void MD5Update(MD5Context *context, const void *data, size_t length);
/* Appends the padding and the bit count; the state then holds the digest. */
void MD5Pad(MD5Context *context);
/* Pads, writes the 16-byte digest when `digest` is not null, and clears the
   whole context. */
void MD5Final(unsigned char digest[16], MD5Context *context);
/* One 64-byte block into the four state words. */
void MD5Transform(uint32_t state[4], const unsigned char block[64]);

/* Writes "$1$", the salt, "$" and the 22-character hash of `password` into
   `out` with a terminator (35 bytes with a full salt) and returns `out`.
   The salt may begin with "$1$"; at most 8 characters of it are used, up to
   a "$" or its end. Returns null and writes nothing when `size` is below 35. */
char *md5crypt_r(const char *password, const char *salt, char *out, size_t size);

#ifdef __cplusplus
}
#endif

#endif
