#ifndef VZ_SAFEFILENAME_H
#define VZ_SAFEFILENAME_H

#include <QString>

namespace Tools {

// The name with every ':', '/', '\', '?' and '*' removed; nothing else
// changes, so the result may be empty.
QString safeFileName(const QString &name);

} // namespace Tools

#endif
