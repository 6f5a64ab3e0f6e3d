// The four GUI programs started as a user starts them, on an X display of
// the test's own, with settings and files that a user's machine may hold:
// a stored window larger than any screen, random values in every setting
// each program reads, a named pipe where a file is expected. Each program
// must show its window and stay responsive. The test runs in a network
// namespace of its own, so that whatever address a setting names, nothing
// leaves the machine.
#include "child_process.h"
#include "geometry.h"
#include "netns.h"
#include "requirement.h"
#include "special_file.h"
#include "test_files.h"
#include "virtual_display.h"

#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>
#include <memory>
#include <utility>
#include <vector>
#include <sys/stat.h>

namespace {

const QSize Screen(1024, 768);
// A start under the sanitizers on a loaded machine.
const int StartMs = 60000;
const int EndMs = 30000;
// A port in the test's own network namespace.
const quint16 ListenPort = 47321;

enum class Kind { Bytes, Geometry, Bool, Int, Text, Path, List, Font, Color };

struct Key
{
    const char *name;
    Kind kind;
};

struct Program
{
    const char *binary;
    const char *settingsName; // the store below Morvane/
    QList<Key> keys;
};

// Every key each program reads at start or later, with the kind of value
// it stores there.
const QList<Program> &programs()
{
    static const QList<Program> list{
        {"kzmgr",
         "VantrelManager",
         {{"MainWindow/State", Kind::Bytes},
          {"MainWindow/StateCheck", Kind::Int},
          {"MainWindow/Geometry", Kind::Geometry},
          {"MainWindow/MRU", Kind::List},
          {"MainWindow/OpenProjects", Kind::List},
          {"MainWindow/RememberOpenProjects", Kind::Bool},
          {"MainWindow/MinimizeToTray", Kind::Bool},
          {"MainWindow/LastProject", Kind::Path},
          {"MainWindow/LastInstalledSDK", Kind::Path},
          {"MainWindow/CleanFirmwareFolder", Kind::Bool},
          {"Preferences/DefaultProjectDirectory", Kind::Path},
          {"Preferences/VantrelSDK", Kind::Path},
          {"Preferences/MacVendorPrefix", Kind::Text},
          {"StateWidget/Headers", Kind::Bytes},
          {"ClientRegistryDialog/Geometry", Kind::Geometry},
          {"ClientRegistryDialog/Headers", Kind::Bytes},
          {"ClientRegistryDialog/ExportFileName", Kind::Path},
          {"ClientRegistryDialog/ImportFileName", Kind::Path},
          {"FWSServer/Enabled", Kind::Bool},
          {"FWSServer/LogMode", Kind::Int},
          {"FWSServer/LogServer", Kind::Text},
          {"FWSServer/DefaultGateway", Kind::Text},
          {"Keygen/KeyPrivateFile", Kind::Path},
          {"Keygen/CAPrivateFile", Kind::Path},
          {"Keygen/sO", Kind::Text},
          {"Keygen/sCN", Kind::Text},
          {"Keygen/sOU", Kind::Text},
          {"Keygen/sL", Kind::Text},
          {"Keygen/sC", Kind::Text},
          {"Keygen/sST", Kind::Text},
          {"Keygen/ExpiryYears", Kind::Int},
          {"Keygen/ExpiryDays", Kind::Int},
          {"Keygen/Mode", Kind::Int},
          {"Keygen/KeySize", Kind::Int},
          {"TerminalWidget/LastLogFile", Kind::Path},
          {"TerminalWidget/ReplaySpeed", Kind::Int},
          {"TerminalWidget/History", Kind::List},
          {"MTD16Editor/State", Kind::Bytes},
          {"MTD16Editor/Geometry", Kind::Geometry},
          {"MTD16Editor/TreeHeader", Kind::Bytes},
          {"MTD16Editor/FixedFont", Kind::Font},
          {"MTD16Editor/CommentFont", Kind::Font},
          {"MTD16Editor/LastOpenPath", Kind::Path},
          {"MTD16Editor/LastSaveAsPath", Kind::Path}}},
        {"kzmsgui",
         "kzmsgui",
         {{"MainWindow/History", Kind::List},
          {"MainWindow/HistoryIndex", Kind::Int},
          {"MainWindow/TargetChannel", Kind::Int},
          {"MainWindow/LastDefinitionsPath", Kind::Path},
          {"MainWindow/LastBookmarksPath", Kind::Path},
          {"MainWindow/LastLogPath", Kind::Path},
          {"MainWindow/State", Kind::Bytes},
          {"MainWindow/StateCheck", Kind::Int},
          {"MainWindow/ToolBars", Kind::Bytes},
          {"MainWindow/Geometry", Kind::Geometry},
          {"MainWindow/TreeHeader", Kind::Bytes},
          {"MainWindow/TraceRaw", Kind::Bool},
          {"MainWindow/TraceMessage", Kind::Bool},
          {"MainWindow/TraceLut", Kind::Bool},
          {"MainWindow/TraceRelTime", Kind::Bool},
          {"MainWindow/AutoScroll", Kind::Bool},
          {"MainWindow/HungarianNotation", Kind::Bool},
          {"MainWindow/HideDup", Kind::Bool},
          {"MainWindow/LinkChannels", Kind::Bool},
          {"MainWindow/Style/BackgroundColor", Kind::Color},
          {"MainWindow/Style/TextColor", Kind::Color},
          {"MainWindow/Style/ErrorColor", Kind::Color},
          {"MainWindow/Style/RawRxColor1", Kind::Color},
          {"MainWindow/Style/MessageTxColor2", Kind::Color},
          {"MainWindow/Style/TextFont", Kind::Font},
          {"MainWindow/Style/CodeFont", Kind::Font},
          {"Bookmarks/LastIconPath", Kind::Path},
          {"Connection1/Mode", Kind::Text},
          {"Connection1/BiSMode", Kind::Text},
          {"Connection1/BiSEnabled", Kind::Bool},
          {"Connection1/BiSSourceAddress", Kind::Int},
          {"Connection1/BiSDestinationAddress", Kind::Int},
          {"Connection1/BiSTries", Kind::Int},
          {"Connection1/BiSTimeout", Kind::Int},
          {"Connection1/SerialPort", Kind::Text},
          {"Connection1/SerialSpeed", Kind::Int},
          {"Connection1/SerialHandshake", Kind::Int},
          {"Connection1/ClientAddress", Kind::Text},
          {"Connection1/ClientPort", Kind::Int},
          {"Connection1/ServerAddress", Kind::Text},
          {"Connection1/ServerPort", Kind::Int},
          {"Connection1/SSL/Enabled", Kind::Bool},
          {"Connection1/SSL/PrivateKeyFile", Kind::Path},
          {"Connection1/SSL/LocalCertFile", Kind::Path},
          {"Connection1/SSL/CACertDir", Kind::Path},
          {"Connection1/SSL/PeerVerifyMode", Kind::Int},
          {"Connection2/Mode", Kind::Text},
          {"Connection2/ClientAddress", Kind::Text},
          {"Connection2/ClientPort", Kind::Int},
          {"Connection2/ServerPort", Kind::Int},
          {"MTD16Editor/FixedFont", Kind::Font}}},
        {"mtdpad",
         "mtdpad",
         {{"MTD16Editor/State", Kind::Bytes},
          {"MTD16Editor/StateCheck", Kind::Int},
          {"MTD16Editor/Geometry", Kind::Geometry},
          {"MTD16Editor/TreeHeader", Kind::Bytes},
          {"MTD16Editor/FixedFont", Kind::Font},
          {"MTD16Editor/CommentFont", Kind::Font},
          {"MTD16Editor/LastOpenPath", Kind::Path},
          {"MTD16Editor/LastSaveAsPath", Kind::Path}}},
        {"glyphkiln",
         "glyphkiln",
         {{"MainWindow/Geometry", Kind::Geometry},
          {"MainWindow/WindowState", Kind::Bytes},
          {"MainWindow/State", Kind::Bytes},
          {"MainWindow/StateCheck", Kind::Int},
          {"MainWindow/Zoom", Kind::Int},
          {"MainWindow/Glyph", Kind::Int},
          {"LastOpenFilename", Kind::Path},
          {"EnableOldFormats", Kind::Bool},
          {"Language", Kind::Text},
          {"Verbose/Language", Kind::Int},
          {"Verbose/System", Kind::Int},
          {"Font", Kind::Font},
          {"ExtraLeftBearing", Kind::Int},
          {"ExtraRightBearing", Kind::Int},
          {"MapPath", Kind::Path}}},
    };
    return list;
}

const Program *program(const QString &binary)
{
    for (const Program &p : programs()) {
        if (QLatin1String(p.binary) == binary)
            return &p;
    }
    return nullptr;
}

QByteArray geometryBlob(qint32 x, qint32 y, qint32 w, qint32 h, bool maximized = false)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out << x << y << w << h;
    // glyphkiln's blob ends after the size; the others' add the flag.
    out << maximized;
    return blob;
}

