#ifndef XR_TOOLS_H
#define XR_TOOLS_H

#include <QByteArray>
#include <QString>

class QWidget;

// Window geometry and show state as settings blobs, and the step between a
// file-dialog filter and a file suffix.
class XrTools
{
public:
    XrTools() = delete;

    // Position and size: four signed big-endian 32-bit numbers (x, y, w, h).
    static QByteArray saveWidgetGeometry(QWidget *widget);
    // Applies a saved geometry only when its position lies on a screen,
    // away from the screen's lowest 50 pixels.
    static bool restoreWidgetGeometry(QWidget *widget, const QByteArray &blob);

    // 0 normal, 1 maximised, 2 minimised, 3 not visible, as one signed
    // big-endian 32-bit number.
    static QByteArray saveWindowState(QWidget *widget);
    static bool restoreWindowState(QWidget *widget, const QByteArray &blob);

    // "Fonts (*.psf *.psf.gz)" gives "psf.gz": the last pattern's suffix.
    static QString suffixFromFilter(const QString &filter);
    static QString allFilesFilter();
    // The first entry of a ";;" list whose only pattern is "*." + suffix.
    static QString suffixToFilter(const QString &filterList, const QString &suffix);
};

#endif
