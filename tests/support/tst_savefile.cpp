// The one safe save: what it does to every kind of file it may meet.
#include "savefile.h"

#include "bytes_folder.h"
#include "file_size_limit.h"
#include "forked_child.h"
#include "immutable_file.h"
#include "private_device.h"
#include "requirement.h"
#include "shared_folder.h"
#include "test_files.h"
#include "test_tmp.h"
#include "without_capability.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Kind {
    PlainFile,
    NewFile,
    Link,
    LinkChain,
    DanglingLink,
    NullDevice,
    FullDevice,
    NamedPipe,
    WriteProtected,
    FullDisk,
    ExistingBackup,
    ConcurrentWriters
};

const QByteArray oldData = "old content\n";

using TestFiles::readAll;
using TestFiles::writeAll;

struct stat statOf(const QString &path, bool follow = true)
{
    struct stat st = {};
    if (follow)
        ::stat(QFile::encodeName(path).constData(), &st);
    else
        ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

// Saves in a child process, which first applies `prepare`.
int saveInChild(const QString &path, const QByteArray &data, const std::function<void()> &prepare, QString *error)
{
    QByteArray text;
    const int code = TestChild::runForked(
        [&](QByteArray *out) {
            prepare();
            QString why;
            const bool ok = SaveFile::write(path, data, &why);
            *out = why.toUtf8();
            return ok ? 0 : 1;
        },
        &text);
    *error = QString::fromUtf8(text);
    return code;
}

// Files left below `root` with the temporary files' ending.
QStringList leftovers(const QString &root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString name = it.next();
        if (name.endsWith(QLatin1String(".tmp")))
            found << name;
    }
    return found;
}

// Exit code of a child that could not make its own mount namespace.
const int NoMountNamespace = 90;

// In the calling process's own mount namespace, `path` becomes a mount
// point (bound onto itself), which no rename may replace.
bool bindOntoItself(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0
        && ::mount(name.constData(), name.constData(), nullptr, MS_BIND, nullptr) == 0;
}

QStringList listing(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

class TestSaveFile : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void save_data();
    void save();
    void fullDisk_data();
    void fullDisk();
    void errors_data();
    void errors();
    void failedStep();
    void failedSaveKeepsBackup_data();
    void failedSaveKeepsBackup();
    void renameRefusedKeepsBackup();
    void savedWithoutBackup_data();
    void savedWithoutBackup();
    void stickyFolder_data();
    void stickyFolder();
    void newFileBesideBackupFolder();
    void nameThatCannotGo();
    void options();
    void cancelAndAbandon();
    void permissions();
    void pipeWithoutWaiting_data();
    void pipeWithoutWaiting();
    void linkTargetsAsBytes_data();
    void linkTargetsAsBytes();

private:
    QString path(const QString &name) const { return work->filePath(name); }

    QTemporaryDir *work = nullptr;
};

void TestSaveFile::init()
{
    work = new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("savefile")));
    QVERIFY(work->isValid());
}

void TestSaveFile::cleanup()
{
    delete work;
    work = nullptr;
}

void TestSaveFile::save_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");

    QTest::newRow("plain file") << int(PlainFile) << true << "";
    QTest::newRow("new file") << int(NewFile) << true << "";
    QTest::newRow("link") << int(Link) << true << "";
    QTest::newRow("chain of links") << int(LinkChain) << true << "";
    QTest::newRow("link to nothing yet") << int(DanglingLink) << true << "";
    QTest::newRow("private device node") << int(NullDevice) << true << "";
    QTest::newRow("device node that is always full") << int(FullDevice) << false
                                                     << "Cannot write %1: " + QString::fromLatin1(strerror(ENOSPC));
    QTest::newRow("named pipe") << int(NamedPipe) << true << "";
    QTest::newRow("write-protected file") << int(WriteProtected) << false
                                          << "Cannot open %1 for writing: " + QString::fromLatin1(strerror(EACCES));
    QTest::newRow("full disk") << int(FullDisk) << false << "Cannot write %1: " + QString::fromLatin1(strerror(EFBIG));
    QTest::newRow("existing backup") << int(ExistingBackup) << true << "";
    QTest::newRow("two concurrent writers") << int(ConcurrentWriters) << true << "";
}

