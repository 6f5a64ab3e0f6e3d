#ifndef VZ_SYSERR_POSIX_H
#define VZ_SYSERR_POSIX_H

#include <QString>

namespace Tools {

// The system's text for an error number (strerror), taken as Latin-1.
QString systemErrorString(int error);
// The same for the current errno.
QString systemErrorString();

} // namespace Tools

#endif
