#ifndef VZ_INTERRUPTION_H
#define VZ_INTERRUPTION_H

#include <QtGlobal>

// Ctrl-C (SIGINT) and SIGTERM for a program that runs child processes one
// at a time and must not leave half-made files behind. The first signal is
// noted (SIGTERM is also passed on to the running child; Ctrl-C reaches it
// from the terminal), so that the program ends its step the way it ends a
// failed one, removing what the step was making, and then ends as
// interrupted. A second signal ends the program at once.
namespace Interruption {

// Installs the handlers.
void catchSignals();
// The signal that arrived, or 0.
int pending();
// The child that gets the signal (0: none), for the time it runs.
void setChild(qint64 pid);
// Ends the program with the signal's default action.
[[noreturn]] void endProgram();

} // namespace Interruption

#endif
