// The editor window driven through its menus: loading, saving with its
// backup and its failures, the unsaved-changes question, reloading after an
// outside change, the editing commands, the viewers, fonts and docks.
#include "window-test.h"

#include "mtd16-cheader.h"
#include "mtd16-cppenum.h"
#include "mtd16-cpplut.h"
#include "mtd16-csharp.h"
#include "mtd16-editor-itemedit.h"
#include "mtd16-lua.h"
#include "mtd16-writer.h"

#include "geometry.h"
#include "highlighter-c.h"
#include "highlighter-lua.h"

#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "file_size_limit.h"
#include "immutable_file.h"
#include "requirement.h"
#include "shared_folder.h"
#include "test_files.h"
#include "without_capability.h"

#include <optional>

using namespace MTD16;
using namespace WindowTest;
using TestFiles::readAll;

namespace {

// Every expected window title ends with this text, after the file name or the given name and, when
// there are unsaved changes, a "*". For example, an edited sample reads "defs.mtdef * [MTD16 tag
// editor]", and an unnamed edited window reads "* [MTD16 tag editor]".
const QString Bracket = QStringLiteral("[MTD16 tag editor]");

} // namespace

// Each test slot starts with cleared settings and a fresh temporary folder that holds the sample
// definitions (see init). Top-level widgets still open afterwards are closed in cleanup, so none
// stays open into the next test.
class TestEditorWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void form();
    void initialize_data();
    void initialize();
    void titleMarksChanges();
    void warningsGoToMessages();
    void saveKeepsBackup();
    void saveUnchangedTreeWrites();
    void saveFailures_data();
    void saveFailures();
    void newFileBesideBackupFolder();
    void foreignTextNamedOnSave();
    void saveWithoutFileName();
    void saveAsMovesTitleWatchAndSignal();
    void canDiscard_data();
    void canDiscard();
    void refusedCloseStoresSettings();
    void open();
    void reload();
    void editing_data();
    void editing();
    void clipboard();
    void uncarriableTextRefused_data();
    void uncarriableTextRefused();
    void uncarriableDefinitionsNotPasted();
    void tagWithoutCodeInDialog();
    void doubleClick();
    void viewers();
    void fonts();
    void floatingDockFollowsWindow();
    void messageDockFirstHeight_data();
    void messageDockFirstHeight();

private:
    // Paths are built inside the per-test temporary folder. sample() is the definitions file that
    // init writes from EditorTest::sampleXml before every test function and every data row.
    QString file(const char *name) const { return dir->filePath(QLatin1String(name)); }
    QString sample() const { return file("defs.mtdef"); }

    // Replaced in init for each test and row. Resetting the pointer destroys the previous
    // QTemporaryDir, and with it the files the last test wrote.
    QScopedPointer<QTemporaryDir> dir;
};

void TestEditorWindow::initTestCase()
{
    // The organization and application names fix where QSettings keeps its values. That way the
    // tests' own QSettings() reads and clears the same store the window writes.
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("editortest"));
    // Registering the pointer type lets QSignalSpy record the Item * argument of opened and saved,
    // which the tests read back with value<Item *>().
    qRegisterMetaType<MTD16::Item *>();
}

void TestEditorWindow::init()
{
    // Without clearing, a path, geometry, layout or font stored by an earlier test would change
    // how the next window starts.
    QSettings().clear();
    // QVERIFY stops the test when the folder could not be made, before anything is written to an
    // empty path.
    dir.reset(new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("editor-window"))));
    QVERIFY(dir->isValid());
    TestFiles::writeAll(sample(), EditorTest::sampleXml());
}

void TestEditorWindow::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
}

// Checks the window's make-up straight after construction: its object name, the hidden reload bar,
// the two docks and their floating state, the undo limit, the start size, and the menus with their
// shortcuts.
void TestEditorWindow::form()
{
    EditorWindow w;
    QCOMPARE(w.objectName(), QStringLiteral("MTD16EditorWindow"));
    QVERIFY(!bar(w)->isVisible());
    QCOMPARE(dock(w, "UndoDock")->windowTitle(), QStringLiteral("Undo History"));
    QVERIFY(dock(w, "UndoDock")->isFloating());
    QCOMPARE(dock(w, "MessageDock")->windowTitle(), QStringLiteral("Messages"));
    QVERIFY(!dock(w, "MessageDock")->isFloating());
    QCOMPARE(stack(w)->undoLimit(), 1000);
    // 800 by 500, as far as the screen has room for it and a frame.
    const QRect room = w.screen()->availableGeometry().marginsRemoved(Tools::FrameAllowance);
    QCOMPARE(w.size(), QSize(800, 500).boundedTo(room.size()));

    // Lists a menu's entries in order, writing each separator as "|". One comparison then checks
    // both the texts and how they are grouped.
    const auto texts = [&w](const char *title) {
        QStringList list;
        for (QAction *a : menu(w, QLatin1String(title))->actions())
            list << (a->isSeparator() ? QStringLiteral("|") : a->text());
        return list;
    };
    QCOMPARE(texts("File"), (QStringList{"Open", "|", "Save", "Save as...", "|", "Close"}));
    QCOMPARE(texts("Edit"), (QStringList{"Undo", "Redo", "|", "Insert before", "Insert after", "|", "Add bits",
                                         "Add enums", "|", "Cut", "Copy", "Paste", "Delete", "|", "Clear all"}));
    QCOMPARE(texts("View"),
             (QStringList{"View generated header", "View generated Lua", "View generated C++ Include File",
                          "View generated C++ Lookup Table", "View generated C#", "|", "Undo History", "|",
                          "Chose Code Font", "Chose Comment Font"}));
    QCOMPARE(action(w, "Edit", "Undo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Z")));
    QCOMPARE(action(w, "Edit", "Redo")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Y")));
    QCOMPARE(action(w, "Edit", "Insert after")->shortcut(), QKeySequence(QStringLiteral("Shift+Ins")));
    QCOMPARE(action(w, "Edit", "Delete")->shortcut(), QKeySequence(QKeySequence::Delete));
    // Undo starts disabled because a new window's undo stack is empty.
    QVERIFY(!action(w, "Edit", "Undo")->isEnabled());
}

void TestEditorWindow::initialize_data()
{
    // stored names the file placed in LastOpenPath before the window starts. path is the file
    // given to initialize, name is the display name that replaces the file name in the title,
    // loaded says whether the tree gets rows, and box says whether a critical message appears.
    QTest::addColumn<QString>("stored");     // LastOpenPath: "", "defs", "bad" or "gone"
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("box");

    // A given path wins over a stored one ("path and name" stores bad but loads defs), and the
    // stored path is used only when none is given. A failed load still puts the name, or the
    // file's own name, into the title.
    QTest::newRow("nothing") << "" << "" << "" << Bracket << false << false;
    QTest::newRow("stored path") << "defs" << "" << "" << "defs.mtdef " + Bracket << true << false;
    QTest::newRow("path") << "" << "defs" << "" << "defs.mtdef " + Bracket << true << false;
    QTest::newRow("path and name") << "bad" << "defs" << "Project definitions"
                                   << "Project definitions " + Bracket << true << false;
    QTest::newRow("failed load with name") << "" << "bad" << "Mine" << "Mine " + Bracket << false << true;
    QTest::newRow("stored file gone") << "gone" << "" << "" << "gone.mtdef " + Bracket << false << true;
}

