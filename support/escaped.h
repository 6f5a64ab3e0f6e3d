#ifndef VZ_ESCAPED_H
#define VZ_ESCAPED_H

#include <QString>

namespace Tools {

// For rich-text display: '&', '<' and '>' become entities; quotes stay.
QString escaped(const QString &text);

} // namespace Tools

#endif
