#ifndef VZ_KEYGEN_OUTPUT_FILES_H
#define VZ_KEYGEN_OUTPUT_FILES_H

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <QVector>

// The files a run is about to write. Before the run their old versions are
// moved aside under unique names in their own folders; after a good run the
// old versions are removed, after a failed one they are put back and whatever
// the run left in their place is removed. So a failed run loses no file.
class KeygenOutputFiles
{
    Q_DECLARE_TR_FUNCTIONS(KeygenOutputFiles)

public:
    KeygenOutputFiles() = default;
    KeygenOutputFiles(const KeygenOutputFiles &) = delete;
    KeygenOutputFiles &operator=(const KeygenOutputFiles &) = delete;

    // Moves the existing ones of `paths` (absolute) aside: plain files and
    // symbolic links; folders, devices and pipes are left alone. On failure everything moved so far is put back and the reason is
    // returned; an empty text means success.
    QString moveAside(const QStringList &paths);

    // The run succeeded: the old versions go.
    void keep();
    // The run failed: the old versions come back, new files are removed.
    void restore();

    bool isEmpty() const { return entries.isEmpty(); }

private:
    struct Entry
    {
        QString path;
        QString aside;  // empty: there was no old version
    };
    QVector<Entry> entries;
};

#endif
