#ifndef XR_SYSTEM_H
#define XR_SYSTEM_H

#include <QString>

class QSettings;
class QThread;

// The one settings object of the process: null until XrSystem::init creates
// it, never replaced or deleted afterwards.
extern QSettings *g_settings;

// The program's identity, its folders and its settings object, worked out
// once at start-up, and a few small services of the operating system. The
// program calls the setters, creates its QApplication, then XrSystem::init;
// XrSystem::cleanup after the event loop.
class XrSystem
{
public:
    enum SettingsLocation {
        SettingsNative = 0,   // the platform's store for organisation and application
        SettingsDataDir = 1,  // an INI file in the data folder
        SettingsLibDir = 2    // an INI file in the library folder
    };

    struct Data
    {
        QString vendor;
        QString domain;
        QString name;
        QString settingsName;
        QString caption;
        QString version;
        QString dataDir;
        QString appExePath;   // the folder that holds the executable
        QString appExeName;   // the executable's full path
        QString libDir;
        QString homeDir;
        QString language;     // default language spec, such as "de_DE"
        SettingsLocation settingsLocation = SettingsNative;
        QThread *mainThread = nullptr;
    };

    XrSystem() = delete;

    static void setVendor(const QString &vendor);
    static void setDomain(const QString &domain);
    static void setName(const QString &name);
    static void setVersion(const QString &version);
    static void setLanguage(const QString &language);
    static void setCaption(const QString &caption);
    static void setSettingsName(const QString &settingsName);
    static void setSettingsLocation(SettingsLocation location);

    static QString name();
    static QString settingsName();
    static QString applicationCaption();
    static QString version();
    static QString dataDir();
    static QString appExePath();
    static QString appExeName();
    static QString libDir();
    static QString homeDir();
    static QThread *mainThread();

    static void init(int &argc, char **argv);
    static void cleanup();

    static void initPaths(int &argc, char **argv);
    static void initMsgHandler();
    static void initLocale();
    static void initOsSpecific(int &argc, char **argv, Data *data);

    static QString getenvQString(const char *name);
    static QString searchPathSeparator();
    static void msleep(unsigned int ms);
    static int getpid();
    static QString userName();
    static QString computerName();
    static QString osName();

private:
    static Data sysdata;
};

#endif
