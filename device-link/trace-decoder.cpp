#include "trace-decoder.h"

#include <cstdarg>
#include <cstdio>

void TraceDecoder::output(const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    emit print(buffer);
}
