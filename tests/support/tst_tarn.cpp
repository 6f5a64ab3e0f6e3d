/*
 * Tests a ZIP extraction class and its helpers: size formatting, filename filter patterns, opening
 * and listing archives, and extracting entries into a destination under size limits, overwrite
 * modes and checks on names and links. Each row gets a fresh temporary folder from init, which
 * cleanup deletes after restoring the working folder. A test builds its archive with writeZip,
 * sometimes patches header bytes to declare false sizes or damage data, then calls open, optional
 * setters and extractFiles or extractFile. Results are judged by return value, errorString,
 * extractedCount and the flattened file tree.
 */
#include "file_size_limit.h"
#include "forked_child.h"
#include "special_file.h"
#include "tarn-tool.h"
#include "test_tmp.h"
#include "tarn-unzip.h"
#include "zip_writer.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <sys/stat.h>

namespace {

using TestZip::Entry;
using TestZip::file;
using TestZip::writeZip;

// Makes any missing parent folders first, so a spec such as "d/file.tar.gz" can be written under
// an empty destination. Returns false if the open fails or if fewer bytes than data.size() were
// written.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A missing or unreadable file reads as the text "<missing>" rather than as empty bytes, so an
// expected empty content can never match a file that is not there.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file below root as "path=content", sorted; links show as "path->".
QStringList tree(const QString &root)
{
    QStringList list;
    // Hidden and System are included so dot files such as ".profile" and special files are listed.
    // Folders themselves never appear, so an extraction that wrote nothing compares equal to an
    // empty list. Without FollowSymlinks the iterator does not descend through a linked folder.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // A link is listed by name only. Reading it would return its target's content, so a link
        // into a folder outside would show that folder's data as if it were inside.
        if (QFileInfo(path).isSymLink())
            list << relative + QStringLiteral("->");
        else
            list << relative + QLatin1Char('=') + QString::fromLatin1(readFile(path));
    }
    // Sorting makes the result independent of iteration order. With code-point order,
    // "d/file.tar.gz.bak=old" sorts before "d/file.tar.gz=new", because '.' comes before '='; the
    // expected lists are written in that order.
    list.sort();
    return list;
}

// Records the progress calls.
class Unzipper : public TarnUnZip
{
public:
    // The count argument of each progress call, in call order. choose and duplicateNames expect it
    // to run 1, 2, 3, and so on.
    QList<unsigned> counts;
    // The name passed to each progress call. In choose these are full archive names, including the
    // folder entry "sdk-1.2.3/" when nothing is stripped.
    QStringList names;
    // Exposes the protected destinationPath so a test can see how setDestinationPath normalised
    // its argument.
    QString destination() const { return destinationPath; }

protected:
    // Overrides the extractor's progress hook and only records its arguments; extractedCount is
    // checked separately against these lists.
    void progress(unsigned int count, const QString &name) override
    {
        counts << count;
        names << name;
    }
};

} // namespace

// Each slot with a _data partner runs once per row of its table. init and cleanup run around every
// row, so each row starts with an empty folder and the original working folder.
class TestTarn : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sizeString_data();
    void sizeString();
    void filterList_data();
    void filterList();

    void openErrors_data();
    void openErrors();
    void pipeAsArchive();
    void directory();
    void emptyArchive();
    void choose_data();
    void choose();
    void destination();
    void sizeLimit_data();
    void sizeLimit();
    void overwrite_data();
    void overwrite();
    void unsafeNames_data();
    void unsafeNames();
    void symbolicLinks_data();
    void symbolicLinks();
    void corruptMember_data();
    void corruptMember();
    void understatedSize_data();
    void understatedSize();
    void specialFileInTheWay();
    void fullDisk();
    void stickyError();
    void longName();
    void duplicateNames();

private:
    // Resolves a name inside the current row's temporary folder; it is only valid between init and
    // cleanup, while work is set.
    QString path(const QString &name) const { return work->filePath(name); }

    // Created anew in each init, so every row has its own empty folder; deleting it in cleanup
    // removes the folder and everything the row wrote.
    QTemporaryDir *work = nullptr;
    // destination() changes the process's working folder; this value lets cleanup put it back so
    // later rows resolve relative paths as before.
    QString savedCurrent;
};

void TestTarn::init()
{
    // isValid fails the row at once if the folder could not be made, before any path() call uses
    // it.
    work = new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("tarn")));
    QVERIFY(work->isValid());
    savedCurrent = QDir::currentPath();
}

void TestTarn::cleanup()
{
    // Restores the working folder before deleting work, so the process does not remain inside a
    // folder that is being removed.
    QDir::setCurrent(savedCurrent);
    delete work;
    work = nullptr;
}

void TestTarn::sizeString_data()
{
    // The rows fix the unit boundaries. Up to 1023 bytes show as plain bytes. From 1024 the value
    // is in kB with up to two decimals: 1100/1024 = 1.074 gives "1.07", and 1536/1024 gives "1.5"
    // with no trailing zero. Exactly 1048576 still shows "1024kB", so MB begins only above 1 MiB.
    // The largest quint64 falls back to plain bytes.
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << quint64(0) << "0B";
    QTest::newRow("512") << quint64(512) << "512B";
    QTest::newRow("1023") << quint64(1023) << "1023B";
    QTest::newRow("1024") << quint64(1024) << "1kB";
    QTest::newRow("1100") << quint64(1100) << "1.07kB";
    QTest::newRow("1536") << quint64(1536) << "1.5kB";
    QTest::newRow("1 MiB stays kB") << quint64(1048576) << "1024kB";
    QTest::newRow("1048577") << quint64(1048577) << "1MB";
    QTest::newRow("10 MiB") << quint64(10485760) << "10MB";
    QTest::newRow("500 MiB") << quint64(524288000) << "500MB";
    QTest::newRow("beyond PB") << ~quint64(0) << "18446744073709551615B";
}

