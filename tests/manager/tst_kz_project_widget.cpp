// The project tab, its summary and the build strip, driven offscreen through
// their real widgets: device logs, the inert Summary close button, translate
// actions and kzlinguist, the MTD16 editor, the close question, the strip's
// buttons, the summary's texts and the message log set-up.
#include "dialog_answers.h"
#include "project_fixture.h"
#include "workspace_fixture.h"

#include "kz_build_widget.h"
#include "kz_project_summary_widget.h"
#include "kz_project_widget.h"
#include "mainwindow.h"
#include "mtd16-editor-window.h"

#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QUndoStack>
#include <QtTest>

using namespace WorkspaceTest;

namespace {

// Builds the device address that appendMessage keys its device logs by, from dotted text; the
// result of fromString is not checked, so each text passed must be a valid address.
IPv4 address(const char *text)
{
    IPv4 a;
    a.fromString(QLatin1String(text));
    return a;
}

// Returns the first QTabWidget found below the widget; in these tests that is the project tab's
// log tabs, with Summary at index 0 and one tab per device after it.
QTabWidget *tabsOf(QWidget *tab)
{
    return tab->findChild<QTabWidget *>();
}

// Finds the build log by its object name; the log lives inside the summary, so the same lookup
// works on a whole project tab and on a bare KzProjectSummaryWidget.
TerminalWidget *buildLog(QWidget *widget)
{
    return widget->findChild<TerminalWidget *>(QStringLiteral("m_tw_messages"));
}

// The label is dereferenced without a check, so every name passed must exist in the widget or the
// test crashes.
QString labelText(QWidget *widget, const char *name)
{
    return widget->findChild<QLabel *>(QLatin1String(name))->text();
}

// Clicks the button Qt puts on the right side of a tab; a failed QVERIFY here returns only from
// this helper, so the test is marked failed but the caller goes on.
void clickCloseButton(QTabWidget *tabs, int index)
{
    QWidget *button = tabs->tabBar()->tabButton(index, QTabBar::RightSide);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Shared by tests that need two translation languages and two targets; the language order matters,
// because translateStartsKzlinguist triggers the second action and expects the French file, and
// summaryInfo expects the targets joined as "Z7r3, Z7r4".
const QByteArray TranslatedProject = projectXml(
    QStringLiteral("Demo"), QStringLiteral("1.0"),
    QStringLiteral("<Translation Enabled=\"true\"><Language>de</Language><Language>fr</Language></Translation>\n"
                   "<Target Model=\"Z7r3\"/><Target Model=\"Z7r4\"/>\n"));

} // namespace

class TestKzProjectWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deviceLogs();
    void summaryCannotBeClosed();
    void translateActions_data();
    void translateActions();
    void translateStartsKzlinguist();
    void editorOncePerProject();
    void closeQuestion_data();
    void closeQuestion();
    void closeRefusedByEditor();
    void closeWithDirtyPool();
    void closeWritesWaitingPool();
    void summaryInfo_data();
    void summaryInfo();
    void summaryBuildNotes();
    void stripWidgets_data();
    void stripWidgets();
    void stripButtons();
    void messageLogSetUp();
    void messageLogKeys();
};

// Fixed organization and application names give the default QSettings one known store, which
// stripWidgets and stripButtons write to and read back.
void TestKzProjectWidget::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
}

