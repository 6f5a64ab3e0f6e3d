/*
 * Sets up the shared icons on every call, and registers this library's resources only on the first
 * call, through a function-local static.
 */
#include "device_view_resources.h"

#include "sharedicons.h"

#include <QtGlobal>

static bool registerResources()
{
    Q_INIT_RESOURCE(deviceview);
    return true;
}

void initDeviceViewResources()
{
    Tools::initSharedIcons();
    static const bool registered = registerResources();
    Q_UNUSED(registered);
}
