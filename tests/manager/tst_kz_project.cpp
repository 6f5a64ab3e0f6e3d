// The project document: loading both file formats, replacing and re-reading
// the description, saving, builds through a recording stand-in of kzmake,
// device resets after builds, the translation report, the pool link and the
// writes of the pool's file under bursts of device reports.
#include "project_fixture.h"
#include "workspace_fixture.h"

#include "immutable_file.h"
#include "savefile.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

using namespace WorkspaceTest;

namespace {

// The exact line the project logs after it reads its file again; tests wait for it in f.log or in
// the message signal, so it must match the project's wording byte for byte.
const QString Reloaded = QStringLiteral("[Project] demo.kzp: Reloaded");

// Reloads and pool writes come this much later in the tests, which need not
// wait out the second of the real delays (delaysOfASecond shows those).
const int ShortDelayMs = 20;

// Both delays are set right after the fixture is built and before its file is loaded, in every
// test that calls this.
void shortenDelays(KzProject *project)
{
    project->setReloadDelay(ShortDelayMs);
    project->setPoolSaveDelay(ShortDelayMs);
}

// Replaces a file the three ways editors do.
enum Replace { InPlace, Renamed, RenamedWithBackup };

// how holds a Replace value as an int, so it can come from a test data column; InPlace rewrites
// the same file, the other two go through SaveFile::write, whose last argument is true only for
// RenamedWithBackup.
void replaceFile(const QString &path, const QByteArray &bytes, int how)
{
    if (how == InPlace)
        TestFiles::writeAll(path, bytes);
    else
        QVERIFY(SaveFile::write(path, bytes, nullptr, how == RenamedWithBackup));
}

// A device's answer to a scan, built from the DISCOVER layout: "DISCOVER",
// command 2, tag-length-value fields (the MAC, a board name and the serial
// number) and a CRC-8 (Dallas/Maxim, reflected 0x8C, start 0xFF).
QByteArray infoFrame(quint64 mac, quint64 serial)
{
    // Writes the low bytes of value, most significant first: be(2, 2) gives the bytes 0x00 0x02,
    // and be(mac, 6) keeps the lowest 48 bits.
    const auto be = [](quint64 value, int bytes) {
        QByteArray b;
        for (int i = bytes - 1; i >= 0; --i)
            b += char(value >> (8 * i));
        return b;
    };
    // The two-byte length counts the data plus two, so tlv(0x0301, "ctl") is 00 05 03 01 followed
    // by the three letters.
    const auto tlv = [&be](quint16 tag, const QByteArray &data) { return be(data.size() + 2, 2) + be(tag, 2) + data; };
    // The MAC takes six bytes and the serial eight, so serials up to 0xFFFF used below fit with
    // room to spare.
    const QByteArray body = QByteArray("DISCOVER") + be(2, 2) + tlv(0x1500, be(mac, 6)) + tlv(0x0301, "ctl")
        + tlv(0x1803, be(serial, 8));
    // The CRC runs over every byte of the body, bit by bit and lowest bit first, and only the
    // body: the CRC byte itself is not included.
    unsigned char crc = 0xFF;
    for (const char c : body) {
        crc ^= quint8(c);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 1) ? (crc >> 1) ^ 0x8C : crc >> 1;
    }
    // The frame is the body plus one trailing CRC byte.
    return body + char(crc);
}

// Hands one frame straight to the server's dispatch, as if it had come from a fixed sender address
// and port; no socket is used, so reports are handled synchronously and in order.
void report(FWSServer *server, quint64 mac, quint64 serial)
{
    const QByteArray frame = infoFrame(mac, serial);
    server->dispatch(IPv4(0xC0000214), 65533, reinterpret_cast<const unsigned char *>(frame.constData()),
                     unsigned(frame.size()));
}

// Counts the writes of pool state files named demo.kzn, from the debug line
// each successful write leaves.
int poolWrites = 0;
// The handler that was installed before countPoolWrites, kept so that every other message still
// reaches it.
QtMessageHandler nextHandler = nullptr;

// Counts and swallows only debug messages ending in "/demo.kzn: Saved"; warnings and every other
// line go on to the previous handler unchanged.
void countPoolWrites(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtDebugMsg && text.endsWith(QLatin1String("/demo.kzn: Saved")))
        ++poolWrites;
    else
        nextHandler(type, context, text);
}