void TestTarn::sizeString()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(TarnTools::sizeString(bytes), text);
}

void TestTarn::filterList_data()
{
    // patterns is the number of expressions makeFilterList returns. The rows show that ';' splits
    // ahead of blanks: "a b;c" gives "a b" and "c". Each part is trimmed, and "x;" keeps an empty
    // second part that matches only an empty name.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("patterns");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("match");

    // An empty filter yields no patterns, and an empty list matches no name. The "everything" row
    // of choose shows that extractFiles with an empty filter still takes every entry.
    QTest::newRow("empty filter") << "" << 0 << "x.lua" << false;
    QTest::newRow("semicolons") << "*.lua;*.txt" << 2 << "a.txt" << true;
    QTest::newRow("blanks") << "*.lua *.txt" << 2 << "a.txt" << true;
    QTest::newRow("semicolon wins over blank") << "a b;c" << 2 << "a b" << true;
    QTest::newRow("parts are trimmed") << " a.lua ; b " << 2 << "b" << true;
    // '*' also matches '/', but a pattern must match the whole name, so "x.lua" does not match
    // "src/x.lua" (the "whole name only" row).
    QTest::newRow("asterisk crosses folders") << "*.lua" << 1 << "src/x.lua" << true;
    QTest::newRow("case-sensitive") << "*.LUA" << 1 << "x.lua" << false;
    QTest::newRow("whole name only") << "x.lua" << 1 << "src/x.lua" << false;
    QTest::newRow("question mark and set") << "?[ab].c" << 1 << "xb.c" << true;
    QTest::newRow("empty part matches empty name") << "x;" << 2 << "" << true;
    QTest::newRow("empty part matches nothing else") << "x;" << 2 << "y" << false;
    // A backslash is not an escape and a ']' with no '[' stands for itself. An unclosed '[' yields
    // a pattern that matches no name, not even its own text.
    QTest::newRow("backslash matches itself") << "a\\b.c" << 1 << "a\\b.c" << true;
    QTest::newRow("lone bracket matches itself") << "a].c" << 1 << "a].c" << true;
    QTest::newRow("unclosed set matches nothing") << "[ab" << 1 << "[ab" << false;
}

void TestTarn::filterList()
{
    QFETCH(QString, filter);
    QFETCH(int, patterns);
    QFETCH(QString, name);
    QFETCH(bool, match);

    const QList<QRegularExpression> list = TarnTools::makeFilterList(filter);
    // The count is checked first, so a wrong split shows up as a count mismatch and not only as a
    // wrong match.
    QCOMPARE(list.size(), patterns);
    QCOMPARE(TarnTools::matchFilterList(list, name), match);
}

void TestTarn::openErrors_data()
{
    // When exists is false no file is written; otherwise content becomes the whole file. Each
    // message takes the archive path as %1. Content that starts with the local-header signature
    // PK\x03\x04 gets the "UNZIP: Could not open" text. Empty, one-byte and other content gets the
    // "not a valid ZIP archive" text instead.
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing") << false << QByteArray() << "%1 does not exist.";
    QTest::newRow("empty") << true << QByteArray() << "%1 is not a valid ZIP archive.";
    QTest::newRow("one byte") << true << QByteArray("P") << "%1 is not a valid ZIP archive.";
    // The explicit length keeps the bytes after the embedded NUL; without it QByteArray would stop
    // at \x00.
    QTest::newRow("not zip") << true << QByteArray("MZ\x90\x00 an executable", 17) << "%1 is not a valid ZIP archive.";
    QTest::newRow("PK and garbage") << true << QByteArray("PK\x03\x04 no archive at all") << "UNZIP: Could not open %1.";
}

void TestTarn::openErrors()
{
    QFETCH(bool, exists);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    const QString archive = path(QStringLiteral("a.zip"));
    if (exists)
        QVERIFY(writeFile(archive, content));
    TarnUnZip unzip;
    QVERIFY(!unzip.open(archive));
    QCOMPARE(unzip.errorString, message.arg(archive));
    // A failed open leaves no listing: dir() is null, and extractFiles then fails without creating
    // the out folder.
    QVERIFY(!unzip.dir());
    QVERIFY(!unzip.extractFiles(QString(), QString(), path(QStringLiteral("out"))));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("out"))));
}

// A named pipe given as the archive is refused at once, not waited on (in
// a child, so that a wait cannot hold up the test).
void TestTarn::pipeAsArchive()
{
    const QString archive = path(QStringLiteral("a.zip"));
    VZ_SPECIAL_FILE(archive, SpecialFiles::Pipe);
    QByteArray text;
    // The child sends its error text back through out into text, since a forked child's memory is
    // not shared with the test. The lambda's return value comes back as code, so 1 would mean the
    // pipe was accepted as an archive.
    const int code = TestChild::runForked(
        [&](QByteArray *out) {
            TarnUnZip unzip;
            const bool opened = unzip.open(archive);
            *out = unzip.errorString.toUtf8();
            return opened ? 1 : 0;
        },
        &text, 20000);
    QCOMPARE(code, 0);
    QCOMPARE(QString::fromUtf8(text), QStringLiteral("Could not open %1: not a regular file").arg(archive));
}

