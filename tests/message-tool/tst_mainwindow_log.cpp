// The main window's trace log with traffic from the simulated device: which
// rows reach the file, starting and stopping (the same file again, another
// file, a file that cannot be opened), write failures, the flush timer; and
// the two replays with their frame rows, the log held back and Auto scroll
// given back, frames forwarded out of the other channel, and traffic that
// comes back as the same rows.
#include "channel-fixture.h"
#include "file_size_limit.h"
#include "mainwindow-fixture.h"
#include "modal_answer.h"
#include "private_device.h"
#include "sim-device.h"
#include "special_file.h"
#include "test_files.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int Wait = 10000;

QString logPathSetting()
{
    return QSettings().value(QStringLiteral("MainWindow/LastLogPath")).toString();
}

// The window's own rows with this label, as "text|colour".
QStringList rowsOf(const WindowRig &rig, const QString &label, int first = 0)
{
    QStringList out;
    for (const QString &row : rig.rowsFrom(first))
        if (row.startsWith(label + QLatin1Char('|')))
            out << row.mid(label.size() + 1);
    return out;
}

// A window with the test definitions, past its delayed start.
std::unique_ptr<WindowRig> startedWindow()
{
    auto rig = std::make_unique<WindowRig>(
        QStringList{ QStringLiteral("-d"), WindowRig::writeDefinitions(QStringLiteral("log.mtdef")) });
    rig->waitForStart();
    return rig;
}

} // namespace

class TestMainWindowLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void onlyAppendedRowsAreLogged();
    void startAndStop();
    void writeFailure_data();
    void writeFailure();
    void logToPipe_data();
    void logToPipe();
    void flushTimer();
    void windowEndedWhileLogging();
    void replayFrame();
    void replayRefusesSpecialFile_data();
    void replayRefusesSpecialFile();
    void replayWhileLogging();
    void hexReplayReachesLinkedDevice();
    void loggedTrafficComesBack();

private:
    // A window whose channel 1 is a client of `device` (and channel 2 of
    // `other`, when given), started and connected.
    std::unique_ptr<WindowRig> windowFor(SimDevice &device, SimDevice *other = nullptr);
    QString path(const QString &name) const { return m_dir->filePath(name); }
    void startLog(WindowRig &rig, const QString &file);

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMainWindowLog::initTestCase()
{
    WindowRig::setIdentity();
}

void TestMainWindowLog::init()
{
    QSettings().clear();
    m_dir.reset(new QTemporaryDir(TestFiles::tempBase("log")));
    QVERIFY(m_dir->isValid());
}

std::unique_ptr<WindowRig> TestMainWindowLog::windowFor(SimDevice &device, SimDevice *other)
{
    if (!device.listen() || (other && !other->listen()))
        return nullptr;
    clientOf(device.port()).saveToSettings(QStringLiteral("Connection1"));
    if (other)
        clientOf(other->port()).saveToSettings(QStringLiteral("Connection2"));
    QSettings().sync();
    auto rig = startedWindow();
    if (!device.waitForPeer(Wait) || (other && !other->waitForPeer(Wait)))
        return nullptr;
    return rig;
}

void TestMainWindowLog::startLog(WindowRig &rig, const QString &file)
{
    const auto dialog = choose(file);
    rig.action("m_act_log_start")->trigger();
    QVERIFY(dialog->answered());
}

// Exactly the rows that a channel announces go into the file, one line
// each, in order: no element rows, no counted repeats, none of the window's
// own rows.
void TestMainWindowLog::onlyAppendedRowsAreLogged()
{
    SimDevice device;
    const auto rig = windowFor(device);
    QVERIFY(rig);
    QStringList announced;
    connect(rig->window->channel(1), &Channel::appended,
            [&](const QModelIndex &index) { announced << index.data(Qt::UserRole).toString(); });
    const QString file = path("traffic.csv");
    startLog(*rig, file);
    QVERIFY(rig->hasRow("Log", "Logging to " + file));
    QVERIFY(!rig->action("m_act_log_start")->isEnabled());
    QVERIFY(rig->action("m_act_log_stop")->isEnabled());

    rig->action("m_act_hide_dup")->trigger();
    QVERIFY(MainWindow::global[MainWindow::HideDup]);
    QVERIFY(device.send(Sim::withList()));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 1, Wait);
    QVERIFY(device.send(Sim::withList()));
    QTRY_VERIFY_WITH_TIMEOUT(rig->hasRow("1 Msg (2)", "Msg=(Count=1 Items=(Count=2 Flag=true))"), Wait);
    rig->window->message(QStringLiteral("a note of the window"));
    rig->action("m_act_add_separator")->trigger();
    QVERIFY(device.send(Sim::counted(7)));
    QTRY_COMPARE_WITH_TIMEOUT(announced.size(), 2, Wait);
    rig->action("m_act_log_stop")->trigger();

    QCOMPARE(QString::fromUtf8(TestFiles::readAll(file)), announced.join(QString()));
    QVERIFY(rig->hasRow("Log", "Stopped logging to " + file));
    QVERIFY(rig->action("m_act_log_start")->isEnabled());
    QVERIFY(!rig->action("m_act_log_stop")->isEnabled());
}

