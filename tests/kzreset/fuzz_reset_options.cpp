// Fuzz target: any bytes as kzreset's arguments, one per NUL-separated part,
// through the option parser. Whatever it makes of them holds together: a
// line that cannot run names a reason, and one that can has a target or a
// state file to work through, never both. (The option parser names refused
// options on standard error; libFuzzer's -close_fd_mask=2 quiets them.)
#include "reset_options.h"

#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Bounded like a command line: at most 64 arguments.
    QList<QByteArray> words = QByteArray(reinterpret_cast<const char *>(data), int(size)).split('\0').mid(0, 64);
    words.prepend("kzreset");
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::vector<char *> given = argv;

    const ResetOptions options = parseResetOptions(int(words.size()), argv.data());
    if (argv != given)
        __builtin_trap();
    if (options.usage || !options.error.isEmpty()) {
        if (options.help && !options.usage)
            __builtin_trap();
        return 0;
    }
    const bool target = options.target.mode != ResetSpec::None;
    if ((target && !options.stateFile.isNull()) || (target && options.target.dump().isEmpty())
        || (options.random && (options.randomMin <= 0 || options.randomMin > options.randomMax))
        || options.verbosity < 0)
        __builtin_trap();
    return 0;
}