void TestTarn::directory()
{
    const QString archive = path(QStringLiteral("a.zip"));
    // The third argument of file() marks a stored entry; the same flag is passed as stored in
    // understatedSize. The folder entry "dir/" has no data.
    QVERIFY(writeZip(archive, {file("dir/", ""), file("dir/a.txt", "hello", true),
                               file("b.bin", QByteArray(5000, 'b'))}));
    TarnUnZip unzip;
    QVERIFY2(unzip.open(archive), qPrintable(unzip.errorString));
    const QList<TarnFileInfo> *list = unzip.dir();
    QVERIFY(list);
    QCOMPARE(list->size(), 3);
    // Entries keep archive order, so index 1 is dir/a.txt, after the folder entry. With no prefix
    // set, fileName equals zipName.
    const TarnFileInfo &a = list->at(1);
    QCOMPARE(a.fileName, QStringLiteral("dir/a.txt"));
    QCOMPARE(a.zipName, QStringLiteral("dir/a.txt"));
    QCOMPARE(a.size, 5u);
    // The entry is stored, so its compressed size equals its size of 5. The 5000 repeated bytes of
    // b.bin are not stored and must shrink below 5000.
    QCOMPARE(a.compressedSize, 5u);
    QCOMPARE(a.dateTime, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 8), Qt::LocalTime));
    QCOMPARE(list->at(2).size, 5000u);
    QVERIFY(list->at(2).compressedSize < 5000u);

    // A default-constructed TarnFileInfo has an invalid dateTime and a size of 0.
    const TarnFileInfo blank;
    QVERIFY(!blank.dateTime.isValid());
    QCOMPARE(blank.size, 0u);
}

void TestTarn::emptyArchive()
{
    const QString archive = path(QStringLiteral("a.zip"));
    QVERIFY(writeZip(archive, {}));
    // An archive with no entries is still valid. dir() is non-null but empty, and extraction
    // succeeds with a count of 0 and no error text. A null dir() is what signals failure.
    Unzipper unzip;
    QVERIFY2(unzip.open(archive), qPrintable(unzip.errorString));
    QVERIFY(unzip.dir());
    QVERIFY(unzip.dir()->isEmpty());
    QVERIFY(unzip.extractFiles(QString(), QString(), path(QStringLiteral("out"))));
    QCOMPARE(unzip.extractedCount, 0u);
    QVERIFY(unzip.errorString.isEmpty());
}

void TestTarn::choose_data()
{
    // files lists what lands under out, sorted, with folders left out. progress lists entry names
    // in archive order. In "everything", progress includes the folder entry "sdk-1.2.3/", but the
    // stripping rows do not.
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("leading");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("progress");

    const QString all = QStringLiteral("sdk-1.2.3/"), tool = QStringLiteral("sdk-1.2.3/bin/tool"),
                  lua = QStringLiteral("sdk-1.2.3/lib/x.lua"), x30 = QStringLiteral("sdk-1.2.30/x"),
                  other = QStringLiteral("other/x");
    QTest::newRow("everything") << "" << "" << ""
                                << QStringList{"other/x=o", "sdk-1.2.3/bin/tool=t", "sdk-1.2.3/lib/x.lua=l",
                                               "sdk-1.2.30/x=30"}
                                << QStringList{all, tool, lua, x30, other};
    // Stripping "sdk-1.2.3" works by whole folder: "sdk-1.2.30/x" and "other/x" are skipped, not
    // cut short. The remaining names lose the folder, so "sdk-1.2.3/bin/tool" lands at "bin/tool".
    QTest::newRow("strip leading folder") << "" << "sdk-1.2.3" << ""
                                          << QStringList{"bin/tool=t", "lib/x.lua=l"} << QStringList{tool, lua};
    QTest::newRow("strip and filter") << "bin/*" << "sdk-1.2.3" << "" << QStringList{"bin/tool=t"}
                                      << QStringList{tool};
    QTest::newRow("filter") << "*.lua" << "" << "" << QStringList{"sdk-1.2.3/lib/x.lua=l"} << QStringList{lua};
    // The blank splits two patterns, and '*' crosses folders. Progress keeps archive order (tool,
    // x30, other), while the tree is sorted.
    QTest::newRow("filter by blanks") << "*/tool */x" << "" << ""
                                      << QStringList{"other/x=o", "sdk-1.2.3/bin/tool=t", "sdk-1.2.30/x=30"}
                                      << QStringList{tool, x30, other};
    QTest::newRow("filter matches nothing") << "*.LUA" << "" << "" << QStringList() << QStringList();
    // The prefix selects entries without removing anything: the file keeps its full name
    // "other/x".
    QTest::newRow("prefix") << "" << "" << "other/" << QStringList{"other/x=o"} << QStringList{other};
}

// Entries are chosen by prefix, leading folder and filter; progress counts
// the extracted ones in archive order.
void TestTarn::choose()
{
    QFETCH(QString, filter);
    QFETCH(QString, leading);
    QFETCH(QString, prefix);
    QFETCH(QStringList, files);
    QFETCH(QStringList, progress);

    const QString archive = path(QStringLiteral("sdk.zip"));
    QVERIFY(writeZip(archive, {file("sdk-1.2.3/", ""), file("sdk-1.2.3/bin/tool", "t"),
                               file("sdk-1.2.3/lib/x.lua", "l", true), file("sdk-1.2.30/x", "30"),
                               file("other/x", "o")}));
    const QString out = path(QStringLiteral("out"));
    Unzipper unzip;
    QVERIFY(unzip.open(archive));
    // The prefix is set after open and before extraction, and applies to that extraction.
    unzip.setPrefix(prefix);
    QVERIFY2(unzip.extractFiles(filter, leading, out), qPrintable(unzip.errorString));
    QCOMPARE(tree(out), files);
    QCOMPARE(unzip.names, progress);
    QCOMPARE(unzip.extractedCount, unsigned(progress.size()));
    // count is the position among extracted entries, not among archive entries. In the "prefix"
    // row, "other/x" is the fifth entry but is reported as 1.
    for (int i = 0; i < unzip.counts.size(); ++i)
        QCOMPARE(unzip.counts.at(i), unsigned(i + 1));
}

