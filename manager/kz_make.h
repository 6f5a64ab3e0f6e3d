#ifndef KZ_MAKE_H
#define KZ_MAKE_H

#include <QObject>
#include <QProcess>
#include <QString>

// The build operations that kzmgr asks kzmake for.
namespace Project {
enum Operation {
    Build = 0,
    RebuildAll = 1,
    ClearObsolete = 2,
    CleanFirmwareFolder = 3
};
} // namespace Project

// Runs kzmake once for one project file and one operation. Every line of its
// merged output becomes a message; the end of the run becomes done(), which
// is emitted exactly once per started run.
class KzMake : public QObject
{
    Q_OBJECT

public:
    explicit KzMake(QObject *parent = nullptr);

    // Ignored while a run is going on.
    void startBuild(const QString &projectFile, Project::Operation operation);
    bool isRunning() const { return process != nullptr; }
    // Why the last run failed.
    QString errorString() const { return error; }

signals:
    void message(const QString &msg);
    void done(bool success);

private slots:
    void buildReadyRead();
    void buildError(QProcess::ProcessError err);
    void buildFinished(int code, QProcess::ExitStatus status);

private:
    // Takes the process out of the runner; its late signals reach nobody.
    void releaseProcess();

    QProcess *process = nullptr;
    QString error;
};

#endif
