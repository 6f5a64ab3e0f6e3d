// The "Firmware Server" tab over a real firmware server that is never
// started: pools and devices are put in through its model, and the server's
// signals are emitted as the server emits them.
#include "../firmware-server/pool_fixture.h"
#include "dialog_answers.h"
#include "fws_client_properties_dialog.h"
#include "fws_client_registry_dialog.h"
#include "fws_pool_config_dialog.h"
#include "fws_server.h"
#include "fws_state_widget.h"
#include "header.h"
#include "tagmap.h"
#include "test_files.h"
#include "test_tmp.h"
#include "tree-view.h"

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

// Drives the Firmware Server tab, an FWSStateWidget over a server that is never started, through
// its view, buttons, actions and menu. init gives each test a cleared settings store, a temporary
// folder, a project pool with one device and the alien pool with another, then shows the tab;
// cleanup deletes them in reverse order. Modal dialogs and message boxes opened by the tab are
// answered through TestModal helpers. Slots that expect no dialog check that no answer happened.
// The metatype declarations let signal spies carry pool and device pointers.
Q_DECLARE_METATYPE(FWSPoolItem *)
Q_DECLARE_METATYPE(FWSClientItem *)

class TestFWSStateWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void enabling_data();
    void enabling();
    void poolSelectedFollowsVisibility();
    void menuOrder();
    void headerWidths_data();
    void headerWidths();
    void doubleClickOnPools();
    void enteredDevicesKeepPoolUnfolded_data();
    void enteredDevicesKeepPoolUnfolded();
    void deleteKey();
    void drop_data();
    void drop();
    void expandedFlags();
    void closeRequest();
    void tagMapsOfTheProject();
    void tagMapSettingUnreadable();
    void downloadOutcome();

private:
    RowTreeView *view() const { return tab->findChild<RowTreeView *>(QStringLiteral("m_view")); }
    QAction *action(const char *name) const { return tab->findChild<QAction *>(QLatin1String(name)); }
    QPushButton *button(const char *name) const { return tab->findChild<QPushButton *>(QLatin1String(name)); }
    void select(const QModelIndex &index) { view()->setCurrentIndex(index); }
    FWSClientItem *device(FWSPoolItem *pool, quint64 mac);

    QTemporaryDir *dir = nullptr;
    FWSServer *server = nullptr;
    FWSStateModel *model = nullptr;
    FakeProject *project = nullptr;
    FWSPoolItem *pool = nullptr;
    FWSPoolItem *other = nullptr;
    FWSClientItem *inPool = nullptr;
    FWSClientItem *inOther = nullptr;
    FWSStateWidget *tab = nullptr;
};

// Registered once so that every QSignalSpy in the test case can record pool and device pointer
// arguments.
void TestFWSStateWidget::initTestCase()
{
    qRegisterMetaType<FWSPoolItem *>();
    qRegisterMetaType<FWSClientItem *>();
}

// Adds a bare device with the given MAC to pool p through the model, so the view gets a row for
// it.
FWSClientItem *TestFWSStateWidget::device(FWSPoolItem *p, quint64 mac)
{
    auto *c = new FWSClientItem;
    c->info.mac = Mac(mac);
    model->addClient(p, c);
    return c;
}

void TestFWSStateWidget::init()
{
    // Clears stored settings, such as the saved header widths, so one test's changes cannot leak
    // into the next.
    QSettings().clear();
    dir = new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("tab")));
    server = new FWSServer;
    model = server->model();
    project = new FakeProject(dir->filePath(QStringLiteral("blinker.kzp")), QStringLiteral("blinker"));
    pool = model->loadPool(project);
    project->setPool(pool);
    other = model->state()->alienPool();
    inPool = device(pool, 0x00A0B1000001ull);
    inPool->registry.initConfig(); // as a download leaves it
    inOther = device(other, 0x00A0B1000002ull);
    tab = new FWSStateWidget(server);
    tab->resize(800, 300);
    tab->show();
    QVERIFY(QTest::qWaitForWindowExposed(tab));
}

void TestFWSStateWidget::cleanup()
{
    // The tab, built over the server, goes first; the temporary folder goes last.
    delete tab;
    delete project;
    delete server;
    delete dir;
}

