#include "kzmgr.h"

#include "constants.h"
#include "device_view_resources.h"
#include "fws_server.h"
#include "identity.h"
#include "mainwindow.h"
#include "manager_resources.h"
#include "namebytes.h"
#include "qtsingleapplication.h"

#include <QFileInfo>
#include <QIcon>

#include <cstdio>

const char Kzmgr::InstanceId[] = "MorvaneVantrelManager";

namespace {

// Cleared before the window goes, so that nothing reaches a window that is
// being destroyed.
KzmMainWindow *mainWindow = nullptr;

// The separator of the arguments in a second start's message.
const QChar ArgumentSeparator(0x1C);
const int SendLimitMs = 5000;

} // namespace

void Kzmgr::setIdentity()
{
    Tools::setApplicationIdentity(QLatin1String(Vz::ManagerApplication), QStringLiteral(VZ_VERSION));
}

QStringList Kzmgr::forwardedArguments(const QStringList &args)
{
    // The running instance works in a folder of its own: a file named
    // relative to this start's folder goes there absolute. Anything that
    // names no file, such as a project's name, goes as it is.
    QStringList forwarded = args;
    for (int i = 1; i < forwarded.size(); ++i) {
        const QFileInfo file(forwarded.at(i));
        if (file.isRelative() && file.isFile())
            forwarded[i] = file.absoluteFilePath();
    }
    return forwarded;
}

int Kzmgr::run(int &argc, char **argv)
{
    QtSingleApplication app(QLatin1String(InstanceId), argc, argv);
    // The command line as the application left it (its own options taken
    // out). An argument that Qt would change could name another project:
    // it is refused, and the command is not carried out.
    QStringList args;
    QString refusal;
    const bool usable = Tools::argumentsFromBytes(argc, argv, &args, &refusal);
    if (app.isRunning()) {
        // A second start only hands its command line over.
        if (!usable) {
            std::fprintf(stderr, "kzmgr: %s\n", qPrintable(refusal));
            return 1;
        }
        if (!app.sendMessage(forwardedArguments(args).join(ArgumentSeparator), SendLimitMs)) {
            std::fprintf(stderr, "kzmgr: %s\n",
                         qPrintable(QCoreApplication::translate("Kzmgr", "the running kzmgr cannot be reached: %1")
                                        .arg(app.errorString())));
            return 1;
        }
        return 0;
    }

    setIdentity();
    initManagerResources();
    initDeviceViewResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/i16_vantrel.png")));

    auto *server = new FWSServer;
    mainWindow = new KzmMainWindow(server);
    QObject::connect(&app, &QtSingleApplication::messageReceived, mainWindow, &KzmMainWindow::messageReceived);
    mainWindow->show();
    // Later starts may not reach this one, or may serve beside it: say why.
    const QString guardError = app.errorString();
    if (!guardError.isEmpty()) {
        const QString text = QCoreApplication::translate("Kzmgr", "Single instance: %1").arg(guardError);
        std::fprintf(stderr, "kzmgr: %s\n", qPrintable(text));
        mainWindow->appendMessage(QStringLiteral("[kzmgr] \x1b[33m") + text + QStringLiteral("\x1b[0m"));
    }
    if (!usable) {
        std::fprintf(stderr, "kzmgr: %s\n", qPrintable(refusal));
        mainWindow->appendMessage(QStringLiteral("[kzmgr] \x1b[31m") + refusal + QStringLiteral("\x1b[0m"));
    } else if (args.size() > 1) {
        mainWindow->processCommand(args);
    }

    const int result = app.exec();
    KzmMainWindow *window = mainWindow;
    mainWindow = nullptr;
    delete window;
    delete server;
    return result;
}
