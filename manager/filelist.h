#ifndef FILELIST_H
#define FILELIST_H

#include <QString>
#include <QStringList>

// A bounded list of file paths, oldest first, kept in kzmgr's settings as a
// string list. The list itself is open to its users like a QStringList.
class FileList : public QStringList
{
public:
    void setMaximumCount(int count) { maximum = count; }
    int maximumCount() const { return maximum; }
    // An empty key keeps the list out of the settings.
    void setSettingsPath(const QString &key) { settingsKey = key; }
    const QString &settingsPath() const { return settingsKey; }

    // The stored list as it is, even when it is longer than the maximum.
    void restoreFromSettings();
    void saveToSettings() const;

    // A path already listed (compared exactly) changes nothing; otherwise
    // the oldest entry makes room when the list is full.
    void addFile(const QString &path);
    void removeFile(const QString &path);

private:
    int maximum = 0;
    QString settingsKey;
};

#endif
