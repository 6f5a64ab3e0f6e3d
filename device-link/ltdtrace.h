#ifndef VZ_LTDTRACE_H
#define VZ_LTDTRACE_H

#include "trace-decoder.h"

// Shows the payload of LTD frames element by element, one byte at a time.
// An element is a length byte L (0 stands for 256) and L bytes: two tag
// bytes and the data. Text goes out in pieces through print.
class LTDTrace : public TraceDecoder
{
    Q_OBJECT

public:
    explicit LTDTrace(QObject *parent = nullptr);

    void processChar(int byte);
    // Ends an element cut short ("..."), then starts afresh.
    void reset();
    // Ends the current element normally.
    void done();
    // Starts afresh without printing.
    void initState();

private:

    int m_state = 0;
    int m_count = 0;
    int m_tag1 = -1;
    int m_tag2 = -1;
};

#endif
