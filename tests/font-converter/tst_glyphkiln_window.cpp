// glyphkiln's main window: start, open, save, import and merge, the unsaved
// state, the layout kept in the settings, and the docks' actions.
#include "mainwindow.h"

#include "charmap.h"
#include "dialog_answers.h"
#include "edit_widget.h"
#include "font-fixture.h"
#include "font-header.h"
#include "font.h"
#include "font_widget.h"
#include "geometry.h"
#include "glyph_widget.h"
#include "glyphkiln-start.h"
#include "import_widget.h"
#include "requirement.h"
#include "test_files.h"
#include "xr-system.h"

#include <QAction>
#include <QDockWidget>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

using TestModal::BoxAnswer;
using TestModal::FileAnswer;

namespace {

// Looks a child up by object name and stops the whole run with qFatal if it is missing, so a
// renamed widget or action is reported by its name instead of surfacing later as a null
// dereference inside a test.
template <class T>
T *child(QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}

// The window's actions are found among its children by object name, through the same fatal lookup
// as widgets.
QAction *action(QObject *window, const char *name)
{
    return child<QAction>(window, name);
}

// A small font of three glyphs in the large format.
void writeFont(const QString &path, const QByteArray &format = "lfn", int width = 6)
{
    // Height 8 and baseline 6 are the same for every glyph; each of the three glyphs gets the
    // given width. Every glyph but the space gets one inked pixel in each row from 1 to 5. With
    // width 6 and 'A' (65), rows 1 to 5 ink columns 3, 4, 1, 2, 3, so columns 0 and 5 stay empty.
    // With width 2, rows 1 and 2 ink columns 0 and 1, so the ink fills the whole width.
    Font font;
    font.metrics.height = 8;
    font.metrics.baseline = 6;
    for (char c : { ' ', 'A', 'B' }) {
        Glyph *glyph = font.add(QLatin1Char(c));
        glyph->width = width;
        if (c != ' ')
            for (int y = 1; y < 6; ++y)
                glyph->setPixel(width > 4 ? 1 + (y + c) % 4 : (y + c) % width, y, true);
    }
    // openGoodAndBad reads this name back from the m_le_name field after opening.
    font.name = QStringLiteral("Test");
    FontFixture::measure(font);
    // On failure the font's errorString becomes the test message. QVERIFY2 returns only from this
    // helper, so callers carry on after a failed write.
    QVERIFY2(font.saveFont(path, format), qPrintable(font.errorString));
}

// A PC Screen Font (version 1) of 256 glyphs 8 pixels high.
QByteArray psf1()
{
    // The bytes are four header bytes followed by 256 blocks of 8 bytes, one block per glyph. Only
    // the block of 'A' is nonzero, so 'A' is the one glyph with ink.
    QByteArray data("\x36\x04\x00\x08", 4);
    for (int i = 0; i < 256; ++i)
        data += QByteArray(8, char(i == 'A' ? 0x3C : 0));
    return data;
}

// Only the first 64 bytes are given to FontHeader. The result is the decoded mode, or 0 when the
// header does not decode, which the saveAs rows use as "nothing written".
int headerMode(const QString &path)
{
    FontHeader header;
    return header.decode(TestFiles::readAll(path).left(64)) ? header.mode : 0;
}

} // namespace

// Every slot builds its own window, and init clears the settings before each slot, so a slot
// depends only on the files it writes itself.
class TestGlyphkilnWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void freshStart();
    void openGoodAndBad();
    void saveAs_data();
    void saveAs();
    void saveAsPreselectsFilter();
    void readOnlyFormatsSaveAs_data();
    void readOnlyFormatsSaveAs();
    void failedSave();
    void checkChanged();
    void layoutKept();
    void dockActions();
    void smallScreen_data();
    void smallScreen();
    void importAndMerge();
    void tableEdits();
    void saveRightAfterEdit();
    void narrowGlyphSizeLabel();

private:
    void open(GlyphkilnMainWindow &window, const QString &path);
    void makeUnsaved(GlyphkilnMainWindow &window);

    // One temporary folder serves every slot; each slot writes under its own file names, so rows
    // of a data-driven slot overwrite the same source file.
    QTemporaryDir m_tmp{ TestFiles::tempBase("glyphkiln") };
};

// Glyphkiln::setIdentity runs before XrSystem::init, and freshStart then checks the organization
// name, the application name and the settings path. argc and argv are static so they stay valid
// after this function returns.
void TestGlyphkilnWindow::initTestCase()
{
    static int argc = 1;
    static char name[] = "tst_glyphkiln_window";
    static char *argv[] = { name, nullptr };
    Glyphkiln::setIdentity();
    XrSystem::init(argc, argv);
}

// Zoom, current glyph, window state, LastOpenFilename and EnableOldFormats all live in g_settings.
// Clearing them keeps one slot's saved layout out of the next, which freshStart's default zoom and
// layoutKept's restore both rely on.
void TestGlyphkilnWindow::init()
{
    g_settings->clear();
}