void TestEditorWindow::initialize()
{
    QFETCH(QString, stored);
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(bool, loaded);
    QFETCH(bool, box);
    // The attribute list of the tag is never closed, so this file does not parse and loading it
    // fails.
    TestFiles::writeAll(file("bad.mtdef"), "<mtd16><tag name=\"A\"</mtd16>");
    // Turns a short name into a .mtdef path in the temporary folder. An empty name stays empty,
    // meaning no path and no stored value.
    const auto full = [this](const QString &n) { return n.isEmpty() ? n : dir->filePath(n + ".mtdef"); };
    if (!stored.isEmpty())
        QSettings().setValue(QStringLiteral("MTD16Editor/LastOpenPath"), full(stored));

    EditorWindow w;
    QSignalSpy opened(&w, &EditorWindow::opened);
    QSignalSpy saved(&w, &EditorWindow::saved);
    QString text;
    // Answers the next message box with Close, keeps its text, and waits up to 3000 ms. answered()
    // then tells whether a box came at all.
    const Pending critical = press(QMessageBox::Close, &text, nullptr, 3000);
    w.initialize(full(path), name);
    QCOMPARE(critical->answered(), box);
    if (box) {
        // A stored file that is gone is named in full with native separators. For the unparsable
        // file it is enough that the text names bad.mtdef.
        const QString expected = stored == QLatin1String("gone")
            ? QStringLiteral("Failed to open input file %1").arg(QDir::toNativeSeparators(full(stored)))
            : QStringLiteral("bad.mtdef");
        QVERIFY2(text.contains(expected), qPrintable(text));
    }
    QCOMPARE(w.windowTitle(), title);
    QCOMPARE(model(w)->rowCount() > 0, loaded);
    // In every loaded row the loaded file is the sample, so that is the file watched. A failed
    // load watches nothing.
    QCOMPARE(bar(w)->watchedFile(), loaded ? sample() : QString());
    // initialize emits neither signal and leaves the undo stack empty, so a freshly loaded window
    // is clean.
    QCOMPARE(opened.count(), 0);
    QCOMPARE(saved.count(), 0);
    QCOMPARE(stack(w)->count(), 0);
}

void TestEditorWindow::titleMarksChanges()
{
    EditorWindow w;
    w.initialize(sample(), QString());
    // An edit through the model marks the title with "*". Undoing back to the clean point removes
    // the mark, so the title follows the stack's clean state rather than whether any edit ever
    // happened.
    QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query")));
    QCOMPARE(w.windowTitle(), "defs.mtdef * " + Bracket);
    QVERIFY(trigger(w, "Edit", "Undo"));
    QCOMPARE(w.windowTitle(), "defs.mtdef " + Bracket);

    EditorWindow unnamed;
    // Insert after works on an empty tree. With no file, the title is only the mark and the
    // bracket.
    QVERIFY(trigger(unnamed, "Edit", "Insert after"));
    QCOMPARE(unnamed.windowTitle(), "* " + Bracket);
}

void TestEditorWindow::warningsGoToMessages()
{
    // Both tags carry code 0x1001. The file still loads both rows, and the clash goes to the
    // message dock as a warning.
    TestFiles::writeAll(sample(),
                        "<mtd16><tag name=\"A\" id=\"0x1001\"/><tag name=\"B\" id=\"0x1001\"/></mtd16>");
    EditorWindow w;
    w.show();
    // The message dock is hidden until a first message arrives. That message must not be preceded
    // by an empty line.
    QVERIFY(!dock(w, "MessageDock")->isVisible());
    w.initialize(sample(), QString());
    QCOMPARE(model(w)->rowCount(), 2);
    QVERIFY(dock(w, "MessageDock")->isVisible());
    QVERIFY2(messages(w).contains(QLatin1String("Double tag code 0x1001")), qPrintable(messages(w)));
    QVERIFY(!messages(w).startsWith(QLatin1Char('\n')));
}

void TestEditorWindow::saveKeepsBackup()
{
    // A stale backup is present, so the save must replace it with the file's previous content.
    TestFiles::writeAll(sample() + ".bak", "old backup");
    EditorWindow w;
    w.initialize(sample(), QString());
    QSignalSpy saved(&w, &EditorWindow::saved);
    QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query")));
    QVERIFY(trigger(w, "File", "Save"));

    QCOMPARE(saved.count(), 1);
    // saved carries the root item first and the path second.
    QCOMPARE(saved.first().at(1).toString(), sample());
    QCOMPARE(saved.first().at(0).value<Item *>(), model(w)->root());
    QCOMPARE(readAll(sample() + ".bak"), EditorTest::sampleXml());
    // No .tmp file may remain beside the saved file after a successful save.
    QVERIFY(!QFile::exists(sample() + ".tmp"));
    QScopedPointer<Item> back(EditorTest::parseTree(readAll(sample())));
    QVERIFY(back);
    QCOMPARE(back->children.at(1)->name, QStringLiteral("Query"));
    QCOMPARE(w.windowTitle(), "defs.mtdef " + Bracket);
    QVERIFY(stack(w)->isClean());
    QCOMPARE(bar(w)->watchedFile(), sample());
    // The editor's own write is not reported as an outside change.
    QTest::qWait(300);
    QVERIFY(!bar(w)->isVisible());
}

void TestEditorWindow::saveUnchangedTreeWrites()
{
    // A hand-written file without an XML declaration is used here. Saving it unchanged still
    // writes: the old bytes move to the backup unaltered, and the new file begins with a
    // declaration, so it was written from the tree.
    TestFiles::writeAll(sample(), "<mtd16>\n<tag name=\"A\" id=\"0x1001\"/>\n</mtd16>\n");
    EditorWindow w;
    w.initialize(sample(), QString());
    QSignalSpy saved(&w, &EditorWindow::saved);
    QVERIFY(w.save(sample()));
    QCOMPARE(saved.count(), 1);
    QCOMPARE(readAll(sample() + ".bak"), QByteArray("<mtd16>\n<tag name=\"A\" id=\"0x1001\"/>\n</mtd16>\n"));
    QVERIFY(readAll(sample()).startsWith("<?xml version=\"1.0\""));
}

