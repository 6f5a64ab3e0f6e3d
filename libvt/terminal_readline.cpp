/*
 * Keeps one line being edited, its kill buffer and a history of earlier lines, and draws the
 * prompt and line through the output callback. Host output goes through readline_process_output,
 * which takes the prompt off the screen first; output ending in 0x1A starts editing, as
 * readline_trigger does. While editing, readline_process_input passes each byte through feed(),
 * which turns escape sequences into key codes for key(); otherwise the bytes go straight to the
 * host. Key 0x0D runs finish_line(), which appends the line to the history and hands it to the
 * line callback, or to the host followed by CRLF. readline_save and readline_restore exchange the
 * history as NUL-terminated entries.
 */
#include "terminal_readline.h"

#include <cstdlib>
#include <cstring>

// The line and kill buffers are not separate allocations: readline_init points them into the same
// calloc block, just after this struct. The editing steps keep cursor <= length <= size - 1 and
// line[length] == 0.
struct readline {
    void *user;
    const readline_ops *ops;
    int overwrite;
    // While this is 0, echo() writes nothing, so the line can change without being drawn.
    int prompt_shown;
    // When 0, readline_process_input sends keystrokes straight to the host.
    int editing;
    char *line;                 // size bytes, NUL-terminated
    char *kill;                 // size bytes
    int size;
    int cursor, length;
    int kill_length;
    // 0 means idle and 1 means an escape byte was seen. Any higher value is the next free index in
    // seq.
    int seq_state;
    char seq[14];
    char *history;
    // history_used counts bytes including each entry's NUL. browse is the index of the entry on
    // show, and equals history_count for the empty line after the newest entry.
    int history_capacity, history_used, history_count, browse;
};

