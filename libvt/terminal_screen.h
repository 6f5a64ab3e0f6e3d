// The screen operations of the terminal core: the ring of lines with the
// screen and its scroll-back, what must be redrawn, scrolling, the cursor,
// tab stops, editing, the selection's bookkeeping, the owner's callbacks and
// the replies to the host. The interpreter (terminal_dispatch) and the
// functions of terminal_parser.h work through them; owners never do.
#ifndef TERMINAL_SCREEN_H
#define TERMINAL_SCREEN_H

#include "terminal_parser.h"

#include <stddef.h>

namespace terminal_screen {

// ---- lines ---------------------------------------------------------------------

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

void mark_line_dirty(terminal_parser *t, uint32_t *line);
void mark_view_dirty(terminal_parser *t);
void mark_screen_dirty(terminal_parser *t);
// Clear cells in [from, to), held to the row.
void clear_cells(terminal_parser *t, uint32_t *line, int from, int to);
void set_line_size(terminal_parser *t, uint32_t *line, int size);
bool row_blank_from(terminal_parser *t, int row, int x);

// ---- refresh and callbacks -------------------------------------------------

void refresh(terminal_parser *t);
void call_update_scrollback(terminal_parser *t);
void report_leds(terminal_parser *t);
void report_keyclick(terminal_parser *t);
void reply(terminal_parser *t, const char *bytes, int length);
void reply_str(terminal_parser *t, const char *s);

// ---- selection -------------------------------------------------------------

bool selection_valid(const terminal_parser *t);
bool in_selection(const terminal_parser *t, int x, int r);
void mark_selection_dirty(terminal_parser *t);
void drop_selection(terminal_parser *t);

// ---- scrolling ---------------------------------------------------------------

// Scroll the region's rows from row `first` up or down by n lines; from the
// top screen row the lines leaving the screen enter the scroll-back.
void scroll_up(terminal_parser *t, int first, int n = 1);
void scroll_down(terminal_parser *t, int first, int n = 1);

// ---- cursor and tab stops ------------------------------------------------

// n rows down or up; at the region's edge scroll when mayScroll, else stop.
void down(terminal_parser *t, int n, bool mayScroll);
void up(terminal_parser *t, int n, bool mayScroll);
void backspaces(terminal_parser *t, long n);
// Cursor positioning (origin mode applies); a negative coordinate is kept.
void gotoxy(terminal_parser *t, long x, long y);
void tab_forward(terminal_parser *t, long n);
void tab_back(terminal_parser *t, long n);
void default_tabs(terminal_parser *t);
void set_tab(terminal_parser *t);
void clear_tab(terminal_parser *t);
void clear_all_tabs(terminal_parser *t);
void save_cursor(terminal_parser *t);
void restore_cursor(terminal_parser *t);

// ---- editing -----------------------------------------------------------------

void shift_cells(terminal_parser *t, long n, bool right);
void erase_display(terminal_parser *t, uint32_t how);
void erase_line(terminal_parser *t, uint32_t how);

// The screen's part of a full reset: pen, cursor, region, modes, tab stops,
// selection and every line in use, the scroll-back emptied.
void reset_screen(terminal_parser *t);

} // namespace terminal_screen

#endif
