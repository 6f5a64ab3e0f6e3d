#include "vtparse_table.h"

// The tables are computed at compile time from the transition rules below, so
// the rules read like the state diagram and the result is a plain constant.
namespace {

struct Tables {
    unsigned char state[VTPARSE_STATES][256] = {};
    unsigned char entry[VTPARSE_STATES] = {};
    unsigned char exit[VTPARSE_STATES] = {};

    constexpr void set(int s, int from, int to, int action, int next = 0)
    {
        for (int c = from; c <= to; ++c)
            state[s][c] = (unsigned char)(action | (next << 4));
    }
    // The C0 controls that a state handles itself (not CAN, SUB and ESC).
    constexpr void c0(int s, int action)
    {
        set(s, 0x00, 0x17, action);
        set(s, 0x19, 0x19, action);
        set(s, 0x1C, 0x1F, action);
    }

    // The states of a control sequence, alike for CSI and DCS but for what
    // they do with C0 controls and how the final character ends them.
    struct Sequence {
        int entry, param, intermediate, ignore;
        int c0, finalAction, finalState;
    };
    constexpr void sequence(const Sequence &q)
    {
        // Entry: parameters, private markers and intermediates may start.
        c0(q.entry, q.c0);
        set(q.entry, 0x7F, 0x7F, VTPARSE_ACTION_IGNORE);
        set(q.entry, 0x20, 0x2F, VTPARSE_ACTION_COLLECT, q.intermediate);
        set(q.entry, 0x3A, 0x3A, VTPARSE_ACTION_NONE, q.ignore);
        set(q.entry, 0x30, 0x39, VTPARSE_ACTION_PARAM, q.param);
        set(q.entry, 0x3B, 0x3B, VTPARSE_ACTION_PARAM, q.param);
        set(q.entry, 0x3C, 0x3F, VTPARSE_ACTION_COLLECT, q.param);
        set(q.entry, 0x40, 0x7E, q.finalAction, q.finalState);

        // Parameters: a private marker or colon among them spoils the sequence.
        c0(q.param, q.c0);
        set(q.param, 0x30, 0x39, VTPARSE_ACTION_PARAM);
        set(q.param, 0x3B, 0x3B, VTPARSE_ACTION_PARAM);
        set(q.param, 0x7F, 0x7F, VTPARSE_ACTION_IGNORE);
        set(q.param, 0x3A, 0x3A, VTPARSE_ACTION_NONE, q.ignore);
        set(q.param, 0x3C, 0x3F, VTPARSE_ACTION_NONE, q.ignore);
        set(q.param, 0x20, 0x2F, VTPARSE_ACTION_COLLECT, q.intermediate);
        set(q.param, 0x40, 0x7E, q.finalAction, q.finalState);

        // Intermediates: a parameter byte after them spoils the sequence.
        c0(q.intermediate, q.c0);
        set(q.intermediate, 0x20, 0x2F, VTPARSE_ACTION_COLLECT);
        set(q.intermediate, 0x7F, 0x7F, VTPARSE_ACTION_IGNORE);
        set(q.intermediate, 0x30, 0x3F, VTPARSE_ACTION_NONE, q.ignore);
        set(q.intermediate, 0x40, 0x7E, q.finalAction, q.finalState);
    }
};

constexpr Tables build()
{
    Tables t;
    const int A = VTPARSE_ANYWHERE;

    // Anywhere: CAN, SUB and the C1 controls.
    t.set(A, 0x18, 0x18, VTPARSE_ACTION_EXECUTE, VTPARSE_GROUND);
    t.set(A, 0x1A, 0x1A, VTPARSE_ACTION_EXECUTE, VTPARSE_GROUND);
    t.set(A, 0x80, 0x8F, VTPARSE_ACTION_EXECUTE, VTPARSE_GROUND);
    t.set(A, 0x91, 0x97, VTPARSE_ACTION_EXECUTE, VTPARSE_GROUND);
    t.set(A, 0x99, 0x9A, VTPARSE_ACTION_EXECUTE, VTPARSE_GROUND);
    t.set(A, 0x9C, 0x9C, VTPARSE_ACTION_EXECUTE, VTPARSE_GROUND);
    t.set(A, 0x1B, 0x1B, VTPARSE_ACTION_NONE, VTPARSE_ESCAPE);
    t.set(A, 0x98, 0x98, VTPARSE_ACTION_NONE, VTPARSE_SOS_PM_APC_STRING);
    t.set(A, 0x9E, 0x9F, VTPARSE_ACTION_NONE, VTPARSE_SOS_PM_APC_STRING);
    t.set(A, 0x90, 0x90, VTPARSE_ACTION_NONE, VTPARSE_DCS_ENTRY);
    t.set(A, 0x9D, 0x9D, VTPARSE_ACTION_NONE, VTPARSE_OSC_STRING);
    t.set(A, 0x9B, 0x9B, VTPARSE_ACTION_NONE, VTPARSE_CSI_ENTRY);

    // Ground.
    t.c0(VTPARSE_GROUND, VTPARSE_ACTION_EXECUTE);
    t.set(VTPARSE_GROUND, 0x20, 0x7F, VTPARSE_ACTION_PRINT);
    t.set(VTPARSE_GROUND, 0xA0, 0xFF, VTPARSE_ACTION_PRINT);

    // Escape.
    int s = VTPARSE_ESCAPE;
    t.c0(s, VTPARSE_ACTION_EXECUTE);
    t.set(s, 0x7F, 0x7F, VTPARSE_ACTION_IGNORE);
    t.set(s, 0x20, 0x2F, VTPARSE_ACTION_COLLECT, VTPARSE_ESCAPE_INTERMEDIATE);
    t.set(s, 0x30, 0x4F, VTPARSE_ACTION_ESC_DISPATCH, VTPARSE_GROUND);
    t.set(s, 0x51, 0x57, VTPARSE_ACTION_ESC_DISPATCH, VTPARSE_GROUND);
    t.set(s, 0x59, 0x5A, VTPARSE_ACTION_ESC_DISPATCH, VTPARSE_GROUND);
    t.set(s, 0x5C, 0x5C, VTPARSE_ACTION_ESC_DISPATCH, VTPARSE_GROUND);
    t.set(s, 0x60, 0x7E, VTPARSE_ACTION_ESC_DISPATCH, VTPARSE_GROUND);
    t.set(s, 0x5B, 0x5B, VTPARSE_ACTION_NONE, VTPARSE_CSI_ENTRY);
    t.set(s, 0x5D, 0x5D, VTPARSE_ACTION_NONE, VTPARSE_OSC_STRING);
    t.set(s, 0x50, 0x50, VTPARSE_ACTION_NONE, VTPARSE_DCS_ENTRY);
    t.set(s, 0x58, 0x58, VTPARSE_ACTION_NONE, VTPARSE_SOS_PM_APC_STRING);
    t.set(s, 0x5E, 0x5F, VTPARSE_ACTION_NONE, VTPARSE_SOS_PM_APC_STRING);

    // Escape intermediate.
    s = VTPARSE_ESCAPE_INTERMEDIATE;
    t.c0(s, VTPARSE_ACTION_EXECUTE);
    t.set(s, 0x20, 0x2F, VTPARSE_ACTION_COLLECT);
    t.set(s, 0x7F, 0x7F, VTPARSE_ACTION_IGNORE);
    t.set(s, 0x30, 0x7E, VTPARSE_ACTION_ESC_DISPATCH, VTPARSE_GROUND);

    // CSI entry, parameters and intermediates.
    t.sequence({ VTPARSE_CSI_ENTRY, VTPARSE_CSI_PARAM, VTPARSE_CSI_INTERMEDIATE, VTPARSE_CSI_IGNORE,
                 VTPARSE_ACTION_EXECUTE, VTPARSE_ACTION_CSI_DISPATCH, VTPARSE_GROUND });

    // CSI ignore.
    s = VTPARSE_CSI_IGNORE;
    t.c0(s, VTPARSE_ACTION_EXECUTE);
    t.set(s, 0x20, 0x3F, VTPARSE_ACTION_IGNORE);
    t.set(s, 0x7F, 0x7F, VTPARSE_ACTION_IGNORE);
    t.set(s, 0x40, 0x7E, VTPARSE_ACTION_NONE, VTPARSE_GROUND);

    // DCS entry, parameters and intermediates.
    t.sequence({ VTPARSE_DCS_ENTRY, VTPARSE_DCS_PARAM, VTPARSE_DCS_INTERMEDIATE, VTPARSE_DCS_IGNORE,
                 VTPARSE_ACTION_IGNORE, VTPARSE_ACTION_NONE, VTPARSE_DCS_PASSTHROUGH });

    // DCS passthrough.
    s = VTPARSE_DCS_PASSTHROUGH;
    t.c0(s, VTPARSE_ACTION_PUT);
    t.set(s, 0x20, 0x7E, VTPARSE_ACTION_PUT);
    t.set(s, 0x7F, 0x7F, VTPARSE_ACTION_IGNORE);

    // DCS ignore.
    s = VTPARSE_DCS_IGNORE;
    t.c0(s, VTPARSE_ACTION_IGNORE);
    t.set(s, 0x20, 0x7F, VTPARSE_ACTION_IGNORE);

    // OSC string.
    s = VTPARSE_OSC_STRING;
    t.c0(s, VTPARSE_ACTION_IGNORE);
    t.set(s, 0x20, 0x7F, VTPARSE_ACTION_OSC_PUT);

    // SOS, PM and APC strings.
    s = VTPARSE_SOS_PM_APC_STRING;
    t.c0(s, VTPARSE_ACTION_IGNORE);
    t.set(s, 0x20, 0x7F, VTPARSE_ACTION_IGNORE);

    t.entry[VTPARSE_CSI_ENTRY] = VTPARSE_ACTION_CLEAR;
    t.entry[VTPARSE_DCS_ENTRY] = VTPARSE_ACTION_CLEAR;
    t.entry[VTPARSE_ESCAPE] = VTPARSE_ACTION_CLEAR;
    t.entry[VTPARSE_DCS_PASSTHROUGH] = VTPARSE_ACTION_HOOK;
    t.exit[VTPARSE_DCS_PASSTHROUGH] = VTPARSE_ACTION_UNHOOK;
    t.entry[VTPARSE_OSC_STRING] = VTPARSE_ACTION_OSC_START;
    t.exit[VTPARSE_OSC_STRING] = VTPARSE_ACTION_OSC_END;
    return t;
}

constexpr Tables tables = build();

} // namespace

const unsigned char (&STATE_TABLE)[VTPARSE_STATES][256] = tables.state;
const unsigned char (&ENTRY_ACTIONS)[VTPARSE_STATES] = tables.entry;
const unsigned char (&EXIT_ACTIONS)[VTPARSE_STATES] = tables.exit;