// Columns: what to select (the codes are listed on the first column), whether the tab is hidden
// afterwards, and the expected enabled state of the device actions, the properties action and the
// pool actions.
void TestFWSStateWidget::enabling_data()
{
    QTest::addColumn<int>("what"); // 0 nothing, 1 device in "Other", 2 device in pool, 3 "Other", 4 pool
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("deviceOn");
    QTest::addColumn<bool>("propertiesOn");
    QTest::addColumn<bool>("poolOn");

    QTest::newRow("no selection") << 0 << false << false << false << false;
    QTest::newRow("device in Other") << 1 << false << true << false << false;
    // Only a device in the project pool has editable properties, and only the project pool itself
    // can be edited or closed.
    QTest::newRow("device in project pool") << 2 << false << true << true << false;
    QTest::newRow("pool Other") << 3 << false << false << false << false;
    QTest::newRow("project pool") << 4 << false << false << false << true;
    // Hiding the tab disables every action that depends on the selection, while scan and configure
    // stay enabled.
    QTest::newRow("project pool, tab hidden") << 4 << true << false << false << false;
    QTest::newRow("device in pool, tab hidden") << 2 << true << false << false << false;
}

void TestFWSStateWidget::enabling()
{
    QFETCH(int, what);
    QFETCH(bool, hidden);
    QFETCH(bool, deviceOn);
    QFETCH(bool, propertiesOn);
    QFETCH(bool, poolOn);

    // Indexed by the what column; entry 0 is an invalid index, so nothing is selected.
    const QModelIndex rows[] = {QModelIndex(), model->modelIndex(inOther), model->modelIndex(inPool),
                                model->modelIndex(other), model->modelIndex(pool)};
    select(rows[what]);
    if (hidden)
        tab->hide();
    for (const char *name : {"m_pb_buzz", "m_pb_reset", "m_pb_config"})
        QVERIFY2(button(name)->isEnabled() == deviceOn, name);
    for (const char *name : {"m_act_buzz", "m_act_config", "m_act_details", "m_act_reset", "m_act_remove"})
        QVERIFY2(action(name)->isEnabled() == deviceOn, name);
    QCOMPARE(action("m_act_properties")->isEnabled(), propertiesOn);
    QCOMPARE(action("m_act_edit_pool")->isEnabled(), poolOn);
    QCOMPARE(action("m_act_close_project")->isEnabled(), poolOn);
    QVERIFY(button("m_pb_scan")->isEnabled());
    QVERIFY(action("m_act_scan")->isEnabled());
    QVERIFY(action("m_act_configure")->isEnabled());
}

// poolSelected is emitted when the pool of the current row changes: with null when the tab is
// hidden, and with the pool again when it is shown. selectPool from outside moves the selection
// without emitting it.
void TestFWSStateWidget::poolSelectedFollowsVisibility()
{
    QSignalSpy selected(tab, &FWSStateWidget::poolSelected);
    select(model->modelIndex(inPool));
    QCOMPARE(selected.count(), 1);
    QCOMPARE(selected.at(0).at(0).value<FWSPoolItem *>(), pool);
    select(model->modelIndex(pool)); // the same pool: no signal
    QCOMPARE(selected.count(), 1);
    QCOMPARE(tab->currentPool(), pool);

    // Hiding counts as leaving the pool: currentPool reads null until the tab is shown again.
    tab->hide();
    QCOMPARE(selected.count(), 2);
    QCOMPARE(selected.at(1).at(0).value<FWSPoolItem *>(), static_cast<FWSPoolItem *>(nullptr));
    QCOMPARE(tab->currentPool(), static_cast<FWSPoolItem *>(nullptr));
    tab->show();
    QCOMPARE(selected.count(), 3);
    QCOMPARE(selected.at(2).at(0).value<FWSPoolItem *>(), pool);

    // The main window's choice is taken without an echo.
    tab->selectPool(other);
    QCOMPARE(tab->currentPool(), other);
    QCOMPARE(view()->selectedItem(), model->modelIndex(other));
    // A null pool clears the selection.
    tab->selectPool(nullptr);
    QVERIFY(!view()->selectedItem().isValid());
    QCOMPARE(selected.count(), 3);
}

