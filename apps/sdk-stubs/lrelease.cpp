// lrelease for kzmake: Qt's translation compiler, which also takes its
// arguments from a file named by a single "@" argument (one per line), and
// whose output file ("-qm <file>") is taken only when it is complete: Qt's
// lrelease says it succeeded even when a full disk left it an empty file.
//
//     lrelease [options] <ts file>... [-qm <qm file>]

#include "stubtool.h"

#include "boundedread.h"
#include "interruption.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QtEndian>
#include <QTemporaryDir>

namespace {

const char Tool[] = "lrelease";
// Every compiled translation file begins with these bytes.
const char QmMagic[] = "\x3c\xb8\x64\x18\xca\xef\x9c\x95\xcd\x21\x1c\xbf\x60\xa1\xbd\xdd";
const int QmMagicSize = 16;

// Whether `data` is a whole compiled translation: the magic bytes, then
// blocks of a tag byte and a 32-bit big-endian length, the last one ending
// exactly at the end. A file cut short anywhere fails.
bool complete(const QByteArray &data)
{
    if (data.size() <= QmMagicSize || !data.startsWith(QByteArray(QmMagic, QmMagicSize)))
        return false;
    const uchar *bytes = reinterpret_cast<const uchar *>(data.constData());
    qint64 at = QmMagicSize;
    while (at < data.size()) {
        if (data.size() - at < 5)
            return false;
        at += 5 + qint64(qFromBigEndian<quint32>(bytes + at + 1));
    }
    return at == data.size();
}

// Runs Qt's lrelease; its messages go straight to ours.
bool runCompiler(const QStringList &args)
{
    QProcess compiler;
    compiler.setProcessChannelMode(QProcess::ForwardedChannels);
    return StubTool::runChild(Tool, &compiler, QStringLiteral(VZ_QT_LRELEASE), args)
        && compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Interruption::catchSignals();
    QStringList args;
    if (!StubTool::arguments(Tool, argc, argv, &args))
        return 1;

    const int qm = args.indexOf(QStringLiteral("-qm"));
    if (qm < 0 || qm + 1 >= args.size()) {
        // Output files beside the sources: nothing to take over.
        const bool ok = runCompiler(args);
        if (Interruption::pending())
            Interruption::endProgram();
        return ok ? 0 : 1;
    }

    const QString output = args.at(qm + 1);
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/lrelease.XXXXXX"));
    if (!work.isValid())
        return StubTool::fail(Tool, QStringLiteral("cannot make a temporary folder in %1: %2")
                                        .arg(QDir::tempPath(), work.errorString()));
    const QString compiled = work.filePath(QFileInfo(output).fileName());
    args[qm + 1] = compiled;
    const bool ran = runCompiler(args);
    if (Interruption::pending()) {
        work.remove();
        Interruption::endProgram();
    }
    if (!ran)
        return 1;

    QByteArray data;
    QString error;
    if (!Tools::readBounded(compiled, StubTool::MaxTranslationSize, QStringLiteral("a compiled translation"), &data,
                            &error))
        return StubTool::fail(Tool, error);
    if (!complete(data))
        return StubTool::fail(Tool, QStringLiteral("the compiler left no complete translation for %1").arg(output));
    return StubTool::writeFile(Tool, output, data) ? 0 : 1;
}
