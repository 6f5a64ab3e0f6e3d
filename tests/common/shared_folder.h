#ifndef VZ_TEST_SHARED_FOLDER_H
#define VZ_TEST_SHARED_FOLDER_H

// A shared folder such as /tmp, with the sticky bit: only a file's owner or
// the folder's may remove or replace it. The test (root) meets the folder
// and the files given away here as any other user does once its thread
// lacks CAP_FOWNER (see without_capability.h).

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace SharedFolder {

// Owners other than the test.
const uid_t SomeoneElse = 65534;
const uid_t FolderOwner = 65533;

// Makes `folder` FolderOwner's, with the sticky bit and open to all, and,
// when named, `file` a file of `owner`'s that anyone may write; false
// without root's rights.
inline bool share(const QString &folder, const QString &file = QString(), uid_t owner = SomeoneElse)
{
    const QByteArray dir = QFile::encodeName(folder);
    const QByteArray name = QFile::encodeName(file);
    return ::chown(dir.constData(), FolderOwner, FolderOwner) == 0 && ::chmod(dir.constData(), 01777) == 0
        && (file.isEmpty()
            || (::chown(name.constData(), owner, owner) == 0 && ::chmod(name.constData(), 0666) == 0));
}

} // namespace SharedFolder

#endif