void TestEditorWindow::saveFailures_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("text");   // %1: the file saved

    // Expected reasons come from strerror, so they match the system's own wording for each error
    // code.
    const auto reason = [](int error) { return QString::fromLatin1(strerror(error)); };
    // backup places a non-empty folder at the backup's name. folder removes the file's folder
    // after loading. immutable and sticky make the folder refuse the write. full caps the file
    // size so writing fails part way.
    QTest::newRow("folder at the backup") << "backup" << "Could not delete old backup %1.bak: " + reason(EISDIR);
    QTest::newRow("folder gone") << "folder" << "Failed to open output file %1: " + reason(ENOENT) + ".";
    QTest::newRow("immutable folder") << "immutable" << "Failed to open output file %1: " + reason(EPERM) + ".";
    QTest::newRow("someone else's file in a sticky folder")
        << "sticky" << "Failed to open output file %1: " + reason(EPERM) + ".";
    QTest::newRow("full disk") << "full" << "Failed to write output file %1: " + reason(EFBIG) + ".";
}

// Causes that stop root as well (the sticky folder once the test's thread
// lacks CAP_FOWNER), each named with the file saved and the system's
// reason. The path keeps the previous file.
void TestEditorWindow::saveFailures()
{
    QFETCH(QString, cause);
    QFETCH(QString, text);
    QString path = sample();
    // A subfolder is used so it can be removed as a whole after loading, while the temporary
    // folder stays.
    if (cause == QLatin1String("folder")) {
        path = file("sub/defs.mtdef");
        QVERIFY(QDir().mkpath(file("sub")));
        TestFiles::writeAll(path, EditorTest::sampleXml());
    }
    EditorWindow w;
    w.show();
    w.initialize(path, QString());
    QSignalSpy saved(&w, &EditorWindow::saved);
    QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query")));
    // The obstacles are set up only after loading and editing, so the load succeeds and only the
    // save meets them.
    if (cause == QLatin1String("backup"))
        QVERIFY(QDir().mkpath(path + ".bak/inside"));
    else if (cause == QLatin1String("folder"))
        QVERIFY(QDir(file("sub")).removeRecursively());
    // Hidden entries are listed too. After the failure, the listing proves that no backup or
    // temporary file was left behind.
    const QStringList before = QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // Someone else's file in someone else's shared folder.
    if (cause == QLatin1String("sticky"))
        VZ_REQUIRE(SharedFolder::share(dir->path(), path), TestNeeds::root(QStringLiteral("the right to give files away")));
    // Only the immutable row gives Immutable a folder; the other rows pass an empty string.
    Immutable frozen(cause == QLatin1String("immutable") ? dir->path() : QString());
    VZ_REQUIRE(!frozen.failed(), frozen.need());
    // These optionals hold a restriction only in their own row, and they are destroyed when the
    // function returns.
    std::optional<WithoutCapability> anyUser;
    if (cause == QLatin1String("sticky"))
        QVERIFY(anyUser.emplace(CAP_FOWNER).isActive());
    std::optional<FileSizeLimit> full;
    if (cause == QLatin1String("full"))
        QVERIFY(full.emplace(64).isActive());

    QString warning;
    const Pending box = press(QMessageBox::Ok, &warning);
    QVERIFY(trigger(w, "File", "Save"));
    QVERIFY(box->answered());
    // %1 takes the path with native separators, as the message shows it.
    QCOMPARE(warning, text.arg(QDir::toNativeSeparators(path)));
    QVERIFY(dock(w, "MessageDock")->isVisible());
    QVERIFY(messages(w).contains(warning));
    QCOMPARE(saved.count(), 0);
    // A failed save leaves the "*" mark, and saved was never emitted.
    QCOMPARE(w.windowTitle(), "defs.mtdef * " + Bracket);
    // In the folder row, the file went away with its folder, so there is no content or listing to
    // compare.
    if (cause != QLatin1String("folder")) {
        QCOMPARE(readAll(path), EditorTest::sampleXml());
        QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }
    QCOMPARE(bar(w)->watchedFile(), path);

    // A direct call reports the same failure: it returns false and shows the box again.
    const Pending again = press(QMessageBox::Ok);
    QVERIFY(!w.save(path));
    QVERIFY(again->answered());
}

// A new file has no previous version to keep: a folder that bears the
// backup's name stays as it is, and the file is saved.
void TestEditorWindow::newFileBesideBackupFolder()
{
    // G.mtdef does not exist yet, so there is no previous version to back up.
    const QString path = file("G.mtdef");
    QVERIFY(QDir().mkpath(path + ".bak/inside"));
    EditorWindow w;
    w.show();
    w.initialize(sample(), QString());
    QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query")));
    QSignalSpy saved(&w, &EditorWindow::saved);
    // A warning, were one shown, is answered and kept.
    QString warning;
    // The box waits 3000 ms. Any text it catches is printed if the save fails or a box appears.
    const Pending box = press(QMessageBox::Ok, &warning, nullptr, 3000);
    QVERIFY2(w.save(path), qPrintable(warning));
    QVERIFY2(!box->answered(), qPrintable(warning));
    QCOMPARE(saved.count(), 1);
    QVERIFY(readAll(path).contains("name=\"Query\""));
    // The folder at the backup's name keeps its contents.
    QVERIFY(QFileInfo(path + ".bak/inside").isDir());
    QVERIFY(!dock(w, "MessageDock")->isVisible());
}

// A file from another program in UTF-16 whose comment holds half of a
// surrogate pair reads, but cannot be written back as it is: Save says
// which entry holds it and keeps the file.
void TestEditorWindow::foreignTextNamedOnSave()
{
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<mtd16>\n"
                                       "<tag name=\"Mode\" id=\"0x1002\">\n<enums>\n"
                                       "<enum name=\"Off\" id=\"0\"/>\n<enum name=\"On\" id=\"1\" comment=\"up ")
        + QChar(0xD800) + QStringLiteral("\"/>\n</enums>\n</tag>\n</mtd16>\n");
    // The bytes FF FE are the UTF-16 little-endian byte order mark. They are followed by the
    // string's UTF-16 code units as they lie in memory, including the lone U+D800.
    const QByteArray bytes = QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(xml.utf16()), xml.size() * 2);
    TestFiles::writeAll(sample(), bytes);
    EditorWindow w;
    w.show();
    w.initialize(sample(), QString());
    // The path "0/0/1" means tag row 0, its enums list, then the second enum, "On".
    QCOMPARE(model(w)->data(at(w, "0/0/1")).toString(), QStringLiteral("On"));

    QString warning;
    const Pending box = press(QMessageBox::Ok, &warning);
    QVERIFY(trigger(w, "File", "Save"));
    QVERIFY(box->answered());
    // The message names the field, the enum and the tag that hold the character.
    QCOMPARE(warning, QStringLiteral("Failed to write output file %1: the comment of enum \"On\" of tag \"Mode\" "
                                     "holds characters that XML cannot carry.").arg(sample()));
    QVERIFY(messages(w).contains(warning));
    // The file on disk stays byte for byte as it was.
    QCOMPARE(readAll(sample()), bytes);

    // With the comment mended the file saves.
    QVERIFY(model(w)->setData(at(w, "0/0/1", 2), QStringLiteral("up")));
    QVERIFY(w.save(sample()));
    QVERIFY(readAll(sample()).contains("comment=\"up\""));
}

