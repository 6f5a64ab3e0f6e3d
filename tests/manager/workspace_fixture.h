#ifndef TEST_MANAGER_WORKSPACE_FIXTURE_H
#define TEST_MANAGER_WORKSPACE_FIXTURE_H

// What the project workspace tests share: a program folder of recording
// stand-ins for kzmake and kzlinguist, and the records they leave.

#include "program_folder.h"
#include "terminal_frame.h"
#include "terminal_parser.h"
#include "terminal_widget.h"
#include "test_files.h"

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace WorkspaceTest {

// One start of a stand-in: its name, working folder and arguments.
struct Start
{
    QString program;
    QString cwd;
    QStringList args;
};

// While it lives, kzmgr's program folder is a folder of stand-ins (each the
// recording script under a program's name) and the STUB_* settings of the
// script are this object's.
class StubPrograms
{
public:
    explicit StubPrograms(const QStringList &programs = {QStringLiteral("kzmake"), QStringLiteral("kzlinguist")})
        : m_dir(TestFiles::tempBase("programs"))
    {
        m_folder = QDir(m_dir.path()).canonicalPath() + QStringLiteral("/bin");
        QDir().mkpath(m_folder);
        for (const QString &program : programs) {
            const QString path = m_folder + QLatin1Char('/') + program;
            QFile::copy(QStringLiteral(VZ_TEST_DATA_DIR "/stubs/recording-program.sh"), path);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        m_log = m_dir.path() + QStringLiteral("/starts.log");
        Kzm::setProgramFolder(m_folder);
        qputenv("STUB_LOG", QFile::encodeName(m_log));
        for (const char *name : {"STUB_OUT1", "STUB_OUT2", "STUB_SIGNAL", "STUB_EXIT"})
            qunsetenv(name);
    }

    ~StubPrograms()
    {
        Kzm::setProgramFolder(QString());
        for (const char *name : {"STUB_LOG", "STUB_OUT1", "STUB_OUT2", "STUB_SIGNAL", "STUB_EXIT"})
            qunsetenv(name);
    }

    QString folder() const { return m_folder; }

    // The bytes the next start writes, in one piece or in two with a pause.
    void setOutput(const QByteArray &first, const QByteArray &second = QByteArray())
    {
        const QString one = m_dir.path() + QStringLiteral("/out1");
        const QString two = m_dir.path() + QStringLiteral("/out2");
        TestFiles::writeAll(one, first);
        TestFiles::writeAll(two, second);
        qputenv("STUB_OUT1", QFile::encodeName(one));
        if (second.isEmpty())
            qunsetenv("STUB_OUT2");
        else
            qputenv("STUB_OUT2", QFile::encodeName(two));
    }
    void setExitCode(int code) { qputenv("STUB_EXIT", QByteArray::number(code)); }
    void setSignal(const char *name) { qputenv("STUB_SIGNAL", name); }

    // The complete records of the starts so far.
    QList<Start> starts() const
    {
        QList<Start> list;
        Start start;
        for (const QByteArray &raw : TestFiles::readAll(m_log).split('\n')) {
            const QString line = QString::fromLocal8Bit(raw);
            if (line.startsWith(QLatin1String("@@ "))) {
                start = Start();
                start.program = line.mid(3);
            } else if (line.startsWith(QLatin1String("cwd "))) {
                start.cwd = line.mid(4);
            } else if (line.startsWith(QLatin1String("arg "))) {
                start.args << line.mid(4);
            } else if (line == QLatin1String("end")) {
                list.append(start);
            }
        }
        return list;
    }

private:
    QTemporaryDir m_dir;
    QString m_folder;
    QString m_log;
};

// The text of one row of a message log, without trailing blanks.
inline QString rowText(TerminalWidget *view, int row)
{
    terminal_parser *t = view->frame()->core();
    const uint32_t *line = terminal_parser_row(t, row);
    QString text;
    for (int x = 0; x < t->width; ++x)
        text += QChar(ushort(line[1 + x] & TERM_CELL_CHAR));
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// The rows of a log from the first to the last one with text (a view that
// grows keeps its text at the bottom).
inline QStringList logText(TerminalWidget *view)
{
    QStringList rows;
    for (int row = 0; row < view->frame()->core()->height; ++row)
        rows << rowText(view, row);
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    while (!rows.isEmpty() && rows.first().isEmpty())
        rows.removeFirst();
    return rows;
}

// A build starts a re-read of the project file a second later, which comes
// between other lines as the machine's speed has it.
inline QStringList withoutReloads(QStringList lines)
{
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &line) { return line.endsWith(QLatin1String(": Reloaded")); }),
                lines.end());
    return lines;
}

} // namespace WorkspaceTest

#endif
