/*
 * Builds the file-dialog filter that matches every file, under a label.
 */
#include "allfiles.h"

namespace Tools {

QString allFilesFilter(const QString &label)
{
    return label + QLatin1String(" (*)");
}

QString allFilesFilter()
{
    return allFilesFilter(QStringLiteral("All Files"));
}

} // namespace Tools
