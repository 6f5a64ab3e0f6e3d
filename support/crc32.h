#ifndef VZ_CRC32_H
#define VZ_CRC32_H

/* CRC-32 with the reflected table of polynomial 0xEDB88320, table-driven, no
   final inversion. The caller gives the initial value (the configuration
   export file starts from 0xFFFFFFFF). Plain functions, callable from C. */

#ifdef __cplusplus
extern "C" {
#endif

extern const unsigned int crc32_table[256];

/* One step, data byte first. */
unsigned int crc32_byte(unsigned char byte, unsigned int crc);
/* All bytes in order from `crc`; length 0 returns `crc`. */
unsigned int crc32_buf(const void *buf, unsigned len, unsigned int crc);

#ifdef __cplusplus
}
#endif

#endif
