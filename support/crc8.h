#ifndef VZ_CRC8_H
#define VZ_CRC8_H

/* CRC-8 of the 1-Wire kind: reflected polynomial 0x8C, table-driven, no
   final exclusive-or. The caller gives the initial value (the device
   protocols start from 0xFF). Plain functions, callable from C as well. */

#ifdef __cplusplus
extern "C" {
#endif

extern const unsigned char crc8_table[256];

/* One step: the table entry at index crc ^ byte. */
unsigned char crc8(unsigned char crc, unsigned char byte);
/* All bytes in order from `crc`; length 0 returns `crc`. */
unsigned char crc8_buf(const void *buf, unsigned len, unsigned char crc);

#ifdef __cplusplus
}
#endif

#endif
