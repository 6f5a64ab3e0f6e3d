// Arbitrary bytes as the whole input of one sender to the single-instance
// guard. A frame is taken only when it is complete, within the bound, valid
// UTF-8 and alone; every shorter piece of a taken frame waits for more, and
// what the sender side writes for a taken message reads back the same.

#include "single_instance_guard.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > (1u << 21))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QString message;
    const auto result = SingleInstanceGuard::decodeFrame(bytes, &message);
    if (result != SingleInstanceGuard::FrameComplete) {
        check(message.isEmpty());
        return 0;
    }
    check(bytes.size() >= 4 && bytes.size() <= 4 + SingleInstanceGuard::MaxMessage);
    check(message.toUtf8() == bytes.mid(4));
    check(SingleInstanceGuard::encodeFrame(message) == bytes);
    for (int cut : {0, 3, 4, bytes.size() - 1}) {
        QString part;
        if (cut >= 0 && cut < bytes.size())
            check(SingleInstanceGuard::decodeFrame(bytes.left(cut), &part) == SingleInstanceGuard::FrameIncomplete);
    }
    return 0;
}
