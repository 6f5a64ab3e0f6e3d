// The program's identity, folders and settings object. Start-up happens once
// per process, so every case runs in a child process of its own: this test
// program started again (or a copy of it placed in a folder the case needs)
// with "--case" and the case's name; it prints what start-up worked out.

#include "child_process.h"
#include "test_files.h"
#include "xr-locale.h"
#include "xr-system.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// Writes one key=value line to stdout, which the parent's run() splits into its report.
void print(const char *key, const QString &value)
{
    std::printf("%s=%s\n", key, qPrintable(value));
}

// The child: set the identity the case asks for, start, report.
int runCase(int argc, char **argv)
{
    // main() sends a process here only with at least three arguments, so argv[2] is always the
    // case name.
    const QByteArray name = argv[2];
    // HOME is removed before anything starts, so start-up has to do without it.
    if (name == "home-unset")
        ::unsetenv("HOME");
    // The whole identity is set before the QCoreApplication exists and before XrSystem::init runs.
    XrSystem::setVendor(QStringLiteral("Morvane"));
    XrSystem::setDomain(QStringLiteral("morvane.example"));
    // The location1 case uses the name "x", so its settings file x.ini can be told apart from the
    // default name.
    XrSystem::setName(name == "location1" ? QStringLiteral("x") : QStringLiteral("glyphkiln"));
    XrSystem::setLanguage(QStringLiteral("de_DE"));
    if (name == "identity") {
        XrSystem::setCaption(QStringLiteral("Font Converter"));
        XrSystem::setVersion(QStringLiteral("1.2.3"));
    }
    if (name == "location0")
        XrSystem::setSettingsName(QStringLiteral("s"));
    if (name == "location1")
        XrSystem::setSettingsLocation(XrSystem::SettingsDataDir);
    if (name == "location2") {
        XrSystem::setSettingsLocation(XrSystem::SettingsLibDir);
        XrSystem::setSettingsName(QStringLiteral("s"));
    }

    QCoreApplication app(argc, argv);
    XrSystem::init(argc, argv);
    // Kept so that the second-init case can check whether a second init() replaced the settings
    // object.
    QSettings *first = g_settings;

    // Changes the language in the settings, the settings location and HOME, then starts again. The
    // parent expects none of this to show: the same settings object, the old home and de_DE.
    if (name == "second-init") {
        g_settings->setValue(QStringLiteral("Language"), QStringLiteral("en_US"));
        XrSystem::setSettingsLocation(XrSystem::SettingsDataDir);
        qputenv("HOME", "/elsewhere");
        XrSystem::init(argc, argv);
        print("same-settings", g_settings == first ? "yes" : "no");
    }

    print("version", XrSystem::version());
    print("caption", XrSystem::applicationCaption());
    print("home", XrSystem::homeDir());
    print("data", XrSystem::dataDir());
    print("exe", XrSystem::appExeName());
    print("exedir", XrSystem::appExePath());
    print("lib", XrSystem::libDir());
    print("settings", g_settings->fileName());
    print("settings-name", XrSystem::settingsName());
    print("organisation", QCoreApplication::organizationName());
    print("application", QCoreApplication::applicationName());
    print("langspec", XrLocale::langspec());
    print("main-thread", XrSystem::mainThread() == QThread::currentThread() ? "yes" : "no");
    print("libpaths", QCoreApplication::libraryPaths().join(QLatin1Char('|')));
    // Output to a pipe is block-buffered. Flushing here makes sure the whole report is written
    // before cleanup runs.
    std::fflush(stdout);
    XrSystem::cleanup();
    return 0;
}

} // namespace

class TestXrSystem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults();
    void identity();
    void homeUnset();
    void developmentTree();
    void projectTree();
    void settingsLocations_data();
    void settingsLocations();
    void secondInit();
    void services();

private:
    // Runs a case in `program` (this test by default); the report as a map.
    QMap<QString, QString> run(const QString &name, const QMap<QString, QString> &env = {},
                               const QString &program = QString(), QByteArray *err = nullptr);
    // A copy of this program at `path`, its folders made.
    bool placeCopy(const QString &path);

    // A single folder for the whole run, holding copies of the program and the shared plug-in
    // folder.
    QTemporaryDir tmp{ TestFiles::tempBase("xr-system") };
    // This test executable's own path, started again for each case unless a copy is given.
    QString self;
};

void TestXrSystem::initTestCase()
{
    QVERIFY(tmp.isValid());
    self = QCoreApplication::applicationFilePath();
}

// The exit code goes under "exit". Each output line is split at its first '=', so a value may
// contain '='. Lines with no key before an '=' are skipped.
QMap<QString, QString> TestXrSystem::run(const QString &name, const QMap<QString, QString> &env,
                                         const QString &program, QByteArray *err)
{
    TestChild::Options options;
    options.environment = env;
    options.timeoutMs = 30000;
    const TestChild::Run r = TestChild::run(program.isEmpty() ? self : program, { "--case", name }, options);
    if (err)
        *err = r.err;
    QMap<QString, QString> report;
    report.insert(QStringLiteral("exit"), QString::number(r.exitCode));
    for (const QByteArray &line : r.out.split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            report.insert(QString::fromLocal8Bit(line.left(eq)), QString::fromLocal8Bit(line.mid(eq + 1)));
    }
    return report;
}

