// The screen operations of the terminal core.
#include "terminal_screen.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace terminal_screen {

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
static void copy_line(terminal_parser *t, uint32_t *dst, const uint32_t *src)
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

static void clear_line(terminal_parser *t, uint32_t *line)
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

static void call_scrolling(terminal_parser *t)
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
static void shift_selection(terminal_parser *t, int from, int to, int delta, int lowest, int highest)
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
static void scroll_up_in_place(terminal_parser *t, int first, int n)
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
static int begin_scroll(terminal_parser *t, int first, int n)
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
void scroll_up(terminal_parser *t, int first, int n)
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
void scroll_down(terminal_parser *t, int first, int n)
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

// ---- cursor and tab stops ------------------------------------------------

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

static bool is_tab(const terminal_parser *t, int x)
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

void set_tab(terminal_parser *t)
{
    int x = t->cursor_x;
    t->tabs[x >> 3] |= (uint8_t)(1u << (x & 7));
}

void clear_tab(terminal_parser *t)
{
    t->tabs[t->cursor_x >> 3] &= (uint8_t)~(1u << (t->cursor_x & 7));
}

void clear_all_tabs(terminal_parser *t)
{
    memset(t->tabs, 0, (size_t)(t->width + 7) / 8);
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

void reset_screen(terminal_parser *t)
{
    t->pen = clear_cell;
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

} // namespace terminal_screen
