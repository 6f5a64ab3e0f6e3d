// The main window's bookmark files: the file of the last run or of the
// command line loaded at start, opening with warnings and errors, saving
// under the file's name or a new one, and the question about unsaved
// bookmarks before another file is opened or the window closes.
#include "bookmark-file.h"
#include "mainwindow-fixture.h"
#include "dialog_answers.h"
#include "test_files.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// Under AddressSanitizer freed memory is filled: a read of a freed object
// inside Qt's own code, which the sanitizer does not watch, then fails at
// once instead of finding the old contents. Other builds ignore this.
extern "C" const char *__asan_default_options()
{
    return "max_free_fill_size=1048576";
}

namespace {

QByteArray fileOf(const QStringList &labels)
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<mtdbm>\n";
    for (const QString &label : labels)
        xml += "  <bookmark>\n    <text>" + label.toUtf8() + "</text>\n    <message>Msg=(Count=1)</message>\n"
               "  </bookmark>\n";
    return xml + "</mtdbm>\n";
}

QStringList labelsOf(const BookmarkList *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->action(i)->text();
    return out;
}

QString lastBookmarksSetting()
{
    return QSettings().value(QStringLiteral("MainWindow/LastBookmarksPath")).toString();
}

void addBookmark(MainWindow &window, const QString &label)
{
    auto *action = new QAction(label, nullptr);
    action->setData(QStringLiteral("Msg=(Count=2)"));
    window.bookmarkList()->addAction(action);
}

} // namespace

class TestMainWindowBookmarks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void loadAtStart_data();
    void loadAtStart();
    void openWithWarnings();
    void saveAndSaveAs();
    void saveFailureKeepsListDirty();
    void canDiscard_data();
    void canDiscard();
    void openWhileDirtyAndSaveFails();
    void destroyedWhileShown();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestMainWindowBookmarks::initTestCase()
{
    WindowRig::setIdentity();
}

void TestMainWindowBookmarks::init()
{
    QSettings().clear();
    m_dir.reset(new QTemporaryDir(TestFiles::tempBase("bookmarks")));
    QVERIFY(m_dir->isValid());
}

void TestMainWindowBookmarks::loadAtStart_data()
{
    QTest::addColumn<QString>("remembered");   // the setting's file
    QTest::addColumn<QString>("given");        // the file of "-b"
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("row");

    QTest::newRow("the last file") << "last.mtdbm" << "" << QStringList{ "Last" }
                                   << "Main|Loaded bookmarks from last.mtdbm|1";
    QTest::newRow("the command line wins") << "last.mtdbm" << "given.mtdbm" << QStringList{ "Given" }
                                           << "Main|Loaded bookmarks from given.mtdbm|1";
    QTest::newRow("a file that does not load") << "" << "broken.mtdbm" << QStringList() << "Bookmarks|Error: %1";
    QTest::newRow("none") << "" << "" << QStringList() << "";
}

void TestMainWindowBookmarks::loadAtStart()
{
    QFETCH(QString, remembered);
    QFETCH(QString, given);
    QFETCH(QStringList, labels);
    QFETCH(QString, row);
    TestFiles::writeAll(path("last.mtdbm"), fileOf({ "Last" }));
    TestFiles::writeAll(path("given.mtdbm"), fileOf({ "Given" }));
    TestFiles::writeAll(path("broken.mtdbm"), "<mtdbm><bookmark>");
    if (!remembered.isEmpty())
        QSettings().setValue(QStringLiteral("MainWindow/LastBookmarksPath"), path(remembered));
    QStringList options;
    if (!given.isEmpty())
        options << QStringLiteral("-b") << path(given);

    WindowRig rig(options);
    QVERIFY(rig.window->bookmarkList());
    QCOMPARE(labelsOf(rig.window->bookmarkList()), labels);
    QVERIFY(!rig.window->bookmarkList()->isDirty());
    const QStringList rows = rig.rowsFrom(0);
    if (row.isEmpty()) {
        QCOMPARE(rows, QStringList());
    } else if (row.contains("%1")) {
        QCOMPARE(rows.size(), 2);
        QVERIFY2(rows.at(0).startsWith(row.arg(path(given))), qPrintable(rows.at(0)));
    } else {
        QCOMPARE(rows, QStringList({ row }));
    }
}

