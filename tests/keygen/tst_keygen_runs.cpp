// Runs of the generator with a stand-in for openssl that prints chosen bytes
// and ends in chosen ways: how the output is cut into lines and shown, each
// outcome, the log window, and the old files after a failed run.
#include "keygen_fixture.h"
#include "requirement.h"

#include <QPointer>

using namespace KeygenTest;

class TestKeygenRuns : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outputLines_data();
    void outputLines();
    void outcomes_data();
    void outcomes();
    void logWindowLifecycle();
    void serialFileOfAFailedAuthority();
    void closedDuringARun();
    void movingAsideFails();

private:
    // A stand-in that writes "partial" into the files after -keyout and
    // -out, then runs `tail`.
    QString partialWriter(const QByteArray &tail);

    // Recreated by init and dropped by cleanup, so every slot starts in an empty folder.
    std::unique_ptr<Workspace> work;
};

void TestKeygenRuns::initTestCase()
{
    useManagerSettings();
}

void TestKeygenRuns::init()
{
    work.reset();
    work.reset(new Workspace);
    QVERIFY(work->isValid());
}

void TestKeygenRuns::cleanup()
{
    // The override is cleared after each slot, so no script from one slot runs in the next.
    Keygen::setProgramForTests(QString());
    work.reset();
}

QString TestKeygenRuns::partialWriter(const QByteArray &tail)
{
    // For each argument that follows -out or -keyout, the script writes "partial" into that file
    // and remembers it as out; for the self-signed command that ends as the certificate. It then
    // copies the counter with out's base name into serial-seen in the same folder. For -out
    // /w/k.crt it reads /w/k.srl, and the redirection creates serial-seen even when there is no
    // such file.
    return work->script("stand-in",
                        "prev=\n"
                        "for a in \"$@\"; do\n"
                        "  case \"$prev\" in -out|-keyout) printf partial > \"$a\"; out=\"$a\";; esac\n"
                        "  prev=\"$a\"\n"
                        "done\n"
                        "cat \"${out%.*}.srl\" > \"${out%/*}/serial-seen\" 2>/dev/null\n"
                        + tail + "\n");
}

void TestKeygenRuns::outputLines_data()
{
    // Each chunk is written to its own file. outputLines prints them with 0.2 s between, so each
    // chunk arrives as a separate read.
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QStringList>("lines");

    // A lone CR, CR LF and a run of CRs each end a line once. Two LFs in a row keep an empty line
    // between them.
    QTest::newRow("CR LF") << QByteArrayList({ "abc\r\ndef\r\n" }) << QStringList({ "abc", "def" });
    QTest::newRow("lone CR") << QByteArrayList({ "abc\rdef\n" }) << QStringList({ "abc", "def" });
    QTest::newRow("CRs in a row") << QByteArrayList({ "abc\r\r\rdef\n" }) << QStringList({ "abc", "def" });
    QTest::newRow("LF LF") << QByteArrayList({ "abc\n\ndef\n" }) << QStringList({ "abc", "", "def" });
    QTest::newRow("no final line end") << QByteArrayList({ "abc\ndef" }) << QStringList({ "abc", "def" });
    // A final CR or missing line end still gives a last line, and no trailing empty line is added.
    QTest::newRow("CR at the end") << QByteArrayList({ "abc\r" }) << QStringList({ "abc" });
    QTest::newRow("nothing") << QByteArrayList() << QStringList();
    QTest::newRow("line over two pieces") << QByteArrayList({ "ab", "c\n" }) << QStringList({ "abc" });
    // A CR ending one read and an LF starting the next still count as one line end, so the split
    // must carry a pending CR across reads.
    QTest::newRow("CR ends a piece, LF begins the next") << QByteArrayList({ "abc\r", "\ndef\n" })
                                                         << QStringList({ "abc", "def" });
    QTest::newRow("CR ends a piece, text begins the next") << QByteArrayList({ "abc\r", "def\n" })
                                                           << QStringList({ "abc", "def" });
    const QByteArray longLine(2500, 'x');
    const QByteArray other(1500, 'y');
    // 2500 and 1500 bytes exceed a 1024-byte buffer, so long lines must come out whole and not be
    // cut at a read size.
    QTest::newRow("pieces over 1024 bytes") << QByteArrayList({ longLine + "\n" + other + "\r", "\nz" })
                                            << QStringList({ longLine, other, "z" });
    // Markup and entities must appear as literal text, not be rendered.
    QTest::newRow("markup shown as it is") << QByteArrayList({ "<b>bold</b> & <i>&amp;\n" })
                                           << QStringList({ "<b>bold</b> & <i>&amp;" });
    // Byte 0xE9 is decoded as ISO 8859-1, giving é.
    QTest::newRow("bytes as ISO 8859-1") << QByteArrayList({ "caf\xe9\n" }) << QStringList({ QString::fromUtf8("café") });
}

