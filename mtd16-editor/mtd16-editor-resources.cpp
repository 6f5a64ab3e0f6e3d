#include "mtd16-editor-resources.h"

#include "sharedicons.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static bool registerEditorResources()
{
    Q_INIT_RESOURCE(mtd16editor);
    return true;
}

namespace MTD16 {

void initEditorResources()
{
    Tools::initSharedIcons();
    static const bool registered = registerEditorResources();
    Q_UNUSED(registered);
}

} // namespace MTD16