// One start of a program with a home, settings, runtime and temporary
// folder of its own.
class Start
{
public:
    Start(const QString &base, const QString &binary) : m_binary(binary)
    {
        m_home = base + QStringLiteral("/home");
        for (const char *sub : {"/home", "/config/Morvane", "/runtime", "/tmp"})
            QDir().mkpath(base + QLatin1String(sub));
        ::chmod(QFile::encodeName(base + QStringLiteral("/runtime")).constData(), 0700);
        m_base = base;
    }
    ~Start() { TestX::endProcess(process); }

    QString settingsFile() const
    {
        return m_base + QStringLiteral("/config/Morvane/") + QLatin1String(program(m_binary)->settingsName)
            + QStringLiteral(".conf");
    }
    QSettings *settings()
    {
        if (!m_settings)
            m_settings.reset(new QSettings(settingsFile(), QSettings::IniFormat));
        return m_settings.get();
    }

    void start(const QString &display, const QStringList &args = {})
    {
        prepare(display);
        process.start(QStringLiteral(VZ_BIN_DIR "/") + m_binary, args);
    }

    // The same with arguments as bytes, also those that are no text in the
    // locale's encoding.
    void startBytes(const QString &display, const QList<QByteArray> &args)
    {
        prepare(display);
        TestChild::startBytes(process, QStringLiteral(VZ_BIN_DIR "/") + m_binary, args);
    }

