// Path and file-name helpers, the two SDK folder lookups and SDK information.
#include "allfiles.h"
#include "dirsep.h"
#include "docpath.h"
#include "elide.h"
#include "fileext.h"
#include "namebytes.h"
#include "safefilename.h"
#include "sdkdir.h"
#include "sdkinfo.h"
#include "syserr-posix.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

// All tests share one temporary folder. init() clears both variables, the stored repository key
// and the named subfolders before every test function, so no test sees another's leftovers.
class TestPaths : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void ensureDirectorySeparator_data();
    void ensureDirectorySeparator();
    void replaceExtension_data();
    void replaceExtension();
    void elideFileName_data();
    void elideFileName();
    void smallHelpers();
    void documentsPath();
    void namesAsBytes_data();
    void namesAsBytes();

    // The two lookups keep process-wide caches, which count only while
    // their folder exists: init() removes the folders, so each starts afresh.
    void sdkDirFromDevelopmentTree();
    void repositoryFallsBackToHome();
    void repositoryFromVariableWhenKeyIsMissing();
    void repositoryCacheHoldsUntilFolderGoes();

    void initVersion_data();
    void initVersion();
    void initFromPaths();
    void ordering();
    void sdkList();

private:
    void cacheVariableFolder();

    QTemporaryDir tmp;
};

void TestPaths::initTestCase()
{
    QVERIFY(tmp.isValid());
    qunsetenv("VANTRELDIR");
    qunsetenv("VANTRELSDK");
}

void TestPaths::init()
{
    qunsetenv("VANTRELDIR");
    qunsetenv("VANTRELSDK");
    // Removes the stored repository key, so a lookup sees a key only when the test sets one
    // itself.
    QSettings().remove(QStringLiteral("Preferences/VantrelSDK"));
    // removeRecursively also succeeds when the folder does not exist yet, so this passes before
    // the first test.
    for (const char *name : { "tree", "missing", "variable", "key", "sdks" })
        QVERIFY(QDir(tmp.filePath(QLatin1String(name))).removeRecursively());
}

void TestPaths::namesAsBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("name"); // empty: refused
    QTest::addColumn<QString>("error");

    // For a refused name, the message is the bytes as given, with each non-printable or non-ASCII
    // byte written as \xHH in upper-case hex and a backslash doubled, followed by the reason.
    const QString invalid = QStringLiteral(": this name is not valid UTF-8 and cannot be used");
    QTest::newRow("ASCII") << QByteArray("dir/a b.lua") << "dir/a b.lua" << QString();
    QTest::newRow("UTF-8") << QByteArray("\xc3\xb6\xe2\x82\xac.lua") << QString::fromUtf8("\xc3\xb6\xe2\x82\xac.lua")
                           << QString();
    // The replacement character as a name of its own passes unchanged.
    QTest::newRow("U+FFFD itself") << QByteArray("\xef\xbf\xbd") << QString(QChar(0xfffd)) << QString();
    // Each of these rows is invalid UTF-8 (a lone high byte, a cut sequence, an overlong form, an
    // encoded surrogate), and the whole name is refused rather than repaired.
    QTest::newRow("byte 0xFF") << QByteArray("o\xff.lua") << QString() << "o\\xFF.lua" + invalid;
    QTest::newRow("cut sequence") << QByteArray("\xc3") << QString() << "\\xC3" + invalid;
    QTest::newRow("overlong slash") << QByteArray("a\xc0\xaf" "b") << QString() << "a\\xC0\\xAFb" + invalid;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << QString() << "\\xED\\xA0\\x80" + invalid;
    // The explicit length is needed because the char-pointer constructor stops at the NUL. This
    // row has its own reason text.
    QTest::newRow("NUL") << QByteArray("a\0b", 3) << QString() << "a\\x00b: a file name cannot hold a NUL byte";
    // Shown so that no control reaches a terminal and no name looks like another.
    QTest::newRow("controls and backslash") << QByteArray("\x1b[2J\\x\x7f\xff") << QString()
                                            << "\\x1B[2J\\\\x\\x7F\\xFF" + invalid;
}

// A name passes when it reaches the file system byte for byte through Qt.
void TestPaths::namesAsBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, name);
    QFETCH(QString, error);
    QString passed;
    QString why;
    // The return value is true only for an accepted name. why stays empty on success and passed
    // stays empty on refusal.
    QCOMPARE(Tools::fileNameFromBytes(bytes, &passed, &why), error.isEmpty());
    QCOMPARE(why, error);
    QCOMPARE(passed, name);
    // Only accepted names are encoded back, which shows they round-trip through Qt to the same
    // bytes.
    if (!name.isEmpty())
        QCOMPARE(QFile::encodeName(passed), bytes);
}