// Save without a file name asks for one; cancelling it saves nothing.
void TestEditorWindow::saveWithoutFileName()
{
    EditorWindow w;
    // Neither a path nor a name is given, so Save has no file to write to.
    w.initialize(QString(), QString());
    QSignalSpy saved(&w, &EditorWindow::saved);
    // The insert gives the window an unsaved change.
    QVERIFY(trigger(w, "Edit", "Insert after"));
    {
        // seen records the file dialog's title. chooseFile with an empty path cancels the dialog.
        TestModal::FileDialogSeen seen;
        const Pending cancel = chooseFile(QString(), &seen);
        QVERIFY(trigger(w, "File", "Save"));
        QVERIFY(cancel->answered());
        QCOMPARE(seen.title, QStringLiteral("Save MTD16 definitions"));
    }
    QCOMPARE(saved.count(), 0);
    QCOMPARE(w.windowTitle(), "* " + Bracket);

    const QString target = file("new.mtdef");
    const Pending choose = chooseFile(target);
    QVERIFY(trigger(w, "File", "Save"));
    QVERIFY(choose->answered());
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().at(1).toString(), target);
    QCOMPARE(w.windowTitle(), "new.mtdef " + Bracket);
    QCOMPARE(bar(w)->watchedFile(), target);
    // A file chosen in the save dialog is remembered as the last Save As path.
    QCOMPARE(QSettings().value(QStringLiteral("MTD16Editor/LastSaveAsPath")).toString(), target);
    QScopedPointer<Item> back(EditorTest::parseTree(readAll(target)));
    // The written file parses back to a tree whose top item is of type Root.
    QVERIFY(back && back->type == Root);
}

void TestEditorWindow::saveAsMovesTitleWatchAndSignal()
{
    EditorWindow w;
    w.initialize(sample(), QString());
    QSignalSpy saved(&w, &EditorWindow::saved);
    const QString target = file("copy.mtdef");
    const Pending choose = chooseFile(target);
    QVERIFY(trigger(w, "File", "Save as..."));
    QVERIFY(choose->answered());
    QCOMPARE(saved.count(), 1);
    QCOMPARE(saved.first().at(1).toString(), target);
    QCOMPARE(w.windowTitle(), "copy.mtdef " + Bracket);
    QCOMPARE(bar(w)->watchedFile(), target);
    QScopedPointer<Item> back(EditorTest::parseTree(readAll(target)));
    QVERIFY(back);
    QCOMPARE(back->children.size(), model(w)->rowCount());
    // A later Save writes the new file.
    QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query")));
    QVERIFY(trigger(w, "File", "Save"));
    QVERIFY(readAll(target).contains("Query"));
    QVERIFY(!readAll(sample()).contains("Query"));
}

void TestEditorWindow::canDiscard_data()
{
    // Rows give the button pressed on the unsaved-changes question, the expected return value of
    // canDiscard, and whether the file then holds the edit. Save returns true and writes; Discard
    // returns true without writing; Cancel returns false.
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("written");

    QTest::newRow("save") << int(QMessageBox::Save) << true << true;
    QTest::newRow("discard") << int(QMessageBox::Discard) << true << false;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
}

void TestEditorWindow::canDiscard()
{
    QFETCH(int, button);
    QFETCH(bool, result);
    QFETCH(bool, written);
    EditorWindow w;
    w.initialize(sample(), QString());
    {
        // With no changes, canDiscard asks nothing. The answer waits 300 ms, and after 350 ms it
        // must still not have been used.
        const Pending none = press(QMessageBox::Cancel, nullptr, nullptr, 300);
        QVERIFY(w.canDiscard());
        QTest::qWait(350);
        QVERIFY(!none->answered());
    }
    QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query")));
    QString text;
    const Pending question = press(QMessageBox::StandardButton(button), &text);
    QCOMPARE(w.canDiscard(), result);
    QVERIFY(question->answered());
    QCOMPARE(text, QStringLiteral("There are unsaved changes. What do you want to do?"));
    QCOMPARE(readAll(sample()).contains("Query"), written);
}

void TestEditorWindow::refusedCloseStoresSettings()
{
    EditorWindow w;
    w.show();
    // Waiting until the window is on screen means the stored geometry and state describe a real
    // window.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.initialize(sample(), QString());
    QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query")));
    {
        // With an unsaved change, Close asks; Cancel keeps the window open. Its geometry, layout
        // and tree header are stored even so.
        const Pending cancel = press(QMessageBox::Cancel);
        QVERIFY(trigger(w, "File", "Close"));
        QVERIFY(cancel->answered());
    }
    QVERIFY(w.isVisible());
    QSettings settings;
    for (const char *key : { "MTD16Editor/Geometry", "MTD16Editor/State", "MTD16Editor/TreeHeader" })
        QVERIFY2(!settings.value(QLatin1String(key)).toByteArray().isEmpty(), key);

    // Without a file name, Save asks for one; cancelling that refuses the close.
    EditorWindow unnamed;
    unnamed.show();
    QVERIFY(trigger(unnamed, "Edit", "Insert after"));
    {
        // Save is answered first. Then the file dialog is cancelled, so nothing is written and
        // close() returns false.
        const Pending save = press(QMessageBox::Save);
        const Pending cancel = chooseFile(QString());
        QVERIFY(!unnamed.close());
        QVERIFY(save->answered() && cancel->answered());
    }
    QVERIFY(unnamed.isVisible());
    {
        // Discard lets the unnamed window close.
        const Pending discard = press(QMessageBox::Discard);
        QVERIFY(unnamed.close());
    }

    // Restored by the next window.
    const Pending discard = press(QMessageBox::Discard);
    w.resize(640, 420);
    QVERIFY(w.close());
    EditorWindow next;
    // A new window takes the stored size as soon as it is built, before any show.
    QCOMPARE(next.size(), QSize(640, 420));
}

