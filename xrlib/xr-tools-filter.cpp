/*
 * Converts between file-dialog filter strings and file suffixes, and builds the translated "All
 * files" filter.
 */
#include "xr-tools.h"

#include "allfiles.h"

#include <QCoreApplication>
#include <QStringList>

QString XrTools::suffixFromFilter(const QString &filter)
{
    const int star = filter.lastIndexOf(QLatin1Char('*'));
    // The last '*' must be followed by '.', so "Text (*)" or a filter without any '*' gives an
    // empty suffix.
    if (star < 0 || star + 1 >= filter.size() || filter.at(star + 1) != QLatin1Char('.'))
        return QString();
    const int close = filter.indexOf(QLatin1Char(')'), star);
    if (close < 0)
        return QString();
    // For "Fonts (*.psf *.psf.gz)" the last star is followed by ".psf.gz)", so the text between
    // the dot and ')' is "psf.gz".
    return filter.mid(star + 2, close - star - 2);
}

QString XrTools::allFilesFilter()
{
    return Tools::allFilesFilter(QCoreApplication::translate("XrTools", "All files"));
}

QString XrTools::suffixToFilter(const QString &filterList, const QString &suffix)
{
    const QString tail = QLatin1String("(*.") + suffix + QLatin1Char(')');
    const QStringList entries = filterList.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    for (const QString &entry : entries)
        if (entry.endsWith(tail, Qt::CaseSensitive))
            return entry;
    return QString();
}