void TestPaths::ensureDirectorySeparator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("a/b") << "a/b" << "a/b/";
    QTest::newRow("a/b/") << "a/b/" << "a/b/";
    // A backslash is not taken as a separator, so a slash is still appended after it.
    QTest::newRow("backslash") << "a\\" << "a\\/";
    QTest::newRow("root") << "/" << "/";
}

void TestPaths::ensureDirectorySeparator()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QCOMPARE(Tools::ensureDirectorySeparator(path), result);
}

void TestPaths::replaceExtension_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("result");
    // The rows expect the text after the last dot anywhere in the path to be replaced, so
    // "dir.d/name" gives "dir.new", and "a.tar.gz" loses only "gz".
    QTest::newRow("replace") << "dir/name.old" << "dir/name.new";
    QTest::newRow("append") << "dir/name" << "dir/name.new";
    QTest::newRow("trailing dot") << "name." << "name.new";
    QTest::newRow("dot in folder") << "dir.d/name" << "dir.new";
    QTest::newRow("two dots") << "a.tar.gz" << "a.tar.new";
}

void TestPaths::replaceExtension()
{
    QFETCH(QString, path);
    QFETCH(QString, result);
    QCOMPARE(Tools::replaceExtension(path, QStringLiteral("new")), result);
}

void TestPaths::elideFileName_data()
{
    const QString ellipsis(QChar(0x2026));
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("result");
    // A path no longer than the maximum is kept whole. Otherwise the last maximum characters are
    // kept: if they start with a slash they stay, otherwise they are cut at their first slash when
    // they have one, and then the ellipsis goes in front. Here the last 16 characters are
    // "s/alpha/main.lua", the cut gives "/alpha/main.lua", and the result is 16 characters. With
    // no slash, 10 characters plus the ellipsis give 11.
    QTest::newRow("cut at slash") << "/home/user/projects/alpha/main.lua" << 16 << ellipsis + "/alpha/main.lua";
    QTest::newRow("fits") << "/home/user/projects/alpha/main.lua" << 40 << "/home/user/projects/alpha/main.lua";
    QTest::newRow("exact") << "/a/b" << 4 << "/a/b";
    QTest::newRow("no slash in tail") << "/home/user/averylongfilename.lua" << 10 << ellipsis + "lename.lua";
    QTest::newRow("tail starts with slash") << "/home/user/abc" << 4 << ellipsis + "/abc";
    QTest::newRow("tail starts with slash, more follow") << "/home/a/b" << 4 << ellipsis + "/a/b";
}

void TestPaths::elideFileName()
{
    QFETCH(QString, path);
    QFETCH(int, maximum);
    QFETCH(QString, result);
    QCOMPARE(Tools::elideFileName(path, maximum), result);
}

void TestPaths::smallHelpers()
{
    QCOMPARE(Tools::safeFileName(QStringLiteral("a:b/c\\d?e*f")), QStringLiteral("abcdef"));
    // Only the separator characters are removed; dots and spaces stay.
    QCOMPARE(Tools::safeFileName(QStringLiteral(" ../ ")), QStringLiteral(" .. "));
    QCOMPARE(Tools::allFilesFilter(), QStringLiteral("All Files (*)"));
    QCOMPARE(Tools::appDataPath(), QDir::homePath());
    QCOMPARE(Tools::systemErrorString(ENOENT), QString::fromLatin1(strerror(ENOENT)));
    // errno is set right before the call, so nothing in between can change it.
    errno = EACCES;
    QCOMPARE(Tools::systemErrorString(), QString::fromLatin1(strerror(EACCES)));
}

// The documents folder where there is one, else the home folder itself:
// a file dialog must not take "Documents" for a file name to propose.
void TestPaths::documentsPath()
{
    const QByteArray oldHome = qgetenv("HOME");
    const QString home = tmp.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    // HOME points to an empty folder, so the first lookup sees no Documents folder.
    qputenv("HOME", QFile::encodeName(home));
    const QString without = Tools::documentsPath();
    QDir().mkpath(home + QStringLiteral("/Documents"));
    const QString with = Tools::documentsPath();
    // HOME is restored before any comparison, because a failing QCOMPARE returns at once and would
    // leave it changed for later tests.
    qputenv("HOME", oldHome);
    QCOMPARE(without, home);
    QCOMPARE(with, home + QStringLiteral("/Documents"));
}

