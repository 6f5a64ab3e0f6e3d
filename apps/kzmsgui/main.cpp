// kzmsgui: traces and sends the messages of the controllers over two
// channels (serial line, TCP client or TCP server).
#include "allocator.h"
#include "identity.h"
#include "mainwindow.h"
#include "message-tool-resources.h"
#include "mtd16-editor-resources.h"
#include "namebytes.h"

#include <QApplication>
#include <QIcon>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char *argv[])
{
    // The trace frees the rows of thousands of messages at once.
    Tools::mergeFreedBlocksAtOnce();
    auto *app = new QApplication(argc, argv);
    Tools::setApplicationIdentity(QStringLiteral("kzmsgui"));
    MTD16::initEditorResources();
    initMessageToolResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/i16_message.png")));

    // The command line as the application left it (its own options taken
    // out). A file named by bytes that Qt would change would be another
    // file, and without it the tool would load the remembered one: the
    // start ends with the reason instead.
    QStringList args;
    QString refusal;
    if (!Tools::argumentsFromBytes(argc, argv, &args, &refusal)) {
        std::fprintf(stderr, "kzmsgui: %s\n", qPrintable(refusal));
        QMessageBox::critical(nullptr, QStringLiteral("kzmsgui"), refusal);
        delete app;
        return 1;
    }

    auto *window = new MainWindow(args);
    window->show();
    const int result = app->exec();
    delete window;
    delete app;
    return result;
}
