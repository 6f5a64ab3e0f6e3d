/*
 * Saves a window's position, size and an optional maximized flag as a big-endian blob, and
 * restores them with checks against the screens; it also places a window centred on a first start.
 * restoreWidgetGeometry reads the blob and finds the screen under the saved top-left corner. It
 * widens that screen's available area by some slack, then refuses, centres or maximizes according
 * to GeometryRules before it moves and resizes. Whether the flag is present must be the same in
 * saveWidgetGeometry and readGeometry. Each refusal is logged in red to the debug output.
 */
#include "geometry.h"

#include <QDataStream>
#include <QDebug>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>

#include <climits>

namespace Tools {

namespace {

struct SavedGeometry
{
    // A size of -1 means the blob held none, and the window keeps its own size.
    qint32 x = 0, y = 0, w = -1, h = -1;
    bool maximized = false;
};

// A short blob gives the origin, no size and no maximized flag.
SavedGeometry readGeometry(const QByteArray &blob, bool withFlag)
{
    SavedGeometry saved;
    QDataStream in(blob);
    in.setByteOrder(QDataStream::BigEndian);
    in >> saved.x >> saved.y;
    if (in.status() != QDataStream::Ok)
        saved.x = saved.y = 0;
    in >> saved.w >> saved.h;
    if (in.status() != QDataStream::Ok)
        saved.w = saved.h = -1;
    // A blob saved without the flag but read with it gives false, since the stream runs out.
    if (withFlag) {
        in >> saved.maximized;
        if (in.status() != QDataStream::Ok)
            saved.maximized = false;
    }
    return saved;
}

void restoreDebug(const QString &line)
{
    // The ANSI escapes colour the line red and then reset the colour.
    qDebug().noquote() << QStringLiteral("\x1b[31m") + line + QStringLiteral("\x1b[0m");
}

QString shape(int w, int h, int x, int y)
{
    // %+d always prints a sign, as in 800x600+10-20; a width of -1 prints through the unsigned
    // cast as 4294967295.
    return QString::asprintf("%ux%d%+d%+d", unsigned(w), h, x, y);
}

QString shape(const QRect &r)
{
    return shape(r.width(), r.height(), r.left(), r.top());
}

QString restoreLine(const SavedGeometry &s, const QPoint &at, const QString &why)
{
    return QStringLiteral("Restore ") + shape(s.w, s.h, at.x(), at.y()) + QStringLiteral(": ") + why;
}

} // namespace

QByteArray saveWidgetGeometry(QWidget *window)
{
    return saveWidgetGeometry(window, GeometryRules());
}

QByteArray saveWidgetGeometry(QWidget *window, const GeometryRules &rules)
{
    QByteArray blob;
    QDataStream out(&blob, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    const QPoint pos = window->pos();
    const QSize size = window->size();
    // Four qint32 fields in big-endian order, the layout readGeometry expects.
    out << qint32(pos.x()) << qint32(pos.y()) << qint32(size.width()) << qint32(size.height());
    if (rules.maximizedFlag)
        out << bool(window->isMaximized());
    return blob;
}

bool restoreWidgetGeometry(QWidget *window, const QByteArray &blob)
{
    return restoreWidgetGeometry(window, blob, GeometryRules());
}

bool restoreWidgetGeometry(QWidget *window, const QByteArray &blob, const GeometryRules &rules)
{
    // Nothing is changed for a null window or an empty blob.
    if (!window || blob.isEmpty())
        return false;
    const SavedGeometry saved = readGeometry(blob, rules.maximizedFlag);
    const bool maximized = saved.maximized;
    const int w = saved.w;
    const int h = saved.h;

    QPoint pos(saved.x, saved.y);
    bool usable = true;
    // Only the saved top-left point is tested against the screens.
    QScreen *screen = QGuiApplication::screenAt(pos);
    if (!screen) {
        restoreDebug(restoreLine(saved, pos, QStringLiteral("Not on any screen")));
        if (!rules.centreWhenOutside)
            return false;
        // The primary screen serves only for centring; usable false means the saved position will
        // not be used.
        screen = QGuiApplication::primaryScreen();
        usable = false;
    }
    // Side panels may be overlapped a little; the bottom keeps room for
    // the task bar.
    QRect area = screen ? screen->availableGeometry() : QRect();
    // For an available area of 0,0 1920x1080 and a right slack of 0, the area becomes left -16,
    // top 0, 1936x1030.
    area.adjust(-16, 0, rules.rightSlack, -50);

    bool sizeOk = true;
    // A maximized window skips this check; right minus left is the width minus one.
    if (!maximized && !(area.right() - area.left() > 48 && area.bottom() - area.top() > 48)) {
        restoreDebug(restoreLine(saved, pos, QStringLiteral("Too small")));
        if (!rules.centreWhenOutside)
            return false;
        sizeOk = false;
    }
    // A size beyond the screen is no size a user left there: the window's
    // own size stays, and so does its place, since the blob is damaged.
    const QRect available = screen ? screen->availableGeometry() : QRect();
    // Compared against the unwidened available geometry; a maximized window is maximized where it
    // is, without a move.
    if (w > available.width() || h > available.height()) {
        restoreDebug(restoreLine(saved, pos, QStringLiteral("Larger than ") + shape(available)));
        if (!maximized)
            return false;
        window->showMaximized();
        return true;
    }

    if (usable && !area.contains(pos)) {
        const QString areaShape = shape(area);
        if (!rules.centreWhenOutside) {
            restoreDebug(restoreLine(saved, pos, QStringLiteral("Does not fit ") + areaShape));
            return false;
        }
        restoreDebug(restoreLine(saved, pos, QStringLiteral("Does not fit ") + areaShape
                                                 + QStringLiteral(", trying centered")));
        // The size comes from the blob: work in 64 bits, so that no size
        // can overflow the sum.
        const qint64 cx = area.left() + (qint64(area.width()) - w) / 2;
        const qint64 cy = area.top() + (qint64(area.height()) - h) / 2;
        const bool inside = cx >= area.left() && cx <= area.right() && cy >= area.top() && cy <= area.bottom();
        const QPoint centred(int(qBound<qint64>(INT_MIN, cx, INT_MAX)), int(qBound<qint64>(INT_MIN, cy, INT_MAX)));
        if (inside) {
            pos = centred;
        } else if (maximized) {
            restoreDebug(restoreLine(saved, centred, QStringLiteral("Does not fit ") + areaShape
                                                         + QStringLiteral(", maximizing anyway")));
        } else {
            restoreDebug(restoreLine(saved, centred, QStringLiteral("Does not fit ") + areaShape));
            usable = false;
        }
    }

    // A size from a short blob (-1), or a size refused as too small, leaves the window at its
    // current size.
    const bool sized = sizeOk && w >= 0 && h >= 0;
    if (usable) {
        window->move(pos);
        if (maximized)
            window->showMaximized();
        else if (sized)
            window->resize(w, h);
        return true;
    }
    // The saved position is given up; the window stays where it is and is only maximized or
    // resized.
    if (maximized) {
        window->showMaximized();
        return true;
    }
    if (sized) {
        window->resize(w, h);
        return true;
    }
    // False when neither a place nor a size could be applied.
    return false;
}

// Margins added around the client size to give the outer frame, and removed to get it back.
const QMargins FrameAllowance(16, 40, 16, 16);

QRect firstStartFrame(const QSize &defaultSize, const QSize &minimumSize, const QRect &available)
{
    // With an available area of 1920x1080 the room is 1888x1024; a default of 1000x700 fits, the
    // frame is 1032x756 and its top-left is (444, 162).
    const QSize room = available.marginsRemoved(FrameAllowance).size();
    // The minimum size wins over the room, so the frame can exceed the screen; qMax(0, ...) then
    // pins it to the area's top-left. The final expansion keeps the size at least 1x1.
    const QSize size = defaultSize.boundedTo(room).expandedTo(minimumSize).expandedTo(QSize(1, 1));
    QRect frame(QPoint(), size.grownBy(FrameAllowance));
    frame.moveTopLeft(available.topLeft() + QPoint(qMax(0, (available.width() - frame.width()) / 2),
                                                   qMax(0, (available.height() - frame.height()) / 2)));
    return frame;
}

void placeFirstStart(QWidget *window, const QSize &defaultSize)
{
    // Without a screen there is nothing to centre on, so only the size is set.
    QScreen *screen = window->screen();
    if (!screen) {
        window->resize(defaultSize);
        return;
    }
    // The layout sets a window's minimum size only when it is shown: ask it
    // now, so that the window is centred at the size it will have.
    const QSize minimum = QLayout::closestAcceptableSize(window, QSize(0, 0));
    const QRect frame = firstStartFrame(defaultSize, minimum, screen->availableGeometry());
    // The window gets the client size and is moved by its frame's top-left, which move()
    // positions.
    window->resize(frame.marginsRemoved(FrameAllowance).size());
    window->move(frame.topLeft());
}

} // namespace Tools
