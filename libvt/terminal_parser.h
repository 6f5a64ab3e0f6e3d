// The terminal core: a screen with scroll-back and an escape-sequence
// interpreter for a VT102-class terminal with ANSI colours. It owns no window:
// every change is reported through the owner's terminal_ops table, and the
// owner reads the lines back to draw them.
#ifndef TERMINAL_PARSER_H
#define TERMINAL_PARSER_H

#include <stdint.h>

// Cell word: character in bits 0-15, attributes, dirty bit, colours.
enum {
    TERM_CELL_CHAR = 0x0000FFFFu,
    TERM_CELL_BOLD = 1u << 16,
    TERM_CELL_FAINT = 1u << 17,
    TERM_CELL_BLINK = 1u << 18,
    TERM_CELL_RAPID = 1u << 19,
    TERM_CELL_UNDERLINE = 1u << 20,
    TERM_CELL_INVERSE = 1u << 21,
    TERM_CELL_ITALIC = 1u << 22,
    TERM_CELL_DIRTY = 1u << 23,
    TERM_CELL_FG_SHIFT = 24,
    TERM_CELL_BG_SHIFT = 28,
    TERM_COLOR_DEFAULT = 15
};

// Both colours at their default, and a blank in them.
static const uint32_t TERM_CELL_DEFAULT_COLORS =
    (uint32_t)TERM_COLOR_DEFAULT << TERM_CELL_FG_SHIFT | (uint32_t)TERM_COLOR_DEFAULT << TERM_CELL_BG_SHIFT;
static const uint32_t clear_cell = TERM_CELL_DEFAULT_COLORS | ' ';

// Line header bits.
// An owner that clears the dirty bits of a line's cells clears both
// TERM_LINE_DIRTY and TERM_LINE_ALL_DIRTY in its header.
enum {
    TERM_LINE_SIZE = 0x03,      // 0 single, 1 double width, 2/3 double height upper/lower
    TERM_LINE_BLINK = 0x04,     // holds at least one blinking cell
    TERM_LINE_ALL_DIRTY = 0x08, // every cell is marked dirty already
    TERM_LINE_DIRTY = 0x80
};

// Mode word bits.
enum {
    TERM_MODE_REFRESH = 1u << 0,
    TERM_MODE_NEWLINE = 1u << 1,
    TERM_MODE_AUTOWRAP = 1u << 2,
    TERM_MODE_REVERSE_WRAP = 1u << 3,
    TERM_MODE_KEYBOARD_ACTION = 1u << 4,
    TERM_MODE_SEND_RECEIVE = 1u << 5,
    TERM_MODE_CURSOR_KEYS = 1u << 6,
    TERM_MODE_KEYPAD_APP = 1u << 7,
    TERM_MODE_LED_REPORT = 1u << 8,
    TERM_MODE_AUTO_REPEAT = 1u << 9,
    TERM_MODE_INSERT = 1u << 10,
    TERM_MODE_CURSOR_VISIBLE = 1u << 11,
    TERM_MODE_8BIT_REPLIES = 1u << 12,
    TERM_MODE_KEYCLICK_SHIFT = 14,
    TERM_MODE_KEYCLICK = 0xFu << 14,
    TERM_MODE_BLINKING = 1u << 18,
    TERM_MODE_CURSOR_MOVED = 1u << 19
};

// Parser mode bits (kept across resets).
enum {
    TERM_PMODE_UTF8 = 1u << 0,
    TERM_PMODE_8BIT_CONTROLS = 1u << 1,
    TERM_PMODE_JUMP_ON_KEY = 1u << 2,
    TERM_PMODE_JUMP_ON_OUTPUT = 1u << 3
};

enum { TERM_MAX_PARAMS = 16, TERM_MAX_INTERMEDIATES = 2 };
// The screen sizes terminal_parser_resize accepts, in columns and rows.
enum { TERM_MIN_SIZE = 2, TERM_MAX_SIZE = 4096 };

struct terminal_parser;

// The owner's callbacks; any may be null.
struct terminal_ops {
    void (*refresh)(terminal_parser *t);
    void (*respond)(terminal_parser *t, const char *bytes, int length);
    void (*bell)(terminal_parser *t);
    void (*set_led)(terminal_parser *t, int leds);
    void (*set_keyclick)(terminal_parser *t, int volume);
    void (*update_scrollback)(terminal_parser *t);
    void (*scrolling)(terminal_parser *t);
};

struct terminal_parser {
    int width, height;
    int last_x, last_y;
    int scrollback_count;
    int view_offset;
    uint32_t leds;
    void *user;
    const terminal_ops *ops;
    uint32_t mode;
    uint32_t default_mode;
    uint8_t parser_mode;

    // The ring: screen and scroll-back, then the tab-stop bitmap.
    uint32_t *ring;
    uint32_t *ring_last;        // first word of the last ring line
    int stride;                 // words per line: 1 + width
    uint64_t ring_bytes;
    int ring_lines;
    int top;                    // ring index of the top screen row

    int cursor_x, cursor_y;
    uint32_t pen;
    int origin_mode;
    struct {
        int x, y;
        uint32_t pen;
        int origin_mode;
    } saved;
    int region_top, region_bottom;
    uint8_t *tabs;

    // Character sets.
    int shift;                  // 0 = G0, 1 = G1
    int g[4];
    int single_shift;           // -1, 2 or 3
    const uint16_t *table;
    uint32_t utf8_state;

    // Escape-sequence parser.
    int state;
    int n_intermediates;
    unsigned char intermediates[TERM_MAX_INTERMEDIATES];
    uint32_t params[TERM_MAX_PARAMS];
    int n_params;

    // Selection in output rows; INT_MIN means none.
    int sel_start_x, sel_start_y, sel_end_x, sel_end_y, sel_anchor_x, sel_anchor_y;
    uint16_t *selection_text;

    int refresh_busy;
    int wrap_pending;
};

terminal_parser *terminal_parser_init(const terminal_ops *ops, void *user);
void terminal_parser_free(terminal_parser *t);
int terminal_parser_resize(terminal_parser *t, int width, int height, int scrollback);
void terminal_parser_reset(terminal_parser *t);

void terminal_parser_write(terminal_parser *t, const char *bytes, int length);
void terminal_parser_write_unicode(terminal_parser *t, const uint16_t *units, int count);
void terminal_parser_respond(terminal_parser *t, const char *bytes, int length);

void terminal_parser_update(terminal_parser *t);
void terminal_parser_dirty(terminal_parser *t);
void terminal_parser_redraw(terminal_parser *t);
int terminal_parser_set_top(terminal_parser *t, int n);

uint32_t *terminal_parser_line(terminal_parser *t, int v);
uint32_t *terminal_parser_nextline(terminal_parser *t, uint32_t *line);
int terminal_parser_cursor_dirty(terminal_parser *t);
int terminal_parser_blinking_dirty(terminal_parser *t);

void terminal_parser_select(terminal_parser *t, int x, int y);
int terminal_parser_selected(terminal_parser *t, int x, int y);
const uint16_t *terminal_parser_selected_unicode(terminal_parser *t);
void terminal_parser_clear_selection(terminal_parser *t);

// Output row r (0 = top screen row, negative = scroll-back) as a line pointer.
uint32_t *terminal_parser_row(terminal_parser *t, int r);

#endif
