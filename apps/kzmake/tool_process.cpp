#include "tool_process.h"

#include <QFile>
#include <QStandardPaths>
#include <QVector>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// What the child needs between its start and the new program, prepared
// before: it shares this program's memory and may allocate nothing.
struct ChildSetup
{
    const char *path;
    char *const *argv;
    const char *folder; // nullptr: stay
    int input;
    const sigset_t *mask;
    volatile int error;
};

// The child's side: the signals this program handles go back to their
// default action, SIGPIPE too (ignored ones stay ignored), the signal mask
// is the one this program had, the pipe becomes the input. On failure the
// reason is left in `setup->error`.
[[noreturn]] void execChild(ChildSetup *setup)
{
    struct sigaction action = {};
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction old;
        // The C library refuses its own signals here: they are left as they are.
        if (::sigaction(signal, nullptr, &old) != 0)
            continue;
        if (signal == SIGPIPE || (old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN)) {
            action.sa_handler = SIG_DFL;
            ::sigaction(signal, &action, nullptr);
        }
    }
    ::sigprocmask(SIG_SETMASK, setup->mask, nullptr);
    const bool ready = (setup->input == STDIN_FILENO ? ::fcntl(STDIN_FILENO, F_SETFD, 0) == 0
                                                     : ::dup2(setup->input, STDIN_FILENO) == STDIN_FILENO)
        && (!setup->folder || ::chdir(setup->folder) == 0);
    if (ready)
        ::execve(setup->path, setup->argv, environ);
    setup->error = errno ? errno : ENOEXEC;
    ::_exit(127);
}

} // namespace

ToolProcess::~ToolProcess()
{
    closeInput();
    if (m_pid > 0)
        waitForFinished();
}

bool ToolProcess::start(const QString &program, const QStringList &args, const QString &workingDirectory)
{
    // As QProcess finds a program: a bare name in PATH, else as given.
    QByteArray path;
    if (!program.contains(QLatin1Char('/')))
        path = QFile::encodeName(QStandardPaths::findExecutable(program));
    if (path.isEmpty())
        path = QFile::encodeName(program);

    QVector<QByteArray> encoded;
    encoded.reserve(args.size());
    for (const QString &arg : args)
        encoded.append(QFile::encodeName(arg));
    QVector<char *> argv;
    argv.reserve(encoded.size() + 2);
    argv.append(path.data());
    for (QByteArray &arg : encoded)
        argv.append(arg.data());
    argv.append(nullptr);
    const QByteArray folder = QFile::encodeName(workingDirectory);

    int input[2];
    if (::pipe2(input, O_CLOEXEC) != 0)
        return false;
    // No handler of this program may run in the child while it shares the
    // memory; a signal that comes meanwhile waits for the end of the start.
    sigset_t all, mask;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &mask);
    ChildSetup setup{path.constData(), argv.data(), folder.isEmpty() ? nullptr : folder.constData(), input[0],
                     &mask, 0};
    // The child runs on until it has become the tool, and this program waits.
    const pid_t pid = ::vfork();
    if (pid == 0)
        execChild(&setup);
    ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);
    ::close(input[0]);
    if (pid < 0 || setup.error != 0) {
        ::close(input[1]);
        if (pid > 0) {
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        return false;
    }
    m_pid = pid;
    m_input = input[1];
    m_crashed = false;
    m_exitCode = 0;
    return true;
}

void ToolProcess::closeInput()
{
    if (m_input >= 0)
        ::close(m_input);
    m_input = -1;
}

bool ToolProcess::waitForFinished()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    pid_t done;
    do {
        done = ::waitpid(pid_t(m_pid), &status, 0);
    } while (done < 0 && errno == EINTR);
    m_pid = 0;
    if (done < 0)
        return false;
    m_crashed = WIFSIGNALED(status);
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 0;
    return true;
}