// A device log is created only when appendMessage is asked to create it; appendMessage returns
// whether the line found or made a log, and each new log becomes a tab titled by the address, with
// an icon.
void TestKzProjectWidget::deviceLogs()
{
    ProjectFixture f;
    QVERIFY(f.open());
    KzProjectWidget tab;
    tab.setProject(f.project);
    // After setProject the project is a child of the tab, so it lives exactly as long as the tab
    // does.
    QCOMPARE(f.project->parent(), &tab);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    QTabWidget *tabs = tabsOf(&tab);
    QCOMPARE(tabs->count(), 1);
    QCOMPARE(tabs->tabText(0), QStringLiteral("Summary"));

    // The new tab is current while layoutProject() is delivered, then the
    // current tab is the one before.
    QStringList currentDuringLayout;
    // Records which tab is current each time layoutProject is emitted, to show that the new device
    // tab is made current during the signal and the previous tab is restored afterwards.
    connect(&tab, &KzProjectWidget::layoutProject, this,
            [&] { currentDuringLayout << tabs->tabText(tabs->currentIndex()); });
    // With create false and no log yet, the line is dropped, false is returned and no tab appears.
    QVERIFY(!tab.appendMessage(address("192.168.1.20"), QStringLiteral("not yet"), false));
    QCOMPARE(tabs->count(), 1);
    QVERIFY(tab.appendMessage(address("192.168.1.20"), QStringLiteral("first"), true));
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("192.168.1.20"));
    QVERIFY(!tabs->tabIcon(1).isNull());
    QCOMPARE(currentDuringLayout, QStringList{"192.168.1.20"});
    QCOMPARE(tabs->currentIndex(), 0);

    // Further lines, with or without create, go to the same log.
    QVERIFY(tab.appendMessage(address("192.168.1.20"), QStringLiteral("second"), false));
    QVERIFY(tab.appendMessage(address("192.168.1.20"), QStringLiteral("third"), true));
    QVERIFY(tab.appendMessage(address("10.0.0.7"), QStringLiteral("other device"), true));
    QCOMPARE(tabs->count(), 3);
    // Three creating calls made only two logs, so layoutProject fired twice: a create on an
    // address that already has a log adds no tab and emits nothing.
    QCOMPARE(currentDuringLayout.size(), 2);
    auto *view = qobject_cast<TerminalWidget *>(tabs->widget(1));
    QCOMPARE(logText(view), QStringList({"first", "second", "third"}));

    // Closing a device tab drops its log; the next line makes a fresh one.
    clickCloseButton(tabs, 1);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("10.0.0.7"));
    QVERIFY(!tab.appendMessage(address("192.168.1.20"), QStringLiteral("lost"), false));
    QVERIFY(tab.appendMessage(address("192.168.1.20"), QStringLiteral("again"), true));
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(logText(qobject_cast<TerminalWidget *>(tabs->widget(2))), QStringList{"again"});

    // The build log is the summary's.
    tab.appendMessage(QStringLiteral("[Build] line"));
    QCOMPARE(logText(buildLog(&tab)).last(), QStringLiteral("[Build] line"));
}

// Summary is first moved to index 1 so the check is tied to the tab and not to its position; two
// clicks show that its close button stays inert when pressed again.
void TestKzProjectWidget::summaryCannotBeClosed()
{
    ProjectFixture f;
    QVERIFY(f.open());
    KzProjectWidget tab;
    tab.setProject(f.project);
    tab.show();
    QTabWidget *tabs = tabsOf(&tab);
    tab.appendMessage(address("192.168.1.20"), QStringLiteral("x"), true);
    tabs->tabBar()->moveTab(0, 1);
    QCOMPARE(tabs->tabText(1), QStringLiteral("Summary"));
    clickCloseButton(tabs, 1);
    clickCloseButton(tabs, 1);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabText(1), QStringLiteral("Summary"));
}

// Actions exist only when Enabled is "true"; a missing attribute counts as off. Texts come from
// the language codes and keep the project's order, e.g. "de_CH" gives "Translate
// German/Switzerland" with data "de_CH".
void TestKzProjectWidget::translateActions_data()
{
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("codes");

    QTest::newRow("off") << QStringLiteral("<Translation Enabled=\"false\"><Language>de</Language></Translation>")
                         << QStringList() << QStringList();
    QTest::newRow("not set") << QStringLiteral("<Translation><Language>de</Language></Translation>") << QStringList()
                             << QStringList();
    QTest::newRow("de and fr")
        << QStringLiteral("<Translation Enabled=\"true\"><Language>de</Language><Language>fr</Language></Translation>")
        << QStringList({"Translate German", "Translate French"}) << QStringList({"de", "fr"});
    QTest::newRow("project order")
        << QStringLiteral("<Translation Enabled=\"true\"><Language>fr</Language><Language>de_CH</Language></Translation>")
        << QStringList({"Translate French", "Translate German/Switzerland"}) << QStringList({"fr", "de_CH"});
}