void TestSaveFile::save()
{
    QFETCH(int, kind);
    QFETCH(bool, ok);
    QFETCH(QString, error);

    const QString real = path(QStringLiteral("real.txt"));
    QString target = real;   // what the save is given
    QByteArray data = "new content\n";
    if (kind != NewFile)
        writeAll(real, oldData);
    const ino_t oldInode = statOf(real).st_ino;

    switch (kind) {
    case Link:
        target = path(QStringLiteral("link.txt"));
        QVERIFY(QFile::link(QStringLiteral("real.txt"), target));
        break;
    case DanglingLink:
        QVERIFY(QFile::remove(real));
        Q_FALLTHROUGH();
    case LinkChain:
        // A relative link in another folder, to a link, to the file.
        QVERIFY(QFile::link(QStringLiteral("real.txt"), path(QStringLiteral("first.txt"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("sub"))));
        target = path(QStringLiteral("sub/second.txt"));
        QVERIFY(QFile::link(QStringLiteral("../first.txt"), target));
        break;
    case NullDevice:
    case FullDevice:
        target = path(QStringLiteral("device"));
        VZ_PRIVATE_DEVICE(target, kind == NullDevice ? TestDevices::Null : TestDevices::Full);
        break;
    case NamedPipe:
        target = path(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(target).constData(), 0600), 0);
        break;
    case WriteProtected:
        QCOMPARE(::chmod(QFile::encodeName(real).constData(), 0444), 0);
        break;
    case FullDisk:
        data = QByteArray(64 * 1024, 'f');
        break;
    case ExistingBackup:
        writeAll(real + QStringLiteral(".bak"), "older\n");
        break;
    case ConcurrentWriters:
        data = QByteArray(256 * 1024, 'a');
        break;
    }

    QString message;
    bool saved = false;
    QByteArray piped;
    if (kind == WriteProtected) {
        saved = saveInChild(target, data, TestChild::dropFileOverride, &message) == 0;
    } else if (kind == FullDisk) {
        // The limit stays for the rest of the child's life.
        saved = saveInChild(target, data, [] { static const FileSizeLimit limit(4096); }, &message) == 0;
    } else if (kind == NamedPipe) {
        QProcess reader;
        reader.start(QStringLiteral("cat"), {target});
        QVERIFY(reader.waitForStarted(10000));
        saved = SaveFile::write(target, data, &message);
        QVERIFY(reader.waitForFinished(10000));
        piped = reader.readAllStandardOutput();
    } else if (kind == ConcurrentWriters) {
        // Each writes its own letter, over and over, both starting at once
        // when the gate opens; every save must be whole, so the file ends up
        // all one letter. Both are forked copies of this process.
        int gate[2];
        QCOMPARE(::pipe(gate), 0);
        TestChild::Forked writers[2];
        for (int w = 0; w < 2; ++w) {
            const QByteArray mine(data.size(), char('a' + w));
            QVERIFY(writers[w].start([&, mine](QByteArray *text) {
                ::close(gate[1]);
                char c;
                while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {}
                QString why;
                for (int round = 0; round < 50; ++round) {
                    if (!SaveFile::write(target, mine, &why)) {
                        *text = why.toUtf8();
                        return 1;
                    }
                }
                return 0;
            }));
        }
        ::close(gate[0]);
        ::close(gate[1]);
        // Generous: a loaded machine syncs slowly.
        const int first = writers[0].finish(120000);
        const int second = writers[1].finish(120000);
        QVERIFY2(first == 0 && second == 0, (writers[0].text() + writers[1].text()).constData());
        saved = true;
    } else {
        saved = SaveFile::write(target, data, &message, kind == ExistingBackup);
    }

    QCOMPARE(saved, ok);
    QCOMPARE(message, error.isEmpty() ? QString() : error.arg(target));

    switch (kind) {
    case NullDevice:
    case FullDevice:
        QVERIFY(S_ISCHR(statOf(target, false).st_mode));
        QCOMPARE(readAll(real), oldData);
        break;
    case NamedPipe:
        QVERIFY(S_ISFIFO(statOf(target, false).st_mode));
        QCOMPARE(piped, data);
        QCOMPARE(readAll(real), oldData);
        break;
    case ConcurrentWriters: {
        const QByteArray result = readAll(real);
        QCOMPARE(result.size(), data.size());
        QVERIFY(result == QByteArray(data.size(), 'a') || result == QByteArray(data.size(), 'b'));
        break;
    }
    default:
        QCOMPARE(readAll(real), ok ? data : oldData);
        // Links stay links and keep naming the file.
        QVERIFY(QFileInfo(target).isSymLink() == (kind == Link || kind == LinkChain || kind == DanglingLink));
        QCOMPARE(readAll(target), readAll(real));
        break;
    }
    if (kind == ExistingBackup) {
        QCOMPARE(readAll(real + QStringLiteral(".bak")), oldData);
        QCOMPARE(statOf(real + QStringLiteral(".bak")).st_ino, oldInode);
    } else {
        QVERIFY(!QFileInfo::exists(real + QStringLiteral(".bak")));
    }
    QCOMPARE(leftovers(work->path()), QStringList());
}

