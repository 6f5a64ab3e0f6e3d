#ifndef KZMAKE_TOOL_PROCESS_H
#define KZMAKE_TOOL_PROCESS_H

#include <QString>
#include <QStringList>

// One run of a build tool. The tool gets a pipe for its input, which is
// closed before it reads (it sees the end of its input), and this program's
// output and error channels; its SIGPIPE is reset to the default action,
// its environment is this program's. It is started without copying this
// program's memory, so that starting it costs little.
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
