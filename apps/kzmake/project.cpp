#include "project.h"

#include "interruption.h"
#include "local8bit.h"
#include "safefilename.h"
#include "tool_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

namespace {

// More arguments than this go into a response file.
const int MaxDirectArguments = 16;
// The command echo shows at most this many arguments.
const int MaxLoggedArguments = 20;
const int SvnversionTimeout = 30000;

} // namespace

Project::Project(const ProjectSpec &spec)
    : spec(spec)
{
}

bool Project::raiseError(const QString &text)
{
    error = text;
    return false;
}

bool Project::run(Operation op)
{
    error.clear();
    spec.refreshSdkCache();
    const QString sdk = spec.sdkDirCache;
    if (sdk.isEmpty())
        return raiseError(tr("Cannot find SDK directory."));
    const QFileInfo info(sdk);
    if (!info.exists())
        return raiseError(tr("SDK %1 does not exist.").arg(sdk));
    if (!info.isDir())
        return raiseError(tr("SDK %1 is not a directory.").arg(sdk));

    switch (op) {
    case Build:
        return checkPlainNames() && buildProject(false);
    case RebuildAll:
        return checkPlainNames() && buildProject(true);
    case ClearObsolete:
        return checkPlainNames() && clearObsolete();
    case CleanFirmwareFolder:
        cleanFirmwareFolder();
        return true;
    }
    return raiseError(tr("Unknown operation %1.").arg(int(op)));
}

// Target models and languages become parts of file names: refuse anything
// that could name another folder, before a single file is written.
bool Project::checkPlainNames()
{
    for (const TargetSpec &target : spec.targets) {
        if (!Tools::isPlainName(target.model))
            return raiseError(tr("Target model \"%1\" is not a plain name.").arg(target.model));
    }
    for (const QString &language : spec.translationLanguages) {
        if (!Tools::isPlainName(language))
            return raiseError(tr("Translation language \"%1\" is not a plain name.").arg(language));
    }
    return true;
}

bool Project::runTool(const QString &name, const QStringList &args, int verbosity)
{
    return runCommand(QString(), name, spec.toolPath(name), args, verbosity);
}

bool Project::runToolIn(const QString &dir, const QString &name, const QStringList &args,
                        int verbosity)
{
    return runCommand(dir, name, spec.toolPath(name), args, verbosity);
}

bool Project::runCommand(const QString &dir, const QString &name, const QString &program,
                         const QStringList &args, int verbosity, bool direct)
{
    QStringList childArgs = args;
    QTemporaryFile responseFile(spec.objectFilePath(QStringLiteral("args.XXXXXX")));
    if (!direct && args.size() > MaxDirectArguments) {
        // One argument per line: a line break inside one cannot be carried.
        QByteArray data;
        int size = 0;
        for (const QString &arg : args)
            size += arg.size() + 1;
        data.reserve(size);
        for (const QString &arg : args) {
            if (!Local8Bit::appendLine(&data, arg))
                return raiseError(tr("Cannot pass an argument holding a line break "
                                     "in a response file: %1").arg(arg.simplified()));
        }
        responseFile.setAutoRemove(true);
        // Clearing obsolete translations may come before any build has made
        // the object folder; a failure shows in the open below.
        QDir().mkpath(QFileInfo(responseFile.fileTemplate()).path());
        if (!responseFile.open())
            return raiseError(tr("Error writing %1: %2")
                                  .arg(responseFile.fileName(), responseFile.errorString()));
        if (responseFile.write(data) != data.size() || !responseFile.flush())
            return raiseError(tr("Error writing %1: %2")
                                  .arg(responseFile.fileName(), responseFile.errorString()));
        responseFile.close();
        childArgs = QStringList(QLatin1Char('@') + QDir::toNativeSeparators(
                                    QFileInfo(responseFile.fileName()).absoluteFilePath()));
    }

    if (verbosity >= 1) {
        QString line;
        if (!dir.isEmpty())
            line = QStringLiteral("(in ") + dir + QStringLiteral(") ");
        line += name;
        const int shown = qMin(args.size(), MaxLoggedArguments);
        for (int i = 0; i < shown; ++i)
            line += QLatin1Char(' ') + args.at(i);
        if (args.size() > MaxLoggedArguments)
            line += QStringLiteral(" ...");
        msg(line);
    }

    // After Ctrl-C no further tool starts; the one running gets the signal
    // too and the build ends like a failed step.
    if (Interruption::pending())
        return raiseError(tr("Interrupted"));
    ToolProcess child;
    if (!child.start(program, childArgs, dir))
        return raiseError(tr("Command failed to run: ") + QDir::toNativeSeparators(program));
    Interruption::setChild(child.processId());
    // The tools read nothing from kzmake: they see the end of their input.
    child.closeInput();
    const bool finished = child.waitForFinished();
    Interruption::setChild(0);
    if (Interruption::pending())
        return raiseError(tr("Interrupted"));
    if (!finished)
        return raiseError(tr("Command failed to run: ") + QDir::toNativeSeparators(program));
    if (child.crashed())
        return raiseError(tr("Command crashed"));
    if (child.exitCode() != 0)
        return raiseError(tr("Command exited with status %1").arg(child.exitCode()));
    return true;
}

bool Project::runToolMaking(const QString &name, const QStringList &args, int verbosity,
                            const QStringList &outputs)
{
    if (runTool(name, args, verbosity))
        return true;
    // What a failed or interrupted tool left could pass for up to date.
    for (const QString &output : outputs)
        QFile::remove(output);
    return false;
}

bool Project::prepareTemporaryFile(const QString &name, QString *path)
{
    const QString p = spec.objectFilePath(name);
    const QFileInfo info(p);
    if (info.exists() || info.isSymLink()) {
        if (!info.isFile() || info.isSymLink())
            return raiseError(tr("Refusing to overwrite non-file %1").arg(p));
        if (!QFile::remove(p))
            return raiseError(tr("Cannot remove %1").arg(p));
    }
    if (*path == p)
        return true;
    if (!path->isEmpty()) {
        QFile::remove(*path);
        path->clear();
    }
    *path = p;
    return true;
}

QString Project::generateVersion()
{
    QString version = spec.version;
    if (spec.svnversion > 0)
        version += runSvnversion();
    return version;
}

QString Project::runSvnversion()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    child.setReadChannel(QProcess::StandardOutput);
    child.start(QStringLiteral("svnversion"),
                QStringList(QDir::toNativeSeparators(spec.projectFilePath(QString()))),
                QIODevice::ReadOnly);

    QByteArray output;
    if (child.waitForStarted(SvnversionTimeout)) {
        if (child.waitForFinished(SvnversionTimeout))
            output = child.readAllStandardOutput();
        else
            child.terminate();
    }
    output = output.simplified();
    if (output.isEmpty()) {
        msg(tr("Warning: svnversion failed to run."));
        return QStringLiteral("#?");
    }
    // The whole output, also what follows a NUL byte.
    const QString text = QString::fromLatin1(output.constData(), output.size());
    if (text.contains(QLatin1String("unversioned"), Qt::CaseInsensitive)) {
        msg(tr("Warning: Unversioned directory."));
        return QStringLiteral("#?");
    }
    // The revision is the text up to the first NUL byte.
    return QLatin1Char('#') + text.left(text.indexOf(QChar(0)));
}