void TestTarn::destination()
{
    const QString archive = path(QStringLiteral("a.zip"));
    QVERIFY(writeZip(archive, {file("d/", ""), file("d/a.txt", "a")}));
    const QString out = path(QStringLiteral("out"));

    Unzipper unzip;
    // Trailing slashes are dropped: out + "///" is stored as out.
    unzip.setDestinationPath(out + QStringLiteral("///"));
    QCOMPARE(unzip.destination(), out);
    QVERIFY(unzip.open(archive));
    // An empty destination argument makes extractFiles use the stored destination path.
    QVERIFY2(unzip.extractFiles(QString(), QString(), QString()), qPrintable(unzip.errorString));
    QCOMPARE(tree(out), QStringList{"d/a.txt=a"});

    // One entry at a time: by its own name, a relative or an absolute path.
    unzip.overwriteMode = TarnUnZip::Overwrite;
    // Overwrite mode is needed because d/a.txt already exists from the previous call. With an
    // empty target the entry lands under its own name below the destination. A relative target
    // lands below the destination, so "sub/b.txt" goes in out. An absolute target is used as
    // given, so abs.txt goes in work, outside out.
    QVERIFY(unzip.extractFile(QStringLiteral("d/a.txt"), QString()));
    QVERIFY(unzip.extractFile(QStringLiteral("d/a.txt"), QStringLiteral("sub/b.txt")));
    QVERIFY(unzip.extractFile(QStringLiteral("d/a.txt"), path(QStringLiteral("abs.txt"))));
    QCOMPARE(tree(out), (QStringList{"d/a.txt=a", "sub/b.txt=a"}));
    QCOMPARE(readFile(path(QStringLiteral("abs.txt"))), QByteArray("a"));

    // "/" is stored empty: the working folder is the root; so is a relative
    // destination taken from the working folder.
    QVERIFY(QDir::setCurrent(work->path()));
    // A destination of "/" is stored empty. After that, the relative "rel" and "cwd.txt" resolve
    // against the working folder, which was just set to work's path; cleanup restores it
    // afterwards.
    unzip.setDestinationPath(QStringLiteral("/"));
    QCOMPARE(unzip.destination(), QString());
    QVERIFY(unzip.open(archive));
    QVERIFY(unzip.extractFiles(QString(), QString(), QStringLiteral("rel")));
    QVERIFY(unzip.extractFile(QStringLiteral("d/a.txt"), QStringLiteral("cwd.txt")));
    QCOMPARE(tree(path(QStringLiteral("rel"))), QStringList{"d/a.txt=a"});
    QCOMPARE(readFile(path(QStringLiteral("cwd.txt"))), QByteArray("a"));
}

void TestTarn::sizeLimit_data()
{
    // A limit of -1 keeps the default and 0 turns the check off. The check is strictly
    // greater-than: 1000 bytes pass a limit of 1000, but 1001 do not. The default 10485760 and the
    // 10485761-byte file both format as "10MB", since sizeString shows whole MB above 1 MiB.
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("message");

    QTest::newRow("at the limit") << qint64(1000) << 1000 << "";
    QTest::newRow("one byte more") << qint64(1000) << 1001
                                   << "Not extracting file \"big.bin\" of size 1001B, as it is larger than the limit 1000B.";
    QTest::newRow("no limit") << qint64(0) << 300000 << "";
    QTest::newRow("default limit") << qint64(-1) << 10485761
                                   << "Not extracting file \"big.bin\" of size 10MB, as it is larger than the limit 10MB.";
}

void TestTarn::sizeLimit()
{
    QFETCH(qint64, limit);
    QFETCH(int, size);
    QFETCH(QString, message);

    const QString archive = path(QStringLiteral("a.zip"));
    QVERIFY(writeZip(archive, {file("big.bin", QByteArray(size, 'z'))}));
    const QString out = path(QStringLiteral("out"));
    TarnUnZip unzip;
    QCOMPARE(unzip.maxFileSize, 10485760u);
    // Negative limits leave the default in place, which was just checked to be 10485760.
    if (limit >= 0)
        unzip.maxFileSize = quint32(limit);
    QVERIFY(unzip.open(archive));
    const bool ok = unzip.extractFiles(QString(), QString(), out);
    QCOMPARE(unzip.errorString, message);
    // The return value must agree with whether a message is expected. A refusal leaves no file
    // under out, not even part of big.bin.
    QCOMPARE(ok, message.isEmpty());
    if (ok)
        QCOMPARE(QFileInfo(out + QStringLiteral("/big.bin")).size(), qint64(size));
    else
        QCOMPARE(tree(out), QStringList());
}