// FileAnswer replies to the next file dialog with the given path, and the title check shows the
// dialog came from Open. The QVERIFYs return only from this helper.
void TestGlyphkilnWindow::open(GlyphkilnMainWindow &window, const QString &path)
{
    FileAnswer dialog(path);
    action(&window, "actionOpen")->trigger();
    QVERIFY(dialog.answered());
    QCOMPARE(dialog.title, QStringLiteral("Open font"));
}

// A new font name typed into the glyph table: unsaved without a scan.
void TestGlyphkilnWindow::makeUnsaved(GlyphkilnMainWindow &window)
{
    // One key press changes the font name, and an enabled Save action is how these tests tell that
    // the font is unsaved.
    auto *name = child<QLineEdit>(&window, "m_le_name");
    QTest::keyClick(name, Qt::Key_Z);
    QVERIFY(action(&window, "actionSave")->isEnabled());
}

void TestGlyphkilnWindow::freshStart()
{
    // These values come from Glyphkiln::setIdentity in initTestCase.
    QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Morvane"));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("glyphkiln"));
    QVERIFY(g_settings->fileName().endsWith(QLatin1String("/Morvane/glyphkiln.conf")));

    GlyphkilnMainWindow window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Font Converter"));
    QVERIFY(!action(&window, "actionSave")->isEnabled());
    // A fresh window starts on the space, code point 32.
    QCOMPARE(window.currentCodepoint(), QChar(32));
    // A default GlyphWidget gives the zoom to expect, because init removed any saved zoom.
    QCOMPARE(window.findChild<GlyphWidget *>()->zoom(), GlyphWidget().zoom());
    QVERIFY(window.font()->characterList().isEmpty());

    // Each dock is found by object name and checked for its title and its side of the window.
    const struct { const char *name; const char *title; Qt::DockWidgetArea area; } docks[] = {
        { "FontDock", "Font", Qt::LeftDockWidgetArea },
        { "StatsDock", "Stats", Qt::LeftDockWidgetArea },
        { "ImportDock", "Import System Fonts", Qt::RightDockWidgetArea },
    };
    for (const auto &dock : docks) {
        auto *widget = child<QDockWidget>(&window, dock.name);
        QCOMPARE(widget->windowTitle(), QLatin1String(dock.title));
        QCOMPARE(window.dockWidgetArea(widget), dock.area);
    }
    auto *bar = child<QToolBar>(&window, "ToolbarAll");
    QCOMPARE(bar->windowTitle(), QStringLiteral("&File"));
    // Exit, 3 file, 3 clipboard, 2 zoom, 3 docks, 3 modes and 5 separators.
    QCOMPARE(bar->actions().size(), 1 + 3 + 3 + 2 + 3 + 3 + 5);

    // An empty keys string means no shortcut, because an empty QKeySequence prints as an empty
    // string.
    const struct { const char *name; const char *text; const char *keys; } actions[] = {
        { "actionOpen", "&Open...", "Ctrl+O" },
        { "actionSave", "&Save", "Ctrl+S" },
        { "actionSaveAs", "Save &as...", "" },
        { "actionExit", "E&xit", "Ctrl+Q" },
        { "actionCut", "Cut", "Ctrl+X" },
        { "actionCopy", "Copy", "Ctrl+C" },
        { "actionPaste", "Paste", "Ctrl+V" },
        { "actionImportFont", "&Import Font", "Ctrl+I" },
        { "actionShowFontTable", "Show &font table", "Ctrl+F" },
        { "actionShowStats", "Show &stats", "" },
        { "actionZoomIn", "Zoom &in", "Ctrl++" },
        { "actionZoomOut", "Zoom &out", "Ctrl+-" },
        { "actionAbout", "About Font Converter", "" },
    };
    for (const auto &a : actions) {
        QAction *act = action(&window, a.name);
        QCOMPARE(act->text(), QLatin1String(a.text));
        QCOMPARE(act->shortcut().toString(), QLatin1String(a.keys));
        QVERIFY2(!act->icon().isNull(), a.name);
    }
    // Files are opened only through the Open action; the window takes no drops.
    QVERIFY(!window.acceptDrops());
}

