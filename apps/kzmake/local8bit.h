#ifndef KZMAKE_LOCAL8BIT_H
#define KZMAKE_LOCAL8BIT_H

#include <QByteArray>
#include <QStringView>

// Names and arguments in the local 8-bit encoding. Where that encoding keeps
// ASCII as it is (as every usual one does), ASCII text needs no conversion:
// a build looks at thousands of such names.
namespace Local8Bit {

// Whether ASCII text and its local 8-bit form are the same bytes, both ways.
bool keepsAscii();

// Appends `text` as QString::toLocal8Bit() gives it, followed by a line
// feed. False, with nothing appended, when `text` holds a line break.
bool appendLine(QByteArray *out, QStringView text);

} // namespace Local8Bit

#endif
