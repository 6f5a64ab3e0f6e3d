#ifndef VZ_TRISTATE_H
#define VZ_TRISTATE_H

// A three-valued setting, stored and compared as an int: -1 not set,
// 0 false, 1 true; any value above 0 counts as true.
typedef int Tristate;

enum : int {
    TristateNotSet = -1,
    TristateFalse = 0,
    TristateTrue = 1
};

// Effective value of a flag that is on unless it is explicitly false.
inline bool tristateOnUnlessFalse(Tristate value) { return value != 0; }

// Effective value of a flag that is on only when it is explicitly true.
inline bool tristateOnlyWhenTrue(Tristate value) { return value > 0; }

inline bool tristateIsSet(Tristate value) { return value >= 0; }

#endif
