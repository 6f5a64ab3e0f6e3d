// The interpreter of the terminal core: turns the bytes and UTF-16 units
// written to a terminal into printing and control functions on its screen.
#ifndef TERMINAL_DISPATCH_H
#define TERMINAL_DISPATCH_H

#include "terminal_parser.h"

namespace terminal_dispatch {

// Input without the closing refresh. While a UTF-8 sequence is pending the
// bytes go straight to printing; units always go through the parser.
void write_bytes(terminal_parser *t, const char *bytes, int length);
void write_units(terminal_parser *t, const uint16_t *units, int count);

// Full reset: parser, character sets and screen (RIS, DECSTR, ?3, ESC # 7
// and 8, and terminal_parser_reset).
void reset_all(terminal_parser *t);
// G0 ASCII, G1 DEC graphics, G2 UK, G3 CP437; G0 shifted in.
void reset_charsets(terminal_parser *t);

} // namespace terminal_dispatch

#endif