void TestGlyphkilnWindow::openGoodAndBad()
{
    const QString good = m_tmp.filePath(QStringLiteral("good.lfn"));
    // Bad is written in the cfn format, so its header holds the length that the appended bytes
    // then contradict.
    const QString bad = m_tmp.filePath(QStringLiteral("bad.cfn"));
    writeFont(good);
    // A header whose length is not the file's.
    writeFont(bad, "cfn");
    TestFiles::writeAll(bad, TestFiles::readAll(bad) + "xx");

    GlyphkilnMainWindow window;
    window.show();
    open(window, good);
    QCOMPARE(window.windowTitle(), QStringLiteral("good.lfn [Font Converter]"));
    QCOMPARE(window.currentFile(), good);
    QCOMPARE(window.currentFormat(), QByteArray("lfn"));
    QCOMPARE(g_settings->value(QStringLiteral("LastOpenFilename")).toString(), good);
    QCOMPARE(child<QLineEdit>(&window, "m_le_name")->text(), QStringLiteral("Test"));
    QCOMPARE(window.font()->characterList().size(), 3);
    // The scan ran to its end, and Save was disabled after it.
    QVERIFY(!action(&window, "actionSave")->isEnabled());
    // The size label must show a real size here, not "...".
    QVERIFY(child<QLabel>(&window, "m_txt_size")->text() != QStringLiteral("..."));
    // The editor shows the current code point, the space.
    QCOMPARE(window.findChild<GlyphWidget *>()->glyph(), window.font()->at(QChar(32)));

    {
        // BoxAnswer replies to the message box that the failed load raises and records its title
        // and text.
        BoxAnswer box;
        open(window, bad);
        QVERIFY(box.answered());
        QCOMPARE(box.title, QStringLiteral("Font Converter"));
        QVERIFY2(box.text.startsWith(QStringLiteral("Cannot load %1: ").arg(bad)), qPrintable(box.text));
        // The text must go on past the prefix, so the load error itself is included.
        QVERIFY(box.text.size() > QStringLiteral("Cannot load %1: ").arg(bad).size());
    }
    QVERIFY(window.font()->characterList().isEmpty());
    QVERIFY(window.currentFile().isEmpty());
    QCOMPARE(window.windowTitle(), QStringLiteral("Font Converter"));
    QVERIFY(!action(&window, "actionSave")->isEnabled());
    QVERIFY(window.findChild<GlyphWidget *>()->glyph() == nullptr);
    // A failed load empties the font, file, title and editor, but leaves LastOpenFilename at the
    // last file that did open.
    QCOMPARE(g_settings->value(QStringLiteral("LastOpenFilename")).toString(), good);

    // The dialog starts at the last file opened; cancelling changes nothing.
    {
        // An empty path cancels the dialog, so nothing is opened and the title stays as it was.
        FileAnswer dialog{ QString() };
        action(&window, "actionOpen")->trigger();
        QVERIFY(dialog.answered());
        QCOMPARE(dialog.filters.first(),
                 QStringLiteral("Supported file formats (*.cfn *.tfn *.lfn *.psf *.psf.gz *.fxt *.txt)"));
        // The first of the five filters combines every readable suffix, including the gzipped PC
        // Screen Font.
        QCOMPARE(dialog.filters.size(), 5);
    }
    QCOMPARE(window.windowTitle(), QStringLiteral("Font Converter"));
}

// Each row sets whether the old formats are enabled, the name and filter picked in the dialog, and
// the header mode expected in the written file. "no suffix" and "other suffix" still write mode 3.
// "suffix chooses" picks the large filter but a .cfn name and gets mode 1, so a known suffix
// overrides the filter. "old filter" has no suffix and follows the Type 1 filter. "gzip name"
// writes nothing and reports the message.
void TestGlyphkilnWindow::saveAs_data()
{
    QTest::addColumn<bool>("oldFormats");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("mode");     // of the written header; 0: nothing written
    QTest::addColumn<QString>("message");
    const QString large = QStringLiteral("QVX Large Fonts (*.lfn)");
    const QString type1 = QStringLiteral("QVX Fonts Type 1 (*.cfn)");
    QTest::newRow("lfn") << false << "a.lfn" << large << 3 << "";
    QTest::newRow("no suffix") << false << "plain" << large << 3 << "";
    QTest::newRow("other suffix") << false << "a.font" << large << 3 << "";
    QTest::newRow("suffix chooses") << true << "a.cfn" << large << 1 << "";
    QTest::newRow("old filter") << true << "small" << type1 << 1 << "";
    QTest::newRow("type 2") << true << "b.tfn" << type1 << 2 << "";
    QTest::newRow("gzip name") << false << "a.lfn.gz" << large << 0 << "Cannot save %1 using a *.gz file format";
}