// Counts only while it is alive: the constructor zeroes the count and installs the handler, and
// the destructor puts the previous handler back at the end of the test's scope.
struct PoolWriteCounter
{
    PoolWriteCounter()
    {
        poolWrites = 0;
        nextHandler = qInstallMessageHandler(countPoolWrites);
    }
    ~PoolWriteCounter() { qInstallMessageHandler(nextHandler); }
};

} // namespace

// Each private slot is one test; a slot ending in _data supplies the rows for the slot of the same
// name without it.
class TestKzProject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void load_data();
    void load();
    void formatOneStaysUntilModifiedSave();
    void setSpec();
    void outsideEditReloads_data();
    void outsideEditReloads();
    void reloadWhileModifiedKeepsChanges();
    void delaysOfASecond();
    void saveOnlyWhenModified();
    void failedSaveKeepsChanges();
    void savedWhereTheBackupCannotGo();
    void buildSavesFirstAndReloads();
    void buildDuringBuildDoesNothing();
    void buildResets_data();
    void buildResets();
    void failedBuildKeepsError();
    void translationReport();
    void poolLink();
    void poolWritesCoalesce();
};

// Runs once before the first test, so every test sees the same organization and application names.
void TestKzProject::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
}

// content is written as the project file unless missing is set; ok is what loadFile must return;
// log is the exact log of that load; error is a text that errorString must contain when the load
// fails.
void TestKzProject::load_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("missing");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("error");

    const QString notProject = QStringLiteral("This is not a VantrelManager project file.");
    QTest::newRow("format 2") << projectXml(QStringLiteral("Demo")) << false << true
                              << QStringList{"[Project] demo.kzp: Loaded"} << QString();
    QTest::newRow("format 1")
        << QByteArray("<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"http://morvane.example/Vantrel/Project/2009\">"
                      "<Project Name=\"Demo\" Version=\"0.9\"/></VantrelProject>\n")
        << false << true
        << QStringList{"[Project] demo.kzp: Old file format detected. Will be upgraded to new format on next save.",
                       "[Project] demo.kzp: Loaded"}
        << QString();
    QTest::newRow("broken format 2")
        << QByteArray("<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"http://morvane.example/Vantrel/Project/2009/42\">"
                      "<Project Name=\"x\"><Filesystem><Merge Type=\"file\"/></Filesystem></Project></VantrelProject>\n")
        << false << false << QStringList() << QStringLiteral("demo.kzp, Line 2");
    QTest::newRow("broken format 1")
        << QByteArray("<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"http://morvane.example/Vantrel/Project/2009\">"
                      "<Project Name=\"a\" BuildInstaller=\"maybe\"/></VantrelProject>\n")
        << false << false << QStringList() << QStringLiteral("maybe");
    QTest::newRow("not a project") << QByteArray("<?xml version=\"1.0\"?>\n<html><body/></html>\n") << false << false
                                   << QStringList() << notProject;
    // The length is given explicitly so that the leading zero byte does not cut the array short.
    QTest::newRow("not XML") << QByteArray("\x00\xff\x01garbage", 10) << false << false << QStringList() << notProject;
    QTest::newRow("missing") << QByteArray() << true << false << QStringList() << QStringLiteral("The file cannot be read");
}

// A good "Before" project is loaded first, and the log and change count are cleared, so only the
// second load is measured and a failed load can be seen to keep the earlier description.
void TestKzProject::load()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, missing);
    QFETCH(bool, ok);
    QFETCH(QStringList, log);
    QFETCH(QString, error);

    ProjectFixture f(projectXml(QStringLiteral("Before")));
    QVERIFY(f.project->loadFile(f.file));
    f.log.clear();
    f.changes = 0;

    const QString other = f.folder + QStringLiteral("/demo.kzp");
    // The file is removed before the row's content is written, so the "missing" row leaves no file
    // at all.
    QVERIFY(QFile::remove(other));
    if (!missing)
        TestFiles::writeAll(other, content);
    QCOMPARE(f.project->loadFile(other), ok);
    QCOMPARE(f.log, log);
    if (ok) {
        QCOMPARE(f.project->spec().name, QStringLiteral("Demo"));
        QCOMPARE(f.project->projectFileName(), other);
        QCOMPARE(f.changes, 1);
    } else {
        // The description that was there stays.
        QVERIFY2(f.project->errorString().contains(error), qPrintable(f.project->errorString()));
        QCOMPARE(f.project->spec().name, QStringLiteral("Before"));
        QCOMPARE(f.changes, 0);
    }
    // Loading never marks the description modified and never rewrites the file, not even the
    // format-1 file that is to be upgraded.
    QVERIFY(!f.project->spec().dirty);
    QCOMPARE(TestFiles::readAll(other), content);
}

