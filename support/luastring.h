#ifndef VZ_LUASTRING_H
#define VZ_LUASTRING_H

#include <QByteArray>
#include <QString>

namespace Tools {

// The text as the inside of a double-quoted Lua string, in UTF-8: backslash,
// quote and control characters are escaped, so that no text can end the
// string or put code beside it.
QByteArray luaStringBody(const QString &text);

} // namespace Tools

#endif
