#ifndef BIS_FIXTURE_H
#define BIS_FIXTURE_H

// Engines that record what they transmit, deliver and trace, a checker of
// encoded frames, and a recorder of the bus trace's lines; shared by the
// tests and the fuzz targets of the device link.

#include "bis-proto.h"
#include "bis-trace.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstdarg>
#include <cstdio>
#include <functional>

namespace BiSFixture {

inline QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// One step of the CRC register bit by bit, straight from the polynomial: an
// oracle for the table-driven step.
inline unsigned bitwiseStep(unsigned byte, unsigned reg)
{
    for (int bit = 7; bit >= 0; --bit) {
        const bool top = reg & 0x8000u;
        reg = ((reg << 1) | ((byte >> bit) & 1u)) & 0xFFFFu;
        if (top)
            reg ^= 0x1021u;
    }
    return reg;
}

// A frame built from the format's rules alone, with no size limit.
inline QByteArray referenceFrame(quint8 start, unsigned type, unsigned sequence, unsigned sizeCode,
                                 quint32 destination, quint32 source, const QByteArray &payload)
{
    static const int widths[4] = {0, 1, 2, 4};
    QByteArray plain;
    plain += char(((type << 2) + sizeCode) & 0xFFu);
    plain += char(sequence & 0xFFu);
    for (const quint32 address : {destination, source})
        for (int i = 0; i < widths[sizeCode & 3u]; ++i)
            plain += char((address >> (8 * i)) & 0xFFu);
    plain += payload;
    unsigned reg = 0xFFFF;
    for (const char c : plain)
        reg = bitwiseStep(quint8(c), reg);
    reg = bitwiseStep(0, bitwiseStep(0, reg));
    plain += char(reg >> 8);
    plain += char(reg & 0xFFu);
    QByteArray frame(1, char(start));
    for (const char c : plain) {
        const quint8 b = quint8(c);
        if (b >= 0x91 && b <= 0x94) {
            frame += char(0x94);
            frame += char(b ^ 0x40);
        } else {
            frame += c;
        }
    }
    frame += char(0x93);
    return frame;
}

struct Delivery
{
    quint32 address;
    quint32 type;
    QByteArray data;

    bool operator==(const Delivery &other) const
    {
        return address == other.address && type == other.type && data == other.data;
    }
};

class Engine : public BiSProtocol
{
public:
    explicit Engine(Mode mode = Master, quint32 own = 0)
    {
        setMode(mode);
        setOwnAddress(own);
        setFrameType(34);
    }

    QList<QByteArray> sent;
    QList<Delivery> delivered;
    mutable QStringList traced;
    // Called with each delivery, from inside dataReceived.
    std::function<void(Engine &, const Delivery &)> onData;
    // Called with each frame handed to the line.
    std::function<void(const QByteArray &)> onTransmit;
    bool lineAccepts = true;

    bool sendPayload(const QByteArray &payload, quint32 address = 0, quint32 type = 34)
    {
        const Packet packet = {address, type, payload.constData(), quint32(payload.size())};
        return send(packet);
    }

    void feed(const QByteArray &bytes) { receive(bytes.constData(), unsigned(bytes.size())); }

    using BiSProtocol::memdump;

protected:
    void dataReceived(quint32 address, quint32 type, const void *data, quint32 length) override
    {
        const Delivery d = {address, type, QByteArray(static_cast<const char *>(data), int(length))};
        delivered << d;
        if (onData)
            onData(*this, d);
    }

    bool transmitFrame(const void *data, quint32 length) override
    {
        const QByteArray frame(static_cast<const char *>(data), int(length));
        sent << frame;
        if (onTransmit)
            onTransmit(frame);
        return lineAccepts;
    }

    void trace(const char *format, ...) const override Q_ATTRIBUTE_FORMAT_PRINTF(2, 3)
    {
        char buffer[512];
        va_list args;
        va_start(args, format);
        std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        traced << QString::fromUtf8(buffer);
    }
};

// Why an encoded frame is malformed, or an empty text when it is sound: one
// start byte, one end byte, no bare framing byte between them, no dangling
// escape, at most one buffer long, and a CRC that brings the register to 0.
inline QString frameFault(const QByteArray &frame)
{
    if (frame.size() < 6)
        return QStringLiteral("shorter than an empty frame");
    if (frame.size() > BiSProtocol::BufferSize)
        return QStringLiteral("longer than the buffer");
    const quint8 start = quint8(frame.at(0));
    if (start != 0x91 && start != 0x92)
        return QStringLiteral("no start byte");
    if (quint8(frame.at(frame.size() - 1)) != 0x93)
        return QStringLiteral("no end byte");
    unsigned crc = 0xFFFF;
    for (int i = 1; i < frame.size() - 1; ++i) {
        unsigned c = quint8(frame.at(i));
        if (c >= 0x91 && c <= 0x93)
            return QStringLiteral("bare framing byte at %1").arg(i);
        if (c == 0x94) {
            if (++i >= frame.size() - 1)
                return QStringLiteral("dangling escape");
            c = quint8(frame.at(i)) ^ 0x40u;
            if (c < 0x91 || c > 0x94)
                return QStringLiteral("needless escape at %1").arg(i);
        }
        crc = CRC::crc16(c, crc);
    }
    return crc == 0 ? QString() : QStringLiteral("bad CRC");
}

// Collects the bus trace's pieces into lines; the line being written is the
// last one.
class TraceLines : public QObject
{
public:
    explicit TraceLines(BiSTrace *trace)
    {
        lines << QString();
        connect(trace, &BiSTrace::trace, this, [this](const QString &piece) { lines.last() += piece; });
        connect(trace, &BiSTrace::next, this, [this] { lines << QString(); });
        connect(trace, &BiSTrace::mtd16, this, [this](int src, int dst, const QByteArray &data) {
            blocks << Block{src, dst, data};
        });
    }

    struct Block
    {
        int src;
        int dst;
        QByteArray data;
        bool operator==(const Block &o) const { return src == o.src && dst == o.dst && data == o.data; }
    };

    QStringList lines;
    QList<Block> blocks;

    // The finished lines, with or without their colour sequences.
    QStringList finished(bool colours) const
    {
        QStringList out = lines.mid(0, lines.size() - 1);
        if (!colours)
            out.replaceInStrings(sgr(), QString());
        return out;
    }

    static QRegularExpression sgr()
    {
        static const QRegularExpression re(QStringLiteral("\x1b\\[[0-9;]*m"));
        return re;
    }
};

} // namespace BiSFixture

#endif