void TestMainWindowLog::startAndStop()
{
    const auto started = startedWindow();
    WindowRig &rig = *started;
    QVERIFY(!rig.action("m_act_log_stop")->isEnabled());
    const QString a = path("a.csv");
    const QString b = path("b.csv");
    TestFiles::writeAll(b, "old content of b\n");

    startLog(rig, a);
    QCOMPARE(logPathSetting(), a);
    rig.window->channel(1)->connection()->fakeReceive(Sim::counted(1));
    const int rows = rig.window->traceModel()->rowCount();

    // The file that is being written, chosen again: nothing happens.
    startLog(rig, a);
    QCOMPARE(rig.window->traceModel()->rowCount(), rows);

    // Another file: the first one is closed whole before the second starts,
    // and the second loses its old content.
    startLog(rig, b);
    QCOMPARE(rowsOf(rig, "Log", rows), QStringList({ "Stopped logging to " + a + "|-1", "Logging to " + b + "|-1" }));
    QCOMPARE(TestFiles::readAll(a).count('\n'), 1);
    QVERIFY(TestFiles::readAll(a).contains("\"1 Msg\""));
    rig.window->channel(1)->connection()->fakeReceive(Sim::counted(2));

    // A file that cannot be made: logging into b goes on, and the setting
    // keeps naming b.
    const int before = rig.window->traceModel()->rowCount();
    startLog(rig, a + "/below-a-file.csv");
    QCOMPARE(rowsOf(rig, "Log", before), QStringList({ "Not a directory|2" }));
    QCOMPARE(logPathSetting(), b);
    QVERIFY(rig.action("m_act_log_stop")->isEnabled());

    // Cancelled: nothing changes.
    const int cancelled = rig.window->traceModel()->rowCount();
    startLog(rig, QString());
    QCOMPARE(rig.window->traceModel()->rowCount(), cancelled);

    rig.window->channel(1)->connection()->fakeReceive(Sim::counted(3));
    rig.action("m_act_log_stop")->trigger();
    const QByteArray inB = TestFiles::readAll(b);
    QCOMPARE(inB.count('\n'), 2);
    QVERIFY(!inB.contains("old content"));
    QCOMPARE(TestFiles::readAll(a).count('\n'), 1);
}

// A line that does not reach the file gives one error row, and logging
// stops as "Stop logging" stops it.
void TestMainWindowLog::writeFailure_data()
{
    QTest::addColumn<bool>("sizeLimit");
    QTest::addColumn<QString>("reason");
    QTest::newRow("full device") << false << "No space left on device";
    QTest::newRow("file size limit") << true << "File too large";
}

void TestMainWindowLog::writeFailure()
{
    QFETCH(bool, sizeLimit);
    QFETCH(QString, reason);
    const auto started = startedWindow();
    WindowRig &rig = *started;
    const QString file = path(sizeLimit ? "limited.csv" : "full");
    if (!sizeLimit)
        VZ_PRIVATE_DEVICE(file, TestDevices::Full);
    startLog(rig, file);
    const int first = rig.window->traceModel()->rowCount();

    {
        const FileSizeLimit limit(sizeLimit ? 2000 : RLIM_INFINITY);
        QVERIFY(limit.isActive());
        // More than the file's buffer, so that the writes reach the system.
        for (int i = 0; i < 300; ++i)
            rig.window->channel(1)->connection()->fakeReceive(Sim::counted(i, QString(60, QLatin1Char('x'))));
        QTRY_VERIFY_WITH_TIMEOUT(rig.action("m_act_log_start")->isEnabled(), Wait);
        rig.window->channel(1)->connection()->fakeReceive(Sim::counted(1));
    }

    QCOMPARE(rowsOf(rig, "Log", first), QStringList({ reason + "|2", "Stopped logging to " + file + "|-1" }));
    QVERIFY(!rig.action("m_act_log_stop")->isEnabled());
}

void TestMainWindowLog::logToPipe_data()
{
    QTest::addColumn<bool>("reader");
    QTest::newRow("nobody reads") << false;
    QTest::newRow("something reads") << true;
}

