/*
 * Thin wrappers that hand the widget and blob straight to Tools' window-state save and restore.
 */
#include "xr-tools.h"

#include "windowstate.h"

QByteArray XrTools::saveWindowState(QWidget *widget)
{
    return Tools::saveWindowState(widget);
}

bool XrTools::restoreWindowState(QWidget *widget, const QByteArray &blob)
{
    return Tools::restoreWindowState(widget, blob);
}
