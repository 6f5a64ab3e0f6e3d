#include "trace-decoder.h"

#include "trace-piece.h"

#include <QString>

#include <cstdarg>
#include <cstdio>
#include <cstring>

void TraceDecoder::output(const char *format, ...)
{
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (m_sink)
        TracePiece::appendTo(m_sink, buffer, int(std::strlen(buffer)));
    else
        emit print(buffer);
}

void TraceDecoder::put(TracePiece &piece)
{
    if (m_sink)
        TracePiece::appendTo(m_sink, piece.data(), piece.size());
    else
        emit print(piece.text());
}
