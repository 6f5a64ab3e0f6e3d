#ifndef VZ_TRACE_DECODER_H
#define VZ_TRACE_DECODER_H

#include <QObject>

// What the bus trace's payload decoders share: text goes out in pieces
// through print, formatted printf-style by output.
class TraceDecoder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void print(const char *str);

protected:
    // One piece; no piece comes near the buffer, a longer one is cut.
    void output(const char *format, ...) Q_ATTRIBUTE_FORMAT_PRINTF(2, 3);
};

#endif