void TestKzProjectWidget::translateActions()
{
    QFETCH(QString, translation);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, codes);

    ProjectFixture f(projectXml(QStringLiteral("Demo"), QStringLiteral("1"), translation));
    QVERIFY(f.open());
    KzProjectWidget tab;
    tab.setProject(f.project);

    // Guarded pointers to the first list's actions turn null if those actions are deleted, which
    // is how the second call is shown to replace them.
    QList<QPointer<QAction>> first;
    for (QAction *action : tab.translateActions())
        first << action;
    const QList<QAction *> actions = tab.translateActions();
    QStringList seenTexts, seenCodes;
    for (QAction *action : actions) {
        seenTexts << action->text();
        seenCodes << action->data().toString();
        QVERIFY(!action->icon().isNull());
    }
    QCOMPARE(seenTexts, texts);
    QCOMPARE(seenCodes, codes);
    // A new list replaces the old actions.
    for (const QPointer<QAction> &old : first)
        QVERIFY(old.isNull());
}

// Triggering a language action starts kzlinguist with that language's .ts file in the project's
// translations folder, e.g. the second action, "fr", gives <folder>/translations/fr.ts.
void TestKzProjectWidget::translateStartsKzlinguist()
{
    StubPrograms stubs;
    ProjectFixture f(TranslatedProject);
    QVERIFY(f.open());
    KzProjectWidget tab;
    tab.setProject(f.project);
    const QList<QAction *> actions = tab.translateActions();
    QCOMPARE(actions.size(), 2);

    actions[1]->trigger();
    // QTRY polls for up to 10 s, since the stub start is recorded asynchronously.
    QTRY_COMPARE_WITH_TIMEOUT(stubs.starts().size(), 1, 10000);
    QCOMPARE(stubs.starts()[0].program, QStringLiteral("kzlinguist"));
    QCOMPARE(stubs.starts()[0].args, QStringList{f.folder + QStringLiteral("/translations/fr.ts")});

    // A code that is empty, or that would leave the translations folder,
    // starts nothing; the second says why in the build log.
    actions[0]->setData(QString());
    actions[0]->trigger();
    actions[0]->setData(QStringLiteral("../../etc/x"));
    actions[0]->trigger();
    // The pause gives a wrongly started process time to be recorded before the count is checked
    // again; it must still be one.
    QTest::qWait(500);
    QCOMPARE(stubs.starts().size(), 1);
    QVERIFY(logText(buildLog(&tab)).join(QString()).endsWith(
        QStringLiteral("[Project] Translation language \"../../etc/x\" is not a plain name.")));
}

// editMtd16 opens one top-level editor window per project, owned by the tab and titled with the
// project name plus " [MTD16 tag editor]".
void TestKzProjectWidget::editorOncePerProject()
{
    ProjectFixture f;
    QVERIFY(QFile::copy(QStringLiteral(VZ_SOURCE_DIR "/examples/demo/demo.mtdef"), f.folder + QStringLiteral("/demo.mtdef")));
    QVERIFY(f.open());
    KzProjectWidget tab;
    tab.setProject(f.project);
    tab.show();

    tab.editMtd16();
    QList<MTD16::EditorWindow *> editors = tab.findChildren<MTD16::EditorWindow *>();
    QCOMPARE(editors.size(), 1);
    MTD16::EditorWindow *editor = editors[0];
    QVERIFY(editor->isWindow());
    QVERIFY(QTest::qWaitForWindowExposed(editor));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Demo [MTD16 tag editor]"));

    // Asked again, the same window comes back, also from the task bar.
    editor->showMinimized();
    editor->hide();
    tab.editMtd16();
    QCOMPARE(tab.findChildren<MTD16::EditorWindow *>().size(), 1);
    QVERIFY(editor->isVisible());
    QVERIFY(!editor->isMinimized());

    // Once destroyed, it is made anew.
    delete editor;
    tab.editMtd16();
    QCOMPARE(tab.findChildren<MTD16::EditorWindow *>().size(), 1);
}

