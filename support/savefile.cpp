#include "savefile.h"
#include "syserr-posix.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

static QString tr(const char *text)
{
    return QCoreApplication::translate("SaveFile", text);
}

static QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

SaveFile::SaveFile(const QString &path)
    : target(path), tmp(path + QLatin1String(".tmp"))
{
}

SaveFile::~SaveFile()
{
    if (tmp.isOpen() && !committed)
        cancel();
}

bool SaveFile::fail(Step failed, const QString &message, const QString &why)
{
    step = failed;
    error = message;
    reason = why;
    if (tmp.isOpen())
        tmp.close();
    return false;
}

bool SaveFile::open(QIODevice::OpenMode mode)
{
    error.clear();
    reason.clear();
    step = NoStep;
    committed = false;
    if (tmp.isOpen())
        tmp.close();
    if (!tmp.open(mode | QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(OpenStep, tr("Cannot open %1 for writing: %2").arg(native(tmp.fileName()), tmp.errorString()),
                    tmp.errorString());
    return true;
}

// Makes the directory entry of a rename durable; best effort.
static void syncDirectory(const QString &path)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool SaveFile::commit()
{
    if (!tmp.isOpen()) {
        if (!error.isEmpty())
            return fail(step, error, reason);
        return fail(OpenStep, tr("%1 is not open for writing.").arg(native(tmp.fileName())), QString());
    }
    if (!tmp.flush() || tmp.error() != QFileDevice::NoError)
        return fail(WriteStep, tr("Cannot write %1: %2").arg(native(tmp.fileName()), tmp.errorString()),
                    tmp.errorString());
    if (::fdatasync(tmp.handle()) != 0) {
        const QString why = Tools::systemErrorString();
        return fail(WriteStep, tr("Cannot write %1 to the disk: %2").arg(native(tmp.fileName()), why), why);
    }
    tmp.close();
    if (tmp.error() != QFileDevice::NoError)
        return fail(WriteStep, tr("Cannot write %1: %2").arg(native(tmp.fileName()), tmp.errorString()),
                    tmp.errorString());
    if (!allowEmpty && QFileInfo(tmp.fileName()).size() == 0)
        return fail(WriteStep, tr("Nothing was written to %1.").arg(native(tmp.fileName())), QString());

    const QByteArray from = QFile::encodeName(tmp.fileName());
    const QByteArray to = QFile::encodeName(target);
    const QFileInfo old(target);
    if (backup) {
        const QString bak = backupPath();
        if (QFileInfo::exists(bak) || QFileInfo(bak).isSymLink()) {
            QFile oldBackup(bak);
            if (!oldBackup.remove())
                return fail(RemoveBackupStep, tr("Cannot remove %1: %2").arg(native(bak), oldBackup.errorString()),
                            oldBackup.errorString());
        }
        // The backup is a second name (or a copy) of the old file, so that the
        // path names a complete file at every moment.
        if (old.exists()) {
            const QByteArray b = QFile::encodeName(bak);
            if (::link(to.constData(), b.constData()) != 0) {
                const QString why = Tools::systemErrorString();
                if (!QFile::copy(target, bak))
                    return fail(BackupStep, tr("Cannot keep a backup of %1 as %2.").arg(native(target), native(bak)),
                                why);
            }
        }
    }
    if (old.exists())
        QFile::setPermissions(tmp.fileName(), QFile::permissions(target));
    if (::rename(from.constData(), to.constData()) != 0) {
        const QString why = Tools::systemErrorString();
        return fail(RenameStep, tr("Cannot rename %1 to %2: %3").arg(native(tmp.fileName()), native(target), why),
                    why);
    }
    syncDirectory(target);
    committed = true;
    return true;
}

void SaveFile::cancel(bool keepTemporary)
{
    if (tmp.isOpen())
        tmp.close();
    if (!keepTemporary)
        tmp.remove();
}

bool SaveFile::write(const QString &path, const QByteArray &data, QString *errorString, bool keepBackup)
{
    SaveFile out(path);
    out.setBackup(keepBackup);
    bool ok = out.open();
    if (ok && out.file()->write(data) != data.size()) {
        const QString why = out.file()->errorString();
        out.fail(WriteStep, tr("Cannot write %1: %2").arg(native(out.temporaryPath()), why), why);
        out.cancel();
        ok = false;
    }
    if (ok)
        ok = out.commit();
    if (!ok) {
        out.cancel();
        if (errorString)
            *errorString = out.errorString();
    }
    return ok;
}
