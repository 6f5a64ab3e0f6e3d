// glyphkiln: the font converter.
#include "glyphkiln-start.h"

#include "mainwindow.h"
#include "xr-system.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // Set before the QApplication and XrSystem::init exist, as the header requires.
    Glyphkiln::setIdentity();
    int result;
    {
        QApplication app(argc, argv);
        XrSystem::init(argc, argv);
        auto *window = new GlyphkilnMainWindow;
        window->show();
        result = app.exec();
        // The window and the support library go down while app still lives; the block then
        // destroys app.
        delete window;
        XrSystem::cleanup();
    }
    return result;
}