// Warnings come as rows of "Main"; the file's other bookmarks load, and
// the file becomes the remembered one.
void TestMainWindowBookmarks::openWithWarnings()
{
    WindowRig rig;
    const QString file = path("odd.mtdbm");
    TestFiles::writeAll(file, "<mtdbm><folder/><bookmark><text>One</text></bookmark></mtdbm>");
    const auto dialog = choose(file);
    rig.action("m_act_open_bookmarks")->trigger();
    QVERIFY(dialog->answered());
    QCOMPARE(labelsOf(rig.window->bookmarkList()), QStringList({ "One" }));
    QCOMPARE(lastBookmarksSetting(), file);
    QCOMPARE(rig.window->bookmarksPath(), file);
    // The channels' delayed start may report while the dialog is open.
    const QStringList rows = rig.rowsFrom(0).filter(QRegularExpression(QStringLiteral("^Main\\|")));
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), "Main|Warning: " + file + ", Line 1, Column 16:|1");
    QCOMPARE(rows.at(1), QStringLiteral("Main|  Unexpected element <folder>. Expected <bookmark>.|1"));
    QCOMPARE(rows.at(2), QStringLiteral("Main|Loaded bookmarks from odd.mtdbm|1"));
    QVERIFY(!rig.action("m_act_save_bookmarks")->isEnabled());
}

// "Save" without a file of the list asks for a name; "Save as" does not
// make the new name the list's file; "Save" of a loaded list writes its
// file and keeps the previous one as ".bak".
void TestMainWindowBookmarks::saveAndSaveAs()
{
    WindowRig rig;
    addBookmark(*rig.window, QStringLiteral("First"));
    QVERIFY(rig.action("m_act_save_bookmarks")->isEnabled());
    const QString first = path("first.mtdbm");
    {
        const auto dialog = choose(first);
        rig.action("m_act_save_bookmarks")->trigger();
        QVERIFY(dialog->answered());
    }
    QVERIFY(!rig.window->bookmarkList()->isDirty());
    QVERIFY(!rig.action("m_act_save_bookmarks")->isEnabled());
    QCOMPARE(lastBookmarksSetting(), first);
    QVERIFY(rig.window->bookmarksPath().isEmpty());

    // Still no file of its own: "Save" asks again (and is cancelled).
    addBookmark(*rig.window, QStringLiteral("Second"));
    {
        const auto dialog = choose(QString());
        QVERIFY(!rig.window->onSaveBookmarks());
        QVERIFY(dialog->answered());
    }
    QVERIFY(rig.window->bookmarkList()->isDirty());

    QVERIFY(rig.window->loadBookmarks(first));
    addBookmark(*rig.window, QStringLiteral("Third"));
    QVERIFY(rig.window->onSaveBookmarks());
    BookmarkList back;
    BookmarkParser reader(&back);
    QVERIFY(reader.parse(first));
    QCOMPARE(labelsOf(&back), QStringList({ "First", "Third" }));
    BookmarkParser previous(&back);
    QVERIFY(previous.parse(first + ".bak"));
    QCOMPARE(labelsOf(&back), QStringList({ "First" }));
}

void TestMainWindowBookmarks::saveFailureKeepsListDirty()
{
    WindowRig rig;
    addBookmark(*rig.window, QStringLiteral("Kept"));
    const QString blocker = path("plain-file");
    TestFiles::writeAll(blocker, "x");
    const int first = rig.window->traceModel()->rowCount();
    QVERIFY(!rig.window->saveBookmarks(blocker + "/list.mtdbm"));
    QVERIFY(rig.window->bookmarkList()->isDirty());
    QCOMPARE(rig.rowsFrom(first),
             QStringList({ "Bookmarks|Cannot open " + blocker + "/list.mtdbm for writing: Not a directory|2" }));
    QVERIFY(lastBookmarksSetting().isEmpty());
}

