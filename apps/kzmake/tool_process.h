#ifndef KZMAKE_TOOL_PROCESS_H
#define KZMAKE_TOOL_PROCESS_H

#include <QString>
#include <QStringList>

// One run of a build tool, started as QProcess starts a program with its
// output channels forwarded: the tool gets a pipe for its input, closed
// before it reads (it sees the end of its input), this program's output and
// error channels, environment and signal mask; SIGPIPE has its default
// action, other ignored signals stay ignored, and this program's signal
// handlers do not reach it. It is started without a copy of this program's
// memory, so that a start costs little.
class ToolProcess
{
public:
    ToolProcess() = default;
    ToolProcess(const ToolProcess &) = delete;
    ToolProcess &operator=(const ToolProcess &) = delete;
    // Waits for a tool that is still running.
    ~ToolProcess();

    // Starts `program` (a name without '/' is looked for in PATH) with
    // `args` in `workingDirectory` (the current folder when empty). False
    // when it could not be run.
    bool start(const QString &program, const QStringList &args, const QString &workingDirectory);
    qint64 processId() const { return m_pid; }
    // Closes the tool's input.
    void closeInput();
    // Waits for the tool's end; false when it cannot be waited for.
    bool waitForFinished();
    // After the end: whether a signal ended the tool, and its exit status.
    bool crashed() const { return m_crashed; }
    int exitCode() const { return m_exitCode; }

private:
    qint64 m_pid = 0;
    int m_input = -1;
    bool m_crashed = false;
    int m_exitCode = 0;
};

#endif
