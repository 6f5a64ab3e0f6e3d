// Builds of the real chain on a full disk, and builds that stop before the
// texts they compiled are collected: the next build always succeeds with
// whole images and every text.
#include "fault_chain.h"


namespace {

const int FileSystemSize = 256 * 1024;

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void fullDisk_data();
    void fullDisk();
    void textsOfAFailedBuild();

private:
    FaultChain chain;
};

void TestFaults::init()
{
    QVERIFY(chain.setUp());
}

void TestFaults::fullDisk_data()
{
    QTest::addColumn<int>("free");      // bytes left for the build, or
    QTest::addColumn<bool>("during");   // the space taken while it runs
    // A whole build takes about 100 KiB.
    for (int kib : {0, 8, 16, 32, 48, 64, 96})
        QTest::addRow("%d KiB free", kib) << kib * 1024 << false;
    QTest::newRow("filled during the build") << FileSystemSize << true;
}

// The object folder on a small file system of its own: whatever fails for
// want of space, no empty or cut object or translation reaches an image,
// and once there is room the next build succeeds.
void TestFaults::fullDisk()
{
    QFETCH(int, free);
    QFETCH(bool, during);
    VZ_REQUIRE_PROGRAM(QFileInfo::exists(QStringLiteral("/usr/bin/luac5.4")), "luac5.4");
    const Run probe = runProgram(QStringLiteral("unshare"), {"-m", "true"}, chain.dir->path());
    VZ_REQUIRE(probe.exitCode == 0, TestNeeds::root(QStringLiteral("a mount namespace of the test's own (unshare -m)")));

    // A tmpfs over the object folder, filled to leave `free` bytes, in a
    // mount namespace that ends with the script.
    const int size = FileSystemSize;
    QVERIFY(QDir().mkpath(chain.project + QStringLiteral("/obj")));
    QFile chunk(chain.dir->path() + QStringLiteral("/chunk"));
    QVERIFY(chunk.open(QIODevice::WriteOnly));
    chunk.write(QByteArray(4096, 'f'));
    chunk.close();
    const QString script = QStringLiteral(
        "set -u\n"
        "mount -t tmpfs -o size=%1 tmpfs obj || exit 90\n"
        "n=0; while [ $n -lt %2 ]; do cat \"$CHUNK\" >> obj/filler || break; n=$((n + 1)); done\n"
        "if [ %3 = 1 ]; then (while cat \"$CHUNK\" >> obj/filler 2>/dev/null; do sleep 0.01; done) & fi\n"
        "\"$KZMAKE\" > first.log 2>&1; echo \"first $?\"\n"
        "wait\n"
        "rm -f obj/filler\n"
        "\"$KZMAKE\" > second.log 2>&1; echo \"second $?\"\n"
        "cp obj/root.romfs root.copy\n")
        .arg(size).arg((size - free) / 4096).arg(during ? 1 : 0);
    QProcessEnvironment env = chain.environment();
    QMap<QString, QString> extra;
    for (const QString &key : env.keys())
        extra.insert(key, env.value(key));
    extra.insert(QStringLiteral("CHUNK"), chunk.fileName());
    extra.insert(QStringLiteral("KZMAKE"), chain.bin + QStringLiteral("/kzmake"));
    TestChild::Options options;
    options.workingDirectory = chain.project;
    options.environment = extra;
    options.timeoutMs = 300000;
    const Run r = TestChild::run(QStringLiteral("unshare"), {"-m", "sh", "-c", script}, options);
    QVERIFY2(r.exitCode == 0, (r.out + r.err).constData());
    const QByteArray first = readAll(chain.project + QStringLiteral("/first.log"));
    if (r.out.contains("first 0\n")) {
        // It fitted: nothing to see.
    } else {
        // The failed step is named with the reason.
        QVERIFY2(first.contains("[kzmake] "), first.constData());
    }
    QVERIFY2(r.out.contains("second 0\n"), (r.out + readAll(chain.project + QStringLiteral("/second.log"))).constData());
    // The image of the second build, kept when the file system went away.
    QVERIFY(QFile::rename(chain.project + QStringLiteral("/root.copy"), chain.project + QStringLiteral("/obj/root.romfs")));
    chain.checkImages();
}

// A build that stops after compiling, before the texts are collected (a
// translation updater that fails): once it works again, the next build
// collects the new text although nothing is compiled again.
void TestFaults::textsOfAFailedBuild()
{
    VZ_REQUIRE_PROGRAM(QFileInfo::exists(QStringLiteral("/usr/bin/luac5.4")), "luac5.4");
    Run r = chain.kzmake();
    QVERIFY2(r.exitCode == 0, r.err.constData());

    QFile main(chain.project + QStringLiteral("/root/usr/lib/lua/main.lua"));
    QVERIFY(main.open(QIODevice::Append));
    main.write("print(tr(\"A text added later\"))\n");
    main.close();
    QVERIFY(chain.wrapTool(QStringLiteral("kzlupdate"), "#!/bin/sh\necho 'kzlupdate: broken' >&2\nexit 1\n"));
    r = chain.kzmake();
    QCOMPARE(r.exitCode, 1);

    QVERIFY(chain.restoreTool(QStringLiteral("kzlupdate")));
    r = chain.kzmake({QStringLiteral("--report")});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    QVERIFY(readAll(chain.project + QStringLiteral("/translations/de.ts")).contains("<source>A text added later</source>"));
    QCOMPARE(r.out, QByteArray("de.ts: en->de: 6 total, 1 unfinished, 0 obsolete\n"));
}

QTEST_GUILESS_MAIN(TestFaults)
#include "tst_kzmake_faults.moc"
