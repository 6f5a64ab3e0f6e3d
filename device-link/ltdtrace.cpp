/*
 * Turns an LTD payload, fed one byte at a time, into trace text. processChar walks a small state
 * machine (length, first tag, second tag, then data) and sends each byte's piece out through put.
 * reset closes an open element with "..." and done closes it with ")", and both then return to the
 * length state through initState.
 */
#include "ltdtrace.h"

#include "trace-piece.h"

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
    if (m_state != 0) {
        TracePiece piece;
        put(piece.add("..."));
    }
    initState();
}

void LTDTrace::done()
{
    if (m_state != 0) {
        TracePiece piece;
        put(piece.add(')'));
    }
    initState();
}

void LTDTrace::processChar(int byte)
{
    const unsigned b = unsigned(byte) & 0xFFu;
    TracePiece piece;
    switch (m_state) {
    case 0:
        // A length byte of 0 counts as 256, so an element holds 1 to 256 bytes after it. For
        // example, length 3 gives the first tag, the second tag and one data byte, and then done
        // prints ")"; length 1 gives only the first tag.
        m_count = b ? int(b) : 256;
        put(piece.add('(').hex(b, 2));
        m_state = 1;
        break;
    case 1:
        m_tag1 = int(b);
        put(piece.add(":\033[34m").hex(b, 2).add("\033[0m"));
        if (--m_count > 0)
            m_state = 2;
        else
            done();
        break;
    case 2:
        m_tag2 = int(b);
        put(piece.add("\033[34m.").hex(b, 2).add("\033[0m"));
        if (--m_count > 0)
            m_state = 3;
        else
            done();
        break;
    default:
        put(piece.add(' ').hex(b, 2));
        if (--m_count <= 0)
            done();
        break;
    }
}
