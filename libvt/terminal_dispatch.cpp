// The interpreter of the terminal core: the parser state machine, the
// control functions, the ESC and CSI sequences and printing through the
// character sets, all working through the screen operations.
#include "terminal_dispatch.h"

#include "terminal_screen.h"
#include "utf8-decode.h"
#include "vtparse_table.h"

#include <cp437.h>

#include <cstdio>
#include <cstring>

namespace terminal_dispatch {

using namespace terminal_screen;

namespace {

// ---- character sets ----------------------------------------------------------

// Translation tables, built at compile time.
struct Map {
    // Indexed by byte 0..255, giving the code point printed for that byte.
    uint16_t v[256] = {};
};

// Base of the other maps: each byte maps to itself, so a map only lists its changes.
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
    // Only byte 0x23 differs from identity in this set.
    m.v[0x23] = 0x00A3;
    return m;
}

// Changes 0x2B..0x2E, 0x30, 0x5F and 0x60 onwards; from60 has 31 entries, so 0x60 + 30 = 0x7E is
// the last byte written and 0x7F stays itself.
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

// constexpr, so the tables are built at compile time and shared read-only by every parser.
constexpr Map latin1_uk_map = ukMap();
constexpr Map vt100_gfx_map = gfxMap();
constexpr Tools::CodePage cp437_map = Tools::cp437();

// The character sets, by their index in charset_map; ASCII needs no table.
enum { CHARSET_UK = 0, CHARSET_ASCII = 1, CHARSET_DEC_GRAPHICS = 2, CHARSET_CP437 = 3, CHARSET_COUNT = 4 };

// designator is the final character of ESC ( or ESC ) that selects this set; a null table means
// bytes print untranslated.
struct charset_entry {
    const uint16_t *table;
    char designator;
};
const charset_entry charset_map[CHARSET_COUNT] = {
    { latin1_uk_map.v, 'A' }, { nullptr, 'B' }, { vt100_gfx_map.v, '0' }, { cp437_map.v, 'U' } };

void update_table(terminal_parser *t)
{
    // A pending single shift wins over the locking shift: with shift 1 and single_shift 2, the
    // table is that of g[2].
    int set = t->single_shift >= 0 ? t->g[t->single_shift] : t->g[t->shift];
    t->table = charset_map[set].table;
}

// ---- printing ----------------------------------------------------------------

void print_character(terminal_parser *t, uint32_t u)
{
    // In UTF-8 mode bytes go to the decoder instead of the charset tables; a result below 1 prints
    // nothing, and while utf8_state stays nonzero write_bytes feeds the following bytes here
    // directly.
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

    // A wrap deferred by the previous character at the last column happens only now, when another
    // printable arrives; execute() clears it first for most controls, so CR or LF after a full
    // line does not leave a blank line.
    if (t->wrap_pending) {
        t->wrap_pending = 0;
        t->cursor_x = 0;
        down(t, 1, true);
    }
    uint32_t *line = row_line(t, t->cursor_y);
    int usable = usable_columns(t, line);
    // The cursor is held to the columns this line allows, which may be fewer than width.
    if (t->cursor_x > usable - 1)
        t->cursor_x = usable - 1;
    // In insert mode the cells from the cursor move right by one before the write.
    if (t->mode & TERM_MODE_INSERT)
        shift_cells(t, 1, true);

    // Only the character bits of the pen change; attributes set by SGR stay.
    t->pen = (t->pen & ~TERM_CELL_CHAR) | (u & TERM_CELL_CHAR);
    put_cell(t, line, t->cursor_x, t->pen);

    // At the last column the cursor stays; with autowrap on, only a line of size 0 arms
    // wrap_pending.
    if (t->cursor_x < usable - 1)
        t->cursor_x++;
    else if (line_size(line) == 0 && (t->mode & TERM_MODE_AUTOWRAP))
        t->wrap_pending = 1;

    // With jump-on-output, printing while the view is scrolled back returns the view to the live
    // screen.
    if ((t->parser_mode & TERM_PMODE_JUMP_ON_OUTPUT) && t->view_offset != 0) {
        terminal_parser_set_top(t, 0);
        call_update_scrollback(t);
    }
}

// ---- control functions and ESC sequences -------------------------------------

void execute(terminal_parser *t, uint32_t ch)
{
    // Every control but BS cancels a deferred wrap; BS consumes it instead of moving, so BS right
    // after the last-column character leaves the cursor on that column.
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
        // LF, VT and FF act alike; newline mode adds a carriage return.
        if (t->mode & TERM_MODE_NEWLINE)
            t->cursor_x = 0;
        down(t, 1, true);
        break;
    case 0x0D:
        t->cursor_x = 0;
        break;
    // SO and SI make G1 or G0 the locking set.
    case 0x0E:
        t->shift = 1;
        update_table(t);
        break;
    case 0x0F:
        t->shift = 0;
        update_table(t);
        break;
    // These C1 controls are also reached from ESC D, E, H and M through esc_dispatch; 0x9A gives
    // the same reply as ESC Z and CSI c.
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

// A final with no matching designator leaves g[which] unchanged; the table is refreshed either
// way, so ESC ( 0 puts the graphics set in G0 and makes it current while G0 is shifted in.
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
    // Writes the byte values 0..255 as characters in a 16 by 16 grid with default colors, clipped
    // to the screen.
    for (int r = 0; r < 16 && r < t->height; ++r) {
        uint32_t *line = row_line(t, r);
        for (int x = 0; x < 16 && x < t->width; ++x)
            put_cell(t, line, x, TERM_CELL_DEFAULT_COLORS | (uint32_t)(16 * r + x));
    }
}

void alignment_pattern(terminal_parser *t)
{
    // Fills every cell with 'E' through print_character, e.g. 1920 prints on 80 by 24; the last
    // runs with autowrap off so no wrap stays pending, then autowrap is set on and the cursor goes
    // home.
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
    // Two or more intermediates: the sequence is ignored.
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
        // ESC N and ESC O arm a single shift to G2 or G3 for the next printed character.
        case 'N': t->single_shift = 2; update_table(t); break;
        case 'O': t->single_shift = 3; update_table(t); break;
        case 'Z': reply_str(t, "\x1b[?6c"); break;
        case 'c': reset_all(t); break;
        default: break;
        }
        return;
    }
    // The one intermediate selects the family: ' ' 7- or 8-bit replies, '#' line size and test
    // patterns, '(' and ')' G0 and G1, '%' UTF-8 on or off.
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
        // ESC # 3 and 4 give line sizes 2 and 3, ESC # 5 gives 0 and ESC # 6 gives 1;
        // set_line_size decides what the sizes do.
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
        // '@' leaves UTF-8 and 'G' or '8' enters it; any other final changes nothing, and its
        // break skips the reset below.
        if (final == '@')
            t->parser_mode &= ~TERM_PMODE_UTF8;
        else if (final == 'G' || final == '8')
            t->parser_mode |= TERM_PMODE_UTF8;
        else
            break;
        // Switching encodings drops any half-decoded sequence and any single shift.
        t->utf8_state = 0;
        t->single_shift = -1;
        update_table(t);
        break;
    default:
        break;
    }
}