// A save with nothing modified leaves the format-1 bytes alone; only a modified save writes the
// newer namespace, and it keeps the old bytes as the .bak file.
void TestKzProject::formatOneStaysUntilModifiedSave()
{
    const QByteArray old("<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"http://morvane.example/Vantrel/Project/2009\">"
                         "<Project Name=\"Old\" Version=\"0.9\"/></VantrelProject>\n");
    ProjectFixture f(old);
    QVERIFY(f.project->loadFile(f.file));
    QVERIFY(f.project->saveProject());
    QCOMPARE(TestFiles::readAll(f.file), old);

    ProjectSpec changed = f.project->spec();
    changed.version = QStringLiteral("1.0");
    changed.dirty = true;
    f.project->setSpec(changed);
    QVERIFY(f.project->saveProject());
    const QByteArray saved = TestFiles::readAll(f.file);
    QVERIFY2(saved.contains("http://morvane.example/Vantrel/Project/2009/42"), saved.constData());
    QVERIFY(saved.contains("Version=\"1.0\""));
    QCOMPARE(TestFiles::readAll(f.file + QStringLiteral(".bak")), old);
}

// The dirty flag does not count in the comparison: an equal description passed with dirty set
// emits no change and leaves the project unmodified.
void TestKzProject::setSpec()
{
    ProjectFixture f;
    QVERIFY(f.project->loadFile(f.file));
    f.changes = 0;

    // Equal descriptions, the modified flag aside: nothing happens.
    ProjectSpec same = f.project->spec();
    same.dirty = true;
    f.project->setSpec(same);
    QCOMPARE(f.changes, 0);
    QVERIFY(!f.project->spec().dirty);
    QVERIFY(!f.project->isDirty());

    ProjectSpec changed = f.project->spec();
    changed.name = QStringLiteral("Other");
    changed.dirty = true;
    f.project->setSpec(changed);
    QCOMPARE(f.changes, 1);
    QCOMPARE(f.project->spec().name, QStringLiteral("Other"));
    QVERIFY(f.project->spec().dirty);
    QVERIFY(f.project->isDirty());
}

// The last row checks that the project's own save does not stop it from noticing outside edits
// later.
void TestKzProject::outsideEditReloads_data()
{
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("ownSaveFirst");

    QTest::newRow("written in place") << int(InPlace) << false;
    QTest::newRow("replaced by renaming") << int(Renamed) << false;
    QTest::newRow("replaced, old file kept as backup") << int(RenamedWithBackup) << false;
    QTest::newRow("after the project saved it") << int(InPlace) << true;
}

// Each row replaces the file twice, so a watch that only catches the first replacement fails on
// the second name.
void TestKzProject::outsideEditReloads()
{
    QFETCH(int, how);
    QFETCH(bool, ownSaveFirst);

    ProjectFixture f;
    shortenDelays(f.project);
    QVERIFY(f.project->loadFile(f.file));
    if (ownSaveFirst) {
        ProjectSpec changed = f.project->spec();
        changed.version = QStringLiteral("2.0");
        changed.dirty = true;
        f.project->setSpec(changed);
        QVERIFY(f.project->saveProject());
    }

    // Two edits one after the other: the second one is seen too.
    for (const char *name : {"Second", "Third"}) {
        f.log.clear();
        f.changes = 0;
        replaceFile(f.file, projectXml(QLatin1String(name)), how);
        // Five seconds cover the short reload delay plus the time the file system takes to report
        // the change.
        QTRY_VERIFY_WITH_TIMEOUT(f.log.contains(Reloaded), 5000);
        QCOMPARE(f.project->spec().name, QLatin1String(name));
        QCOMPARE(f.changes, 1);
    }
}