    // Closes every window of the program, again while it runs, until it
    // ends; true when it ended within the time.
    bool closeUntilEnded(TestX::VirtualDisplay *display, int timeoutMs = EndMs)
    {
        QSignalSpy finished(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QElapsedTimer clock;
        clock.start();
        while (process.state() != QProcess::NotRunning && clock.elapsed() < timeoutMs) {
            display->closeWindowsOf(process.processId());
            finished.wait(500);
        }
        return process.state() == QProcess::NotRunning;
    }

    // The same, true only when it ended by itself with exit code 0.
    bool closeAndEnd(TestX::VirtualDisplay *display, int timeoutMs = EndMs)
    {
        if (!closeUntilEnded(display, timeoutMs))
            return false;
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
            qWarning("%s ended with status %d, code %d: %s", qPrintable(m_binary), int(process.exitStatus()),
                     process.exitCode(), process.readAllStandardError().constData());
            return false;
        }
        return true;
    }

    QByteArray errors() { return process.readAllStandardError(); }

    QProcess process;
    // Set for the program besides its folders and display.
    QMap<QString, QString> environment;

private:
    void prepare(const QString &display)
    {
        if (m_settings) {
            m_settings->sync();
            m_settings.reset();
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_base + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_base + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("TMPDIR"), m_base + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        for (auto it = environment.cbegin(); it != environment.cend(); ++it)
            env.insert(it.key(), it.value());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(m_home);
        process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    }

    QString m_binary;
    QString m_base;
    QString m_home;
    std::unique_ptr<QSettings> m_settings;
};

// Random values of every kind for any key: settings files are edited by
// hand and by other versions, so a key may hold a value of another kind.
class RandomValues
{
public:
    RandomValues(quint32 seed, const QString &folder) : random(seed), folder(folder)
    {
        TestFiles::writeAll(folder + QStringLiteral("/garbage.bin"), QByteArray("\x00\xff<?xml \x01", 9));
        TestFiles::writeAll(folder + QStringLiteral("/empty"), QByteArray());
    }

