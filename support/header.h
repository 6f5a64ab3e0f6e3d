#ifndef VZ_HEADER_H
#define VZ_HEADER_H

#include <QByteArray>

class QHeaderView;

namespace Tools {

// The section sizes of a header in logical order, as a small blob for the
// settings; empty for a header without sections.
QByteArray saveHeaderSizes(QHeaderView *header);
// Applies saved sizes when the blob holds as many sections as the header has.
bool restoreHeaderSizes(QHeaderView *header, const QByteArray &blob);

} // namespace Tools

#endif
