#ifndef VZ_VISIBLE_CONTROLS_H
#define VZ_VISIBLE_CONTROLS_H

#include <QString>

namespace Tools {

// Text that came from a device, made safe for a terminal view: it is shown,
// never carried out. Control characters other than tab and the line end
// (LF, or CR directly before LF) become visible: C0 and DEL in caret form
// ("^[" for ESC, "^?" for DEL), the C1 range U+0080..U+009F as "\x9b".
QString visibleControls(const QString &text);

} // namespace Tools

#endif
