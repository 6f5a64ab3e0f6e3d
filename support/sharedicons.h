#ifndef SHAREDICONS_H
#define SHAREDICONS_H

namespace Tools {

// Registers the icons that several libraries show (":/icons/", the value
// types, the folders and the window commands), so that each exists once in
// a program. A static library's resources are not registered by themselves;
// every library that shows one of them calls this from its own resource
// set-up. Safe to call often.
void initSharedIcons();

} // namespace Tools

#endif
