/*
 * Escapes a text byte by byte over its UTF-8 form for use inside a double-quoted Lua string
 * literal.
 */
#include "luastring.h"

namespace Tools {

QByteArray luaStringBody(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    // Reserves the unescaped size; escapes grow the buffer beyond it.
    out.reserve(utf8.size());
    for (const char c : utf8) {
        const uchar u = uchar(c);
        switch (u) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Other control bytes and DEL use Lua's decimal escape, so byte 1 becomes \001; bytes
            // from 0x80 up, which make up UTF-8 sequences, pass unchanged.
            if (u < 0x20 || u == 0x7f) {
                // Three digits, so that a following digit cannot join the escape.
                out += '\\';
                out += QByteArray::number(u).rightJustified(3, '0');
            } else {
                out += c;
            }
        }
    }
    return out;
}

} // namespace Tools
