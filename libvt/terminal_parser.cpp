#include "terminal_parser.h"

#include "utf8-decode.h"
#include "vtparse_table.h"

#include <cp437.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Character-set translation tables, built at compile time.
namespace {

struct Map {
    uint16_t v[256] = {};
};

constexpr Map identity()
{
    Map m;
    for (int i = 0; i < 256; ++i)
        m.v[i] = (uint16_t)i;
    return m;
}

constexpr Map ukMap()
{
    Map m = identity();
    m.v[0x23] = 0x00A3;
    return m;
}

constexpr Map gfxMap()
{
    Map m = identity();
    m.v[0x2B] = 0x2192; m.v[0x2C] = 0x2190; m.v[0x2D] = 0x2191; m.v[0x2E] = 0x2193;
    m.v[0x30] = 0x2588; m.v[0x5F] = 0x00A0;
    const uint16_t from60[] = {
        0x25C6, 0x2592, 0x2409, 0x240C, 0x240D, 0x240A, 0x00B0, 0x00B1,
        0x2591, 0x240B, 0x2518, 0x2510, 0x250C, 0x2514, 0x253C, 0x23BA,
        0x23BB, 0x2500, 0x23BC, 0x23BD, 0x251C, 0x2524, 0x2534, 0x252C,
        0x2502, 0x2264, 0x2265, 0x03C0, 0x2260, 0x00A3, 0x00B7 };
    for (int i = 0; i < 31; ++i)
        m.v[0x60 + i] = from60[i];
    return m;
}

constexpr Map latin1_uk_map = ukMap();
constexpr Map vt100_gfx_map = gfxMap();
constexpr Tools::CodePage cp437_map = Tools::cp437();

// The character sets, by their index in charset_map; ASCII needs no table.
enum { CHARSET_UK = 0, CHARSET_ASCII = 1, CHARSET_DEC_GRAPHICS = 2, CHARSET_CP437 = 3, CHARSET_COUNT = 4 };

struct charset_entry {
    const uint16_t *table;
    char designator;
};
const charset_entry charset_map[CHARSET_COUNT] = {
    { latin1_uk_map.v, 'A' }, { nullptr, 'B' }, { vt100_gfx_map.v, '0' }, { cp437_map.v, 'U' } };

} // namespace