void TestEditorWindow::open()
{
    TestFiles::writeAll(file("bad.mtdef"), "not xml");
    TestFiles::writeAll(file("other.mtdef"), "<mtd16><tag name=\"Other\" id=\"0x1001\"/></mtd16>");
    EditorWindow w;
    w.initialize(sample(), QString());
    QSignalSpy opened(&w, &EditorWindow::opened);
    // A snapshot of the tree to show that a failed open leaves it untouched.
    const QString before = EditorTest::describe(model(w)->root());

    // A file that does not read: the path is stored all the same, the tree stays.
    {
        TestModal::FileDialogSeen seen;
        const Pending choose = chooseFile(file("bad.mtdef"), &seen);
        const Pending critical = press(QMessageBox::Close);
        QVERIFY(trigger(w, "File", "Open"));
        QVERIFY(choose->answered() && critical->answered());
        QCOMPARE(seen.title, QStringLiteral("Open MTD16 definitions"));
    }
    // The chosen path is stored even though the file did not load.
    QCOMPARE(QSettings().value(QStringLiteral("MTD16Editor/LastOpenPath")).toString(), file("bad.mtdef"));
    QCOMPARE(EditorTest::describe(model(w)->root()), before);
    QCOMPARE(w.windowTitle(), "defs.mtdef " + Bracket);
    // A failed open emits nothing, and the title still names the old file.
    QCOMPARE(opened.count(), 0);

    // Unsaved changes and Cancel: no dialog for a file.
    QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query")));
    {
        const Pending cancel = press(QMessageBox::Cancel);
        // The file dialog answer waits 300 ms. After 350 ms it must be unused, so Cancel on the
        // question stopped the open before any dialog was shown.
        const Pending none = chooseFile(QString(), nullptr, 300);
        QVERIFY(trigger(w, "File", "Open"));
        QTest::qWait(350);
        QVERIFY(cancel->answered());
        QVERIFY(!none->answered());
    }

    // Discard on the question, then the other file in the dialog. opened carries the new root and
    // path.
    const Pending discard = press(QMessageBox::Discard);
    const Pending choose = chooseFile(file("other.mtdef"));
    QVERIFY(trigger(w, "File", "Open"));
    QVERIFY(discard->answered() && choose->answered());
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().at(1).toString(), file("other.mtdef"));
    QCOMPARE(opened.first().at(0).value<Item *>(), model(w)->root());
    QCOMPARE(model(w)->data(at(w, "0")).toString(), QStringLiteral("Other"));
    QCOMPARE(w.windowTitle(), "other.mtdef " + Bracket);
    QCOMPARE(bar(w)->watchedFile(), file("other.mtdef"));
    // Unlike a reload, an open leaves no undo step.
    QCOMPARE(stack(w)->count(), 0);
}

// Reload is one undo step that leaves the window clean.
void TestEditorWindow::reload()
{
    EditorWindow w;
    w.show();
    w.initialize(sample(), QStringLiteral("Defs"));
    QSignalSpy opened(&w, &EditorWindow::opened);
    QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query")));
    const QString edited = EditorTest::describe(model(w)->root());

    // The file is written from outside the window. The watcher shows the reload bar within at most
    // 6 seconds.
    TestFiles::writeAll(sample(), "<mtd16><tag name=\"Fresh\" id=\"0x1001\"/></mtd16>");
    QTRY_VERIFY_WITH_TIMEOUT(bar(w)->isVisible(), 6000);
    bar(w)->findChild<QPushButton *>(QStringLiteral("m_pb_reload"))->click();
    QCOMPARE(model(w)->data(at(w, "0")).toString(), QStringLiteral("Fresh"));
    QCOMPARE(opened.count(), 1);
    QCOMPARE(opened.first().at(1).toString(), sample());
    QVERIFY(stack(w)->isClean());
    // The reload is recorded as a "Replace data" step that becomes the clean point. That is why
    // the title loses its "*" while the earlier edit can still be undone.
    QCOMPARE(stack(w)->text(stack(w)->count() - 1), QStringLiteral("Replace data"));
    // The title shows the name given to initialize, not the file name.
    QCOMPARE(w.windowTitle(), "Defs " + Bracket);
    // Undoing past the reload brings back the edited tree. Since the clean point is now after the
    // reload, the "*" returns.
    QVERIFY(trigger(w, "Edit", "Undo"));
    QCOMPARE(EditorTest::describe(model(w)->root()), edited);
    QCOMPARE(w.windowTitle(), "Defs * " + Bracket);

    // A file that no longer reads: the box, and the bar again.
    TestFiles::writeAll(sample(), "<mtd16><broken");
    QTRY_VERIFY_WITH_TIMEOUT(bar(w)->isVisible(), 6000);
    // The box about the unreadable file is closed. The bar stays visible, offering the reload
    // again, and the tree is unchanged.
    const Pending close = press(QMessageBox::Close);
    bar(w)->findChild<QPushButton *>(QStringLiteral("m_pb_reload"))->click();
    QVERIFY(close->answered());
    QVERIFY(bar(w)->isVisible());
    QCOMPARE(EditorTest::describe(model(w)->root()), edited);
}

void TestEditorWindow::editing_data()
{
    QTest::addColumn<QByteArray>("xml");
    // Paths are written as row numbers joined by "/", counted from the top level. For example,
    // "2/0/4" is tag row 2, its first child list, and that list's fifth item.
    QTest::addColumn<QString>("selected");   // "" for nothing
    QTest::addColumn<QString>("menuEntry");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("current");    // path after, "-" for none
    QTest::addColumn<int>("type");           // type of the current item, -1 for none
    QTest::addColumn<QStringList>("steps");

    const QByteArray empty("<mtd16/>");
    const QByteArray sample = EditorTest::sampleXml();
    const QStringList none;
    // On an empty tree, either insert works with nothing selected and creates tag 0. On a
    // non-empty tree, the same entries are disabled without a selection.
    QTest::newRow("insert after, empty tree") << empty << "" << "Insert after" << true << "0" << int(Tag)
                                              << QStringList{"Insert tag"};
    QTest::newRow("insert before, empty tree") << empty << "" << "Insert before" << true << "0" << int(Tag)
                                               << QStringList{"Insert tag"};
    QTest::newRow("insert after, nothing selected") << sample << "" << "Insert after" << false << "-" << -1 << none;
    QTest::newRow("insert before, nothing selected") << sample << "" << "Insert before" << false << "-" << -1
                                                     << none;
    // The enums list at 2/0 holds four enums, 2/0/0 to 2/0/3. Insert after on the list appends a
    // fifth at 2/0/4, and Insert before puts the new one at 2/0/0.
    QTest::newRow("insert after, list") << sample << "2/0" << "Insert after" << true << "2/0/4" << int(Enum)
                                        << QStringList{"Insert enum"};
    QTest::newRow("insert before, list") << sample << "2/0" << "Insert before" << true << "2/0/0" << int(Enum)
                                         << QStringList{"Insert enum"};
    QTest::newRow("insert after, bit") << sample << "4/0/1" << "Insert after" << true << "4/0/2" << int(Bit)
                                       << QStringList{"Insert bit"};
    QTest::newRow("insert before, tag") << sample << "1" << "Insert before" << true << "1" << int(Tag)
                                        << QStringList{"Insert tag"};
    // Adding a list to a tag that has none creates it at 1/0 as an "Insert item" step.
    QTest::newRow("add enums") << sample << "1" << "Add enums" << true << "1/0" << int(Enums)
                               << QStringList{"Insert item"};
    // When the bit at 4/0/1 already lies in a bits list, Add bits only moves the current index to
    // that list and adds no step. On an enum of tag 2, a new bits list goes in at 2/0, ahead of
    // the enums.
    QTest::newRow("add bits, existing") << sample << "4/0/1" << "Add bits" << true << "4/0" << int(Bits) << none;
    QTest::newRow("add bits before enums") << sample << "2/0/1" << "Add bits" << true << "2/0" << int(Bits)
                                           << QStringList{"Insert item"};
    QTest::newRow("add bits, nothing selected") << sample << "" << "Add bits" << false << "-" << -1 << none;
    // Deleting the last enum leaves no current index. Deleting a middle one makes the next enum,
    // moved up into 2/0/1, current.
    QTest::newRow("delete last child") << sample << "2/0/3" << "Delete" << true << "-" << -1
                                       << QStringList{"Remove enum"};
    QTest::newRow("delete middle") << sample << "2/0/1" << "Delete" << true << "2/0/1" << int(Enum)
                                   << QStringList{"Remove enum"};
    // Clear all is a "New" step. On an empty tree the entry is still enabled but records nothing.
    QTest::newRow("clear all") << sample << "2" << "Clear all" << true << "-" << -1 << QStringList{"New"};
    QTest::newRow("clear all, empty tree") << empty << "" << "Clear all" << true << "-" << -1 << none;
}

