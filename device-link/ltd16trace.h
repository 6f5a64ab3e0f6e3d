#ifndef VZ_LTD16TRACE_H
#define VZ_LTD16TRACE_H

#include "trace-decoder.h"

// Shows the payload of LTD16 frames element by element, one byte at a time.
// An element is a 16-bit little-endian length (tag and data), a 16-bit
// little-endian tag and the data. A typed decoder shows the data by the type
// in the tag's top four bits and descends into containers through a nested
// decoder; an untyped one shows every data byte in hex. Text goes out in
// pieces through print, which a nested decoder forwards to its parent's.
class LTD16Trace : public TraceDecoder
{
    Q_OBJECT

public:
    // Containers nest this deep at most; deeper payload shows as hex bytes.
    enum { MaxDepth = 100 };

    explicit LTD16Trace(QObject *parent = nullptr);

    // The sink is shared with the nested decoders.
    void setSink(QString *sink) override;

    bool isTyped() const { return m_typed; }
    void setTyped(bool typed);

    void processChar(int byte);
    void process(const char *data, int length);
    // Ends an element cut short (a red "???"), then starts afresh.
    void reset();
    // Ends the current element normally.
    void done();
    // Starts afresh without printing.
    void initState();

    void initDatatype(int tag);
    void collectByte(int byte);
    // The kept bytes (the first four at most), little-endian, unsigned.
    quint32 decodeInteger() const;
    // The same, with four bytes taken as a signed 32-bit number.
    qint64 decodeInteger64() const;

private:
    LTD16Trace(LTD16Trace *parent, int depth);

    void dataByte(unsigned byte, bool last);
    void clear();
    bool elementOpen() const;
    bool inContainer() const;
    LTD16Trace *nested();

    bool m_typed = false;
    int m_state = 0;
    int m_remaining = 0;
    int m_tag = -1;
    int m_dataType = 0;
    bool m_stringOpen = false;
    quint8 m_collected[8] = {};
    int m_collectCount = 0;
    LTD16Trace *m_nested = nullptr;
    int m_depth = 0;
    int m_payloadLength = 0;
};

#endif
