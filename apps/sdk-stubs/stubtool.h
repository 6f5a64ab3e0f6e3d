#ifndef SDK_STUBTOOL_H
#define SDK_STUBTOOL_H

#include <QString>
#include <QStringList>

// Shared by the stand-in SDK tools.
namespace StubTool {

// The arguments of the tool: the command line, or, when it is the single
// argument "@" and a path, the lines of that file (one argument per line).
bool arguments(int argc, char **argv, QStringList *args, QString *error);

// Writes "<tool>: <text>" to standard error.
void message(const char *tool, const QString &text);

// Writes "<tool>: <text>" to standard error and returns 1.
int fail(const char *tool, const QString &text);

} // namespace StubTool

#endif
