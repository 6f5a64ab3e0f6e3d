#ifndef VZ_SAFEFILENAME_H
#define VZ_SAFEFILENAME_H

#include <QString>

namespace Tools {

// The name with every ':', '/', '\', '?' and '*' removed; nothing else
// changes, so the result may be empty.
QString safeFileName(const QString &name);

// A name from a project that becomes part of a file name (a target model, a
// language): it must not reach another folder, nor hold a control character
// (which would break the one-argument-per-line form of a response file).
// False for ".", "..", and a name with '/', '\' or a control character.
bool isPlainName(const QString &name);

} // namespace Tools

#endif
