#ifndef UNICODE_LUT_H
#define UNICODE_LUT_H

#include <QtGlobal>

// The names of the characters U+0000 to U+FFFF, compiled in (see
// gen_unicode_lut.py, which writes unicode-lut-table.cpp). Every name is an
// ASCII string in unicode_lut_names; unicode_lut holds, per code point, the
// offset of its name there, or 0 when it has none. Code points that carry the
// same name share one string.
extern const char unicode_lut_names[];
extern const quint32 unicode_lut[0x10000];

// The name of a code point, or null when it has none (always for 0xFFFF and
// beyond). The text is constant and lives as long as the program.
const char *unicode_name(unsigned int codepoint);

#endif
