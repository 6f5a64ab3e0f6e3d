// Telling whether someone else wrote a file since it was read or written:
// each kind of outside write against the stamp of a read and of a write.
#include "filestamp.h"

#include "test_files.h"
#include "test_tmp.h"

#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

Q_DECLARE_METATYPE(FileStamp::Change)

namespace {

const QByteArray Original = "<mtd16>\n  <tag name=\"A\" id=\"0x1001\"/>\n</mtd16>\n";

} // namespace

class TestFileStamp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void outsideWrites_data();
    void outsideWrites();
    void nothingKnown();
    void pipeComparedByWhatItIs();

private:
    QScopedPointer<QTemporaryDir> dir;
    QString path;
};

void TestFileStamp::init()
{
    dir.reset(new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("filestamp"))));
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("defs.mtdef"));
    TestFiles::writeAll(path, Original);
}

void TestFileStamp::outsideWrites_data()
{
    QTest::addColumn<bool>("written"); // the stamp of a write, else of a read
    QTest::addColumn<QString>("change");
    QTest::addColumn<FileStamp::Change>("expected");

    for (const bool written : { false, true }) {
        const char *stamp = written ? "write" : "read";
        const auto row = [stamp](const char *name) -> QTestData & {
            return QTest::addRow("%s, %s", stamp, name);
        };
        row("nothing") << written << "none" << FileStamp::Unchanged;
        row("other size") << written << "grown" << FileStamp::Changed;
        // Same size and time: only the content tells.
        row("same size, time put back") << written << "same size" << FileStamp::Changed;
        row("time only") << written << "touched" << FileStamp::Changed;
        // The same words in another file, with the old time.
        row("replaced by rename") << written << "renamed" << FileStamp::Changed;
        row("removed") << written << "removed" << FileStamp::Missing;
        row("removed and written anew") << written << "recreated" << FileStamp::Changed;
    }
}

void TestFileStamp::outsideWrites()
{
    QFETCH(bool, written);
    QFETCH(QString, change);
    QFETCH(FileStamp::Change, expected);
    const FileStamp stamp = written ? FileStamp::written(path, Original) : FileStamp::read(path);
    const timespec time = TestFiles::modifiedAt(path);

    if (change == QLatin1String("grown")) {
        TestFiles::writeAll(path, Original + '\n');
    } else if (change == QLatin1String("same size")) {
        TestFiles::writeAll(path, QByteArray(Original).replace("\"A\"", "\"B\""));
        QVERIFY(TestFiles::setModifiedAt(path, time));
    } else if (change == QLatin1String("touched")) {
        QVERIFY(TestFiles::setModifiedAt(path, time, 2));
    } else if (change == QLatin1String("renamed")) {
        const QString other = path + QLatin1String(".new");
        TestFiles::writeAll(other, Original);
        QVERIFY(TestFiles::setModifiedAt(other, time));
        QCOMPARE(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    } else if (change == QLatin1String("removed")) {
        QVERIFY(QFile::remove(path));
    } else if (change == QLatin1String("recreated")) {
        QVERIFY(QFile::remove(path));
        TestFiles::writeAll(path, Original);
        // Later, as a new file always is, whatever the clock's grain.
        QVERIFY(TestFiles::setModifiedAt(path, time, 2));
    }
    QCOMPARE(stamp.check(path), expected);
}

// A stamp that knows nothing (never taken, or of a file that did not read,
// or whose write is not what is on disk) asks about any file it meets.
void TestFileStamp::nothingKnown()
{
    QCOMPARE(FileStamp().check(path), FileStamp::Changed);
    QCOMPARE(FileStamp().check(path + QLatin1String(".none")), FileStamp::Missing);
    QCOMPARE(FileStamp::read(path + QLatin1String(".none")).check(path), FileStamp::Changed);
    QCOMPARE(FileStamp::written(path, "what was meant").check(path), FileStamp::Changed);
    // A path through a file is no file either.
    QCOMPARE(FileStamp::read(path).check(path + QLatin1String("/inside")), FileStamp::Missing);
}

// A pipe has no content to compare: the same one is unchanged, and reading
// one for a stamp neither waits nor takes it for known.
void TestFileStamp::pipeComparedByWhatItIs()
{
    const QString pipe = dir->filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QCOMPARE(FileStamp::written(pipe, "sent").check(pipe), FileStamp::Unchanged);
    QCOMPARE(FileStamp::read(pipe).check(pipe), FileStamp::Changed);
    QCOMPARE(FileStamp::written(pipe, "sent").check(path), FileStamp::Changed);
}

QTEST_MAIN(TestFileStamp)
#include "tst_filestamp.moc"
