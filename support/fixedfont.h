#ifndef VZ_FIXEDFONT_H
#define VZ_FIXEDFONT_H

#include <QFont>

namespace Tools {

// True when the font, as it resolves at its size and weight, is a
// fixed-pitch face.
bool isFixedPitch(const QFont &font);

// `font` when it resolves to a fixed-pitch face at its size and weight;
// otherwise, at that size and weight, the system's fixed-pitch face, the
// generic "Monospace", or another installed fixed-pitch family, the first
// that resolves to one; then the same again without bold. A face can be
// fixed-pitch in one weight only, so each is checked as it will be used.
// The font itself when nothing fixed-pitch is installed.
QFont fixedPitchFont(const QFont &font);

} // namespace Tools

#endif
