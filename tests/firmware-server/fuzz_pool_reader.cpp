// Fuzz target: any bytes as a pool state file. When a load succeeds, the
// pool is written and read back, and must write the same file again: what
// the file stores survives a save and a load unchanged.
#include "fws_pool_reader.h"
#include "fws_pool_writer.h"
#include "fws_state.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <cstddef>
#include <cstdint>

static void quiet(QtMsgType, const QMessageLogContext &, const QString &)
{
}

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qInstallMessageHandler(quiet);
    return 0;
}

static QByteArray written(const FWSPoolItem &pool)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    FWSPoolWriter writer(pool);
    if (!writer.save(&buffer))
        __builtin_trap();
    return bytes;
}

static bool read(FWSPoolItem *pool, QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    FWSPoolReader reader(pool);
    return reader.load(&buffer);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FWSPoolItem pool(nullptr);
    if (!read(&pool, QByteArray(reinterpret_cast<const char *>(data), int(size))))
        return 0;
    const QByteArray first = written(pool);
    FWSPoolItem back(nullptr);
    if (!read(&back, first))
        __builtin_trap();
    if (written(back) != first)
        __builtin_trap();
    return 0;
}