namespace {

const uint32_t INITIAL_MODE = TERM_MODE_AUTOWRAP | TERM_MODE_REVERSE_WRAP | TERM_MODE_KEYBOARD_ACTION
    | TERM_MODE_SEND_RECEIVE | TERM_MODE_AUTO_REPEAT | TERM_MODE_CURSOR_VISIBLE;
const uint8_t INITIAL_PARSER_MODE = TERM_PMODE_JUMP_ON_KEY;
// The ring is refused beyond this size rather than letting a caller's figure
// choose an arbitrary allocation.
const uint64_t MAX_RING_BYTES = 1ull << 30;
// Parameters saturate here, far beyond any screen coordinate.
const uint32_t PARAM_MAX = 0xFFFFFFFFu;

inline uint32_t *cells(uint32_t *line)
{
    return line + 1;
}

inline int line_size(const uint32_t *line)
{
    return (int)(line[0] & TERM_LINE_SIZE);
}

inline int usable_columns(const terminal_parser *t, const uint32_t *line)
{
    return line_size(line) ? t->width / 2 : t->width;
}

inline uint32_t *ring_line(terminal_parser *t, int index)
{
    return t->ring + (size_t)index * (size_t)t->stride;
}

inline int ring_index(const terminal_parser *t, int row)
{
    // Rows lie within one ring length of the top, so no division is needed.
    int i = t->top + row;
    if (i >= t->ring_lines)
        i -= t->ring_lines;
    else if (i < 0)
        i += t->ring_lines;
    return i;
}

inline uint32_t *row_line(terminal_parser *t, int row)
{
    return ring_line(t, ring_index(t, row));
}

inline void mark_dirty(terminal_parser *t, uint32_t *line, int x)
{
    uint32_t c = (cells(line)[x] |= TERM_CELL_DIRTY);
    if (c & (TERM_CELL_BLINK | TERM_CELL_RAPID)) {
        line[0] |= TERM_LINE_DIRTY | TERM_LINE_BLINK;
        t->mode |= TERM_MODE_BLINKING;
    } else {
        line[0] |= TERM_LINE_DIRTY;
    }
    t->mode |= TERM_MODE_REFRESH;
}

inline void put_cell(terminal_parser *t, uint32_t *line, int x, uint32_t value)
{
    if ((cells(line)[x] & ~TERM_CELL_DIRTY) != value) {
        cells(line)[x] = value;
        mark_dirty(t, line, x);
    }
}

void mark_line_dirty(terminal_parser *t, uint32_t *line)
{
    t->mode |= TERM_MODE_REFRESH;
    if (line[0] & TERM_LINE_ALL_DIRTY)
        return;
    for (int x = 0; x < t->width; ++x)
        mark_dirty(t, line, x);
    line[0] |= TERM_LINE_DIRTY | TERM_LINE_ALL_DIRTY;
}

void mark_view_dirty(terminal_parser *t)
{
    if (!t->ring)
        return;
    for (int v = 0; v < t->height; ++v)
        mark_line_dirty(t, row_line(t, v - t->view_offset));
}

void mark_screen_dirty(terminal_parser *t)
{
    for (int r = 0; r < t->height; ++r)
        mark_line_dirty(t, row_line(t, r));
}

// Copies a line in place, marking only the cells whose word changes.
void copy_line(terminal_parser *t, uint32_t *dst, const uint32_t *src)
{
    bool resized = line_size(dst) != line_size(src);
    dst[0] = (dst[0] & ~(uint32_t)(TERM_LINE_SIZE | TERM_LINE_BLINK))
             | (src[0] & (TERM_LINE_SIZE | TERM_LINE_BLINK));
    const uint32_t *s = src + 1;
    uint32_t *d = cells(dst);
    for (int x = 0; x < t->width; ++x) {
        if (resized || ((s[x] ^ d[x]) & ~TERM_CELL_DIRTY)) {
            d[x] = s[x] & ~TERM_CELL_DIRTY;
            mark_dirty(t, dst, x);
        }
    }
}

void clear_cells(terminal_parser *t, uint32_t *line, int from, int to)
{
    if (from < 0)
        from = 0;
    if (to > t->width)
        to = t->width;
    for (int x = from; x < to; ++x)
        put_cell(t, line, x, clear_cell);
}

void clear_line(terminal_parser *t, uint32_t *line)
{
    bool wasDouble = line_size(line) != 0;
    line[0] = 0;
    uint32_t *c = cells(line);
    for (int x = 0; x < t->width; ++x) {
        if (wasDouble || (c[x] & ~TERM_CELL_DIRTY) != clear_cell) {
            c[x] = clear_cell;
            mark_dirty(t, line, x);
        }
    }
    line[0] |= TERM_LINE_DIRTY;
    t->mode |= TERM_MODE_REFRESH;
}

void set_line_size(terminal_parser *t, uint32_t *line, int size)
{
    if (line_size(line) != size) {
        line[0] = (line[0] & ~(uint32_t)TERM_LINE_SIZE) | (uint32_t)size;
        mark_line_dirty(t, line);
    }
}

bool row_blank_from(terminal_parser *t, int row, int x)
{
    const uint32_t *c = cells(row_line(t, row));
    for (int i = x < 0 ? 0 : x; i < t->width; ++i)
        if ((c[i] & TERM_CELL_CHAR) != ' ')
            return false;
    return true;
}

// ---- refresh and callbacks -------------------------------------------------

void refresh(terminal_parser *t)
{
    if (t->refresh_busy || !t->ring)
        return;
    t->refresh_busy = 1;
    if (t->cursor_x != t->last_x || t->cursor_y != t->last_y) {
        if (t->mode & TERM_MODE_CURSOR_VISIBLE) {
            if (t->last_x >= 0 && t->last_x < t->width && t->last_y >= 0 && t->last_y < t->height)
                mark_dirty(t, row_line(t, t->last_y), t->last_x);
            mark_dirty(t, row_line(t, t->cursor_y), t->cursor_x);
        }
        t->last_x = t->cursor_x;
        t->last_y = t->cursor_y;
        t->mode |= TERM_MODE_CURSOR_MOVED;
    }
    if ((t->mode & TERM_MODE_REFRESH) && t->ops && t->ops->refresh) {
        t->mode &= ~TERM_MODE_REFRESH;
        t->ops->refresh(t);
    }
    t->refresh_busy = 0;
}

void call_update_scrollback(terminal_parser *t)
{
    if (t->ops && t->ops->update_scrollback)
        t->ops->update_scrollback(t);
}

void call_scrolling(terminal_parser *t)
{
    if (t->ops && t->ops->scrolling)
        t->ops->scrolling(t);
}

void report_leds(terminal_parser *t)
{
    if (t->ops && t->ops->set_led)
        t->ops->set_led(t, (t->mode & TERM_MODE_LED_REPORT) ? (int)t->leds : -1);
}

void report_keyclick(terminal_parser *t)
{
    if (t->ops && t->ops->set_keyclick)
        t->ops->set_keyclick(t, (int)((t->mode & TERM_MODE_KEYCLICK) >> TERM_MODE_KEYCLICK_SHIFT));
}

// Sends a reply to the host, as CSI when 8-bit replies are on.
void reply(terminal_parser *t, const char *bytes, int length)
{
    if (length <= 0 || !t->ops || !t->ops->respond)
        return;
    if ((t->mode & TERM_MODE_8BIT_REPLIES) && length >= 2 && length <= 61
        && bytes[0] == '\x1b' && bytes[1] == '[') {
        char buf[61];
        buf[0] = (char)0x9B;
        memcpy(buf + 1, bytes + 2, (size_t)length - 2);
        t->ops->respond(t, buf, length - 1);
        return;
    }
    t->ops->respond(t, bytes, length);
}

void reply_str(terminal_parser *t, const char *s)
{
    reply(t, s, (int)strlen(s));
}

// ---- selection -------------------------------------------------------------

bool selection_valid(const terminal_parser *t)
{
    int lo = -t->scrollback_count;
    return t->sel_start_x >= lo && t->sel_start_y >= lo && t->sel_end_x >= lo && t->sel_end_y >= lo
           && t->sel_start_x < t->width && t->sel_end_x < t->width
           && t->sel_start_y < t->height && t->sel_end_y < t->height;
}

bool in_selection(const terminal_parser *t, int x, int r)
{
    if (t->sel_anchor_x == INT_MIN || t->sel_start_y == INT_MIN || t->sel_end_y == INT_MIN)
        return false;
    int sy = t->sel_start_y, ey = t->sel_end_y;
    if (r > sy && r < ey)
        return true;
    if (sy == ey)
        return r == sy && x >= t->sel_start_x && x <= t->sel_end_x;
    if (r == sy)
        return x >= t->sel_start_x;
    if (r == ey)
        return x <= t->sel_end_x;
    return false;
}

// Marks the selected cells that lie in view.
void mark_selection_dirty(terminal_parser *t)
{
    if (!selection_valid(t))
        return;
    for (int v = 0; v < t->height; ++v) {
        int r = v - t->view_offset;
        if (r < t->sel_start_y || r > t->sel_end_y)
            continue;
        uint32_t *line = row_line(t, r);
        for (int x = 0; x < t->width; ++x)
            if (in_selection(t, x, r))
                mark_dirty(t, line, x);
    }
}

void drop_selection(terminal_parser *t)
{
    t->sel_start_x = t->sel_start_y = t->sel_end_x = t->sel_end_y = INT_MIN;
    t->sel_anchor_x = t->sel_anchor_y = INT_MIN;
}

// Moves the selection rows inside [from, to) by delta rows as the text moves.
// lowest is the first row that still exists after the move.
void shift_selection(terminal_parser *t, int from, int to, int delta, int lowest, int highest)
{
    if (t->sel_anchor_x == INT_MIN)
        return;
    bool had = selection_valid(t);
    if (had)
        mark_selection_dirty(t);
    bool drop = false;
    auto moveStart = [&](int &x, int &y) {
        if (y == INT_MIN || y < from || y >= to)
            return;
        y += delta;
        if (y < lowest) {
            y = lowest;
            x = 0;
        } else if (y > highest) {
            drop = true;
        }
    };
    auto moveEnd = [&](int &x, int &y) {
        if (y == INT_MIN || y < from || y >= to)
            return;
        y += delta;
        if (y < lowest) {
            drop = true;
        } else if (y > highest) {
            y = highest;
            x = t->width - 1;
        }
    };
    bool anchorIsStart = t->sel_anchor_x == t->sel_start_x && t->sel_anchor_y == t->sel_start_y;
    moveStart(t->sel_start_x, t->sel_start_y);
    moveEnd(t->sel_end_x, t->sel_end_y);
    if (anchorIsStart)
        moveStart(t->sel_anchor_x, t->sel_anchor_y);
    else
        moveEnd(t->sel_anchor_x, t->sel_anchor_y);
    if (drop) {
        drop_selection(t);
        free(t->selection_text);
        t->selection_text = nullptr;
    } else if (selection_valid(t)) {
        mark_selection_dirty(t);
    }
}

// ---- scrolling ---------------------------------------------------------------

// Moves the rows first ... region bottom - 1 up by n in place; the last n
// rows of the region become blank.
void scroll_up_in_place(terminal_parser *t, int first, int n)
{
    int bottom = t->region_bottom;
    shift_selection(t, first, bottom, -n, first, bottom - 1);
    for (int r = first; r < bottom - n; ++r)
        copy_line(t, row_line(t, r), row_line(t, r + n));
    for (int r = bottom - n; r < bottom; ++r)
        clear_line(t, row_line(t, r));
}

// The start of every scroll of the region from row first: n held to the rows
// from first to the region's end, 0 when there is nothing to move. The owner
// hears of the scroll before any line moves.
int begin_scroll(terminal_parser *t, int first, int n)
{
    int bottom = t->region_bottom;
    if (first >= bottom || first < 0 || n < 1)
        return 0;
    if (n > bottom - first)
        n = bottom - first;
    call_scrolling(t);
    return n;
}

// Scrolls the region up by n lines (1 <= n <= its rows below first). From the
// top screen row the lines enter the scroll-back without being copied.
void scroll_up(terminal_parser *t, int first, int n = 1)
{
    int bottom = t->region_bottom;
    n = begin_scroll(t, first, n);
    if (!n)
        return;

    if (first != 0) {
        scroll_up_in_place(t, first, n);
        refresh(t);
        return;
    }
    if (t->scrollback_count == 0) {
        // Leading blank rows are not worth keeping in the scroll-back.
        int blank = 0;
        while (blank < n && row_blank_from(t, blank, 0))
            ++blank;
        if (blank) {
            scroll_up_in_place(t, 0, blank);
            n -= blank;
            if (n == 0) {
                refresh(t);
                return;
            }
        }
    }

    int capacity = t->ring_lines - t->height;
    long grown = (long)t->scrollback_count + n;
    int newCount = grown < capacity ? (int)grown : capacity;
    shift_selection(t, -t->scrollback_count, bottom, -n, -newCount, bottom - 1);
    t->top = (t->top + n) % t->ring_lines;
    t->scrollback_count = newCount;
    // Rows below the region keep their place.
    for (int r = t->height - 1; r >= bottom; --r)
        memcpy(row_line(t, r), row_line(t, r - n), (size_t)t->stride * 4);
    for (int r = bottom - n; r < bottom; ++r)
        clear_line(t, row_line(t, r));
    // The view now shows other lines in every row. Lines are marked whole: a
    // line marked since the owner last drew it costs nothing more, so a stream
    // that keeps scrolling pays per line, not per cell of the view.
    mark_view_dirty(t);
    call_update_scrollback(t);
    refresh(t);
}

// Scrolls the rows first ... region bottom - 1 down by n lines; the last n
// rows of the region are lost and n blank rows appear at first.
void scroll_down(terminal_parser *t, int first, int n = 1)
{
    int bottom = t->region_bottom;
    n = begin_scroll(t, first, n);
    if (!n)
        return;
    shift_selection(t, first, bottom, +n, first, bottom - 1);
    for (int r = bottom - 1; r >= first + n; --r)
        copy_line(t, row_line(t, r), row_line(t, r - n));
    for (int r = first; r < first + n; ++r)
        clear_line(t, row_line(t, r));
    refresh(t);
}

// ---- cursor movement -------------------------------------------------------

void down(terminal_parser *t, int n, bool mayScroll)
{
    if (n > t->height)
        n = t->height;
    for (int i = 0; i < n; ++i) {
        if (t->cursor_y == t->region_bottom - 1) {
            if (!mayScroll)
                break;
            scroll_up(t, t->region_top);
        } else if (t->cursor_y + 1 < t->height) {
            t->cursor_y++;
        } else {
            break;
        }
    }
}

void up(terminal_parser *t, int n, bool mayScroll)
{
    if (n > t->height)
        n = t->height;
    for (int i = 0; i < n; ++i) {
        if (t->cursor_y == t->region_top) {
            if (!mayScroll)
                break;
            scroll_down(t, t->region_top);
        } else if (t->cursor_y > 0) {
            t->cursor_y--;
        } else {
            break;
        }
    }
}

// n backspaces at once: with reverse wrap each step at column 0 goes to the
// end of the row above, so the cursor walks back through the screen linearly.
void backspaces(terminal_parser *t, long n)
{
    if (n <= 0)
        return;
    if ((t->mode & TERM_MODE_REVERSE_WRAP) && t->cursor_y > 0) {
        long pos = (long)t->cursor_y * t->width + t->cursor_x - n;
        if (pos < 0) {
            t->cursor_x = 0;
            t->cursor_y = 0;
        } else {
            t->cursor_y = (int)(pos / t->width);
            t->cursor_x = (int)(pos % t->width);
        }
    } else {
        t->cursor_x = t->cursor_x > n ? t->cursor_x - (int)n : 0;
    }
}

void gotoxy(terminal_parser *t, long x, long y)
{
    if (y >= 0 && t->origin_mode) {
        y += t->region_top;
        if (y >= t->region_bottom)
            return;
    }
    if (x >= 0)
        t->cursor_x = x > t->width - 1 ? t->width - 1 : (int)x;
    if (y >= 0)
        t->cursor_y = y > t->height - 1 ? t->height - 1 : (int)y;
}

bool is_tab(const terminal_parser *t, int x)
{
    return x >= 0 && x < t->width && (t->tabs[x >> 3] & (1u << (x & 7)));
}

void tab_forward(terminal_parser *t, long n)
{
    if (n > t->width)
        n = t->width;
    for (long i = 0; i < n && t->cursor_x < t->width - 1; ++i) {
        int x = t->cursor_x + 1;
        while (x < t->width - 1 && !is_tab(t, x))
            ++x;
        t->cursor_x = x;
    }
}

void tab_back(terminal_parser *t, long n)
{
    if (n > t->width)
        n = t->width;
    for (long i = 0; i < n && t->cursor_x > 0; ++i) {
        int x = t->cursor_x - 1;
        while (x > 0 && !is_tab(t, x))
            --x;
        t->cursor_x = x;
    }
}

void default_tabs(terminal_parser *t)
{
    memset(t->tabs, 0, (size_t)(t->width + 7) / 8);
    for (int x = 8; x < t->width; x += 8)
        t->tabs[x >> 3] |= (uint8_t)(1u << (x & 7));
}

// ---- editing -----------------------------------------------------------------

// Moves the cells of the cursor row from the cursor on by n columns, right
// for an insertion (cells pushed past the last column are lost) or left for a
// deletion; the n cells left behind become clear cells. n at or beyond the
// rest of the row clears the rest of the row.
void shift_cells(terminal_parser *t, long n, bool right)
{
    uint32_t *line = row_line(t, t->cursor_y);
    int x0 = t->cursor_x;
    if (n >= t->width - x0) {
        clear_cells(t, line, x0, t->width);
        return;
    }
    int k = (int)n;
    if (right) {
        for (int x = t->width - 1; x >= x0 + k; --x)
            put_cell(t, line, x, cells(line)[x - k] & ~TERM_CELL_DIRTY);
        clear_cells(t, line, x0, x0 + k);
    } else {
        for (int x = x0; x < t->width - k; ++x)
            put_cell(t, line, x, cells(line)[x + k] & ~TERM_CELL_DIRTY);
        clear_cells(t, line, t->width - k, t->width);
    }
}

void erase_display(terminal_parser *t, uint32_t how)
{
    int from, to;
    switch (how) {
    case 0:
        from = t->cursor_y;
        to = t->height;
        break;
    case 1:
        from = 0;
        to = t->cursor_y + 1;
        break;
    case 2:
        from = 0;
        to = t->height;
        break;
    default:
        return;
    }
    for (int r = from; r < to; ++r) {
        uint32_t *line = row_line(t, r);
        set_line_size(t, line, 0);
        int x0 = 0, x1 = t->width;
        if (how == 0 && r == t->cursor_y)
            x0 = t->cursor_x;
        if (how == 1 && r == t->cursor_y)
            x1 = t->cursor_x + 1;
        clear_cells(t, line, x0, x1);
    }
}

void erase_line(terminal_parser *t, uint32_t how)
{
    uint32_t *line = row_line(t, t->cursor_y);
    switch (how) {
    case 0:
        clear_cells(t, line, t->cursor_x, t->width);
        break;
    case 1:
        clear_cells(t, line, 0, t->cursor_x + 1);
        break;
    case 2:
        clear_cells(t, line, 0, t->width);
        break;
    default:
        break;
    }
}

// ---- reset -------------------------------------------------------------------

void update_table(terminal_parser *t)
{
    int set = t->single_shift >= 0 ? t->g[t->single_shift] : t->g[t->shift];
    t->table = charset_map[set].table;
}

// G0 ASCII, G1 DEC graphics, G2 UK, G3 CP437; G0 shifted in.
void reset_charsets(terminal_parser *t)
{
    t->shift = 0;
    t->single_shift = -1;
    t->g[0] = CHARSET_ASCII;
    t->g[1] = CHARSET_DEC_GRAPHICS;
    t->g[2] = CHARSET_UK;
    t->g[3] = CHARSET_CP437;
    t->table = nullptr;
}

void reset_all(terminal_parser *t)
{
    t->pen = clear_cell;
    t->state = VTPARSE_GROUND;
    t->n_intermediates = 0;
    t->n_params = 0;
    memset(t->params, 0, sizeof t->params);

    t->cursor_x = t->cursor_y = 0;
    t->last_x = t->last_y = 0;
    t->origin_mode = 0;
    t->region_top = 0;
    t->region_bottom = t->height;
    t->wrap_pending = 0;
    // A restore before any save goes home with the default pen.
    t->saved.x = t->saved.y = 0;
    t->saved.pen = clear_cell;
    t->saved.origin_mode = 0;

    t->utf8_state = 0;
    reset_charsets(t);

    t->mode = t->default_mode;
    if (t->tabs)
        default_tabs(t);
    drop_selection(t);
    free(t->selection_text);
    t->selection_text = nullptr;

    report_leds(t);
    report_keyclick(t);

    if (t->ring) {
        // Lines beyond the screen and the scroll-back in use are never shown
        // and are cleared when they come into use, so only these are cleared.
        for (int r = -t->scrollback_count; r < t->height; ++r) {
            uint32_t *line = row_line(t, r);
            uint32_t size = line[0] & TERM_LINE_SIZE;
            line[0] = size | TERM_LINE_DIRTY | TERM_LINE_ALL_DIRTY;
            uint32_t *c = cells(line);
            for (int x = 0; x < t->width; ++x)
                c[x] = clear_cell | TERM_CELL_DIRTY;
        }
        t->mode |= TERM_MODE_REFRESH;
    }
    t->view_offset = 0;
    t->scrollback_count = 0;
    call_update_scrollback(t);
}

// ---- printing ----------------------------------------------------------------

void print_character(terminal_parser *t, uint32_t u)
{
    if (t->parser_mode & TERM_PMODE_UTF8) {
        int cp = utf8_decode((unsigned char)u, &t->utf8_state);
        if (cp < 1)
            return;
        u = (uint32_t)cp;
    } else if (t->single_shift >= 0) {
        const uint16_t *table = charset_map[t->g[t->single_shift]].table;
        if (u < 256 && table)
            u = table[u];
        t->single_shift = -1;
        update_table(t);
    } else if (u < 256 && t->table) {
        u = t->table[u];
    }

    if (t->wrap_pending) {
        t->wrap_pending = 0;
        t->cursor_x = 0;
        down(t, 1, true);
    }
    uint32_t *line = row_line(t, t->cursor_y);
    int usable = usable_columns(t, line);
    if (t->cursor_x > usable - 1)
        t->cursor_x = usable - 1;
    if (t->mode & TERM_MODE_INSERT)
        shift_cells(t, 1, true);

    t->pen = (t->pen & ~TERM_CELL_CHAR) | (u & TERM_CELL_CHAR);
    put_cell(t, line, t->cursor_x, t->pen);

    if (t->cursor_x < usable - 1)
        t->cursor_x++;
    else if (line_size(line) == 0 && (t->mode & TERM_MODE_AUTOWRAP))
        t->wrap_pending = 1;

    if ((t->parser_mode & TERM_PMODE_JUMP_ON_OUTPUT) && t->view_offset != 0) {
        terminal_parser_set_top(t, 0);
        call_update_scrollback(t);
    }
}

// ---- control functions ---------------------------------------------------

void set_tab(terminal_parser *t)
{
    int x = t->cursor_x;
    t->tabs[x >> 3] |= (uint8_t)(1u << (x & 7));
}

void execute(terminal_parser *t, uint32_t ch)
{
    if (ch != 0x08)
        t->wrap_pending = 0;
    switch (ch) {
    case 0x07:
        if (t->ops && t->ops->bell)
            t->ops->bell(t);
        break;
    case 0x08:
        if (t->wrap_pending)
            t->wrap_pending = 0;
        else
            backspaces(t, 1);
        break;
    case 0x09:
        tab_forward(t, 1);
        break;
    case 0x0A:
    case 0x0B:
    case 0x0C:
        if (t->mode & TERM_MODE_NEWLINE)
            t->cursor_x = 0;
        down(t, 1, true);
        break;
    case 0x0D:
        t->cursor_x = 0;
        break;
    case 0x0E:
        t->shift = 1;
        update_table(t);
        break;
    case 0x0F:
        t->shift = 0;
        update_table(t);
        break;
    case 0x84:
        down(t, 1, true);
        break;
    case 0x85:
        t->cursor_x = 0;
        down(t, 1, true);
        break;
    case 0x88:
        set_tab(t);
        break;
    case 0x8D:
        up(t, 1, true);
        break;
    case 0x9A:
        reply_str(t, "\x1b[?6c");
        break;
    default:
        break;
    }
}

void save_cursor(terminal_parser *t)
{
    t->saved.x = t->cursor_x;
    t->saved.y = t->cursor_y;
    t->saved.pen = t->pen;
    t->saved.origin_mode = t->origin_mode;
}

void restore_cursor(terminal_parser *t)
{
    // The screen may have shrunk since the save.
    t->cursor_x = t->saved.x < t->width ? t->saved.x : t->width - 1;
    t->cursor_y = t->saved.y < t->height ? t->saved.y : t->height - 1;
    t->pen = t->saved.pen;
    t->origin_mode = t->saved.origin_mode;
}

void designate(terminal_parser *t, int which, uint32_t final)
{
    for (int i = 0; i < CHARSET_COUNT; ++i) {
        if (charset_map[i].designator == (char)final) {
            t->g[which] = i;
            break;
        }
    }
    update_table(t);
}

void fill_test_pattern(terminal_parser *t)
{
    for (int r = 0; r < 16 && r < t->height; ++r) {
        uint32_t *line = row_line(t, r);
        for (int x = 0; x < 16 && x < t->width; ++x)
            put_cell(t, line, x, TERM_CELL_DEFAULT_COLORS | (uint32_t)(16 * r + x));
    }
}

void alignment_pattern(terminal_parser *t)
{
    long n = (long)t->width * t->height;
    for (long i = 0; i < n; ++i) {
        if (i == n - 1)
            t->mode &= ~TERM_MODE_AUTOWRAP;
        print_character(t, 'E');
    }
    t->mode |= TERM_MODE_AUTOWRAP;
    t->wrap_pending = 0;
    t->cursor_x = t->cursor_y = 0;
}

void esc_dispatch(terminal_parser *t, uint32_t final)
{
    if (t->n_intermediates >= 2)
        return;
    if (t->n_intermediates == 0) {
        switch (final) {
        case '7': save_cursor(t); break;
        case '8': restore_cursor(t); break;
        case '=': t->mode |= TERM_MODE_KEYPAD_APP; break;
        case '>': t->mode &= ~TERM_MODE_KEYPAD_APP; break;
        case 'D': execute(t, 0x84); break;
        case 'E': execute(t, 0x85); break;
        case 'H': execute(t, 0x88); break;
        case 'M': execute(t, 0x8D); break;
        case 'N': t->single_shift = 2; update_table(t); break;
        case 'O': t->single_shift = 3; update_table(t); break;
        case 'Z': reply_str(t, "\x1b[?6c"); break;
        case 'c': reset_all(t); break;
        default: break;
        }
        return;
    }
    switch (t->intermediates[0]) {
    case ' ':
        if (final == 'F')
            t->mode &= ~TERM_MODE_8BIT_REPLIES;
        else if (final == 'G')
            t->mode |= TERM_MODE_8BIT_REPLIES;
        break;
    case '#': {
        uint32_t *line = row_line(t, t->cursor_y);
        switch (final) {
        case '3': set_line_size(t, line, 2); break;
        case '4': set_line_size(t, line, 3); break;
        case '5': set_line_size(t, line, 0); break;
        case '6': set_line_size(t, line, 1); break;
        case '7': reset_all(t); fill_test_pattern(t); break;
        case '8': reset_all(t); alignment_pattern(t); break;
        default: break;
        }
        break;
    }
    case '(':
        designate(t, 0, final);
        break;
    case ')':
        designate(t, 1, final);
        break;
    case '%':
        if (final == '@')
            t->parser_mode &= ~TERM_PMODE_UTF8;
        else if (final == 'G' || final == '8')
            t->parser_mode |= TERM_PMODE_UTF8;
        else
            break;
        t->utf8_state = 0;
        t->single_shift = -1;
        update_table(t);
        break;
    default:
        break;
    }
}

// Parameter i, or 0 when missing.
inline uint32_t param(const terminal_parser *t, int i)
{
    return i < t->n_params ? t->params[i] : 0;
}

// Parameter i as a count: at least 1.
inline long count(const terminal_parser *t, int i)
{
    uint32_t p = param(t, i);
    return p ? (long)p : 1;
}

void sgr(terminal_parser *t)
{
    int n = t->n_params ? t->n_params : 1;
    uint32_t pen = t->pen;
    for (int i = 0; i < n; ++i) {
        uint32_t p = param(t, i);
        switch (p) {
        case 0:
            pen = (pen & TERM_CELL_CHAR) | TERM_CELL_DEFAULT_COLORS;
            break;
        case 1: pen = (pen | TERM_CELL_BOLD) & ~TERM_CELL_FAINT; break;
        case 2: pen = (pen | TERM_CELL_FAINT) & ~TERM_CELL_BOLD; break;
        case 3: pen |= TERM_CELL_ITALIC; break;
        case 4: pen |= TERM_CELL_UNDERLINE; break;
        case 5: pen = (pen | TERM_CELL_BLINK) & ~TERM_CELL_RAPID; break;
        case 6: pen |= TERM_CELL_BLINK | TERM_CELL_RAPID; break;
        case 7: pen |= TERM_CELL_INVERSE; break;
        case 22: pen &= ~(TERM_CELL_BOLD | TERM_CELL_FAINT); break;
        case 23: pen &= ~TERM_CELL_ITALIC; break;
        case 24: pen &= ~TERM_CELL_UNDERLINE; break;
        case 25: pen &= ~(TERM_CELL_BLINK | TERM_CELL_RAPID); break;
        case 27: pen &= ~TERM_CELL_INVERSE; break;
        case 39: pen |= 0x0Fu << TERM_CELL_FG_SHIFT; break;
        case 49: pen |= 0x0Fu << TERM_CELL_BG_SHIFT; break;
        default:
            if (p >= 30 && p <= 37)
                pen = (pen & ~(0x0Fu << TERM_CELL_FG_SHIFT)) | ((p - 30) << TERM_CELL_FG_SHIFT);
            else if (p >= 40 && p <= 47)
                pen = (pen & ~(0x0Fu << TERM_CELL_BG_SHIFT)) | ((p - 40) << TERM_CELL_BG_SHIFT);
            break;
        }
    }
    t->pen = pen;
}

void set_led_params(terminal_parser *t)
{
    if (t->n_params == 0)
        t->leds = 0;
    for (int i = 0; i < t->n_params; ++i) {
        uint32_t p = t->params[i];
        if (p == 0)
            t->leds = 0;
        else if (p >= 1 && p <= 8)
            t->leds |= 1u << (p - 1);
        else if (p >= 21 && p <= 28)
            t->leds &= ~(1u << (p - 21));
    }
    report_leds(t);
}

void set_region(terminal_parser *t)
{
    long top = param(t, 0);
    if (top == 0)
        top = 1;
    long bottom = t->n_params >= 2 ? (long)param(t, 1) : t->height;
    if (bottom == 0)
        bottom = 1;
    if (top > t->height || bottom > t->height || bottom - top + 1 < 2)
        return;
    t->region_top = (int)top - 1;
    t->region_bottom = (int)bottom;
    gotoxy(t, 0, 0);
}

void set_mode(terminal_parser *t, uint32_t bit, bool on)
{
    if (on)
        t->mode |= bit;
    else
        t->mode &= ~bit;
}

void set_ansi_modes(terminal_parser *t, bool on)
{
    for (int i = 0; i < t->n_params; ++i) {
        uint32_t bit;
        switch (t->params[i]) {
        case 2: bit = TERM_MODE_KEYBOARD_ACTION; break;
        case 4: bit = TERM_MODE_INSERT; break;
        case 12: bit = TERM_MODE_SEND_RECEIVE; break;
        case 20: bit = TERM_MODE_NEWLINE; break;
        default: continue;
        }
        set_mode(t, bit, on);
    }
}

void set_private_modes(terminal_parser *t, bool on)
{
    for (int i = 0; i < t->n_params; ++i) {
        uint32_t bit;
        switch (t->params[i]) {
        case 1: bit = TERM_MODE_CURSOR_KEYS; break;
        case 3: reset_all(t); continue;
        case 6:
            t->origin_mode = on;
            gotoxy(t, 0, 0);
            continue;
        case 7: bit = TERM_MODE_AUTOWRAP; break;
        case 8: bit = TERM_MODE_AUTO_REPEAT; break;
        case 25:
            set_mode(t, TERM_MODE_CURSOR_VISIBLE, on);
            mark_dirty(t, row_line(t, t->cursor_y), t->cursor_x);
            continue;
        case 45: bit = TERM_MODE_REVERSE_WRAP; break;
        case 97: mark_screen_dirty(t); continue;
        case 110:
            set_mode(t, TERM_MODE_LED_REPORT, on);
            report_leds(t);
            continue;
        default: continue;
        }
        set_mode(t, bit, on);
    }
}

void csi_dispatch_private(terminal_parser *t, uint32_t final)
{
    unsigned char i = t->intermediates[0];
    if (i == '?') {
        if (final == 'h' || final == 'l')
            set_private_modes(t, final == 'h');
        else if (final == 'n' && param(t, 0) == 15)
            reply_str(t, "\x1b[?13n");
    } else if (i == '!') {
        if (final == 'p')
            reset_all(t);
        else if (final == 'u')
            mark_screen_dirty(t);
    } else if (i == ' ' && final == 'r') {
        uint32_t v = param(t, 0) % 16;
        t->mode = (t->mode & ~(uint32_t)TERM_MODE_KEYCLICK) | (v << TERM_MODE_KEYCLICK_SHIFT);
        if (t->ops && t->ops->set_keyclick)
            t->ops->set_keyclick(t, (int)v);
    }
}

void csi_dispatch(terminal_parser *t, uint32_t final)
{
    if (t->n_intermediates >= 2)
        return;
    if (t->n_intermediates == 1) {
        csi_dispatch_private(t, final);
        return;
    }
    long n = count(t, 0);
    bool inRegion = t->cursor_y >= t->region_top && t->cursor_y < t->region_bottom;
    switch (final) {
    case '@':
        shift_cells(t, n, true);
        break;
    case 'A':
        up(t, n > t->height ? t->height : (int)n, false);
        break;
    case 'B':
    case 'e':
        down(t, n > t->height ? t->height : (int)n, false);
        break;
    case 'C':
    case 'a':
        t->cursor_x = n >= t->width - 1 - t->cursor_x ? t->width - 1 : t->cursor_x + (int)n;
        break;
    case 'D': {
        long limit = (long)t->width * t->height;
        backspaces(t, n > limit ? limit : n);
        break;
    }
    case 'E':
        if (t->origin_mode) {
            t->cursor_x = 0;
            down(t, n > t->height ? t->height : (int)n, false);
        } else {
            gotoxy(t, 0, (long)t->cursor_y + n);
        }
        break;
    case 'F':
        t->cursor_x = 0;
        up(t, n > t->height ? t->height : (int)n, false);
        break;
    case 'G':
    case '`':
        gotoxy(t, n - 1, -1);
        break;
    case 'H':
    case 'f':
        gotoxy(t, count(t, 1) - 1, count(t, 0) - 1);
        break;
    case 'I':
        tab_forward(t, n);
        break;
    case 'J':
        erase_display(t, param(t, 0));
        break;
    case 'K':
        erase_line(t, param(t, 0));
        break;
    case 'L':
        // The count is held to the rows from the cursor to the region's end:
        // beyond them the region is blank already.
        if (inRegion) {
            long k = t->region_bottom - t->cursor_y;
            scroll_down(t, t->cursor_y, (int)(n < k ? n : k));
        }
        break;
    case 'M':
        if (inRegion) {
            long k = t->region_bottom - t->cursor_y;
            scroll_up(t, t->cursor_y, (int)(n < k ? n : k));
        }
        break;
    case 'P':
        shift_cells(t, n, false);
        break;
    case 'X': {
        uint32_t *line = row_line(t, t->cursor_y);
        long end = (long)t->cursor_x + n;
        clear_cells(t, line, t->cursor_x, end > t->width ? t->width : (int)end);
        break;
    }
    case 'Z':
        tab_back(t, n);
        break;
    case 'c':
        if (param(t, 0) == 0)
            reply_str(t, "\x1b[?6c");
        break;
    case 'd':
        gotoxy(t, -1, n - 1);
        break;
    case 'g':
    case 'k':
        if (param(t, 0) == 0)
            t->tabs[t->cursor_x >> 3] &= (uint8_t)~(1u << (t->cursor_x & 7));
        else if (param(t, 0) == 3)
            memset(t->tabs, 0, (size_t)(t->width + 7) / 8);
        break;
    case 'h':
    case 'l':
        set_ansi_modes(t, final == 'h');
        break;
    case 'm':
        sgr(t);
        break;
    case 'n':
        if (param(t, 0) == 5) {
            reply_str(t, "\x1b[0n");
        } else if (param(t, 0) == 6) {
            char buf[32];
            int len = snprintf(buf, sizeof buf, "\x1b[%u;%uR", (unsigned)t->cursor_y + 1,
                               (unsigned)t->cursor_x + 1);
            reply(t, buf, len);
        }
        break;
    case 'q':
        set_led_params(t);
        break;
    case 'r':
        set_region(t);
        break;
    case 's':
        save_cursor(t);
        break;
    case 'u':
        restore_cursor(t);
        break;
    default:
        break;
    }
}

void collect(terminal_parser *t, uint32_t ch)
{
    if (t->n_intermediates < TERM_MAX_INTERMEDIATES)
        t->intermediates[t->n_intermediates++] = (unsigned char)ch;
}

void add_param(terminal_parser *t, uint32_t ch)
{
    if (t->n_params == 0) {
        t->n_params = 1;
        t->params[0] = 0;
    }
    if (ch == ';') {
        if (t->n_params < TERM_MAX_PARAMS)
            t->params[t->n_params++] = 0;
        return;
    }
    uint32_t &p = t->params[t->n_params - 1];
    uint32_t d = ch - '0';
    p = p > (PARAM_MAX - d) / 10 ? PARAM_MAX : p * 10 + d;
}

void do_action(terminal_parser *t, int action, uint32_t ch)
{
    switch (action) {
    case VTPARSE_ACTION_PRINT:
        print_character(t, ch);
        break;
    case VTPARSE_ACTION_EXECUTE:
        execute(t, ch);
        break;
    case VTPARSE_ACTION_CLEAR:
        t->n_intermediates = 0;
        t->n_params = 0;
        break;
    case VTPARSE_ACTION_COLLECT:
        collect(t, ch);
        break;
    case VTPARSE_ACTION_PARAM:
        add_param(t, ch);
        break;
    case VTPARSE_ACTION_ESC_DISPATCH:
        t->wrap_pending = 0;
        esc_dispatch(t, ch);
        break;
    case VTPARSE_ACTION_CSI_DISPATCH:
        t->wrap_pending = 0;
        csi_dispatch(t, ch);
        break;
    case VTPARSE_ACTION_HOOK:
    case VTPARSE_ACTION_PUT:
    case VTPARSE_ACTION_UNHOOK:
    case VTPARSE_ACTION_OSC_START:
    case VTPARSE_ACTION_OSC_PUT:
    case VTPARSE_ACTION_OSC_END:
        // Device control and operating system strings are consumed unread.
        t->wrap_pending = 0;
        break;
    default:
        break;
    }
}

inline void vtparse(terminal_parser *t, uint32_t ch)
{
    unsigned c = ch < 256 ? ch : 0x18;
    if (!(t->parser_mode & TERM_PMODE_8BIT_CONTROLS) && c >= 0x80 && c <= 0x9F)
        c = 0x18;
    unsigned e = STATE_TABLE[0][c];
    if (!e)
        e = STATE_TABLE[t->state][c];
    int next = (int)(e >> 4);
    int action = (int)(e & 0x0F);
    if (next) {
        if (EXIT_ACTIONS[t->state])
            do_action(t, EXIT_ACTIONS[t->state], 0);
        do_action(t, action, ch);
        if (ENTRY_ACTIONS[next])
            do_action(t, ENTRY_ACTIONS[next], 0);
        t->state = next;
    } else if (action) {
        do_action(t, action, ch);
    }
}

} // namespace

