#ifndef VZ_SAVEFILE_H
#define VZ_SAVEFILE_H

#include <QFile>
#include <QString>

// Writes a file completely or not at all: the data goes into path + ".tmp",
// every write is checked, the data is synced to the disk, and only then does
// a rename put the new file in place of the old one. A failure never leaves a
// truncated file at the path; the previous file stays as it was.
//
//     SaveFile out(path);
//     if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
//         return fail(out.errorString());
//     out.file()->write(data);
//     if (!out.commit())
//         return fail(out.errorString());
class SaveFile
{
public:
    explicit SaveFile(const QString &path);
    // A temporary file that was neither committed nor cancelled is removed.
    ~SaveFile();

    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    // Keep the previous file as path + ".bak" (default: no backup).
    void setBackup(bool on) { backup = on; }
    // Whether an empty result may replace the file (default: yes). When not,
    // commit() fails on an empty result and leaves the path untouched.
    void setAllowEmpty(bool on) { allowEmpty = on; }

    // Opens the temporary file for writing, truncating it. `mode` may add
    // QIODevice::Text; write access and truncation are always added.
    bool open(QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // The temporary file; write to it between open() and commit().
    QFile *file() { return &tmp; }

    // Flushes, checks every write, syncs, closes, makes the backup when asked
    // and renames the temporary file to the path. On failure the temporary
    // file is closed and kept for inspection; the path is unchanged.
    bool commit();
    // Closes the temporary file without touching the path; removes it unless
    // `keepTemporary`.
    void cancel(bool keepTemporary = false);

    QString path() const { return target; }
    QString temporaryPath() const { return target + QLatin1String(".tmp"); }
    QString backupPath() const { return target + QLatin1String(".bak"); }
    QString errorString() const { return error; }

    // The step that failed, for callers that word the message themselves.
    enum Step { NoStep, OpenStep, WriteStep, RemoveBackupStep, BackupStep, RenameStep };
    Step failedStep() const { return step; }
    // The system's reason for that failure alone, without the file names.
    QString failureReason() const { return reason; }

    // Writes `data` to `path` in one go through a temporary file.
    static bool write(const QString &path, const QByteArray &data, QString *errorString = nullptr,
                      bool keepBackup = false);

private:
    bool fail(Step failed, const QString &message, const QString &why);

    QString target;
    QFile tmp;
    QString error;
    QString reason;
    Step step = NoStep;
    bool backup = false;
    bool allowEmpty = true;
    bool committed = false;
};

#endif
