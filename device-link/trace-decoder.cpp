/*
 * Sends one finished piece onto the sink's text when a sink is set, else through print.
 */
#include "trace-decoder.h"

#include "trace-piece.h"

#include <QString>

void TraceDecoder::put(TracePiece &piece)
{
    if (m_sink)
        TracePiece::appendTo(m_sink, piece.data(), piece.size());
    else
        emit print(piece.text());
}
