#include "docpath.h"
#include "dirsep.h"

#include <QDir>

namespace Tools {

QString appDataPath()
{
    return QDir::homePath();
}

QString documentsPath()
{
    return ensureDirectorySeparator(QDir::homePath()) + QLatin1String("Documents");
}

} // namespace Tools
