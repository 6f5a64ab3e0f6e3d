#ifndef VZ_TEST_FORKED_CHILD_H
#define VZ_TEST_FORKED_CHILD_H

// Runs a piece of the test in a forked copy of the test process, which may
// change its own limits (RLIMIT_FSIZE), rights or capabilities without
// touching the test itself. The child's text and exit code come back; every
// wait is bounded, and a child that does not end in time is killed.

#include <QByteArray>
#include <QElapsedTimer>

#include <functional>

#include <csignal>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace TestChild {

// Leaves the superuser's power to pass over a file's permissions, so that a
// file's own protection counts as it does for everyone else. Meant for a
// forked child: the test itself keeps its rights.
inline void dropFileOverride()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return;
    const quint32 drop = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
    data[0].effective &= ~drop;
    data[0].permitted &= ~drop;
    data[0].inheritable &= ~drop;
    ::syscall(SYS_capset, &header, data);
}

class Forked
{
public:
    Forked() = default;
    Forked(const Forked &) = delete;
    Forked &operator=(const Forked &) = delete;
    ~Forked() { finish(0); }

    // Starts `body` in the child; it returns the exit code and may fill the text.
    bool start(const std::function<int(QByteArray *text)> &body)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        pid = ::fork();
        if (pid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return false;
        }
        if (pid == 0) {
            ::close(fds[0]);
            QByteArray text;
            const int code = body(&text);
            for (qsizetype done = 0; done < text.size();) {
                const ssize_t n = ::write(fds[1], text.constData() + done, size_t(text.size() - done));
                if (n <= 0)
                    break;
                done += n;
            }
            ::_exit(code);
        }
        ::close(fds[1]);
        readEnd = fds[0];
        return true;
    }

    // Waits for the child; -1 when it did not end in time (it is killed),
    // -2 when it died of a signal.
    int finish(int timeoutMs = 30000)
    {
        if (pid <= 0)
            return exitCode;
        QElapsedTimer clock;
        clock.start();
        char buffer[4096];
        for (;;) {
            pollfd p{readEnd, POLLIN, 0};
            const int left = int(qMax<qint64>(0, timeoutMs - clock.elapsed()));
            if (::poll(&p, 1, left) <= 0)
                break;
            const ssize_t n = ::read(readEnd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            output.append(buffer, int(n));
        }
        ::close(readEnd);
        int status = 0;
        pid_t done = 0;
        while ((done = ::waitpid(pid, &status, WNOHANG)) == 0 && clock.elapsed() < timeoutMs)
            ::usleep(10000);
        if (done != pid) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            exitCode = -1;
        } else {
            exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        }
        pid = 0;
        return exitCode;
    }

    QByteArray text() const { return output; }

private:
    pid_t pid = 0;
    int readEnd = -1;
    int exitCode = -1;
    QByteArray output;
};

// Runs `body` in a child and waits for it.
inline int runForked(const std::function<int(QByteArray *text)> &body, QByteArray *text = nullptr,
                     int timeoutMs = 30000)
{
    Forked child;
    if (!child.start(body))
        return -1;
    const int code = child.finish(timeoutMs);
    if (text)
        *text = child.text();
    return code;
}

} // namespace TestChild

#endif
