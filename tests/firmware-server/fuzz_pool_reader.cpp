// Fuzz target: any bytes as a pool state file. When a load succeeds, the
// pool is written and read back: it must read back equal to the pool that
// was loaded, field by field, and write the same file again. So whatever a
// file holds that loads survives a save and a load unchanged.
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

static bool sameResets(const QList<ResetSpec> &a, const QList<ResetSpec> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        const ResetSpec &x = a.at(i), &y = b.at(i);
        if (x.mode != y.mode || x.source != y.source || x.location != y.location || x.pin != y.pin)
            return false;
    }
    return true;
}

static bool samePool(const FWSPoolItem &a, const FWSPoolItem &b)
{
    if (a.isExpanded() != b.isExpanded() || a.isEnabled() != b.isEnabled() || a.clientCount() != b.clientCount())
        return false;
    for (int i = 0; i < a.clientCount(); ++i) {
        const FWSClientItem &x = *a.client(i), &y = *b.client(i);
        if (x.enabled != y.enabled || x.info != y.info || x.properties != y.properties
            || !sameResets(x.resets, y.resets))
            return false;
    }
    return true;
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
    if (!samePool(pool, back))
        __builtin_trap();
    if (written(back) != first)
        __builtin_trap();
    return 0;
}