// Separators are written as dashes. Every entry other than a separator must have an icon.
void TestFWSStateWidget::menuOrder()
{
    QStringList texts;
    for (const QAction *a : tab->menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, QStringList({"Scan", "-", "Buzz", "Configure", "View Client Details", "Client Properties",
                                 "Reset Client", "Remove Client", "-", "Edit Address Pool", "Close Project",
                                 "Configure Firmware Server"}));
    QCOMPARE(tab->menu->title(), QStringLiteral("Firmware &Server"));
    for (const QAction *a : tab->menu->actions())
        QVERIFY(a->isSeparator() || !a->icon().isNull());
}

// Columns: the widths saved in settings before the tab is built, empty for none, and the four
// widths the view must then show. The built-in widths are 180, 220, 100 and 100. Saved widths are
// used only when their count matches the four columns, and column 3 is shown at 100 even when 80
// was saved.
void TestFWSStateWidget::headerWidths_data()
{
    QTest::addColumn<QList<int>>("saved");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("built in") << QList<int>() << QList<int>{180, 220, 100, 100};
    QTest::newRow("saved, column 3 at 100") << QList<int>{50, 60, 70, 80} << QList<int>{50, 60, 70, 100};
    QTest::newRow("saved with another count") << QList<int>{50, 60, 70} << QList<int>{180, 220, 100, 100};
}

void TestFWSStateWidget::headerWidths()
{
    QFETCH(QList<int>, saved);
    QFETCH(QList<int>, widths);
    // Replaces the tab from init so that the constructor reads the settings written here. The
    // pointer is nulled so cleanup never deletes it twice.
    delete tab;
    tab = nullptr;
    QSettings().remove(QStringLiteral("StateWidget/Headers"));
    if (!saved.isEmpty()) {
        // Writes the saved widths in the format Tools::saveHeaderSizes produces, using a throwaway
        // header over a model with that many columns.
        QHeaderView header(Qt::Horizontal);
        QStandardItemModel columns(1, saved.size());
        header.setModel(&columns);
        for (int i = 0; i < saved.size(); ++i)
            header.resizeSection(i, saved[i]);
        QSettings().setValue(QStringLiteral("StateWidget/Headers"), Tools::saveHeaderSizes(&header));
    }
    tab = new FWSStateWidget(server);
    QList<int> got;
    for (int i = 0; i < 4; ++i)
        got << view()->header()->sectionSize(i);
    QCOMPARE(got, widths);

    // The destructor keeps what the user made of them.
    view()->header()->resizeSection(1, 123);
    // Rebuilding the tab checks that the width changed by hand was written on deletion and read
    // back.
    delete tab;
    tab = new FWSStateWidget(server);
    QCOMPARE(view()->header()->sectionSize(1), 123);
}

void TestFWSStateWidget::doubleClickOnPools()
{
    // "Other" has no address pool to edit.
    const auto none = TestModal::answer<QDialog>([](QDialog *d) { d->reject(); }, nullptr, 300);
    emit view()->doubleClicked(model->modelIndex(other));
    QTest::qWait(400);
    QVERIFY(!none->answered());

    // Appends one MAC to the line in the pool dialog and accepts, as a user editing the pool
    // would.
    const auto edit = TestModal::answer<FWSPoolConfigDialog>([](FWSPoolConfigDialog *d) {
        auto *line = d->findChild<QLineEdit *>(QStringLiteral("m_le_mac"));
        line->setText(line->text() + QStringLiteral(", 00:A0:B1:00:00:09"));
        d->accept();
    });
    emit view()->doubleClicked(model->modelIndex(pool));
    QVERIFY(edit->answered());
    // The pool now holds the old device and the new MAC, in that order.
    QCOMPARE(pool->macs(), (QList<Mac>{Mac(0x00A0B1000001ull), Mac(0x00A0B1000009ull)}));
    QVERIFY(model->client(model->modelIndex(0, 0)) == inPool); // kept with its settings
    // The pool stays unfolded, as the user left it.
    QVERIFY(pool->isExpanded());
    QVERIFY(view()->isExpanded(model->modelIndex(pool)));
}

