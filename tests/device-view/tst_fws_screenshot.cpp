// The firmware server's dialogs as the user sees them, filled as for a real
// device. With VZ_SCREENSHOT set, the pictures are saved as
// <VZ_SCREENSHOT>-<name>.png, so that they can be looked at (for example
// under xvfb-run).
#include "../firmware-server/pool_fixture.h"
#include "fws_client_dialog.h"
#include "fws_client_properties_dialog.h"
#include "fws_client_registry_dialog.h"
#include "fws_pool_config_dialog.h"
#include "fws_server.h"
#include "fws_state_model.h"
#include "fws_state_widget.h"
#include "registry_fixture.h"
#include "test_tmp.h"
#include "window_shot.h"

#include <QPushButton>
#include <QtTest>

// Builds the firmware server's dialogs and tab over a project pool with two devices, one filled
// with realistic reported information, and grabs each window as the user sees it. init and cleanup
// make a fresh temporary folder, server, project and pool for each test slot. save shows a widget,
// waits until it is on screen and grabs it. It then checks that the image has the widget's size
// and that every push button belonging directly to the form, apart from m_pb_close, has an icon.
// The images are written to files only when VZ_SCREENSHOT is set.
class TestFWSScreenshot : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void dialogs();
    void tab();
    void configuration();

private:
    void save(QWidget *w, const char *name);

    QTemporaryDir *dir = nullptr;
    FWSServer *server = nullptr;
    FakeProject *project = nullptr;
    FWSPoolItem *pool = nullptr;
    FWSClientItem *device = nullptr;
};

void TestFWSScreenshot::save(QWidget *w, const char *name)
{
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The short wait lets pending events run before the grab.
    QTest::qWait(50);
    const QImage image = WindowShot::grab(w);
    QCOMPARE(image.size(), w->size());
    // Every icon of the form was found.
    for (const QPushButton *button : w->findChildren<QPushButton *>())
        if (button->objectName() != QLatin1String("m_pb_close") && button->parent() == w)
            QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
    // The file name is the variable's value, a dash, the name and .png; for example,
    // VZ_SCREENSHOT=/tmp/shot gives /tmp/shot-pool.png.
    const QString path = qEnvironmentVariable("VZ_SCREENSHOT");
    if (!path.isEmpty())
        QVERIFY(image.save(path + QLatin1Char('-') + QLatin1String(name) + QStringLiteral(".png")));
}

void TestFWSScreenshot::init()
{
    dir = new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("shot")));
    server = new FWSServer;
    project = new FakeProject(dir->filePath(QStringLiteral("blinker.kzp")), QStringLiteral("blinker"));
    pool = server->model()->loadPool(project);
    project->setPool(pool);
    // The first device is kept in a member and filled as a device with a static address in
    // development mode would report it; the second stays bare.
    device = addDevice(pool, 0x00A0B1C2D3E4ull);
    FWSClientInfo &info = device->info;
    info.netMode = 2;
    info.devMode = 1;
    info.address = FWSAddressEntry(ip("192.0.2.17"), ip("255.255.255.0"));
    info.gateway = ip("192.0.2.1");
    info.boardName = QStringLiteral("ctl-z7");
    info.boardId = 18;
    info.serialNumber = 0x0012000000004A07ull;
    info.madeDate = QDateTime(QDate(2024, 5, 14), QTime(9, 30));
    addDevice(pool, 0x00A0B1C2D3E5ull);
}

// QTemporaryDir removes its folder when deleted, so it goes last, after the project and the server
// that were set up in it.
void TestFWSScreenshot::cleanup()
{
    delete project;
    delete server;
    delete dir;
}

void TestFWSScreenshot::dialogs()
{
    FWSPoolConfigDialog poolDialog;
    poolDialog.setData(pool);
    save(&poolDialog, "pool");

    FWSClientDialog info;
    info.setClient(device);
    save(&info, "device-information");

    FWSClientPropertiesDialog props;
    props.setClientInfo(device->info);
    FWSClientProperties p;
    p.address = FWSAddressEntry(ip("192.0.2.40"), ip("255.255.255.0"));
    p.subArch = QStringLiteral("z7a");
    props.setClientProperties(p);
    save(&props, "client-properties");
}

void TestFWSScreenshot::tab()
{
    // Gives the pool's device at index 1 an address and a TFTP transfer to the device at 40
    // percent. It also adds a device to the alien pool, so the tab shows these states beside the
    // filled device.
    FWSClientItem *booting = pool->client(1);
    booting->properties.address = FWSAddressEntry(ip("192.0.2.18"), ip("255.255.255.0"));
    booting->tftp.reset(new FWSTFTPState(booting, FWSTFTPState::ToClient));
    booting->tftp->progress = 40;
    auto *stranger = new FWSClientItem;
    stranger->info.mac = Mac(0x00A0B1C2D3F0ull);
    server->model()->addClient(server->model()->state()->alienPool(), stranger);

    FWSStateWidget tab(server);
    tab.resize(900, 260);
    save(&tab, "tab");
}

void TestFWSScreenshot::configuration()
{
    // The image is filled with entries of every type. The device's registry takes it, with the
    // used length computed from the image's root.
    RegistryTest::Image image;
    image.fillEveryType();
    device->registry = image.image;
    device->registry.setUsedLength(reg_used_size(image.root));
    FWSClientRegistryDialog dialog;
    dialog.setup(device);
    save(&dialog, "configuration");
}

QTEST_MAIN(TestFWSScreenshot)
#include "tst_fws_screenshot.moc"