// However the caller writes, a disk that fills up part-way fails the save
// with the system's reason and leaves the old file as it was; a caller that
// ignores the count of a write is no exception.
void TestSaveFile::fullDisk_data()
{
    QTest::addColumn<int>("chunk");
    QTest::addColumn<bool>("textStream");

    QTest::newRow("one write larger than the buffer") << 64 * 1024 << false;
    QTest::newRow("many small writes") << 100 << false;
    QTest::newRow("one write just over the limit") << 4097 << false;
    QTest::newRow("text stream") << 100 << true;
}

void TestSaveFile::fullDisk()
{
    QFETCH(int, chunk);
    QFETCH(bool, textStream);

    const QString real = path(QStringLiteral("real.txt"));
    writeAll(real, oldData);
    const int total = 64 * 1024;
    QByteArray text;
    const int code = TestChild::runForked(
        [&](QByteArray *out) {
            const FileSizeLimit limit(4096);
            SaveFile save(real);
            if (!save.open(textStream ? QIODevice::WriteOnly | QIODevice::Text : QIODevice::WriteOnly))
                return 2;
            const QByteArray piece(chunk, 'f');
            if (textStream) {
                QTextStream stream(save.file());
                for (int sent = 0; sent < total; sent += chunk)
                    stream << piece;
            } else {
                for (int sent = 0; sent < total; sent += chunk)
                    save.file()->write(piece);   // the count is ignored on purpose
            }
            const bool ok = save.commit();
            *out = save.errorString().toUtf8();
            return ok ? 0 : 1;
        },
        &text);
    QCOMPARE(code, 1);
    QCOMPARE(QString::fromUtf8(text), QStringLiteral("Cannot write %1: %2").arg(real, QString::fromLatin1(strerror(EFBIG))));
    QCOMPARE(readAll(real), oldData);
    QCOMPARE(leftovers(work->path()), QStringList());
}

void TestSaveFile::errors_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");   // %1: the path

    QTest::newRow("missing folder") << "no/such/folder/file"
                                    << "Cannot open %1 for writing: " + QString::fromLatin1(strerror(ENOENT));
    QTest::newRow("folder in the way") << "folder"
                                       << "Cannot replace %1: " + QString::fromLatin1(strerror(EISDIR));
    QTest::newRow("links in a loop") << "loop1"
                                     << "Cannot open %1 for writing: " + QString::fromLatin1(strerror(ELOOP));
}

