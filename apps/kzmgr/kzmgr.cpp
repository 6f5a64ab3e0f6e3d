#include "kzmgr.h"

#include "constants.h"
#include "device_view_resources.h"
#include "fws_server.h"
#include "mainwindow.h"
#include "manager_resources.h"
#include "qtsingleapplication.h"

#include <QIcon>

const char Kzmgr::InstanceId[] = "MorvaneVantrelManager";

namespace {

// Cleared before the window goes, so that nothing reaches a window that is
// being destroyed.
KzmMainWindow *mainWindow = nullptr;

// The separator of the arguments in a second start's message.
const QChar ArgumentSeparator(0x1C);
const int SendLimitMs = 5000;

} // namespace

int Kzmgr::run(int &argc, char **argv)
{
    QtSingleApplication app(QLatin1String(InstanceId), argc, argv);
    if (app.isRunning()) {
        // A second start only hands its command line over.
        app.sendMessage(QCoreApplication::arguments().join(ArgumentSeparator), SendLimitMs);
        return 0;
    }

    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setOrganizationDomain(QLatin1String(Vz::OrganizationDomain));
    initManagerResources();
    initDeviceViewResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/i16_vantrel.png")));

    auto *server = new FWSServer;
    mainWindow = new KzmMainWindow(server);
    QObject::connect(&app, &QtSingleApplication::messageReceived, mainWindow, &KzmMainWindow::messageReceived);
    mainWindow->show();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1)
        mainWindow->processCommand(args);

    const int result = app.exec();
    KzmMainWindow *window = mainWindow;
    mainWindow = nullptr;
    delete window;
    delete server;
    return result;
}
