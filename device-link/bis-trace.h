#ifndef VZ_BIS_TRACE_H
#define VZ_BIS_TRACE_H

#include <QByteArray>
#include <QObject>
#include <QString>

class LTDTrace;
class LTD16Trace;
class TracePiece;

// A passive observer of a BiS bus: sees queries and answers alike and writes
// each frame as one line of text (label, header, sequence, addresses, the
// payload decoded by frame type, CRC verdict, end mark), in pieces through
// trace, each line closed by next. Text carries ECMA-48 colour sequences.
// LTD16 payloads with a good CRC are handed on through mtd16. It never
// transmits and refuses nothing: damage shows as "(BAD)", "..." or noise.
class BiSTrace : public QObject
{
    Q_OBJECT

public:
    enum BisState {
        Idle = 0,
        Header = 1,
        Sequence = 2,
        Destination0 = 3,
        Destination1 = 4,
        Destination2 = 5,
        Destination3 = 6,
        Source0 = 7,
        Source1 = 8,
        Source2 = 9,
        Source3 = 10,
        Payload = 11
    };

    enum PayloadKind {
        HexPayload = 0,
        LTDPayload = 1,
        LTD16Untyped = 2,
        LTD16Typed = 3,
        TextPayload = 4
    };

    // No BiS frame comes near this; a longer payload is shown but not
    // handed on.
    enum { MaxCollected = 65536 };

    explicit BiSTrace(QObject *parent = nullptr);

    // The text of a call goes out once it is done, or earlier where a line
    // ends or a block is handed on, so that no piece is ever out of order.
    void receive(const void *data, unsigned length);
    void receive(const QByteArray &data);
    void processChar(int c);

signals:
    void trace(QString str);
    void next();
    void mtd16(int src, int dst, QByteArray data);

private slots:
    void print(const char *str);

private:
    void put(const TracePiece &piece);
    void put(const char *text);
    void flush();
    void endLine();
    void clearPayload();
    void processByte(unsigned c);
    void enterState(BisState state);
    void resetDecoders();
    void startFrame(int c);
    void finishFrame();
    void interpret(unsigned b);
    void payloadByte(unsigned b);
    void printAddress(const char *before, quint32 address, const char *after);
    void noise(unsigned c);

    BisState m_state = Idle;
    int m_newest = -1;
    int m_older = -1;
    int m_startByte = 0;
    unsigned m_header = 0;
    unsigned m_crc = 0xFFFFu;
    qint64 m_source = -1;
    qint64 m_destination = -1;
    bool m_escape = false;
    bool m_colourToggle = false;
    LTDTrace *m_ltd;
    LTD16Trace *m_ltd16;
    QByteArray m_payload;
    PayloadKind m_kind = HexPayload;
    bool m_payloadCut = false;
    // Text written and not yet sent through trace: the pieces of one call
    // go out as one, which spares a signal and a conversion for each.
    QString m_text;
};

#endif
