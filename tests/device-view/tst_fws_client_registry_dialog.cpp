// The "Device Configuration" dialog on a device of a real firmware server
// that is never started; the server's upload signals are emitted as the
// server emits them, queued.
#include "../firmware-server/pool_fixture.h"
#include "config_file.h"
#include "dialog_answers.h"
#include "fws_client_registry_dialog.h"
#include "fws_server.h"
#include "registry_fixture.h"
#include "registry_model.h"
#include "registry_new_item_dialog.h"
#include "test_files.h"
#include "test_tmp.h"
#include "tree-view.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QtTest>

// FWSClientItem pointers travel in the server's signals; the type is also registered in
// initTestCase so queued delivery can copy them.
Q_DECLARE_METATYPE(FWSClientItem *)

using namespace RegistryTest;

// init builds a fresh server, project, pool, device and dialog for every test and cleanup deletes
// them, so no edit or signal carries over.
class TestFWSClientRegistryDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newAndDeleteEnabling_data();
    void newAndDeleteEnabling();
    void deleteSelectsWhatRemains();
    void newWhileAddItemIsOpen();
    void cancel_data();
    void cancel();
    void save_data();
    void save();
    void closesWhenTheDeviceGoes();
    void dumpTitle();
    void exportAndImport();
    void importWarnings_data();
    void importWarnings();
    void exportWarning();
    void settingsKept();

private:
    // Widgets are found by object name; a renamed widget makes these return null.
    RowTreeView *view() const { return dialog->findChild<RowTreeView *>(QStringLiteral("m_view")); }
    QPushButton *button(const char *name) const { return dialog->findChild<QPushButton *>(QLatin1String(name)); }
    // Walks row numbers down from the model's invisible root in column 0; the first number is the
    // root's row, the next a section under it, and so on.
    QModelIndex row(std::initializer_list<int> path) const;
    // Emits a server signal the way the server does: from the event loop.
    template <typename Emit>
    void later(Emit emitter) { QTimer::singleShot(0, server, emitter); }

    QTemporaryDir *dir = nullptr;
    FWSServer *server = nullptr;
    FakeProject *project = nullptr;
    FWSPoolItem *pool = nullptr;
    FWSClientItem *device = nullptr;
    FWSClientRegistryDialog *dialog = nullptr;
};

void TestFWSClientRegistryDialog::initTestCase()
{
    // Registering at run time lets queued connections carry FWSClientItem * arguments.
    qRegisterMetaType<FWSClientItem *>();
}

void TestFWSClientRegistryDialog::init()
{
    // Saved geometry, header sizes and file names from an earlier test would otherwise change what
    // this dialog shows.
    QSettings().clear();
    dir = new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("config")));
    server = new FWSServer;
    project = new FakeProject(dir->filePath(QStringLiteral("blinker.kzp")), QStringLiteral("blinker"));
    pool = server->model()->loadPool(project);
    project->setPool(pool);
    // This MAC appears as 00:A0:B1:C2:D3:E4 in the dump window's title.
    device = addDevice(pool, 0x00A0B1C2D3E4ull);
    Image image;
    image.fillEveryType();
    // Creates an empty section with key 0xFFC40E00; the tests use row {0, 5} as the empty section,
    // and the handle itself is not needed.
    registry_handle *empty = image.section(image.root, 0xFFC40E00);
    Q_UNUSED(empty);
    reg_clean(image.root);
    // The device receives a copy of the image buffer; its used length is set separately from the
    // root's used size.
    device->registry = image.image;
    device->registry.setUsedLength(reg_used_size(image.root));
    dialog = new FWSClientRegistryDialog;
    dialog->setup(device);
    dialog->show();
    // The view must be shown and exposed before clicks and selection changes take effect as a
    // user's would.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void TestFWSClientRegistryDialog::cleanup()
{
    // The dialog, set up on the device, goes before the project and the server that hold the pool.
    delete dialog;
    delete project;
    delete server;
    delete dir;
}

QModelIndex TestFWSClientRegistryDialog::row(std::initializer_list<int> path) const
{
    QModelIndex index;
    for (int r : path)
        index = dialog->registryModel()->index(r, 0, index);
    return index;
}

void TestFWSClientRegistryDialog::newAndDeleteEnabling_data()
{
    QTest::addColumn<QList<int>>("path"); // empty: nothing selected
    QTest::addColumn<bool>("newOn");
    QTest::addColumn<bool>("deleteOn");
    QTest::newRow("nothing") << QList<int>() << false << false;
    // Sections that hold entries accept New but not Delete; only values and empty sections can be
    // deleted.
    QTest::newRow("root with entries") << QList<int>{0} << true << false;
    QTest::newRow("section with entries") << QList<int>{0, 0} << true << false;
    QTest::newRow("value") << QList<int>{0, 0, 0} << false << true;
    QTest::newRow("empty section") << QList<int>{0, 5} << true << true;
}