void TestTarn::overwrite_data()
{
    // mode is the integer overwrite mode. The rows show that 0 refuses, an unknown value such as 5
    // acts as 0, 1 appends ".bak" to the full name, 2 replaces the last suffix with ".bak", and 3
    // replaces the file with no backup.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("error");     // %1: the target below the destination

    const QString tgz = QStringLiteral("d/file.tar.gz");
    const QStringList old{"d/file.tar.gz=old"};
    const QString refused = QStringLiteral("Refusing to overwrite file %1.");
    const QString noBackup = QStringLiteral("Cannot create backup copy of %1.");
    QTest::newRow("0 refuses") << 0 << tgz << old << old << refused;
    QTest::newRow("5 acts as 0") << 5 << tgz << old << old << refused;
    QTest::newRow("1 appends") << 1 << tgz << old << QStringList{"d/file.tar.gz.bak=old", "d/file.tar.gz=new"}
                               << QString();
    // An existing backup is replaced by the current file's content; "older" is lost.
    QTest::newRow("1 replaces an old backup")
        << 1 << tgz << QStringList{"d/file.tar.gz.bak=older", "d/file.tar.gz=old"}
        << QStringList{"d/file.tar.gz.bak=old", "d/file.tar.gz=new"} << QString();
    // "file.tar.gz" becomes "file.tar.bak", so only the last suffix is swapped. ".profile", whose
    // only dot begins the name, and "README", whose dot is in a folder name, get ".bak" appended
    // instead.
    QTest::newRow("2 replaces the suffix") << 2 << tgz << old
                                           << QStringList{"d/file.tar.bak=old", "d/file.tar.gz=new"} << QString();
    QTest::newRow("2 dot file") << 2 << "d/.profile" << QStringList{"d/.profile=old"}
                                << QStringList{"d/.profile.bak=old", "d/.profile=new"} << QString();
    QTest::newRow("2 dotted folder") << 2 << "d.x/README" << QStringList{"d.x/README=old"}
                                     << QStringList{"d.x/README.bak=old", "d.x/README=new"} << QString();
    // The backup or temporary name would be the target itself: nothing is
    // written and the installed file stays.
    QTest::newRow("2 target is its own backup") << 2 << "d/notes.bak" << QStringList{"d/notes.bak=old"}
                                                << QStringList{"d/notes.bak=old"} << noBackup;
    // The new data goes to a temporary name of its own, never to d/notes.tmp.
    QTest::newRow("2 target named like a temporary") << 2 << "d/notes.tmp" << QStringList{"d/notes.tmp=old"}
                                                     << QStringList{"d/notes.bak=old", "d/notes.tmp=new"} << QString();
    QTest::newRow("3 overwrites") << 3 << tgz << old << QStringList{"d/file.tar.gz=new"} << QString();
    // addRow formats the mode into the row name, giving "0 new file" to "3 new file". With no
    // existing file, every mode simply writes it.
    for (int mode = 0; mode <= 3; ++mode)
        QTest::addRow("%d new file", mode) << mode << tgz << QStringList() << QStringList{"d/file.tar.gz=new"}
                                           << QString();
}

void TestTarn::overwrite()
{
    QFETCH(int, mode);
    QFETCH(QString, target);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, error);

    const QString archive = path(QStringLiteral("a.zip"));
    // The archive holds a single entry named target with content "new".
    QVERIFY(writeZip(archive, {{target.toLatin1(), "new", false}}));
    const QString out = path(QStringLiteral("out"));
    QDir().mkpath(out);
    // Each spec "path=content" is split at its first '=': section 0 gives the file path under out,
    // and section 1 onward gives its content.
    for (const QString &spec : before)
        QVERIFY(writeFile(out + QLatin1Char('/') + spec.section(QLatin1Char('='), 0, 0),
                          spec.section(QLatin1Char('='), 1).toLatin1()));

    TarnUnZip unzip;
    unzip.overwriteMode = mode;
    QVERIFY(unzip.open(archive));
    QCOMPARE(unzip.extractFiles(QString(), QString(), out), error.isEmpty());
    // The error text takes the full target path under out as %1. For the "own backup" row that is
    // out + "/d/notes.bak".
    QCOMPARE(unzip.errorString, error.isEmpty() ? QString() : error.arg(out + QLatin1Char('/') + target));
    QCOMPARE(tree(out), after);
}

void TestTarn::unsafeNames_data()
{
    // A refused row expects a false return and a count of 0. leading is stripped before the name
    // is checked: "sdk/../evil.txt" becomes "../evil.txt", and "sdk//evil.txt" becomes the
    // absolute "/evil.txt". A name the filter skips is never refused, and "..a/b..txt" has dots
    // but no ".." component, so both of its entries are extracted.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("leading");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<unsigned>("count");

    QTest::newRow("parent") << QByteArray("../evil.txt") << "" << "" << true << 0u;
    QTest::newRow("parent inside") << QByteArray("a/../../evil.txt") << "" << "" << true << 0u;
    QTest::newRow("parent folder entry") << QByteArray("../evil/") << "" << "" << true << 0u;
    QTest::newRow("absolute") << QByteArray("/evil.txt") << "" << "" << true << 0u;
    QTest::newRow("parent after strip") << QByteArray("sdk/../evil.txt") << "sdk" << "" << true << 0u;
    QTest::newRow("absolute after strip") << QByteArray("sdk//evil.txt") << "sdk" << "" << true << 0u;
    QTest::newRow("skipped by the filter") << QByteArray("../evil.txt") << "" << "*.lua" << false << 1u;
    QTest::newRow("dots in a name") << QByteArray("..a/b..txt") << "" << "" << false << 2u;
}

