#include "single_instance_guard.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTextCodec>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char Receipt = '\x06';

// The user's runtime folder when it is ours and closed to others, else a
// folder of our own named with the user id.
QString privateFolder(QString *error)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
        return QFile::decodeName(runtime);

    const QString folder = QDir::tempPath() + QStringLiteral("/kzmgr-%1").arg(::getuid());
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *error = QStringLiteral("cannot make %1").arg(folder);
        return QString();
    }
    // An existing folder must be ours, a real folder, and closed to others.
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 077) != 0) {
        *error = QStringLiteral("%1 is not a private folder").arg(folder);
        return QString();
    }
    return folder;
}

// The text of the bytes exactly, a leading byte order mark and NUL
// characters included; false for bytes that are not UTF-8.
bool decodeUtf8(const QByteArray &bytes, QString *text)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    const QString decoded = QTextCodec::codecForMib(106)->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        return false;
    *text = decoded;
    return true;
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &appId, QObject *parent)
    : QObject(parent)
    , id(appId)
{
    folder = privateFolder(&error);
    if (!folder.isEmpty())
        path = folder + QLatin1Char('/') + id + QStringLiteral("-%1.socket").arg(::getuid());
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (server)
        server->close();
}

bool SingleInstanceGuard::isRunning()
{
    if (decided < 0)
        decided = serve() ? 0 : 1;
    return decided == 1;
}

bool SingleInstanceGuard::serve()
{
    if (path.isEmpty())
        return true; // nowhere to meet: every start serves alone
    lock.reset(new QLockFile(path + QStringLiteral(".lock")));
    // A lock whose process is gone is taken over; a live one is never stale.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    QLocalServer::removeServer(path);
    server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &SingleInstanceGuard::acceptConnection);
    if (!server->listen(path))
        error = server->errorString();
    return true;
}

bool SingleInstanceGuard::sendMessage(const QString &message, int timeout)
{
    if (path.isEmpty())
        return false;
    const QByteArray frame = encodeFrame(message);

    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // The serving start may not listen yet.
            QThread::msleep(50);
            continue;
        }
        socket.write(frame);
        while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
            socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
        while (socket.bytesAvailable() == 0 && socket.state() == QLocalSocket::ConnectedState
               && !deadline.hasExpired())
            socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        return socket.read(1) == QByteArray(1, Receipt);
    }
    return false;
}

void SingleInstanceGuard::acceptConnection()
{
    while (QLocalSocket *socket = server->nextPendingConnection()) {
        socket->setParent(this);
        socket->setReadBufferSize(0);
        // A sender that does not finish in time is dropped.
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
        timer->start(ReadTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        readFrom(socket);
    }
}

SingleInstanceGuard::Frame SingleInstanceGuard::decodeFrame(const QByteArray &bytes, QString *message)
{
    if (bytes.size() < 4)
        return FrameIncomplete;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData());
    if (length > MaxMessage)
        return FrameBad;
    const qint64 whole = 4 + qint64(length);
    if (bytes.size() < whole)
        return FrameIncomplete;
    if (bytes.size() > whole || !decodeUtf8(bytes.mid(4), message))
        return FrameBad;
    return FrameComplete;
}

QByteArray SingleInstanceGuard::encodeFrame(const QString &message)
{
    const QByteArray text = message.toUtf8();
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(text.size()), frame.data());
    return frame + text;
}

void SingleInstanceGuard::readFrom(QLocalSocket *socket)
{
    if (socket->state() != QLocalSocket::ConnectedState || socket->property("done").toBool())
        return;
    // Never more than one frame's worth: anything beyond is refused anyway.
    const QByteArray bytes = socket->peek(qMin<qint64>(socket->bytesAvailable(), 4 + qint64(MaxMessage) + 1));
    QString message;
    switch (decodeFrame(bytes, &message)) {
    case FrameIncomplete:
        return;
    case FrameBad:
        socket->abort();
        return;
    case FrameComplete:
        break;
    }
    socket->setProperty("done", true);
    socket->write(&Receipt, 1);
    socket->flush();
    socket->disconnectFromServer();
    emit messageReceived(message);
}