// A negative answer means no question box is expected; saveFails makes the save fail; written says
// whether the new version reached the file.
void TestKzProjectWidget::closeQuestion_data()
{
    QTest::addColumn<bool>("modified");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("written");

    QTest::newRow("nothing unsaved") << false << -1 << false << true << false;
    QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << false << false << false;
    QTest::newRow("discard") << true << int(QMessageBox::Discard) << false << true << false;
    QTest::newRow("save") << true << int(QMessageBox::Save) << false << true << true;
    QTest::newRow("failed save") << true << int(QMessageBox::Save) << true << false << false;
}

void TestKzProjectWidget::closeQuestion()
{
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, closes);
    QFETCH(bool, written);

    ProjectFixture f;
    QVERIFY(f.open());
    KzProjectWidget tab;
    tab.setWindowTitle(QStringLiteral("VantrelManager"));
    connect(f.project, &KzProject::message, &tab, QOverload<const QString &>::of(&KzProjectWidget::appendMessage));
    tab.setProject(f.project);
    tab.show();
    // Changing the version and marking the spec dirty makes the project differ from its file; only
    // a successful Save writes Version="7.0".
    if (modified) {
        ProjectSpec spec = f.project->spec();
        spec.version = QStringLiteral("7.0");
        spec.dirty = true;
        f.project->setSpec(spec);
    }
    // A folder at the project file's ".bak" path makes the save fail; the project then stays
    // dirty, the tab stays open and the build log ends with the cannot-save note.
    if (saveFails)
        QVERIFY(QDir().mkpath(f.file + QStringLiteral(".bak")));

    QString text, title;
    bool cancelDefault = false;
    // Answers the next message box by clicking the row's button, first recording its text, its
    // title (the tab's window title) and whether Cancel is the default button.
    const auto box = TestModal::answer<QMessageBox>([&](QMessageBox *b) {
        text = b->text();
        title = b->windowTitle();
        cancelDefault = b->defaultButton() == b->button(QMessageBox::Cancel);
        b->button(QMessageBox::StandardButton(answer))->click();
    });
    // close() returns true only when the tab agreed to close: no unsaved changes, Discard, or a
    // Save that worked.
    QCOMPARE(tab.close(), closes);
    QCOMPARE(box->answered(), answer >= 0);
    if (answer >= 0) {
        QCOMPARE(text, QStringLiteral("There are unsaved changes in Project \"Demo\". What do you want to do?"));
        QCOMPARE(title, QStringLiteral("VantrelManager"));
        QVERIFY(cancelDefault);
    }
    // A tab that closed drops its project pointer but, as checked next, stays the project's
    // parent.
    QCOMPARE(tab.project() == nullptr, closes);
    QCOMPARE(TestFiles::readAll(f.file).contains("Version=\"7.0\""), written);
    // The project stays with the tab until the tab goes.
    QCOMPARE(f.project->parent(), &tab);
    if (saveFails) {
        QVERIFY(f.project->isDirty());
        QVERIFY(logText(buildLog(&tab)).join(QString()).endsWith("[Project] Cannot save project file " + f.file));
    }
}

// Pushing an undo command leaves the editor with unsaved changes, so the editor asks its own
// question first; Cancel there stops the close before the project is asked about its dirty spec.
void TestKzProjectWidget::closeRefusedByEditor()
{
    ProjectFixture f;
    QVERIFY(QFile::copy(QStringLiteral(VZ_SOURCE_DIR "/examples/demo/demo.mtdef"), f.folder + QStringLiteral("/demo.mtdef")));
    QVERIFY(f.open());
    KzProjectWidget tab;
    tab.setProject(f.project);
    tab.show();
    ProjectSpec spec = f.project->spec();
    spec.dirty = true;
    f.project->setSpec(spec);
    tab.editMtd16();
    auto *editor = tab.findChild<MTD16::EditorWindow *>();
    QVERIFY(editor);
    editor->findChild<QUndoStack *>()->push(new QUndoCommand(QStringLiteral("edit")));

    // The editor asks about its own changes; Cancel keeps everything open,
    // and the project's question is not asked.
    QStringList questions;
    const auto box = TestModal::answer<QMessageBox>([&](QMessageBox *b) {
        questions << b->text();
        b->button(QMessageBox::Cancel)->click();
    });
    QVERIFY(!tab.close());
    QVERIFY(box->answered());
    QCOMPARE(questions, QStringList{"There are unsaved changes. What do you want to do?"});
    QVERIFY(editor->isVisible());
    QCOMPARE(tab.project(), f.project.data());
}