namespace {

const char PROMPT[] = "\x1b[?45h\x1b[20h\x1b[0m> \x1b[?25h";
const char TAIL[] = " \b\x1b[K";
const int MAX_RESTORE = 0xA00000;
const int HISTORY_STEP = 4096;

enum Key {
    KEY_INSERT = 0x109,
    KEY_PAGE_UP = 0x116
};

struct EscEntry {
    const char *sequence;
    int key;
};

// feed() matches the whole collected sequence against these entries and passes the key code to
// key(). A sequence with no entry is dropped.
const EscEntry escmap[] = {
    { "\x1b[A", 0x10 }, { "\x1b[B", 0x0E }, { "\x1b[C", 0x06 }, { "\x1b[D", 0x02 },
    { "\x1b[H", 0x01 }, { "\x1b[F", 0x05 }, { "\x1b[5~", KEY_PAGE_UP }, { "\x1b[6~", 0x16 },
    { "\x1b[2~", KEY_INSERT }, { "\x1b[3~", 0x04 },
};

void screen(readline *r, const char *bytes, int length)
{
    if (length > 0 && r->ops && r->ops->output)
        r->ops->output(r->user, bytes, length);
}

void screen_str(readline *r, const char *s)
{
    screen(r, s, (int)strlen(s));
}

// Echo of an editing step: only while the prompt is on the screen.
void echo(readline *r, const char *bytes, int length)
{
    if (r->prompt_shown)
        screen(r, bytes, length);
}

void echo_str(readline *r, const char *s)
{
    echo(r, s, (int)strlen(s));
}

// Writes in chunks of 64 bytes. For example, n = 150 gives writes of 64, 64 and 22.
void echo_repeat(readline *r, char c, int n)
{
    char buf[64];
    memset(buf, c, sizeof buf);
    while (n > 0) {
        int k = n < (int)sizeof buf ? n : (int)sizeof buf;
        echo(r, buf, k);
        n -= k;
    }
}

void host(readline *r, const char *bytes, int length)
{
    if (length > 0 && r->ops && r->ops->input)
        r->ops->input(r->user, bytes, length);
}

// The trailing space is followed by length - cursor + 1 backspaces, which put the screen cursor
// back at the cursor. For example, length 5 and cursor 2 give 4 backspaces.
void show_prompt(readline *r)
{
    r->prompt_shown = 1;
    screen_str(r, PROMPT);
    screen(r, r->line, r->length);
    screen(r, " ", 1);
    for (int i = 0; i < r->length - r->cursor + 1; ++i)
        screen(r, "\b", 1);
}

// Blanks the text right of the cursor and returns to it. Then it rubs out cursor + 2 cells to the
// left: the line before the cursor and two more.
void remove_prompt(readline *r)
{
    r->prompt_shown = 0;
    int rest = r->length - r->cursor;
    for (int i = 0; i < rest; ++i)
        screen(r, " ", 1);
    for (int i = 0; i < rest; ++i)
        screen(r, "\b", 1);
    for (int i = 0; i < r->cursor + 2; ++i)
        screen(r, "\b \b", 3);
}

// The line is dropped without being sent, and nothing on screen is erased.
void abandon(readline *r)
{
    r->editing = 0;
    r->prompt_shown = 0;
    r->length = r->cursor = 0;
    r->line[0] = 0;
}

// Redraws the line from the cursor after an insertion or deletion and puts
// the screen cursor back.
void echo_rest(readline *r)
{
    echo(r, r->line + r->cursor, r->length - r->cursor);
    echo_str(r, TAIL);
    echo_repeat(r, '\b', r->length - r->cursor);
}

// n is cut to the free room, so text that does not fit is lost. For example, with size 10 and
// length 7, at most 2 bytes go in.
void insert_text(readline *r, const char *text, int n)
{
    if (n > r->size - 1 - r->length)
        n = r->size - 1 - r->length;
    if (n <= 0)
        return;
    memmove(r->line + r->cursor + n, r->line + r->cursor, (size_t)(r->length - r->cursor));
    memcpy(r->line + r->cursor, text, (size_t)n);
    r->length += n;
    r->line[r->length] = 0;
    bool atEnd = r->cursor + n == r->length;
    echo(r, r->line + r->cursor, n);
    r->cursor += n;
    if (atEnd)
        echo_str(r, TAIL);
    else
        echo_rest(r);
}

// At the end of a full line the character is ignored. Overwrite mode replaces a character in the
// middle without changing length.
void printable(readline *r, char c)
{
    if (r->cursor == r->length) {
        if (r->length < r->size - 1) {
            r->line[r->length++] = c;
            r->line[r->length] = 0;
            r->cursor = r->length;
            echo(r, &c, 1);
            echo_str(r, TAIL);
        }
    } else if (r->overwrite) {
        r->line[r->cursor++] = c;
        echo(r, &c, 1);
    } else {
        insert_text(r, &c, 1);
    }
}

void delete_left(readline *r)
{
    if (r->cursor == 0)
        return;
    if (r->cursor == r->length) {
        r->line[--r->length] = 0;
        r->cursor = r->length;
        echo_str(r, "\b \b");
        return;
    }
    memmove(r->line + r->cursor - 1, r->line + r->cursor, (size_t)(r->length - r->cursor));
    r->cursor--;
    r->line[--r->length] = 0;
    echo_str(r, "\b");
    echo_rest(r);
}

// Walks index entries from the oldest, so the cost grows with the index. Precondition: index <
// history_count.
const char *history_entry(readline *r, int index, int *length)
{
    const char *p = r->history;
    for (int i = 0; i < index; ++i)
        p += strlen(p) + 1;
    *length = (int)strlen(p);
    return p;
}

// When browse equals history_count, the line is emptied. An entry of size bytes or more leaves the
// line as it was.
void show_history(readline *r)
{
    if (r->prompt_shown)
        remove_prompt(r);
    if (r->browse < r->history_count) {
        int n;
        const char *entry = history_entry(r, r->browse, &n);
        if (n < r->size) {
            memcpy(r->line, entry, (size_t)n);
            r->line[n] = 0;
            r->length = r->cursor = n;
        }
    } else {
        r->length = r->cursor = 0;
        r->line[0] = 0;
    }
    show_prompt(r);
}

// Whether the entry equals the newest one held.
bool is_newest(const readline *r, const char *entry, int n)
{
    if (r->history_count == 0)
        return false;
    // The newest entry ends with the last NUL; it starts after the one before.
    int start = r->history_used - 1;
    // Example: with "ab\0cd\0" and history_used 6, start goes from 5 back to 3 and stops at the
    // NUL at 2. That gives a length of 6 - 1 - 3 = 2, which is "cd".
    while (start > 0 && r->history[start - 1] != 0)
        --start;
    return r->history_used - 1 - start == n && memcmp(r->history + start, entry, (size_t)n) == 0;
}

// Room for an entry of n bytes, its NUL and one spare byte: while at most
// HISTORY_STEP bytes are used the buffer grows; beyond that the oldest
// entries give way. drop_oldest() lets the oldest entry held go and returns
// its size with the NUL. Returns the capacity the buffer must have.
template <typename DropOldest>
int make_room(int capacity, int *used, int *count, int n, DropOldest drop_oldest)
{
    const int needed = n + 2;
    if (*used + needed <= capacity)
        return capacity;
    // Rounds up to a multiple of HISTORY_STEP. For example, used 100 and n 5000 give (100 + 5000 +
    // 4096 + 2) / 4096 * 4096 = 8192.
    if (*used <= HISTORY_STEP)
        return (*used + n + HISTORY_STEP + 2) / HISTORY_STEP * HISTORY_STEP;
    // Only the byte and entry counts change here. The caller moves the surviving bytes afterwards.
    while (*count > 0 && *used + needed > capacity) {
        *used -= drop_oldest();
        --*count;
    }
    // An entry longer than the whole buffer gets room for it alone.
    return *used + needed > capacity ? needed : capacity;
}

// A failed allocation leaves the history without a buffer.
bool set_capacity(readline *r, int capacity)
{
    // On failure the whole history is discarded, not only the new entry.
    char *grown = (char *)realloc(r->history, (size_t)capacity);
    if (!grown) {
        free(r->history);
        r->history = nullptr;
        r->history_capacity = r->history_used = r->history_count = r->browse = 0;
        return false;
    }
    r->history = grown;
    r->history_capacity = capacity;
    return true;
}

// Stores an entry that has room.
void store(readline *r, const char *entry, int n)
{
    memcpy(r->history + r->history_used, entry, (size_t)n);
    r->history[r->history_used + n] = 0;
    r->history_used += n + 1;
    r->history_count++;
    // Browsing starts again after the newest entry.
    r->browse = r->history_count;
}

void history_append(readline *r, const char *entry, int n)
{
    // Empty lines are never stored.
    if (n <= 0)
        return;
    // A repeat of the newest entry is not stored again.
    if (is_newest(r, entry, n)) {
        r->browse = r->history_count;
        return;
    }
    // The lambda advances gone over the dropped entries, so a single memmove brings the survivors
    // to the front.
    int used = r->history_used, count = r->history_count, gone = 0;
    int capacity = make_room(r->history_capacity, &used, &count, n, [r, &gone] {
        int size = (int)strlen(r->history + gone) + 1;
        gone += size;
        return size;
    });
    if (gone)
        memmove(r->history, r->history + gone, (size_t)used);
    r->history_used = used;
    r->history_count = count;
    // If the allocation fails the entry is not stored, and the history is left empty.
    if (capacity != r->history_capacity && !set_capacity(r, capacity))
        return;
    store(r, entry, n);
}

// The entries of saved history bytes in order: the non-empty NUL-separated
// parts (a last part without NUL included), each one equal to the entry
// before it left out, as appending leaves it out.
struct saved_entries {
    const char *bytes;
    int length;
    int pos = 0;
    const char *last = nullptr;
    int last_length = 0;

