#ifndef KZRESET_RESET_OPTIONS_H
#define KZRESET_RESET_OPTIONS_H

#include "reset.h"

#include <QString>

// kzreset's command line as a value, before anything is done with it.
struct ResetOptions
{
    // The first bare word when it ends in ".kzn" and --mac is absent: the
    // state file to work through; null: the current folder's.
    QString stateFile;

    // A valid --random=<min>-<max>: repeat with pauses of min..max seconds.
    bool random = false;
    int randomMin = 0;
    int randomMax = 0;

    bool force = false;
    int verbosity = 1; // -v adds one, -q sets 0, in their order
    bool help = false; // --help or -?

    // The one entry that the target options name, defaults filled in; mode
    // None when there is none: the entries of the state file are reset.
    ResetSpec target;

    // Why the command line cannot run: the usage text is due (help, an
    // unknown option, a missing argument, a bad --random, targets that do
    // not go together), or else `error` says why (a file name that Qt would
    // change, so that another file would be opened).
    bool usage = false;
    QString error;
};

// Parses kzreset's arguments (argv[0] names the program; argv is left as it
// is). It does nothing else but what the system's option parser does on its
// own: an unknown option or a missing argument is named on standard error.
ResetOptions parseResetOptions(int argc, char *const argv[]);

#endif
