#ifndef SINGLE_INSTANCE_GUARD_H
#define SINGLE_INSTANCE_GUARD_H

#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

// Decides whether this process is the one instance of a program for the
// user, and carries the messages of later starts to it.
//
// The socket and its lock file lie in the user's runtime folder (or a
// private 0700 folder named with the user id in the temporary folder, or
// one in the home folder when another user took that name); the lock file
// decides who serves, so two starts at the same moment never both serve,
// and a lock left by a killed instance is taken over. A message is a 32-bit big-endian
// length and that many bytes of UTF-8; the serving side reads without
// blocking and drops a sender that sends more than MaxMessage bytes, bytes
// that are not UTF-8, or not the whole message within ReadTimeoutMs.
class SingleInstanceGuard : public QObject
{
    Q_OBJECT

public:
    enum { MaxMessage = 1 << 20, ReadTimeoutMs = 5000 };
    enum Frame { FrameIncomplete, FrameComplete, FrameBad };

    explicit SingleInstanceGuard(const QString &id, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // True when another process serves; otherwise this one serves from now
    // on. Decided once, on the first call.
    bool isRunning();
    // Sends to the serving instance and waits for its receipt, at most
    // `timeout` ms in all. A start that is still getting ready is tried
    // again within that time.
    bool sendMessage(const QString &message, int timeout);

    // A sender's whole input so far: complete with its message, waiting for
    // more, or to be dropped (too long, not UTF-8, bytes after the message).
    static Frame decodeFrame(const QByteArray &bytes, QString *message);
    static QByteArray encodeFrame(const QString &message);

    // Where the socket lives; empty when no private folder could be made.
    QString socketPath() const { return path; }
    // What went wrong: a folder refused for the socket, a socket that could
    // not listen, or the last failed send. Empty when all went well.
    QString errorString() const { return error; }

signals:
    void messageReceived(const QString &message);

private slots:
    void acceptConnection();

private:
    bool serve();
    void readFrom(QLocalSocket *socket);

    QString id;
    QString folder;
    QString path;
    QString error;
    std::unique_ptr<QLockFile> lock;
    QLocalServer *server = nullptr;
    int decided = -1; // -1 not yet, 0 serving, 1 another serves
};

#endif
