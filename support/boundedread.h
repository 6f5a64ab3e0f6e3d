#ifndef VZ_BOUNDEDREAD_H
#define VZ_BOUNDEDREAD_H

#include <QByteArray>
#include <QString>

namespace Tools {

// Reads a whole regular file of at most `limit` bytes. A larger one is
// refused with a message that names the file and `kind` ("a key file"), and
// a pipe or device (which could block or never end) with the reason, so that
// no input can make a tool hang, run for minutes or take gigabytes.
bool readBounded(const QString &path, qint64 limit, const QString &kind, QByteArray *data, QString *error);

} // namespace Tools

#endif
