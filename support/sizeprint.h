#ifndef VZ_SIZEPRINT_H
#define VZ_SIZEPRINT_H

#include <QString>

namespace Tools {

// What a size too large for the largest unit ("PB") prints as.
enum class SizeOverflow {
    BareNumber, // the decimal byte count alone
    Bytes       // the decimal byte count followed by "B"
};

// A byte count in units of 1024 with up to two decimals: 0B, 1023B, 1kB,
// 1.5kB, 1.07kB, 1024kB (exactly 1 MiB), 1MB, 4.76MB, ... up to "PB".
// The decimal point is always '.'.
QString formatSize(quint64 bytes, SizeOverflow overflow = SizeOverflow::BareNumber);

} // namespace Tools

#endif
