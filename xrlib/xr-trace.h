#ifndef XR_TRACE_H
#define XR_TRACE_H

// Writes "[context] " and the formatted message as one debug line through
// Qt's message output; the whole line is cut at 8191 characters. The line
// number is handed to the message context, not printed.
void xrTraceContext(const char *context, int line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

#endif
