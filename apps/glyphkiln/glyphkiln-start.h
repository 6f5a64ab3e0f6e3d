#ifndef GLYPHKILN_START_H
#define GLYPHKILN_START_H

namespace Glyphkiln {

// Gives the support library glyphkiln's identity: its settings store is
// "Morvane"/"glyphkiln". Call before XrSystem::init.
void setIdentity();

} // namespace Glyphkiln

#endif