// An outside write while the description is modified logs a yellow note and keeps the project's
// own description, and it stays dirty.
void TestKzProject::reloadWhileModifiedKeepsChanges()
{
    ProjectFixture f;
    shortenDelays(f.project);
    QVERIFY(f.project->loadFile(f.file));
    ProjectSpec mine = f.project->spec();
    mine.name = QStringLiteral("Mine");
    mine.dirty = true;
    f.project->setSpec(mine);

    f.log.clear();
    TestFiles::writeAll(f.file, projectXml(QStringLiteral("Theirs")));
    // The ANSI escape 33 colours the note yellow and 0 resets it; both are part of the text that
    // is compared.
    const QString note = QStringLiteral("[Project] \x1b[33mdemo.kzp: Changed on disk; unsaved changes kept\x1b[0m");
    QTRY_VERIFY_WITH_TIMEOUT(f.log.contains(note), 5000);
    QCOMPARE(f.project->spec().name, QStringLiteral("Mine"));
    QVERIFY(f.project->spec().dirty);

    // The same for a device that boots: the reload it asks for keeps them.
    f.log.clear();
    f.project->triggerReload();
    QTRY_VERIFY_WITH_TIMEOUT(f.log.contains(note), 5000);
    QCOMPARE(f.project->spec().name, QStringLiteral("Mine"));

    // Once saved, the file is the project's again.
    QVERIFY(f.project->saveProject());
    QVERIFY(TestFiles::readAll(f.file).contains("Name=\"Mine\""));
}

// The real delays: a reload a second after its trigger, a pool write a
// second after the change that made the pool dirty. Coarse timers may fire
// up to 5% early.
void TestKzProject::delaysOfASecond()
{
    // Before the fixture, which the notices below may still reach as it goes.
    qint64 reloadedAt = -1;
    // Stays -1 until the pool reports it is no longer dirty, which marks its write.
    qint64 writtenAt = -1;
    // Both times are measured from the same start, taken just before the two triggers.
    QElapsedTimer clock;
    ProjectFixture f;
    QVERIFY(f.open());
    // The project is the context object, so the lambda is disconnected once the project is
    // destroyed.
    QObject::connect(f.project, &KzProject::message, f.project, [&](const QString &line) {
        if (line == Reloaded)
            reloadedAt = clock.elapsed();
    });
    QObject::connect(f.project->pool(), &FWSPoolItem::dirtyChanged, f.project, [&](bool dirty) {
        if (!dirty)
            writtenAt = clock.elapsed();
    });
    // The reload trigger and the device that dirties the pool follow each other at once, so both
    // delays start from about the same moment.
    clock.start();
    f.project->triggerReload();
    f.addDevice(0x02a75e000001);
    QVERIFY(f.project->pool()->isDirty());
    QTRY_VERIFY_WITH_TIMEOUT(reloadedAt >= 0 && writtenAt >= 0, 10000);
    // 950 ms is one second less the 5% that coarse timers may fire early.
    QVERIFY2(reloadedAt >= 950, qPrintable(QString::number(reloadedAt)));
    QVERIFY2(writtenAt >= 950, qPrintable(QString::number(writtenAt)));
}

// saveProject returns true here even though it writes nothing, and it makes no .bak file.
void TestKzProject::saveOnlyWhenModified()
{
    ProjectFixture f;
    QVERIFY(f.open());
    const QByteArray before = TestFiles::readAll(f.file);
    f.log.clear();
    f.changes = 0;

    // A dirty pool alone does not make the description worth writing.
    f.addDevice(0x02a75e000001);
    QVERIFY(f.project->saveProject());
    QCOMPARE(TestFiles::readAll(f.file), before);
    QVERIFY(!f.log.contains(QStringLiteral("[Project] demo.kzp: Saved")));
    QVERIFY(!QFileInfo::exists(f.file + QStringLiteral(".bak")));

    ProjectSpec changed = f.project->spec();
    changed.version = QStringLiteral("3.1");
    changed.dirty = true;
    f.project->setSpec(changed);
    // The count is reset after setSpec, so only the change signal of the save itself is counted.
    f.changes = 0;
    QVERIFY(f.project->saveProject());
    QCOMPARE(f.log.last(), QStringLiteral("[Project] demo.kzp: Saved"));
    QCOMPARE(f.changes, 1);
    QVERIFY(!f.project->spec().dirty);
    QVERIFY(TestFiles::readAll(f.file).contains("Version=\"3.1\""));
    QCOMPARE(TestFiles::readAll(f.file + QStringLiteral(".bak")), before);
}

