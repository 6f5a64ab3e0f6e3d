#ifndef VZ_DOCPATH_H
#define VZ_DOCPATH_H

#include <QString>

namespace Tools {

// The user's home folder, the base of per-user data.
QString appDataPath();
// The home folder, '/' and "Documents", whether or not that folder exists.
QString documentsPath();

} // namespace Tools

#endif