    QVariant value(Kind kind)
    {
        // Mostly the key's own kind, now and then any other.
        if (random.bounded(4) == 0)
            kind = Kind(random.bounded(int(Kind::Color) + 1));
        switch (kind) {
        case Kind::Bytes:
            return bytes();
        case Kind::Geometry:
            return geometry();
        case Kind::Bool:
            return random.bounded(2) == 0;
        case Kind::Int:
            return integer();
        case Kind::Text:
            return text();
        case Kind::Path:
            return path();
        case Kind::List:
            return QStringList{text(), path(), QString()};
        case Kind::Font: {
            QFont font(text());
            font.setPointSize(int(random.bounded(1, 2000)));
            return random.bounded(2) == 0 ? QVariant(font) : QVariant(text());
        }
        case Kind::Color:
            return random.bounded(2) == 0 ? QVariant(QColor(int(random.generate() & 0xffffff))) : QVariant(text());
        }
        return QVariant();
    }

private:
    qint32 extreme()
    {
        static const qint32 values[] = {INT_MIN, INT_MIN + 1, -100000, -1, 0, 1, 100000, INT_MAX - 1, INT_MAX};
        return random.bounded(2) == 0 ? values[random.bounded(int(sizeof values / sizeof *values))]
                                      : qint32(random.generate());
    }
    QVariant integer()
    {
        return random.bounded(3) == 0 ? QVariant(qlonglong(random.generate64())) : QVariant(extreme());
    }
    QByteArray bytes()
    {
        QByteArray data(int(random.bounded(64)), '\0');
        for (char &c : data)
            c = char(random.bounded(256));
        return data;
    }
    QByteArray geometry()
    {
        return random.bounded(3) == 0 ? bytes().left(17)
                                      : geometryBlob(extreme(), extreme(), extreme(), extreme(), random.bounded(2));
    }
    QString text()
    {
        static const char *const words[] = {"", "Client", "Server", "Serial", "Master", "de_DE", "xx_YY",
                                            "127.0.0.1", "192.0.2.7", "::1", "02:A7:5E", "0x", "-"};
        if (random.bounded(2) == 0)
            return QString::fromLatin1(words[random.bounded(int(sizeof words / sizeof *words))]);
        QString s;
        const int length = int(random.bounded(40));
        for (int i = 0; i < length; ++i)
            s += QChar(ushort(random.bounded(1, 0xd7ff)));
        return s;
    }
    QString path()
    {
        const QString choices[] = {folder + QStringLiteral("/garbage.bin"), folder + QStringLiteral("/empty"), folder,
                                   folder + QStringLiteral("/missing/file"), QStringLiteral("relative/name"),
                                   QString()};
        return choices[random.bounded(int(sizeof choices / sizeof *choices))];
    }

    QRandomGenerator random;
    QString folder;
};

quint32 baseSeed()
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("VZ_SETTINGS_SEED").toUInt(&ok);
    return ok ? seed : 4601u;
}

} // namespace

class TestProgramStarts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void storedWindowBeyondScreen_data();
    void storedWindowBeyondScreen();
    void firstStartFits_data();
    void firstStartFits();
    void randomSettings_data();
    void randomSettings();
    void namedPipe_data();
    void namedPipe();
    void namesAsBytes_data();
    void namesAsBytes();

private:
    QString folder(const QString &name);

    // The display of the given size: the test's own, or one of the others,
    // started by the first row that needs it.
    TestX::VirtualDisplay *displayOf(const QSize &screen);

    TestX::VirtualDisplay display;
    // Screens of other sizes, for scaled starts.
    std::vector<std::pair<QSize, std::unique_ptr<TestX::VirtualDisplay>>> others;
    std::unique_ptr<QTemporaryDir> dir;
    int runs = 0;
};

void TestProgramStarts::initTestCase()
{
    qRegisterMetaType<QProcess::ExitStatus>("QProcess::ExitStatus");
    VZ_REQUIRE_PROGRAM(TestX::VirtualDisplay::available(), "Xvfb");
    VZ_REQUIRE_NAMESPACE();
    QVERIFY(display.start(Screen));
    dir.reset(new QTemporaryDir(TestFiles::tempBase("starts")));
    QVERIFY(dir->isValid());
    for (const Program &p : programs())
        QVERIFY2(QFileInfo(QStringLiteral(VZ_BIN_DIR "/") + QLatin1String(p.binary)).isExecutable(), p.binary);
}

void TestProgramStarts::cleanupTestCase()
{
    display.stop();
    for (auto &other : others)
        other.second->stop();
}

TestX::VirtualDisplay *TestProgramStarts::displayOf(const QSize &screen)
{
    if (screen == Screen)
        return &display;
    for (auto &other : others) {
        if (other.first == screen)
            return other.second.get();
    }
    std::unique_ptr<TestX::VirtualDisplay> started(new TestX::VirtualDisplay);
    if (!started->start(screen))
        return nullptr;
    others.emplace_back(screen, std::move(started));
    return others.back().second.get();
}