    bool next(const char **entry, int *n)
    {
        while (pos < length) {
            const char *p = bytes + pos;
            const void *nul = memchr(p, 0, (size_t)(length - pos));
            int k = nul ? (int)((const char *)nul - p) : length - pos;
            // For a last part without a NUL this steps one past length, which ends the loop.
            pos += k + 1;
            if (k == 0 || (k == last_length && memcmp(p, last, (size_t)k) == 0))
                continue;
            last = p;
            last_length = k;
            *entry = p;
            *n = k;
            return true;
        }
        return false;
    }
};

void finish_line(readline *r)
{
    if (r->length > r->size - 1)
        r->length = r->size - 1;
    if (r->cursor > r->size - 1)
        r->cursor = r->size - 1;
    r->line[r->length] = 0;
    // Draws the prompt so the finished line is on the screen before the line break.
    if (!r->prompt_shown)
        show_prompt(r);
    echo(r, r->line + r->cursor, r->length - r->cursor);
    echo_str(r, TAIL);
    r->editing = 0;
    r->prompt_shown = 0;
    screen(r, "\r\n", 2);
    r->browse = r->history_count;
    history_append(r, r->line, r->length);
    // With a line callback the host gets nothing. Without one, the line and CRLF go to the host.
    if (r->ops && r->ops->line) {
        r->ops->line(r->user, r->line, r->length);
    } else {
        host(r, r->line, r->length);
        host(r, "\r\n", 2);
    }
    r->length = r->cursor = 0;
    r->line[0] = 0;
}

// Handles one key code: fixed control codes edit the line or browse the history, and any other
// code from 0x20 to 0xFF except 0x7F is typed in.
void key(readline *r, int k)
{
    switch (k) {
    case 0x03:
    case 0x18:
    case 0x1B:
        abandon(r);
        break;
    case 0x01:
        // 0x01 moves to the start of the line, both on screen and in cursor.
        echo_repeat(r, '\b', r->cursor);
        r->cursor = 0;
        break;
    case 0x02:
        if (r->cursor > 0) {
            r->cursor--;
            echo_str(r, "\b");
        }
        break;
    // Deletes the character under the cursor by stepping over it and then deleting to the left.
    case 0x04:
        if (r->cursor < r->length) {
            echo(r, r->line + r->cursor, 1);
            r->cursor++;
            delete_left(r);
        }
        break;
    case 0x05:
        echo(r, r->line + r->cursor, r->length - r->cursor);
        echo_str(r, TAIL);
        r->cursor = r->length;
        break;
    case 0x06:
        if (r->cursor < r->length) {
            echo(r, r->line + r->cursor, 1);
            r->cursor++;
        }
        break;
    case 0x08:
    case 0x7F:
        delete_left(r);
        break;
    case 0x0B: {
        int n = r->length - r->cursor;
        // n <= size - 1, so the killed text fits the kill buffer of size bytes. 0x19 inserts it
        // again through insert_text.
        memcpy(r->kill, r->line + r->cursor, (size_t)n);
        r->kill_length = n;
        r->length = r->cursor;
        r->line[r->length] = 0;
        echo_repeat(r, ' ', n);
        echo_str(r, TAIL);
        echo_repeat(r, '\b', n);
        break;
    }
    case 0x0C:
        screen_str(r, "\x1b" "c");
        r->editing = 1;
        show_prompt(r);
        break;
    case 0x0D:
        finish_line(r);
        break;
    // Steps toward newer entries. At history_count the empty line is shown.
    case 0x0E:
        if (r->browse < r->history_count) {
            r->browse++;
            show_history(r);
        }
        break;
    case 0x10:
        if (r->browse > 0) {
            r->browse--;
            show_history(r);
        }
        break;
    // Clears the whole line and leaves the kill buffer as it was.
    case 0x15:
        echo_repeat(r, '\b', r->cursor);
        echo_repeat(r, ' ', r->cursor);
        echo_str(r, TAIL);
        echo_repeat(r, '\b', r->cursor);
        r->length = r->cursor = 0;
        r->line[0] = 0;
        break;
    // 0x16 jumps to the newest entry and KEY_PAGE_UP to the oldest.
    case 0x16:
        if (r->history_count > 0) {
            r->browse = r->history_count - 1;
            show_history(r);
        }
        break;
    case 0x19:
        insert_text(r, r->kill, r->kill_length);
        break;
    case KEY_INSERT:
        r->overwrite = !r->overwrite;
        break;
    case KEY_PAGE_UP:
        if (r->history_count > 0) {
            r->browse = 0;
            show_history(r);
        }
        break;
    default:
        // Key codes above 0xFF that are not handled above are ignored.
        if (k >= 0x20 && k <= 0xFF && k != 0x7F)
            printable(r, (char)k);
        break;
    }
}

// Assembles the escape sequences of the cursor keys into key codes.
void feed(readline *r, unsigned char b)
{
    if (r->seq_state == 0) {
        if (b == 0x1B) {
            r->seq_state = 1;
            r->seq[0] = (char)b;
        } else {
            key(r, b);
        }
        return;
    }
    if (r->seq_state == 1) {
        if (b == '[') {
            r->seq[1] = '[';
            r->seq_state = 2;
        } else {
            r->seq_state = 0;
            // An escape byte followed by anything but '[' is taken as key 0x1B, then the byte is
            // handled as a key of its own.
            key(r, 0x1B);
            key(r, b);
        }
        return;
    }
    // Example: for the bytes 1B '[' '5' '~', the digit keeps collecting and '~' ends the sequence
    // with n = 4, which matches an entry.
    r->seq[r->seq_state++] = (char)b;
    if (b >= '0' && b <= '9' && r->seq_state < (int)sizeof r->seq)
        return;
    int n = r->seq_state;
    r->seq_state = 0;
    if (b >= '0' && b <= '9')
        return;                 // too long: dropped
    for (const EscEntry &e : escmap) {
        if ((int)strlen(e.sequence) == n && memcmp(e.sequence, r->seq, (size_t)n) == 0) {
            key(r, e.key);
            return;
        }
    }
}

} // namespace

