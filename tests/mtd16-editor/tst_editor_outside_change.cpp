// The editor window against a file that someone else changes on disk: a
// save asks first, and each answer does what it says; the change bar goes
// with what it reports, and the watch holds across saves, opens and reloads.
// The outside edits are those of a user: "sed -i", a rewrite in place, a
// file removed and written anew.
#include "window-test.h"

#include "child_process.h"
#include "immutable_file.h"
#include "requirement.h"
#include "test_files.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace MTD16;
using namespace WindowTest;
using TestFiles::readAll;

namespace {

// Long enough for the watcher and the bar's three polls on a loaded machine.
const int Wait = 15000;

// A typical outside edit: a comment changed with "sed -i", which writes a
// new file and renames it over the old one.
const char SedScript[] = "s/Asks for the state/Asks the device/";
const char SedResult[] = "Asks the device";

bool sedInPlace(const QString &path, const char *script = SedScript)
{
    return TestChild::run(QStringLiteral("sed"), { QStringLiteral("-i"), QLatin1String(script), path }).exitCode == 0;
}

QAbstractButton *labelled(QMessageBox *box, const QString &label)
{
    for (QAbstractButton *button : box->buttons()) {
        if (button->text().remove(QLatin1Char('&')) == label)
            return button;
    }
    return nullptr;
}

// Answers the save's question (the box that offers Overwrite; another box
// shown meanwhile is left to its own answer) with the button labelled
// `label`, and keeps the box's text and informative text.
Pending answerSaveQuestion(const QString &label, QString *text, int timeoutMs = TestModal::AnswerTimeoutMs)
{
    return TestModal::answer<QMessageBox>(
        [=](QMessageBox *box) {
            *text = box->text() + QLatin1Char('\n') + box->informativeText();
            if (QAbstractButton *button = labelled(box, label))
                button->click();
            else
                box->reject(); // not the answer the test meant: its checks fail
        },
        [](QMessageBox *box) { return labelled(box, QStringLiteral("Overwrite")) != nullptr; }, timeoutMs);
}

// Saves through the menu where no question about an outside change may
// come (were it asked, it gets `answer`, as a user would give it, and
// `question` keeps it); the warning shown instead is accepted and kept.
bool saveToWarning(const EditorWindow &w, const QString &answer, QString *warning, QString *question)
{
    const Pending asked = answerSaveQuestion(answer, question, 3000);
    const Pending told = TestModal::answer<QMessageBox>(
        [warning](QMessageBox *box) {
            *warning = box->text();
            box->accept();
        },
        [](QMessageBox *box) { return labelled(box, QStringLiteral("Overwrite")) == nullptr; });
    return trigger(w, "File", "Save") && told->answered() && !asked->answered();
}

QLabel *barLabel(const EditorWindow &w)
{
    return bar(w)->findChild<QLabel *>(QStringLiteral("m_lbl_message"));
}

bool barSays(const EditorWindow &w, const QString &text)
{
    return bar(w)->isVisible() && barLabel(w)->text().contains(text);
}

bool noTemporaryLeft(const QString &folder)
{
    return QDir(folder).entryList({ QStringLiteral("*.tmp*"), QStringLiteral("*.new*") }, QDir::Files).isEmpty();
}

} // namespace

class TestEditorOutsideChange : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void saveAfterOutsideChange_data();
    void saveAfterOutsideChange();
    void closeAsksBeforeSaving();
    void removedFileWrittenBack();
    void folderInPlaceOfTheFile();
    void savedWhereTheBackupCannotGo();
    void saveAsElsewhereAsksNothing();
    void barGoesWithOpen();

private:
    QString file(const char *name) const { return dir->filePath(QLatin1String(name)); }
    QString sample() const { return file("defs.mtdef"); }
    // The window on the sample, shown, with one edit not saved.
    bool openEdited(EditorWindow *w);

    QScopedPointer<QTemporaryDir> dir;
};

void TestEditorOutsideChange::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("editortest"));
    qRegisterMetaType<MTD16::Item *>();
}

void TestEditorOutsideChange::init()
{
    QSettings().clear();
    dir.reset(new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("outside-change"))));
    QVERIFY(dir->isValid());
    TestFiles::writeAll(sample(), EditorTest::sampleXml());
}

void TestEditorOutsideChange::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
}

bool TestEditorOutsideChange::openEdited(EditorWindow *w)
{
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return false;
    w->initialize(sample(), QString());
    return model(*w)->rowCount() > 0 && model(*w)->setData(at(*w, "1"), QStringLiteral("Query"));
}

