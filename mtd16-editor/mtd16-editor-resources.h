#ifndef MTD16_EDITOR_RESOURCES_H
#define MTD16_EDITOR_RESOURCES_H

namespace MTD16 {

// Registers the editor's icons under ":/icons/" (a static library's
// resources are not registered by themselves). Safe to call often.
void initEditorResources();

} // namespace MTD16

#endif // MTD16_EDITOR_RESOURCES_H
