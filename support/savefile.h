#ifndef VZ_SAVEFILE_H
#define VZ_SAVEFILE_H

#include <QCoreApplication>
#include <QFile>
#include <QString>

#include "wholefile.h"

// Writes a file completely or not at all. The data goes into a temporary
// file of a unique name beside the target; every write is checked, the data
// is synced to the disk, and only then does a rename put the new file in
// place of the old one. A failure never leaves a truncated file at the path;
// the previous file stays as it was, and no temporary file is left behind.
//
// Through symbolic links the file at the end of the chain is replaced, so
// every link keeps pointing at the new content; a link whose target is a
// name that Qt would change (see namebytes.h) is refused. A device, named pipe or
// socket is written in place instead of being replaced by a regular file. A
// file that may not be written (no write permission) is refused, as a plain
// open for writing would be, and so is one that may not be replaced (someone
// else's in a shared folder with the sticky bit). The new file keeps the old
// one's permissions.
//
//     SaveFile out(path);
//     if (!out.open(QIODevice::WriteOnly | QIODevice::Text))
//         return fail(out.errorString());
//     out.file()->write(data);
//     if (!out.commit())
//         return fail(out.errorString());
class SaveFile
{
    Q_DECLARE_TR_FUNCTIONS(SaveFile)

public:
    // The step that failed, for callers that word the message themselves.
    enum Step { NoStep, OpenStep, WriteStep, RemoveBackupStep, BackupStep, RenameStep };

    explicit SaveFile(const QString &path);
    // A temporary file that was neither committed nor cancelled is removed.
    ~SaveFile();

    SaveFile(const SaveFile &) = delete;
    SaveFile &operator=(const SaveFile &) = delete;

    // Keep the previous file as path + ".bak" (default: no backup). The
    // backup is a second name of the old file; the previous backup is
    // replaced only once the new file is in place, so that a failed save
    // leaves it as it was. A new file has nothing to back up.
    void setBackup(bool on) { backup = on; }
    // Another name for the backup than path + ".bak".
    void setBackupPath(const QString &path) { backupName = path; }
    // Whether an empty result may replace the file (default: yes). When not,
    // commit() fails on an empty result and leaves the path untouched.
    void setAllowEmpty(bool on) { allowEmpty = on; }
    // Whether open() on a pipe waits until something reads from it (default:
    // yes, as a tool in a pipeline expects). A program with a window turns
    // it off: a pipe nobody reads from then fails at once.
    void setWaitForReader(bool on) { waitForReader = on; }

    // Opens the temporary file (or the device) for writing. `mode` may add
    // QIODevice::Text; write access and truncation are always added.
    bool open(QIODevice::OpenMode mode = QIODevice::WriteOnly);
    // Where to write between open() and commit().
    QFile *file() { return &out; }

    // Writes all of `data` to file(); on a failure the output is given up as
    // on a failed commit(), and errorString() holds the system's reason.
    bool writeAll(const QByteArray &data);

    // Flushes, checks every write, syncs, closes, makes the backup when asked
    // and renames the temporary file to the path. On failure the temporary
    // file is removed and the path and its backup are unchanged. Once the
    // file is in place the save stands: true, even where the previous
    // version could not take the backup's place (see warningString).
    bool commit();
    // Closes the output without touching the path; removes the temporary
    // file unless `keepTemporary`. A device or pipe is only closed.
    void cancel(bool keepTemporary = false);

    QString path() const { return target; }
    // The file written until commit(): the temporary file, or the target
    // itself when it is written in place. Empty before open().
    QString temporaryPath() const { return written; }
    // The file that commit() replaces: the path, or the end of its links.
    QString finalPath() const { return resolved.isEmpty() ? target : resolved; }
    QString backupPath() const { return backupName.isEmpty() ? finalPath() + QLatin1String(".bak") : backupName; }
    // True when open() found a device, pipe or socket to write in place.
    bool writesInPlace() const { return inPlace; }

    QString errorString() const { return error; }
    // What a save that put its file in place has still to say: the previous
    // version could not be kept as the backup. Empty otherwise.
    QString warningString() const { return warning; }
    Step failedStep() const { return failed; }
    // The system's reason for that failure alone, without the file names.
    QString failureReason() const { return why; }

    // Writes `data` to `path` in one go through a temporary file.
    static bool write(const QString &path, const QByteArray &data, QString *errorString = nullptr,
                      bool keepBackup = false);
    // The same for a program with a window: a pipe nobody reads from fails
    // at once (see setWaitForReader).
    static bool writeNoWait(const QString &path, const QByteArray &data, QString *errorString = nullptr);

private:
    bool fail(Step step, const QString &message, const QString &reason);
    bool openTemporary(QIODevice::OpenMode mode);
    bool finishWriting();
    bool prepareBackup();
    void placeBackup();
    QString dropBackup();
    QString removeTemporary();

    QString target;
    QString resolved;
    QString backupName;
    QString pendingBackup; // the new backup under its temporary name
    WholeFile out;
    QString written;   // the temporary file, or the target written in place
    QString error;
    QString warning;
    QString why;
    Step failed = NoStep;
    bool backup = false;
    bool allowEmpty = true;
    bool waitForReader = true;
    bool inPlace = false;
    bool ownsTemporary = false;
    bool committed = false;
};

#endif
