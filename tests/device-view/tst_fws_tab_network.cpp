// The "Firmware Server" tab end to end: a started firmware server in this
// program's own network namespace, the device simulator in a second one at
// the other end of a veth pair. The user's clicks go to the real buttons;
// every modal window is answered from a timer.
#include "../firmware-server/pool_fixture.h"
#include "dialog_answers.h"
#include "fws_client_registry_dialog.h"
#include "fws_server.h"
#include "fws_state_widget.h"
#include "netns.h"
#include "registry_model.h"
#include "test_tmp.h"
#include "tree-view.h"
#include "window_shot.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

// Lets FWSClientItem pointers be stored in a QVariant. QSignalSpy records signal arguments that
// way. qRegisterMetaType in initTestCase adds the runtime registration.
Q_DECLARE_METATYPE(FWSClientItem *)

namespace {

// Simulated and SimulatedMac are the same 48-bit address. The integer form is compared through
// Mac() in simulatedDevice, and the text form is what the tree's first column shows. startDevice
// hands the simulator the same twelve digits without colons.
const quint64 Simulated = 0x020000000001ull;
const char SimulatedMac[] = "02:00:00:00:00:01";
const unsigned BootPathKey = 0x03C40105; // a text value of the network section

} // namespace

// QtTest runs the slots in declaration order. initTestCase builds the namespace, server, tab and
// spy once, and all three test functions share them. Each test function starts a fresh simulator
// through startDevice.
class TestFWSTabNetwork : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void scanFillsTheTree();
    void configureDownloadsAndOkUploads();
    // Each row gives the word appended to the simulator's arguments and the warning text the tab
    // must show for it.
    void failedTransfers_data();
    void failedTransfers();

private:
    // Starts the simulator in the peer namespace and waits until it is up
    // (its syslog line has arrived).
    bool startDevice(const QString &refusal = QString());
    QByteArray deviceOutput(); // waits for the simulator to end
    // Searches only the alien pool, by MAC. It returns null when the device is absent and never
    // scans.
    FWSClientItem *simulatedDevice() const;
    // The simulated device in the pool "Other", scanned for when it is not
    // there yet, so that each function runs alone too.
    FWSClientItem *scannedDevice();
    // Returns null when the tab has no push button of that object name.
    QPushButton *button(const char *name) const { return tab->findChild<QPushButton *>(QLatin1String(name)); }
    // Sets the text value under `key` through the view's own editor.
    static bool editText(FWSClientRegistryDialog *dialog, unsigned key, const QString &text);

    // Owned here and deleted last, after everything that uses the link into it.
    TestNet::NamedNamespace *peer = nullptr;
    QTemporaryDir *dir = nullptr;
    FakeProject *project = nullptr;
    FWSServer *server = nullptr;
    FWSStateWidget *tab = nullptr;
    // Created before server->start() so no message is lost. startDevice counts from its size at
    // the moment of each start.
    QSignalSpy *lines = nullptr; // the server's lines from addresses
    // Replaced on every startDevice. A process still running is killed first.
    QProcess *device = nullptr;
};

void TestFWSTabNetwork::initTestCase()
{
    // Every test function needs the peer namespace, so the case ends here when it cannot be made.
    VZ_REQUIRE_NAMESPACE();
    qRegisterMetaType<FWSClientItem *>();
    peer = new TestNet::NamedNamespace(QStringLiteral("tab"));
    QVERIFY2(peer->isValid(), "the peer namespace could not be made");
    QVERIFY(TestNet::linkPeer(*peer, QStringLiteral("192.0.2.1/25"), QStringLiteral("192.0.2.20/25"),
                              QStringLiteral("192.0.2.126")));

    // Starts from empty application settings, so values stored by an earlier run cannot change
    // what the tab shows.
    QSettings().clear();
    dir = new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("tabnet")));
    project = new FakeProject(dir->filePath(QStringLiteral("blinker.kzp")), QStringLiteral("blinker"));
    server = new FWSServer;
    FWSPoolItem *pool = server->model()->loadPool(project);
    project->setPool(pool);
    addDevice(pool, 0x020000000003ull)->properties.address =
        FWSAddressEntry(ip("192.0.2.30"), ip("255.255.255.128"));
    // Only the overload with an IPv4 sender is spied on. startDevice reads argument 0 of each
    // recorded call as that address.
    lines = new QSignalSpy(server, qOverload<IPv4, QString, bool>(&FWSServer::message));
    server->start();
    QVERIFY(server->isRunning());

    // The tab is shown and exposed because the tests click its real buttons and check visual
    // rectangles of its rows.
    tab = new FWSStateWidget(server);
    tab->resize(900, 300);
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab));
}