// A pipe as the log: written when something reads from it; when nothing
// does, refused at once with one error row instead of stalling the window.
void TestMainWindowLog::logToPipe()
{
    QFETCH(bool, reader);
    const QString pipe = path("pipe.csv");
    VZ_SPECIAL_FILE(pipe, SpecialFiles::Pipe);
    const int fd = reader ? ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    QVERIFY(!reader || fd >= 0);
    const auto started = startedWindow();
    WindowRig &rig = *started;
    const int first = rig.window->traceModel()->rowCount();
    startLog(rig, pipe);
    if (!reader) {
        QCOMPARE(rowsOf(rig, "Log", first), QStringList({ "nothing reads from the pipe|2" }));
        QVERIFY(logPathSetting().isEmpty());
        QVERIFY(!rig.action("m_act_log_stop")->isEnabled());
        return;
    }
    QCOMPARE(rowsOf(rig, "Log", first), QStringList({ "Logging to " + pipe + "|-1" }));
    rig.window->channel(1)->connection()->fakeReceive(Sim::counted(1));
    rig.action("m_act_log_stop")->trigger();
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    QVERIFY(n > 0 && QByteArray(buffer, int(n)).contains("\"1 Msg\""));
}

// Lines reach the file one second after the last one, not at once.
void TestMainWindowLog::flushTimer()
{
    const auto started = startedWindow();
    WindowRig &rig = *started;
    const QString file = path("flushed.csv");
    startLog(rig, file);
    rig.window->channel(1)->connection()->fakeReceive(Sim::counted(1));
    QCOMPARE(QFileInfo(file).size(), qint64(0));
    QTRY_VERIFY_WITH_TIMEOUT(TestFiles::readAll(file).contains("\"1 Msg\""), Wait);
    rig.action("m_act_log_stop")->trigger();
}

// The window destroyed while logging, before the flush timer ran: the file
// is closed with every row in it.
void TestMainWindowLog::windowEndedWhileLogging()
{
    auto started = startedWindow();
    const QString file = path("ended.csv");
    startLog(*started, file);
    started->window->channel(1)->connection()->fakeReceive(Sim::counted(1));
    QCOMPARE(QFileInfo(file).size(), qint64(0));
    started.reset();
    QVERIFY(TestFiles::readAll(file).contains("\"1 Msg\""));
}

// A replay is framed by separators and its "Log" row; a file that cannot
// be read adds one error row and changes nothing else.
void TestMainWindowLog::replayFrame()
{
    const auto started = startedWindow();
    WindowRig &rig = *started;
    const QString file = path("some.csv");
    TestFiles::writeAll(file, "2024-03-05T10:20:30.400,\"1 Con\",\"Connected\",,,\n");
    int first = rig.window->traceModel()->rowCount();
    {
        const auto dialog = choose(file);
        rig.action("m_act_log_play")->trigger();
        QVERIFY(dialog->answered());
    }
    QCOMPARE(rig.rowsFrom(first), QStringList({ "||-1", "Log|Replay of file " + file + "|-1", "1 Con|Connected|-1", "||-1" }));
    QCOMPARE(logPathSetting(), file);

    first = rig.window->traceModel()->rowCount();
    {
        const auto dialog = choose(path("missing.csv"));
        rig.action("m_act_log_play_hex")->trigger();
        QVERIFY(dialog->answered());
    }
    QCOMPARE(rig.rowsFrom(first), QStringList({ "Log|No such file or directory|2" }));
    QCOMPARE(logPathSetting(), file);

    first = rig.window->traceModel()->rowCount();
    {
        const auto dialog = choose(file);
        rig.action("m_act_log_play_hex")->trigger();
        QVERIFY(dialog->answered());
    }
    QCOMPARE(rig.rowsFrom(first),
             QStringList({ "||-1", "Log|Replay hex dump of file " + file + "|-1", "1 Con|Connected|-1", "||-1" }));
}

void TestMainWindowLog::replayRefusesSpecialFile_data()
{
    SpecialFiles::addStallingRows();
}

// A pipe nobody writes to, or a device without end, picked for a replay is
// refused at once with one error row: neither may stall the window.
void TestMainWindowLog::replayRefusesSpecialFile()
{
    QFETCH(SpecialFiles::Kind, kind);
    const QString file = path("special.csv");
    VZ_SPECIAL_FILE(file, kind);
    const auto started = startedWindow();
    WindowRig &rig = *started;
    const int first = rig.window->traceModel()->rowCount();
    {
        const auto dialog = choose(file);
        rig.action("m_act_log_play")->trigger();
        QVERIFY(dialog->answered());
    }
    QCOMPARE(rig.rowsFrom(first), QStringList({ "Log|not a regular file|2" }));
    QVERIFY(logPathSetting().isEmpty());
}