// Names that could leave the destination are refused; nothing is written
// outside it and later entries are not tried.
void TestTarn::unsafeNames()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, leading);
    QFETCH(QString, filter);
    QFETCH(bool, refused);
    QFETCH(unsigned, count);

    const QString archive = path(QStringLiteral("a.zip"));
    // Names ending in '/' are folder entries and get no data; other names get "x". "sdk/z.lua"
    // comes second, so its absence after a refusal shows that later entries are not tried.
    QVERIFY(writeZip(archive, {{name, name.endsWith('/') ? QByteArray() : QByteArray("x"), false},
                               file("sdk/z.lua", "z")}));
    // out is two levels deep. A name climbing one level would land in "deep", which tree can see,
    // and work/evil.txt covers a climb of two.
    const QString out = path(QStringLiteral("deep/out"));
    TarnUnZip unzip;
    QVERIFY(unzip.open(archive));
    QCOMPARE(unzip.extractFiles(filter, leading, out), !refused);
    if (refused) {
        QVERIFY2(unzip.errorString.contains(QString::fromLatin1(name)), qPrintable(unzip.errorString));
        QVERIFY(!QFileInfo::exists(out + QStringLiteral("/sdk/z.lua")));
    }
    QCOMPARE(unzip.extractedCount, count);
    QCOMPARE(tree(path(QStringLiteral("deep"))).filter(QStringLiteral("evil")), QStringList());
    QVERIFY(!QFileInfo::exists(QStringLiteral("/evil.txt")));
    QVERIFY(!QFileInfo::exists(path(QStringLiteral("evil.txt"))));
}

void TestTarn::symbolicLinks_data()
{
    // Every row shares one setup. out/link points to the folder outside, and out/file.txt and
    // out/plain.txt.tmp point to outside/victim.txt. A new file or folder behind the link is
    // refused just as an overwrite is, so the mode does not matter for a linked path.
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("refused");

    QTest::newRow("folder link") << QByteArray("link/victim.txt") << 3 << true;
    QTest::newRow("new file behind a folder link") << QByteArray("link/new.txt") << 0 << true;
    QTest::newRow("folder entry behind a link") << QByteArray("link/sub/") << 0 << true;
    QTest::newRow("file link") << QByteArray("file.txt") << 3 << true;
    QTest::newRow("file link, backup mode") << QByteArray("file.txt") << 1 << true;
    // The data goes to a temporary file made new, so a link lying in wait
    // under the old temporary name is never followed.
    QTest::newRow("link at the old temporary name") << QByteArray("plain.txt") << 1 << false;
}

void TestTarn::symbolicLinks()
{
    QFETCH(QByteArray, name);
    QFETCH(int, mode);
    QFETCH(bool, refused);

    const QString outside = path(QStringLiteral("outside"));
    const QString out = path(QStringLiteral("out"));
    QVERIFY(writeFile(outside + QStringLiteral("/victim.txt"), "secret"));
    QVERIFY(writeFile(out + QStringLiteral("/plain.txt"), "plain"));
    // QFile::link creates the second path as a link to the first. The relative targets resolve
    // from out's folder, so "../outside" reaches work/outside.
    QVERIFY(QFile::link(QStringLiteral("../outside"), out + QStringLiteral("/link")));
    QVERIFY(QFile::link(QStringLiteral("../outside/victim.txt"), out + QStringLiteral("/file.txt")));
    QVERIFY(QFile::link(QStringLiteral("../outside/victim.txt"), out + QStringLiteral("/plain.txt.tmp")));
    const QString archive = path(QStringLiteral("a.zip"));
    QVERIFY(writeZip(archive, {{name, name.endsWith('/') ? QByteArray() : QByteArray("evil"), false}}));
    // A snapshot of all of work, links included, taken after setup. A refused run must leave it
    // exactly the same.
    const QStringList before = tree(work->path());

    TarnUnZip unzip;
    unzip.overwriteMode = mode;
    QVERIFY(unzip.open(archive));
    QCOMPARE(unzip.extractFiles(QString(), QString(), out), !refused);
    // victim.txt keeps "secret" in every row, refused or not, and the folder entry row creates no
    // "sub" beside it.
    QCOMPARE(readFile(outside + QStringLiteral("/victim.txt")), QByteArray("secret"));
    QVERIFY(!QFileInfo::exists(outside + QStringLiteral("/sub")));
    if (refused) {
        QVERIFY2(unzip.errorString.contains(QStringLiteral("through a symbolic link")),
                 qPrintable(unzip.errorString));
        QCOMPARE(tree(work->path()), before);
    } else {
        // In backup mode, plain.txt receives the new data and the old content moves to
        // plain.txt.bak, while the link at plain.txt.tmp stays unfollowed.
        QCOMPARE(readFile(out + QStringLiteral("/plain.txt")), QByteArray("evil"));
        QCOMPARE(readFile(out + QStringLiteral("/plain.txt.bak")), QByteArray("plain"));
    }
}

void TestTarn::corruptMember_data()
{
    // When existing is true, out/data.bin holds "installed" before extraction; modes 3, 1 and 0
    // cover overwrite, backup and a new file.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<bool>("shortData");   // else one data byte is changed

    QTest::newRow("overwrite") << 3 << true << false;
    QTest::newRow("backup") << 1 << true << false;
    QTest::newRow("new file") << 0 << false << false;
    // The data ends before the size the directory declares; minizip then
    // skips its CRC check, so the length must be checked as well.
    QTest::newRow("short data, overwrite") << 3 << true << true;
    QTest::newRow("short data, new file") << 0 << false << true;
}

