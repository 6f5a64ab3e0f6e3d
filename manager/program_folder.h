#ifndef PROGRAM_FOLDER_H
#define PROGRAM_FOLDER_H

#include <QString>

// kzmgr's program folder: kzmake and kzlinguist are started from here. It is
// the folder of the running program unless another one was set, which is how
// tests run stand-ins of their own.
namespace Kzm {

QString programFolder();
// An empty text goes back to the folder of the running program.
void setProgramFolder(const QString &folder);

} // namespace Kzm

#endif
