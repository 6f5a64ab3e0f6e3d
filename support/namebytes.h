#ifndef VZ_NAMEBYTES_H
#define VZ_NAMEBYTES_H

#include <QByteArray>
#include <QString>
#include <QStringList>

// File names are bytes; Qt carries them as text. A name given as bytes (a
// command-line argument, a line of an argument file, a folder entry) passes
// through Qt only when its bytes decode to a text that QFile encodes back to
// the very same bytes. Qt turns any other name into another one (each byte
// that is no text in the locale's encoding becomes U+FFFD), so that the
// program would read or write another file, and two such names one file.
// These helpers refuse such a name with a message that shows its bytes.
namespace Tools {

// True, with `name` set, when `bytes` reach the file system unchanged
// through `name`, whatever the locale; else false, with `error` naming the
// bytes and why (not text in the locale's encoding, or a NUL byte, which
// would end the name early).
bool fileNameFromBytes(const QByteArray &bytes, QString *name, QString *error);

// The command line as QCoreApplication::arguments() gives it, the program
// path first (as it decodes: it names no file the program opens), then each
// argument through fileNameFromBytes; false, with `error`, at the first
// argument that cannot pass.
bool argumentsFromBytes(int argc, char **argv, QStringList *args, QString *error);

// The current folder through fileNameFromBytes; QDir::currentPath() would
// give a changed name, under which absolute paths lead elsewhere. An empty
// path when the system cannot tell it (a removed folder), as there.
bool currentFolder(QString *path, QString *error);

// `bytes` for a message: printable ASCII as it is, a backslash doubled,
// every other byte as "\x" and two upper-case hex digits.
QString visibleBytes(const QByteArray &bytes);

} // namespace Tools

#endif
