// The terminal core's functions for its owner; the screen operations and
// the interpreter behind them live in terminal_screen and terminal_dispatch.
#include "terminal_parser.h"

#include "terminal_dispatch.h"
#include "terminal_screen.h"
#include "vtparse_table.h"

#include <climits>
#include <cstdlib>
#include <cstring>

using namespace terminal_dispatch;
using namespace terminal_screen;

namespace {

// A new core starts in this mode, which is also stored as default_mode. Newline, insert,
// cursor-key and keypad-application modes are off, and the cursor is shown.
const uint32_t INITIAL_MODE = TERM_MODE_AUTOWRAP | TERM_MODE_REVERSE_WRAP | TERM_MODE_KEYBOARD_ACTION
    | TERM_MODE_SEND_RECEIVE | TERM_MODE_AUTO_REPEAT | TERM_MODE_CURSOR_VISIBLE;
const uint8_t INITIAL_PARSER_MODE = TERM_PMODE_JUMP_ON_KEY;
// The ring is refused beyond this size rather than letting a caller's figure
// choose an arbitrary allocation.
const uint64_t MAX_RING_BYTES = 1ull << 30;

} // namespace

// calloc zeroes every field, so ring is null and width and height are 0. Writes are ignored until
// terminal_parser_resize succeeds. Returns null if the allocation fails.
terminal_parser *terminal_parser_init(const terminal_ops *ops, void *user)
{
    terminal_parser *t = (terminal_parser *)calloc(1, sizeof(terminal_parser));
    if (!t)
        return nullptr;
    t->ops = ops;
    t->user = user;
    t->mode = t->default_mode = INITIAL_MODE;
    t->parser_mode = INITIAL_PARSER_MODE;
    t->state = VTPARSE_GROUND;
    t->pen = clear_cell;
    t->saved.pen = clear_cell;
    reset_charsets(t);
    drop_selection(t);
    return t;
}

// Accepts null. The tab bitmap lives inside the ring allocation, so freeing ring frees it as well.
// The ops table and user pointer are not freed.
void terminal_parser_free(terminal_parser *t)
{
    if (!t)
        return;
    free(t->selection_text);
    free(t->ring);
    free(t);
}

