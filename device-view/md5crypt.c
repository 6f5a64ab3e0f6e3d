/*
 * Computes MD5 digests and the "$1$" MD5-crypt password string built on them. MD5Init sets the
 * chaining state, MD5Update gathers input in the context's 64-byte buffer and hands each full
 * block to MD5Transform, and MD5Final pads through MD5Pad, writes the digest and wipes the
 * context. md5crypt_r chains several contexts: a digest over password, magic and salt is mixed
 * with a second one over password, salt and password, rehashed in 1000 rounds, and the 16 final
 * bytes are printed as 22 characters of a 64-symbol alphabet.
 */
#include "md5crypt.h"

#include <string.h>

/* --- MD5 ------------------------------------------------------------------ */

static uint32_t load32le(const unsigned char *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static void store32le(unsigned char *p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

/* Every STEP below passes a shift between 4 and 23, so 32 - n never reaches 32. */
static uint32_t rotl(uint32_t x, unsigned n)
{
    return (x << n) | (x >> (32 - n));
}

/* The four auxiliary functions of the four rounds. */
#define F(x, y, z) (((x) & (y)) | (~(x) & (z)))
#define G(x, y, z) (((x) & (z)) | ((y) & ~(z)))
#define H(x, y, z) ((x) ^ (y) ^ (z))
#define I(x, y, z) ((y) ^ ((x) | ~(z)))

/* Mixes one message word into a: the round function of b, c and d, the word x[k] and the constant
   t are summed, rotated by s and offset by b; successive calls rotate the roles of a, b, c and d
   instead of moving values. */
#define STEP(f, a, b, c, d, k, s, t) (a) = (b) + rotl((a) + f((b), (c), (d)) + x[k] + (uint32_t)(t), (s))

void MD5Transform(uint32_t state[4], const unsigned char block[64])
{
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    uint32_t x[16];
    int i;
    for (i = 0; i < 16; ++i)
        x[i] = load32le(block + 4 * i);

    STEP(F, a, b, c, d, 0, 7, 0xd76aa478);
    STEP(F, d, a, b, c, 1, 12, 0xe8c7b756);
    STEP(F, c, d, a, b, 2, 17, 0x242070db);
    STEP(F, b, c, d, a, 3, 22, 0xc1bdceee);
    STEP(F, a, b, c, d, 4, 7, 0xf57c0faf);
    STEP(F, d, a, b, c, 5, 12, 0x4787c62a);
    STEP(F, c, d, a, b, 6, 17, 0xa8304613);
    STEP(F, b, c, d, a, 7, 22, 0xfd469501);
    STEP(F, a, b, c, d, 8, 7, 0x698098d8);
    STEP(F, d, a, b, c, 9, 12, 0x8b44f7af);
    STEP(F, c, d, a, b, 10, 17, 0xffff5bb1);
    STEP(F, b, c, d, a, 11, 22, 0x895cd7be);
    STEP(F, a, b, c, d, 12, 7, 0x6b901122);
    STEP(F, d, a, b, c, 13, 12, 0xfd987193);
    STEP(F, c, d, a, b, 14, 17, 0xa679438e);
    STEP(F, b, c, d, a, 15, 22, 0x49b40821);

    STEP(G, a, b, c, d, 1, 5, 0xf61e2562);
    STEP(G, d, a, b, c, 6, 9, 0xc040b340);
    STEP(G, c, d, a, b, 11, 14, 0x265e5a51);
    STEP(G, b, c, d, a, 0, 20, 0xe9b6c7aa);
    STEP(G, a, b, c, d, 5, 5, 0xd62f105d);
    STEP(G, d, a, b, c, 10, 9, 0x02441453);
    STEP(G, c, d, a, b, 15, 14, 0xd8a1e681);
    STEP(G, b, c, d, a, 4, 20, 0xe7d3fbc8);
    STEP(G, a, b, c, d, 9, 5, 0x21e1cde6);
    STEP(G, d, a, b, c, 14, 9, 0xc33707d6);
    STEP(G, c, d, a, b, 3, 14, 0xf4d50d87);
    STEP(G, b, c, d, a, 8, 20, 0x455a14ed);
    STEP(G, a, b, c, d, 13, 5, 0xa9e3e905);
    STEP(G, d, a, b, c, 2, 9, 0xfcefa3f8);
    STEP(G, c, d, a, b, 7, 14, 0x676f02d9);
    STEP(G, b, c, d, a, 12, 20, 0x8d2a4c8a);

    STEP(H, a, b, c, d, 5, 4, 0xfffa3942);
    STEP(H, d, a, b, c, 8, 11, 0x8771f681);
    STEP(H, c, d, a, b, 11, 16, 0x6d9d6122);
    STEP(H, b, c, d, a, 14, 23, 0xfde5380c);
    STEP(H, a, b, c, d, 1, 4, 0xa4beea44);
    STEP(H, d, a, b, c, 4, 11, 0x4bdecfa9);
    STEP(H, c, d, a, b, 7, 16, 0xf6bb4b60);
    STEP(H, b, c, d, a, 10, 23, 0xbebfbc70);
    STEP(H, a, b, c, d, 13, 4, 0x289b7ec6);
    STEP(H, d, a, b, c, 0, 11, 0xeaa127fa);
    STEP(H, c, d, a, b, 3, 16, 0xd4ef3085);
    STEP(H, b, c, d, a, 6, 23, 0x04881d05);
    STEP(H, a, b, c, d, 9, 4, 0xd9d4d039);
    STEP(H, d, a, b, c, 12, 11, 0xe6db99e5);
    STEP(H, c, d, a, b, 15, 16, 0x1fa27cf8);
    STEP(H, b, c, d, a, 2, 23, 0xc4ac5665);

    STEP(I, a, b, c, d, 0, 6, 0xf4292244);
    STEP(I, d, a, b, c, 7, 10, 0x432aff97);
    STEP(I, c, d, a, b, 14, 15, 0xab9423a7);
    STEP(I, b, c, d, a, 5, 21, 0xfc93a039);
    STEP(I, a, b, c, d, 12, 6, 0x655b59c3);
    STEP(I, d, a, b, c, 3, 10, 0x8f0ccc92);
    STEP(I, c, d, a, b, 10, 15, 0xffeff47d);
    STEP(I, b, c, d, a, 1, 21, 0x85845dd1);
    STEP(I, a, b, c, d, 8, 6, 0x6fa87e4f);
    STEP(I, d, a, b, c, 15, 10, 0xfe2ce6e0);
    STEP(I, c, d, a, b, 6, 15, 0xa3014314);
    STEP(I, b, c, d, a, 13, 21, 0x4e0811a1);
    STEP(I, a, b, c, d, 4, 6, 0xf7537e82);
    STEP(I, d, a, b, c, 11, 10, 0xbd3af235);
    STEP(I, c, d, a, b, 2, 15, 0x2ad7d2bb);
    STEP(I, b, c, d, a, 9, 21, 0xeb86d391);

    /* Adding the block's result to the incoming state chains each block onto all earlier ones. */
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    memset(x, 0, sizeof x); /* the block may hold a password */
}

void MD5Init(MD5Context *context)
{
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
    context->count = 0;
    memset(context->buffer, 0, sizeof context->buffer);
}

void MD5Update(MD5Context *context, const void *data, size_t length)
{
    const unsigned char *in = (const unsigned char *)data;
    /* count is in bits, so >> 3 gives bytes and & 63 the fill of the current block: after 70 bytes
       count is 560 and used is 6. */
    size_t used = (size_t)((context->count >> 3) & 63);
    context->count += (uint64_t)length << 3;
    if (used) {
        const size_t room = 64 - used;
        /* Input that does not complete the block is only buffered. */
        if (length < room) {
            memcpy(context->buffer + used, in, length);
            return;
        }
        memcpy(context->buffer + used, in, room);
        MD5Transform(context->state, context->buffer);
        in += room;
        length -= room;
    }
    /* Whole blocks are hashed straight from the input without passing through the buffer. */
    for (; length >= 64; in += 64, length -= 64)
        MD5Transform(context->state, in);
    if (length)
        memcpy(context->buffer, in, length);
}

void MD5Pad(MD5Context *context)
{
    static const unsigned char padding[64] = { 0x80 };
    unsigned char bits[8];
    /* The length is captured first because the MD5Update calls below raise count. */
    const uint64_t count = context->count;
    const size_t used = (size_t)((count >> 3) & 63);
    store32le(bits, (uint32_t)count);
    store32le(bits + 4, (uint32_t)(count >> 32));
    /* The 0x80 byte and zeros bring the fill to 56 bytes of a block, leaving 8 for the length:
       used 10 pads 46 bytes, used 60 pads 60 bytes into the next block, and used 56 pads a full
       64. */
    MD5Update(context, padding, used < 56 ? 56 - used : 120 - used);
    /* These 8 bytes complete a block, so the buffer ends empty and the state holds the digest. */
    MD5Update(context, bits, 8);
}

void MD5Final(unsigned char digest[16], MD5Context *context)
{
    int i;
    MD5Pad(context);
    if (digest)
        for (i = 0; i < 4; ++i)
            store32le(digest + 4 * i, context->state[i]);
    /* The context must pass through MD5Init again before reuse. */
    memset(context, 0, sizeof *context);
}

/* --- MD5-crypt -------------------------------------------------------------- */

static const char magic[] = "$1$";
static const char alphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";

/* `count` characters of the crypt alphabet, 6 bits at a time, least
   significant first. */
static char *to64(char *out, uint32_t value, int count)
{
    /* Each character carries 6 bits: four characters cover 24 bits, two cover 12, enough for one
       byte. */
    while (count-- > 0) {
        *out++ = alphabet[value & 0x3f];
        value >>= 6;
    }
    return out;
}

char *md5crypt_r(const char *password, const char *salt, char *out, size_t size)
{
    static const unsigned char order[5][3] = {
        { 0, 6, 12 }, { 1, 7, 13 }, { 2, 8, 14 }, { 3, 9, 15 }, { 4, 10, 5 }
    };
    MD5Context ctx, alt;
    unsigned char digest[16];
    const size_t plen = strlen(password);
    size_t slen, n;
    char *p;
    int i;

    /* 35 bytes fit the longest output: 3 for "$1$", 8 of salt, 1 "$", 22 hash characters and the
       terminator. */
    if (!password || !salt || !out || size < 35)
        return NULL;
    if (strncmp(salt, magic, 3) == 0)
        salt += 3;
    /* Stops at 8 characters, the salt's end or a "$": "abc$xyz" gives slen 3. */
    for (slen = 0; slen < 8 && salt[slen] && salt[slen] != '$'; ++slen) {
    }

    MD5Init(&ctx);
    MD5Update(&ctx, password, plen);
    MD5Update(&ctx, magic, 3);
    MD5Update(&ctx, salt, slen);

    MD5Init(&alt);
    MD5Update(&alt, password, plen);
    MD5Update(&alt, salt, slen);
    MD5Update(&alt, password, plen);
    MD5Final(digest, &alt);
    /* The second digest goes in as 16-byte pieces until plen bytes have been added: plen 20 adds
       all 16 bytes, then the first 4. */
    for (n = plen; n > 0; n -= n > 16 ? 16 : n)
        MD5Update(&ctx, digest, n > 16 ? 16 : n);

    /* The bit-by-bit step: a zero byte for a one bit, the password's first
       byte for a zero bit. */
    memset(digest, 0, sizeof digest);
    /* Walks the bits of plen from the lowest; digest was just zeroed, so for plen 5 (binary 101)
       the bytes fed are zero, password[0], zero. */
    for (n = plen; n; n >>= 1)
        MD5Update(&ctx, (n & 1) ? (const void *)digest : (const void *)password, 1);
    MD5Final(digest, &ctx);

    /* Odd rounds put the password first and the digest last, even rounds the reverse; rounds not
       divisible by 3 add the salt and rounds not divisible by 7 add the password again, so round 0
       hashes only the digest, then the password. */
    for (i = 0; i < 1000; ++i) {
        MD5Init(&ctx);
        if (i & 1)
            MD5Update(&ctx, password, plen);
        else
            MD5Update(&ctx, digest, 16);
        if (i % 3)
            MD5Update(&ctx, salt, slen);
        if (i % 7)
            MD5Update(&ctx, password, plen);
        if (i & 1)
            MD5Update(&ctx, digest, 16);
        else
            MD5Update(&ctx, password, plen);
        MD5Final(digest, &ctx);
    }

    memcpy(out, magic, 3);
    memcpy(out + 3, salt, slen);
    p = out + 3 + slen;
    *p++ = '$';
    /* Each row of order packs three digest bytes into 24 bits, written as 4 characters: 5 rows
       give 20 characters. */
    for (i = 0; i < 5; ++i)
        p = to64(p, ((uint32_t)digest[order[i][0]] << 16) | ((uint32_t)digest[order[i][1]] << 8)
                        | digest[order[i][2]], 4);
    /* Byte 11, the only one order leaves out, gives the last 2 characters, 22 in all. */
    p = to64(p, digest[11], 2);
    *p = '\0';
    memset(digest, 0, sizeof digest);
    return out;
}