// Nothing replayed goes into a running log, the log goes on afterwards, and
// Auto scroll is off during the replay and as before after it.
void TestMainWindowLog::replayWhileLogging()
{
    const auto started = startedWindow();
    WindowRig &rig = *started;
    rig.action("m_act_trace_raw")->trigger();
    const QString log = path("running.csv");
    startLog(rig, log);
    rig.window->channel(1)->connection()->fakeReceive(Sim::counted(1));

    const QString replayed = path("replayed.csv");
    TestFiles::writeAll(replayed, "2024-03-05T10:20:30.400,\"1 Raw\",\"0000: 05 00 01 F0 05 10 01 00 93\",3,,\n");
    bool autoScrollDuring = true;
    connect(rig.window->channel(1), &Channel::appended,
            [&](const QModelIndex &) { autoScrollDuring = rig.action("m_act_autoscroll")->isChecked(); });
    QVERIFY(rig.action("m_act_autoscroll")->isChecked());
    {
        const auto dialog = choose(replayed);
        rig.action("m_act_log_play_hex")->trigger();
        QVERIFY(dialog->answered());
    }
    QVERIFY(!autoScrollDuring);
    QVERIFY(rig.action("m_act_autoscroll")->isChecked());
    // Channel 2: channel 1 now holds the replayed frame's last bytes.
    rig.window->channel(2)->connection()->fakeReceive(Sim::counted(2));
    rig.action("m_act_log_stop")->trigger();
    const QByteArray written = TestFiles::readAll(log);
    QCOMPARE(written.count('\n'), 4);   // a raw row and a message row each time
    QVERIFY(!written.contains("2024-03-05"));
}

// With Link on, a replayed frame that channel 1 takes in goes out of
// channel 2 to its device, as received traffic would.
void TestMainWindowLog::hexReplayReachesLinkedDevice()
{
    SimDevice one;
    SimDevice two;
    const auto rig = windowFor(one, &two);
    QVERIFY(rig);
    QVERIFY(MainWindow::global[MainWindow::LinkChannels]);
    const QString file = path("frames.csv");
    TestFiles::writeAll(file,
                        "2024-03-05T10:20:30.400,\"1 Raw\",\"0000: 91 00 01 02  \",3,,\n"
                        "2024-03-05T10:20:30.500,\"2 Raw\",\"0000: 92 55 93\",9,,\n"
                        "2024-03-05T10:20:30.600,\"1 Raw\",\"0000: 03 93 91 04\",3,,\n");
    const auto dialog = choose(file);
    rig->action("m_act_log_play_hex")->trigger();
    QVERIFY(dialog->answered());
    QVERIFY(two.waitForBytes(6, Wait));
    QCOMPARE(two.wire(), QByteArray::fromHex("910001020393"));
    QVERIFY(one.waitForBytes(3, Wait));
    QCOMPARE(one.wire(), QByteArray::fromHex("925593"));
}

// Traffic from the device, logged, comes back by the plain replay as the
// same rows with the same times.
void TestMainWindowLog::loggedTrafficComesBack()
{
    SimDevice device;
    const auto rig = windowFor(device);
    QVERIFY(rig);
    rig->action("m_act_trace_raw")->trigger();
    const QString file = path("round.csv");
    startLog(*rig, file);
    const int first = rig->window->traceModel()->rowCount();
    QVERIFY(device.send(Sim::stream({ Sim::withList(), Sim::counted(5, "a, \"b\"") })));
    QTRY_VERIFY_WITH_TIMEOUT(rig->rowsFrom(first).size() >= 3, Wait);
    rig->action("m_act_log_stop")->trigger();
    const int last = rig->window->traceModel()->rowCount() - 1;   // "Stopped logging to"

    const TraceModel *model = rig->window->traceModel();
    auto rowAt = [model](int i) {
        const TraceItem *item = model->index2item(model->index(i, 0));
        return QStringList{ item->data.label, item->data.text, QString::number(item->data.colour),
                            QString::number(item->data.source), item->data.time.toLocalTime().toString(Qt::ISODateWithMs),
                            QString::number(item->childCount()) }
            .join('|');
    };
    QStringList traced;
    for (int i = first; i < last; ++i)
        traced << rowAt(i);

    rig->action("m_act_clear_all")->trigger();
    const auto dialog = choose(file);
    rig->action("m_act_log_play")->trigger();
    QVERIFY(dialog->answered());
    // The replay's own rows (separators, its "Log" row, which is newer
    // than the logged rows and so placed after them) left out.
    QStringList replayed;
    for (int i = 0; i < model->rowCount(); ++i) {
        const QString label = model->index2item(model->index(i, 0))->data.label;
        if (!label.isEmpty() && label != QLatin1String("Log"))
            replayed << rowAt(i);
    }
    QCOMPARE(replayed, traced);
}

QTEST_MAIN(TestMainWindowLog)
#include "tst_mainwindow_log.moc"
