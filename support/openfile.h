#ifndef VZ_OPENFILE_H
#define VZ_OPENFILE_H

#include <QString>

class QWidget;

namespace Tools {

// Opens a local file with the desktop's default handler; false when the
// desktop refuses it.
bool openFile(const QString &path);
// The same, showing `text` in a message box without buttons on `parent`
// while the desktop starts the handler.
bool openFile(QWidget *parent, const QString &path, const QString &text);

} // namespace Tools

#endif
