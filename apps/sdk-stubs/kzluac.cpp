// kzluac, the stand-in of the SDK's Lua compiler: compiles one Lua source
// with the system's Lua compiler. The line markers that kzlpp writes
// ("#line N "file"") are not Lua: they become empty lines, and the compiler's
// messages are translated back to the files and lines they name. The chunk
// is named after the source (the first marker's file); a failed compile
// leaves the output untouched.
//
//     kzluac [-s] -o <output> [--] <input>

#include "stubtool.h"

#include "boundedread.h"
#include "interruption.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVector>

#include <cstdio>

namespace {

const char Tool[] = "kzluac";
const char Usage[] = "kzluac [-s] -o <output> [--] <input>";

struct Place
{
    QString file;
    int line;
};

// A line marker's number and file name; false for any other line.
bool parseMarker(const QByteArray &line, int *number, QString *file)
{
    static const QRegularExpression marker(
        QStringLiteral("^#line\\s+(\\d+)(?:\\s+\"((?:[^\"\\\\]|\\\\.)*)\")?\\s*$"));
    const QRegularExpressionMatch match = marker.match(QString::fromLocal8Bit(line));
    if (!match.hasMatch())
        return false;
    *number = match.captured(1).toInt();
    if (match.lastCapturedIndex() >= 2 && !match.captured(2).isNull()) {
        QString name = match.captured(2);
        name.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        *file = name;
    }
    return true;
}

// The source without its markers, and where each of its lines came from.
QByteArray stripMarkers(const QByteArray &source, const QString &inputName,
                        QVector<Place> *places)
{
    QByteArray out;
    out.reserve(source.size());
    QString file = inputName;
    int next = 1;
    int start = 0;
    while (start < source.size()) {
        int end = source.indexOf('\n', start);
        const bool lastLine = end < 0;
        if (lastLine)
            end = source.size();
        const QByteArray line = source.mid(start, end - start);
        int number = 0;
        QString name = file;
        if (parseMarker(line, &number, &name)) {
            places->append(Place{file, next});
            file = name;
            next = number;
        } else {
            places->append(Place{file, next});
            out += line;
            ++next;
        }
        if (!lastLine)
            out += '\n';
        start = end + 1;
    }
    return out;
}

QString findCompiler()
{
    for (const char *name : {"luac5.4", "luac"}) {
        const QString path = QStandardPaths::findExecutable(QLatin1String(name));
        if (!path.isEmpty())
            return path;
    }
    return QString();
}

// The name the compiled chunk carries: the file the first line marker names
// (the source's own name, as kzlpp gives it), else the input as given.
QString chunkName(const QVector<Place> &places, const QString &input)
{
    for (const Place &place : places) {
        if (place.file != input)
            return place.file;
    }
    return input;
}

// `name` as a relative path below a folder: no leading "/", no "." or "..".
QString relativeName(const QString &name)
{
    QStringList parts;
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part != QLatin1String(".") && part != QLatin1String(".."))
            parts << part;
    }
    return parts.isEmpty() ? QStringLiteral("input.lua") : parts.join(QLatin1Char('/'));
}

// The compiler's diagnostics with the places of the source they name.
void reportDiagnostics(const QString &diagnostics, const QString &name, const QVector<Place> &places,
                       const QString &input)
{
    // "<compiler>: <name>:<line>:" names the source's own file and line.
    static const QRegularExpression place(QStringLiteral("^(?:[^:\\n]*: )?(.*?):(\\d+):"));
    const QStringList lines = diagnostics.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : lines) {
        const QRegularExpressionMatch match = place.match(line);
        if (match.hasMatch() && match.captured(1) == name) {
            const int number = match.captured(2).toInt();
            const Place where = number >= 1 && number <= places.size() ? places.at(number - 1) : Place{input, number};
            line = where.file + QLatin1Char(':') + QString::number(where.line) + QLatin1Char(':')
                + line.mid(match.capturedEnd(0));
        }
        StubTool::message(Tool, line);
    }
}

// Ends the program after Ctrl-C or SIGTERM, once the temporary files are gone.
void endIfInterrupted(QTemporaryDir *work)
{
    if (!Interruption::pending())
        return;
    work->remove();
    Interruption::endProgram();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Interruption::catchSignals();
    QStringList args;
    if (!StubTool::arguments(Tool, argc, argv, &args))
        return 1;

    bool strip = false;
    QString output;
    QString input;
    bool options = true;
    for (int i = 0; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (options && arg == QLatin1String("-s")) {
            strip = true;
        } else if (options && arg == QLatin1String("-o") && i + 1 < args.size()) {
            output = args.at(++i);
        } else if (options && arg == QLatin1String("--")) {
            options = false;
        } else if (input.isEmpty() && (!options || !arg.startsWith(QLatin1Char('-')))) {
            input = arg;
        } else {
            return StubTool::usage(Tool, Usage);
        }
    }
    if (input.isEmpty() || output.isEmpty())
        return StubTool::usage(Tool, Usage);

    QByteArray source;
    QString error;
    if (!Tools::readBounded(input, StubTool::MaxSourceSize, QStringLiteral("a Lua source"), &source, &error))
        return StubTool::fail(Tool, error);
    QVector<Place> places;
    const QByteArray text = stripMarkers(source, input, &places);

    const QString compiler = findCompiler();
    if (compiler.isEmpty())
        return StubTool::fail(Tool, QStringLiteral("the Lua compiler luac5.4 is not installed"));

    // The compiler reads the source under its own name, so that the chunk
    // carries that name and the same source gives the same bytes; it writes
    // into the same private folder. The output takes the result only when
    // the compiler succeeded, and completely.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/kzluac.XXXXXX"));
    if (!work.isValid())
        return StubTool::fail(Tool, QStringLiteral("cannot make a temporary folder in %1: %2")
                                        .arg(QDir::tempPath(), work.errorString()));
    const QString name = relativeName(chunkName(places, input));
    const QString plain = work.filePath(name);
    QDir().mkpath(QFileInfo(plain).path());
    if (!StubTool::writeFile(Tool, plain, text))
        return 1;
    const QString compiled = work.filePath(QStringLiteral(".kzluac.out"));

    QStringList compilerArgs;
    if (strip)
        compilerArgs << QStringLiteral("-s");
    compilerArgs << QStringLiteral("-o") << compiled << QStringLiteral("--") << name;
    QProcess luac;
    luac.setProcessChannelMode(QProcess::MergedChannels);
    luac.setWorkingDirectory(work.path());
    if (!StubTool::runChild(Tool, &luac, compiler, compilerArgs))
        return 1;
    endIfInterrupted(&work);
    reportDiagnostics(QString::fromLocal8Bit(luac.readAll()), name, places, input);
    // A failed compile leaves the output as it was.
    if (luac.exitStatus() != QProcess::NormalExit || luac.exitCode() != 0)
        return 1;

    QByteArray object;
    if (!Tools::readBounded(compiled, StubTool::MaxSourceSize, QStringLiteral("a compiled chunk"), &object, &error))
        return StubTool::fail(Tool, error);
    const bool written = StubTool::writeFile(Tool, output, object);
    endIfInterrupted(&work);
    return written ? 0 : 1;
}