void TestEditorWindow::editing()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, selected);
    QFETCH(QString, menuEntry);
    QFETCH(bool, enabled);
    QFETCH(QString, current);
    QFETCH(int, type);
    QFETCH(QStringList, steps);
    TestFiles::writeAll(sample(), xml);
    EditorWindow w;
    w.initialize(sample(), QString());
    if (!selected.isEmpty())
        select(w, at(w, selected, 1));
    QCOMPARE(trigger(w, "Edit", menuEntry), enabled);
    // pathOf writes the current index in the path form used by the rows, or "-" for none.
    QCOMPARE(pathOf(view(w)->currentIndex()), current);
    if (type >= 0)
        QCOMPARE(int(model(w)->index2item(view(w)->currentIndex())->type), type);
    QStringList texts;
    for (int i = 0; i < stack(w)->count(); ++i)
        texts << stack(w)->text(i);
    QCOMPARE(texts, steps);
    // Actions follow the current index.
    const bool valid = view(w)->currentIndex().isValid();
    QCOMPARE(action(w, "Edit", "Delete")->isEnabled(), valid);
    QCOMPARE(action(w, "Edit", "Paste")->isEnabled(), valid);
    QCOMPARE(action(w, "Edit", "Add enums")->isEnabled(), valid);
    // Insert after is also enabled when nothing is current, provided the tree is empty.
    QCOMPARE(action(w, "Edit", "Insert after")->isEnabled(), valid || model(w)->rowCount() == 0);
    // Undoing the single step must give back exactly the tree parsed from the row's XML.
    if (!steps.isEmpty()) {
        QVERIFY(trigger(w, "Edit", "Undo"));
        QCOMPARE(EditorTest::describe(model(w)->root()),
                 EditorTest::describe(QScopedPointer<Item>(EditorTest::parseTree(xml)).data()));
    }
}

// Cut, copy and paste through the system clipboard.
void TestEditorWindow::clipboard()
{
    EditorWindow w;
    w.show();
    w.initialize(sample(), QString());
    const QString before = EditorTest::describe(model(w)->root());
    select(w, at(w, "2"));
    // Copying tag 2 puts its XML under text/xml and, as plain text, the tag's name and code: "Mode
    // 0x1002".
    QVERIFY(trigger(w, "Edit", "Copy"));
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime);
    QVERIFY(mime->data(QStringLiteral("text/xml")).contains("name=\"Mode\""));
    QCOMPARE(mime->text(), QStringLiteral("Mode 0x1002"));

    // Pasted with the comment cell of tag 1 selected, the tag at row 1 then reads "Mode" and stays
    // current.
    select(w, at(w, "1", 2));
    QVERIFY(trigger(w, "Edit", "Paste"));
    QCOMPARE(pathOf(view(w)->currentIndex()), QStringLiteral("1"));
    QCOMPARE(model(w)->data(at(w, "1")).toString(), QStringLiteral("Mode"));

    // An enum pasted on a tag without enums: its new list is shown open.
    select(w, at(w, "3/0/1"));
    QVERIFY(trigger(w, "Edit", "Cut"));
    // After the cut, the list at 3/0 keeps three entries, the cut enum being gone.
    QCOMPARE(model(w)->rowCount(at(w, "3/0")), 3);
    select(w, at(w, "2"));
    QVERIFY(trigger(w, "Edit", "Paste"));
    QCOMPARE(pathOf(view(w)->currentIndex()), QStringLiteral("2/0/0"));
    QCOMPARE(model(w)->data(at(w, "2/0/0")).toString(), QStringLiteral("On"));

    // A list pasted on a tag: the tag is shown open.
    QApplication::clipboard()->setMimeData(model(w)->copy(at(w, "5/0")));
    select(w, at(w, "3"));
    QVERIFY(trigger(w, "Edit", "Paste"));
    QCOMPARE(pathOf(view(w)->currentIndex()), QStringLiteral("3/0"));
    QVERIFY(view(w)->isExpanded(at(w, "3")));

    // Plain text from another program renames the selected cell.
    QMimeData *text = new QMimeData;
    text->setText(QStringLiteral("Renamed"));
    QApplication::clipboard()->setMimeData(text);
    // Column 0 is the name cell that the plain text replaces.
    select(w, at(w, "0", 0));
    QVERIFY(trigger(w, "Edit", "Paste"));
    QCOMPARE(model(w)->data(at(w, "0")).toString(), QStringLiteral("Renamed"));

    // Undoing every step returns the loaded tree, so each cut and paste was one undoable step.
    while (stack(w)->canUndo())
        stack(w)->undo();
    QCOMPARE(EditorTest::describe(model(w)->root()), before);
}

void TestEditorWindow::uncarriableTextRefused_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("text");
    // XML 1.0 cannot hold a control character other than tab, newline and carriage return, the
    // noncharacter U+FFFE, or an unpaired surrogate. Each of these texts reaches the comment in
    // all three ways, giving nine rows.
    const QString control = QStringLiteral("a") + QChar(1) + QStringLiteral("b");
    const QString noncharacter = QStringLiteral("a") + QChar(0xFFFE);
    const QString lone = QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("b");
    for (const char *way : { "paste", "drop", "editor" }) {
        QTest::newRow(qPrintable(QStringLiteral("%1, control character").arg(QLatin1String(way))))
            << way << control;
        QTest::newRow(qPrintable(QStringLiteral("%1, U+FFFE").arg(QLatin1String(way)))) << way << noncharacter;
        QTest::newRow(qPrintable(QStringLiteral("%1, lone surrogate").arg(QLatin1String(way)))) << way << lone;
    }
}