// Returns 1 on success and 0 on refusal; a refused call leaves the old ring and geometry
// untouched. For example, 80x24 with scrollback 1000 gives 1024 lines of 324 bytes each, plus 10
// tab bytes, so 331786 bytes. If the size is unchanged, the call returns 1 at once and ignores the
// scrollback argument.
int terminal_parser_resize(terminal_parser *t, int width, int height, int scrollback)
{
    if (!t || width < TERM_MIN_SIZE || height < TERM_MIN_SIZE || width > TERM_MAX_SIZE || height > TERM_MAX_SIZE)
        return 0;
    if (t->ring && width == t->width && height == t->height)
        return 1;
    if (scrollback < 0)
        scrollback = 0;
    uint64_t lines = (uint64_t)height + (uint64_t)scrollback;
    uint64_t lineBytes = 4 + 4 * (uint64_t)width;
    uint64_t tabBytes = ((uint64_t)width + 7) / 8;
    uint64_t bytes = lines * lineBytes;
    // lines must fit the int ring indices, and the whole block must fit under MAX_RING_BYTES.
    if (lines > INT_MAX || bytes + tabBytes > MAX_RING_BYTES)
        return 0;
    uint32_t *ring = (uint32_t *)calloc(1, (size_t)(bytes + tabBytes));
    if (!ring)
        return 0;
    // While the old ring and its geometry are still in place.
    terminal_parser_clear_selection(t);

    // Each line is one header word followed by width cell words.
    int stride = 1 + width;
    int newLines = (int)lines;
    auto newLine = [&](int i) { return ring + (size_t)i * (size_t)stride; };
    auto blank = [&](uint32_t *line) {
        line[0] = 0;
        for (int x = 0; x < width; ++x)
            line[1 + x] = clear_cell;
    };
    // The tab bitmap sits directly after the last line, in the same allocation.
    uint8_t *tabs = (uint8_t *)(ring + (size_t)newLines * (size_t)stride);

    if (!t->ring) {
        for (int i = 0; i < newLines; ++i)
            blank(newLine(i));
        t->top = 0;
        t->view_offset = 0;
        t->scrollback_count = 0;
    } else {
        // Copy bottom-up: the old bottom row becomes the last ring line.
        int n = t->ring_lines < newLines ? t->ring_lines : newLines;
        int common = t->width < width ? t->width : width;
        int i = newLines - 1;
        // k counts old rows upward from the bottom, while i walks new ring lines downward. A
        // negative oldRow lies in scroll-back.
        for (int k = 0; k < n; ++k, --i) {
            int oldRow = t->height - 1 - k;
            uint32_t *dst = newLine(i);
            if (oldRow < -t->scrollback_count) {
                blank(dst);     // never shown: not worth keeping
                continue;
            }
            const uint32_t *src = row_line(t, oldRow);
            // The size and blink bits are kept. ALL_DIRTY is cleared because the copied cells need
            // not carry their dirty bits.
            dst[0] = src[0] & ~(uint32_t)TERM_LINE_ALL_DIRTY;
            memcpy(dst + 1, src + 1, (size_t)common * 4);
            // A wider screen pads each line with blanks; a narrower one drops the right-hand
            // cells.
            for (int x = common; x < width; ++x)
                dst[1 + x] = clear_cell;
        }
        for (; i >= 0; --i)
            blank(newLine(i));
        int oldTabBytes = (t->width + 7) / 8;
        int newTabBytes = (width + 7) / 8;
        // Default stops go every 8 columns first; the memcpy then restores the old stops over the
        // shared bytes. Going from 80 to 100 columns, only bytes 10 to 12 keep defaults, at
        // columns 80, 88 and 96.
        for (int x = 8; x < width; x += 8)
            tabs[x >> 3] |= (uint8_t)(1u << (x & 7));
        memcpy(tabs, t->tabs, (size_t)(oldTabBytes < newTabBytes ? oldTabBytes : newTabBytes));
        // Clears bits past the last column. With width 100, byte 12 keeps bits 0 to 3, which are
        // columns 96 to 99.
        if (width % 8)
            tabs[newTabBytes - 1] &= (uint8_t)((1u << (width % 8)) - 1);

        t->view_offset = 0;
        // Lines are copied bottom-up into height+scrollback lines, so the screen occupies the last
        // height lines, starting at index scrollback.
        t->top = scrollback;
        // Rows pushed off the top by a shrink join the scroll-back, clamped to 0..scrollback. For
        // example, 24 to 20 rows with 5 lines already kept gives 9.
        long count = (long)t->scrollback_count + t->height - height;
        t->scrollback_count = count < 0 ? 0 : count > scrollback ? scrollback : (int)count;
        // The cursor keeps its distance from the bottom: row 20 of 24, which has 3 rows below it,
        // becomes row 16 of 20.
        int below = t->height - 1 - t->cursor_y;
        t->cursor_y = height - 1 - below;
        if (t->cursor_y < 0)
            t->cursor_y = 0;
    }

    // Read before height is overwritten, so a region that spanned the whole old screen can follow
    // the new height.
    int oldHeight = t->height;
    free(t->ring);
    t->ring = ring;
    t->ring_lines = newLines;
    t->stride = stride;
    t->ring_bytes = bytes + tabBytes;
    // terminal_parser_nextline compares against ring_last to wrap back to the first line.
    t->ring_last = newLine(newLines - 1);
    t->tabs = tabs;
    t->width = width;
    t->height = height;
    if (t->top >= newLines)
        t->top = 0;

    if (t->region_top > height)
        t->region_top = height;
    if (t->region_bottom == oldHeight || t->region_bottom > height)
        t->region_bottom = height;
    if (t->cursor_x > width - 1)
        t->cursor_x = width - 1;
    if (t->cursor_y > height - 1)
        t->cursor_y = height - 1;
    // The remembered position and any pending wrap refer to the old geometry, so they are reset.
    // The owner is then told the scroll-back has changed.
    t->last_x = t->cursor_x;
    t->last_y = t->cursor_y;
    t->wrap_pending = 0;
    call_update_scrollback(t);
    return 1;
}

void terminal_parser_reset(terminal_parser *t)
{
    if (t)
        reset_all(t);
}

// Ignored until a resize has built the ring. refresh runs once per batch, not once per byte.
void terminal_parser_write(terminal_parser *t, const char *bytes, int length)
{
    if (!t->ring)
        return;
    write_bytes(t, bytes, length);
    refresh(t);
}

void terminal_parser_write_unicode(terminal_parser *t, const uint16_t *units, int count)
{
    if (!t->ring)
        return;
    write_units(t, units, count);
    refresh(t);
}

