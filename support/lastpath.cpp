/*
 * Stores the path last chosen in a file dialog in QSettings and, on reading, accepts it only while
 * it or its parent folder still exists.
 */
#include "lastpath.h"
#include "docpath.h"

#include <QFileInfo>
#include <QSettings>

namespace Tools {

QString lastPath(const QSettings &settings, const QString &key, const QString &fallback)
{
    const QString last = settings.value(key).toString();
    if (last.isEmpty())
        return fallback;
    const QFileInfo info(last);
    // A stored folder passes as itself; a stored file passes when its parent folder exists, so
    // /p/old.kzn is returned while /p exists.
    return info.isDir() || QFileInfo(info.absolutePath()).isDir() ? last : fallback;
}

QString lastPath(const QString &key)
{
    return lastPath(QSettings(), key, documentsPath());
}

void rememberPath(QSettings &settings, const QString &key, const QString &path)
{
    settings.setValue(key, path);
    settings.sync();
}

void rememberPath(const QString &key, const QString &path)
{
    QSettings settings;
    rememberPath(settings, key, path);
}

} // namespace Tools
