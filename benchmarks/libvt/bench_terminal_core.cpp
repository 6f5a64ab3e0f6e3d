// Throughput of the terminal core on log-like text (lines with SGR colour
// changes, as the manager's logs carry), without drawing, and of the same
// bytes through the vterm library with its screen layer, in the same run:
// both keep 10,000 lines of scroll-back and report their changes after each
// write. The two alternate over several rounds; the median ratio is printed
// and both final screens must hold the same text.
//
// bench_terminal_core [megabytes [rounds]]   (default 50 MB, 5 rounds)
#include "terminal_parser.h"

#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The screen size of both terminals; the final screens are compared row by row over these rows and
// columns.
const int COLUMNS = 80;
const int ROWS = 24;
const int SCROLLBACK = 10000;
const size_t CHUNK = 4096;      // bytes per write call, as a socket read delivers

// Builds log text of exactly bytes bytes. Line n takes source n % 5, a six-digit number, colour (n
// / 3) % 6 (so three lines in a row share a colour) and text (n * 7) % 6, and gets a reset only
// after a non-empty colour. For example, n = 4 gives the empty source, "000004 ", colour 1 and
// text 28 % 6 = 4.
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
    // The loop stops only once out has reached bytes, so the last line may run past it; the spare
    // room covers that before the resize.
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
    // Cuts to the exact size, which may split the last line or one of its escape sequences.
    out.resize(bytes);
    return out;
}

// Feeds data in CHUNK-sized pieces, the last one shorter, and times only the writes. For example,
// 10000 bytes go as 4096, 4096 and 1808.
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

// A screen's text, one line per row with trailing blanks cut.
using ScreenText = std::vector<std::string>;

// Removes trailing spaces only, so an all-blank row becomes an empty string.
void cutTrailingBlanks(std::string *line)
{
    while (!line->empty() && line->back() == ' ')
        line->pop_back();
}

// ---- the terminal core: scroll-back of its own, refresh after each write

int refreshes = 0;
// Counts refresh calls; main zeroes the counter before each round, so the printed count is that of
// the last round.
void onRefresh(terminal_parser *)
{
    ++refreshes;
}

struct CoreRun {
    double seconds = 0;
    int scrollback = 0;
    ScreenText screen;
};

// Sets up one terminal core, times the whole of data through it and copies the visible rows out
// before freeing it. If creation or resizing fails, the process exits with status 1.
CoreRun runCore(const std::string &data)
{
    // Only the refresh callback is given; every other slot is null.
    static const terminal_ops ops = { onRefresh, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr };
    CoreRun run;
    terminal_parser *t = terminal_parser_init(&ops, nullptr);
    if (!t || !terminal_parser_resize(t, COLUMNS, ROWS, SCROLLBACK)) {
        std::fprintf(stderr, "bench_terminal_core: cannot create the terminal\n");
        std::exit(1);
    }
    terminal_parser_reset(t);
    // The newline mode and UTF-8 bits are ORed in, leaving the other mode bits as the reset left
    // them.
    t->mode |= TERM_MODE_NEWLINE;
    t->parser_mode |= TERM_PMODE_UTF8;
    run.seconds = timeIt(data, [t](const char *p, size_t n) { terminal_parser_write(t, p, (int)n); });
    run.scrollback = t->scrollback_count;
    uint32_t *line = terminal_parser_line(t, 0);
    for (int row = 0; row < ROWS; ++row, line = terminal_parser_nextline(t, line)) {
        std::string text;
        for (int c = 0; c < COLUMNS; ++c)
            text += char(line[1 + c] & TERM_CELL_CHAR);
        cutTrailingBlanks(&text);
        run.screen.push_back(text);
    }
    terminal_parser_free(t);
    return run;
}

// ---- libvterm: a scroll-back ring of the same size, damage flushed after
// each write, as a terminal view would take it

struct VtermView {
    // A ring of SCROLLBACK lines filled in advance. next is the slot for the next pushed line,
    // used counts filled slots up to SCROLLBACK, and damage counts damage and move callbacks
    // together.
    std::vector<std::vector<uint32_t>> ring = std::vector<std::vector<uint32_t>>(SCROLLBACK);
    int next = 0;
    int used = 0;
    int damage = 0;
};

// Copies the first code point of each cell into the next slot, overwriting the oldest line once
// the ring is full. After 10001 pushes, next is 1 and used stays 10000.
int onPushLine(int cols, const VTermScreenCell *cells, void *user)
{
    VtermView *view = static_cast<VtermView *>(user);
    std::vector<uint32_t> &line = view->ring[view->next];
    line.resize(cols);
    for (int c = 0; c < cols; ++c)
        line[c] = cells[c].chars[0];
    view->next = (view->next + 1) % SCROLLBACK;
    if (view->used < SCROLLBACK)
        ++view->used;
    // The nonzero return value reports the line as taken.
    return 1;
}