QString TestProgramStarts::folder(const QString &name)
{
    return dir->path() + QStringLiteral("/%1-%2").arg(name).arg(++runs);
}

void TestProgramStarts::storedWindowBeyondScreen_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QByteArray>("geometry");

    for (const Program &p : programs()) {
        const QByteArray name(p.binary);
        QTest::newRow(name + " larger than the screen")
            << QString::fromLatin1(p.binary) << geometryBlob(0, 0, 100000, 100000);
        QTest::newRow(name + " on no screen")
            << QString::fromLatin1(p.binary) << geometryBlob(-70000, 90000, 30000, 20000);
    }
}

// The window opens within the screen, closes, and the size it stores
// fits the screen, whatever size was stored before.
void TestProgramStarts::storedWindowBeyondScreen()
{
    QFETCH(QString, binary);
    QFETCH(QByteArray, geometry);

    Start run(folder(binary), binary);
    const QString key = binary == QLatin1String("mtdpad") ? QStringLiteral("MTD16Editor/Geometry")
                                                          : QStringLiteral("MainWindow/Geometry");
    run.settings()->setValue(key, geometry);
    if (binary == QLatin1String("kzmgr"))
        run.settings()->setValue(QStringLiteral("FWSServer/Enabled"), false);
    run.start(display.display());
    QVERIFY2(display.waitForWindow(run.process.processId(), QString(), StartMs, &run.process),
             "no window was shown");
    for (const TestX::Window &w : display.windowsOf(run.process.processId())) {
        QVERIFY2(w.geometry.width() <= Screen.width() && w.geometry.height() <= Screen.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(w.geometry.width()).arg(w.geometry.height())));
    }
    QVERIFY(run.closeAndEnd(&display));

    QSettings stored(run.settingsFile(), QSettings::IniFormat);
    QDataStream in(stored.value(key).toByteArray());
    qint32 x = 0, y = 0, w = 0, h = 0;
    in >> x >> y >> w >> h;
    QVERIFY(in.status() == QDataStream::Ok);
    QVERIFY2(w <= Screen.width() && h <= Screen.height(), qPrintable(QStringLiteral("%1x%2").arg(w).arg(h)));
}

void TestProgramStarts::firstStartFits_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("scale"); // QT_SCALE_FACTOR
    QTest::addColumn<QSize>("screen");

    for (const Program &p : programs()) {
        const QByteArray name(p.binary);
        QTest::newRow(name + " at scale 2 on 1920x1080") << QString::fromLatin1(p.binary) << "2" << QSize(1920, 1080);
        QTest::newRow(name + " at scale 1 on 1024x768") << QString::fromLatin1(p.binary) << "1" << Screen;
        QTest::newRow(name + " at scale 1.5 on 1366x768") << QString::fromLatin1(p.binary) << "1.5" << QSize(1366, 768);
    }
}

// A first start, with nothing stored: every window the program shows lies
// on the screen, also where scaling leaves the screen small, and leaves
// room for the frame that a window manager adds (the display here has
// none). The smallest size the window allows leaves that room too, since
// a window manager does not make a window smaller than that.
void TestProgramStarts::firstStartFits()
{
    QFETCH(QString, binary);
    QFETCH(QString, scale);
    QFETCH(QSize, screen);

    TestX::VirtualDisplay *on = displayOf(screen);
    QVERIFY2(on, "the display did not start");
    Start run(folder(binary), binary);
    if (binary == QLatin1String("kzmgr"))
        run.settings()->setValue(QStringLiteral("FWSServer/Enabled"), false);
    run.environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    run.start(on->display());
    QVERIFY2(on->waitForWindow(run.process.processId(), QString(), StartMs, &run.process), "no window was shown");
    const QList<TestX::Window> windows = on->windowsOf(run.process.processId());
    QVERIFY(!windows.isEmpty());

    // The allowance is in the program's own pixels, the X display's in the
    // screen's; one pixel more for the rounding between the two.
    const double factor = scale.toDouble();
    const QSizeF room = QSizeF(screen) / factor;
    const QMargins &frame = Tools::FrameAllowance;
    const auto framedFits = [&](const QSize &size) {
        const QSizeF framed = QSizeF(size) / factor;
        return framed.width() + frame.left() + frame.right() <= room.width() + 1
               && framed.height() + frame.top() + frame.bottom() <= room.height() + 1;
    };
    const auto shape = [](const QSize &size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); };
    for (const TestX::Window &w : windows) {
        if (w.minimumSize.isValid()) {
            QVERIFY2(framedFits(w.minimumSize),
                     qPrintable(QStringLiteral("%1: minimum %2 with the frame is larger than the screen")
                                    .arg(w.title, shape(w.minimumSize))));
        }
        const QRect g = w.geometry;
        QVERIFY2(QRect(QPoint(0, 0), screen).contains(g),
                 qPrintable(QStringLiteral("%1: %2x%3%4%5").arg(w.title).arg(g.width()).arg(g.height())
                                .arg(QString::asprintf("%+d", g.x())).arg(QString::asprintf("%+d", g.y()))));
        QVERIFY2(framedFits(g.size()),
                 qPrintable(QStringLiteral("%1: %2 leaves no room for the frame").arg(w.title, shape(g.size()))));
    }
    QVERIFY(run.closeAndEnd(on));
}