void TestEditorOutsideChange::saveAfterOutsideChange_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("answer"); // empty: no question expected

    // The bar shows the change; the save must still ask.
    QTest::newRow("sed, overwrite") << "sed" << "Overwrite";
    QTest::newRow("sed, reload") << "sed" << "Reload";
    QTest::newRow("sed, cancel") << "sed" << "Cancel";
    // The watcher has not reported yet: the save looks at the disk itself.
    QTest::newRow("before the watcher reports") << "unreported" << "Cancel";
    // Same size and modification time: only the content tells.
    QTest::newRow("same size, time put back") << "same size" << "Cancel";
    // Removed and written anew, word for word: another file all the same.
    QTest::newRow("removed and written anew") << "recreated" << "Cancel";
    QTest::newRow("no outside change") << "none" << "";
}

void TestEditorOutsideChange::saveAfterOutsideChange()
{
    QFETCH(QString, change);
    QFETCH(QString, answer);
    EditorWindow w;
    QVERIFY(openEdited(&w));
    QSignalSpy saved(&w, &EditorWindow::saved);
    QSignalSpy opened(&w, &EditorWindow::opened);
    const QString edited = EditorTest::describe(model(w)->root());
    const QByteArray original = readAll(sample());

    if (change == QLatin1String("sed")) {
        VZ_REQUIRE_PROGRAM(!QStandardPaths::findExecutable(QStringLiteral("sed")).isEmpty(), "sed");
        QVERIFY(sedInPlace(sample()));
        QTRY_VERIFY_WITH_TIMEOUT(barSays(w, QStringLiteral("The file defs.mtdef has been changed outside")), Wait);
    } else if (change == QLatin1String("unreported")) {
        TestFiles::writeAll(sample(), QByteArray(original).replace("Asks for the state", SedResult));
    } else if (change == QLatin1String("same size")) {
        const timespec time = TestFiles::modifiedAt(sample());
        TestFiles::writeAll(sample(), QByteArray(original).replace("Asks for the", "Asks the dev"));
        QVERIFY(TestFiles::setModifiedAt(sample(), time));
        QCOMPARE(QFileInfo(sample()).size(), original.size());
    } else if (change == QLatin1String("recreated")) {
        const timespec time = TestFiles::modifiedAt(sample());
        QVERIFY(QFile::remove(sample()));
        TestFiles::writeAll(sample(), original);
        // Written later, as a new file always is, whatever the clock's grain.
        QVERIFY(TestFiles::setModifiedAt(sample(), time, 2));
    }
    const QByteArray outside = readAll(sample());

    QString text;
    const Pending question = answerSaveQuestion(answer.isEmpty() ? QStringLiteral("Cancel") : answer, &text,
                                                answer.isEmpty() ? 500 : TestModal::AnswerTimeoutMs);
    QVERIFY(trigger(w, "File", "Save"));
    if (answer.isEmpty()) {
        QTest::qWait(600);
        QVERIFY(!question->answered());
        QCOMPARE(saved.count(), 1);
        QVERIFY(readAll(sample()).contains("Query"));
        QCOMPARE(readAll(sample() + ".bak"), original);
        return;
    }
    QVERIFY(question->answered());
    QVERIFY2(text.contains(QLatin1String("The file defs.mtdef has been changed outside this application")),
             qPrintable(text));
    QVERIFY2(text.contains(QLatin1String("defs.mtdef.bak")), qPrintable(text));

    if (answer == QLatin1String("Overwrite")) {
        // As a save always does: the version replaced is kept as ".bak".
        QCOMPARE(saved.count(), 1);
        QVERIFY(readAll(sample()).contains("Query"));
        QCOMPARE(readAll(sample() + ".bak"), outside);
        QVERIFY(stack(w)->isClean());
        QVERIFY(!bar(w)->isVisible());
        // What was written is the new reference: the next save asks nothing.
        QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query2")));
        const Pending none = answerSaveQuestion(QStringLiteral("Cancel"), &text, 500);
        QVERIFY(trigger(w, "File", "Save"));
        QTest::qWait(600);
        QVERIFY(!none->answered());
        QVERIFY(readAll(sample()).contains("Query2"));
        // The file written is watched: a later outside change shows again.
        QVERIFY(sedInPlace(sample(), "s/Query2/Theirs/"));
        QTRY_VERIFY_WITH_TIMEOUT(barSays(w, QStringLiteral("The file defs.mtdef has been changed outside")), Wait);
    } else if (answer == QLatin1String("Reload")) {
        // The disk's tree, as the bar's Reload gives it: one undo step.
        QCOMPARE(saved.count(), 0);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(readAll(sample()), outside);
        QVERIFY(!QFile::exists(sample() + ".bak"));
        QCOMPARE(model(w)->data(at(w, "1")).toString(), QStringLiteral("GetStatus"));
        QVERIFY(EditorTest::describe(model(w)->root()).contains(QLatin1String(SedResult)));
        QVERIFY(stack(w)->isClean());
        QCOMPARE(w.windowTitle(), QStringLiteral("defs.mtdef [MTD16 tag editor]"));
        QVERIFY(!bar(w)->isVisible());
        QVERIFY(trigger(w, "Edit", "Undo"));
        QCOMPARE(EditorTest::describe(model(w)->root()), edited);
        // The file read is watched: a later outside change shows again.
        QVERIFY(sedInPlace(sample(), "s/GetStatus/Theirs/"));
        QTRY_VERIFY_WITH_TIMEOUT(barSays(w, QStringLiteral("The file defs.mtdef has been changed outside")), Wait);
    } else {
        // Nothing written, nothing dropped.
        QCOMPARE(saved.count(), 0);
        QCOMPARE(opened.count(), 0);
        QCOMPARE(readAll(sample()), outside);
        QVERIFY(!QFile::exists(sample() + ".bak"));
        QVERIFY(noTemporaryLeft(dir->path()));
        QCOMPARE(EditorTest::describe(model(w)->root()), edited);
        QVERIFY(!stack(w)->isClean());
        QCOMPARE(w.windowTitle(), QStringLiteral("defs.mtdef * [MTD16 tag editor]"));
    }
}

