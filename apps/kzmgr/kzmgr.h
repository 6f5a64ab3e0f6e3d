#ifndef KZMGR_H
#define KZMGR_H

namespace Kzmgr {

// The id under which one kzmgr serves per user.
extern const char InstanceId[];

// kzmgr's whole run: forwards the command line to a running instance, or
// serves with the firmware server and the main window until the window
// closes. The exit code.
int run(int &argc, char **argv);

} // namespace Kzmgr

#endif
