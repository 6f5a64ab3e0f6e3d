// kzluac, the stand-in of the SDK's Lua compiler: compiles one Lua source
// with the system's Lua compiler. The line markers that kzlpp writes
// ("#line N "file"") are not Lua: they become empty lines, and the compiler's
// messages are translated back to the files and lines they name.
//
//     kzluac [-s] -o <output> [--] <input>

#include "stubtool.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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

    QFile source(input);
    if (!source.open(QIODevice::ReadOnly))
        return StubTool::fail(Tool, QStringLiteral("cannot open %1: %2").arg(input, source.errorString()));
    QVector<Place> places;
    const QByteArray text = stripMarkers(source.readAll(), input, &places);
    source.close();

    QTemporaryFile plain(QFileInfo(output).absolutePath() + QStringLiteral("/.kzluac.XXXXXX.lua"));
    if (!plain.open() || plain.write(text) != text.size() || !plain.flush())
        return StubTool::fail(Tool, QStringLiteral("cannot write %1: %2")
                                        .arg(plain.fileName(), plain.errorString()));
    plain.close();

    const QString compiler = findCompiler();
    if (compiler.isEmpty())
        return StubTool::fail(Tool, QStringLiteral("the Lua compiler luac5.4 is not installed"));

    QStringList compilerArgs;
    if (strip)
        compilerArgs << QStringLiteral("-s");
    compilerArgs << QStringLiteral("-o") << output << plain.fileName();
    QProcess luac;
    luac.setProcessChannelMode(QProcess::MergedChannels);
    luac.start(compiler, compilerArgs);
    if (!luac.waitForStarted(-1))
        return StubTool::fail(Tool, QStringLiteral("cannot run %1").arg(compiler));
    luac.closeWriteChannel();
    luac.waitForFinished(-1);
    const QString diagnostics = QString::fromLocal8Bit(luac.readAll());
    const bool ok = luac.exitStatus() == QProcess::NormalExit && luac.exitCode() == 0;

    // "<compiler>: <temporary>:<line>:" names the source's own file and line.
    static const QRegularExpression place(QStringLiteral("^(?:[^:\\n]*: )?(.*?):(\\d+):"),
                                          QRegularExpression::MultilineOption);
    const QStringList lines = diagnostics.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString line : lines) {
        QRegularExpressionMatch match = place.match(line);
        if (match.hasMatch() && match.captured(1) == plain.fileName()) {
            const int number = match.captured(2).toInt();
            const Place where = number >= 1 && number <= places.size()
                ? places.at(number - 1) : Place{input, number};
            line = where.file + QLatin1Char(':') + QString::number(where.line)
                + QLatin1Char(':') + line.mid(match.capturedEnd(0));
        }
        StubTool::message(Tool, line);
    }
    if (!ok) {
        QFile::remove(output);
        return 1;
    }
    return 0;
}