// A dirty device pool makes the project dirty, so closing asks the question; Save rewrites only
// the pool, and the project file stays byte for byte as it was.
void TestKzProjectWidget::closeWithDirtyPool()
{
    ProjectFixture f;
    QVERIFY(f.open());
    KzProjectWidget tab;
    tab.setProject(f.project);
    // The pool cannot be written: a folder stands where its file goes.
    const QString poolFile = f.project->pool()->stateFile();
    // A folder standing at the pool's state file path makes the pool write fail.
    QVERIFY(QDir().mkpath(poolFile));
    f.addDevice(0x02a75e000001);
    QVERIFY(f.project->pool()->isDirty());
    QVERIFY(f.project->isDirty());
    const QByteArray before = TestFiles::readAll(f.file);

    // Save saves the pool again; while it still fails the tab stays.
    auto box = TestModal::press(QMessageBox::Save);
    QVERIFY(!tab.close());
    QVERIFY(box->answered());

    // With the folder gone, the second Save can write the pool, so the tab closes and the state
    // file is a regular file.
    QVERIFY(QDir().rmdir(poolFile));
    box = TestModal::press(QMessageBox::Save);
    QVERIFY(tab.close());
    QVERIFY(box->answered());
    QVERIFY(QFileInfo(poolFile).isFile());
    QCOMPARE(TestFiles::readAll(f.file), before);
}

// Here the pool can be written, so close writes the waiting pool itself without a question; the
// box would press Cancel, so a shown question would have made close fail.
void TestKzProjectWidget::closeWritesWaitingPool()
{
    ProjectFixture f;
    QVERIFY(f.open());
    KzProjectWidget tab;
    tab.setProject(f.project);
    tab.show();
    const QString poolFile = f.project->pool()->stateFile();
    f.addDevice(0x02a75e000001);
    QVERIFY(f.project->pool()->isDirty());

    // The write still waiting is made, and nothing is asked.
    const auto box = TestModal::answer<QMessageBox>([](QMessageBox *b) { b->button(QMessageBox::Cancel)->click(); });
    QVERIFY(tab.close());
    QVERIFY(!box->answered());
    // The device 0x02a75e000001 is written in colon form, as 02:A7:5E:00:00:01.
    QVERIFY(TestFiles::readAll(poolFile).contains("02:A7:5E:00:00:01"));
}

// An empty directory column means the label shows the fixture's own folder; a ProjectDirectory
// attribute is shown as written, e.g. "src".
void TestKzProjectWidget::summaryInfo_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("targets");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<QString>("version");

    QTest::newRow("targets") << TranslatedProject << "Demo" << "Z7r3, Z7r4" << "" << "1.0";
    QTest::newRow("no targets") << projectXml(QStringLiteral("Bare"), QString()) << "Bare" << "" << "" << "";
    QTest::newRow("project directory")
        << QStringLiteral("<?xml version=\"1.0\"?>\n<VantrelProject xmlns=\"http://morvane.example/Vantrel/Project/2009/42\">"
                          "<Project Name=\"Moved\" ProjectDirectory=\"src\"><Target Model=\"Z7r3\"/></Project></VantrelProject>\n")
               .toUtf8()
        << "Moved" << "Z7r3" << "src" << "";
}

