#ifndef VZ_BOUNDEDREAD_H
#define VZ_BOUNDEDREAD_H

#include <QByteArray>
#include <QString>

namespace Tools {

// Reads a whole file of at most `limit` bytes. A larger one, or a device
// that never ends (/dev/zero), is refused after `limit` + 1 bytes with a
// message that names the file and `kind` ("a key file"), so that no input
// can make a tool run for minutes or take gigabytes.
bool readBounded(const QString &path, qint64 limit, const QString &kind, QByteArray *data, QString *error);

} // namespace Tools

#endif
