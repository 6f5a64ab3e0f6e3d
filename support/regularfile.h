#ifndef VZ_REGULARFILE_H
#define VZ_REGULARFILE_H

#include <QIODevice>
#include <QString>

class QFile;

namespace Tools {

// Opens `file` (its name set) read-only when it names a regular file of at
// most `limit` bytes (a negative limit: any size). A pipe, device or socket
// is refused without waiting for a writer, and an oversized file before a
// byte of it is read. On failure `reason` says why, in the system's words
// or as "not a regular file" / "larger than ..."; `refused` (when given)
// tells these two refusals from a failure of the system. A Qt resource
// (":/...") is opened as it is, within the limit.
bool openRegularFile(QFile *file, qint64 limit, QString *reason, bool *refused = nullptr);

// Opens `file` (its name set) for writing in `mode`, as QFile::open does,
// except that a pipe nobody reads from fails at once instead of waiting for
// a reader for ever; a pipe with a reader is written as usual. On failure
// `reason` says why.
bool openForWriting(QFile *file, QIODevice::OpenMode mode, QString *reason);

} // namespace Tools

#endif