void TestKzProjectWidget::summaryInfo()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, title);
    QFETCH(QString, targets);
    QFETCH(QString, directory);
    QFETCH(QString, version);

    // Before setProject the title label shows "-"; once set, setSpec updates the labels at once.
    ProjectFixture f(content);
    QVERIFY(f.project->loadFile(f.file));
    KzProjectSummaryWidget summary;
    QCOMPARE(labelText(&summary, "m_txt_title"), QStringLiteral("-"));
    summary.setProject(f.project);
    QCOMPARE(labelText(&summary, "m_txt_title"), title);
    QCOMPARE(labelText(&summary, "m_txt_targets"), targets);
    // A project folder of its own is shown as the project file names it.
    QCOMPARE(labelText(&summary, "m_txt_directory"), directory.isEmpty() ? f.folder : directory);
    QCOMPARE(labelText(&summary, "m_txt_version"), version);

    // A changed description shows at once.
    ProjectSpec spec = f.project->spec();
    spec.name = QStringLiteral("Renamed");
    f.project->setSpec(spec);
    QCOMPARE(labelText(&summary, "m_txt_title"), QStringLiteral("Renamed"));
}

// The summary's Build button runs the stub make; a failure logs Start, the tool's output, "failed"
// and two closing notes, and with no report the info label holds an empty translations block.
void TestKzProjectWidget::summaryBuildNotes()
{
    StubPrograms stubs;
    ProjectFixture f(TranslatedProject);
    QVERIFY(f.open());
    KzProjectWidget tab;
    connect(f.project, &KzProject::message, &tab, QOverload<const QString &>::of(&KzProjectWidget::appendMessage));
    tab.setProject(f.project);
    tab.resize(900, 620);
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
    TerminalWidget *log = buildLog(&tab);
    QLabel *info = tab.findChild<QLabel *>(QStringLiteral("m_lbl_info"));

    // A failed run from the summary's Build button; no report yet.
    stubs.setOutput("[kzmake] Cannot find SDK.\n");
    stubs.setExitCode(1);
    // One spy serves both runs; each wait() returns when one more buildDone arrives.
    QSignalSpy done(f.project, &KzProject::buildDone);
    QTest::mouseClick(tab.findChild<QPushButton *>(QStringLiteral("m_pb_build")), Qt::LeftButton);
    QVERIFY(done.wait(20000));
    const QStringList failed{"[Build] Start", "[kzmake] Cannot find SDK.", "[Build] failed",
                             "[Build] Failed to build project.", "[Build] Make process returned 1."};
    QCOMPARE(withoutReloads(logText(log)), failed);
    QCOMPARE(info->text(), QStringLiteral("<p class=\"report\">\nTranslations:<div class=\"translations\">\n\n</div>\n</p>\n"));

    // A good rebuild with a report of two languages.
    QDir().mkpath(f.folder + QStringLiteral("/obj/translations"));
    TestFiles::writeAll(f.folder + QStringLiteral("/obj/translations/report.xml"),
                        "<?xml version=\"1.0\"?>\n<!DOCTYPE TSREPORT>\n<TSREPORT sourcelanguage=\"en\">\n"
                        "<source filename=\"translations/de.ts\" language=\"de\"><stats total=\"5\" unfinished=\"0\" obsolete=\"0\"/></source>\n"
                        "<source filename=\"translations/fr.ts\" language=\"fr\"><stats total=\"1\" unfinished=\"2\" obsolete=\"1\"/></source>\n"
                        "</TSREPORT>\n");
    stubs.setOutput("");
    stubs.setExitCode(0);
    QTest::mouseClick(tab.findChild<QPushButton *>(QStringLiteral("m_pb_rebuild")), Qt::LeftButton);
    QVERIFY(done.wait(20000));
    // Rebuild adds "--all" before "--" and the project file name.
    QCOMPARE(stubs.starts().last().args, QStringList({"--all", "--", "demo.kzp"}));
    // Each closing note ends in a line feed of its own: an empty row follows.
    QCOMPARE(withoutReloads(logText(log)),
             failed + QStringList({"", "[Build] Start", "[Build] done", "[Build] Project built successfully."}));
    QCOMPARE(info->text(), QStringLiteral("<p class=\"report\">\nTranslations:<div class=\"translations\">\n"
                                          "German: 5 total<br/>\n"
                                          "French: 1 total, <span class=\"unfinished\">2 unfinished</span>, "
                                          "<span class=\"obsolete\">1 obsolete</span>\n</div>\n</p>\n"));
}