void TestKeygenRuns::outputLines()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QStringList, lines);
    QByteArray body;
    for (int i = 0; i < chunks.size(); ++i) {
        const QString file = work->path(QStringLiteral("piece%1").arg(i));
        QVERIFY(writeAll(file, chunks[i]));
        // Every chunk after the first waits 0.2 s first. The path is single-quoted for the shell.
        body += (i ? "sleep 0.2\n" : "") + ("cat '" + file.toUtf8() + "'\n");
    }
    Keygen::setProgramForTests(work->script("stand-in", body + "exit 0\n"));

    KeygenDialog d;
    fillForm(d, Keygen::SelfSigned, "k.key", QString());
    QCOMPARE(d.doGenerateKey(), QStringList());
    QVERIFY(waitForIdle(d));
    const QStringList log = logLines(d);
    QVERIFY(log.size() >= 2);
    QVERIFY(log.first().startsWith("openssl req -x509 "));
    // The first line (the command) and the last line (the outcome) are dropped; the lines between
    // must match exactly.
    QCOMPARE(log.mid(1, log.size() - 2), lines);
    QCOMPARE(log.last(), QStringLiteral("*** Done ***"));
}

void TestKeygenRuns::outcomes_data()
{
    QTest::addColumn<QByteArray>("tail");   // empty: the program is missing
    QTest::addColumn<QString>("outcome");
    QTest::addColumn<QString>("colour");

    QTest::newRow("success") << QByteArray("echo fine; exit 0") << "*** Done ***" << "#008000";
    QTest::newRow("exit code") << QByteArray("echo no good; exit 1") << "Unsuccessful exit" << "#800000";
    // kill -SEGV $$ ends the shell itself by a signal, which is expected to show as a crash.
    QTest::newRow("crash") << QByteArray("echo oops; kill -SEGV $$") << "Killed/Crashed" << "#800000";
    QTest::newRow("missing program") << QByteArray() << "Failed to start" << "#800000";
}

void TestKeygenRuns::outcomes()
{
    QFETCH(QByteArray, tail);
    QFETCH(QString, outcome);
    QFETCH(QString, colour);
    // A path where no program exists, so the process fails to start.
    Keygen::setProgramForTests(tail.isEmpty() ? work->path("no-such-program") : partialWriter(tail));

    // An old key and no certificate yet.
    QVERIFY(writeAll(work->path("k.key"), "old key\n"));
    const QStringList before = work->entries();
    KeygenDialog d;
    fillForm(d, Keygen::SelfSigned, "k.key", QString());
    {
        TestModal::BoxAnswer answer(QMessageBox::Yes, ModalWaitMs);
        QCOMPARE(d.doGenerateKey(), QStringList());
        // Only k.key exists, so only it is listed.
        QCOMPARE(answer.text, QStringLiteral("Please confirm overwrite:\nk.key"));
    }
    QVERIFY(waitForIdle(d));
    const QStringList log = logLines(d);
    QVERIFY2(log.size() >= 2, qPrintable(log.join('\n')));
    QCOMPARE(log.last(), outcome);
    if (!tail.isEmpty())
        QCOMPARE(log.at(1), QString::fromLatin1(tail.mid(5, tail.indexOf(';') - 5)));
    QVERIFY(logWindow(d)->findChild<QPushButton *>("m_pb_close")->isEnabled());

    // The outcome stands out in its colour.
    const QTextDocument *doc = widget<QTextEdit>(*logWindow(d), "m_te_log")->document();
    // The block holding the outcome text is found, and the format of its first fragment is checked
    // for colour and bold weight.
    const QTextBlock block = doc->find(outcome).block();
    QVERIFY(block.isValid());
    const QTextCharFormat format = block.begin().fragment().charFormat();
    QCOMPARE(format.foreground().color(), QColor(colour));
    QVERIFY(format.fontWeight() >= QFont::Bold);

    if (outcome == "*** Done ***") {
        // The new files replace the old; nothing is left aside.
        QCOMPARE(readAll(work->path("k.key")), QByteArray("partial"));
        QCOMPARE(readAll(work->path("k.crt")), QByteArray("partial"));
        // serial-seen comes from the script. No moved-aside copy of the old key remains.
        QCOMPARE(work->entries(), QStringList({ "k.crt", "k.key", "serial-seen", "stand-in" }));
    } else {
        // The old key is back, byte for byte; the partial certificate is gone.
        QCOMPARE(readAll(work->path("k.key")), QByteArray("old key\n"));
        QStringList after = work->entries();
        // The script creates serial-seen even on failure; in the missing-program row it never
        // exists and removeAll does nothing.
        after.removeAll("serial-seen");
        QCOMPARE(after, before);
    }
}

