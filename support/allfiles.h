#ifndef VZ_ALLFILES_H
#define VZ_ALLFILES_H

#include <QString>

namespace Tools {

// The file-dialog filter for every file: the label followed by " (*)".
QString allFilesFilter(const QString &label);
// "All Files (*)", not translated.
QString allFilesFilter();

} // namespace Tools

#endif
