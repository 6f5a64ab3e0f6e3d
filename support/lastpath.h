#ifndef VZ_LASTPATH_H
#define VZ_LASTPATH_H

#include <QString>

class QSettings;

namespace Tools {

// Where a file dialog starts: the path last chosen there, stored under
// `key`, while the folder it lies in still exists; else `fallback`. A
// dialog asked to start in a folder that is gone would open in whatever
// folder the program happens to run in. The stored value is left as it is.
QString lastPath(const QSettings &settings, const QString &key, const QString &fallback);
// The same in the application's settings store, falling back to the
// documents folder.
QString lastPath(const QString &key);

// Keeps the chosen path under `key` and writes the store out at once, so
// that another window or program started now sees it.
void rememberPath(QSettings &settings, const QString &key, const QString &path);
void rememberPath(const QString &key, const QString &path);

} // namespace Tools

#endif
