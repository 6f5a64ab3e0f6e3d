#ifndef SDK_STUBTOOL_H
#define SDK_STUBTOOL_H

#include <QProcess>
#include <QString>
#include <QStringList>

// Shared by the stand-in SDK tools.
namespace StubTool {

// The largest input of each kind that a tool reads; a larger one (or a
// device such as /dev/zero) stops the tool with a message naming the file.
const qint64 MaxResponseFileSize = 64ll << 20;   // argument files
const qint64 MaxSourceSize = 64ll << 20;         // Lua sources and their compiled chunks
const qint64 MaxTranslationSize = 64ll << 20;    // ".ts" files
const qint64 MaxKeySize = 64ll << 10;            // key files (-C)
const qint64 MaxKernelSize = 64ll << 20;         // kernels
const qint64 MaxImageSize = 256ll << 20;         // images merged or linked, and each file packed into one

// The arguments of the tool: the command line, or, when it is the single
// argument "@" and a path, the lines of that file (one argument per line).
// False, with the reason written to standard error, when the file is
// unreadable or an argument is a name that Qt would change (bytes that are
// no text in the locale's encoding, a NUL byte): it would name another file.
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

// Runs `program` in `process` (its channels set by the caller) to its end;
// a SIGTERM this tool gets meanwhile is passed on to it. False, with the
// reason written to standard error, when it does not start.
bool runChild(const char *tool, QProcess *process, const QString &program, const QStringList &args);

} // namespace StubTool

#endif
