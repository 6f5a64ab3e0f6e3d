#ifndef MANAGER_RESOURCES_H
#define MANAGER_RESOURCES_H

#include "sharedicons.h"

#include <QtGlobal>

// The manager's icons live in a static library, whose resource initialiser
// the linker may drop: every window that shows them calls this first.
inline void initManagerResources()
{
    Tools::initSharedIcons();
    Q_INIT_RESOURCE(manager);
}

#endif
