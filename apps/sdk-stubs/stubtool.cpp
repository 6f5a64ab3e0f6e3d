#include "stubtool.h"

#include "boundedread.h"
#include "interruption.h"
#include "namebytes.h"
#include "savefile.h"

#include <QFile>

#include <cstdio>

namespace StubTool {

namespace {

// An argument, of the command line or a response file, that names a file or
// may: one that Qt would change is refused, with the reason on standard error.
bool append(const char *tool, const QByteArray &bytes, QStringList *args)
{
    QString arg;
    QString error;
    if (!Tools::fileNameFromBytes(bytes, &arg, &error)) {
        message(tool, error);
        return false;
    }
    args->append(arg);
    return true;
}

} // namespace

bool arguments(const char *tool, int argc, char **argv, QStringList *args)
{
    args->clear();
    QString error;
    if (argc == 2 && argv[1][0] == '@') {
        QString response;
        if (!Tools::fileNameFromBytes(argv[1] + 1, &response, &error)) {
            message(tool, error);
            return false;
        }
        QByteArray data;
        if (!Tools::readBounded(response, MaxResponseFileSize, QStringLiteral("a response file"), &data, &error)) {
            message(tool, error);
            return false;
        }
        QList<QByteArray> lines = data.split('\n');
        // The last line feed ends the last argument; it starts no new one.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (const QByteArray &line : qAsConst(lines)) {
            if (!append(tool, line, args))
                return false;
        }
        return true;
    }
    if (!Tools::argumentsFromBytes(argc, argv, args, &error)) {
        message(tool, error);
        return false;
    }
    // The program's own path is no argument.
    if (!args->isEmpty())
        args->removeFirst();
    return true;
}

void message(const char *tool, const QString &text)
{
    std::fprintf(stderr, "%s: %s\n", tool, text.toLocal8Bit().constData());
    std::fflush(stderr);
}

int fail(const char *tool, const QString &text)
{
    message(tool, text);
    return 1;
}

int usage(const char *tool, const char *synopsis)
{
    return fail(tool, QStringLiteral("usage: ") + QLatin1String(synopsis));
}

bool runChild(const char *tool, QProcess *process, const QString &program, const QStringList &args)
{
    process->start(program, args);
    if (!process->waitForStarted(-1)) {
        message(tool, QStringLiteral("cannot run %1").arg(program));
        return false;
    }
    Interruption::setChild(process->processId());
    process->closeWriteChannel();
    process->waitForFinished(-1);
    Interruption::setChild(0);
    return true;
}

bool writeFile(const char *tool, const QString &path, const QByteArray &data)
{
    // The save names the file and the reason.
    QString error;
    if (SaveFile::write(path, data, &error))
        return true;
    message(tool, error);
    return false;
}

} // namespace StubTool