// The save must fail: it returns false, logs one line, emits no change, leaves the description
// dirty and leaves the file's bytes as they were.
void TestKzProject::failedSaveKeepsChanges()
{
    ProjectFixture f;
    QVERIFY(f.project->loadFile(f.file));
    const QByteArray before = TestFiles::readAll(f.file);
    // A folder where the backup goes stops the save, also for root.
    QVERIFY(QDir().mkpath(f.file + QStringLiteral(".bak/keep")));

    ProjectSpec changed = f.project->spec();
    changed.version = QStringLiteral("9");
    changed.dirty = true;
    f.project->setSpec(changed);
    f.log.clear();
    f.changes = 0;
    QVERIFY(!f.project->saveProject());
    QCOMPARE(f.log, QStringList{"[Project] Cannot save project file " + f.file});
    QCOMPARE(f.changes, 0);
    QVERIFY(f.project->spec().dirty);
    QVERIFY(f.project->isDirty());
    QCOMPARE(TestFiles::readAll(f.file), before);
    // Only regular files are listed, so the .bak folder does not show up, but a temporary file
    // left behind by the failed save would.
    QCOMPARE(QDir(f.folder).entryList(QDir::Files), QStringList{"demo.kzp"});
}

// The file in place is saved, even where the previous version cannot take
// the backup's place: the log says so, in the warning's colour.
void TestKzProject::savedWhereTheBackupCannotGo()
{
    // The .bak file holds "older" and is kept by VZ_IMMUTABLE for the rest of the test, which the
    // expected warning ties to EPERM.
    ProjectFixture f;
    QVERIFY(f.project->loadFile(f.file));
    TestFiles::writeAll(f.file + QStringLiteral(".bak"), "older");
    VZ_IMMUTABLE(frozen, f.file + QStringLiteral(".bak"));

    ProjectSpec changed = f.project->spec();
    changed.version = QStringLiteral("9");
    changed.dirty = true;
    f.project->setSpec(changed);
    f.log.clear();
    QVERIFY(f.project->saveProject());
    // "Saved" comes first and the warning second; %1 is the full path in both places and %2 is the
    // system text for EPERM.
    QCOMPARE(f.log, (QStringList{ QStringLiteral("[Project] demo.kzp: Saved"),
                                  QStringLiteral("[Project] \x1b[33mSaved %1, but cannot keep the previous version as "
                                                 "%1.bak: %2.\x1b[0m")
                                      .arg(f.file, QString::fromLatin1(strerror(EPERM))) }));
    QVERIFY(!f.project->isDirty());
    QVERIFY(TestFiles::readAll(f.file).contains("Version=\"9\""));
    // The backup that could not be replaced keeps its earlier content.
    QCOMPARE(TestFiles::readAll(f.file + QStringLiteral(".bak")), QByteArray("older"));
    QCOMPARE(QDir(f.folder).entryList(QDir::Files), (QStringList{ "demo.kzp", "demo.kzp.bak" }));
}

// StubPrograms lives for the whole test, so buildProject runs the recording program in place of
// kzmake.
void TestKzProject::buildSavesFirstAndReloads()
{
    StubPrograms stubs;
    ProjectFixture f;
    shortenDelays(f.project);
    QVERIFY(f.project->loadFile(f.file));
    ProjectSpec changed = f.project->spec();
    changed.version = QStringLiteral("4.2");
    changed.dirty = true;
    f.project->setSpec(changed);
    f.log.clear();
    f.changes = 0;

    QSignalSpy done(f.project, &KzProject::buildDone);
    // The description is modified, so the build writes it first: "Saved" must come before the blue
    // "Start" in the log.
    f.project->buildProject();
    QVERIFY(done.wait(20000));
    QVERIFY(TestFiles::readAll(f.file).contains("Version=\"4.2\""));
    QCOMPARE(f.log.mid(0, 2), QStringList({"[Project] demo.kzp: Saved", "[Build] \x1b[34mStart\x1b[0m"}));

    // The file written before the build is read again, and is what the
    // project holds already: the save made the only change.
    QTRY_VERIFY_WITH_TIMEOUT(f.log.contains(Reloaded), 5000);
    // A count of one means the reload after the build found the file equal to what the project
    // already held.
    QCOMPARE(f.changes, 1);
}