// Puts this executable at path so that start-up sees it in another folder tree. It tries a hard
// link first and falls back to a copy that keeps the execute permissions.
bool TestXrSystem::placeCopy(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // A hard link is quick; another file system needs a copy.
    if (::link(QFile::encodeName(self).constData(), QFile::encodeName(path).constData()) == 0)
        return true;
    return QFile::copy(self, path) && QFile::setPermissions(path, QFile::permissions(self));
}

// The default identity with no extra setters, plus a shared folder that holds linux/plugins.
void TestXrSystem::defaults()
{
    // A folder of plug-ins for this system under XRLIBSHAREDDIR joins the
    // library paths.
    const QString shared = tmp.filePath(QStringLiteral("shared"));
    QVERIFY(QDir().mkpath(shared + QStringLiteral("/linux/plugins")));
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    const auto r = run(QStringLiteral("defaults"), { { "XRLIBSHAREDDIR", shared } });

    QCOMPARE(r.value("exit"), QStringLiteral("0"));
    QCOMPARE(r.value("version"), QStringLiteral("0.0.0"));
    QCOMPARE(r.value("caption"), QStringLiteral("glyphkiln"));
    QCOMPARE(r.value("home"), home);
    // The data folder lies under HOME in .config/<vendor>/<name>, while the settings file is
    // looked for under XDG_CONFIG_HOME.
    QCOMPARE(r.value("data"), home + QStringLiteral("/.config/Morvane/glyphkiln"));
    QCOMPARE(r.value("exe"), self);
    QCOMPARE(r.value("exedir"), QFileInfo(self).absolutePath());
    // Without a development or project tree, the library folder is the executable's folder.
    QCOMPARE(r.value("lib"), r.value("exedir"));
    QCOMPARE(r.value("organisation"), QStringLiteral("Morvane"));
    QCOMPARE(r.value("application"), QStringLiteral("glyphkiln"));
    QCOMPARE(r.value("settings-name"), QStringLiteral("glyphkiln"));
    QCOMPARE(r.value("settings"),
             QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Morvane/glyphkiln.conf"));
    QCOMPARE(r.value("langspec"), QStringLiteral("de_DE"));
    QCOMPARE(r.value("main-thread"), QStringLiteral("yes"));
    // The plug-in folder went to the front; the executable folder was there
    // already, and the missing "plugins" beside it is left out.
    const QStringList paths = r.value("libpaths").split(QLatin1Char('|'));
    // The plug-in folder under XRLIBSHAREDDIR must come first among the library paths.
    QCOMPARE(paths.value(0), shared + QStringLiteral("/linux/plugins"));
    QVERIFY2(paths.contains(r.value("exedir")), qPrintable(r.value("libpaths")));
    QVERIFY2(!paths.contains(r.value("exedir") + QStringLiteral("/plugins")), qPrintable(r.value("libpaths")));
}

void TestXrSystem::identity()
{
    const auto r = run(QStringLiteral("identity"));
    QCOMPARE(r.value("version"), QStringLiteral("1.2.3"));
    QCOMPARE(r.value("caption"), QStringLiteral("Font Converter"));
}

// Two ways of having no home: HOME removed inside the child, and HOME given as empty. Both must
// fall back to /usr/tmp.
void TestXrSystem::homeUnset()
{
    for (const auto &r : { run(QStringLiteral("home-unset")), run(QStringLiteral("home"), { { "HOME", QString() } }) }) {
        QCOMPARE(r.value("home"), QStringLiteral("/usr/tmp"));
        QCOMPARE(r.value("data"), QStringLiteral("/usr/tmp/.config/Morvane/glyphkiln"));
    }
}

// The copy sits four levels below top. A settings file with verbose System=1 makes start-up report
// its folders on stderr.
void TestXrSystem::developmentTree()
{
    // T/out/Linux/Release/app: library and data folder T, whatever the case;
    // the start-up lines say where everything is.
    const QString top = tmp.filePath(QStringLiteral("src/proj"));
    const QString app = top + QStringLiteral("/out/Linux/Release/app");
    QVERIFY(placeCopy(app));
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/Morvane");
    QVERIFY(QDir().mkpath(config));
    QFile settings(config + QStringLiteral("/glyphkiln.conf"));
    TestFiles::writeAll(settings.fileName(), "[Verbose]\nSystem=1\n");

    QByteArray err;
    const auto r = run(QStringLiteral("tree"), {}, app, &err);
    // The settings file is removed right away, so later cases do not start in verbose mode.
    QVERIFY(settings.remove());
    QCOMPARE(r.value("exe"), app);
    QCOMPARE(r.value("exedir"), top + QStringLiteral("/out/Linux/Release"));
    QCOMPARE(r.value("lib"), top);
    QCOMPARE(r.value("data"), top);
    // Each expected line must appear whole and end with a newline.
    for (const QString &line : { QStringLiteral("[XrSystem] Data directory is ") + top,
                                 QStringLiteral("[XrSystem] Full path to application is ") + app,
                                 QStringLiteral("[XrSystem] Executable directory is ") + r.value("exedir"),
                                 QStringLiteral("[XrSystem] Executable data directory is ") + top })
        QVERIFY2(err.contains(line.toLocal8Bit() + '\n'), err.constData());
}

// The project is given as SRC/proj while the copy lies under src/proj. The data folder is still
// expected to be the executable's folder. An unrelated project folder makes data fall back to the
// default under HOME.
void TestXrSystem::projectTree()
{
    const QString app = tmp.filePath(QStringLiteral("src/proj/bin/app"));
    QVERIFY(placeCopy(app));
    QString project = tmp.filePath(QStringLiteral("SRC/proj"));
    const auto r = run(QStringLiteral("project"), { { "QTPROJECTDIR", project } }, app);
    QCOMPARE(r.value("data"), tmp.filePath(QStringLiteral("src/proj/bin")));
    QCOMPARE(r.value("lib"), r.value("exedir"));

    const auto other = run(QStringLiteral("project"), { { "QTPROJECTDIR", tmp.filePath("elsewhere") } }, app);
    QCOMPARE(other.value("data"), QString::fromLocal8Bit(qgetenv("HOME")) + QStringLiteral("/.config/Morvane/glyphkiln"));
}

// file is appended to a base folder: XDG_CONFIG_HOME for "config", otherwise the data or lib
// folder from the report.
void TestXrSystem::settingsLocations_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("file");           // below the given folder
    QTest::addColumn<QString>("folder");          // "config", "data" or "lib"
    QTest::addColumn<QString>("settingsName");

    // A settings name in the native location puts s.conf inside a folder named after the
    // application.
    QTest::newRow("native with a settings name") << "location0" << "/Morvane/glyphkiln/s.conf" << "config" << "s";
    // In the data folder, with no settings name, the application name "x" is used with the .ini
    // extension.
    QTest::newRow("data folder, the name") << "location1" << "/x.ini" << "data" << "x";
    QTest::newRow("library folder, the settings name") << "location2" << "/s.ini" << "lib" << "s";
}

