/*
 * Looks up a code point's name by its offset in the compiled name table.
 */
#include "unicode-lut.h"

const char *unicode_name(unsigned int codepoint)
{
    if (codepoint >= 0xFFFF)
        return nullptr;
    const quint32 offset = unicode_lut[codepoint];
    return offset ? unicode_lut_names + offset : nullptr;
}