// The Fixup button appears first, and only when the setting is true; false and absent both give
// the three shared buttons.
void TestKzProjectWidget::stripWidgets_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QStringList>("buttons");

    const QStringList four{"Build", "Rebuild all", "Reset"};
    QTest::newRow("absent") << QVariant() << four;
    QTest::newRow("false") << QVariant(false) << four;
    QTest::newRow("true") << QVariant(true) << (QStringList{"Fixup"} + four);
}

void TestKzProjectWidget::stripWidgets()
{
    QFETCH(QVariant, setting);
    QFETCH(QStringList, buttons);

    QSettings settings;
    if (setting.isValid())
        settings.setValue(QStringLiteral("MainWindow/CleanFirmwareFolder"), setting);
    else
        settings.remove(QStringLiteral("MainWindow/CleanFirmwareFolder"));
    KzBuildWidget strip;
    QStringList texts;
    for (QPushButton *button : strip.findChildren<QPushButton *>()) {
        texts << button->text();
        QVERIFY(!button->icon().isNull());
    }
    QCOMPARE(texts, buttons);
    // Child widgets are the buttons plus one name label, so the strip holds nothing else.
    QCOMPARE(strip.findChildren<QWidget *>().size(), buttons.size() + 1);
    auto *name = strip.findChild<QLabel *>();
    QCOMPARE(name->text(), QStringLiteral("PROJECTNAME HERE"));
    // The strip starts disabled and shows a placeholder name until it is given a project.
    QVERIFY(!strip.isEnabled());
    // Written by nothing in kzmgr.
    QCOMPARE(settings.value(QStringLiteral("MainWindow/CleanFirmwareFolder")), setting);
}

// Enabled by hand with no project, the buttons start nothing and reach no device; with a project,
// each run's arguments are checked.
void TestKzProjectWidget::stripButtons()
{
    QSettings().setValue(QStringLiteral("MainWindow/CleanFirmwareFolder"), true);
    StubPrograms stubs;
    ProjectFixture f;
    QVERIFY(f.open());
    f.addDevice(0x02a75e000001);
    KzBuildWidget strip;
    strip.show();
    auto *name = strip.findChild<QLabel *>();
    auto button = [&](const char *text) {
        for (QPushButton *b : strip.findChildren<QPushButton *>())
            if (b->text() == QLatin1String(text))
                return b;
        return static_cast<QPushButton *>(nullptr);
    };

    // Without a project the buttons do nothing.
    strip.setEnabled(true);
    QTest::mouseClick(button("Build"), Qt::LeftButton);
    QTest::mouseClick(button("Reset"), Qt::LeftButton);
    QTest::qWait(200);
    QVERIFY(stubs.starts().isEmpty());
    QVERIFY(f.serverLog.isEmpty());

    strip.setProject(f.project);
    QVERIFY(strip.isEnabled());
    QCOMPARE(name->text(), QStringLiteral("Demo"));
    QSignalSpy done(f.project, &KzProject::buildDone);
    // Fixup adds "--cleanfirmwarefolder --verbose", Rebuild adds "--all"; every run ends with "--"
    // and the project file name.
    const struct { const char *button; QStringList args; } runs[] = {
        {"Fixup", {"--cleanfirmwarefolder", "--verbose", "--", "demo.kzp"}},
        {"Build", {"--", "demo.kzp"}},
        {"Rebuild all", {"--all", "--", "demo.kzp"}},
    };
    for (const auto &run : runs) {
        QTest::mouseClick(button(run.button), Qt::LeftButton);
        QVERIFY(done.wait(20000));
        QCOMPARE(stubs.starts().last().args, run.args);
    }
    // Build and rebuild reset the device; so does Reset.
    QCOMPARE(f.serverLog.size(), 2);
    QTest::mouseClick(button("Reset"), Qt::LeftButton);
    QCOMPARE(f.serverLog.size(), 3);

    // Taking the project away disables the strip and clears the name label.
    strip.setProject(nullptr);
    QVERIFY(!strip.isEnabled());
    QCOMPARE(name->text(), QString());
    // Removes the setting so later tests find it absent.
    QSettings().remove(QStringLiteral("MainWindow/CleanFirmwareFolder"));
}