void TestGlyphkilnWindow::saveAs()
{
    QFETCH(bool, oldFormats);
    QFETCH(QString, name);
    QFETCH(QString, filter);
    QFETCH(int, mode);
    QFETCH(QString, message);
    // EnableOldFormats decides which filters the dialog offers: only the large format, or also
    // Type 1 and Type 2.
    g_settings->setValue(QStringLiteral("EnableOldFormats"), oldFormats);
    const QString source = m_tmp.filePath(QStringLiteral("source.lfn"));
    writeFont(source);
    // A fresh folder for each row keeps a file left by an earlier row from passing the header
    // check.
    QTemporaryDir folder(TestFiles::tempBase("saveas"));
    const QString target = folder.filePath(name);

    GlyphkilnMainWindow window;
    open(window, source);
    makeUnsaved(window);
    QStringList offered;
    {
        BoxAnswer box;
        // The dialog is answered with both the target path and the chosen filter.
        FileAnswer dialog({ target, filter });
        action(&window, "actionSaveAs")->trigger();
        QVERIFY(dialog.answered());
        // The save dialog carries the same title as the Open dialog.
        QCOMPARE(dialog.title, QStringLiteral("Open font"));
        offered = dialog.filters;
        // A message box is expected only in rows that name a message.
        QCOMPARE(box.answered(), !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(box.text, message.arg(target));
    }
    QStringList expected = { QStringLiteral("QVX Large Fonts (*.lfn)") };
    if (oldFormats)
        expected << QStringLiteral("QVX Fonts Type 1 (*.cfn)") << QStringLiteral("QVX Fonts Type 2 (*.tfn)");
    QCOMPARE(offered, expected);

    QCOMPARE(headerMode(target), mode);
    // When nothing is written, the window keeps its old file and stays unsaved.
    if (mode == 0) {
        QVERIFY(!QFile::exists(target));
        QCOMPARE(window.currentFile(), source);
        QVERIFY(action(&window, "actionSave")->isEnabled());
        return;
    }
    QCOMPARE(window.currentFile(), target);
    QCOMPARE(window.windowTitle(), name + QStringLiteral(" [Font Converter]"));
    QCOMPARE(g_settings->value(QStringLiteral("LastOpenFilename")).toString(), target);
    QVERIFY(!action(&window, "actionSave")->isEnabled());
    // Save writes the same format again, without a dialog.
    QFile::remove(target);
    makeUnsaved(window);
    action(&window, "actionSave")->trigger();
    QCOMPARE(headerMode(target), mode);
    QVERIFY(!action(&window, "actionSave")->isEnabled());
}

void TestGlyphkilnWindow::saveAsPreselectsFilter()
{
    g_settings->setValue(QStringLiteral("EnableOldFormats"), true);
    const QString source = m_tmp.filePath(QStringLiteral("small.tfn"));
    writeFont(source, "tfn");
    GlyphkilnMainWindow window;
    open(window, source);
    FileAnswer dialog{ QString() };
    action(&window, "actionSaveAs")->trigger();
    QVERIFY(dialog.answered());
    QCOMPARE(dialog.selectedFilter, QStringLiteral("QVX Fonts Type 2 (*.tfn)"));
}

// Each row names the file to open and whether it is made by gzipping a plain file.
void TestGlyphkilnWindow::readOnlyFormatsSaveAs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("gzip");
    QTest::newRow("psf") << "console.psf" << false;
    QTest::newRow("psf.gz") << "console.psf.gz" << true;
    QTest::newRow("lfn.gz") << "packed.lfn.gz" << true;
}

// Save after opening a PC Screen Font or a gzipped file asks for a name:
// writing the large format into it would change what the file is.
void TestGlyphkilnWindow::readOnlyFormatsSaveAs()
{
    QFETCH(QString, name);
    QFETCH(bool, gzip);
    const QString path = m_tmp.filePath(name);
    // The lfn.gz row gzips a large-format font; the other rows write the PC Screen Font, either
    // straight to its path or, for psf.gz, to console.psf to be gzipped.
    if (name.contains(QLatin1String(".lfn")))
        writeFont(m_tmp.filePath(QStringLiteral("packed.lfn")));
    else
        TestFiles::writeAll(gzip ? m_tmp.filePath(QStringLiteral("console.psf")) : path, psf1());
    if (gzip) {
        QProcess process;
        process.setWorkingDirectory(m_tmp.path());
        // With -k gzip keeps the plain file and with -f it overwrites an earlier .gz, so the row
        // can run in a folder that already holds both. The argument is the name without ".gz".
        process.start(QStringLiteral("gzip"), { QStringLiteral("-kf"), QString(name).remove(QStringLiteral(".gz")) });
        VZ_REQUIRE_PROGRAM(process.waitForFinished(30000) && process.exitCode() == 0, "gzip");
    }
    // The original bytes are kept so the test can check that no Save touched them.
    const QByteArray before = TestFiles::readAll(path);

    GlyphkilnMainWindow window;
    open(window, path);
    // The current format is the large one even for a PC Screen Font, since that is the format a
    // later Save writes.
    QCOMPARE(window.currentFormat(), QByteArray("lfn"));
    QVERIFY(window.font()->at(QLatin1Char('A')));
    makeUnsaved(window);
    {
        // Cancelling the dialog leaves the opened file unchanged and the font unsaved.
        FileAnswer dialog{ QString() };
        action(&window, "actionSave")->trigger();
        QVERIFY(dialog.answered());
        QCOMPARE(dialog.title, QStringLiteral("Open font"));
    }
    QCOMPARE(TestFiles::readAll(path), before);
    QVERIFY(action(&window, "actionSave")->isEnabled());

    // Saved under a new name, Save writes there from then on.
    const QString target = m_tmp.filePath(QStringLiteral("converted.lfn"));
    {
        // After the dialog is answered with a new name, the window switches to that file, and the
        // next Save writes there without a dialog.
        FileAnswer dialog(target);
        action(&window, "actionSave")->trigger();
        QVERIFY(dialog.answered());
    }
    QCOMPARE(headerMode(target), 3);
    QCOMPARE(window.currentFile(), target);
    makeUnsaved(window);
    action(&window, "actionSave")->trigger();
    QVERIFY(!action(&window, "actionSave")->isEnabled());
    // The first file keeps its bytes through both saves.
    QCOMPARE(TestFiles::readAll(path), before);
}