void TestProgramStarts::randomSettings_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<quint32>("seed");

    const quint32 base = baseSeed();
    for (const Program &p : programs()) {
        for (quint32 i = 0; i < 3; ++i) {
            const quint32 seed = base + i;
            QTest::newRow(qPrintable(QStringLiteral("%1 seed %2").arg(QLatin1String(p.binary)).arg(seed)))
                << QString::fromLatin1(p.binary) << seed;
        }
    }
}

// Every key the program reads holds a random value, of its own kind or
// another; the program starts, shows a window and ends when its windows
// are closed. A run is repeated with VZ_SETTINGS_SEED set to its seed.
void TestProgramStarts::randomSettings()
{
    QFETCH(QString, binary);
    QFETCH(quint32, seed);

    const QString base = folder(binary);
    Start run(base, binary);
    RandomValues values(seed, base + QStringLiteral("/tmp"));
    for (const Key &key : program(binary)->keys)
        run.settings()->setValue(QLatin1String(key.name), values.value(key.kind));
    run.start(display.display());
    QVERIFY2(display.waitForWindow(run.process.processId(), QString(), StartMs, &run.process),
             "no window was shown");
    // A question without a close button (a remembered project that did not
    // open: Ok or Discard) keeps the program up: that is a start all the same.
    if (!run.closeAndEnd(&display)) {
        QCOMPARE(run.process.state(), QProcess::Running);
        QStringList titles;
        for (const TestX::Window &w : display.windowsOf(run.process.processId()))
            titles << w.title;
        QVERIFY2(titles.contains(QStringLiteral("Open project")), qPrintable(titles.join(QLatin1Char('|'))));
    }
}

void TestProgramStarts::namedPipe_data()
{
    QTest::addColumn<QString>("binary");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("waitFor"); // a window title; empty: the main window, closed after

    QTest::newRow("kzmsgui definitions") << "kzmsgui" << "-d" << QString();
    QTest::newRow("kzmsgui bookmarks") << "kzmsgui" << "-b" << QString();
    QTest::newRow("mtdpad last file") << "mtdpad" << "MTD16Editor/LastOpenPath" << QString();
    QTest::newRow("kzmgr project file") << "kzmgr" << "project" << "Open project";
    QTest::newRow("kzmgr pool state file") << "kzmgr" << "pool" << QString();
}