// A save that cannot be done leaves everything as it was, temporary files
// included.
void TestSaveFile::errors()
{
    QFETCH(QString, name);
    QFETCH(QString, error);

    QVERIFY(QDir().mkpath(path(QStringLiteral("folder/inside"))));
    QVERIFY(QFile::link(QStringLiteral("loop2"), path(QStringLiteral("loop1"))));
    QVERIFY(QFile::link(QStringLiteral("loop1"), path(QStringLiteral("loop2"))));
    const QString target = path(name);
    QString message;
    QVERIFY(!SaveFile::write(target, "data", &message));
    QCOMPARE(message, error.arg(target));
    QVERIFY(QFileInfo(path(QStringLiteral("folder/inside"))).isDir());
    QVERIFY(QFileInfo(path(QStringLiteral("loop1"))).isSymLink());
    QCOMPARE(leftovers(work->path()), QStringList());

    // The same through the object: the step that failed and its reason.
    SaveFile out(target);
    const bool opened = out.open();
    QCOMPARE(opened, name == QLatin1String("folder"));
    if (opened) {
        out.file()->write("data");
        QVERIFY(!out.commit());
    }
    QCOMPARE(out.errorString(), error.arg(target));
    QCOMPARE(out.failedStep(), opened ? SaveFile::RenameStep : SaveFile::OpenStep);
    QVERIFY(error.endsWith(out.failureReason()));
}

// Callers that word their own messages learn which step failed and why,
// from obstacles that stop the superuser as well.
void TestSaveFile::failedStep()
{
    const QString target = path(QStringLiteral("steps.txt"));
    QVERIFY(SaveFile::write(target, "old"));

    SaveFile missing(path(QStringLiteral("no/such/file")));
    QVERIFY(!missing.open());
    QCOMPARE(missing.failedStep(), SaveFile::OpenStep);
    QCOMPARE(missing.failureReason(), QString::fromLatin1(strerror(ENOENT)));

    // A folder in place of the backup.
    QVERIFY(QDir().mkpath(target + QStringLiteral(".bak/x")));
    SaveFile out(target);
    out.setBackup(true);
    QVERIFY(out.open());
    out.file()->write("new");
    QVERIFY(!out.commit());
    QCOMPARE(out.failedStep(), SaveFile::RemoveBackupStep);
    QVERIFY(!out.failureReason().isEmpty());
    QVERIFY(out.errorString().contains(out.failureReason()));
    QCOMPARE(readAll(target), QByteArray("old"));

    SaveFile fine(path(QStringLiteral("fine.txt")));
    QVERIFY(fine.open());
    QVERIFY(fine.commit());
    QCOMPARE(fine.failedStep(), SaveFile::NoStep);
    QCOMPARE(leftovers(work->path()), QStringList());
}

// A save with a backup that cannot put its file in place changes nothing:
// the previous backup, often the only copy of someone else's version, stays
// as it was, and nothing is added beside it. A device is written in place
// and leaves the backup alone too.
void TestSaveFile::failedSaveKeepsBackup_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<bool>("ok");

    QTest::newRow("folder in place of the file") << "folder" << false;
    QTest::newRow("folder after the open, the rename fails") << "folder later" << false;
    QTest::newRow("device in place of the file") << "device" << true;
}