// A failed save changes nothing: file, format, unsaved state, old file.
void TestGlyphkilnWindow::failedSave()
{
    // A text font four rows high is written, to be opened later in the test.
    const QString text = m_tmp.filePath(QStringLiteral("font.txt"));
    QByteArray lines;
    for (int y = 0; y < 4; ++y)
        lines += "..##..\n";
    TestFiles::writeAll(text, lines);
    const QString source = m_tmp.filePath(QStringLiteral("kept.lfn"));
    writeFont(source);
    const QByteArray before = TestFiles::readAll(source);

    GlyphkilnMainWindow window;
    open(window, source);
    makeUnsaved(window);
    // The folder "missing" does not exist, so writing there fails.
    const QString nowhere = m_tmp.filePath(QStringLiteral("missing/x.lfn"));
    {
        BoxAnswer box;
        FileAnswer dialog(nowhere);
        action(&window, "actionSaveAs")->trigger();
        QVERIFY(dialog.answered());
        QVERIFY(box.answered());
        QVERIFY2(box.text.startsWith(QStringLiteral("Cannot save %1: ").arg(nowhere)), qPrintable(box.text));
    }
    QCOMPARE(window.currentFile(), source);
    QCOMPARE(window.currentFormat(), QByteArray("lfn"));
    QVERIFY(action(&window, "actionSave")->isEnabled());
    QCOMPARE(window.windowTitle(), QStringLiteral("kept.lfn [Font Converter]"));
    QCOMPARE(TestFiles::readAll(source), before);

    // A text font cannot be written back in its own format.
    {
        // Yes answers the question about unsaved changes, so the open goes ahead.
        BoxAnswer box(QMessageBox::Yes);
        open(window, text);
        QVERIFY(box.answered());   // the unsaved changes
    }
    QCOMPARE(window.currentFile(), text);
    makeUnsaved(window);
    {
        BoxAnswer box;
        action(&window, "actionSave")->trigger();
        QVERIFY(box.answered());
        QVERIFY2(box.text.startsWith(QStringLiteral("Cannot save %1: ").arg(text)), qPrintable(box.text));
    }
    // The failed Save leaves the text file byte for byte as written and the font still unsaved.
    QCOMPARE(TestFiles::readAll(text), lines);
    QVERIFY(action(&window, "actionSave")->isEnabled());
}

// Closing, opening and importing ask about unsaved changes.
void TestGlyphkilnWindow::checkChanged()
{
    // The unsaved state here comes from the name field alone, with no file opened.
    const QString source = m_tmp.filePath(QStringLiteral("asked.lfn"));
    writeFont(source);
    GlyphkilnMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    makeUnsaved(window);

    {
        // No to the unsaved-changes question refuses the close; the window stays visible.
        BoxAnswer box(QMessageBox::No);
        QVERIFY(!window.close());
        QVERIFY(box.answered());
        QCOMPARE(box.title, QStringLiteral("Font Converter"));
        QCOMPARE(box.text, QStringLiteral("There are unsaved changes. Continue?"));
    }
    QVERIFY(window.isVisible());
    // No zoom is stored after the refused close; the layout reaches the settings only when a close
    // goes through, as the last check shows.
    QVERIFY(!g_settings->contains(QStringLiteral("MainWindow/Zoom")));

    {
        BoxAnswer box(QMessageBox::No);
        // The dialog is prepared but never shown, because No stops the open before the file
        // dialog.
        FileAnswer dialog(source);
        action(&window, "actionOpen")->trigger();
        QVERIFY(box.answered());
        QVERIFY(!dialog.answered());
    }
    QVERIFY(window.currentFile().isEmpty());

    // Adding 'Q' straight to the font gives the import something that it would replace.
    window.font()->add(QLatin1Char('Q'));
    {
        BoxAnswer box(QMessageBox::No);
        child<QPushButton>(&window, "m_pb_import")->click();
        QVERIFY(box.answered());
    }
    // After No, the import did not run and 'Q' is still there.
    QVERIFY(window.font()->at(QLatin1Char('Q')));

    {
        // Yes lets the close go through, and only then is the zoom stored.
        BoxAnswer box(QMessageBox::Yes);
        QVERIFY(window.close());
        QVERIFY(box.answered());
    }
    QVERIFY(g_settings->contains(QStringLiteral("MainWindow/Zoom")));
}

