// Frames with MTD16-like payloads of 8 to 1300 bytes and 1-byte addresses:
// encoded by a master and decoded by a slave engine, and shown by the bus
// trace. In the same run, as the physical reference, memcpy and a plain
// table-driven CRC-16 loop over the same payload bytes. The bus trace also
// meets its worst case: the same kind of elements inside 100 nested
// containers, where every byte passes through every level's decoder.
// Times are the CPU time of the thread, the best of several rounds.
// Allocations are counted by wrapping the C library's allocator for the
// whole process.
#include "bis-proto.h"
#include "bis-trace.h"

#include "cpu_timer.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>
#include <QVector>
#include <QtEndian>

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

// An element's header: the length of tag and data, then the tag.
QByteArray elementHeader(int dataSize, quint16 tag)
{
    QByteArray header(4, '\0');
    qToLittleEndian<quint16>(quint16(dataSize + 2), header.data());
    qToLittleEndian<quint16>(tag, header.data() + 2);
    return header;
}

// MTD16-like elements (integers, strings and raw bytes) filling `size`
// bytes or a few less.
QByteArray elementsLike(QRandomGenerator &random, int size)
{
    QByteArray body;
    while (body.size() + 4 < size) {
        const int room = size - body.size() - 4;
        const int kind = random.bounded(3);
        int length = kind == 0 ? 4 : random.bounded(1, qMax(2, qMin(room, 64)));
        length = qMin(length, room);
        const quint16 tag = quint16((kind == 0 ? 0x1000 : kind == 1 ? 0x3000 : 0x0000) | random.bounded(0x400));
        body += elementHeader(length, tag);
        for (int i = 0; i < length; ++i)
            body += char(kind == 1 ? random.bounded(0x20, 0x7F) : random.bounded(256));
    }
    return body;
}

QByteArray container(quint16 tag, const QByteArray &contents)
{
    return elementHeader(contents.size(), tag) + contents;
}

// An MTD16-like message: a list element holding such elements, up to the
// given size.
QByteArray messageLike(QRandomGenerator &random, int size)
{
    return container(0xC001, elementsLike(random, size - 4));
}

// The worst case of the bus trace: such elements inside `depth` nested
// containers, up to the given size.
QByteArray nestedLike(QRandomGenerator &random, int size, int depth)
{
    QByteArray payload = elementsLike(random, size - 4 * depth);
    for (int level = depth; level >= 1; --level)
        payload = container(quint16(0xC000 | level), payload);
    return payload;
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

// The best of several timed rounds, in seconds of CPU time.
template<typename Work>
double best(int rounds, Work work)
{
    double fastest = 1e9;
    for (int r = 0; r < rounds; ++r) {
        CpuTimer timer;
        timer.start();
        work();
        fastest = qMin(fastest, timer.ms() / 1e3);
    }
    return fastest;
}

// Encodes the payload as a master's query and keeps the frame; false when
// it does not fit with room for the sequence and CRC bytes to need escapes
// on later sends.
bool frameFor(Sender &master, const QByteArray &payload, QVector<QByteArray> *frames)
{
    QVector<QByteArray> captured;
    master.capture = &captured;
    const BiSProtocol::Packet packet = {5, 34, payload.constData(), quint32(payload.size())};
    const bool fits = master.send(packet) && master.transmitLength() + 3 <= BiSProtocol::BufferSize;
    master.capture = nullptr;
    if (fits)
        *frames += captured;
    return fits;
}

struct TraceFigures
{
    double seconds;        // the best round
    qint64 lineBytes;      // in one round
    double allocations;    // a frame
};

// The trace's text goes to a consumer that builds each line, as a channel
// does.
TraceFigures traceFrames(const QVector<QByteArray> &frames, int rounds, int repeat)
{
    BiSTrace trace;
    QString line;
    qint64 lines = 0;
    QObject::connect(&trace, &BiSTrace::trace, [&](const QString &piece) { line += piece; });
    QObject::connect(&trace, &BiSTrace::next, [&] {
        ++lines;
        line.clear();
    });
    TraceFigures f = {0, 0, 0};
    for (const QByteArray &frame : frames)
        f.lineBytes += frame.size() * repeat;
    const long long before = allocations;
    f.seconds = best(rounds, [&] {
        for (int r = 0; r < repeat; ++r)
            for (const QByteArray &frame : frames)
                trace.receive(frame);
    });
    f.allocations = double(allocations - before) / double(frames.size() * repeat * rounds);
    if (lines != qint64(frames.size()) * repeat * rounds) {
        std::printf("error: the trace wrote %lld lines\n", static_cast<long long>(lines));
        std::exit(1);
    }
    return f;
}

// A serial line carries a byte as ten bits: start bit, eight data bits and
// stop bit.
const double LineBytesPerSecond = 460800.0 / 10;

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
    qint64 payloadBytes = 0;
    while (payloads.size() < 2000) {
        QByteArray payload = messageLike(random, random.bounded(8, 1301));
        // Escapes may push the largest over the frame size: trim those.
        while (!frameFor(master, payload, &frames))
            payload.chop(32);
        payloads.append(payload);
        payloadBytes += payload.size();
    }
    QVector<QByteArray> deepFrames;
    const int Depth = 100;
    while (deepFrames.size() < 500) {
        int size = random.bounded(4 * Depth + 20, 1301);
        while (!frameFor(master, nestedLike(random, size, Depth), &deepFrames))
            size -= 32;
    }
    std::printf("%d frames, %lld payload bytes, payload %d..%d bytes; %d frames of %d nested containers\n",
                int(payloads.size()), static_cast<long long>(payloadBytes), 8, 1300, int(deepFrames.size()), Depth);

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

    const TraceFigures flat = traceFrames(frames, 3, 2);
    const TraceFigures deep = traceFrames(deepFrames, 3, 2);
    const double flatRate = flat.lineBytes / flat.seconds, deepRate = deep.lineBytes / deep.seconds;

    const double copyRate = volume / copy, crcRate = volume / crc, engineRate = volume / engine;
    std::printf("memcpy                    %9.1f MB/s\n", copyRate);
    std::printf("CRC-16 table loop         %9.1f MB/s\n", crcRate);
    std::printf("encode + decode           %9.1f MB/s of payload = %.3f x memcpy\n", engineRate,
                engineRate / copyRate);
    std::printf("bus trace                 %9.3f MB/s of line bytes = %.1f x the line\n", flatRate / 1e6,
                flatRate / LineBytesPerSecond);
    std::printf("bus trace, %d-deep        %9.3f MB/s of line bytes\n", Depth, deepRate / 1e6);
    std::printf("allocations: engine %lld for %llu frames (%.3f a frame); trace %.1f a frame, %d-deep %.1f\n",
                engineAllocations, static_cast<unsigned long long>(delivered),
                double(engineAllocations) / double(delivered), flat.allocations, Depth, deep.allocations);
    // The rows: the engine against the CRC loop, and the worst case of the
    // trace against the line (460800 bit/s, ten bits a byte).
    const double engineRatio = engineRate / crcRate, traceRatio = deepRate / LineBytesPerSecond;
    std::printf("ratio BiS encode + decode / CRC-16 loop: %.2f (target at least 0.5)\n", engineRatio);
    std::printf("ratio bus trace of %d-deep containers / 460800 bit/s line: %.1f (target at least 10)\n", Depth,
                traceRatio);
    (void)keep;
    return engineRatio >= 0.5 && traceRatio >= 10 && engineAllocations == 0 ? 0 : 2;
}