// A comment that no definitions file can carry is not taken, however it
// comes; a paste or drop says why. Saving goes on to work.
void TestEditorWindow::uncarriableTextRefused()
{
    QFETCH(QString, way);
    QFETCH(QString, text);
    EditorWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.initialize(sample(), QString());
    // Column 2 of tag 1 is its comment cell.
    const QModelIndex cell = at(w, "1", 2);
    const QString before = model(w)->data(cell, Qt::EditRole).toString();
    select(w, cell);
    // The text into the comment cell by paste, drop or the cell's editor;
    // the editor's own text afterwards, or before when it took none.
    const auto deliver = [&](const QString &what) {
        QString edited;
        if (way == QLatin1String("paste")) {
            auto *mime = new QMimeData;
            mime->setText(what);
            QApplication::clipboard()->setMimeData(mime);
            trigger(w, "Edit", "Paste");
        } else if (way == QLatin1String("drop")) {
            // Scrolling makes visualRect give a point inside the visible viewport.
            view(w)->scrollTo(cell);
            const QPoint centre = view(w)->visualRect(cell).center();
            QMimeData mime;
            mime.setText(what);
            QWidget *viewport = view(w)->viewport();
            // The three drag events go to the viewport in the order a real drag delivers them.
            QDragEnterEvent enter(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QDragMoveEvent move(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QDropEvent drop(centre, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
        } else {
            view(w)->edit(cell);
            auto *editor = view(w)->viewport()->findChild<QLineEdit *>();
            // Returning this text makes the later comparison fail with a readable value when no
            // line edit opened.
            if (!editor)
                return QStringLiteral("no editor");
            editor->selectAll();
            editor->insert(what);
            edited = editor->text();
            // The delegate commits and closes the editor in a queued call.
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::processEvents();
            // Processing deferred deletes removes the closed editor, so a second call's findChild
            // cannot pick it up.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return edited;
    };

    const QString left = deliver(text);
    // In the editor row, the line edit itself refuses the insert, so its text is still the old
    // comment.
    if (way == QLatin1String("editor"))
        QCOMPARE(left, before);
    QCOMPARE(model(w)->data(cell, Qt::EditRole).toString(), before);
    // The refused text creates no undo step.
    QCOMPARE(stack(w)->count(), 0);
    // Paste and drop report the refusal in the messages; the editor just keeps its old text.
    if (way != QLatin1String("editor"))
        QVERIFY2(messages(w).contains(QStringLiteral("cannot carry")), qPrintable(messages(w)));

    // A text that can be stored comes through the same way, and saves.
    QCOMPARE(deliver(QStringLiteral("fine")), way == QLatin1String("editor") ? QStringLiteral("fine") : QString());
    QCOMPARE(model(w)->data(cell, Qt::EditRole).toString(), QStringLiteral("fine"));
    QVERIFY(w.save(sample()));
    QVERIFY(readAll(sample()).contains("comment=\"fine\""));
}

// Definitions from another program on the clipboard, in UTF-16 with half
// of a surrogate pair in a comment: not pasted, and the message names the
// entry.
void TestEditorWindow::uncarriableDefinitionsNotPasted()
{
    EditorWindow w;
    w.show();
    w.initialize(sample(), QString());
    // The row count taken before the paste shows that nothing was added.
    const int rows = model(w)->rowCount();
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><tag name=\"Extra\" id=\"0x1005\">"
                                       "<enums><enum name=\"Low\" id=\"0\" comment=\"a")
        + QChar(0xDC00) + QStringLiteral("\"/></enums></tag>");
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("text/xml"),
                  QByteArray("\xff\xfe") + QByteArray(reinterpret_cast<const char *>(xml.utf16()), xml.size() * 2));
    QApplication::clipboard()->setMimeData(mime);
    select(w, at(w, "1"));
    QVERIFY(trigger(w, "Edit", "Paste"));
    // The refused paste adds no tag and leaves no undo step.
    QCOMPARE(model(w)->rowCount(), rows);
    QCOMPARE(stack(w)->count(), 0);
    QVERIFY2(messages(w).contains(QStringLiteral("enum \"Low\" of tag \"Extra\" holds characters that a definitions "
                                                 "file cannot carry")),
             qPrintable(messages(w)));
}

// The item dialog of a tag without a code shows no code, and a code typed
// there is given to the tag, 0x0000 too.
void TestEditorWindow::tagWithoutCodeInDialog()
{
    // The second tag, "Open", has no id attribute.
    TestFiles::writeAll(sample(), "<mtd16>\n<tag name=\"A\" id=\"0x1001\"/>\n<tag name=\"Open\"/>\n</mtd16>\n");
    EditorWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.initialize(sample(), QString());
    // The starting value tells a dialog that never came apart from one that showed an empty code.
    QString shown = QStringLiteral("unset");
    // Runs when the item dialog appears. It reads the code box m_te_id, types 0x0000 and confirms.
    const Pending edit = TestModal::answer<EditorItemEditDialog>([&shown](EditorItemEditDialog *dialog) {
        auto *code = dialog->findChild<QComboBox *>(QStringLiteral("m_te_id"));
        shown = code->currentText();
        code->setEditText(QStringLiteral("0x0000"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    const QModelIndex open = at(w, "1");
    view(w)->scrollTo(open);
    const QPoint centre = view(w)->visualRect(open).center();
    // The first click makes the row current; the double click then opens the dialog.
    QTest::mouseClick(view(w)->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view(w)->viewport(), Qt::LeftButton, {}, centre);
    QVERIFY(edit->answered());
    QCOMPARE(shown, QString());
    const Item *tag = model(w)->index2item(open);
    // A code of zero still counts as set: hasId is true, the cell shows "0x0000", and the change
    // is one undo step.
    QVERIFY(tag->hasId);
    QCOMPARE(tag->id, quint64(0));
    QCOMPARE(model(w)->data(at(w, "1", 1)).toString(), QStringLiteral("0x0000"));
    QCOMPARE(stack(w)->count(), 1);
}

// A double click on an entry opens the item dialog, applied as one step;
// on a list it opens nothing.
void TestEditorWindow::doubleClick()
{
    EditorWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.initialize(sample(), QString());
    view(w)->expandAll();
    // Scrolls the cell into view and then clicks and double-clicks its centre, as a user would.
    const auto doubleClickAt = [&w](const QModelIndex &index) {
        view(w)->scrollTo(index);
        const QPoint centre = view(w)->visualRect(index).center();
        QTest::mouseClick(view(w)->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(view(w)->viewport(), Qt::LeftButton, {}, centre);
    };

    {
        // Any modal widget that appeared within 300 ms would be closed and counted. On a list,
        // none may appear.
        const Pending nothing = TestModal::answer<QWidget>([](QWidget *modal) { modal->close(); }, nullptr, 300);
        doubleClickAt(at(w, "2/0"));
        QTest::qWait(350);
        QVERIFY(!nothing->answered());
    }

    const Pending edit = TestModal::answer<EditorItemEditDialog>([](EditorItemEditDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("m_le_name"))->setText(QStringLiteral("Running"));
        dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    // The double click goes on column 1 of the enum at 2/0/1.
    doubleClickAt(at(w, "2/0/1", 1));
    QVERIFY(edit->answered());
    QCOMPARE(model(w)->data(at(w, "2/0/1")).toString(), QStringLiteral("Running"));
    QCOMPARE(stack(w)->count(), 1);
    QCOMPARE(stack(w)->text(0), QStringLiteral("Change item"));
    // The double click opens no in-place editor after the dialog.
    QTest::qWait(50);
    QVERIFY(!view(w)->viewport()->findChild<QLineEdit *>());
}

void TestEditorWindow::viewers()
{
    EditorWindow w;
    w.initialize(sample(), QString());
    const Item *root = model(w)->root();
    // For each View entry, the expected title and the text that the matching writer makes from the
    // same root, plus whether a C or Lua highlighter should be attached.
    const struct { const char *entry; const char *title; QByteArray text; bool c; bool lua; } views[] = {
        { "View generated header", "MTD16 generated header", WriterHeader().encode(root), true, false },
        { "View generated Lua", "MTD16 generated Lua", WriterLua().encode(root), false, true },
        { "View generated C++ Include File", "MTD16 generated C++", WriterCpp().encode(root), false, false },
        { "View generated C++ Lookup Table", "MTD16 generated C++ Lookup Tables", WriterCppLut().encode(root),
          false, false },
        { "View generated C#", "MTD16 generated C#", WriterCs().encode(root), false, false },
    };
    for (const auto &v : views) {
        // Comparing child dialogs before and after finds the new viewer, even with viewers from
        // earlier rounds still open.
        const QList<QDialog *> before = w.findChildren<QDialog *>();
        QVERIFY(trigger(w, "View", QLatin1String(v.entry)));
        QDialog *viewer = nullptr;
        for (QDialog *d : w.findChildren<QDialog *>())
            if (!before.contains(d))
                viewer = d;
        QVERIFY2(viewer, v.entry);
        QCOMPARE(viewer->windowTitle(), QLatin1String(v.title));
        QVERIFY(viewer->isVisible());
        // Viewers delete themselves on close, so each trigger makes a new one.
        QVERIFY(viewer->testAttribute(Qt::WA_DeleteOnClose));
        QPlainTextEdit *text = viewer->findChild<QPlainTextEdit *>();
        QVERIFY(text && text->isReadOnly());
        QVERIFY(!v.text.isEmpty());
        QCOMPARE(text->toPlainText(), QString::fromUtf8(v.text));
        // Only the header gets the C highlighter and only the Lua view gets the Lua one; the C++
        // and C# views get neither.
        QCOMPARE(bool(text->findChild<HighlighterC *>()), v.c);
        QCOMPARE(bool(text->findChild<HighlighterLua *>()), v.lua);
        // Viewers use the model's code font.
        QCOMPARE(text->font().family(), model(w)->fixedFont().family());
    }
}

void TestEditorWindow::fonts()
{
    EditorWindow w;
    QFont code(QStringLiteral("DejaVu Sans Mono"), 13);
    QFont comment(QStringLiteral("DejaVu Serif"), 11);
    {
        QString title;
        // chooseFont answers the font dialog with the given font and keeps the dialog's title.
        const Pending answer = chooseFont(code, &title);
        QVERIFY(trigger(w, "View", "Chose Code Font"));
        QCOMPARE(title, QStringLiteral("Chose font for code"));
    }
    {
        const Pending answer = chooseFont(comment);
        QVERIFY(trigger(w, "View", "Chose Comment Font"));
        QVERIFY(answer->answered());
    }
    // The chosen code font reaches the model at once.
    QCOMPARE(model(w)->fixedFont().family(), QStringLiteral("DejaVu Sans Mono"));
    QSettings settings;
    QFont stored;
    // Fonts are stored as QFont strings. fromString returns false on text it cannot read, which
    // fails the check.
    QVERIFY(stored.fromString(settings.value(QStringLiteral("MTD16Editor/FixedFont")).toString()));
    QCOMPARE(stored.family(), QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(stored.pointSize(), 13);
    QVERIFY(stored.fromString(settings.value(QStringLiteral("MTD16Editor/CommentFont")).toString()));
    QCOMPARE(stored.family(), QStringLiteral("DejaVu Serif"));
    // The next window starts with them; an empty text changes nothing.
    EditorWindow next;
    QCOMPARE(model(next)->commentFont().family(), QStringLiteral("DejaVu Serif"));
    // With an empty stored code font, a new window keeps the default font of a fresh EditorModel.
    settings.setValue(QStringLiteral("MTD16Editor/FixedFont"), QString());
    EditorWindow third;
    QCOMPARE(model(third)->fixedFont(), EditorModel().fixedFont());
}

void TestEditorWindow::floatingDockFollowsWindow()
{
    EditorWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QDockWidget *undo = dock(w, "UndoDock");
    // The undo dock floats as its own top-level window, which is why it must follow the main
    // window's hiding and showing.
    QVERIFY(trigger(w, "View", "Undo History"));
    QVERIFY(undo->isVisible() && undo->isFloating());
    // A message makes the docked message dock visible.
    w.message(QStringLiteral("docked"));
    QDockWidget *messagesDock = dock(w, "MessageDock");
    QVERIFY(messagesDock->isVisible());

    w.hide();
    QVERIFY(!undo->isVisible());
    w.show();
    QVERIFY(undo->isVisible());
    QVERIFY(messagesDock->isVisible());
    // A dock the user closed stays closed.
    undo->close();
    w.hide();
    w.show();
    QVERIFY(!undo->isVisible());
}

// At the first start the messages show a few lines, wherever the window
// is when the first one comes; a stored layout keeps the height the user
// gave them.
void TestEditorWindow::messageDockFirstHeight_data()
{
    // beforeShow true sends the first message before the window is shown, false after it is on
    // screen.
    QTest::addColumn<bool>("beforeShow");
    QTest::newRow("shown first") << false;
    QTest::newRow("message first") << true;
}

void TestEditorWindow::messageDockFirstHeight()
{
    QFETCH(bool, beforeShow);
    int stored = 0;
    {
        EditorWindow w;
        if (beforeShow)
            w.message(QStringLiteral("first"));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        if (!beforeShow)
            w.message(QStringLiteral("first"));
        QTextEdit *text = dock(w, "MessageDock")->findChild<QTextEdit *>();
        // The first height must show between four and eight lines. For example, with a line
        // spacing of 15 pixels that is 60 to 120 pixels.
        const int line = text->fontMetrics().lineSpacing();
        QTRY_VERIFY2(text->viewport()->height() >= 4 * line && text->viewport()->height() <= 8 * line,
                     qPrintable(QStringLiteral("%1 pixels for lines of %2").arg(text->viewport()->height()).arg(line)));

        // Doubling the dock's height goes past eight lines and stands for a height the user chose.
        w.resizeDocks({ dock(w, "MessageDock") }, { 2 * dock(w, "MessageDock")->height() }, Qt::Vertical);
        QTRY_VERIFY(text->viewport()->height() > 8 * line);
        stored = text->viewport()->height();
        // Closing stores the layout, so the next window must restore the same viewport height.
        QVERIFY(w.close());
    }
    EditorWindow next;
    next.show();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QTextEdit *text = dock(next, "MessageDock")->findChild<QTextEdit *>();
    QTRY_COMPARE(text->viewport()->height(), stored);
    // A message in the restored window must not reset the height to the first-start size.
    next.message(QStringLiteral("again"));
    QTest::qWait(100);
    QCOMPARE(text->viewport()->height(), stored);
}

// QTEST_MAIN creates the application object that widgets need and runs every private slot in
// order. The moc include is needed because the class with Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestEditorWindow)
#include "tst_editor_window.moc"
