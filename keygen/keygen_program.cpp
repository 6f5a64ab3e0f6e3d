/*
 * program gives /usr/bin/openssl unless setProgramForTests stored a non-empty path, which then
 * wins until cleared.
 */
#include "keygen_program.h"

namespace Keygen {

static QString &standIn()
{
    static QString path;
    return path;
}

QString program()
{
    const QString &path = standIn();
    return path.isEmpty() ? QStringLiteral("/usr/bin/openssl") : path;
}

void setProgramForTests(const QString &path)
{
    standIn() = path;
}

} // namespace Keygen
