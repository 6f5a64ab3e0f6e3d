// Arbitrary file content read back as a trace log, by the plain replay and
// by the hex replay, with the test definitions loaded. Every row must carry
// a time; every frame handed on belongs to channel 1 or 2, ends in the end
// byte and stays within the gathering bound; nothing is left gathered.

#include "fuzz_app.h"
#include "log-replay.h"
#include "mtd16-lut.h"
#include "sim-messages.h"
#include "trace-model.h"

#include <QBuffer>
#include <QGuiApplication>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

void checkRows(const TraceModel &model)
{
    check(model.rowCount() <= model.maximumRows());
    for (int i = 0; i < model.rowCount(); ++i) {
        const TraceItem *item = model.index2item(model.index(i, 0));
        check(item->data.time.isValid());
        const QString line = model.index(i, TraceModel::TextColumn).data(Qt::UserRole).toString();
        check(line.endsWith(QLatin1Char('\n')) && line.count(QLatin1Char('\n')) == 1);
    }
}

qint64 replay(LogReplay &replay, const QByteArray &bytes, LogReplay::Mode mode)
{
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    return replay.replay(&file, mode);
}

} // namespace

VZ_FUZZ_OFFSCREEN_APP(QGuiApplication)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 400000)
        return 0;
    static const std::unique_ptr<MTD16::Item> definitions(Sim::definitions());
    static const MTD16::TagDataLut lut(definitions.get());
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));

    TraceModel plainModel;
    plainModel.setLookupTable(&lut);
    plainModel.setTotalLimits(3000, 200000);
    LogReplay plain(&plainModel, &lut);
    const qint64 lines = replay(plain, bytes, LogReplay::Plain);
    check(lines <= qint64(size));
    checkRows(plainModel);
    check(!plainModel.replayTime().isValid());

    TraceModel hexModel;
    hexModel.setLookupTable(&lut);
    LogReplay hex(&hexModel, &lut);
    // A low bound, so that inputs reach it.
    const int frameLimit = 40;
    hex.setFrameLimit(frameLimit);
    qint64 frameBytes = 0;
    hex.setFrameSink([&](int channel, const QDateTime &, const QByteArray &frame) {
        check(channel == 1 || channel == 2);
        check(!frame.isEmpty() && frame.size() <= frameLimit && frame.endsWith(char(0x93)));
        check(hex.pending(channel).isEmpty());
        frameBytes += frame.size();
    });
    check(replay(hex, bytes, LogReplay::HexDump) == lines);
    // Each byte of a frame is written as two digits in the file.
    check(frameBytes * 2 <= qint64(size));
    check(hex.pending(1).isEmpty() && hex.pending(2).isEmpty());
    checkRows(hexModel);
    return 0;
}
