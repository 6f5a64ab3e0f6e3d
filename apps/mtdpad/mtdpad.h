#ifndef MTDPAD_H
#define MTDPAD_H

namespace MTD16 {
class EditorWindow;
}

namespace Mtdpad {

// The program's start-up once the application object exists: its name and
// settings store, its icon, and the editor window, which reopens the file
// opened last. The caller shows the window and owns it.
MTD16::EditorWindow *start();

} // namespace Mtdpad

#endif // MTDPAD_H