void TestFWSClientRegistryDialog::newAndDeleteEnabling()
{
    QFETCH(QList<int>, path);
    QFETCH(bool, newOn);
    QFETCH(bool, deleteOn);
    QModelIndex index;
    for (int r : path)
        index = dialog->registryModel()->index(r, 0, index);
    if (!path.isEmpty())
        QVERIFY(index.isValid());
    // An invalid index leaves no current row; clearSelection also drops whatever selection
    // remains.
    view()->setCurrentIndex(index);
    if (path.isEmpty())
        view()->selectionModel()->clearSelection();
    QCOMPARE(button("m_pb_new")->isEnabled(), newOn);
    QCOMPARE(button("m_pb_delete")->isEnabled(), deleteOn);
    const QList<QAction *> actions = view()->actions();
    // The view's context actions are, in order, New, Delete and Dump.
    QCOMPARE(actions.size(), 3);
    QCOMPARE(actions.at(0)->isEnabled(), newOn);
    QCOMPARE(actions.at(1)->isEnabled(), deleteOn);
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Dump"));
}

void TestFWSClientRegistryDialog::deleteSelectsWhatRemains()
{
    RegistryModel *model = dialog->registryModel();
    // The serial section holds one section with one entry.
    const QModelIndex serial = row({0, 2});
    const QModelIndex inner = model->index(0, 0, serial);
    QCOMPARE(model->rowCount(inner), 1);
    view()->setCurrentIndex(model->index(0, 0, inner));
    button("m_pb_delete")->click();
    QCOMPARE(model->rowCount(inner), 0);
    // Deleting a section's only entry moves the selection to that section.
    QCOMPARE(view()->selectedItem(), inner); // the section, now empty
    QVERIFY(button("m_pb_delete")->isEnabled());
    button("m_pb_delete")->click();
    QCOMPARE(view()->selectedItem(), serial); // up once more
    QVERIFY(model->isDirty());

    // In a section with several rows, the row that moves up is selected.
    const QModelIndex general = row({0, 0});
    const int rows = model->rowCount(general);
    view()->setCurrentIndex(model->index(1, 0, general));
    // The name of the row below the deleted one, which takes its place.
    const QString next = model->index(2, 0, general).data().toString();
    button("m_pb_delete")->click();
    QCOMPARE(model->rowCount(general), rows - 1);
    QCOMPARE(view()->selectedItem().data().toString(), next);
    // Past the last row: the new last one.
    view()->setCurrentIndex(model->index(rows - 2, 0, general));
    button("m_pb_delete")->click();
    // With no row after it, the selection falls to the new last row, rows - 3.
    QCOMPARE(view()->selectedItem(), model->index(rows - 3, 0, general));
}

void TestFWSClientRegistryDialog::newWhileAddItemIsOpen()
{
    view()->setCurrentIndex(row({0, 5}));
    // New opens the add dialog as a child of this dialog and returns while it is still open.
    button("m_pb_new")->click();
    auto *add = dialog->findChild<RegistryNewItemDialog *>();
    QVERIFY(add && add->isVisible());
    // New stays off as long as an add dialog is open.
    QVERIFY(!button("m_pb_new")->isEnabled());
    view()->setCurrentIndex(row({0, 0})); // another section: New stays off
    QVERIFY(!button("m_pb_new")->isEnabled());
    view()->setCurrentIndex(row({0, 0, 0})); // a value
    add->reject();
    QVERIFY(button("m_pb_new")->isEnabled()); // until the selection changes

    // Accepted with a key: the entry lands in the selected section.
    view()->setCurrentIndex(row({0, 5}));
    button("m_pb_new")->click();
    auto *combo = add->findChild<QComboBox *>();
    combo->setEditText(QStringLiteral("0x01C40E01"));
    add->accept();
    // The previously empty section now holds the new entry.
    QCOMPARE(dialog->registryModel()->rowCount(row({0, 5})), 1);
    QCOMPARE(view()->selectedItem().parent(), row({0, 5}));
}

void TestFWSClientRegistryDialog::cancel_data()
{
    QTest::addColumn<bool>("changed");
    // With 0 no message box is expected; the press then waits only 300 ms.
    QTest::addColumn<int>("answer"); // the question's button, or 0 when none is expected
    QTest::addColumn<bool>("closes");
    QTest::newRow("unchanged") << false << 0 << true;
    QTest::newRow("changed, Cancel") << true << int(QMessageBox::Cancel) << false;
    QTest::newRow("changed, Discard") << true << int(QMessageBox::Discard) << true;
}