// A member whose data fails its check never takes the place of the old
// file, and leaves nothing behind.
void TestTarn::corruptMember()
{
    QFETCH(int, mode);
    QFETCH(bool, existing);
    QFETCH(bool, shortData);

    // The payload is 5 + 3000 + 3 = 3008 bytes. "BEGIN" marks where the data starts inside the
    // archive.
    const QByteArray payload = QByteArray("BEGIN") + QByteArray(3000, 'p') + QByteArray("END");
    const QString archive = path(QStringLiteral("a.zip"));
    // data.bin is stored, so the payload bytes appear in the archive as they are, and one byte of
    // them can be changed. later.txt follows, so a count of 0 shows that extraction stopped at the
    // bad member.
    QVERIFY(writeZip(archive, {file("data.bin", payload, true), file("later.txt", "later")}));
    QByteArray bytes = readFile(archive);
    if (shortData) {
        // Declare 100 bytes more, in the local header and in the directory.
        const int local = bytes.indexOf(QByteArray("PK\x03\x04", 4));
        const int central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
        QVERIFY(local >= 0 && central > local);
        const QByteArray size = QByteArray::fromHex("240c0000");   // 3108 = 3008 + 100, little-endian
        bytes.replace(local + 22, 4, size);
        bytes.replace(central + 24, 4, size);
    } else {
        const int at = bytes.indexOf("BEGIN");
        QVERIFY(at > 0);
        // at + 100 lies inside the run of 3000 'p' bytes, after the 5 bytes of "BEGIN", so one
        // data byte changes while every header stays the same.
        bytes[at + 100] = 'q';
    }
    QVERIFY(writeFile(archive, bytes));

    const QString out = path(QStringLiteral("out"));
    QDir().mkpath(out);
    if (existing)
        QVERIFY(writeFile(out + QStringLiteral("/data.bin"), "installed"));
    const QStringList before = tree(out);

    TarnUnZip unzip;
    unzip.overwriteMode = mode;
    QVERIFY(unzip.open(archive));
    QVERIFY(!unzip.extractFiles(QString(), QString(), out));
    // Both kinds of damage are reported when the member is closed. An unchanged tree means no
    // temporary file or backup was left, and any old data.bin was kept.
    QCOMPARE(unzip.errorString, QStringLiteral("UNZIP: unzCloseCurrentFile failed (-105)"));
    QCOMPARE(unzip.extractedCount, 0u);
    QCOMPARE(tree(out), before);
}

void TestTarn::understatedSize_data()
{
    QTest::addColumn<bool>("stored");
    QTest::newRow("deflated") << false;
    QTest::newRow("stored") << true;
}

// The directory claims 500 bytes for an entry of 50000: the size test
// passes, but no more than the limit may reach the disk, and the short,
// unverified data never takes the file's place.
void TestTarn::understatedSize()
{
    QFETCH(bool, stored);
    const QByteArray payload(50000, 'u');
    const QString archive = path(QStringLiteral("a.zip"));
    QVERIFY(writeZip(archive, {file("big.bin", payload, stored)}));
    QByteArray bytes = readFile(archive);
    // The first local header and central record belong to the single entry big.bin. Offsets 18 and
    // 20 hold the compressed size, and 22 and 24 the uncompressed size.
    const int local = bytes.indexOf(QByteArray("PK\x03\x04", 4));
    const int central = bytes.indexOf(QByteArray("PK\x01\x02", 4));
    QVERIFY(local >= 0 && central > local);
    const QByteArray declared = QByteArray::fromHex("f4010000");   // 500, little-endian
    // The uncompressed size; a stored entry declares the same compressed size.
    bytes.replace(local + 22, 4, declared);
    bytes.replace(central + 24, 4, declared);
    if (stored) {
        bytes.replace(local + 18, 4, declared);
        bytes.replace(central + 20, 4, declared);
    }
    QVERIFY(writeFile(archive, bytes));

    const QString out = path(QStringLiteral("out"));
    // An installed file with Overwrite mode checks that the new data never replaces it. The limit
    // of 1000 lies between the declared 500 and the real 50000.
    QVERIFY(writeFile(out + QStringLiteral("/big.bin"), "installed"));
    TarnUnZip unzip;
    unzip.maxFileSize = 1000;
    unzip.overwriteMode = TarnUnZip::Overwrite;
    QVERIFY(unzip.open(archive));
    // The listing reports the patched 500, so the size check done before writing passes.
    QCOMPARE(unzip.dir()->value(0).size, 500u);
    QVERIFY(!unzip.extractFiles(QString(), QString(), out));
    // Two outcomes are accepted: the close-time check fails, or the writer stops once the limit is
    // reached. Either way the installed file must remain.
    QVERIFY2(unzip.errorString.startsWith(QStringLiteral("UNZIP: unzCloseCurrentFile failed"))
                 || unzip.errorString.startsWith(QStringLiteral("Stopping after extracting")),
             qPrintable(unzip.errorString));
    QCOMPARE(tree(out), QStringList{"big.bin=installed"});
}

// A device or named pipe under an entry's name is neither replaced nor
// opened: writing into a pipe that nobody reads would never end.
void TestTarn::specialFileInTheWay()
{
    const QString out = path(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(out));
    // A named pipe sits at out/pipe, under the entry's name.
    VZ_SPECIAL_FILE(out + QStringLiteral("/pipe"), SpecialFiles::Pipe);
    const QString archive = path(QStringLiteral("a.zip"));
    QVERIFY(writeZip(archive, {file("pipe", "data")}));
    TarnUnZip unzip;
    unzip.overwriteMode = TarnUnZip::Overwrite;
    QVERIFY(unzip.open(archive));
    QVERIFY(!unzip.extractFiles(QString(), QString(), out));
    // The refusal text is the same as mode 0 uses, even though Overwrite mode is set.
    QCOMPARE(unzip.errorString, QStringLiteral("Refusing to overwrite file %1/pipe.").arg(out));
    // The pipe is still there and is still not a regular file, so it was neither replaced nor
    // opened.
    QVERIFY(QFileInfo(out + QStringLiteral("/pipe")).exists());
    QVERIFY(!QFileInfo(out + QStringLiteral("/pipe")).isFile());
}