void TestFWSStateWidget::enteredDevicesKeepPoolUnfolded_data()
{
    QTest::addColumn<bool>("emptyBefore");
    QTest::addColumn<bool>("unfolded");
    QTest::newRow("empty pool") << true << true;
    QTest::newRow("pool with a device") << false << true;
    QTest::newRow("folded pool with a device") << false << false;
}

// Devices entered in the address pool dialog: the pool shows unfolded or
// folded as the user left it.
void TestFWSStateWidget::enteredDevicesKeepPoolUnfolded()
{
    // emptyBefore first removes the pool's only device, so the pool is empty when the dialog adds
    // two.
    QFETCH(bool, emptyBefore);
    QFETCH(bool, unfolded);
    if (emptyBefore)
        QVERIFY(model->removeItem(inPool));
    const QModelIndex poolRow = model->modelIndex(pool);
    // Folding or unfolding through the view also sets the pool's own flag, which is checked next.
    view()->setExpanded(poolRow, unfolded);
    QCOMPARE(pool->isExpanded(), unfolded);

    const auto edit = TestModal::answer<FWSPoolConfigDialog>([](FWSPoolConfigDialog *d) {
        auto *line = d->findChild<QLineEdit *>(QStringLiteral("m_le_mac"));
        line->setText(QStringLiteral("00:A0:B1:00:00:07, 00:A0:B1:00:00:08"));
        d->accept();
    });
    select(poolRow);
    // The edit action works on the selected pool row, hence the selection first.
    action("m_act_edit_pool")->trigger();
    QVERIFY(edit->answered());
    QCOMPARE(pool->clientCount(), 2);
    QCOMPARE(pool->isExpanded(), unfolded);
    QCOMPARE(view()->isExpanded(model->modelIndex(pool)), unfolded);
}

void TestFWSStateWidget::deleteKey()
{
    // A QPointer turns null once its object is deleted, which is how the removal of the device is
    // seen.
    QPointer<FWSClientItem> gone(inOther);
    select(model->modelIndex(pool));
    QTest::keyClick(view(), Qt::Key_Delete);
    QCOMPARE(pool->clientCount(), 1); // a pool row is not removed

    select(model->modelIndex(inOther));
    QTest::keyClick(view(), Qt::Key_Delete);
    QVERIFY(gone.isNull());
    QCOMPARE(other->clientCount(), 0);
}

// Columns: whether the device moves into Other rather than into the project pool, whether it
// already has an address, and whether the properties dialog must ask for one. Only a device
// dropped into the project pool without an address is asked about.
void TestFWSStateWidget::drop_data()
{
    QTest::addColumn<bool>("intoOther");
    QTest::addColumn<bool>("withAddress");
    QTest::addColumn<bool>("asks");
    QTest::newRow("into project pool, no address") << false << false << true;
    QTest::newRow("into project pool, with address") << false << true << false;
    QTest::newRow("into Other") << true << false << false;
}

void TestFWSStateWidget::drop()
{
    QFETCH(bool, intoOther);
    QFETCH(bool, withAddress);
    QFETCH(bool, asks);

    // Moves the device that is not already in the target pool.
    FWSClientItem *moving = intoOther ? inPool : inOther;
    const Mac mac = moving->info.mac;
    if (withAddress)
        moving->properties.address = FWSAddressEntry(ip("192.0.2.5"), ip("255.255.255.0"));
    FWSPoolItem *target = intoOther ? other : pool;
    // Folding the target first lets the test see the drop unfold it.
    view()->collapse(model->modelIndex(target));

    QString shownMac;
    // The answer records the MAC text shown, enters an address and accepts. The wait given to the
    // helper is long when a dialog is expected and short otherwise.
    const auto dialog = TestModal::answer<FWSClientPropertiesDialog>(
        [&](FWSClientPropertiesDialog *d) {
            shownMac = d->findChild<QLabel *>(QStringLiteral("m_lbl_description2"))->text();
            d->findChild<QLineEdit *>(QStringLiteral("m_le_ip"))->setText(QStringLiteral("192.0.2.44"));
            d->accept();
        },
        nullptr, asks ? 20000 : 300);
    QScopedPointer<QMimeData> data(model->mimeData({model->modelIndex(moving)}));
    // Row -1 under the target's index drops the device onto the pool row itself.
    QVERIFY(model->dropMimeData(data.data(), Qt::MoveAction, -1, 0, model->modelIndex(target)));
    if (!asks)
        QTest::qWait(400);

    // The dropped device is found again by its MAC in the target pool; it must then be selected,
    // with its pool unfolded.
    FWSClientItem *dropped = target->findFirstClient(mac);
    QVERIFY(dropped);
    QCOMPARE(view()->selectedItem(), model->modelIndex(dropped));
    QVERIFY(view()->isExpanded(model->modelIndex(target)));
    QCOMPARE(dialog->answered(), asks);
    if (asks) {
        QVERIFY(shownMac.contains(mac.toString(':')));
        QCOMPARE(dropped->properties.address.ip(), ip("192.0.2.44"));
        // Now that it is in the project pool, the device's properties action is enabled.
        QVERIFY(action("m_act_properties")->isEnabled());
    }
}