int onDamage(VTermRect, void *user)
{
    ++static_cast<VtermView *>(user)->damage;
    return 1;
}

// Moved rectangles count as damage too, so the printed total is the sum of both callback kinds.
int onMoveRect(VTermRect, VTermRect, void *user)
{
    ++static_cast<VtermView *>(user)->damage;
    return 1;
}

struct VtermRun {
    double seconds = 0;
    int scrollback = 0;
    int damage = 0;
    ScreenText screen;
};

VtermRun runVterm(const std::string &data)
{
    // Only damage, moverect and the scroll-back push are set; the other slots are null.
    static const VTermScreenCallbacks callbacks = { onDamage, onMoveRect, nullptr, nullptr, nullptr, nullptr,
                                                    onPushLine, nullptr };
    VtermRun run;
    VtermView view;
    VTerm *vt = vterm_new(ROWS, COLUMNS);
    vterm_set_utf8(vt, 1);
    VTermScreen *screen = vterm_obtain_screen(vt);
    vterm_screen_set_callbacks(screen, &callbacks, &view);
    // Damage is held and merged until it is flushed, with scrolls reported as moved rectangles.
    vterm_screen_set_damage_merge(screen, VTERM_DAMAGE_SCROLL);
    vterm_screen_reset(screen, 1);
    // Damage is flushed after each write, so its callbacks come once per write, as the core's
    // refresh does.
    run.seconds = timeIt(data, [vt, screen](const char *p, size_t n) {
        vterm_input_write(vt, p, n);
        vterm_screen_flush_damage(screen);
    });
    run.scrollback = view.used;
    run.damage = view.damage;
    for (int row = 0; row < ROWS; ++row) {
        std::string text;
        for (int c = 0; c < COLUMNS; ++c) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{ row, c }, &cell);
            // An empty cell has no code point; it becomes a space so that it matches the core's
            // blanks.
            text += cell.chars[0] ? char(cell.chars[0]) : ' ';
        }
        cutTrailingBlanks(&text);
        run.screen.push_back(text);
    }
    vterm_free(vt);
    return run;
}

// Sorts a copy; an even count averages the two middle values. For example, {1, 3, 2, 4} sorts to 1
// 2 3 4 and gives 2.5.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    // A zero or unparsable size falls back to 50, and rounds are at least 1.
    size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    if (megabytes == 0)
        megabytes = 50;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // Megabytes are decimal: 50 gives 50,000,000 bytes.
    const std::string data = makeLog(megabytes * 1000 * 1000);
    const double mb = data.size() / 1e6;

    // A warm-up of each, then the two take turns, so that a busy machine
    // disturbs both alike.
    runCore(data.substr(0, data.size() / 10));
    // The warm-up uses a tenth of the data, and its results are thrown away.
    runVterm(data.substr(0, data.size() / 10));
    std::vector<double> ours, theirs, ratios;
    CoreRun core;
    VtermRun vterm;
    for (int r = 0; r < rounds; ++r) {
        refreshes = 0;
        core = runCore(data);
        vterm = runVterm(data);
        ours.push_back(core.seconds);
        theirs.push_back(vterm.seconds);
        // This is the libvterm time over the core time, so a value above 1 means the core was
        // faster.
        ratios.push_back(vterm.seconds / core.seconds);
    }
    // Only the last round's screens are compared.
    if (core.screen != vterm.screen) {
        std::fprintf(stderr, "bench_terminal_core: the final screens differ\n");
        for (int row = 0; row < ROWS; ++row)
            std::fprintf(stderr, "%2d core   |%s|\n   libvterm|%s|\n", row, core.screen[row].c_str(),
                         vterm.screen[row].c_str());
        return 1;
    }

    std::printf("log text: %.1f MB, %dx%d screen, %d-line scroll-back on both sides, %zu-byte writes, "
                "%d rounds\n", mb, COLUMNS, ROWS, SCROLLBACK, CHUNK, rounds);
    std::printf("terminal core: %8.1f MB/s  (median %.2f s, %d refreshes, %d lines of scroll-back)\n",
                mb / median(ours), median(ours), refreshes, core.scrollback);
    std::printf("libvterm:      %8.1f MB/s  (median %.2f s, %d damage callbacks, %d lines of scroll-back)\n",
                mb / median(theirs), median(theirs), vterm.damage, vterm.scrollback);
    std::printf("final screens: the same text\n");
    std::printf("median ratio core/libvterm speed: %.2f\n", median(ratios));
    return 0;
}
