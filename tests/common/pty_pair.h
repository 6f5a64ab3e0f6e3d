#ifndef VZ_TEST_PTY_PAIR_H
#define VZ_TEST_PTY_PAIR_H

// A pseudo-terminal that stands in for a serial line: the code under test
// opens the slave by its name ("pts/N" below /dev); the test plays the far
// end on the master. Every wait is bounded.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

class PtyPair
{
public:
    PtyPair()
    {
        char path[128] = {};
        if (::openpty(&master, &slave, path, nullptr, nullptr) != 0) {
            master = slave = -1;
            return;
        }
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        slavePath = QString::fromLocal8Bit(path);
        name = slavePath.mid(5);   // without "/dev/"
    }
    ~PtyPair()
    {
        closeMaster();
        closeSlave();
    }
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return master >= 0 && slave >= 0; }

    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    void closeSlave()
    {
        if (slave >= 0)
            ::close(slave);
        slave = -1;
    }

    // The line settings as the far end sees them.
    struct termios termios() const
    {
        struct termios t = {};
        ::tcgetattr(slave, &t);
        return t;
    }

    bool write(const QByteArray &bytes)
    {
        qint64 done = 0;
        QDeadlineTimer deadline(5000);
        while (done < bytes.size() && !deadline.hasExpired()) {
            ssize_t n = ::write(master, bytes.constData() + done, size_t(bytes.size() - done));
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            } else {
                struct pollfd p = { master, POLLOUT, 0 };
                ::poll(&p, 1, 20);
            }
        }
        return done == bytes.size();
    }

    // Reads until `count` bytes came or the time is up.
    QByteArray read(int count, int timeoutMs = 5000)
    {
        QByteArray got;
        QDeadlineTimer deadline(timeoutMs);
        char buffer[65536];
        while (got.size() < count && !deadline.hasExpired()) {
            struct pollfd p = { master, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, int(n));
            else if (n == 0 || (errno != EAGAIN && errno != EINTR))
                break;
        }
        return got;
    }

    // Reads whatever arrives within the time.
    QByteArray drain(int timeoutMs)
    {
        return read(1 << 30, timeoutMs);
    }

    int master = -1;
    int slave = -1;
    QString slavePath;   // /dev/pts/N
    QString name;        // pts/N
};

#endif
