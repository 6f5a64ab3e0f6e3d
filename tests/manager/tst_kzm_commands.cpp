// kzmgr's main window, offscreen: the commands that lead to the project
// dialogs and tools, with every modal window answered from a timer as a
// user answers it, and kzmake and kzlinguist as recording stand-ins.
#include "dialog_fixture.h"
#include "keygen_dialog.h"
#include "kz_edit_project_dialog.h"
#include "kz_new_project_dialog.h"
#include "kz_project_created_dialog.h"
#include "kz_view_doc_dialog.h"
#include "main_window_fixture.h"
#include "mru_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>

using namespace WindowTest;

// init() resets the settings before each test, so the recent and open-project lists start empty.
class TestKzmCommands : public QObject
{
    Q_OBJECT

private slots:
    void init() { resetSettings(); }
    void newProject();
    void newProjectFails();
    void newProjectCancelled();
    void recentProjectsDialog();
    void properties();
    void clearObsolete();
    void runLinguist();
    void keyGenerator();
    void withoutProject();
    void viewDoc();
    void installSdk();
};

// New project: the default folder points into a temporary root, the form is filled with the name
// "Door" and one target, and the project file path is read back from the dialog.
void TestKzmCommands::newProject()
{
    Projects projects;
    QSettings().setValue(QStringLiteral("Preferences/DefaultProjectDirectory"), projects.root());
    Window w;

    ProjectSpec asked;
    const auto form = TestModal::answer<KzNewProjectDialog>([&](KzNewProjectDialog *dialog) {
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("m_le_name")), QStringLiteral("Door"));
        auto *targets = dialog->findChild<QLineEdit *>(QStringLiteral("m_le_targets"));
        targets->clear();
        QTest::keyClicks(targets, QStringLiteral("Z7r3"));
        QTest::mouseClick(DialogTest::standardButton(dialog, QDialogButtonBox::Ok), Qt::LeftButton);
        // Read after Ok, so the spec holds the project file path the dialog built.
        asked = dialog->spec();
        // If Ok was refused the dialog is still open; rejecting it ends the modal loop, so the
        // test fails instead of hanging.
        if (dialog->isVisible())
            dialog->reject();
    });
    // The Project Created dialog closed by its window's close button.
    bool createdWithParent = false;
    const auto created = TestModal::answer<KzProjectCreatedDialog>([&](KzProjectCreatedDialog *dialog) {
        createdWithParent = dialog->parentWidget() == &w.window;
        dialog->close();
    });
    w.action(QStringLiteral("New project..."))->trigger();
    QVERIFY(form->answered());
    QVERIFY(created->answered());
    QVERIFY(createdWithParent);

    QCOMPARE(w.projectTabs().size(), 1);
    KzProject *project = w.projectTabs().first()->project();
    QCOMPARE(project->spec().name, QStringLiteral("Door"));
    QCOMPARE(project->projectFileName(), asked.projectFile);
    QVERIFY(QFileInfo(asked.projectFile).isFile());
    // The new project is added to both the recent list and the open-project list.
    QCOMPARE(setting("MainWindow/MRU"), QStringList{asked.projectFile});
    QCOMPARE(setting("MainWindow/OpenProjects"), QStringList{asked.projectFile});
}

// A folder named like the new project already exists with a file in it; the box offers only Close,
// no tab opens and the existing file is left as it was.
void TestKzmCommands::newProjectFails()
{
    Projects projects;
    const QString taken = projects.write(QStringLiteral("Door/keep.txt"), "mine\n");
    ProjectSpec spec;
    spec.clear();
    spec.projectFile = projects.root() + QStringLiteral("/Door/Door.kzp");
    spec.name = QStringLiteral("Door");
    TargetSpec target;
    target.model = QStringLiteral("Z7r3");
    spec.targets.append(target);

    Window w;
    QString text, title;
    QList<QMessageBox::StandardButton> buttons;
    const auto box = TestModal::answer<QMessageBox>([&](QMessageBox *b) {
        text = b->text();
        title = b->windowTitle();
        for (QAbstractButton *button : b->buttons())
            buttons << b->standardButton(button);
        b->button(QMessageBox::Close)->click();
    });
    // Calls the window's newProject with the spec directly, skipping the form.
    QVERIFY(w.invoke("newProject", Q_ARG(ProjectSpec, spec)));
    QVERIFY(box->answered());
    QCOMPARE(title, QStringLiteral("VantrelManager"));
    QCOMPARE(text, QStringLiteral("The directory or file %1 already exists.").arg(projects.root() + QStringLiteral("/Door")));
    QCOMPARE(buttons, QList<QMessageBox::StandardButton>{QMessageBox::Close});
    QCOMPARE(w.projectTabs().size(), 0);
    QCOMPARE(TestFiles::readAll(taken), QByteArray("mine\n"));
}

