// Throughput of the terminal core on log-like text (lines with SGR colour
// changes, as the manager's logs carry), without drawing, and of the same
// bytes through the vterm library with its screen layer, in the same run.
//
// bench_terminal_core [megabytes]   (default 100)
#include "terminal_parser.h"

#include <vterm.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const int COLUMNS = 80;
const int ROWS = 24;
const int SCROLLBACK = 10000;
const size_t CHUNK = 4096;      // bytes per write call, as a socket read delivers

std::string makeLog(size_t bytes)
{
    static const char *sources[] = { "[FWS] ", "[Build] ", "[Project] ", "[Socket] ", "" };
    static const char *colours[] = { "", "\x1b[33m", "\x1b[31m", "\x1b[32m", "\x1b[1;34m", "\x1b[36m" };
    static const char *texts[] = {
        "DHCP request from 00:1a:2b:3c:4d:5e, offering 192.168.10.42",
        "TFTP read of app-demo-1.4.2-firmware.kzf, block 1812 of 2048",
        "kzlpp src/main.lua -> obj/main.lua",
        "<30>Jan 12 10:22:31 z7-node kernel: eth0: link up, 100 Mbps, full duplex",
        "Warning: translation file translations/app_de.ts has 3 unfinished entries",
        "Error: cannot open include/mtd16.lh: no such file",
    };
    std::string out;
    out.reserve(bytes + 256);
    unsigned n = 0;
    while (out.size() < bytes) {
        char number[32];
        std::snprintf(number, sizeof number, "%06u ", n);
        out += sources[n % 5];
        out += number;
        const char *colour = colours[(n / 3) % 6];
        out += colour;
        out += texts[(n * 7) % 6];
        if (*colour)
            out += "\x1b[0m";
        out += "\r\n";
        ++n;
    }
    out.resize(bytes);
    return out;
}

template <typename Write>
double timeIt(const std::string &data, Write write)
{
    auto start = std::chrono::steady_clock::now();
    for (size_t pos = 0; pos < data.size(); pos += CHUNK) {
        size_t n = data.size() - pos < CHUNK ? data.size() - pos : CHUNK;
        write(data.data() + pos, n);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int refreshes = 0;
void onRefresh(terminal_parser *)
{
    ++refreshes;
}

} // namespace

int main(int argc, char **argv)
{
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    if (megabytes == 0)
        megabytes = 100;
    std::string data = makeLog(megabytes * 1000 * 1000);
    double mb = data.size() / 1e6;

    static const terminal_ops ops = { onRefresh, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
    terminal_parser *t = terminal_parser_init(&ops, nullptr);
    if (!t || !terminal_parser_resize(t, COLUMNS, ROWS, SCROLLBACK)) {
        std::fprintf(stderr, "bench_terminal_core: cannot create the terminal\n");
        return 1;
    }
    terminal_parser_reset(t);
    t->mode |= TERM_MODE_NEWLINE;
    t->parser_mode |= TERM_PMODE_UTF8;
    double ours = timeIt(data, [t](const char *p, size_t n) { terminal_parser_write(t, p, (int)n); });
    int scrollback = t->scrollback_count;
    terminal_parser_free(t);

    VTerm *vt = vterm_new(ROWS, COLUMNS);
    vterm_set_utf8(vt, 1);
    VTermScreen *screen = vterm_obtain_screen(vt);
    vterm_screen_reset(screen, 1);
    double theirs = timeIt(data, [vt](const char *p, size_t n) { vterm_input_write(vt, p, n); });
    vterm_free(vt);

    std::printf("log text: %.1f MB, %dx%d screen, %d-line scroll-back (%d in use), %zu-byte writes\n",
                mb, COLUMNS, ROWS, SCROLLBACK, scrollback, CHUNK);
    std::printf("terminal core: %8.1f MB/s  (%.2f s, %d refreshes)\n", mb / ours, ours, refreshes);
    std::printf("libvterm:      %8.1f MB/s  (%.2f s)\n", mb / theirs, theirs);
    std::printf("ratio core/libvterm: %.2f\n", theirs / ours);
    return 0;
}