void TestKeygenRuns::logWindowLifecycle()
{
    // The script echoes, then polls every 0.05 s, at most 600 times (30 s), for a file named go in
    // its current folder, and removes it before ending. Each run therefore waits until the test
    // creates go.
    Keygen::setProgramForTests(work->script("stand-in",
                                            "echo working\n"
                                            "i=0\n"
                                            "while [ ! -e go ] && [ $i -lt 600 ]; do sleep 0.05; i=$((i+1)); done\n"
                                            "rm -f go\n"));
    const QString go = QDir::homePath() + "/go";   // openssl runs in the home folder
    KeygenDialog d;
    d.show();
    fillForm(d, Keygen::SelfSigned, "k.key", QString());
    QCOMPARE(d.doGenerateKey(), QStringList());
    QPointer<KeygenLogDialog> log = logWindow(d);
    QVERIFY(log);
    QCOMPARE(log->objectName(), QStringLiteral("KeygenLogDialog"));
    QCOMPARE(log->windowTitle(), QStringLiteral("SSL Key Generator"));
    QCOMPARE(log->size(), QSize(805, 626));
    QVERIFY(log->isVisible());
    QVERIFY(!log->isModal());
    const QTextEdit *view = widget<QTextEdit>(*log, "m_te_log");
    QVERIFY(view->isReadOnly());
    QVERIFY(view->tabChangesFocus());
    QCOMPARE(view->lineWrapMode(), QTextEdit::NoWrap);
    QPushButton *close = widget<QPushButton>(*log, "m_pb_close");

    // While openssl runs, its window cannot be closed by its button.
    QTRY_VERIFY_WITH_TIMEOUT(logLines(d).contains("working"), 10000);
    QVERIFY(!close->isEnabled());
    QVERIFY(writeAll(go, ""));
    QVERIFY(waitForIdle(d));
    QVERIFY(close->isEnabled());

    // A second run adds to the same window.
    QVERIFY(writeAll(go, ""));
    QCOMPARE(d.doGenerateKey(), QStringList());
    QVERIFY(!close->isEnabled());
    QVERIFY(waitForIdle(d));
    // The same window object as the first run.
    QCOMPARE(logWindow(d), log.data());
    QCOMPARE(logLines(d).count("*** Done ***"), 2);

    // Closed, it is gone; the next run opens a fresh one.
    close->click();
    // The QPointer becomes null only once the window is deleted, which shows that closing destroys
    // it.
    QTRY_VERIFY_WITH_TIMEOUT(log.isNull(), 5000);
    QVERIFY(writeAll(go, ""));
    QCOMPARE(d.doGenerateKey(), QStringList());
    QVERIFY(waitForIdle(d));
    // The fresh window holds one outcome, and its first line is the new command.
    QCOMPARE(logLines(d).count("*** Done ***"), 1);
    QCOMPARE(logLines(d).first().left(8), QStringLiteral("openssl "));
}

void TestKeygenRuns::serialFileOfAFailedAuthority()
{
    Keygen::setProgramForTests(partialWriter("exit 1"));
    QVERIFY(writeAll(work->path("ca.key"), "old key\n"));
    QVERIFY(writeAll(work->path("ca.crt"), "old certificate\n"));
    QVERIFY(writeAll(work->path("ca.srl"), "07\n"));
    KeygenDialog d;
    fillForm(d, Keygen::Authority, QString(), "ca.key");
    {
        TestModal::BoxAnswer answer(QMessageBox::Yes, ModalWaitMs);
        QCOMPARE(d.doGenerateKey(), QStringList());
        QCOMPARE(answer.text, QStringLiteral("Please confirm overwrite:\nca.key\nca.crt\nca.srl"));
    }
    QVERIFY(waitForIdle(d));
    QCOMPARE(logLines(d).constLast(), QStringLiteral("Unsuccessful exit"));
    // openssl found a fresh counter; the old one is back after the failure.
    QCOMPARE(readAll(work->path("serial-seen")), QByteArray("0000\n"));
    QCOMPARE(readAll(work->path("ca.srl")), QByteArray("07\n"));
    QCOMPARE(readAll(work->path("ca.key")), QByteArray("old key\n"));
    QCOMPARE(readAll(work->path("ca.crt")), QByteArray("old certificate\n"));
    QCOMPARE(work->entries(), QStringList({ "ca.crt", "ca.key", "ca.srl", "serial-seen", "stand-in" }));
}

