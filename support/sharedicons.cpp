#include "sharedicons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static bool registerSharedIcons()
{
    Q_INIT_RESOURCE(supporticons);
    return true;
}

namespace Tools {

void initSharedIcons()
{
    static const bool registered = registerSharedIcons();
    Q_UNUSED(registered);
}

} // namespace Tools