// ---- CSI sequences -----------------------------------------------------------

// Parameter i, or 0 when missing.
inline uint32_t param(const terminal_parser *t, int i)
{
    return i < t->n_params ? t->params[i] : 0;
}

// Parameter i as a count: at least 1.
inline long count(const terminal_parser *t, int i)
{
    uint32_t p = param(t, i);
    // e.g. CSI A and CSI 0 A both give 1.
    return p ? (long)p : 1;
}

// A CSI sequence without intermediate, by its final character; n is the
// first parameter as a count.
typedef void (*csi_handler)(terminal_parser *t, long n);

// A row count held to the screen.
int rows(const terminal_parser *t, long n)
{
    // Large counts are cut to the height before the int conversion.
    return n > t->height ? t->height : (int)n;
}

// Lines inserted or deleted at the cursor row: only inside the region, and
// at most the rows from the cursor to the region's end, beyond which the
// region is blank already.
int region_rows(const terminal_parser *t, long n)
{
    // e.g. region_top 2, region_bottom 10 and cursor on row 7: CSI 5 L inserts 3 lines, since 10 -
    // 7 = 3.
    if (t->cursor_y < t->region_top || t->cursor_y >= t->region_bottom)
        return 0;
    long k = t->region_bottom - t->cursor_y;
    return (int)(n < k ? n : k);
}

void csi_ich(terminal_parser *t, long n)
{
    shift_cells(t, n, true);
}

void csi_cuu(terminal_parser *t, long n)
{
    up(t, rows(t, n), false);
}

void csi_cud(terminal_parser *t, long n)
{
    down(t, rows(t, n), false);
}

void csi_cuf(terminal_parser *t, long n)
{
    // Compares before adding so a huge n cannot overflow: width 80, cursor 70 and n 20 give 20 >=
    // 9, so column 79.
    t->cursor_x = n >= t->width - 1 - t->cursor_x ? t->width - 1 : t->cursor_x + (int)n;
}

