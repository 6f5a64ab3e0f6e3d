// A folder in which kzmake runs as a child process: a copy of kzmake beside
// recording stub tools (stub-tool.sh under every tool's name), an SDK folder
// and a project folder named "p".
#ifndef KZMAKE_TEST_SANDBOX_H
#define KZMAKE_TEST_SANDBOX_H

#include "chain.h"
#include "test_tmp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// One tool run as read back from the stub log by calls(): the name comes from its "@@ " line, and
// the other fields come from the "cwd ", "via rsp " and "arg " lines that follow it.
struct Call
{
    QString tool;
    QString cwd;
    // Set when the log holds a "via rsp " line for this run. responseFile then holds the rest of
    // that line, and args still gets the arguments from the "arg " lines.
    bool viaResponseFile = false;
    QString responseFile;
    QStringList args;
};

// A Run that can also pick kzmake's own lines out of its standard error. run() and runBytes() fill
// it by assigning to its Run part.
struct Result : Run
{
    // kzmake's own lines without the "[kzmake] " prefix.
    QStringList messages() const
    {
        QStringList lines;
        // Tool output and other lines without the prefix are dropped. mid(9) cuts exactly the nine
        // characters of "[kzmake] ".
        for (const QByteArray &line : err.split('\n')) {
            if (line.startsWith("[kzmake] "))
                lines << QString::fromLocal8Bit(line.mid(9));
        }
        return lines;
    }
};

// Owns a temporary folder that holds the whole setup. Every path member stays empty until setUp()
// has succeeded, so setUp() must come before any other call.
class Sandbox
{
public:
    // The folder is made here from the name pattern that TestTmp gives. QTemporaryDir removes it,
    // by default, when the object goes.
    Sandbox()
        : dir(TestTmp::folderTemplate(QStringLiteral("kzmake")))
    {
    }