// calloc zeroes the state, so there is no history and editing is off. A size of 0 or below becomes
// 1000.
readline *readline_init(void *user, const readline_ops *ops, int size)
{
    if (size <= 0)
        size = 1000;
    // The struct and both buffers, size bytes each, come from one block, so readline_free frees
    // them together.
    readline *r = (readline *)calloc(1, sizeof(readline) + 2 * (size_t)size);
    if (!r)
        return nullptr;
    r->user = user;
    r->ops = ops;
    r->size = size;
    r->line = (char *)(r + 1);
    r->kill = r->line + size;
    return r;
}

void readline_free(readline *r)
{
    if (!r)
        return;
    free(r->history);
    free(r);
}

void readline_process_input(readline *r, const char *bytes, int length)
{
    if (!r || !bytes || length <= 0)
        return;
    // Outside editing, every byte goes to the host unchanged.
    if (!r->editing) {
        host(r, bytes, length);
        return;
    }
    screen_str(r, "\x1b[?25l");
    for (int i = 0; i < length; ++i)
        feed(r, (unsigned char)bytes[i]);
    screen_str(r, "\x1b[?25h");
}

void readline_process_output(readline *r, const char *bytes, int length)
{
    if (!r || !bytes || length <= 0)
        return;
    // Takes the prompt off so host output does not mix with the line. After the output,
    // readline_trigger draws the prompt again.
    if (r->prompt_shown)
        remove_prompt(r);
    screen(r, bytes, length);
    // The 0x1A byte itself is also written to the screen.
    if (bytes[length - 1] == 0x1A)
        readline_trigger(r);
}

