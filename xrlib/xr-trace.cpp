#include "xr-trace.h"
#include "xr-system.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

void xrTraceContext(const char *context, int line, const char *format, ...)
{
    char buffer[8192];
    const int written = std::snprintf(buffer, sizeof buffer, "[%s] ", context ? context : "");
    if (written < 0)
        return;
    // A prefix that fills the buffer leaves no room for a message.
    const size_t prefix = std::min(size_t(written), sizeof buffer - 1);
    if (sizeof buffer - prefix < 2)
        return;

    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer + prefix, sizeof buffer - prefix, format, args);
    va_end(args);

    // The line goes out as an argument, never as a format of its own.
    QMessageLogger(nullptr, line, nullptr).debug("%s", buffer);
}

void XrSystem::initMsgHandler()
{
    std::setvbuf(stderr, nullptr, _IOLBF, BUFSIZ);
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
}