void csi_cub(terminal_parser *t, long n)
{
    long limit = (long)t->width * t->height;
    // Capped at width*height cells before being passed on.
    backspaces(t, n > limit ? limit : n);
}

void csi_cnl(terminal_parser *t, long n)
{
    // In origin mode the move stays within down()'s limits; otherwise the row goes to gotoxy as a
    // long, so no int overflow happens here.
    if (t->origin_mode) {
        t->cursor_x = 0;
        down(t, rows(t, n), false);
    } else {
        gotoxy(t, 0, (long)t->cursor_y + n);
    }
}

void csi_cpl(terminal_parser *t, long n)
{
    t->cursor_x = 0;
    up(t, rows(t, n), false);
}

void csi_cha(terminal_parser *t, long n)
{
    // Columns count from 1 in the sequence and from 0 in gotoxy; the row is passed as -1, as
    // csi_vpa passes -1 for the column.
    gotoxy(t, n - 1, -1);
}

void csi_cup(terminal_parser *t, long)
{
    // Row first, column second, both defaulting to 1: CSI 5;10H calls gotoxy(9, 4).
    gotoxy(t, count(t, 1) - 1, count(t, 0) - 1);
}

void csi_cht(terminal_parser *t, long n)
{
    tab_forward(t, n);
}

void csi_ed(terminal_parser *t, long)
{
    // The raw parameter, so the default is 0, not 1.
    erase_display(t, param(t, 0));
}

void csi_el(terminal_parser *t, long)
{
    erase_line(t, param(t, 0));
}

void csi_il(terminal_parser *t, long n)
{
    if (int k = region_rows(t, n))
        scroll_down(t, t->cursor_y, k);
}

void csi_dl(terminal_parser *t, long n)
{
    if (int k = region_rows(t, n))
        scroll_up(t, t->cursor_y, k);
}

void csi_dch(terminal_parser *t, long n)
{
    shift_cells(t, n, false);
}

void csi_ech(terminal_parser *t, long n)
{
    // Erases cells from the cursor without moving the rest, cut at the right margin: cursor 75, n
    // 10 and width 80 give end 80.
    long end = (long)t->cursor_x + n;
    clear_cells(t, row_line(t, t->cursor_y), t->cursor_x, end > t->width ? t->width : (int)end);
}

void csi_cbt(terminal_parser *t, long n)
{
    tab_back(t, n);
}

void csi_da(terminal_parser *t, long)
{
    // Only an absent or zero parameter is answered.
    if (param(t, 0) == 0)
        reply_str(t, "\x1b[?6c");
}

void csi_vpa(terminal_parser *t, long n)
{
    gotoxy(t, -1, n - 1);
}

