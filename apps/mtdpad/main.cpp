// mtdpad: the MTD16 definition editor as a program of its own.
#include "mtdpad.h"

#include "mtd16-editor-window.h"

#include <QApplication>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::unique_ptr<MTD16::EditorWindow> window(Mtdpad::start());
    window->show();
    const int result = app.exec();
    window.reset();
    return result;
}
