/*
 * Mirrors the list into QSettings: addFile and removeFile write the whole list back after each
 * change, and restoreFromSettings replaces the contents.
 */
#include "filelist.h"

#include <QSettings>

void FileList::restoreFromSettings()
{
    if (settingsKey.isEmpty())
        return;
    QStringList::operator=(QSettings().value(settingsKey).toStringList());
}

void FileList::saveToSettings() const
{
    if (settingsKey.isEmpty())
        return;
    QSettings().setValue(settingsKey, QStringList(*this));
}

void FileList::addFile(const QString &path)
{
    if (contains(path, Qt::CaseSensitive))
        return;
    // A maximum of zero or less means no bound.
    if (maximum > 0 && size() >= maximum)
        removeFirst();
    append(path);
    saveToSettings();
}

void FileList::removeFile(const QString &path)
{
    const int at = indexOf(path);
    if (at < 0)
        return;
    removeAt(at);
    saveToSettings();
}
