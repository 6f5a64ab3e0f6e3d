#ifndef FUZZ_INPUT_FILE_H
#define FUZZ_INPUT_FILE_H

// The readers under test take file names: each input goes into one private
// temporary file, rewritten for every run.
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace FuzzInput {

inline void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

inline const std::string &path()
{
    static const std::string name = [] {
        const char *dir = std::getenv("VZ_TEST_TMP");
        if (!dir || !*dir)
            dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/vzfuzz.XXXXXX";
        const int fd = mkstemp(&pattern[0]);
        if (fd < 0)
            std::abort();
        close(fd);
        std::atexit([] { unlink(path().c_str()); });
        return pattern;
    }();
    return name;
}

inline bool write(const uint8_t *data, size_t size)
{
    qInstallMessageHandler(quiet); // skipped elements write debug lines
    FILE *f = std::fopen(path().c_str(), "wb");
    if (!f)
        std::abort();
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace FuzzInput

#endif
