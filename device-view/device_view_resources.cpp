#include "device_view_resources.h"

#include <QtGlobal>

static bool registerResources()
{
    Q_INIT_RESOURCE(deviceview);
    return true;
}

void initDeviceViewResources()
{
    static const bool registered = registerResources();
    Q_UNUSED(registered);
}
