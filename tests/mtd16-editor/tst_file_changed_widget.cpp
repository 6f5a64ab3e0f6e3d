// The change bar with real files: changes in place and by renaming, short
// and lasting removals, and the buttons. Every wait is bounded.
#include "editor-test.h"
#include "test_files.h"

#include "file-changed-widget.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>

namespace {

// Upper bound in milliseconds for every QTRY wait. The removal test expects at least 2.5 s to pass
// before the bar reacts, so 6 s leaves room on a slow machine.
const int Wait = 6000;

// Writes a new file beside the path and renames it over the path, as
// programs that save safely do.
bool replaceByRename(const QString &path, const QByteArray &data)
{
    // The temporary file sits in the same directory, so std::rename swaps it over the path in one
    // step and the file the watcher held is replaced, not rewritten.
    const QString temporary = path + QLatin1String(".new");
    TestFiles::writeAll(temporary, data);
    // Gives false when the rename fails, so callers can wrap the call in QVERIFY.
    return std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
}

// Owns a widget and finds its parts by object name on each call. The checks below dereference what
// findChild returns, so every named child must exist.
struct Bar
{
    FileChangedWidget widget;
    QLabel *label() const { return widget.findChild<QLabel *>(QStringLiteral("m_lbl_message")); }
    QPushButton *button(const char *name) const { return widget.findChild<QPushButton *>(QLatin1String(name)); }
    // The change state offers Reload and Ignore and must hide Close, which tells it apart from the
    // removal state.
    bool showsChange() const
    {
        return widget.isVisible() && label()->text().contains(QLatin1String("changed outside"))
            && button("m_pb_reload")->isVisible() && button("m_pb_ignore")->isVisible()
            && !button("m_pb_close")->isVisible();
    }
    // The removal state hides Reload and shows Close. Ignore is not checked here either way.
    bool showsRemoval() const
    {
        return widget.isVisible() && label()->text().contains(QLatin1String("has been removed"))
            && !button("m_pb_reload")->isVisible() && button("m_pb_close")->isVisible();
    }
};

} // namespace

class TestFileChangedWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void form();
    void rewriteInPlace();
    void replacedByRenameTwice();
    void removedForAMoment();
    void removedForGoodThenBack();
    void ignoreAndClose_data();
    void ignoreAndClose();
    void watchSameOrNothing();

private:
    // init() replaces the directory before each test function, and the old one is deleted with its
    // files, so tests never see each other's files.
    QScopedPointer<QTemporaryDir> dir;
    QString path;
};

void TestFileChangedWidget::init()
{
    dir.reset(new QTemporaryDir(TestTmp::folderTemplate(QStringLiteral("change-bar"))));
    QVERIFY(dir->isValid());
    path = dir->filePath(QStringLiteral("defs.mtdef"));
    // Each test starts from an existing file, so watchFile has something real to watch.
    TestFiles::writeAll(path, "<mtd16/>\n");
}

void TestFileChangedWidget::form()
{
    Bar bar;
    QCOMPARE(bar.widget.objectName(), QStringLiteral("FileChangedWidget"));
    QCOMPARE(bar.button("m_pb_reload")->text(), QStringLiteral("Reload"));
    QCOMPARE(bar.button("m_pb_ignore")->text(), QStringLiteral("Ignore"));
    QCOMPARE(bar.button("m_pb_close")->text(), QStringLiteral("Close"));
    QVERIFY(bar.widget.watchedFile().isEmpty());
    // A file name is shown as it is, not as markup.
    bar.widget.fileChanged(QStringLiteral("<b>x</b>.mtdef"));
    // Plain text keeps the tags in the file name from being drawn as bold, so the label shows them
    // unchanged.
    QCOMPARE(bar.label()->textFormat(), Qt::PlainText);
    QCOMPARE(bar.label()->text(),
             QStringLiteral("The file <b>x</b>.mtdef has been changed outside this application. "
                            "Do you want to reload?"));
    bar.widget.fileDisappeared(QStringLiteral("defs.mtdef"));
    QCOMPARE(bar.label()->text(), QStringLiteral("The file defs.mtdef has been removed."));
}

void TestFileChangedWidget::rewriteInPlace()
{
    Bar bar;
    bar.widget.watchFile(path);
    QCOMPARE(bar.widget.watchedFile(), path);
    TestFiles::writeAll(path, "<mtd16><tag name=\"A\" id=\"0x1001\"/></mtd16>\n");
    QTRY_VERIFY_WITH_TIMEOUT(bar.showsChange(), Wait);
    QVERIFY(bar.label()->text().contains(QLatin1String("The file defs.mtdef ")));
}

