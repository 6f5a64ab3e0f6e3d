#ifndef KZMAKE_FINDPROFILE_H
#define KZMAKE_FINDPROFILE_H

#include <QString>

namespace Tools {

// The one project file of `directory` (empty: the current folder) with the
// extension `extension` (without the dot): the file whose base name equals
// the folder's own name, else the only such file; empty when there is no
// unique candidate.
QString findProfile(const QString &directory, const QString &extension);

} // namespace Tools

#endif