// The Save of the unsaved-changes question asks as well; Cancel there
// refuses the close.
void TestEditorOutsideChange::closeAsksBeforeSaving()
{
    EditorWindow w;
    QVERIFY(openEdited(&w));
    TestFiles::writeAll(sample(), "<mtd16><tag name=\"Theirs\" id=\"0x1001\"/></mtd16>\n");
    QString text;
    const Pending save = press(QMessageBox::Save);
    const Pending cancel = answerSaveQuestion(QStringLiteral("Cancel"), &text);
    QVERIFY(!w.close());
    QVERIFY(save->answered() && cancel->answered());
    QVERIFY(w.isVisible());
    QCOMPARE(readAll(sample()), QByteArray("<mtd16><tag name=\"Theirs\" id=\"0x1001\"/></mtd16>\n"));
    QVERIFY(!stack(w)->isClean());
    const Pending discard = press(QMessageBox::Discard);
    QVERIFY(w.close());
}

// A file removed for good is written back by Save without a question (no
// one else's version is there to lose); the removal bar goes, and the new
// file is watched.
void TestEditorOutsideChange::removedFileWrittenBack()
{
    VZ_REQUIRE_PROGRAM(!QStandardPaths::findExecutable(QStringLiteral("sed")).isEmpty(), "sed");
    EditorWindow w;
    QVERIFY(openEdited(&w));
    QVERIFY(QFile::remove(sample()));
    QTRY_VERIFY_WITH_TIMEOUT(barSays(w, QStringLiteral("The file defs.mtdef has been removed.")), Wait);

    QString text;
    {
        const Pending none = answerSaveQuestion(QStringLiteral("Cancel"), &text, 500);
        QVERIFY(trigger(w, "File", "Save"));
        QTest::qWait(600);
        QVERIFY(!none->answered());
    }
    QVERIFY(readAll(sample()).contains("Query"));
    QVERIFY(stack(w)->isClean());
    QVERIFY(!bar(w)->isVisible());
    QVERIFY(sedInPlace(sample()));
    QTRY_VERIFY_WITH_TIMEOUT(barSays(w, QStringLiteral("The file defs.mtdef has been changed outside")), Wait);
}

// A folder that has taken the file's place is said so plainly and nothing
// is written; the backup of the version an Overwrite replaced before, the
// only copy of someone else's text, stays.
void TestEditorOutsideChange::folderInPlaceOfTheFile()
{
    EditorWindow w;
    QVERIFY(openEdited(&w));
    TestFiles::writeAll(sample(), "<mtd16><tag name=\"Theirs\" id=\"0x1001\"/></mtd16>\n");
    const QByteArray theirs = readAll(sample());
    QString text;
    {
        const Pending overwrite = answerSaveQuestion(QStringLiteral("Overwrite"), &text);
        QVERIFY(trigger(w, "File", "Save"));
        QVERIFY(overwrite->answered());
    }
    QCOMPARE(readAll(sample() + ".bak"), theirs);

    QVERIFY(QFile::remove(sample()));
    QVERIFY(QDir().mkpath(sample() + QStringLiteral("/inside")));
    QVERIFY(model(w)->setData(at(w, "1"), QStringLiteral("Query2")));
    const QStringList before = QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    QString question;
    QString warning;
    QVERIFY2(saveToWarning(w, QStringLiteral("Overwrite"), &warning, &question), qPrintable(question));
    QCOMPARE(warning, QStringLiteral("%1 is no longer a file: a folder has taken its place. Nothing was saved.")
                          .arg(QDir::toNativeSeparators(sample())));
    QVERIFY(messages(w).contains(warning));
    QCOMPARE(readAll(sample() + ".bak"), theirs);
    QVERIFY(QFileInfo(sample() + QStringLiteral("/inside")).isDir());
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(!stack(w)->isClean());
}