// A named pipe where a file is expected is refused at once: the program
// does not wait in open(2) for a writer that never comes. Nothing ever
// writes to the pipes here.
void TestProgramStarts::namedPipe()
{
    QFETCH(QString, binary);
    QFETCH(QString, how);
    QFETCH(QString, waitFor);

    const QString base = folder(binary);
    Start run(base, binary);
    const QString files = base + QStringLiteral("/home/files");
    QDir().mkpath(files);
    const auto pipe = [](const QString &path) {
        VZ_SPECIAL_FILE(path, SpecialFiles::Pipe);
    };
    QStringList args;
    if (binary == QLatin1String("kzmgr")) {
        run.settings()->setValue(QStringLiteral("FWSServer/Enabled"), false);
        QString project = files + QStringLiteral("/demo.kzp");
        if (how == QLatin1String("project")) {
            pipe(project);
        } else {
            QVERIFY(QFile::copy(QStringLiteral(VZ_SOURCE_DIR "/examples/demo/demo.kzp"), project));
            pipe(files + QStringLiteral("/demo.kzn"));
        }
        args << project;
    } else if (how.startsWith(QLatin1Char('-'))) {
        pipe(files + QStringLiteral("/pipe"));
        args << how << files + QStringLiteral("/pipe");
        // kzmsgui reads its definitions once its window is up, then starts
        // its channels: a channel that listens shows that the read is over.
        run.settings()->setValue(QStringLiteral("Connection1/Mode"), QStringLiteral("Server"));
        run.settings()->setValue(QStringLiteral("Connection1/ServerAddress"), QStringLiteral("127.0.0.1"));
        run.settings()->setValue(QStringLiteral("Connection1/ServerPort"), ListenPort);
    } else {
        pipe(files + QStringLiteral("/pipe"));
        run.settings()->setValue(how, files + QStringLiteral("/pipe"));
    }
    run.start(display.display(), args);
    QVERIFY2(display.waitForWindow(run.process.processId(), waitFor, StartMs, &run.process),
             qPrintable(QStringLiteral("no window \"%1\" was shown").arg(waitFor)));
    if (binary == QLatin1String("kzmsgui")) {
        QTcpSocket probe;
        QTRY_VERIFY2_WITH_TIMEOUT(
            [&probe] {
                probe.abort();
                probe.connectToHost(QHostAddress::LocalHost, ListenPort);
                return probe.waitForConnected(200);
            }(),
            "the channels were never started", StartMs);
    }
    if (waitFor.isEmpty())
        QVERIFY2(run.closeAndEnd(&display), "the program did not end when its window was closed");
}

void TestProgramStarts::namesAsBytes_data()
{
    QTest::addColumn<QList<QByteArray>>("args");
    QTest::addColumn<QByteArray>("refused"); // empty: the tool starts with the file

    QTest::newRow("definitions") << QList<QByteArray>{"-d", "d\xff.mtdef"}
                                 << QByteArray("kzmsgui: d\\xFF.mtdef: this name is not valid UTF-8 and cannot be "
                                               "used\n");
    QTest::newRow("bookmarks") << QList<QByteArray>{"--bookmarks", "b\xff.mtdbm"}
                               << QByteArray("kzmsgui: b\\xFF.mtdbm: this name is not valid UTF-8 and cannot be "
                                             "used\n");
    QTest::newRow("UTF-8 name") << QList<QByteArray>{"-d", "\xc3\xb6.mtdef"} << QByteArray();
}

// kzmsgui refuses a file named by bytes that are no text in the locale's
// encoding: it shows why and ends before its window opens, instead of
// loading the file of the name Qt makes of them (a decoy here) or the one
// it remembers.
void TestProgramStarts::namesAsBytes()
{
    QFETCH(QList<QByteArray>, args);
    QFETCH(QByteArray, refused);

    const QString base = folder(QStringLiteral("kzmsgui"));
    Start run(base, QStringLiteral("kzmsgui"));
    const QString home = base + QStringLiteral("/home");
    const TestFiles::EmptiedAtEnd cleanup(home);
    const QByteArray definitions = TestFiles::readAll(QStringLiteral(VZ_SOURCE_DIR "/examples/demo/demo.mtdef"));
    for (const char *name : {"d\xff.mtdef", "d\xef\xbf\xbd.mtdef", "\xc3\xb6.mtdef"})
        TestFiles::writeAt(home, name, definitions);
    run.startBytes(display.display(), args);
    QVERIFY2(display.waitForWindow(run.process.processId(), QString(), StartMs, &run.process),
             "no window was shown");
    if (refused.isEmpty()) {
        QVERIFY2(run.closeAndEnd(&display), "the program did not end when its window was closed");
        return;
    }
    QStringList titles;
    for (const TestX::Window &w : display.windowsOf(run.process.processId()))
        titles << w.title;
    QCOMPARE(titles, QStringList(QStringLiteral("kzmsgui")));
    QVERIFY(run.closeUntilEnded(&display));
    QCOMPARE(run.process.exitCode(), 1);
    QCOMPARE(run.errors(), refused);
}

VZ_NETNS_TEST_MAIN_APP(QGuiApplication, TestProgramStarts)
#include "tst_program_starts.moc"