void TestKeygenRuns::closedDuringARun()
{
    // exec replaces the shell with sleep, so the process that gets killed is the sleeper itself.
    Keygen::setProgramForTests(partialWriter("exec sleep 30"));
    QVERIFY(writeAll(work->path("k.key"), "old key\n"));
    QVERIFY(writeAll(work->path("k.crt"), "old certificate\n"));
    auto d = std::make_unique<KeygenDialog>();
    fillForm(*d, Keygen::SelfSigned, "k.key", QString());
    {
        TestModal::BoxAnswer answer(QMessageBox::Yes, ModalWaitMs);
        QCOMPARE(d->doGenerateKey(), QStringList());
        QVERIFY(answer.answered());
    }
    // Waits until the script has written its partial outputs, so the run is known to be in
    // progress.
    QTRY_COMPARE_WITH_TIMEOUT(readAll(work->path("k.crt")), QByteArray("partial"), 10000);
    QVERIFY(QFileInfo::exists(work->path("serial-seen")));
    // The end of the child is watched before the dialog that owns it is destroyed.
    const auto end = watchEnd(d->findChild<QProcess *>());
    d.reset();
    // Killed, not awaited: the stand-in would sleep on for 30 s.
    QVERIFY(end->ended);
    QCOMPARE(end->status, QProcess::CrashExit);
    QCOMPARE(readAll(work->path("k.key")), QByteArray("old key\n"));
    QCOMPARE(readAll(work->path("k.crt")), QByteArray("old certificate\n"));
    // serial-seen stays, since only the mode's output files are restored.
    QCOMPARE(work->entries(), QStringList({ "k.crt", "k.key", "serial-seen", "stand-in" }));
}

void TestKeygenRuns::movingAsideFails()
{
    // A file that cannot be moved (even by root): nothing stays moved, and
    // the reason is given.
    VZ_REQUIRE(QFileInfo(QStringLiteral("/proc/version")).isFile(),
               (TestNeeds::Need{QStringLiteral("/proc/version"), QStringLiteral("mount the proc file system on /proc")}));
    QVERIFY(writeAll(work->path("k.key"), "old key\n"));
    QVERIFY(QDir().mkdir(work->path("folder.crt")));
    KeygenOutputFiles outputs;
    // An existing file, a folder and /proc/version are given. /proc/version cannot be renamed, so
    // the error names it, and the empty outputs show that k.key, moved earlier, was put back.
    const QString error = outputs.moveAside({ work->path("k.key"), work->path("folder.crt"), "/proc/version" });
    QVERIFY2(error.startsWith("Cannot move /proc/version aside: "), qPrintable(error));
    QVERIFY(outputs.isEmpty());
    QCOMPARE(readAll(work->path("k.key")), QByteArray("old key\n"));
    QCOMPARE(work->entries(), QStringList({ "folder.crt", "k.key" }));

    // A folder in the way is left alone, on success and on failure alike.
    QCOMPARE(outputs.moveAside({ work->path("k.key"), work->path("folder.crt"), work->path("new.csr") }), QString());
    const QStringList moved = work->entries();
    QCOMPARE(moved.size(), 2);
    QVERIFY2(moved.at(0).startsWith(".k.key.keygen-"), qPrintable(moved.at(0)));
    QCOMPARE(moved.at(1), QStringLiteral("folder.crt"));
    // A partial output stands in the new name. restore must delete it and rename k.key back.
    QVERIFY(writeAll(work->path("new.csr"), "partial"));
    outputs.restore();
    QCOMPARE(work->entries(), QStringList({ "folder.crt", "k.key" }));
    QCOMPARE(readAll(work->path("k.key")), QByteArray("old key\n"));
}

QTEST_MAIN(TestKeygenRuns)
#include "tst_keygen_runs.moc"