// The reply always goes to the host. With SEND_RECEIVE off, the same bytes are also drawn on this
// screen. INITIAL_MODE sets SEND_RECEIVE, so this drawing is off at start.
void terminal_parser_respond(terminal_parser *t, const char *bytes, int length)
{
    if (length <= 0)
        return;
    reply(t, bytes, length);
    if (!(t->mode & TERM_MODE_SEND_RECEIVE))
        terminal_parser_write(t, bytes, length);
}

void terminal_parser_update(terminal_parser *t)
{
    refresh(t);
}

// Only marks the view; nothing is shown until a later update. terminal_parser_redraw does both
// steps.
void terminal_parser_dirty(terminal_parser *t)
{
    mark_view_dirty(t);
}

void terminal_parser_redraw(terminal_parser *t)
{
    mark_view_dirty(t);
    refresh(t);
}

// Clamps n to 0..scrollback_count; with 50 kept lines, n=80 becomes 50. Returns 1 only on a
// change. It marks the view dirty but does not refresh.
int terminal_parser_set_top(terminal_parser *t, int n)
{
    if (n < 0)
        n = 0;
    if (n > t->scrollback_count)
        n = t->scrollback_count;
    if (n == t->view_offset)
        return 0;
    t->view_offset = n;
    mark_view_dirty(t);
    return 1;
}

uint32_t *terminal_parser_row(terminal_parser *t, int r)
{
    return t->ring ? row_line(t, r) : nullptr;
}

// v counts view rows, so v=0 with view_offset 10 is output row -10, ten lines into scroll-back.
uint32_t *terminal_parser_line(terminal_parser *t, int v)
{
    return t->ring ? row_line(t, v - t->view_offset) : nullptr;
}

// Wraps from the last ring line back to the first, so stepping follows the ring order across the
// buffer's end.
uint32_t *terminal_parser_nextline(terminal_parser *t, uint32_t *line)
{
    if (line == t->ring_last)
        return t->ring;
    return line + t->stride;
}

// Returns 0 without marking anything when the cursor is hidden or off the screen. cursor_y is used
// as a live-screen row, not a view row.
int terminal_parser_cursor_dirty(terminal_parser *t)
{
    if (!t->ring || !(t->mode & TERM_MODE_CURSOR_VISIBLE))
        return 0;
    if (t->cursor_x < 0 || t->cursor_x >= t->width || t->cursor_y < 0 || t->cursor_y >= t->height)
        return 0;
    mark_dirty(t, row_line(t, t->cursor_y), t->cursor_x);
    return 1;
}

// Scans only visible rows. A line flagged BLINK with no blinking cells left loses the flag, so
// later scans skip it. With none found, BLINKING is cleared and later calls return 0 at once.
int terminal_parser_blinking_dirty(terminal_parser *t)
{
    if (!t->ring || !(t->mode & TERM_MODE_BLINKING))
        return 0;
    bool found = false;
    for (int v = 0; v < t->height; ++v) {
        uint32_t *line = row_line(t, v - t->view_offset);
        if (!(line[0] & TERM_LINE_BLINK))
            continue;
        line[0] |= TERM_LINE_DIRTY;
        bool any = false;
        uint32_t *c = cells(line);
        for (int x = 0; x < t->width; ++x) {
            if (c[x] & (TERM_CELL_BLINK | TERM_CELL_RAPID)) {
                c[x] |= TERM_CELL_DIRTY;
                any = true;
            }
        }
        if (any)
            found = true;
        else
            line[0] &= ~(uint32_t)TERM_LINE_BLINK;
    }
    if (found) {
        t->mode |= TERM_MODE_BLINKING | TERM_MODE_REFRESH;
        return 1;
    }
    t->mode &= ~TERM_MODE_BLINKING;
    return 0;
}

void terminal_parser_clear_selection(terminal_parser *t)
{
    // The old selection's cells are marked before it is dropped, so they redraw without highlight.
    // refresh runs only if a selection existed.
    bool was = t->ring && selection_valid(t);
    if (was)
        mark_selection_dirty(t);
    drop_selection(t);
    free(t->selection_text);
    t->selection_text = nullptr;
    if (was)
        refresh(t);
}

