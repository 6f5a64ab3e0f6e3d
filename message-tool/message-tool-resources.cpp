/*
 * Registers the messagetool resources once per process through a function-local static, then sets
 * up shared icons on every call.
 */
#include "message-tool-resources.h"

#include "sharedicons.h"

#include <QtGlobal>

static bool registerMessageToolResources()
{
    Q_INIT_RESOURCE(messagetool);
    return true;
}

void initMessageToolResources()
{
    static const bool registered = registerMessageToolResources();
    Q_UNUSED(registered);
    Tools::initSharedIcons();
}
