// Frames with MTD16-like payloads of 8 to 1300 bytes and 1-byte addresses:
// encoded by a master and decoded by a slave engine, and shown by the bus
// trace. In the same run, as the physical reference, memcpy and a plain
// table-driven CRC-16 loop over the same payload bytes. Allocations are
// counted by wrapping the C library's allocator for the whole process.
#include "bis-proto.h"
#include "bis-trace.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QString>
#include <QVector>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void *__libc_malloc(size_t);
void *__libc_calloc(size_t, size_t);
void *__libc_realloc(void *, size_t);
}

namespace {
long long allocations = 0;
}

// Every allocation in the process, Qt's and the C++ library's included,
// goes through these.
extern "C" void *malloc(size_t size)
{
    ++allocations;
    return __libc_malloc(size);
}

extern "C" void *calloc(size_t count, size_t size)
{
    ++allocations;
    return __libc_calloc(count, size);
}

extern "C" void *realloc(void *p, size_t size)
{
    ++allocations;
    return __libc_realloc(p, size);
}

namespace {

// An MTD16-like message: a list element holding integer, string and raw
// elements, up to the given size.
QByteArray messageLike(QRandomGenerator &random, int size)
{
    QByteArray body;
    while (body.size() + 4 < size - 4) {
        const int room = size - 4 - body.size() - 4;
        const int kind = random.bounded(3);
        int length = kind == 0 ? 4 : random.bounded(1, qMax(2, qMin(room, 64)));
        length = qMin(length, room);
        const quint16 tag = quint16((kind == 0 ? 0x1000 : kind == 1 ? 0x3000 : 0x0000) | random.bounded(0x400));
        body += char((length + 2) & 0xFF);
        body += char((length + 2) >> 8);
        body += char(tag & 0xFF);
        body += char(tag >> 8);
        for (int i = 0; i < length; ++i)
            body += char(kind == 1 ? random.bounded(0x20, 0x7F) : random.bounded(256));
    }
    QByteArray message;
    message += char((body.size() + 2) & 0xFF);
    message += char((body.size() + 2) >> 8);
    message += char(0x01);
    message += char(0xC0);
    return message + body;
}

class Receiver : public BiSProtocol
{
public:
    quint64 bytes = 0;
    quint64 frames = 0;

protected:
    void dataReceived(quint32, quint32, const void *, quint32 length) override
    {
        bytes += length;
        ++frames;
    }
};

class Sender : public BiSProtocol
{
public:
    Receiver *slave = nullptr;
    QVector<QByteArray> *capture = nullptr;

protected:
    bool transmitFrame(const void *data, quint32 length) override
    {
        if (capture)
            capture->append(QByteArray(static_cast<const char *>(data), int(length)));
        slave->receive(data, length);
        return true;
    }
};

quint16 table[256];

void makeTable()
{
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000u) ? (crc << 1) ^ 0x1021u : crc << 1;
        table[i] = quint16(crc);
    }
}

// The best of several timed rounds, in seconds.
template<typename Work>
double best(int rounds, Work work)
{
    double fastest = 1e9;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        work();
        fastest = qMin(fastest, timer.nsecsElapsed() / 1e9);
    }
    return fastest;
}

} // namespace