    // The stub tools; `tools` may leave some out (a missing tool).
    bool setUp(const QStringList &tools = defaultTools())
    {
        if (!dir.isValid())
            return false;
        // The canonical path, with links resolved, so that paths built from root match the ones
        // kzmake reports, such as the cwd a stub logs or the %ROOT in a message.
        root = QDir(dir.path()).canonicalPath();
        bin = root + QStringLiteral("/bin");
        sdk = root + QStringLiteral("/sdk");
        project = root + QStringLiteral("/p");
        log = root + QStringLiteral("/calls.log");
        QDir().mkpath(bin);
        QDir().mkpath(project);
        // The SDK folder gets kernel and usr/include below it. Tests put their kernel files into
        // kernel.
        QDir().mkpath(sdk + QStringLiteral("/kernel"));
        QDir().mkpath(sdk + QStringLiteral("/usr/include"));
        if (!QFile::copy(QStringLiteral(VZ_BIN_DIR "/kzmake"), bin + QStringLiteral("/kzmake")))
            return false;
        // Each listed tool is a copy of the same stub script, made executable for the owner only.
        // A name left out of tools has no program in bin, which is how clearObsoleteMissingTool
        // gets "Command failed to run".
        for (const QString &tool : tools) {
            const QString path = bin + QLatin1Char('/') + tool;
            if (!QFile::copy(QStringLiteral(VZ_TEST_DATA_DIR "/stub-tool.sh"), path))
                return false;
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                            | QFileDevice::ExeOwner);
        }
        return true;
    }

    static QStringList defaultTools()
    {
        return {QStringLiteral("kzmkmtd"), QStringLiteral("kzlpp"), QStringLiteral("kzluac"),
                QStringLiteral("kzlupdate"), QStringLiteral("lrelease"),
                QStringLiteral("kzmkromfs"), QStringLiteral("kzlink")};
    }

    // Writes a file below the project folder (or an absolute path).
    void write(const QString &path, const QByteArray &data) const
    {
        // Relative paths are taken below the project folder, and parent folders are made first. A
        // failing QVERIFY or QCOMPARE marks the running test failed but returns from this helper
        // only, so the caller goes on.
        const QString full = QDir::isAbsolutePath(path) ? path : project + QLatin1Char('/') + path;
        QDir().mkpath(QFileInfo(full).path());
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(data), qint64(data.size()));
    }

    QByteArray read(const QString &path) const
    {
        QFile file(QDir::isAbsolutePath(path) ? path : project + QLatin1Char('/') + path);
        // A missing or unreadable file reads as an empty array, not as a failure.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool exists(const QString &path) const
    {
        // Unlike read() and write(), this always takes the path below the project folder, even an
        // absolute one.
        return QFileInfo::exists(project + QLatin1Char('/') + path);
    }

    // A project file "demo.kzp": `attributes` go into the Project element
    // (the SDK is always this sandbox's), `body` inside it.
    void writeProject(const QString &attributes, const QString &body,
                      const QString &file = QStringLiteral("demo.kzp")) const
    {
        // %1 is always this sandbox's SDK. A test that needs another SDK value rewrites the
        // written file afterwards, as TestCli::errors() does.
        const QString xml = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<VantrelProject xmlns=\"http://morvane.example/Vantrel/Project/2009/42\">\n"
            "<Project SDK=\"%1\" %2>\n%3\n</Project>\n</VantrelProject>\n")
            .arg(sdk, attributes, body);
        write(file, xml.toUtf8());
    }

    // Sets a file's modification time to now + `seconds`.
    void touch(const QString &path, int seconds) const
    {
        QFile file(QDir::isAbsolutePath(path) ? path : project + QLatin1Char('/') + path);
        QVERIFY2(file.open(QIODevice::ReadWrite), qPrintable(path));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(seconds),
                                 QFileDevice::FileModificationTime));
    }

    Result run(const QStringList &args, const QProcessEnvironment &extra = QProcessEnvironment(),
               const QString &cwd = QString()) const
    {
        // The given environment gets KZSTUB_LOG pointing at calls.log, so the stubs record each
        // run there. An empty cwd runs kzmake in the project folder.
        QProcessEnvironment env = extra;
        env.insert(QStringLiteral("KZSTUB_LOG"), log);
        Result r;
        static_cast<Run &>(r) = runProgram(bin + QStringLiteral("/kzmake"), args,
                                           cwd.isEmpty() ? project : cwd, env);
        return r;
    }

    // The same with arguments and working folder as bytes, as a shell gives
    // them, also names that are no text in the locale's encoding.
    Result runBytes(const QList<QByteArray> &args, const QByteArray &cwd,
                    const QMap<QString, QString> &extra = {}) const
    {
        TestChild::Options options;
        options.workingDirectoryBytes = cwd;
        // 180000 ms, three minutes, for the child to finish.
        options.timeoutMs = 180000;
        options.environment = extra;
        options.environment.insert(QStringLiteral("KZSTUB_LOG"), log);
        Result r;
        static_cast<Run &>(r) = TestChild::runBytes(bin + QStringLiteral("/kzmake"), args, options);
        return r;
    }

    QList<Call> calls() const
    {
        QList<Call> list;
        QFile file(log);
        if (!file.open(QIODevice::ReadOnly))
            return list;
        // Lines before the first "@@ " line belong to no call and are skipped, and lines with any
        // other prefix are ignored. A missing log gives an empty list, which tests read as "no
        // tool ran".
        for (const QByteArray &raw : file.readAll().split('\n')) {
            const QString line = QString::fromLocal8Bit(raw);
            if (line.startsWith(QLatin1String("@@ "))) {
                list.append(Call());
                list.last().tool = line.mid(3);
            } else if (list.isEmpty()) {
                continue;
            } else if (line.startsWith(QLatin1String("cwd "))) {
                list.last().cwd = line.mid(4);
            } else if (line.startsWith(QLatin1String("via rsp "))) {
                list.last().viaResponseFile = true;
                list.last().responseFile = line.mid(8);
            } else if (line.startsWith(QLatin1String("arg "))) {
                list.last().args << line.mid(4);
            }
        }
        return list;
    }

    QStringList tools() const
    {
        // Tool names in the order they were logged, one per run, so a tool run twice appears
        // twice.
        QStringList names;
        for (const Call &call : calls())
            names << call.tool;
        return names;
    }

    // Removing the log lets the next kzmake run in the same sandbox be checked on its own.
    void clearLog() const { QFile::remove(log); }

    QTemporaryDir dir;
    QString root, bin, sdk, project, log;
};

#endif
