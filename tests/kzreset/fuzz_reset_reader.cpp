// Fuzz target: any bytes as a pool state file through the reset entry
// reader, with and without force; every entry it yields is describable.
#include "reset_reader.h"

#include <QBuffer>
#include <QByteArray>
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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    for (bool force : {false, true}) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        ResetReader reader;
        const bool ok = reader.load(&buffer, force);
        for (const ResetSpec &e : reader.entries())
            if (e.dump().isEmpty() || e.mode < ResetSpec::Serial || e.mode > ResetSpec::TCP)
                __builtin_trap();
        if (!ok && reader.errorString().isEmpty())
            __builtin_trap();
    }
    return 0;
}