// Closing with unsaved bookmarks asks; Save that works and Discard close
// the window, Cancel and Save that fails keep it open and write no layout.
void TestMainWindowBookmarks::canDiscard_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("closes");

    QTest::newRow("save") << int(QMessageBox::Save) << false << true;
    QTest::newRow("discard") << int(QMessageBox::Discard) << false << true;
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false;
    QTest::newRow("save that fails") << int(QMessageBox::Save) << true << false;
}

void TestMainWindowBookmarks::canDiscard()
{
    QFETCH(int, button);
    QFETCH(bool, saveFails);
    QFETCH(bool, closes);
    const QString file = path("list.mtdbm");
    TestFiles::writeAll(file, fileOf({ "Old" }));
    WindowRig rig({ QStringLiteral("-b"), file });
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get(), 10000));
    addBookmark(*rig.window, QStringLiteral("New"));
    if (saveFails)
        QVERIFY(QDir().mkpath(file + ".bak/full"));

    QString question;
    const auto box = TestModal::press(QMessageBox::StandardButton(button), &question);
    rig.window->close();
    QVERIFY(box->answered());
    QCOMPARE(question, QStringLiteral("There are unsaved bookmarks. What do you want to do?"));
    QCOMPARE(rig.window->isVisible(), !closes);
    QCOMPARE(QSettings().contains(QStringLiteral("MainWindow/Geometry")), closes);
    BookmarkList onDisk;
    BookmarkParser reader(&onDisk);
    QVERIFY(reader.parse(file));
    const bool saved = button == QMessageBox::Save && !saveFails;
    QCOMPARE(labelsOf(&onDisk), saved ? QStringList({ "Old", "New" }) : QStringList({ "Old" }));
    QCOMPARE(rig.window->bookmarkList()->isDirty(), !saved);
}

// Opening another file with unsaved bookmarks, answered with Save that
// fails: the other file is not loaded and nothing is asked again.
void TestMainWindowBookmarks::openWhileDirtyAndSaveFails()
{
    WindowRig rig;
    addBookmark(*rig.window, QStringLiteral("Unsaved"));
    const QString blocker = path("plain-file");
    TestFiles::writeAll(blocker, "x");
    TestFiles::writeAll(path("other.mtdbm"), fileOf({ "Other" }));
    const auto box = TestModal::press(QMessageBox::Save);
    // The save asks for a name: one below a regular file, which fails.
    const auto saveAs = TestModal::answer<QFileDialog>(
        [&](QFileDialog *dialog) {
            TestModal::selectFile(dialog, blocker + "/list.mtdbm");
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        },
        [](QFileDialog *dialog) { return dialog->acceptMode() == QFileDialog::AcceptSave; });
    const auto open = TestModal::answer<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); },
                                                     [](QFileDialog *dialog) {
                                                         return dialog->acceptMode() == QFileDialog::AcceptOpen;
                                                     },
                                                     60000);
    rig.action("m_act_open_bookmarks")->trigger();
    QVERIFY(box->answered());
    QVERIFY(saveAs->answered());
    QVERIFY(!open->answered());
    QCOMPARE(labelsOf(rig.window->bookmarkList()), QStringList({ "Unsaved" }));
    QVERIFY(rig.window->bookmarkList()->isDirty());
}

// A window ended without being closed first (as when the program is ended
// another way, or a test lets go of it): the trace is laid out once more
// while the window goes, and reads the style then.
void TestMainWindowBookmarks::destroyedWhileShown()
{
    WindowRig rig;
    rig.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(rig.window.get(), 10000));
    addBookmark(*rig.window, QStringLiteral("Unsaved"));
    // Rows that the view has yet to lay out when the window goes.
    for (int i = 0; i < 20; ++i)
        rig.window->message(QStringLiteral("row %1").arg(i));
    QVERIFY(rig.window->isVisible());
    rig.window.reset();
}

QTEST_MAIN(TestMainWindowBookmarks)
#include "tst_mainwindow_bookmarks.moc"
