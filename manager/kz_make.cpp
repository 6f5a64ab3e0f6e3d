/*
 * Runs kzmake as a child process for one project file. startBuild launches it in the project's
 * folder with arguments chosen by the operation, and buildReadyRead relays each complete output
 * line as a message. The finished or error handler records why a run failed, releases the process
 * and emits done. The process pointer is the shared state: it is non-null while a run is going on,
 * and both end handlers return at once when it is null.
 */
#include "kz_make.h"

#include "program_folder.h"

#include <QFileInfo>

namespace {

// kzmake's arguments for an operation on a project file name.
QStringList arguments(const QString &fileName, int operation)
{
    QStringList args;
    switch (operation) {
    case Project::RebuildAll:
        args << QStringLiteral("--all");
        break;
    case Project::ClearObsolete:
        args << QStringLiteral("--clearobsolete");
        break;
    case Project::CleanFirmwareFolder:
        args << QStringLiteral("--cleanfirmwarefolder") << QStringLiteral("--verbose");
        break;
    // Build and any other value add no option: Build on "a.kzp" gives just "--", "a.kzp", while
    // RebuildAll gives "--all", "--", "a.kzp".
    default:
        break;
    }
    // "--" keeps a file name that begins with a dash from being an option.
    args << QStringLiteral("--") << fileName;
    return args;
}

// One output line as it is relayed: trimmed, Latin-1 up to a NUL byte.
QString lineText(const QByteArray &line)
{
    const QByteArray trimmed = line.trimmed();
    // Text from a NUL byte onward is dropped; with no NUL the whole trimmed line is kept.
    const int nul = trimmed.indexOf('\0');
    return QString::fromLatin1(trimmed.constData(), nul < 0 ? trimmed.size() : nul);
}

} // namespace

KzMake::KzMake(QObject *parent)
    : QObject(parent)
{
}

void KzMake::startBuild(const QString &projectFile, Project::Operation operation)
{
    // A start while a run is going on is dropped, not queued.
    if (process)
        return;
    error.clear();

    process = new QProcess(this);
    // Merged channels put stderr into the same stream, so readLine sees both.
    process->setProcessChannelMode(QProcess::MergedChannels);
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
            this, &KzMake::buildFinished);
    connect(process, &QProcess::readyRead, this, &KzMake::buildReadyRead);
    connect(process, &QProcess::errorOccurred, this, &KzMake::buildError);

    const QFileInfo file(projectFile);
    // The process runs in the project file's folder and gets only the bare file name.
    process->setWorkingDirectory(file.path());
    process->start(Kzm::programFolder() + QStringLiteral("/kzmake"),
                   arguments(file.fileName(), operation), QIODevice::ReadWrite);
}

void KzMake::buildReadyRead()
{
    // A fragment without its line feed waits for the rest of the line.
    while (process && process->canReadLine())
        emit message(lineText(process->readLine()));
}

void KzMake::releaseProcess()
{
    process->disconnect(this);
    process->deleteLater();
    process = nullptr;
}

void KzMake::buildFinished(int code, QProcess::ExitStatus status)
{
    if (!process)
        return;
    // Relays the lines still buffered before the process is released.
    buildReadyRead();
    const bool success = status == QProcess::NormalExit && code == 0;
    // A normal exit reports its code, so exit 2 gives "Make process returned 2."; a crash exit
    // reports -1.
    if (!success && error.isEmpty())
        error = QStringLiteral("Make process returned %1.").arg(status == QProcess::NormalExit ? code : -1);
    releaseProcess();
    emit done(success);
}

void KzMake::buildError(QProcess::ProcessError err)
{
    if (!process)
        return;
    buildReadyRead();
    // Released before the text is chosen, so later signals of this process find no process and
    // change nothing.
    releaseProcess();
    switch (err) {
    case QProcess::FailedToStart:
        error = QStringLiteral("Make process failed to start.");
        break;
    case QProcess::Crashed:
        error = QStringLiteral("Make process terminated unexpectedly.");
        break;
    default:
        error = QStringLiteral("Make process did something funny.");
        break;
    }
    emit done(false);
}