void TestSaveFile::failedSaveKeepsBackup()
{
    QFETCH(QString, obstacle);
    QFETCH(bool, ok);

    const QString target = path(QStringLiteral("defs.txt"));
    const QString bak = target + QStringLiteral(".bak");
    writeAll(bak, "their version\n");
    const ino_t bakInode = statOf(bak).st_ino;
    if (obstacle == QLatin1String("device")) {
        VZ_PRIVATE_DEVICE(target, TestDevices::Null);
    } else if (obstacle == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    } else {
        writeAll(target, oldData);
    }
    const QStringList before = QDir(work->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    SaveFile out(target);
    out.setBackup(true);
    QVERIFY2(out.open(), qPrintable(out.errorString()));
    QCOMPARE(out.file()->write("new content\n"), qint64(12));
    if (obstacle == QLatin1String("folder later")) {
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    }
    QCOMPARE(out.commit(), ok);
    if (!ok) {
        QCOMPARE(out.failedStep(), SaveFile::RenameStep);
        QCOMPARE(out.errorString(), QStringLiteral("Cannot replace %1: %2").arg(target, QString::fromLatin1(strerror(EISDIR))));
        QVERIFY(QFileInfo(target + QStringLiteral("/inside")).isDir());
    } else {
        QVERIFY(S_ISCHR(statOf(target, false).st_mode));
    }
    QCOMPARE(readAll(bak), QByteArray("their version\n"));
    QCOMPARE(statOf(bak).st_ino, bakInode);
    QCOMPARE(QDir(work->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QCOMPARE(leftovers(work->path()), QStringList());
}

// The backup is made, then the rename fails while the file is still a
// regular file (here a mount point, which no rename replaces): the previous
// backup stays as it was and the new one goes again.
void TestSaveFile::renameRefusedKeepsBackup()
{
    const QString target = path(QStringLiteral("defs.txt"));
    const QString bak = target + QStringLiteral(".bak");
    writeAll(target, oldData);
    writeAll(bak, "their version\n");
    const ino_t bakInode = statOf(bak).st_ino;
    const QStringList before = listing(work->path());

    QByteArray text;
    const int code = TestChild::runForked(
        [&](QByteArray *out) {
            if (!bindOntoItself(target))
                return NoMountNamespace;
            SaveFile save(target);
            save.setBackup(true);
            const bool ok = save.open() && save.writeAll("new content\n") && save.commit();
            *out = QByteArray::number(save.failedStep()) + ' ' + save.errorString().toUtf8();
            return ok ? 0 : 1;
        },
        &text);
    VZ_REQUIRE(code != NoMountNamespace, TestNeeds::root(QStringLiteral("a mount namespace of the test's own")));
    QCOMPARE(code, 1);
    QCOMPARE(QString::fromUtf8(text), QStringLiteral("%1 Cannot replace %2: %3")
                                          .arg(int(SaveFile::RenameStep))
                                          .arg(target, QString::fromLatin1(strerror(EBUSY))));
    QCOMPARE(readAll(target), oldData);
    QCOMPARE(readAll(bak), QByteArray("their version\n"));
    QCOMPARE(statOf(bak).st_ino, bakInode);
    QCOMPARE(listing(work->path()), before);
}

void TestSaveFile::savedWithoutBackup_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::addColumn<int>("reason");

    QTest::newRow("immutable backup") << "immutable" << EPERM;
    QTest::newRow("backup of someone else in a sticky folder") << "sticky" << EPERM;
    QTest::newRow("backup is a mount point") << "mount point" << EBUSY;
}

// A save whose file is in place is saved, even where the previous version
// cannot take the backup's place: it says so, the old backup stays, and
// saving again and again leaves nothing beside the two.
void TestSaveFile::savedWithoutBackup()
{
    QFETCH(QString, obstacle);
    QFETCH(int, reason);

    const QString target = path(QStringLiteral("defs.txt"));
    const QString bak = target + QStringLiteral(".bak");
    writeAll(target, oldData);
    writeAll(bak, "older\n");
    const ino_t bakInode = statOf(bak).st_ino;
    if (obstacle == QLatin1String("sticky"))
        VZ_REQUIRE(SharedFolder::share(work->path(), bak), TestNeeds::root(QStringLiteral("the right to give files away")));
    Immutable frozen(obstacle == QLatin1String("immutable") ? bak : QString());
    VZ_REQUIRE(!frozen.failed(), frozen.need());

    QByteArray text;
    const int code = TestChild::runForked(
        [&](QByteArray *out) {
            if (obstacle == QLatin1String("mount point") && !bindOntoItself(bak))
                return NoMountNamespace;
            const WithoutCapability anyUser(CAP_FOWNER);
            for (int round = 1; round <= 3; ++round) {
                SaveFile save(target);
                save.setBackup(true);
                const bool ok = save.open() && save.writeAll("save " + QByteArray::number(round)) && save.commit();
                *out += (ok ? "saved: " + save.warningString() : "failed: " + save.errorString()).toUtf8() + '\n';
            }
            return 0;
        },
        &text);
    VZ_REQUIRE(code != NoMountNamespace, TestNeeds::root(QStringLiteral("a mount namespace of the test's own")));
    QCOMPARE(code, 0);
    const QString said = QStringLiteral("saved: Saved %1, but cannot keep the previous version as %2: %3.\n")
                             .arg(target, bak, QString::fromLatin1(strerror(reason)));
    QCOMPARE(QString::fromUtf8(text), said + said + said);
    QCOMPARE(readAll(target), QByteArray("save 3"));
    QCOMPARE(readAll(bak), QByteArray("older\n"));
    QCOMPARE(statOf(bak).st_ino, bakInode);
    QCOMPARE(listing(work->path()), (QStringList{"defs.txt", "defs.txt.bak"}));
}

void TestSaveFile::stickyFolder_data()
{
    QTest::addColumn<bool>("fileIsMine");
    QTest::addColumn<bool>("folderIsMine");
    QTest::addColumn<bool>("saved");

    QTest::newRow("someone else's file in someone else's folder") << false << false << false;
    QTest::newRow("my file in someone else's folder") << true << false << true;
    QTest::newRow("someone else's file in my folder") << false << true << true;
}

// In a shared folder with the sticky bit only the folder's owner or the
// file's may replace a file, whoever may write to it: a save that may not
// is refused at the open, before anything is written, and leaves no name
// behind.
void TestSaveFile::stickyFolder()
{
    QFETCH(bool, fileIsMine);
    QFETCH(bool, folderIsMine);
    QFETCH(bool, saved);

    const QString target = path(QStringLiteral("shared.txt"));
    const QString bak = target + QStringLiteral(".bak");
    writeAll(target, oldData);
    writeAll(bak, "older\n");
    const uid_t owner = fileIsMine ? ::geteuid() : SharedFolder::SomeoneElse;
    VZ_REQUIRE(SharedFolder::share(work->path(), target, owner) && ::chown(QFile::encodeName(bak).constData(), owner, owner) == 0,
               TestNeeds::root(QStringLiteral("the right to give files away")));
    if (folderIsMine)
        QCOMPARE(::chown(QFile::encodeName(work->path()).constData(), ::geteuid(), ::getegid()), 0);
    const QStringList before = listing(work->path());

    SaveFile out(target);
    out.setBackup(true);
    {
        const WithoutCapability anyUser(CAP_FOWNER);
        QVERIFY(anyUser.isActive());
        if (out.open()) {
            QVERIFY(out.writeAll("new content\n"));
            out.commit();
        }
    }
    QCOMPARE(out.failedStep(), saved ? SaveFile::NoStep : SaveFile::OpenStep);
    QCOMPARE(readAll(target), saved ? QByteArray("new content\n") : oldData);
    QCOMPARE(readAll(bak), saved ? oldData : QByteArray("older\n"));
    QCOMPARE(listing(work->path()), before);
    if (!saved) {
        QCOMPARE(out.errorString(), QStringLiteral("Cannot open %1 for writing: %2").arg(target, QString::fromLatin1(strerror(EPERM))));
        QCOMPARE(out.failureReason(), QString::fromLatin1(strerror(EPERM)));
    }
}

// A new file has no previous version to keep: whatever bears the backup's
// name, here a folder, stays as it is and the file is saved.
void TestSaveFile::newFileBesideBackupFolder()
{
    const QString target = path(QStringLiteral("G"));
    QVERIFY(QDir().mkpath(target + QStringLiteral(".bak/inside")));
    SaveFile out(target);
    out.setBackup(true);
    QVERIFY(out.open());
    QVERIFY(out.writeAll("new\n"));
    QVERIFY2(out.commit(), qPrintable(out.errorString()));
    QCOMPARE(readAll(target), QByteArray("new\n"));
    QVERIFY(QFileInfo(target + QStringLiteral(".bak/inside")).isDir());
    QCOMPARE(out.warningString(), QString());
    QCOMPARE(listing(work->path()), (QStringList{"G", "G.bak"}));
}

// A name that a failed save truly cannot remove (the folder became
// immutable after the open) is named in the error.
void TestSaveFile::nameThatCannotGo()
{
    const QString target = path(QStringLiteral("defs.txt"));
    writeAll(target, oldData);
    SaveFile out(target);
    QVERIFY(out.open());
    QVERIFY(out.writeAll("new\n"));
    const QString temporary = out.temporaryPath();
    {
        VZ_IMMUTABLE(frozen, work->path());
        QVERIFY(!out.commit());
    }
    const QString why = QString::fromLatin1(strerror(EPERM));
    QCOMPARE(out.errorString(), QStringLiteral("Cannot replace %1: %2. %3 is left behind and cannot be removed: %2.")
                                    .arg(target, why, temporary));
    QCOMPARE(out.failureReason(), why);
    QCOMPARE(readAll(target), oldData);
    QVERIFY(QFile::remove(temporary));
}

void TestSaveFile::options()
{
    const QString target = path(QStringLiteral("plain.txt"));
    QString error;
    QVERIFY(SaveFile::write(target, "first", &error));
    QVERIFY(SaveFile::write(target, "second", &error, true));
    QCOMPARE(readAll(target), QByteArray("second"));
    QCOMPARE(readAll(target + QStringLiteral(".bak")), QByteArray("first"));
    QVERIFY(SaveFile::write(target, QByteArray(), &error));   // empty allowed by default
    QCOMPARE(QFileInfo(target).size(), qint64(0));

    // An empty result may be refused; a backup may have a name of its own.
    QVERIFY(SaveFile::write(target, "kept"));
    SaveFile empty(target);
    empty.setAllowEmpty(false);
    QVERIFY(empty.open());
    QVERIFY(!empty.commit());
    QCOMPARE(empty.errorString(), QStringLiteral("Nothing was written to %1.").arg(target));
    QCOMPARE(readAll(target), QByteArray("kept"));

    SaveFile named(target);
    named.setBackup(true);
    named.setBackupPath(path(QStringLiteral("plain.old")));
    QVERIFY(named.open());
    named.file()->write("newer");
    QVERIFY(named.commit());
    QCOMPARE(readAll(path(QStringLiteral("plain.old"))), QByteArray("kept"));

    // A long name still leaves room for the temporary name's ending.
    const QString longName = path(QString(250, QLatin1Char('n')));
    QVERIFY2(SaveFile::write(longName, "long", &error), qPrintable(error));
    QCOMPARE(readAll(longName), QByteArray("long"));
    QCOMPARE(leftovers(work->path()), QStringList());
}

void TestSaveFile::cancelAndAbandon()
{
    const QString target = path(QStringLiteral("plain.txt"));
    QVERIFY(SaveFile::write(target, "old"));
    {
        SaveFile abandoned(target);
        QVERIFY(abandoned.open());
        QVERIFY(abandoned.temporaryPath() != target);
        QVERIFY(QFileInfo::exists(abandoned.temporaryPath()));
        abandoned.file()->write("never");
    }
    SaveFile cancelled(target);
    QVERIFY(cancelled.open(QIODevice::WriteOnly | QIODevice::Text));
    cancelled.file()->write("never");
    cancelled.cancel();
    QCOMPARE(readAll(target), QByteArray("old"));
    QCOMPARE(QDir(work->path()).entryList(QDir::Files), QStringList{"plain.txt"});

    // Cancelling a device or pipe written in place never removes it.
    const QString fifo = path(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess reader;
    reader.start(QStringLiteral("cat"), {fifo});
    QVERIFY(reader.waitForStarted(10000));
    {
        SaveFile inPlace(fifo);
        QVERIFY(inPlace.open());
        QVERIFY(inPlace.writesInPlace());
        inPlace.cancel();
    }
    QVERIFY(reader.waitForFinished(10000));
    QVERIFY(S_ISFIFO(statOf(fifo, false).st_mode));
}

void TestSaveFile::permissions()
{
    // The file it replaces keeps its rights.
    const QString script = path(QStringLiteral("script.sh"));
    QVERIFY(SaveFile::write(script, "old"));
    QCOMPARE(::chmod(QFile::encodeName(script).constData(), 0750), 0);
    QVERIFY(SaveFile::write(script, "#!/bin/sh\n"));
    QCOMPARE(int(statOf(script).st_mode & 07777), 0750);

    // A new file gets those the file-creation mask leaves.
    const mode_t mask = ::umask(027);
    const bool ok = SaveFile::write(path(QStringLiteral("fresh.txt")), "x");
    ::umask(mask);
    QVERIFY(ok);
    QCOMPARE(int(statOf(path(QStringLiteral("fresh.txt"))).st_mode & 07777), 0640);
}

void TestSaveFile::linkTargetsAsBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("links");   // each: name, then target
    QTest::addColumn<QByteArray>("written");        // the file the save replaces; empty: refused
    QTest::addColumn<QString>("reason");            // %1: the folder

    const QString invalid = QStringLiteral(": this name is not valid UTF-8 and cannot be used");
    QTest::newRow("link to a name that is no text") << QList<QByteArray>{"out.txt", "t\xff.txt"} << QByteArray()
                                                    << "the link %1/out.txt leads to t\\xFF.txt" + invalid;
    QTest::newRow("link to nothing of such a name") << QList<QByteArray>{"out.txt", "n\xff.txt"} << QByteArray()
                                                    << "the link %1/out.txt leads to n\\xFF.txt" + invalid;
    QTest::newRow("second link of a chain") << QList<QByteArray>{"out.txt", "mid.txt", "mid.txt", "t\xff.txt"}
                                            << QByteArray() << "the link %1/mid.txt leads to t\\xFF.txt" + invalid;
    QTest::newRow("link to a UTF-8 name") << QList<QByteArray>{"out.txt", "\xc3\xbc.txt"}
                                          << QByteArray("\xc3\xbc.txt") << QString();
}

// A link is followed by the bytes of its target. One that Qt would turn
// into another name (here that of the decoy) is refused, naming the link,
// and nothing is written anywhere.
void TestSaveFile::linkTargetsAsBytes()
{
    QFETCH(QList<QByteArray>, links);
    QFETCH(QByteArray, written);
    QFETCH(QString, reason);

    BytesFolder dir;
    QVERIFY(dir.isValid());
    dir.write("t\xff.txt", oldData);
    dir.write("t\xef\xbf\xbd.txt", "decoy\n");
    dir.write("\xc3\xbc.txt", oldData);
    const QByteArray folder = QFile::encodeName(dir.path());
    for (int i = 0; i + 1 < links.size(); i += 2)
        QCOMPARE(::symlink(links.at(i + 1).constData(), (folder + '/' + links.at(i)).constData()), 0);
    const QList<QByteArray> before = dir.names();

    const QString target = dir.path() + QStringLiteral("/out.txt");
    SaveFile save(target);
    const bool opened = save.open();
    QCOMPARE(opened, reason.isEmpty());
    if (opened) {
        QVERIFY(save.writeAll("new\n"));
        QVERIFY2(save.commit(), qPrintable(save.errorString()));
    } else {
        QCOMPARE(save.failedStep(), SaveFile::OpenStep);
        QCOMPARE(save.failureReason(), reason.arg(dir.path()));
        QCOMPARE(save.errorString(), QStringLiteral("Cannot open %1 for writing: %2").arg(target, save.failureReason()));
    }

    QCOMPARE(dir.names(), before);
    for (const QByteArray &name : {QByteArray("t\xff.txt"), QByteArray("\xc3\xbc.txt")})
        QCOMPARE(TestFiles::readAt(folder + '/' + name), name == written ? QByteArray("new\n") : oldData);
    QCOMPARE(TestFiles::readAt(folder + "/t\xef\xbf\xbd.txt"), QByteArray("decoy\n"));
}

QTEST_GUILESS_MAIN(TestSaveFile)
void TestSaveFile::pipeWithoutWaiting_data()
{
    QTest::addColumn<bool>("reader");
    QTest::newRow("nobody reads") << false;
    QTest::newRow("something reads") << true;
}

// Without waiting for a reader, a pipe that something reads from is written
// in place, and one that nothing reads from fails at once and stays a pipe.
void TestSaveFile::pipeWithoutWaiting()
{
    QFETCH(bool, reader);
    const QString fifo = path(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const int fd = reader ? ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    QVERIFY(!reader || fd >= 0);
    QString error;
    QCOMPARE(SaveFile::writeNoWait(fifo, "through the pipe\n", &error), reader);
    QVERIFY(S_ISFIFO(statOf(fifo, false).st_mode));
    if (!reader) {
        QCOMPARE(error, QStringLiteral("Cannot open %1 for writing: nothing reads from the pipe").arg(fifo));
        return;
    }
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    QCOMPARE(QByteArray(buffer, int(qMax<ssize_t>(n, 0))), QByteArray("through the pipe\n"));
}

#include "tst_savefile.moc"