// While a build runs, rebuildProject and cleanFirmwareFolder start nothing and save nothing, even
// though setSpec has meanwhile made the description dirty.
void TestKzProject::buildDuringBuildDoesNothing()
{
    StubPrograms stubs;
    stubs.setOutput("first\n", "second\n");
    ProjectFixture f;
    QVERIFY(f.project->loadFile(f.file));
    f.log.clear();
    QSignalSpy started(f.project, &KzProject::buildStarted);
    QSignalSpy done(f.project, &KzProject::buildDone);

    f.project->buildProject();
    QVERIFY(f.project->isBuilding());
    ProjectSpec changed = f.project->spec();
    changed.dirty = true;
    changed.version = QStringLiteral("5");
    f.project->setSpec(changed);
    f.project->rebuildProject();
    f.project->cleanFirmwareFolder();
    QCOMPARE(started.count(), 1);
    QVERIFY(done.wait(20000));
    // A short wait lets any second buildDone arrive before the count is checked.
    QTest::qWait(100);
    QCOMPARE(done.count(), 1);
    QCOMPARE(stubs.starts().size(), 1);
    // Only the first request ran, with its arguments "--" and the project file name.
    QCOMPARE(stubs.starts()[0].args, QStringList({"--", "demo.kzp"}));
    QCOMPARE(f.log.count(QStringLiteral("[Build] \x1b[34mStart\x1b[0m")), 1);
    // The requests during the build saved nothing either.
    QVERIFY(f.project->spec().dirty);
    QVERIFY(!TestFiles::readAll(f.file).contains("Version=\"5\""));
}

// Devices are reset only after a Build or RebuildAll that exits with 0 while the pool is enabled.
void TestKzProject::buildResets_data()
{
    QTest::addColumn<int>("operation");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("poolEnabled");
    QTest::addColumn<bool>("resets");

    QTest::newRow("build") << int(Project::Build) << 0 << true << true;
    QTest::newRow("rebuild") << int(Project::RebuildAll) << 0 << true << true;
    QTest::newRow("clear obsolete") << int(Project::ClearObsolete) << 0 << true << false;
    QTest::newRow("clean firmware folder") << int(Project::CleanFirmwareFolder) << 0 << true << false;
    QTest::newRow("failed build") << int(Project::Build) << 1 << true << false;
    QTest::newRow("pool disabled") << int(Project::Build) << 0 << false << false;
}

// Three devices are added and the second one is added with false; the operation column selects
// which project method starts the run.
void TestKzProject::buildResets()
{
    QFETCH(int, operation);
    QFETCH(int, exitCode);
    QFETCH(bool, poolEnabled);
    QFETCH(bool, resets);

    StubPrograms stubs;
    stubs.setOutput("[kzmake] working\n");
    stubs.setExitCode(exitCode);
    ProjectFixture f;
    QVERIFY(f.open());
    f.addDevice(0x02a75e000001);
    f.addDevice(0x02a75e000002, false);
    f.addDevice(0x02a75e000003);
    f.project->pool()->setEnabled(poolEnabled);
    f.log.clear();

    QSignalSpy done(f.project, &KzProject::buildDone);
    switch (operation) {
    case Project::Build: f.project->buildProject(); break;
    case Project::RebuildAll: f.project->rebuildProject(); break;
    case Project::ClearObsolete: f.project->clearObsolete(); break;
    default: f.project->cleanFirmwareFolder(); break;
    }
    QVERIFY(done.wait(20000));
    // The first argument of buildDone is the success flag, true only for exit code 0.
    QCOMPARE(done[0][0].toBool(), exitCode == 0);
    QCOMPARE(stubs.starts().size(), 1);
    QCOMPARE(stubs.starts()[0].cwd, f.folder);
    QCOMPARE(stubs.starts()[0].args.last(), QStringLiteral("demo.kzp"));
    // Reload lines are removed before comparing, since the project may read its file again after
    // the run; the last line is green for done or red for failed.
    QCOMPARE(withoutReloads(f.log), QStringList({"[Build] \x1b[34mStart\x1b[0m", "[kzmake] working",
                                 exitCode == 0 ? "[Build] \x1b[32mdone\x1b[0m" : "[Build] \x1b[31mfailed\x1b[0m"}));
    QVERIFY(!f.project->isBuilding());

    // The enabled devices of the pool, in list order; the server is not
    // started, so nothing is sent.
    const QStringList expected = resets ? QStringList({"[FWS] Reset MAC(02:A7:5E:00:00:01)",
                                                       "[FWS] Reset MAC(02:A7:5E:00:00:03)"})
                                        : QStringList();
    // Device 2 is missing from the expected resets.
    QCOMPARE(f.serverLog, expected);
}

