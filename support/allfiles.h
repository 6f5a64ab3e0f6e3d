#ifndef VZ_ALLFILES_H
#define VZ_ALLFILES_H

#include <QString>

namespace Tools {

// The file-dialog filter "All Files (*)".
QString allFilesFilter();

} // namespace Tools

#endif