void csi_tbc(terminal_parser *t, long)
{
    // 0 clears the stop at the cursor and 3 clears every stop; other values are ignored.
    if (param(t, 0) == 0)
        clear_tab(t);
    else if (param(t, 0) == 3)
        clear_all_tabs(t);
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
    // Every listed parameter is applied in turn; unknown values are skipped.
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

void csi_sm(terminal_parser *t, long)
{
    set_ansi_modes(t, true);
}

void csi_rm(terminal_parser *t, long)
{
    set_ansi_modes(t, false);
}

void csi_sgr(terminal_parser *t, long)
{
    // CSI m with no parameters acts as CSI 0 m.
    int n = t->n_params ? t->n_params : 1;
    // Changes accumulate in a local pen that is stored once, so CSI 1;31 m ends bold with
    // foreground 1.
    uint32_t pen = t->pen;
    for (int i = 0; i < n; ++i) {
        uint32_t p = param(t, i);
        switch (p) {
        case 0:
            // Reset keeps only the character bits, then sets the default colors.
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
        // 39 and 49 set every bit of their color field to 0x0F.
        case 39: pen |= 0x0Fu << TERM_CELL_FG_SHIFT; break;
        case 49: pen |= 0x0Fu << TERM_CELL_BG_SHIFT; break;
        default:
            // 30..37 and 40..47 clear the field, then put the index 0..7 in it; 34 gives
            // foreground 4.
            if (p >= 30 && p <= 37)
                pen = (pen & ~(0x0Fu << TERM_CELL_FG_SHIFT)) | ((p - 30) << TERM_CELL_FG_SHIFT);
            else if (p >= 40 && p <= 47)
                pen = (pen & ~(0x0Fu << TERM_CELL_BG_SHIFT)) | ((p - 40) << TERM_CELL_BG_SHIFT);
            break;
        }
    }
    t->pen = pen;
}

void csi_dsr(terminal_parser *t, long)
{
    if (param(t, 0) == 5) {
        reply_str(t, "\x1b[0n");
    } else if (param(t, 0) == 6) {
        char buf[32];
        // Row and column are reported from 1: cursor row 4, column 0 replies ESC [ 5 ; 1 R.
        int len = snprintf(buf, sizeof buf, "\x1b[%u;%uR", (unsigned)t->cursor_y + 1,
                           (unsigned)t->cursor_x + 1);
        reply(t, buf, len);
    }
}

void csi_decll(terminal_parser *t, long)
{
    // 0 or no parameter clears all LEDs, 1..8 light LED 1..8 and 21..28 turn them off; CSI 1;3 q
    // sets bits 0 and 2, i.e. 0x05.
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

void csi_decstbm(terminal_parser *t, long)
{
    // Top defaults to 1 and bottom to the height; an explicit 0 counts as 1 for either.
    long top = param(t, 0);
    if (top == 0)
        top = 1;
    long bottom = t->n_params >= 2 ? (long)param(t, 1) : t->height;
    if (bottom == 0)
        bottom = 1;
    // A region needs at least two rows on the screen: on 24 rows CSI 5;20 r gives region_top 4 and
    // region_bottom 20, while CSI 5;5 r, or CSI 0;0 r giving 1..1, is refused.
    if (top > t->height || bottom > t->height || bottom - top + 1 < 2)
        return;
    t->region_top = (int)top - 1;
    t->region_bottom = (int)bottom;
    // A new region homes the cursor.
    gotoxy(t, 0, 0);
}

void csi_scosc(terminal_parser *t, long)
{
    save_cursor(t);
}

void csi_scorc(terminal_parser *t, long)
{
    restore_cursor(t);
}

struct csi_entry {
    unsigned char final;
    csi_handler handler;
};

// Several finals share a handler: 'e' moves down like 'B', 'a' right like 'C', 'k' acts as 'g'.
constexpr csi_entry csi_entries[] = {
    { '@', csi_ich }, { 'A', csi_cuu }, { 'B', csi_cud }, { 'e', csi_cud }, { 'C', csi_cuf },
    { 'a', csi_cuf }, { 'D', csi_cub }, { 'E', csi_cnl }, { 'F', csi_cpl }, { 'G', csi_cha },
    { '`', csi_cha }, { 'H', csi_cup }, { 'f', csi_cup }, { 'I', csi_cht }, { 'J', csi_ed },
    { 'K', csi_el }, { 'L', csi_il }, { 'M', csi_dl }, { 'P', csi_dch }, { 'X', csi_ech },
    { 'Z', csi_cbt }, { 'c', csi_da }, { 'd', csi_vpa }, { 'g', csi_tbc }, { 'k', csi_tbc },
    { 'h', csi_sm }, { 'l', csi_rm }, { 'm', csi_sgr }, { 'n', csi_dsr }, { 'q', csi_decll },
    { 'r', csi_decstbm }, { 's', csi_scosc }, { 'u', csi_scorc },
};

// The handlers indexed by final character, so that a sequence costs one
// lookup; finals without an entry are ignored.
struct csi_table {
    csi_handler at[128] = {};
};

// Built at compile time; each final owns one of the 128 slots, and a final listed twice would keep
// its later handler.
constexpr csi_table make_csi_table()
{
    csi_table table;
    for (const csi_entry &e : csi_entries)
        table.at[e.final] = e.handler;
    return table;
}

constexpr csi_table csi_handlers = make_csi_table();

// DEC private modes.
void set_private_modes(terminal_parser *t, bool on)
{
    for (int i = 0; i < t->n_params; ++i) {
        uint32_t bit;
        switch (t->params[i]) {
        case 1: bit = TERM_MODE_CURSOR_KEYS; break;
        // Parameter 3 resets the whole terminal, on set and on reset alike.
        case 3: reset_all(t); continue;
        case 6:
            // Origin mode homes the cursor both when set and when reset.
            t->origin_mode = on;
            gotoxy(t, 0, 0);
            continue;
        case 7: bit = TERM_MODE_AUTOWRAP; break;
        case 8: bit = TERM_MODE_AUTO_REPEAT; break;
        case 25:
            set_mode(t, TERM_MODE_CURSOR_VISIBLE, on);
            // The cursor cell is marked dirty so its drawing follows the new visibility.
            mark_dirty(t, row_line(t, t->cursor_y), t->cursor_x);
            continue;
        case 45: bit = TERM_MODE_REVERSE_WRAP; break;
        // Parameter 97 only marks the screen for redrawing.
        case 97: mark_screen_dirty(t); continue;
        case 110:
            set_mode(t, TERM_MODE_LED_REPORT, on);
            // The LEDs are reported on set and on reset alike.
            report_leds(t);
            continue;
        default: continue;
        }
        set_mode(t, bit, on);
    }
}

void csi_dispatch_private(terminal_parser *t, uint32_t final)
{
    // csi_dispatch calls this only with exactly one intermediate.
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
        // The keyclick value is taken modulo 16, so 18 gives 2, then stored at
        // TERM_MODE_KEYCLICK_SHIFT and passed on.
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
    // Finals of 128 and above have no slot and are ignored; the handler gets the first parameter
    // as a count.
    csi_handler handler = final < 128 ? csi_handlers.at[final] : nullptr;
    if (handler)
        handler(t, count(t, 0));
}

// ---- parser actions ----------------------------------------------------------

void collect(terminal_parser *t, uint32_t ch)
{
    // Intermediates beyond TERM_MAX_INTERMEDIATES are dropped.
    if (t->n_intermediates < TERM_MAX_INTERMEDIATES)
        t->intermediates[t->n_intermediates++] = (unsigned char)ch;
}

// Parameters saturate here, far beyond any screen coordinate.
const uint32_t PARAM_MAX = 0xFFFFFFFFu;

void add_param(terminal_parser *t, uint32_t ch)
{
    // The first parameter character opens parameter 0, so CSI ;5H collects params {0, 5}.
    if (t->n_params == 0) {
        t->n_params = 1;
        t->params[0] = 0;
    }
    if (ch == ';') {
        // Separators past TERM_MAX_PARAMS are ignored, so the digits that follow add to the last
        // parameter.
        if (t->n_params < TERM_MAX_PARAMS)
            t->params[t->n_params++] = 0;
        return;
    }
    uint32_t &p = t->params[t->n_params - 1];
    uint32_t d = ch - '0';
    // Saturating: when p*10 + d could exceed PARAM_MAX the parameter sticks there, so 4294967295
    // followed by any digit stays 4294967295.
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
        // A completed escape or control sequence cancels a deferred wrap.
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
    // Units above 255, and 0x80..0x9F unless 8-bit controls are on, are classified as 0x18;
    // do_action still receives the original ch.
    unsigned c = ch < 256 ? ch : 0x18;
    if (!(t->parser_mode & TERM_PMODE_8BIT_CONTROLS) && c >= 0x80 && c <= 0x9F)
        c = 0x18;
    // Row 0 holds transitions valid from any state, and a zero entry falls back to the current
    // state's row; each entry packs the next state above the low four bits and the action in them.
    unsigned e = STATE_TABLE[0][c];
    if (!e)
        e = STATE_TABLE[t->state][c];
    int next = (int)(e >> 4);
    int action = (int)(e & 0x0F);
    // On a state change the old state's exit action runs, then the transition's action, then the
    // new state's entry action; next 0 means the state stays.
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

// G0 ASCII, G1 DEC graphics, G2 UK, G3 CP437; G0 shifted in.
void reset_charsets(terminal_parser *t)
{
    t->shift = 0;
    t->single_shift = -1;
    t->g[0] = CHARSET_ASCII;
    t->g[1] = CHARSET_DEC_GRAPHICS;
    t->g[2] = CHARSET_UK;
    t->g[3] = CHARSET_CP437;
    // A null table matches ASCII in G0 with no single shift, what update_table would compute.
    t->table = nullptr;
}

void reset_all(terminal_parser *t)
{
    // The parser returns to the ground state with no pending parameters or UTF-8 sequence before
    // the screen is reset.
    t->state = VTPARSE_GROUND;
    t->n_intermediates = 0;
    t->n_params = 0;
    memset(t->params, 0, sizeof t->params);
    t->utf8_state = 0;
    reset_charsets(t);
    reset_screen(t);
}

void write_bytes(terminal_parser *t, const char *bytes, int length)
{
    if (!(t->parser_mode & TERM_PMODE_UTF8))
        t->utf8_state = 0;      // a pending sequence must not swallow later bytes
    for (int i = 0; i < length; ++i) {
        unsigned char b = (unsigned char)bytes[i];
        // While a UTF-8 sequence is open its bytes bypass the state machine and go straight to the
        // decoder; every other byte is parsed.
        if (t->utf8_state)
            print_character(t, b);
        else
            vtparse(t, b);
    }
}

void write_units(terminal_parser *t, const uint16_t *units, int count)
{
    // 16-bit units are never UTF-8 decoded, so any open byte sequence is dropped first.
    t->utf8_state = 0;
    for (int i = 0; i < count; ++i)
        vtparse(t, units[i]);
}

} // namespace terminal_dispatch
