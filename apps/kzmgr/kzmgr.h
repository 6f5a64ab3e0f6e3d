#ifndef KZMGR_H
#define KZMGR_H

#include <QStringList>

namespace Kzmgr {

// The id under which one kzmgr serves per user.
extern const char InstanceId[];

// kzmgr's whole run: forwards the command line to a running instance, or
// serves with the firmware server and the main window until the window
// closes. The exit code.
int run(int &argc, char **argv);

// The application's name, version (the build's), organisation and domain,
// which also choose the settings store.
void setIdentity();

// The command line as a second start hands it over: the program path
// first, then each argument, a relative file name made absolute.
QStringList forwardedArguments(const QStringList &args);

} // namespace Kzmgr

#endif