// errorString keeps the failure of a build until the next build succeeds, which clears it.
void TestKzProject::failedBuildKeepsError()
{
    StubPrograms stubs;
    stubs.setExitCode(2);
    ProjectFixture f;
    QVERIFY(f.project->loadFile(f.file));
    QSignalSpy done(f.project, &KzProject::buildDone);
    f.project->buildProject();
    QVERIFY(done.wait(20000));
    QCOMPARE(f.project->errorString(), QStringLiteral("Make process returned 2."));

    stubs.setExitCode(0);
    f.project->buildProject();
    QVERIFY(done.wait(20000));
    QCOMPARE(f.project->errorString(), QString());

    // A build that cannot start: no kzmake in the program folder.
    Kzm::setProgramFolder(f.folder);
    f.project->cleanFirmwareFolder();
    QVERIFY(done.wait(20000));
    QCOMPARE(done.last()[0].toBool(), false);
    QCOMPARE(f.project->errorString(), QStringLiteral("Make process failed to start."));
}

// The report is read from obj/translations/report.xml under the project folder and only when asked
// for.
void TestKzProject::translationReport()
{
    ProjectFixture f(projectXml(QStringLiteral("Demo"), QStringLiteral("1"),
                                QStringLiteral("<Translation Enabled=\"true\"><Language>de</Language></Translation>\n")));
    QVERIFY(f.project->loadFile(f.file));
    f.log.clear();
    const QString report = f.folder + QStringLiteral("/obj/translations/report.xml");

    // No report yet: nothing to show and nothing to say.
    QVERIFY(f.project->translationReport().isEmpty());
    QVERIFY(f.log.isEmpty());

    QVERIFY(QDir().mkpath(QFileInfo(report).path()));
    TestFiles::writeAll(report, "<?xml version=\"1.0\"?>\n<!DOCTYPE TSREPORT>\n<TSREPORT sourcelanguage=\"en\">\n"
                                "<source filename=\"translations/de.ts\" language=\"de\">"
                                "<stats total=\"5\" unfinished=\"1\" obsolete=\"0\"/></source>\n</TSREPORT>\n");
    const QList<TranslationReport> entries = f.project->translationReport();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries[0].language, QStringLiteral("de"));
    QCOMPARE(entries[0].total, 5u);
    QCOMPARE(entries[0].unfinished, 1u);
    QVERIFY(f.log.isEmpty());

    // Cut-off XML with a non-numeric total: the result is an empty list and exactly one log line,
    // which starts with the report's path and ends with a newline.
    TestFiles::writeAll(report, "<TSREPORT><source language=\"de\"><stats total=\"x\"");
    QVERIFY(f.project->translationReport().isEmpty());
    QCOMPARE(f.log.size(), 1);
    QVERIFY2(f.log[0].startsWith("[Project] " + report + ": "), qPrintable(f.log[0]));
    QVERIFY(f.log[0].endsWith(QLatin1Char('\n')));
}