// A rejected form opens nothing and leaves the recent list empty.
void TestKzmCommands::newProjectCancelled()
{
    Window w;
    const auto form = TestModal::answer<KzNewProjectDialog>([](KzNewProjectDialog *dialog) { dialog->reject(); });
    w.action(QStringLiteral("New project..."))->trigger();
    QVERIFY(form->answered());
    QCOMPARE(w.projectTabs().size(), 0);
    QCOMPARE(setting("MainWindow/MRU"), QStringList());
}

// "Edit..." shows one modeless recent-projects dialog; triggering it again while open reuses that
// dialog.
void TestKzmCommands::recentProjectsDialog()
{
    Projects projects;
    const QString one = projects.add(QStringLiteral("One"));
    const QString two = projects.add(QStringLiteral("Two"));
    Window w;
    w.open(one);
    w.open(two);

    // "Edit..." twice: one dialog, shown without blocking.
    QAction *edit = w.action(QStringLiteral("Edit..."));
    edit->trigger();
    edit->trigger();
    QList<MRUDialog *> dialogs = w.window.findChildren<MRUDialog *>();
    QCOMPARE(dialogs.size(), 1);
    MRUDialog *dialog = dialogs.first();
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());

    // An entry removed in the dialog closes its project.
    emit dialog->itemRemoved(one);
    QCOMPARE(w.projectTabs().size(), 1);
    QCOMPARE(w.projectTabs().first()->project()->projectFileName(), two);
    QCOMPARE(setting("MainWindow/OpenProjects"), QStringList{two});
    emit dialog->itemRemoved(projects.root() + QStringLiteral("/gone.kzp"));
    QCOMPARE(w.projectTabs().size(), 1);

    // Switching to an entry opens it.
    emit dialog->switchTo(one);
    QCOMPARE(w.projectTabs().size(), 2);

    // Closed, it goes; the next "Edit..." makes a new one.
    dialog->close();
    // QTRY waits because the closed dialog is deleted later, not at once.
    QTRY_COMPARE_WITH_TIMEOUT(w.window.findChildren<MRUDialog *>().size(), 0, 5000);
    edit->trigger();
    QCOMPARE(w.window.findChildren<MRUDialog *>().size(), 1);
}

// Cancelled properties leave version "1.0" and a clean project; Save both takes the new version
// and writes the file, so the project is not dirty afterwards.
void TestKzmCommands::properties()
{
    Projects projects;
    const QString path = projects.add(QStringLiteral("Door"), QStringLiteral("<Target Model=\"Z7r3\"/>\n"));
    Window w;
    w.open(path);

    // Cancelled: nothing changes.
    {
        const auto form = TestModal::answer<KzEditProjectDialog>([](KzEditProjectDialog *dialog) { dialog->reject(); });
        w.action(QStringLiteral("&Properties"))->trigger();
        QVERIFY(form->answered());
    }
    QCOMPARE(w.current()->spec().version, QStringLiteral("1.0"));
    QVERIFY(!w.current()->isDirty());

    // Accepted: the project takes the description and writes its file.
    const auto form = TestModal::answer<KzEditProjectDialog>([](KzEditProjectDialog *dialog) {
        auto *version = dialog->findChild<QLineEdit *>(QStringLiteral("m_le_version"));
        version->clear();
        QTest::keyClicks(version, QStringLiteral("2.5"));
        QTest::mouseClick(DialogTest::standardButton(dialog, QDialogButtonBox::Save), Qt::LeftButton);
        if (dialog->isVisible()) // refused: fail, not hang
            dialog->reject();
    });
    w.action(QStringLiteral("&Properties"))->trigger();
    QVERIFY(form->answered());
    QCOMPARE(w.current()->spec().version, QStringLiteral("2.5"));
    QVERIFY(!w.current()->isDirty());
    QVERIFY(TestFiles::readAll(path).contains("Version=\"2.5\""));
}

// Clear obsolete first asks for confirmation; Cancel starts nothing, while Ok runs kzmake with
// "--clearobsolete".
void TestKzmCommands::clearObsolete()
{
    StubPrograms stubs;
    Projects projects;
    Window w;
    w.open(projects.add(QStringLiteral("Door"),
                        QStringLiteral("<Translation Enabled=\"true\"><Default>en</Default><Language>de</Language></Translation>\n")));
    QAction *clear = w.action(QStringLiteral("Clear &obsolete"));
    QVERIFY(clear->isEnabled());

    QString text, title;
    {
        const auto box = TestModal::press(QMessageBox::Cancel, &text, &title);
        clear->trigger();
        QVERIFY(box->answered());
    }
    QCOMPARE(title, QStringLiteral("VantrelManager"));
    QCOMPARE(text, QStringLiteral("This will delete unused translations. Proceed?"));
    QTest::qWait(100);
    QCOMPARE(stubs.starts().size(), 0);

    {
        const auto box = TestModal::press(QMessageBox::Ok);
        clear->trigger();
        QVERIFY(box->answered());
    }
    QTRY_COMPARE_WITH_TIMEOUT(stubs.starts().size(), 1, 20000);
    QCOMPARE(stubs.starts().first().program, QStringLiteral("kzmake"));
    QVERIFY(stubs.starts().first().args.contains(QStringLiteral("--clearobsolete")));
    // Waits until the project no longer reports building before the test ends.
    QTRY_VERIFY_WITH_TIMEOUT(!w.current()->isBuilding(), 20000);
}

