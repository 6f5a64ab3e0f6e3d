#ifndef GLYPH_EDITOR_RESOURCES_H
#define GLYPH_EDITOR_RESOURCES_H

#include "sharedicons.h"

#include <QtGlobal>

// The glyph editor's icons live in a static library, whose resource
// initialiser the linker may drop: every class that shows them calls this.
inline void initGlyphEditorResources()
{
    Q_INIT_RESOURCE(glyph_editor);
    Tools::initSharedIcons();
}

#endif