// Each block checks one order of tear-down between the project and the firmware server.
void TestKzProject::poolLink()
{
    // The project goes first: its pool leaves the firmware server.
    {
        ProjectFixture f;
        shortenDelays(f.project);
        QVERIFY(f.open());
        FWSPoolItem *pool = f.project->pool();
        // The pool links back to the project that owns it.
        QCOMPARE(pool->project(), static_cast<FWSProjectLink *>(f.project));
        const int pools = f.server->model()->poolCount();
        f.addDevice(0x02a75e000001);
        // A dirty pool is written a little later.
        QTRY_VERIFY(!pool->isDirty());
        QVERIFY(QFileInfo::exists(f.folder + QStringLiteral("/demo.kzn")));
        QSignalSpy changed(f.project, &KzProject::projectChanged);
        // A dirty trigger from the model makes the project emit projectChanged once, without
        // marking its description modified.
        f.server->model()->triggerDirty(pool);
        QTRY_COMPARE(changed.count(), 1);
        QVERIFY(!f.project->isDirty());

        delete f.project;
        // Deleting the project takes exactly its one pool out of the server's model.
        QCOMPARE(f.server->model()->poolCount(), pools - 1);
    }
    // The server goes first: the project forgets its pool, whose waiting
    // write is made.
    {
        ProjectFixture f;
        QVERIFY(f.open());
        f.addDevice(0x02a75e000002);
        QVERIFY(f.project->pool()->isDirty());
        // Deleting the server writes the pool's waiting change at once, without waiting out the
        // delay.
        delete f.server;
        QVERIFY(TestFiles::readAll(f.folder + QStringLiteral("/demo.kzn")).contains("02:A7:5E:00:00:02"));
        // The fixture no longer holds the deleted server.
        f.server = nullptr;
        QCOMPARE(f.project->pool(), nullptr);
        QVERIFY(!f.project->isDirty());
        // With no pool left, both calls must return without doing anything; the test only needs
        // them not to crash.
        f.project->resetClients();
        f.project->savePool();
    }
}

// The counter is made only after the first device's write, so that write is not counted.
void TestKzProject::poolWritesCoalesce()
{
    const quint64 mac = 0x02a75e000001;
    ProjectFixture f;
    shortenDelays(f.project);
    QVERIFY(f.open());
    const QString poolFile = f.folder + QStringLiteral("/demo.kzn");
    FWSPoolItem *pool = f.project->pool();
    f.addDevice(mac);
    QTRY_VERIFY(!pool->isDirty());
    const PoolWriteCounter counter;

    // 2000 new reports at once: one write, after the burst.
    for (quint64 serial = 1; serial <= 2000; ++serial)
        report(f.server, mac, serial);
    // No events are served during the loop, so the delay cannot fire and nothing is written yet.
    QCOMPARE(poolWrites, 0);
    QVERIFY(pool->isDirty());
    QTRY_VERIFY_WITH_TIMEOUT(!pool->isDirty(), 10000);
    QCOMPARE(poolWrites, 1);
    // The last serial is 2000, which is 0x7D0 in the sixteen-digit hex form of the file.
    QVERIFY(TestFiles::readAll(poolFile).contains("SerialNumber=\"0x00000000000007D0\""));

    // Spread out, with events served in between: at most one write a delay.
    poolWrites = 0;
    QElapsedTimer clock;
    clock.start();
    for (quint64 serial = 2001; serial <= 4000; ++serial) {
        report(f.server, mac, serial);
        // Serving events every 50 reports lets the delay expire between reports, so several writes
        // are possible.
        if (serial % 50 == 0)
            QCoreApplication::processEvents();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!pool->isDirty(), 10000);
    const qint64 ms = clock.elapsed();
    // The bound allows one write per delay: after 300 ms, at most 1 + 300 / 20 = 16 writes; 4000
    // is 0xFA0 in the file.
    QVERIFY2(poolWrites >= 1 && poolWrites <= 1 + ms / ShortDelayMs,
             qPrintable(QStringLiteral("%1 writes in %2 ms").arg(poolWrites).arg(ms)));
    QVERIFY(TestFiles::readAll(poolFile).contains("SerialNumber=\"0x0000000000000FA0\""));

    // A waiting write is made before the project is saved...
    poolWrites = 0;
    report(f.server, mac, 0xAAAA);
    QVERIFY(pool->isDirty());
    // saveProject writes the waiting pool first, even though the description itself is not
    // modified.
    QVERIFY(f.project->saveProject());
    QCOMPARE(poolWrites, 1);
    QVERIFY(!pool->isDirty());
    QVERIFY(TestFiles::readAll(poolFile).contains("SerialNumber=\"0x000000000000AAAA\""));

    // ... and before the pool is closed with its project.
    report(f.server, mac, 0xBBBB);
    QVERIFY(pool->isDirty());
    delete f.project;
    // The count was not reset after the save, so 2 means exactly one more write, made while the
    // project was deleted.
    QCOMPARE(poolWrites, 2);
    QVERIFY(TestFiles::readAll(poolFile).contains("SerialNumber=\"0x000000000000BBBB\""));
}

// QTEST_MAIN creates the application and runs every slot; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestKzProject)
#include "tst_kz_project.moc"
