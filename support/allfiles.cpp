#include "allfiles.h"

namespace Tools {

QString allFilesFilter()
{
    return QStringLiteral("All Files (*)");
}

} // namespace Tools
