#ifndef VZ_WIRE_RECORDER_H
#define VZ_WIRE_RECORDER_H

// A plain TCP peer in python3 that records every byte it is sent, as they
// came off the wire. It takes one connection on a loopback port of its own
// choosing and either keeps listening until the other side closes, hangs up
// after the first complete TLS record (a client hello it never answers), or
// relays to a real server and records both directions.

#include "peer-process.h"
#include "test_tmp.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

class WireRecorder
{
public:
    enum Mode { Record, HangUpAfterHello, Relay };

    static QString python()
    {
        // Debian's own first: a user's interpreter may be elsewhere on the path.
        if (QFile::exists(QStringLiteral("/usr/bin/python3")))
            return QStringLiteral("/usr/bin/python3");
        return QStandardPaths::findExecutable(QStringLiteral("python3"));
    }
    static bool available() { return !python().isEmpty(); }

    WireRecorder() : dir(TestTmp::folderTemplate("wire")) {}

    // Starts it; the port it listens on, 0 when it did not come up.
    quint16 start(Mode mode, quint16 upstreamPort = 0)
    {
        if (!dir.isValid())
            return 0;
        static const char *const names[] = { "record", "hangup", "relay" };
        peer.reset(new PeerProcess(python(), { QStringLiteral("-c"), QString::fromLatin1(script()),
                                               QString::fromLatin1(names[mode]), dir.filePath("wire"),
                                               QString::number(upstreamPort) }));
        return peer->waitForPort("PORT ");
    }
    // Waits (bounded) until it has ended: the connection is over and every
    // byte is on file.
    bool waitForEnd(int timeoutMs = 15000)
    {
        QElapsedTimer clock;
        clock.start();
        while (peer && peer->running() && clock.elapsed() < timeoutMs)
            QTest::qWait(10);
        return peer && !peer->running();
    }
    // What the connecting side sent, and what the relayed server answered.
    QByteArray fromClient() const { return read("wire.in"); }
    QByteArray fromServer() const { return read("wire.out"); }
    QByteArray output() const { return peer ? peer->collected() : QByteArray(); }

private:
    QByteArray read(const QString &name) const
    {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static const char *script()
    {
        return R"(
import select, socket, sys, time
mode, prefix, upstream = sys.argv[1], sys.argv[2], int(sys.argv[3])
deadline = time.monotonic() + 60
def left():
    return max(0.0, deadline - time.monotonic())
def whole_tls_record(seen):
    at = seen.find(b'\x16\x03')
    return at >= 0 and len(seen) >= at + 5 and len(seen) >= at + 5 + int.from_bytes(seen[at + 3:at + 5], 'big')
listener = socket.socket()
listener.bind(('127.0.0.1', 0))
listener.listen(1)
print('PORT', listener.getsockname()[1], flush=True)
if not select.select([listener], [], [], left())[0]:
    sys.exit(2)
peer, _ = listener.accept()
listener.close()
files = {peer: open(prefix + '.in', 'wb')}
other = {}
if mode == 'relay':
    up = socket.create_connection(('127.0.0.1', upstream), timeout=left())
    files[up] = open(prefix + '.out', 'wb')
    other = {peer: up, up: peer}
seen = b''
over = False
while not over and left() > 0:
    for s in select.select(list(files), [], [], left())[0]:
        try:
            data = s.recv(65536)
        except OSError:
            data = b''
        if not data:
            over = True
            break
        files[s].write(data)
        files[s].flush()
        if s in other:
            other[s].sendall(data)
        seen += data if s is peer else b''
        if mode == 'hangup' and whole_tls_record(seen):
            over = True
for s, f in files.items():
    f.close()
    s.close()
print('DONE', flush=True)
)";
    }

    QTemporaryDir dir;
    std::unique_ptr<PeerProcess> peer;
};

#endif
