#ifndef VZ_PEER_PROCESS_H
#define VZ_PEER_PROCESS_H

// A real peer (openssl, python3) run as a child for the length of a test:
// its merged output is collected while the test's event loop runs, and it is
// killed when it goes.

#include "tls-fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

class PeerProcess
{
public:
    PeerProcess(const QString &program, const QStringList &args)
    {
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
    }
    ~PeerProcess()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        // Reaped through the event loop, never by a blocking wait.
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < 10000)
            QTest::qWait(10);
    }
    PeerProcess(const PeerProcess &) = delete;
    PeerProcess &operator=(const PeerProcess &) = delete;

    // Waits (running the event loop) until its output holds the text.
    bool waitFor(const QByteArray &text, int timeoutMs = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            if (collected().contains(text))
                return true;
            if (process.state() == QProcess::NotRunning)
                return collected().contains(text);
            QTest::qWait(10);
        }
        return false;
    }
    // The port that a line starting with `marker` names at its end
    // ("ACCEPT 127.0.0.1:40123", "PORT 40123"); 0 when none came in time.
    quint16 waitForPort(const QByteArray &marker, int timeoutMs = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            const QByteArray out = collected();
            const int at = out.indexOf(marker);
            const int end = at < 0 ? -1 : out.indexOf('\n', at);
            if (end > at) {
                const QByteArray line = out.mid(at, end - at).trimmed();
                const int cut = qMax(line.lastIndexOf(':'), line.lastIndexOf(' '));
                bool ok = false;
                const uint port = line.mid(cut + 1).toUInt(&ok);
                return ok && port > 0 && port < 65536 ? quint16(port) : 0;
            }
            if (process.state() == QProcess::NotRunning)
                return 0;
            QTest::qWait(10);
        }
        return 0;
    }
    QByteArray collected()
    {
        output += process.readAll();
        return output;
    }
    bool running() const { return process.state() != QProcess::NotRunning; }

    QProcess process;
    QByteArray output;
};

class OpensslPeer : public PeerProcess
{
public:
    explicit OpensslPeer(const QStringList &args) : PeerProcess(TlsFixture::openssl(), args) {}
};

#endif
