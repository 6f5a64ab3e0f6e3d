/*
 * Sets up the standalone editor once the application object exists: its identity, the editor's
 * resources and window icon, then an editor window initialized with two empty strings.
 */
#include "mtdpad.h"

#include "identity.h"
#include "mtd16-editor-resources.h"
#include "mtd16-editor-window.h"

#include <QApplication>
#include <QIcon>

namespace Mtdpad {

MTD16::EditorWindow *start()
{
    Tools::setApplicationIdentity(QStringLiteral("mtdpad"));
    MTD16::initEditorResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/i16_message.png")));
    MTD16::EditorWindow *window = new MTD16::EditorWindow;
    window->initialize(QString(), QString());
    return window;
}

} // namespace Mtdpad