// A write that fails (here: the file size limit of the process, which acts
// like a full disk) is an error and leaves the installed file as it was.
void TestTarn::fullDisk()
{
    const QString archive = path(QStringLiteral("a.zip"));
    // A 256 KiB entry against the 64 KiB limit below, so the write must fail partway.
    QVERIFY(writeZip(archive, {file("big.bin", QByteArray(256 * 1024, 'b'))}));
    const QString out = path(QStringLiteral("out"));
    QVERIFY(writeFile(out + QStringLiteral("/big.bin"), "installed"));

    TarnUnZip unzip;
    unzip.overwriteMode = TarnUnZip::Overwrite;
    QVERIFY(unzip.open(archive));

    bool ok = false;
    {
        // The braces scope the limit object to the extraction call. isActive is checked so that a
        // limit which could not be set fails here, and not later as a confusing success.
        const FileSizeLimit limit(64 * 1024);
        QVERIFY(limit.isActive());
        ok = unzip.extractFiles(QString(), QString(), out);
    }

    QVERIFY(!ok);
    // startsWith, because the text after the path is not fixed by this test.
    QVERIFY2(unzip.errorString.startsWith(QStringLiteral("Failed to write to %1/big.bin").arg(out)),
             qPrintable(unzip.errorString));
    QCOMPARE(unzip.extractedCount, 0u);
    QCOMPARE(tree(out), QStringList{"big.bin=installed"});
}

void TestTarn::stickyError()
{
    const QString archive = path(QStringLiteral("a.zip"));
    QVERIFY(writeZip(archive, {file("a.txt", "a"), file("b.txt", "b")}));
    const QString out = path(QStringLiteral("out"));
    // With the default mode, the existing a.txt causes a refusal; b.txt comes after it and is
    // never reached.
    QVERIFY(writeFile(out + QStringLiteral("/a.txt"), "old"));

    TarnUnZip unzip;
    QVERIFY(unzip.open(archive));
    QVERIFY(!unzip.extractFiles(QString(), QString(), out));
    const QString error = unzip.errorString;
    QVERIFY(error.startsWith(QStringLiteral("Refusing to overwrite file")));
    QVERIFY(!QFileInfo::exists(out + QStringLiteral("/b.txt")));

    // After a failure every call fails and errorString keeps the first error, even with a filter
    // that skips a.txt; dir() is null as well.
    QVERIFY(!unzip.extractFiles(QStringLiteral("b.txt"), QString(), out));
    QVERIFY(!unzip.extractFile(QStringLiteral("b.txt"), QString()));
    QVERIFY(!unzip.dir());
    QCOMPARE(unzip.errorString, error);

    // A new open clears the error and lets extraction run again; then b.txt alone is extracted.
    QVERIFY(unzip.open(archive));
    QVERIFY(unzip.errorString.isEmpty());
    QVERIFY(unzip.extractFiles(QStringLiteral("b.txt"), QString(), out));
    QCOMPARE(readFile(out + QStringLiteral("/b.txt")), QByteArray("b"));
    QCOMPARE(unzip.extractedCount, 1u);
}

// Names of 256 bytes and more are beyond minizip's own lookup.
void TestTarn::longName()
{
    // The name is 121 + 121 + 100 + 4 = 346 bytes, above 256. "short.txt" follows, so both entries
    // must be found.
    const QByteArray folder = QByteArray(120, 'f') + '/';
    const QByteArray name = folder + folder + QByteArray(100, 'n') + ".txt";
    const QString archive = path(QStringLiteral("a.zip"));
    QVERIFY(writeZip(archive, {{name, "long", false}, file("short.txt", "short")}));
    const QString out = path(QStringLiteral("out"));
    TarnUnZip unzip;
    QVERIFY(unzip.open(archive));
    QVERIFY2(unzip.extractFiles(QString(), QString(), out), qPrintable(unzip.errorString));
    QCOMPARE(readFile(out + QLatin1Char('/') + QString::fromLatin1(name)), QByteArray("long"));
    QCOMPARE(unzip.extractedCount, 2u);
}

// Entries are found again by name, as minizip's lookup finds them: the
// first entry of a name.
void TestTarn::duplicateNames()
{
    const QString archive = path(QStringLiteral("a.zip"));
    QVERIFY(writeZip(archive, {file("dup.txt", "first"), file("other.txt", "other"), file("dup.txt", "second")}));
    const QString out = path(QStringLiteral("out"));
    Unzipper unzip;
    unzip.overwriteMode = TarnUnZip::Overwrite;
    QVERIFY(unzip.open(archive));
    QVERIFY2(unzip.extractFiles(QString(), QString(), out), qPrintable(unzip.errorString));
    // The third entry, "dup.txt", is looked up by name and gets the first entry's data, "first".
    // Overwrite mode lets it write over the file the first entry made. Three progress calls show
    // that each entry is processed, the duplicate included.
    QCOMPARE(tree(out), (QStringList{"dup.txt=first", "other.txt=other"}));
    QCOMPARE(unzip.counts, (QList<unsigned>{1, 2, 3}));
    // Without a listing first, one entry alone is found the same way.
    QVERIFY(unzip.open(archive));
    QVERIFY(unzip.extractFile(QStringLiteral("dup.txt"), out + QStringLiteral("/single.txt")));
    QCOMPARE(readFile(out + QStringLiteral("/single.txt")), QByteArray("first"));
}

QTEST_MAIN(TestTarn)
#include "tst_tarn.moc"