// A save that put the file in place is saved, even where the previous
// version cannot take the backup's place (an immutable backup): the window
// says so and is clean, and the next save takes the file for its own, with
// no question about an outside change; no temporary file piles up.
void TestEditorOutsideChange::savedWhereTheBackupCannotGo()
{
    const QString bak = sample() + QStringLiteral(".bak");
    TestFiles::writeAll(bak, "older\n");
    VZ_IMMUTABLE(frozen, bak);
    EditorWindow w;
    QVERIFY(openEdited(&w));
    QSignalSpy saved(&w, &EditorWindow::saved);
    const QString said = QStringLiteral("Saved %1, but cannot keep the previous version as %2: %3.")
                             .arg(QDir::toNativeSeparators(sample()), QDir::toNativeSeparators(bak),
                                  QString::fromLatin1(strerror(EPERM)));
    for (const QString &name : { QStringLiteral("Query2"), QStringLiteral("Query3") }) {
        QVERIFY(model(w)->setData(at(w, "1"), name));
        QString question;
        QString warning;
        QVERIFY2(saveToWarning(w, QStringLiteral("Cancel"), &warning, &question), qPrintable(question));
        QCOMPARE(warning, said);
        QVERIFY(messages(w).contains(said));
        QVERIFY(stack(w)->isClean());
        QCOMPARE(w.windowTitle(), QStringLiteral("defs.mtdef [MTD16 tag editor]"));
        QVERIFY(readAll(sample()).contains("name=\"" + name.toUtf8() + '"'));
    }
    QCOMPARE(saved.count(), 2);
    QCOMPARE(readAll(bak), QByteArray("older\n"));
    QCOMPARE(QDir(dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{ QStringLiteral("defs.mtdef"), QStringLiteral("defs.mtdef.bak") }));
    QVERIFY(!bar(w)->isVisible());
}

// Save as to another file does not ask about the old one, which stays as
// its other writer left it; the bar about it goes.
void TestEditorOutsideChange::saveAsElsewhereAsksNothing()
{
    EditorWindow w;
    QVERIFY(openEdited(&w));
    TestFiles::writeAll(sample(), "<mtd16><tag name=\"Theirs\" id=\"0x1001\"/></mtd16>\n");
    QTRY_VERIFY_WITH_TIMEOUT(barSays(w, QStringLiteral("The file defs.mtdef has been changed outside")), Wait);
    const QString target = file("copy.mtdef");
    QString text;
    const Pending choose = chooseFile(target);
    const Pending none = answerSaveQuestion(QStringLiteral("Cancel"), &text, 500);
    QVERIFY(trigger(w, "File", "Save as..."));
    QVERIFY(choose->answered());
    QTest::qWait(600);
    QVERIFY(!none->answered());
    QVERIFY(readAll(target).contains("Query"));
    QCOMPARE(readAll(sample()), QByteArray("<mtd16><tag name=\"Theirs\" id=\"0x1001\"/></mtd16>\n"));
    QVERIFY(stack(w)->isClean());
    QCOMPARE(bar(w)->watchedFile(), target);
    QVERIFY(!bar(w)->isVisible());
}

// Open of another file takes the bar of the old one away, and the new
// file's changes are reported under its own name.
void TestEditorOutsideChange::barGoesWithOpen()
{
    TestFiles::writeAll(file("other.mtdef"), "<mtd16><tag name=\"Other\" id=\"0x1001\"/></mtd16>\n");
    EditorWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.initialize(sample(), QString());
    TestFiles::writeAll(sample(), "<mtd16><tag name=\"Theirs\" id=\"0x1001\"/></mtd16>\n");
    QTRY_VERIFY_WITH_TIMEOUT(barSays(w, QStringLiteral("The file defs.mtdef has been changed outside")), Wait);

    const Pending choose = chooseFile(file("other.mtdef"));
    QVERIFY(trigger(w, "File", "Open"));
    QVERIFY(choose->answered());
    QCOMPARE(model(w)->data(at(w, "0")).toString(), QStringLiteral("Other"));
    QVERIFY(!bar(w)->isVisible());

    TestFiles::writeAll(file("other.mtdef"), "<mtd16><tag name=\"Changed\" id=\"0x1001\"/></mtd16>\n");
    QTRY_VERIFY_WITH_TIMEOUT(barSays(w, QStringLiteral("The file other.mtdef has been changed outside")), Wait);
}

QTEST_MAIN(TestEditorOutsideChange)
#include "tst_editor_outside_change.moc"
