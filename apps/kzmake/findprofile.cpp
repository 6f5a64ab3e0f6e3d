/*
 * Chooses one project file in a folder: among the matches sorted by name, the first whose name up
 * to its first dot equals the folder's own name wins, else a lone match; the returned path keeps
 * the caller's directory as its prefix.
 */
#include "findprofile.h"

#include "dirsep.h"

#include <QDir>
#include <QFileInfo>

namespace Tools {

QString findProfile(const QString &directory, const QString &extension)
{
    const QDir dir(directory.isEmpty() ? QDir::currentPath() : directory);
    // Name filters compare without regard to case; hidden files are left out.
    const QFileInfoList files = dir.entryInfoList(
        QStringList(QStringLiteral("*.") + extension),
        QDir::Files | QDir::Readable, QDir::Name);
    if (files.isEmpty())
        return QString();

    const QString prefix = directory.isEmpty() ? QString() : ensureDirectorySeparator(directory);
    const QString folderName = QFileInfo(dir.absolutePath()).fileName();
    for (const QFileInfo &file : files) {
        const QString name = file.fileName();
        // For a folder named "demo", "demo.release.kzp" matches as well as "demo.kzp".
        if (name.section(QLatin1Char('.'), 0, 0) == folderName)
            return prefix + name;
    }
    if (files.size() == 1)
        return prefix + files.first().fileName();
    return QString();
}

} // namespace Tools
