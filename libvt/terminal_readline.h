// The terminal's line editor: the user types and edits a whole line locally
// (editing keys, kill buffer, history) before it is handed on; the editor
// draws its prompt and line by writing escape sequences to the screen.
#ifndef TERMINAL_READLINE_H
#define TERMINAL_READLINE_H

struct readline;

// The owner's callbacks, each given the owner's context and a byte run.
struct readline_ops {
    void (*output)(void *user, const char *bytes, int length);  // to the screen
    void (*input)(void *user, const char *bytes, int length);   // to the host
    void (*line)(void *user, const char *bytes, int length);    // a finished line
};

// size: bytes of the line and the kill buffer (0 means 1000). Null when memory is short.
readline *readline_init(void *user, const readline_ops *ops, int size);
void readline_free(readline *r);

void readline_process_input(readline *r, const char *bytes, int length);
void readline_process_output(readline *r, const char *bytes, int length);
void readline_trigger(readline *r);

// The history: NUL-terminated entries, oldest first.
const char *readline_save(readline *r, int *length);
void readline_restore(readline *r, const char *bytes, int length);

// Whether keys are taken by the editor at the moment.
int readline_editing(const readline *r);

#endif
