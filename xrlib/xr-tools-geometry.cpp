#include "xr-tools.h"

#include "geometry.h"

namespace {

// glyphkiln's blob has no maximized flag (the show state is a blob of its
// own), allows more room on the right, and is used only where it fits.
Tools::GeometryRules xrRules()
{
    Tools::GeometryRules rules;
    rules.maximizedFlag = false;
    rules.rightSlack = 32;
    rules.centreWhenOutside = false;
    return rules;
}

} // namespace

QByteArray XrTools::saveWidgetGeometry(QWidget *widget)
{
    return Tools::saveWidgetGeometry(widget, xrRules());
}

bool XrTools::restoreWidgetGeometry(QWidget *widget, const QByteArray &blob)
{
    return Tools::restoreWidgetGeometry(widget, blob, xrRules());
}