void TestFWSStateWidget::expandedFlags()
{
    // The tab opens with every pool unfolded, and a layout change (a scan
    // finding a new device) keeps them so.
    const QModelIndex poolRow = model->modelIndex(pool);
    emit model->layoutChanged();
    QVERIFY(view()->isExpanded(poolRow));
    QVERIFY(view()->isExpanded(model->modelIndex(other)));

    // Folding and unfolding in the view writes the pool's expanded flag.
    view()->collapse(poolRow);
    QVERIFY(!pool->isExpanded());
    view()->expand(poolRow);
    QVERIFY(pool->isExpanded());

    // After a layout change the view follows the pools' flags.
    other->setExpanded(false);
    pool->setExpanded(true);
    view()->expand(model->modelIndex(other));
    other->setExpanded(false);
    emit model->layoutChanged();
    QVERIFY(!view()->isExpanded(model->modelIndex(other)));
    QVERIFY(view()->isExpanded(poolRow));
}

void TestFWSStateWidget::closeRequest()
{
    QSignalSpy requests(tab, &FWSStateWidget::closeRequest);
    select(model->modelIndex(inPool));
    action("m_act_close_project")->trigger(); // on a device row the pool's project is meant
    select(model->modelIndex(pool));
    action("m_act_close_project")->trigger();
    QCOMPARE(requests.count(), 2);
    // The request made from the pool row carries the pool.
    QCOMPARE(requests.at(1).at(0).value<FWSPoolItem *>(), pool);

    // A close event never closes the tab.
    QVERIFY(!tab->close());
    QVERIFY(tab->isVisible());
}

// Builds a second project in its own folder, with tag map files in three places, and checks which
// names mergeProjectTagMaps passes to the registry dialog.
void TestFWSStateWidget::tagMapsOfTheProject()
{
    const QString projectDir = dir->filePath(QStringLiteral("p"));
    QVERIFY(QDir().mkpath(projectDir + QStringLiteral("/tagmaps")));
    QVERIFY(QDir().mkpath(projectDir + QStringLiteral("/maps")));
    FakeProject mapped(projectDir + QStringLiteral("/lamp.kzp"), QStringLiteral("lamp"));
    FWSPoolItem *mappedPool = model->loadPool(&mapped);
    mapped.setPool(mappedPool);
    // One key in both: the file beside the project comes first.
    TestFiles::writeAll(projectDir + QStringLiteral("/lamp.csv"),
                     "\"0x01C40101\",\"From file\",\"\",\"\",\"\"\n");
    // The tagmaps folder is read as well: its second key, absent from the file beside the project,
    // is found.
    TestFiles::writeAll(projectDir + QStringLiteral("/tagmaps/a.csv"),
                     "\"0x01C40101\",\"From folder\",\"\",\"\",\"\"\n\"0x01C40102\",\"Folder only\",\"\",\"\",\"\"\n");
    // maps/own.csv is not read by default, only through the project setting below.
    TestFiles::writeAll(projectDir + QStringLiteral("/maps/own.csv"),
                     "\"0x01C40103\",\"Own map\",\"\",\"\",\"\"\n");

    // Returns the name mapped to a key, or a null string when the dialog's map has none.
    const auto nameOf = [](const FWSClientRegistryDialog &d, unsigned key) {
        const TagMapItem *item = d.tagMap()->lookup(key);
        return item ? item->name : QString();
    };
    {
        FWSClientRegistryDialog d;
        FWSStateWidget::mergeProjectTagMaps(&d, mappedPool);
        QCOMPARE(nameOf(d, 0x01C40101), QStringLiteral("From file"));
        QCOMPARE(nameOf(d, 0x01C40102), QStringLiteral("Folder only"));
        QCOMPARE(nameOf(d, 0x01C40103), QString());
    }
    {
        // A relative setting is read from the project folder, wherever
        // kzmgr was started.
        mapped.s.tagMap = QStringLiteral("maps/own.csv");
        FWSClientRegistryDialog d;
        FWSStateWidget::mergeProjectTagMaps(&d, mappedPool);
        QCOMPARE(nameOf(d, 0x01C40103), QStringLiteral("Own map"));
        QCOMPARE(nameOf(d, 0x01C40101), QString()); // the setting replaces both
        QVERIFY(d.tagMap()->errors.isEmpty());
    }
    {
        // The pool Other gets none of the project's names.
        FWSClientRegistryDialog d;
        FWSStateWidget::mergeProjectTagMaps(&d, other);
        QCOMPARE(nameOf(d, 0x01C40101), QString());
    }
}