void TestFWSClientRegistryDialog::cancel()
{
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    if (changed) {
        view()->setCurrentIndex(row({0, 5}));
        button("m_pb_delete")->click();
    }
    QString text;
    const auto question = TestModal::press(QMessageBox::StandardButton(answer), &text, nullptr,
                                           answer ? TestModal::AnswerTimeoutMs : 300);
    // reject asks about unsaved changes before it closes.
    dialog->reject();
    QCOMPARE(question->answered(), answer != 0);
    if (answer)
        QCOMPARE(text, QStringLiteral("There are unsaved changes. What do you want to do?"));
    QCOMPARE(dialog->isVisible(), !closes);
    if (closes)
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
}

void TestFWSClientRegistryDialog::save_data()
{
    QTest::addColumn<QString>("outcome");
    QTest::newRow("completed") << "complete";
    QTest::newRow("error keeps the edits") << "error";
    QTest::newRow("cancelled") << "cancel";
}

void TestFWSClientRegistryDialog::save()
{
    QFETCH(QString, outcome);
    // An edit, so that the outcome shows whether it survives.
    view()->setCurrentIndex(row({0, 5}));
    button("m_pb_delete")->click();

    // A second device whose progress and completion signals must not reach this dialog.
    FWSClientItem *stranger = addDevice(pool, 0x00A0B1C2D3E5ull);
    // -2 marks that the poll never ran.
    int seenProgress = -2;
    QString warning;
    const auto progress = TestModal::answer<QProgressDialog>([&](QProgressDialog *p) {
        QCOMPARE(p->labelText(), QStringLiteral("Saving configuration"));
        // Each signal is queued, so it arrives after the progress dialog's own event loop is
        // running.
        later([=]() { emit server->clientRegistryProgress(device, 42); });
        later([=]() { emit server->clientRegistryProgress(stranger, 7); });
        later([=]() { emit server->clientRegistrySaveComplete(stranger); }); // another MAC: ignored
        // Once the percentage arrived (bounded wait), the outcome.
        auto *poll = new QTimer(p);
        auto *clock = new QElapsedTimer;
        clock->start();
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, p, [&, p, poll, clock]() {
            if (p->value() != 42 && clock->elapsed() < 10000)
                return;
            poll->stop();
            delete clock;
            seenProgress = p->value();
            if (outcome == QLatin1String("complete"))
                emit server->clientRegistrySaveComplete(device);
            else if (outcome == QLatin1String("error"))
                emit server->clientRegistrySaveError(device, QStringLiteral("Denied by X"));
            else
                p->cancel();
        });
        poll->start();
    });
    // A message box is expected only on error; otherwise the 500 ms wait must end with nothing
    // pressed.
    const auto box = TestModal::press(QMessageBox::Ok, &warning, nullptr,
                                      outcome == QLatin1String("error") ? TestModal::AnswerTimeoutMs : 500);
    TestModal::pressLater(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(progress->answered(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->findChild<QProgressDialog *>(), 20000);
    if (outcome == QLatin1String("error"))
        QTRY_VERIFY_WITH_TIMEOUT(box->answered(), 20000);
    else
        QTest::qWait(600);
    // Had the stranger's 7 been shown, the poll would have timed out holding 7.
    QCOMPARE(seenProgress, 42);

    if (outcome == QLatin1String("complete")) {
        // Completion accepts and closes the dialog without any message.
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QVERIFY(!box->answered());
    } else {
        // Error and cancel both keep the dialog open with its edits unsaved; only error shows a
        // message.
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->registryModel()->isDirty());
        QCOMPARE(warning, outcome == QLatin1String("error") ? QStringLiteral("Denied by X") : QString());
    }
}

void TestFWSClientRegistryDialog::closesWhenTheDeviceGoes()
{
    view()->setCurrentIndex(row({0, 5}));
    button("m_pb_delete")->click(); // unsaved changes ask no question then
    // Removing the device from the server's model is enough to close the dialog.
    server->model()->removeItem(device);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
}

void TestFWSClientRegistryDialog::dumpTitle()
{
    // Each trigger opens its own dump window; the second does not reuse the first.
    view()->actions().at(2)->trigger();
    view()->actions().at(2)->trigger();
    QList<QPlainTextEdit *> dumps = dialog->findChildren<QPlainTextEdit *>();
    QCOMPARE(dumps.size(), 2);
    QCOMPARE(dumps.at(0)->windowTitle(), QStringLiteral("Configuration dump for 00:A0:B1:C2:D3:E4"));
    QVERIFY(dumps.at(0)->isWindow() && dumps.at(0)->isVisible());
    QVERIFY(dumps.at(0)->toPlainText().startsWith(QLatin1String("Registry ")));
}