int main()
{
    makeTable();
    QRandomGenerator random(20);
    QVector<QByteArray> payloads;
    Sender master;
    Receiver slave;
    master.slave = &slave;
    master.setMode(BiSProtocol::Master);
    slave.setMode(BiSProtocol::Slave);
    slave.setOwnAddress(5);
    QVector<QByteArray> frames;
    master.capture = &frames;
    qint64 payloadBytes = 0;
    while (payloads.size() < 2000) {
        QByteArray payload = messageLike(random, random.bounded(8, 1301));
        // Escapes may push the largest over the frame size: trim those, with
        // room for the sequence and CRC bytes to need escapes on later sends.
        for (;;) {
            const BiSProtocol::Packet packet = {5, 34, payload.constData(), quint32(payload.size())};
            if (master.send(packet) && master.transmitLength() + 3 <= BiSProtocol::BufferSize)
                break;
            frames.resize(payloads.size());
            payload.chop(32);
        }
        payloads.append(payload);
        payloadBytes += payload.size();
    }
    master.capture = nullptr;
    qint64 lineBytes = 0;
    for (const QByteArray &frame : frames)
        lineBytes += frame.size();
    std::printf("%d frames, %lld payload bytes (%lld on the line), payload %d..%d bytes\n", int(payloads.size()),
                static_cast<long long>(payloadBytes), static_cast<long long>(lineBytes), 8, 1300);

    const int rounds = 7;
    const int repeat = 20;
    const double volume = double(payloadBytes) * repeat / 1e6;

    QByteArray sink(2000, '\0');
    const double copy = best(rounds, [&] {
        for (int r = 0; r < repeat; ++r)
            for (const QByteArray &p : payloads)
                std::memcpy(sink.data(), p.constData(), size_t(p.size()));
    });
    volatile unsigned keep = 0;
    const double crc = best(rounds, [&] {
        unsigned reg = 0xFFFF;
        for (int r = 0; r < repeat; ++r) {
            for (const QByteArray &p : payloads) {
                const unsigned char *b = reinterpret_cast<const unsigned char *>(p.constData());
                for (int i = 0; i < p.size(); ++i)
                    reg = ((reg << 8 | b[i]) & 0xFFFF) ^ table[reg >> 8];
            }
        }
        keep = reg;
    });

    slave.bytes = 0;
    slave.frames = 0;
    const long long allocationsBefore = allocations;
    const double engine = best(rounds, [&] {
        for (int r = 0; r < repeat; ++r) {
            for (const QByteArray &p : payloads) {
                const BiSProtocol::Packet packet = {5, 34, p.constData(), quint32(p.size())};
                master.send(packet);
            }
        }
    });
    const long long engineAllocations = allocations - allocationsBefore;
    const quint64 delivered = slave.frames;
    if (slave.bytes != quint64(payloadBytes) * repeat * rounds) {
        std::printf("error: the slave received %llu payload bytes\n", static_cast<unsigned long long>(slave.bytes));
        return 1;
    }

    // The trace's text goes to a consumer that builds each line.
    BiSTrace trace;
    QString line;
    qint64 lines = 0;
    QObject::connect(&trace, &BiSTrace::trace, [&](const QString &piece) { line += piece; });
    QObject::connect(&trace, &BiSTrace::next, [&] {
        ++lines;
        line.clear();
    });
    const int traceRepeat = 2;
    const long long traceBefore = allocations;
    const double traced = best(3, [&] {
        for (int r = 0; r < traceRepeat; ++r)
            for (const QByteArray &f : frames)
                trace.receive(f);
    });
    const long long traceAllocations = allocations - traceBefore;
    const double traceBits = double(lineBytes) * traceRepeat * 8 / traced;

    const double copyRate = volume / copy, crcRate = volume / crc, engineRate = volume / engine;
    std::printf("memcpy              %9.1f MB/s\n", copyRate);
    std::printf("CRC-16 table loop   %9.1f MB/s\n", crcRate);
    std::printf("encode + decode     %9.1f MB/s of payload  = %.2f x the CRC loop (at least 0.25), %.3f x memcpy\n",
                engineRate, engineRate / crcRate, engineRate / copyRate);
    std::printf("bus trace           %9.2f MB/s of line bytes = %.1f x 460800 bit/s (at least 10)\n",
                double(lineBytes) * traceRepeat / traced / 1e6, traceBits / 460800.0);
    std::printf("allocations: engine %lld for %llu frames (%.3f a frame); trace %.1f a frame\n", engineAllocations,
                static_cast<unsigned long long>(delivered), double(engineAllocations) / double(delivered),
                double(traceAllocations) / double(frames.size() * traceRepeat * 3));
    (void)keep;
    return engineRate / crcRate >= 0.25 && traceBits >= 10 * 460800.0 && engineAllocations == 0 ? 0 : 2;
}
