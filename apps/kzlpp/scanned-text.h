// Scans a byte string (a macro text, a condition) in place of the scanner's
// current buffer for as long as it lives, then returns to that buffer.
#pragma once

#include "lua-scanner.h"

class ScannedText
{
public:
    ScannedText(LuaScanner &scanner, const QByteArray &text)
        : scanner(scanner), saved(scanner.yyCurrentBuffer()), buffer(scanner.createStringBuffer(text))
    {
        scanner.switchToBuffer(buffer);
        scanner.yyClearBol();
    }
    ~ScannedText()
    {
        scanner.switchToBuffer(saved);
        scanner.deleteBuffer(buffer);
    }
    ScannedText(const ScannedText &) = delete;
    ScannedText &operator=(const ScannedText &) = delete;

private:
    LuaScanner &scanner;
    LuaScannerBuffer *saved;
    LuaScannerBuffer *buffer;
};
