#ifndef VZ_SAVED_STATE_H
#define VZ_SAVED_STATE_H

#include <QByteArray>
#include <QString>

class QSettings;

namespace Tools {

// Qt reads its own window and header state blobs (QMainWindow::saveState,
// QHeaderView::saveState) without checks: a damaged blob in the settings
// file crashes the program at each start. Each is kept with a checksum
// under key + "Check", and only a blob that matches it is handed back.
void storeCheckedState(QSettings &settings, const QString &key, const QByteArray &state);
// The blob stored under `key` when it matches its checksum; else empty,
// which leaves the window or header as it is.
QByteArray checkedState(const QSettings &settings, const QString &key);

} // namespace Tools

#endif
