/*
 * Keeps the program's identity and folders in the static sysdata and creates the one global
 * settings object. The setters fill sysdata before init, which runs initPaths, initMsgHandler and
 * initLocale in that order. initPaths works out the folders once and then creates g_settings from
 * the chosen location. initLocale reads the language from those settings, and cleanup flushes
 * them.
 */
#include "xr-system.h"

#include "identity.h"
#include "xr-locale.h"
#include "xr-trace.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QThread>

QSettings *g_settings = nullptr;

XrSystem::Data XrSystem::sysdata;

void XrSystem::setVendor(const QString &vendor) { sysdata.vendor = vendor; }
void XrSystem::setDomain(const QString &domain) { sysdata.domain = domain; }
void XrSystem::setName(const QString &name) { sysdata.name = name; }
void XrSystem::setVersion(const QString &version) { sysdata.version = version; }
void XrSystem::setLanguage(const QString &language) { sysdata.language = language; }
void XrSystem::setCaption(const QString &caption) { sysdata.caption = caption; }
void XrSystem::setSettingsName(const QString &settingsName) { sysdata.settingsName = settingsName; }
void XrSystem::setSettingsLocation(SettingsLocation location) { sysdata.settingsLocation = location; }

QString XrSystem::name() { return sysdata.name; }
QString XrSystem::settingsName() { return sysdata.settingsName; }
QString XrSystem::applicationCaption() { return sysdata.caption; }
QString XrSystem::version() { return sysdata.version; }
QString XrSystem::dataDir() { return sysdata.dataDir; }
QString XrSystem::appExePath() { return sysdata.appExePath; }
QString XrSystem::appExeName() { return sysdata.appExeName; }
QString XrSystem::libDir() { return sysdata.libDir; }
QString XrSystem::homeDir() { return sysdata.homeDir; }
QThread *XrSystem::mainThread() { return sysdata.mainThread; }

void XrSystem::init(int &argc, char **argv)
{
    // Order matters: initLocale reads g_settings, which initPaths creates, and traces the folders
    // that initPaths fills.
    initPaths(argc, argv);
    initMsgHandler();
    initLocale();
}

void XrSystem::cleanup()
{
    // Writes pending changes out; before init there is nothing to flush.
    if (g_settings)
        g_settings->sync();
}

// When the library folder ends with `tail` (ignoring case), the part before
// it is the top of a development tree: library and data live there.
static bool applyTreeTail(XrSystem::Data &d, const QString &tail)
{
    // Example: libDir "/src/app/out/linux/debug" with tail "/out/linux/debug" matches ignoring
    // case; chopping the tail's length leaves "/src/app" for both libDir and dataDir.
    if (!d.libDir.toLower().endsWith(tail.toLower()))
        return false;
    d.libDir.chop(tail.size());
    d.dataDir = d.libDir;
    return true;
}

void XrSystem::initPaths(int &argc, char **argv)
{
    // An existing settings object, even one made by an earlier initLocale, makes this skip all
    // path work, so the folders are computed at most once.
    if (g_settings)
        return;

    // Runs before initOsSpecific, which builds dataDir from QCoreApplication's organisation and
    // application names.
    Tools::setApplicationIdentity(sysdata.vendor, sysdata.domain, sysdata.name, QString());

    if (sysdata.version.isEmpty())
        sysdata.version = QStringLiteral("0.0.0");
    if (sysdata.caption.isEmpty())
        sysdata.caption = sysdata.name;

    // The thread that calls init is recorded as the main thread.
    sysdata.mainThread = QThread::currentThread();

    initOsSpecific(argc, argv, &sysdata);

    QCoreApplication::addLibraryPath(sysdata.appExePath);
    QCoreApplication::addLibraryPath(sysdata.appExePath + QLatin1String("/plugins"));

    // The debug tail is tried first; the release tail only when the debug tail does not match.
    const QString top = QLatin1String("/out/") + osName();
    if (!applyTreeTail(sysdata, top + QLatin1String("/debug")))
        applyTreeTail(sysdata, top + QLatin1String("/release"));

    // Both sides are lowercased, so a libDir anywhere under QTPROJECTDIR takes data from libDir,
    // ignoring case.
    const QString project = QDir::fromNativeSeparators(getenvQString("QTPROJECTDIR")).toLower();
    if (!project.isEmpty() && sysdata.libDir.toLower().startsWith(project))
        sysdata.dataDir = sysdata.libDir;

    switch (sysdata.settingsLocation) {
    case SettingsDataDir:
    case SettingsLibDir: {
        const QString folder = sysdata.settingsLocation == SettingsDataDir ? sysdata.dataDir : sysdata.libDir;
        // With name "Viewer" and no settings name, SettingsDataDir gives "<dataDir>/Viewer.ini".
        const QString base = sysdata.settingsName.isEmpty() ? sysdata.name : sysdata.settingsName;
        g_settings = new QSettings(folder + QLatin1Char('/') + base + QLatin1String(".ini"), QSettings::IniFormat);
        break;
    }
    // SettingsNative and any other value use the platform store; a settings name makes
    // "vendor/name" the organisation and the settings name the application.
    default:
        if (sysdata.settingsName.isEmpty())
            g_settings = new QSettings(sysdata.vendor, sysdata.name);
        else
            g_settings = new QSettings(QDir::toNativeSeparators(sysdata.vendor + QLatin1Char('/') + sysdata.name),
                                       sysdata.settingsName);
        break;
    }

    // Filled only after the settings object exists, so settingsName() then reports the base that
    // was used.
    if (sysdata.settingsName.isEmpty())
        sysdata.settingsName = sysdata.name;
}

void XrSystem::initLocale()
{
    if (XrLocale::isInitialized())
        return;
    // Gives a settings object even when initPaths has not run.
    if (!g_settings)
        g_settings = new QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());

    // A stored "Language" value overrides the default from setLanguage; XrLocale gets both.
    QString language = g_settings->value(QStringLiteral("Language")).toString();
    const int verbosity = g_settings->value(QStringLiteral("Verbose/Language"), 0).toInt();
    if (language.isEmpty())
        language = sysdata.language;
    XrLocale::init(sysdata.language, language, verbosity);

    // Folder traces appear only when "Verbose/System" is above 0.
    if (g_settings->value(QStringLiteral("Verbose/System"), 0).toInt() > 0) {
        xrTraceContext("XrSystem", __LINE__, "Data directory is %s", sysdata.dataDir.toLocal8Bit().constData());
        xrTraceContext("XrSystem", __LINE__, "Full path to application is %s",
                       sysdata.appExeName.toLocal8Bit().constData());
        xrTraceContext("XrSystem", __LINE__, "Executable directory is %s",
                       sysdata.appExePath.toLocal8Bit().constData());
        if (sysdata.appExePath != sysdata.libDir)
            xrTraceContext("XrSystem", __LINE__, "Executable data directory is %s",
                           sysdata.libDir.toLocal8Bit().constData());
    }

    // The same folder initPaths added; Qt leaves a path that is already listed unchanged.
    QCoreApplication::addLibraryPath(sysdata.appExePath + QLatin1String("/plugins"));
}
