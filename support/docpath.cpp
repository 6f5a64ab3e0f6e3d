#include "docpath.h"
#include "dirsep.h"

#include <QDir>
#include <QFileInfo>

namespace Tools {

QString appDataPath()
{
    return QDir::homePath();
}

QString documentsPath()
{
    // Without the folder a file dialog would take "Documents" for a file
    // name to propose: the home folder itself then.
    const QString documents = ensureDirectorySeparator(QDir::homePath()) + QLatin1String("Documents");
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

} // namespace Tools
