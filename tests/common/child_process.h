#ifndef VZ_TEST_CHILD_PROCESS_H
#define VZ_TEST_CHILD_PROCESS_H

// Runs a program of the tool chain as a child process, as its users do, with
// bounded waits: a child that does not start or end in time yields exitCode -1.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTextCodec>

namespace TestChild {

struct Run
{
    int exitCode = -1;   // -1: did not start or end in time; -2: crashed
    QByteArray out;
    QByteArray err;
};

struct Options
{
    QString workingDirectory;
    QByteArray workingDirectoryBytes;    // runBytes: a folder named by bytes, in its place
    QMap<QString, QString> environment;  // added to the test's own environment
    QByteArray input;                    // written to standard input, then closed
    int timeoutMs = 60000;
};

// Starts `program` with arguments given as bytes, passed on unchanged as a
// shell passes them, also those that are no text in the locale's encoding;
// `folder`, when given, is the working folder as bytes. QProcess encodes
// program, arguments and folder with the locale's codec; for the start that
// is Latin-1, one byte per character.
inline void startBytes(QProcess &process, const QString &program, const QList<QByteArray> &args,
                       const QByteArray &folder = QByteArray())
{
    QStringList latin1;
    for (const QByteArray &arg : args)
        latin1 << QString::fromLatin1(arg);
    const QString programBytes = QString::fromLatin1(QFile::encodeName(program));
    const QString folderBytes =
        QString::fromLatin1(folder.isEmpty() ? QFile::encodeName(process.workingDirectory()) : folder);
    QTextCodec *locale = QTextCodec::codecForLocale();
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    process.setWorkingDirectory(folderBytes);
    process.start(programBytes, latin1);
    QTextCodec::setCodecForLocale(locale);
}

namespace Detail {

template <class Start>
Run runStarted(const Options &options, Start start)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    if (!options.workingDirectory.isEmpty())
        p.setWorkingDirectory(options.workingDirectory);
    start(p);
    Run r;
    if (!p.waitForStarted(10000))
        return r;
    if (!options.input.isEmpty())
        p.write(options.input);
    p.closeWriteChannel();
    if (!p.waitForFinished(options.timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace Detail

inline Run run(const QString &program, const QStringList &args, const Options &options = Options())
{
    return Detail::runStarted(options, [&](QProcess &p) { p.start(program, args); });
}

// The same with arguments as bytes (see startBytes).
inline Run runBytes(const QString &program, const QList<QByteArray> &args, const Options &options = Options())
{
    return Detail::runStarted(options,
                              [&](QProcess &p) { startBytes(p, program, args, options.workingDirectoryBytes); });
}

} // namespace TestChild

#endif