void TestPaths::sdkDirFromDevelopmentTree()
{
    QVERIFY(Tools::vantrelSdkDir().isEmpty());

    const QString tree = tmp.filePath(QStringLiteral("tree"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/src/sdk")));
    // With or without a trailing slash on the variable, the result is the same path with no
    // doubled separator.
    qputenv("VANTRELDIR", QFile::encodeName(tree + QLatin1Char('/')));
    QCOMPARE(Tools::vantrelSdkDir(), tree + QStringLiteral("/src/sdk"));
    qputenv("VANTRELDIR", QFile::encodeName(tree));
    QCOMPARE(Tools::vantrelSdkDir(), tree + QStringLiteral("/src/sdk"));

    // The folder goes: the next call looks again and finds nothing.
    QVERIFY(QDir(tree).removeRecursively());
    QVERIFY(Tools::vantrelSdkDir().isEmpty());
    qunsetenv("VANTRELDIR");
}

void TestPaths::repositoryFallsBackToHome()
{
    // With no variable and no key, the path under home is returned even though that folder does
    // not exist.
    QCOMPARE(Tools::vantrelSDKRepositoryDir(), Tools::ensureDirectorySeparator(QDir::homePath()) + QStringLiteral("VantrelSDK"));
    QVERIFY(!QFileInfo::exists(Tools::vantrelSDKRepositoryDir()));
}

void TestPaths::repositoryFromVariableWhenKeyIsMissing()
{
    // The steps sit in a helper so the next test can reuse them to fill the cache.
    cacheVariableFolder();
}

// The variable's folder is found while the key names a missing one, and
// kept once the key names an existing one too.
void TestPaths::cacheVariableFolder()
{
    // The key names a folder that does not exist, so the lookup passes over it and takes the
    // variable's folder.
    QSettings().setValue(QStringLiteral("Preferences/VantrelSDK"), tmp.filePath(QStringLiteral("missing")));
    const QString fromVariable = tmp.filePath(QStringLiteral("variable"));
    QVERIFY(QDir().mkpath(fromVariable));
    qputenv("VANTRELSDK", QFile::encodeName(fromVariable));
    QCOMPARE(Tools::vantrelSDKRepositoryDir(), fromVariable);

    // Cached: a key naming an existing folder has no effect meanwhile.
    const QString fromKey = tmp.filePath(QStringLiteral("key"));
    QVERIFY(QDir().mkpath(fromKey));
    QSettings().setValue(QStringLiteral("Preferences/VantrelSDK"), fromKey);
    QCOMPARE(Tools::vantrelSDKRepositoryDir(), fromVariable);
}

void TestPaths::repositoryCacheHoldsUntilFolderGoes()
{
    cacheVariableFolder();
    // The helper's QVERIFY and QCOMPARE return only from the helper, so this test checks for a
    // failure and stops here itself.
    if (QTest::currentTestFailed())
        return;
    // The variable still names the removed folder, so the lookup starts again and takes the key's
    // existing folder.
    QVERIFY(QDir(tmp.filePath(QStringLiteral("variable"))).removeRecursively());
    QCOMPARE(Tools::vantrelSDKRepositoryDir(), tmp.filePath(QStringLiteral("key")));
}

void TestPaths::initVersion_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("version");
    QTest::addColumn<uint>("major");
    QTest::addColumn<uint>("minor");
    QTest::addColumn<uint>("patch");
    QTest::addColumn<QString>("tag");

    // The version is everything after "sdk-"; the tag is everything after the first '#' and may
    // hold dots and further '#'. Exactly three numbers and a non-empty tag are required.
    QTest::newRow("plain") << "sdk-2.4.1#r1234" << true << "2.4.1#r1234" << 2u << 4u << 1u << "r1234";
    QTest::newRow("two-digit minor") << "sdk-1.10.0#beta" << true << "1.10.0#beta" << 1u << 10u << 0u << "beta";
    QTest::newRow("tag with dots") << "sdk-1.2.3#a.b#c" << true << "1.2.3#a.b#c" << 1u << 2u << 3u << "a.b#c";
    QTest::newRow("no patch") << "sdk-1.2#x" << false << "" << 0u << 0u << 0u << "";
    QTest::newRow("empty tag") << "sdk-1.2.3#" << false << "" << 0u << 0u << 0u << "";
    QTest::newRow("four numbers") << "sdk-1.2.3.4#x" << false << "" << 0u << 0u << 0u << "";
    QTest::newRow("upper-case prefix") << "SDK-1.2.3#x" << false << "" << 0u << 0u << 0u << "";
    QTest::newRow("letter") << "sdk-a.2.3#x" << false << "" << 0u << 0u << 0u << "";
    QTest::newRow("empty number") << "sdk-.2.3#x" << false << "" << 0u << 0u << 0u << "";
    QTest::newRow("no hash") << "sdk-1.2.3" << false << "" << 0u << 0u << 0u << "";
}

void TestPaths::initVersion()
{
    QFETCH(QString, name);
    QFETCH(bool, ok);
    QFETCH(QString, version);
    QFETCH(uint, major);
    QFETCH(uint, minor);
    QFETCH(uint, patch);
    QFETCH(QString, tag);

    SDKInfo info;
    // A valid description is stored first, so a failed parse can be shown to leave it unchanged.
    QVERIFY(info.initVersion(QStringLiteral("sdk-9.8.7#old")));
    QCOMPARE(info.initVersion(name), ok);
    if (ok) {
        QCOMPARE(info.version, version);
        QCOMPARE(info.major, major);
        QCOMPARE(info.minor, minor);
        QCOMPARE(info.patch, patch);
        QCOMPARE(info.tag, tag);
    } else {
        // A failed parse leaves the earlier description unchanged.
        QCOMPARE(info.version, QStringLiteral("9.8.7#old"));
        QCOMPARE(info.major, 9u);
        QCOMPARE(info.tag, QStringLiteral("old"));
    }
    // initVersion never sets the path.
    QVERIFY(info.path.isEmpty());
}

void TestPaths::initFromPaths()
{
    SDKInfo info;
    QVERIFY(info.init(QStringLiteral("/opt/sdks/sdk-1.2.3#x")));
    QCOMPARE(info.path, QStringLiteral("/opt/sdks/sdk-1.2.3#x"));
    QCOMPARE(info.version, QStringLiteral("1.2.3#x"));
    // The path is stored exactly as given, trailing slash included, while the version comes from
    // the last name.
    QVERIFY(info.init(QStringLiteral("/opt/sdks/sdk-1.2.3#y/")));
    QCOMPARE(info.tag, QStringLiteral("y"));
    QCOMPARE(info.path, QStringLiteral("/opt/sdks/sdk-1.2.3#y/"));
    QVERIFY(info.init(QStringLiteral("sdk-1.2.3#z")));
    QCOMPARE(info.path, QStringLiteral("sdk-1.2.3#z"));
    QVERIFY(!info.init(QString()));
    QVERIFY(!info.init(QStringLiteral("/opt/sdks/notes")));
    // The failed calls left the earlier path in place.
    QCOMPARE(info.path, QStringLiteral("sdk-1.2.3#z"));

    SDKInfo archived;
    QVERIFY(archived.initFromArchivedFileName(QStringLiteral("sdk-3.0.1#r7/doc/index.html")));
    // At this point init() has left no key or variable, so the repository is the fallback under
    // home, joined with the archive's first path component.
    QCOMPARE(archived.path, Tools::ensureDirectorySeparator(Tools::vantrelSDKRepositoryDir()) + QStringLiteral("sdk-3.0.1#r7"));
    QCOMPARE(archived.version, QStringLiteral("3.0.1#r7"));
    QVERIFY(!archived.initFromArchivedFileName(QStringLiteral("readme.txt")));
}

void TestPaths::ordering()
{
    SDKInfo a, b;
    // Numbers compare as numbers: 9 < 10, so 1.9.9 sorts before 1.10.0, which a text comparison
    // would reverse.
    QVERIFY(a.initVersion(QStringLiteral("sdk-1.9.9#z")));
    QVERIFY(b.initVersion(QStringLiteral("sdk-1.10.0#a")));
    QVERIFY(a < b);
    QVERIFY(!(b < a));
    QVERIFY(a.initVersion(QStringLiteral("sdk-2.0.0#a")));
    // With equal numbers the tags decide, and the order is strict, so a description is never less
    // than itself.
    QVERIFY(b.initVersion(QStringLiteral("sdk-2.0.0#b")));
    QVERIFY(a < b);
    QVERIFY(!(a < a));
}

void TestPaths::sdkList()
{
    const QString repository = tmp.filePath(QStringLiteral("sdks"));
    QVERIFY(QDir().mkpath(repository));
    QSettings().setValue(QStringLiteral("Preferences/VantrelSDK"), repository);
    QCOMPARE(Tools::vantrelSDKRepositoryDir(), repository);
    // Of these, only the three folders with a valid "sdk-" name should count; "notes", the
    // dot-prefixed folder and the plain file below should not.
    for (const char *name : { "sdk-1.0.0#a", "sdk-2.0.0#a", "notes", ".sdk-9.0.0#hidden", "sdk-1.10.0#b" })
        QVERIFY(QDir(repository).mkpath(QLatin1String(name)));
    QFile plain(repository + QStringLiteral("/sdk-5.0.0#file"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();

    // The list is the versions only, newest first.
    QCOMPARE(SDKInfo::sdkList(), QStringList({ "2.0.0#a", "1.10.0#b", "1.0.0#a" }));
    const QList<SDKInfo> infos = SDKInfo::sdkInfolist();
    QCOMPARE(infos.size(), 3);
    // The descriptions come in the same order and carry the full folder path.
    QCOMPARE(infos.first().path, repository + QStringLiteral("/sdk-2.0.0#a"));
}

QTEST_GUILESS_MAIN(TestPaths)
#include "tst_paths.moc"