void TestFWSTabNetwork::cleanupTestCase()
{
    // A simulator left running by the last test function is killed before its QProcess is deleted.
    if (device && device->state() != QProcess::NotRunning) {
        device->kill();
        device->waitForFinished(2000);
    }
    delete device;
    // The tab and the spy are deleted before the server they were built on.
    delete tab;
    delete lines;
    delete project;
    delete server;
    delete dir;
    delete peer;
}

bool TestFWSTabNetwork::startDevice(const QString &refusal)
{
    // A simulator still running from an earlier function would hold the same MAC, so it is killed
    // before the new one starts.
    if (device && device->state() != QProcess::NotRunning) {
        device->kill();
        device->waitForFinished(5000);
    }
    delete device;
    device = new QProcess;
    // The arguments are the mode, the MAC digits, the server address and 30000. The refusal word,
    // when given, is appended last.
    QStringList args = {QStringLiteral("discover"), QStringLiteral("020000000001"), QStringLiteral("192.0.2.1"),
                        QStringLiteral("30000")};
    if (!refusal.isEmpty())
        args << refusal;
    // Remembers how many messages were recorded already, so only messages after this start count
    // as the device being up.
    const int before = lines->count();
    // The program started is ip, with the argument list that wrap builds around the simulator
    // path.
    device->start(QStringLiteral("ip"), peer->wrap(QStringLiteral(FWS_DEVICE_SIM), args));
    if (!device->waitForStarted(5000))
        return false;
    const auto up = [&] {
        for (int i = before; i < lines->count(); ++i)
            if (lines->at(i).at(0).value<IPv4>() == ip("192.0.2.20"))
                return true;
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms through qWait, so the event loop delivers the server's signals, for up to
    // 15 s. The last up() gives the result either way.
    while (!up() && clock.elapsed() < 15000)
        QTest::qWait(20);
    return up();
}

QByteArray TestFWSTabNetwork::deviceOutput()
{
    // Through the event loop and the state: the simulator may well have
    // ended in an earlier loop, which waitForFinished() takes for a failure.
    if (!QTest::qWaitFor([this] { return device->state() == QProcess::NotRunning; }, 15000)) {
        // After 15 s the simulator is killed, so the output it wrote so far is still returned
        // rather than the call blocking.
        device->kill();
        device->waitForFinished(5000);
    }
    return device->readAllStandardOutput();
}

FWSClientItem *TestFWSTabNetwork::simulatedDevice() const
{
    FWSPoolItem *other = server->model()->state()->alienPool();
    for (int i = 0; i < other->clientCount(); ++i)
        if (other->client(i)->info.mac == Mac(Simulated))
            return other->client(i);
    return nullptr;
}

FWSClientItem *TestFWSTabNetwork::scannedDevice()
{
    // The row can be there before the board name is filled in, so presence alone does not count as
    // scanned.
    const auto scanned = [this] {
        const FWSClientItem *sim = simulatedDevice();
        return sim && sim->info.boardName == QLatin1String("sim");
    };
    if (!scanned()) {
        // Clicks Scan only when needed, so a device found by an earlier function is reused.
        button("m_pb_scan")->click();
        // The caller checks what was found.
        static_cast<void>(QTest::qWaitFor(scanned, 10000));
    }
    return simulatedDevice();
}

bool TestFWSTabNetwork::editText(FWSClientRegistryDialog *dialog, unsigned key, const QString &text)
{
    RegistryModel *model = dialog->registryModel();
    // Searches the whole tree from the first top-level index for the first row whose KeyRole
    // equals key. It returns false when the image lacks the key.
    const QModelIndexList found = model->match(model->index(0, 0), RegistryModel::KeyRole, key, 1,
                                               Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty())
        return false;
    auto *view = dialog->findChild<RowTreeView *>(QStringLiteral("m_view"));
    // The editable value is column 1 of the matched row.
    const QModelIndex value = found.first().sibling(found.first().row(), 1);
    // Made visible and current before edit(), so the delegate's editor opens on that cell.
    view->scrollTo(value);
    view->setCurrentIndex(value);
    view->edit(value);
    // The delegate's editor is looked up as a QLineEdit child of the viewport. Any other kind of
    // editor gives false.
    auto *editor = view->viewport()->findChild<QLineEdit *>();
    if (!editor)
        return false;
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits from the event loop.
    return QTest::qWaitFor([&] { return value.data().toString() == text; }, 5000);
}

void TestFWSTabNetwork::scanFillsTheTree()
{
    QVERIFY(startDevice());
    const QModelIndex other = server->model()->modelIndex(server->model()->state()->alienPool());
    // The alien pool is empty only if no earlier function scanned. That holds when this function
    // runs first or alone.
    QCOMPARE(server->model()->rowCount(other), 0);
    button("m_pb_scan")->click();
    // The row appears with the MAC in column 0.
    QTRY_COMPARE_WITH_TIMEOUT(server->model()->rowCount(other), 1, 10000);
    const QModelIndex row = server->model()->index(0, 0, other);
    QCOMPARE(row.data().toString(), QLatin1String(SimulatedMac));
    // The address column can fill after the row has appeared, so it gets its own wait.
    QTRY_COMPARE_WITH_TIMEOUT(row.sibling(0, 1).data().toString(), QStringLiteral("(192.0.2.20)"), 10000);
    QCOMPARE(simulatedDevice()->info.boardName, QStringLiteral("sim"));
    auto *view = tab->findChild<RowTreeView *>(QStringLiteral("m_view"));
    // The tab expands the pool by itself, and the row has a valid visual rect, so it is laid out
    // in the view.
    QVERIFY(view->isExpanded(other));
    QVERIFY(view->visualRect(row).isValid());

    // A screenshot is saved only when VZ_SCREENSHOT is set. Its value serves as the file name's
    // prefix.
    const QString shot = qEnvironmentVariable("VZ_SCREENSHOT");
    if (!shot.isEmpty())
        QVERIFY(WindowShot::grab(tab).save(shot + QStringLiteral("-tab-scanned.png")));
}

void TestFWSTabNetwork::configureDownloadsAndOkUploads()
{
    QVERIFY(startDevice());
    FWSClientItem *sim = scannedDevice();
    QVERIFY(sim);
    QSignalSpy progress(server, &FWSServer::clientRegistryProgress);
    // Selecting the device row is what enables the Config button checked next.
    tab->findChild<RowTreeView *>(QStringLiteral("m_view"))->setCurrentIndex(server->model()->modelIndex(sim));
    QVERIFY(button("m_pb_config")->isEnabled());

    QString description, progressLabel;
    bool deviceEntry = false, edited = false;
    QByteArray expected;
    // Both handlers are set up before the click because the dialogs open modally from it.
    // answered() tells afterwards whether each one ran.
    const auto shownProgress = TestModal::answer<QProgressDialog>([&](QProgressDialog *p) {
        progressLabel = p->labelText(); // left to the transfer
    });
    const auto config = TestModal::answer<FWSClientRegistryDialog>([&](FWSClientRegistryDialog *d) {
        description = d->findChild<QLabel *>(QStringLiteral("m_lbl_description1"))->text();
        RegistryModel *model = d->registryModel();
        // The downloaded registry must contain key 0x01000001 somewhere in its tree.
        deviceEntry = !model->match(model->index(0, 0), RegistryModel::KeyRole, 0x01000001u, 1,
                                    Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
        edited = editText(d, BootPathKey, QStringLiteral("/srv/z7/boot"));
        const FWSClientRegistry image = d->clientRegistry();
        // The image the simulator should receive is the dialog's registry after the edit,
        // zero-padded to FWSClientRegistry::Size. For example, a used length of 300 gets Size -
        // 300 zero bytes appended.
        expected = QByteArray(reinterpret_cast<const char *>(image.buffer()), int(image.usedLength()));
        expected.append(QByteArray(FWSClientRegistry::Size - expected.size(), '\0'));
        // The handler itself only arranges the press. The upload, with its progress window,
        // follows once the dialog closes.
        TestModal::pressLater(d);
    });
    button("m_pb_config")->click();
    QTRY_VERIFY_WITH_TIMEOUT(config->answered(), 20000);
    // Waiting for the dialog to disappear lets the upload finish before its results are compared.
    QTRY_VERIFY_WITH_TIMEOUT(!tab->findChild<FWSClientRegistryDialog *>(), 20000);
    QCOMPARE(description, sim->info.formatted().at(0));
    QVERIFY(deviceEntry); // the simulator's own entry came down
    QVERIFY(edited);
    QVERIFY(shownProgress->answered());
    QCOMPARE(progressLabel, QStringLiteral("Saving configuration"));
    QVERIFY(!progress.isEmpty());

    const QByteArray out = deviceOutput();
    QVERIFY2(out.contains("LOADED\n"), out.constData());
    // The simulator prints the received image as hex on a line starting with "IMAGE ".
    const int at = out.indexOf("IMAGE ");
    QVERIFY2(at >= 0, out.constData());
    // The hex starts 6 characters after the tag and runs to the line's end. With the tag at 10 and
    // the newline at 300, that is mid(16, 284).
    const QByteArray image = QByteArray::fromHex(out.mid(at + 6, out.indexOf('\n', at) - at - 6));
    QCOMPARE(image.size(), int(FWSClientRegistry::Size));
    QCOMPARE(image, expected);
    QVERIFY(image.contains("/srv/z7/boot"));
}

void TestFWSTabNetwork::failedTransfers_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("message");
    QTest::newRow("download denied") << "deny-load" << QStringLiteral("Config transfer denied by %1").arg(SimulatedMac);
    QTest::newRow("upload error") << "error-save" << QStringLiteral("Config transfer error at %1").arg(SimulatedMac);
}

void TestFWSTabNetwork::failedTransfers()
{
    QFETCH(QString, refusal);
    QFETCH(QString, message);
    // Only the "error-save" row fails on the upload. The other fails on the download, before any
    // dialog.
    const bool upload = refusal == QLatin1String("error-save");
    QVERIFY(startDevice(refusal));
    FWSClientItem *sim = scannedDevice();
    QVERIFY(sim);
    tab->findChild<RowTreeView *>(QStringLiteral("m_view"))->setCurrentIndex(server->model()->modelIndex(sim));

    // The warning; after an upload error the configuration dialog stays
    // open with its edits and is then left with Discard.
    QString text, title;
    bool configOpen = false, keptEdits = false, dialogShown = false;
    QPointer<FWSClientRegistryDialog> config;
    std::unique_ptr<TestModal::Pending> discard;
    // Records the warning's text and title, then checks whether the configuration dialog is still
    // open. After accepting, a zero timer inspects that dialog, arms the Discard answer and
    // rejects the dialog.
    const auto warning = TestModal::answer<QMessageBox>(
        [&](QMessageBox *b) {
            text = b->text();
            title = b->windowTitle();
            config = tab->findChild<FWSClientRegistryDialog *>();
            dialogShown = dialogShown || config;
            b->accept();
            if (!config)
                return;
            // With config as the context object, the timer is dropped if the dialog is destroyed
            // before it fires.
            QTimer::singleShot(0, config, [&]() {
                configOpen = config->isVisible();
                keptEdits = config->registryModel()->isDirty();
                discard = TestModal::press(QMessageBox::Discard);
                config->reject();
            });
        },
        [](QMessageBox *b) { return b->icon() == QMessageBox::Warning; });
    // A refused download opens no configuration dialog at all.
    std::unique_ptr<TestModal::Pending> edit;
    if (upload)
        edit = TestModal::answer<FWSClientRegistryDialog>([&](FWSClientRegistryDialog *d) {
            dialogShown = true;
            editText(d, BootPathKey, QStringLiteral("/srv/other"));
            TestModal::pressLater(d);
        });
    button("m_pb_config")->click();
    QTRY_VERIFY_WITH_TIMEOUT(warning->answered(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!tab->findChild<FWSClientRegistryDialog *>(), 20000);
    QCOMPARE(text, message);
    // The configuration dialog is shown only when the download succeeded, that is, in the upload
    // row.
    QCOMPARE(dialogShown, upload);
    if (upload) {
        QCOMPARE(title, QStringLiteral("Device Configuration"));
        QVERIFY(configOpen);
        QVERIFY(keptEdits);
        QVERIFY(discard && discard->answered());
    } else {
        // With no configuration dialog open, the warning carries the application's name as its
        // title.
        QCOMPARE(title, QApplication::applicationName());
    }
    const QByteArray out = deviceOutput();
    // The simulator reports the refusal it was given and never prints an image.
    QVERIFY2(out.contains(upload ? "ERROR\n" : "DENIED\n"), out.constData());
    QVERIFY(!out.contains("IMAGE"));
}

VZ_NETNS_TEST_MAIN_APP(QApplication, TestFWSTabNetwork)

#include "tst_fws_tab_network.moc"
