// The operating-system side of XrSystem on Linux.
#include "xr-system.h"

#include "sleep.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/utsname.h>
#include <unistd.h>

// Fills only the home, data and executable fields of data and ignores argc and argv; when
// XRLIBSHAREDDIR is set and uname works, Qt also searches a plugin folder named after the
// lowercased kernel name, such as "<shared>/linux/plugins".
void XrSystem::initOsSpecific(int &, char **, Data *data)
{
    struct utsname uts;
    const bool haveUname = ::uname(&uts) == 0;

    const QString shared = getenvQString("XRLIBSHAREDDIR");
    if (!shared.isEmpty() && haveUname)
        QCoreApplication::addLibraryPath(shared + QLatin1Char('/') + QString::fromLocal8Bit(uts.sysname).toLower()
                                         + QLatin1String("/plugins"));

    data->homeDir = getenvQString("HOME");
    // Covers both an unset and an empty HOME.
    if (data->homeDir.isEmpty())
        data->homeDir = QStringLiteral("/usr/tmp");
    // With organisation "Acme" and application "Viewer" this gives "<home>/.config/Acme/Viewer".
    data->dataDir = data->homeDir + QLatin1String("/.config/") + QCoreApplication::organizationName()
                    + QLatin1Char('/') + QCoreApplication::applicationName();

    data->appExeName.clear();
    char target[PATH_MAX + 1];
    // readlink writes no terminating NUL, so only the n bytes it returns are used; on failure it
    // returns -1 and appExeName stays empty.
    const ssize_t n = ::readlink("/proc/self/exe", target, PATH_MAX);
    if (n > 0) {
        const QString path = QFile::decodeName(QByteArray(target, int(n)));
        const QFileInfo info(path);
        if (info.isFile() && info.isExecutable())
            data->appExeName = path;
    }

    const int slash = data->appExeName.lastIndexOf(QLatin1Char('/'));
    // slash > 0 also gives an empty folder for an executable directly under "/" and for an empty
    // appExeName.
    data->appExePath = slash > 0 ? data->appExeName.left(slash) : QString();
    // libDir starts out as the executable's folder; initPaths may trim it afterwards.
    data->libDir = data->appExePath;
}

QString XrSystem::getenvQString(const char *name)
{
    const char *value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

QString XrSystem::searchPathSeparator()
{
    return QStringLiteral(":");
}

void XrSystem::msleep(unsigned int ms)
{
    Tools::sleepFor(qint64(ms));
}

int XrSystem::getpid()
{
    return static_cast<int>(::getpid());
}

QString XrSystem::userName()
{
    const struct passwd *pw = ::getpwuid(::getuid());
    // An unknown user or a missing name gives an empty string.
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

QString XrSystem::computerName()
{
    struct utsname uts;
    // A failed uname gives an empty string.
    if (::uname(&uts) != 0)
        return QString();
    return QString::fromLocal8Bit(uts.nodename);
}

QString XrSystem::osName()
{
    return QStringLiteral("linux");
}