// A tag map setting that names a missing file makes mergeProjectTagMaps report it in a message box
// titled Device Configuration. The path in the message is resolved against the project folder.
void TestFWSStateWidget::tagMapSettingUnreadable()
{
    project->s.tagMap = QStringLiteral("missing.csv");
    QString text, title;
    // Answers the box with OK and records its text and title.
    const auto box = TestModal::press(QMessageBox::Ok, &text, &title);
    FWSClientRegistryDialog d;
    FWSStateWidget::mergeProjectTagMaps(&d, pool);
    QVERIFY(box->answered());
    QCOMPARE(title, QStringLiteral("Device Configuration"));
    QVERIFY2(text.startsWith(QLatin1String("<P>")) && text.contains(dir->filePath(QStringLiteral("missing.csv"))),
             qPrintable(text));
}

// Emits the server's download signals as the server would and checks how the tab reacts.
void TestFWSStateWidget::downloadOutcome()
{
    // A failed download: the server's text in a warning, no dialog.
    QString text;
    const auto warning = TestModal::press(QMessageBox::Ok, &text);
    // The failure concerns the project pool's device, and the text passed is shown verbatim.
    emit server->clientRegistryLoadError(inPool, QStringLiteral("Config data transfer aborted for X"));
    QTRY_VERIFY_WITH_TIMEOUT(warning->answered(), 20000);
    QCOMPARE(text, QStringLiteral("Config data transfer aborted for X"));

    // A completed one opens the configuration dialog, from the event loop.
    QString description;
    const auto config = TestModal::answer<FWSClientRegistryDialog>([&](FWSClientRegistryDialog *d) {
        description = d->findChild<QLabel *>(QStringLiteral("m_lbl_description2"))->text();
        d->reject();
    });
    emit server->clientRegistryLoadComplete(inPool);
    // The dialog is not opened inside the emit, so right after it nothing has been answered yet.
    QVERIFY(!config->answered());
    QTRY_VERIFY_WITH_TIMEOUT(config->answered(), 20000);
    // The dialog's description shows the second line of the device's formatted information.
    QCOMPARE(description, inPool->info.formatted().at(1));
    // After the dialog is rejected, no registry dialog remains as a child of the tab.
    QTRY_VERIFY(!tab->findChild<FWSClientRegistryDialog *>());

    // A device that went before the signal came opens nothing.
    const auto none = TestModal::answer<QDialog>([](QDialog *d) { d->reject(); }, nullptr, 300);
    FWSClientItem *gone = inOther;
    // The device is removed before the signal, so the tab must not open a dialog for it.
    model->removeItem(gone);
    emit server->clientRegistryLoadComplete(gone);
    QTest::qWait(400);
    QVERIFY(!none->answered());
}

QTEST_MAIN(TestFWSStateWidget)
#include "tst_fws_state_widget.moc"
