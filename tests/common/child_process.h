#ifndef VZ_TEST_CHILD_PROCESS_H
#define VZ_TEST_CHILD_PROCESS_H

// Runs a program of the tool chain as a child process, as its users do, with
// bounded waits: a child that does not start or end in time yields exitCode -1.

#include <QByteArray>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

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
    QMap<QString, QString> environment;  // added to the test's own environment
    QByteArray input;                    // written to standard input, then closed
    int timeoutMs = 60000;
};

inline Run run(const QString &program, const QStringList &args, const Options &options = Options())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (auto it = options.environment.cbegin(); it != options.environment.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    if (!options.workingDirectory.isEmpty())
        p.setWorkingDirectory(options.workingDirectory);
    p.start(program, args);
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

} // namespace TestChild

#endif