void TestGlyphkilnWindow::layoutKept()
{
    {
        GlyphkilnMainWindow window;
        // The existing comment gives the reason for the size, which is checked again after the
        // restore.
        window.resize(780, 590); // within the offscreen screen: a larger size is not restored
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Two zoom steps: the stored zoom and the restored zoom are the default plus 2.
        action(&window, "actionZoomIn")->trigger();
        action(&window, "actionZoomIn")->trigger();
        window.selectGlyph(QLatin1Char('A'));
        // The closed Stats dock is restored hidden, with its show action enabled.
        child<QDockWidget>(&window, "StatsDock")->close();
        QVERIFY(window.close());
    }
    for (const char *key : { "MainWindow/Geometry", "MainWindow/WindowState", "MainWindow/State",
                             "MainWindow/Zoom", "MainWindow/Glyph" })
        QVERIFY2(g_settings->contains(QLatin1String(key)), key);
    QCOMPARE(g_settings->value(QStringLiteral("MainWindow/Zoom")).toInt(), GlyphWidget().zoom() + 2);

    GlyphkilnMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.findChild<GlyphWidget *>()->zoom(), GlyphWidget().zoom() + 2);
    QCOMPARE(window.currentCodepoint(), QChar(QLatin1Char('A')));
    QCOMPARE(window.size(), QSize(780, 590));
    QVERIFY(!child<QDockWidget>(&window, "StatsDock")->isVisible());
    QVERIFY(action(&window, "actionShowStats")->isEnabled());
}

void TestGlyphkilnWindow::dockActions()
{
    GlyphkilnMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Each dock is paired with the action that shows it again.
    const struct { const char *dock; const char *action; } pairs[] = {
        { "FontDock", "actionShowFontTable" },
        { "StatsDock", "actionShowStats" },
        { "ImportDock", "actionImportFont" },
    };
    // The show action is enabled just while its dock is hidden: closing the dock enables it, and
    // triggering it shows the dock and disables it again.
    for (const auto &pair : pairs) {
        auto *dock = child<QDockWidget>(&window, pair.dock);
        QAction *show = action(&window, pair.action);
        QVERIFY(dock->isVisible());
        QVERIFY(!show->isEnabled());
        dock->close();
        QVERIFY(show->isEnabled());
        show->trigger();
        QVERIFY(dock->isVisible());
        QVERIFY(!show->isEnabled());
    }
}

// Each row is a screen size and a scale factor; the window is sized to what the scaled screen
// leaves.
void TestGlyphkilnWindow::smallScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<double>("scale");

    QTest::newRow("1366x768 at scale 1.5") << QSize(1366, 768) << 1.5;
    QTest::newRow("1366x768 at scale 2") << QSize(1366, 768) << 2.0;
    QTest::newRow("1920x1080 at scale 2") << QSize(1920, 1080) << 2.0;
}

// The window takes the room a small or scaled screen leaves beside the
// frame, and every control and text of the editor and the docks can still
// be brought into sight: what does not fit scrolls.
void TestGlyphkilnWindow::smallScreen()
{
    QFETCH(QSize, screen);
    QFETCH(double, scale);

    // The screen is divided by the scale and then the frame allowance is taken off. For 1366x768
    // at 1.5 the division gives 910.67x512, which toSize rounds to 911x512 before the margins come
    // off.
    const QSize room =
        QRect(QPoint(0, 0), (QSizeF(screen) / scale).toSize()).marginsRemoved(Tools::FrameAllowance).size();
    GlyphkilnMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.resize(room);
    // The resize can take effect later, so the size is polled.
    QTRY_COMPARE(window.size(), room);

    // The central widget and the contents of the three docks are the panels to search.
    QList<QWidget *> panels{ window.centralWidget() };
    for (const char *name : { "FontDock", "StatsDock", "ImportDock" }) {
        auto *dock = child<QDockWidget>(&window, name);
        QVERIFY2(dock->isVisible(), name);
        panels << dock->widget();
    }

    QList<QWidget *> controls;
    for (QWidget *panel : panels) {
        for (QWidget *w : panel->findChildren<QWidget *>()) {
            // Buttons, line edits, spin boxes and labels visible within the window are checked.
            // Children of a spin box are left out, since the spin box is checked as a whole.
            if ((qobject_cast<QAbstractButton *>(w) || qobject_cast<QLineEdit *>(w)
                 || qobject_cast<QAbstractSpinBox *>(w) || qobject_cast<QLabel *>(w))
                && w->isVisibleTo(&window) && !qobject_cast<QAbstractSpinBox *>(w->parentWidget()))
                controls << w;
        }
    }
    // The lower bound makes sure the search found the controls at all.
    QVERIFY(controls.size() > 40);
    for (QWidget *w : controls) {
        QScrollArea *area = nullptr;
        // The nearest QScrollArea above the control is found, and ensureWidgetVisible with zero
        // margins scrolls the control into view.
        for (QWidget *up = w->parentWidget(); up && !area; up = up->parentWidget())
            area = qobject_cast<QScrollArea *>(up);
        if (area)
            area->ensureWidgetVisible(w, 0, 0);
        // Whole: not squeezed below the height its text needs, and within
        // each of the widgets that hold it.
        const QByteArray name = w->objectName().toLatin1() + ' ' + w->metaObject()->className();
        // The control must be at least as high as its minimumSizeHint.
        QVERIFY2(w->height() >= w->minimumSizeHint().height(), name.constData());
        // The control's rectangle in window coordinates is cut down by the window and by each
        // widget above it. If any of them clips the control, the result no longer equals the full
        // rectangle.
        const QRect at(w->mapTo(&window, QPoint(0, 0)), w->size());
        QRect seen = at & window.rect();
        for (QWidget *up = w->parentWidget(); up != &window; up = up->parentWidget())
            seen &= QRect(up->mapTo(&window, QPoint(0, 0)), up->size());
        QVERIFY2(seen == at, name.constData());
    }
}

