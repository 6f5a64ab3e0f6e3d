// kzmsgui: traces and sends the messages of the controllers over two
// channels (serial line, TCP client or TCP server).
#include "allocator.h"
#include "identity.h"
#include "mainwindow.h"
#include "message-tool-resources.h"
#include "mtd16-editor-resources.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    // The trace frees the rows of thousands of messages at once.
    Tools::mergeFreedBlocksAtOnce();
    auto *app = new QApplication(argc, argv);
    Tools::setApplicationIdentity(QStringLiteral("kzmsgui"));
    MTD16::initEditorResources();
    initMessageToolResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/i16_message.png")));

    auto *window = new MainWindow;
    window->show();
    const int result = app->exec();
    delete window;
    delete app;
    return result;
}