void TestFWSClientRegistryDialog::exportAndImport()
{
    const QString path = dir->filePath(QStringLiteral("device.kzc"));
    const QByteArray before = QByteArray(reinterpret_cast<const char *>(device->registry.buffer()),
                                         int(device->registry.usedLength()));
    TestModal::FileDialogSeen seen;
    auto chooser = TestModal::chooseFile(path, &seen);
    button("m_pb_export")->click();
    QVERIFY(chooser->answered());
    QCOMPARE(seen.title, QStringLiteral("Export Configuration"));
    const QByteArray file = TestFiles::readAll(path);
    QCOMPARE(file.size(), before.size() + 36);
    // The registry bytes sit at offset 24, after the three 8-byte headers.
    QCOMPARE(file.mid(24, before.size()), before);
    // Exporting neither saves nor changes the edit state.
    QVERIFY(!dialog->registryModel()->isDirty());
    QCOMPARE(QSettings().value(QStringLiteral("ClientRegistryDialog/ExportFileName")).toString(), path);

    // Something else in the image, then the file back.
    view()->setCurrentIndex(row({0, 5}));
    button("m_pb_delete")->click();
    chooser = TestModal::chooseFile(path, &seen);
    // The import replaces the whole image, the deletion included.
    button("m_pb_import")->click();
    QVERIFY(chooser->answered());
    QCOMPARE(seen.title, QStringLiteral("Import Configuration"));
    QVERIFY(dialog->registryModel()->isDirty());
    const FWSClientRegistry now = dialog->clientRegistry();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(now.buffer()), int(now.usedLength())), before);
    // The section deleted before the import is back.
    QVERIFY(row({0, 5}).isValid());
    QCOMPARE(QSettings().value(QStringLiteral("ClientRegistryDialog/ImportFileName")).toString(), path);
}

void TestFWSClientRegistryDialog::importWarnings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QByteArray good;
    {
        Image image;
        good = ConfigFile::encode(image.root);
    }
    QByteArray crc = good;
    // Byte 26 lies inside the empty root at offsets 24 to 31, which the CRC covers.
    crc[26] = char(crc[26] ^ 1);
    // 4133 bytes, one above the largest file of 4132.
    QTest::newRow("too big") << QByteArray(4133, 'x') << "File too big.";
    QTest::newRow("bad CRC") << crc << "This is not a configuration file.";
    QTest::newRow("appended byte") << good + 'x' << "This is not a configuration file.";
}

void TestFWSClientRegistryDialog::importWarnings()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    const QString path = dir->filePath(QStringLiteral("in.kzc"));
    TestFiles::writeAll(path, content);
    const FWSClientRegistry before = dialog->clientRegistry();

    QString text, title;
    auto chooser = TestModal::chooseFile(path);
    const auto box = TestModal::press(QMessageBox::Ok, &text, &title);
    button("m_pb_import")->click();
    QVERIFY(chooser->answered());
    QVERIFY(box->answered());
    QCOMPARE(title, QStringLiteral("Import Configuration"));
    QCOMPARE(text, message);
    // A refused import leaves the image equal to before and not marked changed.
    QVERIFY(dialog->clientRegistry() == before);
    QVERIFY(!dialog->registryModel()->isDirty());
}

void TestFWSClientRegistryDialog::exportWarning()
{
    QString text, title;
    // The folder does not exist, so the write fails and a warning must follow.
    auto chooser = TestModal::chooseFile(dir->filePath(QStringLiteral("no/such/folder/out.kzc")));
    const auto box = TestModal::press(QMessageBox::Ok, &text, &title);
    button("m_pb_export")->click();
    QVERIFY(chooser->answered());
    QVERIFY(box->answered());
    QCOMPARE(title, QStringLiteral("Export Configuration"));
    QVERIFY(!text.isEmpty());
}

void TestFWSClientRegistryDialog::settingsKept()
{
    view()->header()->resizeSection(0, 111);
    dialog->resize(700, 450);
    // Deleting the dialog stores the column width and size; a new dialog restores them in its
    // constructor, before any setup.
    delete dialog;
    dialog = new FWSClientRegistryDialog;
    QCOMPARE(dialog->findChild<RowTreeView *>(QStringLiteral("m_view"))->header()->sectionSize(0), 111);
    QCOMPARE(dialog->size(), QSize(700, 450));
    QVERIFY(QSettings().contains(QStringLiteral("ClientRegistryDialog/Geometry")));
    QVERIFY(QSettings().contains(QStringLiteral("ClientRegistryDialog/Headers")));
}

QTEST_MAIN(TestFWSClientRegistryDialog)
#include "tst_fws_client_registry_dialog.moc"
