#include "ltdtrace.h"

LTDTrace::LTDTrace(QObject *parent)
    : TraceDecoder(parent)
{
}

void LTDTrace::initState()
{
    m_state = 0;
    m_count = 0;
    m_tag1 = -1;
    m_tag2 = -1;
}

void LTDTrace::reset()
{
    if (m_state != 0)
        output("...");
    initState();
}

void LTDTrace::done()
{
    if (m_state != 0)
        output(")");
    initState();
}

void LTDTrace::processChar(int byte)
{
    const unsigned b = unsigned(byte) & 0xFFu;
    switch (m_state) {
    case 0:
        m_count = b ? int(b) : 256;
        output("(%02X", b);
        m_state = 1;
        break;
    case 1:
        m_tag1 = int(b);
        output(":\033[34m%02X\033[0m", b);
        if (--m_count > 0)
            m_state = 2;
        else
            done();
        break;
    case 2:
        m_tag2 = int(b);
        output("\033[34m.%02X\033[0m", b);
        if (--m_count > 0)
            m_state = 3;
        else
            done();
        break;
    default:
        output(" %02X", b);
        if (--m_count <= 0)
            done();
        break;
    }
}