// Each replacement is seen, also after the watcher lost the first file.
void TestFileChangedWidget::replacedByRenameTwice()
{
    Bar bar;
    QSignalSpy reload(&bar.widget, &FileChangedWidget::reloadClicked);
    bar.widget.watchFile(path);
    for (int round = 0; round < 2; ++round) {
        // Each round writes new content, one trailing space and then two, so every round is a real
        // change. The rename drops the file the watcher held.
        QVERIFY(replaceByRename(path, QByteArray("<mtd16/>\n") + QByteArray(round + 1, ' ')));
        QTRY_VERIFY_WITH_TIMEOUT(bar.showsChange(), Wait);
        bar.button("m_pb_reload")->click();
        // Reload must hide the bar, count one more click and keep the path. That lets the second
        // round show the watch survived the first rename.
        QVERIFY(!bar.widget.isVisible());
        QCOMPARE(reload.count(), round + 1);
        QCOMPARE(bar.widget.watchedFile(), path);
    }
}

// Gone for less than the polls allow: a change, and the new file is watched.
void TestFileChangedWidget::removedForAMoment()
{
    Bar bar;
    bar.widget.watchFile(path);
    QVERIFY(QFile::remove(path));
    // 500 ms is well short of the 2.5 s the polls take before a removal shows, so the bar must
    // still be hidden.
    QTest::qWait(500);
    QVERIFY(!bar.widget.isVisible());
    TestFiles::writeAll(path, "<mtd16/>\n");
    QTRY_VERIFY_WITH_TIMEOUT(bar.showsChange(), Wait);
    bar.button("m_pb_reload")->click();
    // A write after Reload proves the recreated file is now the one being watched.
    TestFiles::writeAll(path, "<mtd16/>\n\n");
    QTRY_VERIFY_WITH_TIMEOUT(bar.showsChange(), Wait);
}

void TestFileChangedWidget::removedForGoodThenBack()
{
    Bar bar;
    bar.widget.watchFile(path);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(QFile::remove(path));
    QTRY_VERIFY_WITH_TIMEOUT(bar.showsRemoval(), Wait);
    // A removal is never reported at once, as three one-second polls must pass first.
    QVERIFY2(clock.elapsed() >= 2500, "three polls a second apart come first");
    TestFiles::writeAll(path, "<mtd16/>\n");
    // A file that comes back after the removal bar shows as a change, and the same path stays
    // watched.
    QTRY_VERIFY_WITH_TIMEOUT(bar.showsChange(), Wait);
    QCOMPARE(bar.widget.watchedFile(), path);
}

void TestFileChangedWidget::ignoreAndClose_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("ignore") << false;
    QTest::newRow("close") << true;
}

// Both end the watch: a further change shows nothing.
void TestFileChangedWidget::ignoreAndClose()
{
    QFETCH(bool, close);
    Bar bar;
    QSignalSpy ignored(&bar.widget, &FileChangedWidget::ignoreClicked);
    QSignalSpy closed(&bar.widget, &FileChangedWidget::closeClicked);
    bar.widget.watchFile(path);
    if (close) {
        QVERIFY(QFile::remove(path));
        QTRY_VERIFY_WITH_TIMEOUT(bar.showsRemoval(), Wait);
        bar.button("m_pb_close")->click();
    } else {
        // Only the removal state has a Close button, so the close row deletes the file while the
        // ignore row rewrites it.
        TestFiles::writeAll(path, "changed");
        QTRY_VERIFY_WITH_TIMEOUT(bar.showsChange(), Wait);
        bar.button("m_pb_ignore")->click();
    }
    QCOMPARE(ignored.count(), close ? 0 : 1);
    QCOMPARE(closed.count(), close ? 1 : 0);
    QVERIFY(!bar.widget.isVisible());
    QVERIFY(bar.widget.watchedFile().isEmpty());
    TestFiles::writeAll(path, "changed again");
    // 1.5 s with the file changed again and the bar still hidden shows the watch has really ended.
    QTest::qWait(1500);
    QVERIFY(!bar.widget.isVisible());
}

void TestFileChangedWidget::watchSameOrNothing()
{
    Bar bar;
    bar.widget.watchFile(path);
    QVERIFY(QFile::remove(path));
    // Gives the polling started by the removal time to begin before the same path is set again.
    QTest::qWait(300);
    // The same path again keeps the polling going.
    bar.widget.watchFile(path);
    QTRY_VERIFY_WITH_TIMEOUT(bar.showsRemoval(), Wait);
    bar.widget.hide();

    // An empty path stops the watch and the polling.
    TestFiles::writeAll(path, "back");
    // Clearing first makes the next watchFile(path) a fresh watch of an existing file rather than
    // a repeat of the same path.
    bar.widget.watchFile(QString());
    bar.widget.watchFile(path);
    QVERIFY(QFile::remove(path));
    QTest::qWait(300);
    bar.widget.watchFile(QString());
    QVERIFY(bar.widget.watchedFile().isEmpty());
    // 3.5 s is more than the 2.5 s a removal takes to show, so any polling still running would
    // have shown the bar by now.
    QTest::qWait(3500);
    QVERIFY(!bar.widget.isVisible());
}

QTEST_MAIN(TestFileChangedWidget)
#include "tst_file_changed_widget.moc"