// ---- public interface ------------------------------------------------------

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

void terminal_parser_free(terminal_parser *t)
{
    if (!t)
        return;
    free(t->selection_text);
    free(t->ring);
    free(t);
}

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
    if (lines > INT_MAX || bytes + tabBytes > MAX_RING_BYTES)
        return 0;
    uint32_t *ring = (uint32_t *)calloc(1, (size_t)(bytes + tabBytes));
    if (!ring)
        return 0;
    // While the old ring and its geometry are still in place.
    terminal_parser_clear_selection(t);

    int stride = 1 + width;
    int newLines = (int)lines;
    auto newLine = [&](int i) { return ring + (size_t)i * (size_t)stride; };
    auto blank = [&](uint32_t *line) {
        line[0] = 0;
        for (int x = 0; x < width; ++x)
            line[1 + x] = clear_cell;
    };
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
        for (int k = 0; k < n; ++k, --i) {
            int oldRow = t->height - 1 - k;
            uint32_t *dst = newLine(i);
            if (oldRow < -t->scrollback_count) {
                blank(dst);     // never shown: not worth keeping
                continue;
            }
            const uint32_t *src = row_line(t, oldRow);
            dst[0] = src[0] & ~(uint32_t)TERM_LINE_ALL_DIRTY;
            memcpy(dst + 1, src + 1, (size_t)common * 4);
            for (int x = common; x < width; ++x)
                dst[1 + x] = clear_cell;
        }
        for (; i >= 0; --i)
            blank(newLine(i));
        int oldTabBytes = (t->width + 7) / 8;
        int newTabBytes = (width + 7) / 8;
        for (int x = 8; x < width; x += 8)
            tabs[x >> 3] |= (uint8_t)(1u << (x & 7));
        memcpy(tabs, t->tabs, (size_t)(oldTabBytes < newTabBytes ? oldTabBytes : newTabBytes));
        if (width % 8)
            tabs[newTabBytes - 1] &= (uint8_t)((1u << (width % 8)) - 1);

        t->view_offset = 0;
        t->top = scrollback;
        long count = (long)t->scrollback_count + t->height - height;
        t->scrollback_count = count < 0 ? 0 : count > scrollback ? scrollback : (int)count;
        int below = t->height - 1 - t->cursor_y;
        t->cursor_y = height - 1 - below;
        if (t->cursor_y < 0)
            t->cursor_y = 0;
    }

    int oldHeight = t->height;
    free(t->ring);
    t->ring = ring;
    t->ring_lines = newLines;
    t->stride = stride;
    t->ring_bytes = bytes + tabBytes;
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