// Each row runs its named case in a child and compares the settings file and the settings name.
void TestXrSystem::settingsLocations()
{
    QFETCH(QString, name);
    QFETCH(QString, file);
    QFETCH(QString, folder);
    QFETCH(QString, settingsName);

    const auto r = run(name);
    const QString base = folder == "config" ? QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) : r.value(folder);
    QCOMPARE(r.value("settings"), base + file);
    QCOMPARE(r.value("settings-name"), settingsName);
}

// A second init() in the same process keeps the settings object, the home folder and the language
// from the first.
void TestXrSystem::secondInit()
{
    const auto r = run(QStringLiteral("second-init"));
    QCOMPARE(r.value("same-settings"), QStringLiteral("yes"));
    QCOMPARE(r.value("home"), QString::fromLocal8Bit(qgetenv("HOME")));
    QVERIFY(r.value("settings").endsWith(QLatin1String("/Morvane/glyphkiln.conf")));
    QCOMPARE(r.value("langspec"), QStringLiteral("de_DE"));   // the locale was not set up again
}

// Runs in the test process itself, with no XrSystem::init, so these calls have to work before
// start-up.
void TestXrSystem::services()
{
    QCOMPARE(XrSystem::searchPathSeparator(), QStringLiteral(":"));
    QCOMPARE(XrSystem::osName(), QStringLiteral("linux"));
    QCOMPARE(XrSystem::getpid(), int(QCoreApplication::applicationPid()));
    QCOMPARE(XrSystem::getenvQString("VZ_SURELY_UNSET_VARIABLE"), QString());
    QCOMPARE(XrSystem::getenvQString("HOME"), QString::fromLocal8Bit(qgetenv("HOME")));
    QVERIFY(!XrSystem::computerName().isEmpty());
    QVERIFY(!XrSystem::userName().isEmpty());
    QElapsedTimer timer;
    timer.start();
    XrSystem::msleep(30);
    // 29 instead of 30 leaves one millisecond for the timer's rounding.
    QVERIFY(timer.elapsed() >= 29);
}

// With "--case <name>" the process is a child and goes straight to runCase, which makes its own
// QCoreApplication after setting the identity. Otherwise it runs the tests as usual.
int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--case") == 0)
        return runCase(argc, argv);
    QCoreApplication app(argc, argv);
    TestXrSystem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xr_system.moc"
