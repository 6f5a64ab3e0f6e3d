// Feeds arbitrary keys, host output, triggers and saved histories to the line
// editor, with its output going to a terminal core as in the frame.
#include "terminal_parser.h"
#include "terminal_readline.h"

#include <cstddef>
#include <cstdint>

namespace {

// The line editor's screen output goes into the terminal core, so the core's parser also runs on
// everything the editor draws.
void toScreen(void *user, const char *bytes, int length)
{
    terminal_parser_write(static_cast<terminal_parser *>(user), bytes, length);
}

// Serves as both host callbacks; each byte is read into a volatile sink so that the reads are not
// optimised away.
void toHost(void *, const char *bytes, int length)
{
    volatile char sink = 0;
    for (int i = 0; i < length; ++i)
        sink = sink ^ bytes[i];
}

const readline_ops ops = { toScreen, toHost, toHost };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    terminal_parser *t = terminal_parser_init(nullptr, nullptr);
    if (!t)
        return 0;
    terminal_parser_resize(t, 40, 10, 20);
    terminal_parser_reset(t);
    size_t pos = 0;
    // Past the end of the data the reader returns zero, so neither initialisation nor the loop
    // reads beyond the input.
    auto byte = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };
    // The third argument lies between 8 and 71.
    readline *r = readline_init(t, &ops, 8 + byte() % 64);
    while (r && pos < size) {
        uint8_t op = byte();
        // n is at most 31 and is capped to the bytes that remain, so a run never reaches past the
        // data.
        size_t n = byte() % 32;
        if (n > size - pos)
            n = size - pos;
        const char *run = (const char *)data + pos;
        pos += n;
        switch (op % 5) {
        case 0:
        case 1:
            readline_process_input(r, run, (int)n);
            break;
        case 2:
            readline_process_output(r, run, (int)n);
            break;
        case 3:
            readline_trigger(r);
            break;
        // The saved result is not kept; restore gets the raw fuzz bytes instead of a real saved
        // history.
        case 4: {
            int length = 0;
            readline_save(r, &length);
            readline_restore(r, run, (int)n);
            break;
        }
        }
    }
    readline_free(r);
    terminal_parser_free(t);
    return 0;
}
