/*
 * Turns error numbers into the C library's strerror text, as QStrings.
 */
#include "syserr-posix.h"

#include <cerrno>
#include <cstring>

namespace Tools {

QString systemErrorString(int error)
{
    return QString::fromLatin1(std::strerror(error));
}

QString systemErrorString()
{
    return systemErrorString(errno);
}

} // namespace Tools
