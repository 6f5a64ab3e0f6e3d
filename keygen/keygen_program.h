#ifndef VZ_KEYGEN_PROGRAM_H
#define VZ_KEYGEN_PROGRAM_H

#include <QString>

namespace Keygen {

// The program a run starts: "/usr/bin/openssl".
QString program();

// Tests put a stand-in in its place; an empty path restores the real one.
void setProgramForTests(const QString &path);

} // namespace Keygen

#endif