// Import and merge refresh the table, the statistics and the editor.
void TestGlyphkilnWindow::importAndMerge()
{
    // The test needs DejaVu Sans; the screenshot test sets the same "Font" key.
    VZ_REQUIRE_PROGRAM(QFontDatabase().families().contains(QStringLiteral("DejaVu Sans")),
                       "The font DejaVu Sans (fonts-dejavu-core)");
    QSettings().setValue(QStringLiteral("Font"), QFont(QStringLiteral("DejaVu Sans"), 12));
    const QString source = m_tmp.filePath(QStringLiteral("before.lfn"));
    writeFont(source);
    GlyphkilnMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    open(window, source);
    auto *panel = window.findChild<ImportWidget *>();
    // Three entries make three glyphs: 'A' drawn from 'H', 'x' and the space. refreshMap must run
    // after the map changes.
    panel->characterMap()->map = { { QChar('A'), QChar('H') }, { QChar('x'), QChar('x') }, { QChar(' '), QChar(' ') } };
    panel->refreshMap();
    auto *table = child<QTreeView>(&window, "m_tv_font");
    auto *tallest = child<QLabel>(&window, "m_txt_tallest");

    // Import replaces the opened font: the file and title are cleared, and the new font is
    // unsaved.
    child<QPushButton>(&window, "m_pb_import")->click();
    QCOMPARE(window.windowTitle(), QStringLiteral("Font Converter"));
    QVERIFY(window.currentFile().isEmpty());
    QCOMPARE(window.font()->characterList().size(), 3);
    QCOMPARE(table->model()->rowCount(), 3);
    QCOMPARE(child<QLineEdit>(&window, "m_le_name")->text(), panel->fontDescription());
    // The tallest label is filled in when the scan finishes, so it is polled for up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(tallest->text(), QStringLiteral("A"), 20000);
    QVERIFY(action(&window, "actionSave")->isEnabled());
    GlyphWidget *editor = window.findChild<GlyphWidget *>();
    QCOMPARE(editor->glyph(), window.font()->at(QChar(32)));
    window.selectGlyph(QLatin1Char('A'));
    QCOMPARE(editor->glyph(), window.font()->at(QLatin1Char('A')));
    // Rows follow code point order, space, 'A', 'x', so 'A' is row 1.
    QCOMPARE(table->currentIndex().row(), 1);
    // The scan set the bearings of the rendered "H".
    QVERIFY(window.font()->at(QLatin1Char('A'))->lb > 0);

    // Merge adds 'B' to the three glyphs, and the editor stays on 'A'.
    panel->characterMap()->map = { { QChar('B'), QChar('B') } };
    panel->refreshMap();
    child<QPushButton>(&window, "m_pb_merge")->click();
    QCOMPARE(window.font()->characterList().size(), 4);
    QCOMPARE(table->model()->rowCount(), 4);
    QTRY_VERIFY_WITH_TIMEOUT(tallest->text().contains(QLatin1Char('B')), 20000);
    QCOMPARE(editor->glyph(), window.font()->at(QLatin1Char('A')));
}

