#ifndef VZ_FILEEXT_H
#define VZ_FILEEXT_H

#include <QString>

namespace Tools {

// The path cut after its last '.' (anywhere in the path) followed by the
// extension (given without a dot); a path without any '.' gets '.' and the
// extension appended.
QString replaceExtension(const QString &path, const QString &extension);

} // namespace Tools

#endif