void terminal_parser_write(terminal_parser *t, const char *bytes, int length)
{
    if (!t->ring)
        return;
    if (!(t->parser_mode & TERM_PMODE_UTF8))
        t->utf8_state = 0;      // a pending sequence must not swallow later bytes
    for (int i = 0; i < length; ++i) {
        unsigned char b = (unsigned char)bytes[i];
        if (t->utf8_state)
            print_character(t, b);
        else
            vtparse(t, b);
    }
    refresh(t);
}

void terminal_parser_write_unicode(terminal_parser *t, const uint16_t *units, int count)
{
    if (!t->ring)
        return;
    t->utf8_state = 0;
    for (int i = 0; i < count; ++i)
        vtparse(t, units[i]);
    refresh(t);
}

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

void terminal_parser_dirty(terminal_parser *t)
{
    mark_view_dirty(t);
}

void terminal_parser_redraw(terminal_parser *t)
{
    mark_view_dirty(t);
    refresh(t);
}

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

uint32_t *terminal_parser_line(terminal_parser *t, int v)
{
    return t->ring ? row_line(t, v - t->view_offset) : nullptr;
}

uint32_t *terminal_parser_nextline(terminal_parser *t, uint32_t *line)
{
    if (line == t->ring_last)
        return t->ring;
    return line + t->stride;
}

int terminal_parser_cursor_dirty(terminal_parser *t)
{
    if (!t->ring || !(t->mode & TERM_MODE_CURSOR_VISIBLE))
        return 0;
    if (t->cursor_x < 0 || t->cursor_x >= t->width || t->cursor_y < 0 || t->cursor_y >= t->height)
        return 0;
    mark_dirty(t, row_line(t, t->cursor_y), t->cursor_x);
    return 1;
}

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
    bool was = t->ring && selection_valid(t);
    if (was)
        mark_selection_dirty(t);
    drop_selection(t);
    free(t->selection_text);
    t->selection_text = nullptr;
    if (was)
        refresh(t);
}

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
    if (memcmp(old, now, sizeof old) == 0)
        return;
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
    if (t->sel_anchor_x == INT_MIN)
        return 0;
    return in_selection(t, x, y - t->view_offset) ? 1 : 0;
}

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
