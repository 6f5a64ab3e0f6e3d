/*
 * Looks up two SDK folders and keeps each result in its own function-local static string, shared
 * by every call. A kept path is reused only while it still names an existing directory; otherwise
 * the lookup runs again from the settings and the environment.
 */
#include "sdkdir.h"
#include "dirsep.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace Tools {

// The last folder each lookup tried; they count only while the folder exists.
static QString &sdkDirCache()
{
    static QString cache;
    return cache;
}

static QString &sdkRepositoryCache()
{
    static QString cache;
    return cache;
}

static bool isDirectory(const QString &path)
{
    // An empty path counts as no folder, so a cleared cache always leads to a fresh lookup.
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString vantrelSdkDir()
{
    QString &cache = sdkDirCache();
    if (isDirectory(cache))
        return cache;
    // qgetenv returns a null array only when the variable is unset; a variable set to an empty
    // value still builds a candidate, which is then checked.
    const QByteArray tree = qgetenv("VANTRELDIR");
    if (!tree.isNull()) {
        cache = ensureDirectorySeparator(QDir::fromNativeSeparators(QString::fromLatin1(tree)))
              + QLatin1String("src/sdk");
        if (isDirectory(cache))
            return cache;
    }
    // Clearing stops a non-existing candidate from being returned by later calls.
    cache.clear();
    return QString();
}

QString vantrelSDKRepositoryDir()
{
    QString &cache = sdkRepositoryCache();
    if (isDirectory(cache))
        return cache;
    {
        QSettings settings;
        cache = settings.value(QStringLiteral("Preferences/VantrelSDK")).toString();
    }
    // The environment is read only when the settings value names no existing folder.
    if (isDirectory(cache))
        return cache;
    const QByteArray repository = qgetenv("VANTRELSDK");
    if (!repository.isNull()) {
        cache = QDir::fromNativeSeparators(QString::fromLocal8Bit(repository));
        if (isDirectory(cache))
            return cache;
    }
    // This fallback is neither cached nor checked, so the next call repeats the whole lookup.
    return ensureDirectorySeparator(QDir::homePath()) + QLatin1String("VantrelSDK");
}

} // namespace Tools
