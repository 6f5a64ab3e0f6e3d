#include "single_instance_guard.h"

#include "personal-name.h"
#include "sleep.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTextCodec>
#include <QTimer>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char Receipt = '\x06';

// The longest socket path the system takes: sun_path less its closing zero.
const int MaxSocketPath = int(sizeof(sockaddr_un::sun_path)) - 1;

QString socketIn(const QString &folder, const QString &id)
{
    return folder + QLatin1Char('/') + id + QStringLiteral("-%1.socket").arg(::getuid());
}

bool fits(const QString &folder, const QString &id)
{
    return QFile::encodeName(socketIn(folder, id)).size() <= MaxSocketPath;
}

// The folder, made when missing, when it is ours, a real folder and closed
// to others; else false with the reason.
bool ownPrivateFolder(const QString &folder, QString *why)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
        *why = QStringLiteral("cannot make %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 077) != 0) {
        *why = QStringLiteral("%1 is not a private folder").arg(folder);
        return false;
    }
    return true;
}

// Where the socket of `id` lives: the user's runtime folder when it is ours,
// closed to others and short enough for a socket path; else a folder of our
// own named with the user id in the temporary folder; else, when another
// user holds that name, one in the home folder named after this machine.
// Why a folder was refused goes to `error` (a runtime folder that cannot
// serve is passed over without a word, as the temporary folder serves).
QString privateFolder(const QString &id, QString *error)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (!runtime.isEmpty() && ::stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode)
        && st.st_uid == ::getuid() && (st.st_mode & 077) == 0 && fits(QFile::decodeName(runtime), id))
        return QFile::decodeName(runtime);

    QStringList refused;
    const QStringList candidates{
        QDir::tempPath() + QStringLiteral("/kzmgr-%1").arg(::getuid()),
        QDir::homePath() + QStringLiteral("/.kzmgr-") + Tools::fileHostName(),
    };
    for (const QString &folder : candidates) {
        QString why;
        if (!fits(folder, id)) {
            refused << QStringLiteral("%1 is too long a folder for a socket").arg(folder);
        } else if (!ownPrivateFolder(folder, &why)) {
            refused << why;
        } else {
            if (!refused.isEmpty())
                *error = refused.join(QStringLiteral("; ")) + QStringLiteral("; using %1").arg(folder);
            return folder;
        }
    }
    *error = refused.join(QStringLiteral("; "));
    return QString();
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
    folder = privateFolder(id, &error);
    if (!folder.isEmpty())
        path = socketIn(folder, id);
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
        error = QStringLiteral("cannot listen at %1: %2").arg(path, server->errorString());
    return true;
}

bool SingleInstanceGuard::sendMessage(const QString &message, int timeout)
{
    if (path.isEmpty())
        return false;
    const QByteArray frame = encodeFrame(message);

    QDeadlineTimer deadline(timeout);
    QString why;
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path);
        if (!socket.waitForConnected(int(qMax<qint64>(1, deadline.remainingTime())))) {
            // The serving start may not listen yet.
            why = socket.errorString();
            Tools::sleepFor(50);
            continue;
        }
        socket.write(frame);
        while (socket.bytesToWrite() > 0 && !deadline.hasExpired())
            socket.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime())));
        while (socket.bytesAvailable() == 0 && socket.state() == QLocalSocket::ConnectedState
               && !deadline.hasExpired())
            socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        if (socket.read(1) == QByteArray(1, Receipt))
            return true;
        error = QStringLiteral("no receipt from %1 within %2 ms").arg(path).arg(timeout);
        return false;
    }
    error = QStringLiteral("no answer at %1 within %2 ms").arg(path).arg(timeout);
    if (!why.isEmpty())
        error += QStringLiteral(" (%1)").arg(why);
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
