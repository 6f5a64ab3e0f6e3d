#ifndef VZ_TRACE_DECODER_H
#define VZ_TRACE_DECODER_H

#include <QObject>

class QString;
class TracePiece;

// What the bus trace's payload decoders share: text goes out in pieces
// through print, or, once a sink is set, straight onto the end of the sink's
// text, which spares the bus trace a signal for every piece.
class TraceDecoder : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setSink(QString *sink) { m_sink = sink; }
    QString *sink() const { return m_sink; }

signals:
    void print(const char *str);

protected:
    // One piece; a piece longer than its buffer was cut.
    void put(TracePiece &piece);

private:
    QString *m_sink = nullptr;
};

#endif
