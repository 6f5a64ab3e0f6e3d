#ifndef VZ_DOCPATH_H
#define VZ_DOCPATH_H

#include <QString>

namespace Tools {

// The user's home folder, the base of per-user data.
QString appDataPath();
// The home folder, '/' and "Documents" when that folder exists; else the
// home folder.
QString documentsPath();

} // namespace Tools

#endif