void readline_trigger(readline *r)
{
    if (!r)
        return;
    r->editing = 1;
    if (!r->prompt_shown)
        show_prompt(r);
}

// Returns the internal buffer, not a copy.
const char *readline_save(readline *r, int *length)
{
    *length = r->history ? r->history_used : 0;
    return r->history;
}

void readline_restore(readline *r, const char *bytes, int length)
{
    // Entries are cleared before the checks, so rejected input leaves the history empty while its
    // capacity is kept.
    r->history_used = r->history_count = r->browse = 0;
    if (!bytes || length <= 0 || length > MAX_RESTORE)
        return;
    // The entries are appended by the rules of history_append, but counted
    // first and copied once: appending them one by one would move the whole
    // buffer for every entry once it is full.
    saved_entries all{ bytes, length }, kept{ bytes, length };
    int used = 0, count = 0, capacity = r->history_capacity;
    const char *entry;
    int n;
    while (all.next(&entry, &n)) {
        capacity = make_room(capacity, &used, &count, n, [&kept] {
            const char *oldest = nullptr;
            int size = 0;
            kept.next(&oldest, &size);
            return size + 1;
        });
        used += n + 1;
        ++count;
    }
    if (capacity != r->history_capacity && !set_capacity(r, capacity))
        return;
    // Copies the surviving entries in a single pass, starting where kept stopped.
    while (kept.next(&entry, &n))
        store(r, entry, n);
    r->browse = r->history_count;
}

int readline_editing(const readline *r)
{
    return r && r->editing;
}
