#include "savefile.h"
#include "namebytes.h"
#include "regularfile.h"
#include "syserr-posix.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// As many links as the kernel follows before it gives up with ELOOP.
const int MaxLinkHops = 40;
// Room for the temporary name's suffix within a file name of 255 bytes.
const int MaxTemporaryBaseBytes = 200;
const int TemporaryNameAttempts = 100;

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray encoded(const QString &path)
{
    return QFile::encodeName(path);
}

enum class Chain { Resolved, ProcessLink, Loop, Unnamable };

// Whether `path` lies in the process file system, whose links (a process's
// descriptors, "/dev/stdout") name open files rather than paths.
bool inProcessFolder(const QString &path)
{
    const QString folder = QFileInfo(path).canonicalPath();
    return folder == QLatin1String("/proc") || folder.startsWith(QLatin1String("/proc/"));
}

// The file at the end of a chain of symbolic links. A link to nothing names
// the file to make. A link whose target Qt cannot carry unchanged is
// Unnamable, with `refusal` naming both: its decoded name would lead to
// another file.
Chain resolveLinks(const QString &path, QString *result, QString *refusal)
{
    QString current = path;
    for (int hop = 0; hop <= MaxLinkHops; ++hop) {
        *result = current;
        struct stat st;
        if (::lstat(encoded(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return Chain::Resolved;
        if (inProcessFolder(current))
            return Chain::ProcessLink;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(encoded(current).constData(), buffer, sizeof buffer);
        if (n < 0)
            return Chain::Resolved;
        QString next;
        if (!Tools::fileNameFromBytes(QByteArray(buffer, int(n)), &next, refusal)) {
            *refusal = SaveFile::tr("the link %1 leads to %2").arg(native(current), *refusal);
            return Chain::Unnamable;
        }
        current = QDir::isAbsolutePath(next) ? next : QFileInfo(current).path() + QLatin1Char('/') + next;
    }
    return Chain::Loop;
}

// Drawn from the system's source: a generator in the process's memory
// would give forked copies of one process the same names in the same order.
QString randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString text;
    for (int i = 0; i < 6; ++i)
        text += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return text;
}

// A new name beside `path`: "<name>.<random>.tmp", with a long name cut so
// that the temporary name still fits.
QString temporaryName(const QString &path)
{
    const QFileInfo info(path);
    QString name = info.fileName();
    while (encoded(name).size() > MaxTemporaryBaseBytes)
        name.chop(1);
    return info.path() + QLatin1Char('/') + name + QLatin1Char('.') + randomSuffix() + QLatin1String(".tmp");
}

// Whether the calling thread holds `capability` in its effective set.
bool hasCapability(int capability)
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

// In a folder with the sticky bit (a shared one such as /tmp) only the
// folder's owner or the file's may remove or replace the file, whoever may
// write to it; the rename that puts a save in place would be refused.
bool stickyFolderForbids(const QString &path, const struct stat &file)
{
    struct stat folder;
    if (::stat(encoded(QFileInfo(path).absolutePath()).constData(), &folder) != 0 || !(folder.st_mode & S_ISVTX))
        return false;
    const uid_t me = ::geteuid();
    return me != file.st_uid && me != folder.st_uid && !hasCapability(CAP_FOWNER);
}

// Why the file at `path` may not be replaced (an error number), or 0. The
// rename would pass over the file's own protection, or over a shared
// folder's: a save is refused before anything is written.
int replaceRefusal(const QString &path, const struct stat &file)
{
    if (::access(encoded(path).constData(), W_OK) != 0)
        return errno;
    return stickyFolderForbids(path, file) ? EPERM : 0;
}

// `message` followed by the sentence `note`, when there is one.
QString withNote(const QString &message, const QString &note)
{
    if (note.isEmpty())
        return message;
    return message + QLatin1String(message.endsWith(QLatin1Char('.')) ? " " : ". ") + note;
}

// Removes a name of the save's own; a name that stays is said in a sentence.
QString removeName(const QString &name)
{
    if (::unlink(encoded(name).constData()) == 0 || errno == ENOENT)
        return QString();
    return SaveFile::tr("%1 is left behind and cannot be removed: %2.").arg(native(name), Tools::systemErrorString());
}

// Makes the directory entry of a rename durable; best effort.
void syncDirectory(const QString &path)
{
    const int fd = ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

SaveFile::SaveFile(const QString &path)
    : target(path)
{
}

SaveFile::~SaveFile()
{
    if (out.isOpen() && !committed)
        cancel();
}

bool SaveFile::fail(Step step, const QString &message, const QString &reason)
{
    failed = step;
    why = reason;
    if (out.isOpen())
        out.close();
    error = withNote(withNote(message, removeTemporary()), dropBackup());
    return false;
}

QString SaveFile::removeTemporary()
{
    const QString note = ownsTemporary ? removeName(written) : QString();
    ownsTemporary = false;
    return note;
}

bool SaveFile::open(QIODevice::OpenMode mode)
{
    if (out.isOpen())
        cancel();
    error.clear();
    warning.clear();
    why.clear();
    failed = NoStep;
    committed = false;
    inPlace = false;
    ownsTemporary = false;
    out.setFileName(QString());
    written.clear();

    QString refusal;
    const Chain chain = resolveLinks(target, &resolved, &refusal);
    if (chain == Chain::Loop || chain == Chain::Unnamable) {
        const QString reason = chain == Chain::Loop ? Tools::systemErrorString(ELOOP) : refusal;
        return fail(OpenStep, tr("Cannot open %1 for writing: %2").arg(native(target), reason), reason);
    }
    struct stat st;
    const bool exists = ::stat(encoded(resolved).constData(), &st) == 0;
    if (chain == Chain::ProcessLink || (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))) {
        // A device, pipe or socket, or an open file handed over by its
        // descriptor: replacing it by a new file would lose it.
        inPlace = true;
        out.setFileName(resolved);
        written = resolved;
        QString reason;
        const bool opened = waitForReader ? out.open(mode | QIODevice::WriteOnly)
                                          : Tools::openForWriting(&out, mode, &reason);
        if (!opened) {
            if (reason.isEmpty())
                reason = out.errorString();
            return fail(OpenStep, tr("Cannot open %1 for writing: %2").arg(native(target), reason), reason);
        }
        return true;
    }
    if (exists && S_ISREG(st.st_mode)) {
        if (const int refusal = replaceRefusal(resolved, st)) {
            const QString reason = Tools::systemErrorString(refusal);
            return fail(OpenStep, tr("Cannot open %1 for writing: %2").arg(native(target), reason), reason);
        }
    }
    return openTemporary(mode);
}

bool SaveFile::openTemporary(QIODevice::OpenMode mode)
{
    // A name of our own, made exclusively: two writers never share one, and
    // nothing placed there beforehand (a link) is followed. Only a name
    // that is taken leads to another try; whether it still exists a moment
    // later says nothing, as another writer may have renamed it meanwhile.
    int reason = EEXIST;
    for (int attempt = 0; attempt < TemporaryNameAttempts && reason == EEXIST; ++attempt) {
        const QString name = temporaryName(resolved);
        const int fd = ::open(encoded(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            reason = errno;
            continue;
        }
        written = name;
        ownsTemporary = true;
        if (out.open(fd, mode | QIODevice::WriteOnly | QIODevice::Truncate, QFileDevice::AutoCloseHandle))
            return true;
        ::close(fd);
        reason = EIO;
        break;
    }
    const QString text = Tools::systemErrorString(reason);
    return fail(OpenStep, tr("Cannot open %1 for writing: %2").arg(native(target), text), text);
}

// Flushes and syncs the output and closes it, checking every step.
bool SaveFile::finishWriting()
{
    if (!out.flushWhole() || out.error() != QFileDevice::NoError || out.broken())
        return fail(WriteStep, tr("Cannot write %1: %2").arg(native(target), out.errorString()), out.errorString());
    // Pipes and character devices cannot be synced.
    if (::fdatasync(out.handle()) != 0 && !(inPlace && (errno == EINVAL || errno == EROFS || errno == ENOTSUP))) {
        const QString reason = Tools::systemErrorString();
        return fail(WriteStep, tr("Cannot write %1 to the disk: %2").arg(native(target), reason), reason);
    }
    out.close();
    if (out.error() != QFileDevice::NoError)
        return fail(WriteStep, tr("Cannot write %1: %2").arg(native(target), out.errorString()), out.errorString());
    return true;
}

// The backup is a second name of the old file, so that the path names a
// complete file at every moment. It is made under a temporary name of its
// own and takes the place of the previous backup only once the new file is
// in place (see placeBackup): a save that fails leaves the old backup as it
// was. An old backup that nothing can replace (a folder) stops the save
// before anything changes; a new file has nothing to back up and leaves
// whatever bears the backup's name alone.
bool SaveFile::prepareBackup()
{
    const QString bak = backupPath();
    struct stat st;
    if (::stat(encoded(resolved).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return true;
    if (::lstat(encoded(bak).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const QString reason = Tools::systemErrorString(EISDIR);
        return fail(RemoveBackupStep, tr("Cannot remove %1: %2").arg(native(bak), reason), reason);
    }
    int reason = EEXIST;
    for (int attempt = 0; attempt < TemporaryNameAttempts && reason == EEXIST; ++attempt) {
        const QString name = temporaryName(bak);
        if (::link(encoded(resolved).constData(), encoded(name).constData()) == 0) {
            pendingBackup = name;
            return true;
        }
        reason = errno;
    }
    // A file system without second names gets a copy.
    const QString name = temporaryName(bak);
    if (QFile::copy(resolved, name)) {
        pendingBackup = name;
        return true;
    }
    const QString text = Tools::systemErrorString(reason);
    return fail(BackupStep, tr("Cannot keep a backup of %1 as %2.").arg(native(target), native(bak)), text);
}

// Puts the backup made by prepareBackup() in place of the previous one, once
// the new file is in place. Should that fail (an immutable backup, one of
// someone else's in a shared folder, a mount point), the save still stands:
// the old backup stays, the new one goes, and the warning says so.
void SaveFile::placeBackup()
{
    if (pendingBackup.isEmpty())
        return;
    if (::rename(encoded(pendingBackup).constData(), encoded(backupPath()).constData()) == 0) {
        pendingBackup.clear();
        return;
    }
    const QString reason = Tools::systemErrorString();
    warning = withNote(tr("Saved %1, but cannot keep the previous version as %2: %3.")
                           .arg(native(target), native(backupPath()), reason),
                       dropBackup());
}

QString SaveFile::dropBackup()
{
    const QString note = pendingBackup.isEmpty() ? QString() : removeName(pendingBackup);
    pendingBackup.clear();
    return note;
}

bool SaveFile::commit()
{
    if (!out.isOpen())
        return fail(failed == NoStep ? OpenStep : failed,
                    error.isEmpty() ? tr("%1 is not open for writing.").arg(native(target)) : error, why);
    if (!inPlace) {
        // The new file takes the old one's permissions; a new one keeps those
        // the file-creation mask left.
        struct stat st;
        if (::stat(encoded(resolved).constData(), &st) == 0 && S_ISREG(st.st_mode)
            && ::fchmod(out.handle(), st.st_mode & 07777) != 0) {
            const QString reason = Tools::systemErrorString();
            return fail(WriteStep, tr("Cannot write %1: %2").arg(native(target), reason), reason);
        }
    }
    if (!finishWriting())
        return false;
    if (inPlace) {
        committed = true;
        return true;
    }
    if (!allowEmpty && QFileInfo(written).size() == 0)
        return fail(WriteStep, tr("Nothing was written to %1.").arg(native(target)), QString());
    if (backup && !prepareBackup())
        return false;
    if (::rename(encoded(written).constData(), encoded(resolved).constData()) != 0) {
        const QString reason = Tools::systemErrorString();
        return fail(RenameStep, tr("Cannot replace %1: %2").arg(native(target), reason), reason);
    }
    // The file is in place: the save stands, whatever becomes of the backup.
    committed = true;
    ownsTemporary = false;
    placeBackup();
    syncDirectory(resolved);
    return true;
}

void SaveFile::cancel(bool keepTemporary)
{
    if (out.isOpen())
        out.close();
    if (!keepTemporary)
        removeTemporary();
    ownsTemporary = false;
}

bool SaveFile::writeAll(const QByteArray &data)
{
    if (!out.isOpen())
        return fail(failed == NoStep ? OpenStep : failed,
                    error.isEmpty() ? tr("%1 is not open for writing.").arg(native(target)) : error, why);
    if (out.write(data) == data.size())
        return true;
    return fail(WriteStep, tr("Cannot write %1: %2").arg(native(target), out.errorString()), out.errorString());
}

namespace {

bool saveWhole(SaveFile *save, const QByteArray &data, QString *errorString)
{
    bool ok = save->open() && save->writeAll(data);
    if (ok)
        ok = save->commit();
    if (!ok && errorString)
        *errorString = save->errorString();
    return ok;
}

} // namespace

bool SaveFile::write(const QString &path, const QByteArray &data, QString *errorString, bool keepBackup)
{
    SaveFile save(path);
    save.setBackup(keepBackup);
    return saveWhole(&save, data, errorString);
}

bool SaveFile::writeNoWait(const QString &path, const QByteArray &data, QString *errorString)
{
    SaveFile save(path);
    save.setWaitForReader(false);
    return saveWhole(&save, data, errorString);
}
