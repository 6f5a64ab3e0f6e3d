#include "keygen_output_files.h"
#include "syserr-posix.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum Kind { Missing, FileOrLink, Other };

// Plain files and symbolic links are what a run replaces; folders, devices
// and pipes are left alone for openssl to write into or fail on.
Kind kindOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return Missing;
    return S_ISREG(st.st_mode) || S_ISLNK(st.st_mode) ? FileOrLink : Other;
}

// Renames without replacing anything already at `to`.
int renameNoReplace(const QByteArray &from, const QByteArray &to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that flag: a hard link fails on an existing name.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    if (::unlink(from.constData()) != 0) {
        const int error = errno;
        ::unlink(to.constData());
        return error;
    }
    return 0;
}

QString asideName(const QString &path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return path.left(slash + 1) + QLatin1Char('.') + path.mid(slash + 1) + QLatin1String(".keygen-")
        + QString::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

QString KeygenOutputFiles::moveAside(const QStringList &paths)
{
    for (const QString &path : paths) {
        bool known = false;
        for (const Entry &e : qAsConst(entries))
            known = known || e.path == path;
        const Kind kind = kindOf(path);
        if (known || kind == Other)
            continue;
        Entry entry { path, QString() };
        if (kind == FileOrLink) {
            int error = EEXIST;
            for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt) {
                entry.aside = asideName(path);
                error = renameNoReplace(QFile::encodeName(path), QFile::encodeName(entry.aside));
            }
            if (error != 0) {
                restore();
                return tr("Cannot move %1 aside: %2")
                    .arg(QDir::toNativeSeparators(path), Tools::systemErrorString(error));
            }
        }
        entries.append(entry);
    }
    return QString();
}

void KeygenOutputFiles::keep()
{
    for (const Entry &e : qAsConst(entries)) {
        if (!e.aside.isEmpty())
            ::unlink(QFile::encodeName(e.aside).constData());
    }
    entries.clear();
}

void KeygenOutputFiles::restore()
{
    for (const Entry &e : qAsConst(entries)) {
        const QByteArray path = QFile::encodeName(e.path);
        if (!e.aside.isEmpty()) {
            // Replaces whatever the run left there in one step.
            ::rename(QFile::encodeName(e.aside).constData(), path.constData());
        } else if (kindOf(e.path) == FileOrLink) {
            ::unlink(path.constData());
        }
    }
    entries.clear();
}