// x and y are view coordinates. They are stored as output rows (py = y - view_offset), so the
// selection stays on its text while the view scrolls. The first call only sets the anchor.
void terminal_parser_select(terminal_parser *t, int x, int y)
{
    if (!t->ring || x < 0 || y < 0 || x >= t->width || y >= t->height)
        return;
    int px = x, py = y - t->view_offset;
    int old[6] = { t->sel_start_x, t->sel_start_y, t->sel_end_x, t->sel_end_y,
                   t->sel_anchor_x, t->sel_anchor_y };
    bool oldValid = selection_valid(t);
    int sx, sy, ex, ey;
    int ax = t->sel_anchor_x, ay = t->sel_anchor_y;
    if (ax == INT_MIN || ay == INT_MIN) {
        ax = px;
        ay = py;
        sx = sy = ex = ey = INT_MIN;
    } else if (py > ay || (py == ay && px > ax)) {
        // When the row is blank from the pointer onward, the end snaps to the last column, so the
        // copied text gets a line break there.
        if (row_blank_from(t, py, px))
            px = t->width - 1;
        sx = ax; sy = ay; ex = px; ey = py;
    } else if (py == ay && px == ax) {
        if (row_blank_from(t, py, px)) {
            sx = sy = ex = ey = INT_MIN;
        } else {
            sx = ex = ax;
            sy = ey = ay;
        }
    } else {
        bool clear = false;
        // Dragging back past the end of a row's text: on the anchor's row this clears the
        // selection, otherwise the start moves to column 0 of the next row.
        if (px > 0 && row_blank_from(t, py, px - 1)) {
            if (py == ay) {
                clear = true;
            } else {
                if (py + 1 >= t->height)
                    return;
                px = 0;
                py = py + 1;
            }
        }
        if (clear) {
            sx = sy = ex = ey = INT_MIN;
        } else {
            sx = px; sy = py; ex = ax; ey = ay;
        }
    }
    int now[6] = { sx, sy, ex, ey, ax, ay };
    // If all six values are unchanged, nothing is redrawn.
    if (memcmp(old, now, sizeof old) == 0)
        return;
    // Old cells are marked before the new range is stored, so cells leaving the selection also
    // redraw.
    if (oldValid)
        mark_selection_dirty(t);
    t->sel_start_x = sx; t->sel_start_y = sy;
    t->sel_end_x = ex; t->sel_end_y = ey;
    t->sel_anchor_x = ax; t->sel_anchor_y = ay;
    mark_selection_dirty(t);
    refresh(t);
}

int terminal_parser_selected(terminal_parser *t, int x, int y)
{
    // y is a view row; an unset anchor means nothing is selected.
    if (t->sel_anchor_x == INT_MIN)
        return 0;
    return in_selection(t, x, y - t->view_offset) ? 1 : 0;
}

// The core owns the result until the next call, a clear or free. Returns null when empty, reversed
// or out of memory. Only the low 16 bits of each cell are copied.
const uint16_t *terminal_parser_selected_unicode(terminal_parser *t)
{
    free(t->selection_text);
    t->selection_text = nullptr;
    if (!t->ring || !selection_valid(t))
        return nullptr;
    int sy = t->sel_start_y, ey = t->sel_end_y;
    if (sy > ey || (sy == ey && t->sel_start_x > t->sel_end_x))
        return nullptr;

    // Two passes: count, then fill.
    uint16_t *out = nullptr;
    size_t total = 0;
    for (int pass = 0; pass < 2; ++pass) {
        size_t n = 0;
        for (int r = sy; r <= ey; ++r) {
            const uint32_t *c = cells(row_line(t, r));
            int from = r == sy ? t->sel_start_x : 0;
            int to = r == ey ? t->sel_end_x : t->width - 1;
            int last = to;
            bool toEnd = to == t->width - 1;
            // Trailing spaces are trimmed only where the selection reaches the last column, and
            // '\n' is added only if some were trimmed. At width 10, "ab" followed by 8 spaces
            // gives "ab\n", while a full row gets no break.
            if (toEnd)
                while (last >= from && (c[last] & TERM_CELL_CHAR) == ' ')
                    --last;
            for (int x = from; x <= last; ++x) {
                if (out)
                    out[n] = (uint16_t)(c[x] & TERM_CELL_CHAR);
                ++n;
            }
            if (toEnd && last < to) {
                if (out)
                    out[n] = '\n';
                ++n;
            }
        }
        if (pass == 0) {
            total = n;
            if (total == 0)
                return nullptr;
            out = (uint16_t *)malloc((total + 1) * sizeof(uint16_t));
            if (!out)
                return nullptr;
        }
    }
    out[total] = 0;
    t->selection_text = out;
    return out;
}
