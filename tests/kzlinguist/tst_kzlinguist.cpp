// kzlinguist hands its argument to Qt's translation editor, which takes its
// place in the process, or says that the editor is missing.
#include "child_process.h"
#include "requirement.h"
#include "test_tmp.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TestKzlinguist : public QObject
{
    Q_OBJECT

private slots:
    void becomesQtEditor();
    void missingEditor();
};

void TestKzlinguist::becomesQtEditor()
{
    const QString editor = QLibraryInfo::location(QLibraryInfo::BinariesPath) + QStringLiteral("/linguist");
    VZ_REQUIRE_PROGRAM(QFileInfo::exists(editor), "Qt's translation editor linguist (qttools5-dev-tools)");

    // A real translation file, so that the editor stays open on it.
    const QString ts = TestTmp::root() + QStringLiteral("/de.ts");
    QFile file(ts);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!DOCTYPE TS>\n<TS version=\"2.1\" language=\"de\"></TS>\n");
    file.close();

    QProcess p;
    p.start(QStringLiteral(VZ_BIN_DIR "/kzlinguist"), {ts});
    QVERIFY(p.waitForStarted(30000));
    const QString proc = QStringLiteral("/proc/%1").arg(p.processId());
    // The same process, now running the editor with the same argument; the
    // program and its arguments are read at one moment.
    auto running = [&] {
        QFile cmdline(proc + QStringLiteral("/cmdline"));
        if (!cmdline.open(QIODevice::ReadOnly))
            return QStringList();
        QStringList seen{QFileInfo(proc + QStringLiteral("/exe")).canonicalFilePath()};
        for (const QByteArray &arg : cmdline.readAll().split('\0'))
            seen << QString::fromLocal8Bit(arg);
        if (seen.last().isEmpty())
            seen.removeLast();
        return seen;
    };
    const QString exe = QFileInfo(editor).canonicalFilePath();
    // Just after the switch the new arguments may not be readable yet.
    QTRY_VERIFY_WITH_TIMEOUT(running().value(0) == exe && running().size() > 1, 30000);
    const QStringList seen = running();
    QVERIFY2(seen.mid(2) == QStringList{ts}, qPrintable(seen.join(QLatin1Char('|'))));
    p.kill();
    QVERIFY(p.waitForFinished(10000));
}

void TestKzlinguist::missingEditor()
{
    // A qt.conf beside the program moves Qt's folders where no editor is.
    QTemporaryDir dir(TestTmp::folderTemplate(QStringLiteral("noqt")));
    const QString program = dir.path() + QStringLiteral("/kzlinguist");
    QVERIFY(QFile::copy(QStringLiteral(VZ_BIN_DIR "/kzlinguist"), program));
    QFile conf(dir.path() + QStringLiteral("/qt.conf"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    conf.write("[Paths]\nPrefix=" + QFile::encodeName(dir.path()) + "/none\n");
    conf.close();

    const TestChild::Run run = TestChild::run(program, {QStringLiteral("x.ts")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.startsWith("kzlinguist: Qt's translation editor " + QFile::encodeName(dir.path())
                                + "/none/bin/linguist is not installed"),
             run.err.constData());
}

QTEST_GUILESS_MAIN(TestKzlinguist)
#include "tst_kzlinguist.moc"