// makeMessageWidget returns a TerminalWidget parented to the given widget; a default-constructed
// TerminalWidget is the baseline for the cursor and inactive-palette checks.
void TestKzProjectWidget::messageLogSetUp()
{
    TerminalWidget plain;
    QWidget parent;
    TerminalWidget *view = KzmMainWindow::makeMessageWidget(&parent);
    QCOMPARE(view->parentWidget(), &parent);
    QVERIFY(!view->utf8Mode());
    QVERIFY(!view->eightBitMode());
    QVERIFY(view->jumpScroll());
    QVERIFY(!view->jumpToBottomOnOutput());
    QVERIFY(view->jumpToBottomOnKeyPress());
    // Icons are compared as 16x16 images, since QIcon has no equality operator.
    QCOMPARE(view->windowIcon().pixmap(16, 16).toImage(),
             QIcon(QStringLiteral(":/icons/i16_log.png")).pixmap(16, 16).toImage());
    QVERIFY(!(view->frame()->core()->mode & TERM_MODE_CURSOR_VISIBLE));
    QVERIFY(plain.frame()->core()->mode & TERM_MODE_CURSOR_VISIBLE);

    const QPalette palette = view->palette();
    const struct { QPalette::ColorRole role; QColor colour; } colours[] = {
        {QPalette::Window, QColor(0, 0, 0)},          {QPalette::Text, QColor(187, 187, 187)},
        {QPalette::Dark, QColor(144, 144, 144)},      {QPalette::BrightText, QColor(255, 255, 255)},
        {QPalette::HighlightedText, QColor(0, 0, 0)}, {QPalette::Highlight, QColor(120, 120, 255)},
    };
    for (const auto &c : colours) {
        QCOMPARE(palette.color(QPalette::Active, c.role), c.colour);
        // Only the active group is set.
        QCOMPARE(palette.color(QPalette::Inactive, c.role), plain.palette().color(QPalette::Inactive, c.role));
    }

    // The summary's build log gets the same set-up.
    KzProjectSummaryWidget summary;
    TerminalWidget *log = buildLog(&summary);
    QVERIFY(!log->utf8Mode());
    QVERIFY(!(log->frame()->core()->mode & TERM_MODE_CURSOR_VISIBLE));
    QCOMPARE(log->palette().color(QPalette::Active, QPalette::Text), QColor(187, 187, 187));
}

// F7 and F8 are sent to the project tab and act on whichever log is shown: the build log holds
// "build line", so after F7 it has exactly two lines.
void TestKzProjectWidget::messageLogKeys()
{
    ProjectFixture f;
    QVERIFY(f.open());
    KzProjectWidget tab;
    tab.setProject(f.project);
    tab.resize(900, 620);
    tab.show();
    QApplication::setActiveWindow(&tab);
    QVERIFY(QTest::qWaitForWindowActive(&tab));
    tab.appendMessage(QStringLiteral("build line"));
    tab.appendMessage(address("192.168.1.20"), QStringLiteral("device line"), true);
    QTabWidget *tabs = tabsOf(&tab);
    auto *device = qobject_cast<TerminalWidget *>(tabs->widget(1));
    TerminalWidget *log = buildLog(&tab);

    // F7 draws a separator line in the log that is shown, only there.
    QTest::keyClick(&tab, Qt::Key_F7);
    QStringList text = logText(log);

    QCOMPARE(text.size(), 2);
    QVERIFY2(text[1].startsWith(QStringLiteral("-----")), qPrintable(text[1]));
    QCOMPARE(logText(device), QStringList{"device line"});

    // F8 resets the log that is shown.
    tabs->setCurrentIndex(1);
    QTest::keyClick(&tab, Qt::Key_F8);
    QCOMPARE(logText(device), QStringList());
    QCOMPARE(logText(log).size(), 2);
}

QTEST_MAIN(TestKzProjectWidget)
#include "tst_kz_project_widget.moc"