// Qt Linguist starts even with no project open, and with no arguments.
void TestKzmCommands::runLinguist()
{
    StubPrograms stubs;
    Window w;
    // Also without a project.
    w.action(QStringLiteral("Run Qt &Linguist"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(stubs.starts().size(), 1, 20000);
    QCOMPARE(stubs.starts().first().program, QStringLiteral("kzlinguist"));
    QCOMPARE(stubs.starts().first().args, QStringList());
}

// Like "Edit...", the key generator is one modeless dialog while open, and a new one is made after
// it closes.
void TestKzmCommands::keyGenerator()
{
    Window w;
    QAction *keys = w.action(QStringLiteral("SSL Key Generator"));
    keys->trigger();
    keys->trigger();
    QList<KeygenDialog *> dialogs = w.window.findChildren<KeygenDialog *>();
    QCOMPARE(dialogs.size(), 1);
    QVERIFY(dialogs.first()->isVisible());
    QVERIFY(!dialogs.first()->isModal());
    dialogs.first()->close();
    QTRY_COMPARE_WITH_TIMEOUT(w.window.findChildren<KeygenDialog *>().size(), 0, 5000);
    keys->trigger();
    QCOMPARE(w.window.findChildren<KeygenDialog *>().size(), 1);
}

// Each slot is called with no project open; afterwards no modal window is active and no program
// has been started.
void TestKzmCommands::withoutProject()
{
    StubPrograms stubs;
    Window w;
    // Reached however the actions are, nothing shows and nothing runs.
    for (const char *slot : {"propertiesProject", "editMtd16", "clearObsolete", "buildProject", "closeProject"})
        QVERIFY2(w.invoke(slot), slot);
    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget *>(nullptr));
    QTest::qWait(100);
    QCOMPARE(stubs.starts().size(), 0);
}

// Two SDKs are installed; unset is what the dialog picks with nothing set, and other is the
// remaining one, so a project's choice can be told apart.
void TestKzmCommands::viewDoc()
{
    DialogTest::SdkRepository sdks;
    QVERIFY(sdks.add(QStringLiteral("1.2.3#a"), true));
    QVERIFY(sdks.add(QStringLiteral("2.0.0#b"), true));
    const QString unset = KzViewDocDialog().sdk();
    const QString other = unset == QLatin1String("1.2.3#a") ? QStringLiteral("2.0.0#b") : QStringLiteral("1.2.3#a");
    Projects projects;
    Window w;

    // Without a project: no SDK chosen beforehand.
    QString chosen = QStringLiteral("unset");
    {
        const auto dialog = TestModal::answer<KzViewDocDialog>([&](KzViewDocDialog *d) {
            chosen = d->sdk();
            d->reject();
        });
        w.action(QStringLiteral("View SDK Documentation"))->trigger();
        QVERIFY(dialog->answered());
    }
    QCOMPARE(chosen, unset);

    // With one: its SDK, and an accepted choice opens its documentation.
    w.open(projects.add(QStringLiteral("Door"), QString()));
    ProjectSpec spec = w.current()->spec();
    spec.setSdk(other);
    w.current()->setSpec(spec);
    // Records the URLs that would be opened; accepting the dialog opens the chosen SDK's local
    // documentation page.
    DialogTest::UrlCatcher browser;
    {
        const auto dialog = TestModal::answer<KzViewDocDialog>([&](KzViewDocDialog *d) {
            chosen = d->sdk();
            d->accept();
        });
        w.action(QStringLiteral("View SDK Documentation"))->trigger();
        QVERIFY(dialog->answered());
    }
    QCOMPARE(chosen, other);
    QCOMPARE(browser.urls, QList<QUrl>{QUrl::fromLocalFile(sdks.docPage(other))});
}

// Choosing an empty path cancels the file dialog; its title is checked, and no last-installed SDK
// is stored.
void TestKzmCommands::installSdk()
{
    // The action asks for an archive; cancelled, nothing is stored.
    Window w;
    TestModal::FileDialogSeen seen;
    const auto dialog = TestModal::chooseFile(QString(), &seen);
    w.action(QStringLiteral("Install SDK..."))->trigger();
    QVERIFY(dialog->answered());
    QCOMPARE(seen.title, QStringLiteral("Install SDK"));
    QVERIFY(!QSettings().contains(QStringLiteral("MainWindow/LastInstalledSDK")));
}

QTEST_MAIN(TestKzmCommands)
#include "tst_kzm_commands.moc"