// Edits in the glyph table: a moved glyph stays current, a new name marks
// the font unsaved without a scan.
void TestGlyphkilnWindow::tableEdits()
{
    const QString source = m_tmp.filePath(QStringLiteral("table.lfn"));
    writeFont(source);
    GlyphkilnMainWindow window;
    open(window, source);
    window.selectGlyph(QLatin1Char('A'));
    auto *table = child<QTreeView>(&window, "m_tv_font");
    QCOMPARE(table->currentIndex().row(), 1);

    // Renaming row 1 ('A') to U+20AC moves that glyph after 'B', so the rows become space, 'B',
    // U+20AC and the current row moves to 2 with it.
    QVERIFY(table->model()->setData(table->model()->index(1, 0), QStringLiteral("0x20AC")));
    QCOMPARE(window.currentCodepoint(), QChar(0x20AC));
    QCOMPARE(table->currentIndex().row(), 2);
    QCOMPARE(window.findChild<GlyphWidget *>()->glyph(), window.font()->at(QChar(0x20AC)));
    QVERIFY(action(&window, "actionSave")->isEnabled());
}

// A press and release on cell (x, y) of the editor's glyph.
static void clickCell(GlyphWidget *editor, const Font &font, int x, int y)
{
    // When the editor is larger than its minimum size, the shift splits the extra room evenly on
    // both sides. Each cell is zoom pixels wide; adding zoom / 2 aims at the middle of the cell.
    // At zoom 8 that is 8 times the cell's column plus 4.
    const int zoom = editor->zoom();
    const QPoint shift(qMax(0, (editor->width() - editor->minimumWidth()) / 2),
                       qMax(0, (editor->height() - editor->minimumHeight()) / 2));
    const QPoint pos = shift + QPoint((editor->border() - font.metrics.core.left() + x) * zoom + zoom / 2,
                                      (editor->border() + y) * zoom + zoom / 2);
    // A press and then a release with no buttons held make one complete click.
    for (QEvent::Type type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent event(type, pos, editor->mapToGlobal(pos), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(editor, &event);
    }
}

// Save at once after an edit, while the scan of the edit has yet to run:
// the file holds the new ink and the bearings that it gives.
void TestGlyphkilnWindow::saveRightAfterEdit()
{
    const QString path = m_tmp.filePath(QStringLiteral("edited.lfn"));
    writeFont(path);
    GlyphkilnMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    open(window, path);
    window.selectGlyph(QLatin1Char('A'));
    // The Paint mode is found by its text and triggered, so a click sets ink.
    for (QAction *mode : window.findChildren<QAction *>())
        if (mode->text() == QLatin1String("Paint"))
            mode->trigger();
    Glyph *glyph = window.font()->at(QLatin1Char('A'));
    // With width 6, writeFont left column 5 of 'A' empty, so the right bearing is 1.
    QCOMPARE(glyph->rb, 1);
    QVERIFY(!glyph->pixel(5, 3));

    // Ink in the right bearing, then Save before the event loop turns.
    clickCell(window.findChild<GlyphWidget *>(), *window.font(), 5, 3);
    QVERIFY(glyph->pixel(5, 3));
    action(&window, "actionSave")->trigger();
    QVERIFY(!action(&window, "actionSave")->isEnabled());
    // Save measures the glyph before writing, so the bearing is already 0 right after Save.
    QCOMPARE(glyph->rb, 0);
    // Letting the event loop run the pending scan must not mark the font unsaved again.
    QTest::qWait(50);
    QVERIFY(!action(&window, "actionSave")->isEnabled());

    Font reloaded;
    QCOMPARE(reloaded.loadFont(path), QByteArray("lfn"));
    const Glyph *back = reloaded.at(QLatin1Char('A'));
    QVERIFY(back);
    // The reloaded 6x8 picture must equal the edited one, and measuring it must give the same
    // bearings as the saved glyph.
    QCOMPARE(FontFixture::picture(*back, 0, 0, 6, 8), FontFixture::picture(*glyph, 0, 0, 6, 8));
    FontFixture::measure(reloaded);
    QCOMPARE(back->lb, glyph->lb);
    QCOMPARE(back->rb, glyph->rb);
}

// The editor's size text stays whole beside a glyph as narrow as its ink,
// at the smallest zoom that shows it.
void TestGlyphkilnWindow::narrowGlyphSizeLabel()
{
    const QString path = m_tmp.filePath(QStringLiteral("narrow.lfn"));
    // Width 2 makes the ink of 'A' fill both columns.
    writeFont(path, "lfn", 2);
    GlyphkilnMainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    open(window, path);
    window.selectGlyph(QLatin1Char('A'));
    auto *editor = window.findChild<GlyphWidget *>();
    // Zoom out until the zoom is 4 or less.
    while (editor->zoom() > 4)
        action(&window, "actionZoomOut")->trigger();
    // The size text is width by height, here the glyph's 2 and the font's 8.
    QCOMPARE(editor->sizeLabelText(), QStringLiteral("2x8"));
    // The whole label must lie inside the editor's minimum size.
    QVERIFY(QRect(QPoint(0, 0), editor->minimumSize()).contains(editor->sizeLabelRect()));
}

// QTEST_MAIN builds the application object that the windows in each slot need.
QTEST_MAIN(TestGlyphkilnWindow)
#include "tst_glyphkiln_window.moc"
