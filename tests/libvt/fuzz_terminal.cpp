// Feeds arbitrary bytes, resizes, scrolling and selections to the terminal
// core. The first bytes choose the size and modes; the rest is a list of
// operations, each an opcode byte and its operands.
#include "terminal_parser.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Cursor over the fuzz data; reads past the end return zero, so every operand is defined even when
// the input runs out mid-operation.
struct Input {
    const uint8_t *data;
    size_t size;
    size_t pos = 0;
    bool atEnd() const { return pos >= size; }
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
};

// The owner's side: reads every line it is told to redraw, as a frame would.
void onRefresh(terminal_parser *t)
{
    // Word 0 of each line holds the line flags and the cells start at word 1; every visible cell
    // is read and its dirty bit cleared, then the line flags are cleared.
    uint32_t *line = terminal_parser_line(t, 0);
    volatile uint32_t sum = 0;
    for (int v = 0; v < t->height; ++v) {
        for (int x = 0; x < t->width; ++x) {
            sum = sum + line[1 + x];
            line[1 + x] &= ~(uint32_t)TERM_CELL_DIRTY;
        }
        line[0] &= ~(uint32_t)(TERM_LINE_DIRTY | TERM_LINE_ALL_DIRTY);
        line = terminal_parser_nextline(t, line);
    }
}

void onRespond(terminal_parser *, const char *bytes, int length)
{
    volatile char sink = 0;
    for (int i = 0; i < length; ++i)
        sink = sink ^ bytes[i];
}

// Only the refresh and respond callbacks are set, and the other five entries are null.
const terminal_ops ops = { onRefresh, onRespond, nullptr, nullptr, nullptr, nullptr, nullptr };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in{ data, size };
    terminal_parser *t = terminal_parser_init(&ops, nullptr);
    if (!t)
        return 0;
    // Width ranges from 2 to 121, height from 2 to 41 and the scroll-back from 0 to 63; the low
    // four bits of the next byte give the parser modes.
    int w = 2 + in.byte() % 120;
    int h = 2 + in.byte() % 40;
    int sb = in.byte() % 64;
    t->parser_mode = in.byte() & 0x0F;
    terminal_parser_resize(t, w, h, sb);
    terminal_parser_reset(t);

    while (!in.atEnd()) {
        uint8_t op = in.byte();
        switch (op % 10) {
        case 0:
        case 1:
        case 2: {
            // A run of bytes: the length, then the bytes.
            size_t n = in.byte();
            // A single length byte allows runs of 0 to 255 bytes, cut to what is left.
            if (n > in.size - in.pos)
                n = in.size - in.pos;
            terminal_parser_write(t, (const char *)in.data + in.pos, (int)n);
            in.pos += n;
            break;
        }
        case 3: {
            // Up to 15 UTF-16 units, each built from two bytes with the low byte first.
            uint16_t units[16];
            int n = in.byte() % 16;
            for (int i = 0; i < n; ++i)
                units[i] = (uint16_t)(in.byte() | (in.byte() << 8));
            terminal_parser_write_unicode(t, units, n);
            break;
        }
        case 4: {
            // Widths from -2 to 253 and heights from 0 to 49 also try sizes that resize refuses.
            int nw = (int)in.byte() - 2;      // may be refused
            int nh = (int)in.byte() % 50;
            terminal_parser_resize(t, nw, nh, in.byte() % 64);
            break;
        }
        case 5:
            // Coordinates go up to 129 and 49, past the largest screen, so points outside the grid
            // are tried too.
            terminal_parser_select(t, in.byte() % 130, in.byte() % 50);
            break;
        case 6: {
            // Every unit of the selected text is read, up to its terminating zero.
            const uint16_t *text = terminal_parser_selected_unicode(t);
            volatile size_t len = 0;
            while (text && text[len])
                len = len + 1;
            terminal_parser_selected(t, in.byte() % 130, in.byte() % 50);
            break;
        }
        case 7:
            // Offsets range from -8 to 247, which covers negative values and values past any
            // scroll-back.
            terminal_parser_set_top(t, (int)in.byte() - 8);
            break;
        case 8:
            terminal_parser_blinking_dirty(t);
            terminal_parser_cursor_dirty(t);
            terminal_parser_update(t);
            if (in.byte() & 1)
                terminal_parser_clear_selection(t);
            break;
        case 9:
            // One time in eight this is a full reset; otherwise the parser modes are replaced.
            if (in.byte() % 8 == 0)
                terminal_parser_reset(t);
            else
                t->parser_mode = in.byte() & 0x0F;
            break;
        }
    }
    terminal_parser_free(t);
    return 0;
}
