#ifndef SDK_STUBTOOL_H
#define SDK_STUBTOOL_H

#include <QString>
#include <QStringList>

// Shared by the stand-in SDK tools.
namespace StubTool {

// The arguments of the tool: the command line, or, when it is the single
// argument "@" and a path, the lines of that file (one argument per line).
// False, with the reason written to standard error, when the file is
// unreadable.
bool arguments(const char *tool, int argc, char **argv, QStringList *args);

// Writes "<tool>: usage: <synopsis>" to standard error and returns 1.
int usage(const char *tool, const char *synopsis);

// Writes `data` to `path` completely or not at all; false, with the reason
// written to standard error, when that fails.
bool writeFile(const char *tool, const QString &path, const QByteArray &data);

// Writes "<tool>: <text>" to standard error.
void message(const char *tool, const QString &text);

// Writes "<tool>: <text>" to standard error and returns 1.
int fail(const char *tool, const QString &text);

} // namespace StubTool

#endif
