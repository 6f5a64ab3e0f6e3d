#ifndef VZ_GEOMETRY_H
#define VZ_GEOMETRY_H

#include <QByteArray>
#include <QMargins>
#include <QRect>

class QWidget;

namespace Tools {

// How a geometry blob is laid out and how strictly its place is checked.
// The defaults are those of the 17-byte blob below; glyphkiln's older blob
// differs only in these three points.
struct GeometryRules
{
    // The blob ends with the maximized flag (17 bytes), else it has 16.
    bool maximizedFlag = true;
    // Pixels a window may stand beyond the right edge of the screen.
    int rightSlack = 16;
    // A place that does not fit is centred, or the size alone is kept;
    // when false, such a blob is refused whole.
    bool centreWhenOutside = true;
};

// A window's position, size and maximized flag as a 17-byte blob.
QByteArray saveWidgetGeometry(QWidget *window);
QByteArray saveWidgetGeometry(QWidget *window, const GeometryRules &rules);
// Moves, sizes and, when so saved, maximizes the window, after checking that
// the saved place lies on a screen and fits there. An empty blob changes
// nothing and gives false.
bool restoreWidgetGeometry(QWidget *window, const QByteArray &blob);
bool restoreWidgetGeometry(QWidget *window, const QByteArray &blob, const GeometryRules &rules);

// Room for the frame that a window manager adds once a window is shown
// (before that its size is unknown): a title bar above, borders elsewhere.
extern const QMargins FrameAllowance;

// Where a window without stored geometry opens: its default size, no larger
// than the available area less the frame allowance (unless its minimum size
// is larger), centred there. The result is the frame, allowance included;
// a window too large for the area keeps its title bar on the screen.
QRect firstStartFrame(const QSize &defaultSize, const QSize &minimumSize, const QRect &available);
// Sizes and centres the window so on the screen it opens on. Every program's
// main window goes through here before its stored geometry is restored.
void placeFirstStart(QWidget *window, const QSize &defaultSize);

} // namespace Tools

#endif
