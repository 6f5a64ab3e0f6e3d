// The terminal widget under the offscreen platform: keys to bytes, colours
// drawn, fonts, separator lines, logging, replay and the line editor.
#include "file_size_limit.h"
#include "terminal_frame.h"
#include "test_tmp.h"
#include "private_device.h"
#include "special_file.h"
#include "terminal_parser.h"
#include "terminal_widget.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QMenu>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Collects what the widget sends to the host.
struct Host {
    // QOverload picks one of the overloaded output signals in each connection. Raw bytes, text and
    // finished editor lines land in separate fields, so a test can tell which path a key or a line
    // took.
    explicit Host(TerminalWidget *w)
    {
        QObject::connect(w, QOverload<const char *, int>::of(&TerminalWidget::output),
                         [this](const char *b, int n) { bytes.append(b, n); });
        QObject::connect(w, QOverload<const QString &>::of(&TerminalWidget::output),
                         [this](const QString &s) { text += s; });
        QObject::connect(w, QOverload<const QString &>::of(&TerminalWidget::line),
                         [this](const QString &s) { lines << s; });
    }
    // Raw bytes from the byte overload of output. The key-map, paging, paste and line-editor tests
    // compare against this field.
    QByteArray bytes;
    QString text;
    // Lines from the line signal, in order. With the editor in mode 2, finished lines arrive here
    // and not in bytes.
    QStringList lines;
};

// Reads one screen row straight from the parser's cell array and turns it into a string with
// trailing blanks removed. A blank row therefore gives an empty string.
QString rowText(TerminalWidget *w, int row)
{
    terminal_parser *t = w->frame()->core();
    const uint32_t *line = terminal_parser_row(t, row);
    QString s;
    // Cells start at index 1 of the row array. Each cell's character is masked out with
    // TERM_CELL_CHAR and taken as one 16-bit unit.
    for (int x = 0; x < t->width; ++x)
        s += QChar(ushort(line[1 + x] & TERM_CELL_CHAR));
    // Chopping the padding lets tests compare against short strings such as ">" or "abc" instead
    // of full 80-column rows.
    while (s.endsWith(' '))
        s.chop(1);
    return s;
}

// A file that cannot be opened gives "<unreadable>" rather than an empty array. A comparison with
// QByteArray() therefore also proves that the file exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

class TestTerminalWidget : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void keyMap_data();
    void keyMap();
    void shiftPagingScrollsTheView();
    void coloursInGrab_data();
    void coloursInGrab();
    void fontSizeSteps();
    void printline();
    void inputAboveLatin1();
    void contextMenu();
    void logging();
    void failedLogWriteStopsLogging_data();
    void failedLogWriteStopsLogging();
    void replayPace_data();
    void replayPace();
    void replay();
    void replayRefusesSpecialFile_data();
    void replayRefusesSpecialFile();
    void logToPipe_data();
    void logToPipe();
    void selectionAndPaste();
    void lineEditor();
    void lineEditorHistory();
    void lineEditorPromptAndAbandon();
};

// QtTest calls init before every test function. Clearing the settings store keeps a history, last
// log file or replay speed set by one test out of the next.
void TestTerminalWidget::init()
{
    QSettings().clear();
}

void TestTerminalWidget::keyMap_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("keypadApp");
    QTest::addColumn<QByteArray>("bytes");

    // The columns are ints, so the modifier values are stored as ints and cast back to Qt types in
    // keyMap.
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << false << QByteArray("\x1b");
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << false << QByteArray("\t");
    // Shift+Tab and Backtab both send CSI Z, so either way of reporting the key gives the same
    // bytes.
    QTest::newRow("Shift+Tab") << int(Qt::Key_Tab) << shift << false << QByteArray("\x1b[Z");
    QTest::newRow("Backtab") << int(Qt::Key_Backtab) << shift << false << QByteArray("\x1b[Z");
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << false << QByteArray("\x7f");
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << false << QByteArray("\x1b[2~");
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << false << QByteArray("\x1b[3~");
    QTest::newRow("Home") << int(Qt::Key_Home) << none << false << QByteArray("\x1b[H");
    QTest::newRow("End") << int(Qt::Key_End) << none << false << QByteArray("\x1b[F");
    // In keypad application mode (ESC = in keyMap), Home, End and the arrows use the ESC O forms
    // instead of ESC [.
    QTest::newRow("Home keypad") << int(Qt::Key_Home) << none << true << QByteArray("\x1bOH");
    QTest::newRow("End keypad") << int(Qt::Key_End) << none << true << QByteArray("\x1bOF");
    QTest::newRow("Up") << int(Qt::Key_Up) << none << false << QByteArray("\x1b[A");
    QTest::newRow("Down") << int(Qt::Key_Down) << none << false << QByteArray("\x1b[B");
    QTest::newRow("Right") << int(Qt::Key_Right) << none << false << QByteArray("\x1b[C");
    QTest::newRow("Left") << int(Qt::Key_Left) << none << false << QByteArray("\x1b[D");
    QTest::newRow("Up keypad") << int(Qt::Key_Up) << none << true << QByteArray("\x1bOA");
    QTest::newRow("Down keypad") << int(Qt::Key_Down) << none << true << QByteArray("\x1bOB");
    QTest::newRow("Right keypad") << int(Qt::Key_Right) << none << true << QByteArray("\x1bOC");
    QTest::newRow("Left keypad") << int(Qt::Key_Left) << none << true << QByteArray("\x1bOD");
    QTest::newRow("Page Up") << int(Qt::Key_PageUp) << none << false << QByteArray("\x1b[5~");
    QTest::newRow("Page Down") << int(Qt::Key_PageDown) << none << false << QByteArray("\x1b[6~");
    // F1 to F5 send ESC [ [ and a letter. F6 to F12 send numbered codes ending in ~, and F10 (21)
    // is followed directly by F11 (23).
    const char *fkeys[12] = { "\x1b[[A", "\x1b[[B", "\x1b[[C", "\x1b[[D", "\x1b[[E", "\x1b[17~",
                              "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~" };
    for (int i = 0; i < 12; ++i)
        QTest::addRow("F%d", i + 1) << int(Qt::Key_F1 + i) << none << false << QByteArray(fkeys[i]);
    // Ctrl with 2 to 8 gives one control byte each. For example, i = 0 is Ctrl+2 giving 0x00, and
    // i = 6 is Ctrl+8 giving 0x08.
    const char controls[] = { 0x00, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f, 0x08 };
    for (int i = 0; i < 7; ++i)
        QTest::addRow("Ctrl+%d", i + 2) << int(Qt::Key_2 + i) << ctrl << false << QByteArray(1, controls[i]);
    QTest::newRow("Return") << int(Qt::Key_Return) << none << false << QByteArray("\r");
    QTest::newRow("letter") << int(Qt::Key_A) << none << false << QByteArray("a");
    // Shift+Page Up scrolls the local view, as shiftPagingScrollsTheView checks, so nothing
    // reaches the host.
    QTest::newRow("Shift+Page Up sends nothing") << int(Qt::Key_PageUp) << shift << false << QByteArray();
    QTest::newRow("Shift alone sends nothing") << int(Qt::Key_Shift) << shift << false << QByteArray();
}

void TestTerminalWidget::keyMap()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, keypadApp);
    TerminalWidget w;
    Host host(&w);
    // The keypad mode is set through host output on every row, ESC = for application mode and ESC
    // > for normal mode. No row relies on the default.
    w.input(keypadApp ? "\x1b=" : "\x1b>");
    // Keys go to the frame, which is the part that handles them.
    QTest::keyClick(w.frame(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTEST(host.bytes, "bytes");
}

void TestTerminalWidget::shiftPagingScrollsTheView()
{
    TerminalWidget w;
    Host host(&w);
    // A hundred lines on the default 24-row screen push well over 24 rows into the scrollback, so
    // there is room for two steps back.
    for (int i = 0; i < 100; ++i)
        w.input(QString("line %1\r\n").arg(i));
    terminal_parser *t = w.frame()->core();
    QVERIFY(t->scrollback_count > 24);
    QTest::keyClick(w.frame(), Qt::Key_PageUp, Qt::ShiftModifier);
    // Each Shift+Page Up moves the view 12 rows, half of the 24-row default. Two presses give 24,
    // and one Shift+Page Down returns to 12.
    QCOMPARE(t->view_offset, 12);
    QTest::keyClick(w.frame(), Qt::Key_PageUp, Qt::ShiftModifier);
    QCOMPARE(t->view_offset, 24);
    QTest::keyClick(w.frame(), Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(t->view_offset, 12);
    QVERIFY(host.bytes.isEmpty());
    // A key that sends something jumps back to the live screen first.
    QTest::keyClick(w.frame(), Qt::Key_A);
    // A key that sends bytes first resets view_offset to 0 (jump to bottom on key press is on by
    // default). Then it sends its byte.
    QCOMPARE(t->view_offset, 0);
    QCOMPARE(host.bytes, QByteArray("a"));
}

// Colours of the cell backgrounds in a grab (inverse shows the foreground).
void TestTerminalWidget::coloursInGrab_data()
{
    QTest::addColumn<QByteArray>("sgr");
    QTest::addColumn<QColor>("colour");

    // Bold picks a brighter colour and faint a darker one than the plain entry. With SGR 7 the
    // cell background shows the foreground, which is how text colours are checked here.
    QTest::newRow("red background") << QByteArray("41") << QColor("#DC322F");
    QTest::newRow("bold red background") << QByteArray("1;41") << QColor("#FF5555");
    QTest::newRow("faint red background") << QByteArray("2;41") << QColor("#800000");
    QTest::newRow("bold red foreground") << QByteArray("1;31;7") << QColor("#FF5555");
    QTest::newRow("faint red foreground") << QByteArray("2;31;7") << QColor("#800000");
    QTest::newRow("cyan background") << QByteArray("46") << QColor("#2AA198");
    QTest::newRow("default background") << QByteArray("0") << QColor(0, 0, 0);
    QTest::newRow("default text") << QByteArray("7") << QColor(187, 187, 187);
    QTest::newRow("bold default text") << QByteArray("1;7") << QColor(255, 255, 255);
    QTest::newRow("faint default text") << QByteArray("2;7") << QColor(144, 144, 144);
}

void TestTerminalWidget::coloursInGrab()
{
    QFETCH(QByteArray, sgr);
    QFETCH(QColor, colour);
    TerminalWidget w;
    w.setWhiteOnBlackPalette();
    w.resize(w.sizeHint());
    // Three spaces carry the attribute before the reset, and the pixel is taken from the middle
    // one.
    w.input(QByteArray("\x1b[" + sgr + "m   \x1b[0m\r\n").constData());
    QImage image = w.frame()->grab().toImage();
    QSize hint = w.frame()->sizeHint();
    int fw = w.frame()->frameWidth();
    // The cell size comes from the size hint minus both frame widths and one pixel. For example,
    // with fw 1 and cw 8 the hint is 643 wide, and (643 - 2 - 1) / 80 gives 8.
    int cw = (hint.width() - 2 * fw - 1) / w.terminalWidth();
    int ch = (hint.height() - 2 * fw - 1) / w.terminalHeight();
    QRect contents = w.frame()->contentsRect();
    // Centre of the second cell in the first row, one pixel in from the contents edge, so the
    // pixel lies inside the coloured run and away from cell borders.
    QPoint centre(contents.left() + 1 + cw + cw / 2, contents.top() + 1 + ch / 2);
    QCOMPARE(QColor(image.pixel(centre)), colour);
}

void TestTerminalWidget::fontSizeSteps()
{
    TerminalWidget w;
    TerminalFrame *f = w.frame();
    // Index 4 is the default step, 13 pixels high.
    QCOMPARE(f->fontIndex(), 4);
    QCOMPARE(w.terminalFont().pixelSize(), 13);
    QSize hint = f->sizeHint();
    w.onFontPlus();
    QCOMPARE(f->fontIndex(), 5);
    QCOMPARE(w.terminalFont().pixelSize(), 14);
    // Five more steps from index 5 stop at index 7 (20 pixels). The nine steps down below stop at
    // index 0 (6 pixels), so the steps are clamped at both ends.
    for (int i = 0; i < 5; ++i)
        w.onFontPlus();
    QCOMPARE(f->fontIndex(), 7);
    QCOMPARE(w.terminalFont().pixelSize(), 20);
    QVERIFY(f->sizeHint().height() > hint.height());
    for (int i = 0; i < 9; ++i)
        w.onFontMinus();
    QCOMPARE(f->fontIndex(), 0);
    QCOMPARE(w.terminalFont().pixelSize(), 6);

    // A font from outside disables the steps until the default comes back.
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(16);
    w.setTerminalFont(font);
    // Index -1 marks a font set from outside. onFontPlus then leaves both the index and the pixel
    // size alone.
    QCOMPARE(f->fontIndex(), -1);
    w.onFontPlus();
    QCOMPARE(f->fontIndex(), -1);
    QCOMPARE(w.terminalFont().pixelSize(), 16);
    // initTerminalFont goes back to the default step, after which the steps work again.
    f->initTerminalFont();
    QCOMPARE(f->fontIndex(), 4);
    w.onFontPlus();
    QCOMPARE(f->fontIndex(), 5);
}

void TestTerminalWidget::printline()
{
    TerminalWidget w;
    QCOMPARE(w.terminalWidth(), 80);
    // Without a title the separator is 79 dashes, one less than the 80-column width.
    w.printline();
    QCOMPARE(rowText(&w, 0), QString(79, '-'));
    w.printline("x");
    // A title is framed as "--- x ---" and padded with dashes to 79 characters: 9 plus 70.
    QCOMPARE(rowText(&w, 1), "--- x ---" + QString(70, '-'));
    // From the middle of a row a new row is started first.
    w.input("abc");
    w.printline("Title");
    QCOMPARE(rowText(&w, 2), QString("abc"));
    QVERIFY(rowText(&w, 3).startsWith("--- Title ---"));
    QCOMPARE(w.frame()->core()->cursor_y, 4);
    QCOMPARE(w.frame()->core()->cursor_x, 0);
    // A long title is not cut.
    w.printline(QString(100, 'y'));
    // A 100-character title fills row 4 with "--- " and 76 of its characters, 80 in all. Only that
    // row is checked.
    QCOMPARE(rowText(&w, 4), "--- " + QString(76, 'y'));
}

void TestTerminalWidget::inputAboveLatin1()
{
    TerminalWidget w;
    // The log shows that characters the Latin-1 screen cannot hold still reach the file, encoded
    // as UTF-8.
    QString log = TestTmp::root() + "/above.log";
    QVERIFY(w.logOpen(log));
    // The euro sign is dropped from the screen while é is kept. In the log both appear in UTF-8,
    // as do the smiley sent by code point and the plain c.
    w.input(QString::fromUtf8("a\u20acb\u00e9"));
    QCOMPARE(rowText(&w, 0), QString::fromUtf8("ab\u00e9"));
    w.input(0x263A);
    w.input(int('c'));
    QCOMPARE(rowText(&w, 0), QString::fromUtf8("ab\u00e9c"));
    w.logClose();
    QCOMPARE(readFile(log), QByteArray("a\xe2\x82\xac" "b\xc3\xa9\xe2\x98\xba" "c"));

    // In UTF-8 mode the Latin-1 units are taken for UTF-8 bytes.
    w.setUtf8Mode(true);
    w.input("\r\n");
    w.input(QString::fromLatin1("\xc3\xa9"));
    QCOMPARE(rowText(&w, 1), QString::fromUtf8("\u00e9"));
    // Byte input: a null pointer does nothing.
    w.input(static_cast<const char *>(nullptr));
    // With an explicit length the three bytes decode to the euro sign, which appears after é in
    // UTF-8 mode.
    w.input("\xe2\x82\xac", 3);
    QCOMPARE(rowText(&w, 1), QString::fromUtf8("\u00e9\u20ac"));
}

void TestTerminalWidget::contextMenu()
{
    TerminalWidget w;
    QStringList texts;
    // Separators are listed as "---" so the order and grouping of the menu are checked in one
    // comparison.
    for (QAction *a : w.contextMenu()->actions())
        texts << (a->isSeparator() ? "---" : a->text());
    QCOMPARE(texts, QStringList({ "Copy", "Paste", "---", "Reset", "---", "Log messages to file",
                                  "Stop logging", "Replay message log", "---", "8-Bit Controls", "UTF-8",
                                  "Flash dirty cells", "Jump Scroll", "Autofeed",
                                  "Scroll to Bottom on TTY Output", "Scroll to Bottom on Key Press", "---",
                                  "Ansi codes help", "---", "Smaller font", "Larger font" }));
    // Stop logging stays disabled while no log is open.
    QVERIFY(!w.action("Stop logging")->isEnabled());
    QCOMPARE(w.action("Copy")->shortcut(), QKeySequence("Ctrl+Shift+C"));
    QCOMPARE(w.action("Reset")->shortcut(), QKeySequence("F8"));
    QVERIFY(!w.action("Log messages to file")->icon().isNull());
    QVERIFY(!w.action("Stop logging")->icon().isNull());
    QVERIFY(!w.action("Replay message log")->icon().isNull());
    // Defaults and toggles with their check marks.
    QVERIFY(w.jumpScroll() && w.autoFeed() && w.jumpToBottomOnKeyPress());
    QVERIFY(!w.utf8Mode() && !w.eightBitMode() && !w.jumpToBottomOnOutput() && !w.flashDirtyCells());
    QVERIFY(w.action("Jump Scroll")->isChecked());
    w.action("UTF-8")->trigger();
    QVERIFY(w.utf8Mode());
    QVERIFY(w.action("UTF-8")->isChecked());
    w.action("Autofeed")->trigger();
    QVERIFY(!w.autoFeed());
    w.input("a\nb");
    // With Autofeed off, LF moves down without a return to column 0. b therefore lands at column 1
    // of row 1.
    QCOMPARE(rowText(&w, 1), QString(" b"));
    // reset keeps the Autofeed choice.
    w.reset();
    QVERIFY(!w.autoFeed());
    QCOMPARE(w.property("terminalSize").toSize(), QSize(80, 24));
    // terminalSize is a Qt property, so setProperty returns true and the new size is applied.
    QVERIFY(w.setProperty("terminalSize", QSize(100, 30)));
    QCOMPARE(w.terminalSize(), QSize(100, 30));
}

void TestTerminalWidget::logging()
{
    QString log = TestTmp::root() + "/messages.log";
    // The file is removed first because logOpen appends, as the second run below shows.
    QFile::remove(log);
    {
        TerminalWidget w;
        // Text before logOpen and after logClose must not appear in the file.
        w.input("before\r\n");
        QVERIFY(w.logOpen(log));
        QVERIFY(!w.action("Log messages to file")->isEnabled());
        QVERIFY(!w.action("Replay message log")->isEnabled());
        QVERIFY(w.action("Stop logging")->isEnabled());
        // logOpen records its path under TerminalWidget/LastLogFile.
        QCOMPARE(QSettings().value("TerminalWidget/LastLogFile").toString(), log);
        w.input("\x1b[31mred\x1b[0m\r\n");
        w.input(QString("text\r\n"));
        w.printline("sep");
        w.ansiHelp();
        w.logClose();
        QVERIFY(w.action("Log messages to file")->isEnabled());
        QVERIFY(!w.action("Stop logging")->isEnabled());
        w.input("after\r\n");
    }
    QByteArray first = readFile(log);
    // The log holds the host bytes as received, escape codes included. The separator and the help
    // text also go to the log.
    QVERIFY(first.startsWith("\x1b[31mred\x1b[0m\r\ntext\r\n--- sep ---"));
    QVERIFY(first.contains("ANSI attribute codes"));
    QVERIFY(!first.contains("before"));
    QVERIFY(!first.contains("after"));

    // A second run appends to the same file.
    {
        TerminalWidget w;
        QVERIFY(w.logOpen(log));
        w.input("second run\r\n");
    }
    // The second widget does not call logClose. Destroying it at the end of the block still leaves
    // its text appended to the file.
    QCOMPARE(readFile(log), first + "second run\r\n");

    // A file that cannot be opened: false, and the actions show no log.
    TerminalWidget w;
    // A good log is opened first. After the failed open, no log is active at all, so the earlier
    // one is dropped too.
    QVERIFY(w.logOpen(log));
    QVERIFY(!w.logOpen(TestTmp::root() + "/no/such/folder/x.log"));
    QVERIFY(!w.isLogging());
    QVERIFY(w.action("Log messages to file")->isEnabled());
    QVERIFY(!w.action("Stop logging")->isEnabled());
}

// A write that fails, at once or part-way through, stops logging and tells
// the system's reason.
void TestTerminalWidget::failedLogWriteStopsLogging_data()
{
    QTest::addColumn<bool>("sizeLimit");
    QTest::addColumn<QString>("reason");
    // The reason is taken from strerror so that the expected message matches the platform's
    // wording.
    QTest::newRow("full device") << false << QString::fromLatin1(strerror(ENOSPC));
    QTest::newRow("file size limit part-way") << true << QString::fromLatin1(strerror(EFBIG));
}

void TestTerminalWidget::failedLogWriteStopsLogging()
{
    QFETCH(bool, sizeLimit);
    QFETCH(QString, reason);
    const QString full = TestTmp::root() + (sizeLimit ? "/limited" : "/full");
    QFile::remove(full);
    // Only the full-device row puts a device at the path. The size-limit row logs to a plain file.
    if (!sizeLimit)
        VZ_PRIVATE_DEVICE(full, TestDevices::Full);
    TerminalWidget w;
    QVERIFY(w.logOpen(full));
    {
        // A 100-byte limit makes the 300-character line fail part-way. RLIM_INFINITY sets no limit
        // for the device row. The scope ends the limit before the checks.
        const FileSizeLimit limit(sizeLimit ? 100 : RLIM_INFINITY);
        QVERIFY(limit.isActive());
        w.input(QString(sizeLimit ? 300 : 4, QLatin1Char('l')) + "\r\n");
    }
    QVERIFY(!w.isLogging());
    QVERIFY(w.action("Log messages to file")->isEnabled());
    QVERIFY(!w.action("Stop logging")->isEnabled());
    // The text still reaches the screen even though writing it to the log failed.
    QVERIFY(rowText(&w, 0).startsWith("llll"));
    // The message may wrap at the screen's width.
    QString screen;
    // Trimmed rows are joined so the message is found even when it wraps at the screen's width.
    for (int r = 0; r < w.terminalHeight(); ++r)
        screen += rowText(&w, r).trimmed();
    QVERIFY2(screen.contains("Writing to " + full + " failed: " + reason), qPrintable(screen));
}

void TestTerminalWidget::replayPace_data()
{
    QTest::addColumn<qint64>("speed");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("ms");

    // replayPace gives n bytes per m ms for a speed. At 10000 the pair is 20 bytes per 20 ms, the
    // same rate as 1000 bytes a second. The slowest rows still send one byte per tick.
    QTest::newRow("9600") << qint64(9600) << 22 << 23;
    QTest::newRow("115200") << qint64(115200) << 241 << 21;
    QTest::newRow("300") << qint64(300) << 1 << 34;
    QTest::newRow("5") << qint64(5) << 1 << 1001;
    QTest::newRow("10000") << qint64(10000) << 20 << 20;
    // A speed of 2^40 yields 0x400000 bytes per 27 ms.
    QTest::newRow("huge") << (qint64(1) << 40) << 0x400000 << 27;
}

void TestTerminalWidget::replayPace()
{
    QFETCH(qint64, speed);
    QFETCH(int, bytes);
    QFETCH(int, ms);
    int n = 0, m = 0;
    TerminalWidget::replayPace(speed, &n, &m);
    QCOMPARE(n, bytes);
    QCOMPARE(m, ms);

    // The replay reports its pace.
    QString file = TestTmp::root() + "/pace.log";
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("x");
    f.close();
    // The speed is read from settings, so it is stored before the widget is built. replayFile then
    // prints the pace as a debug message, which ignoreMessage expects.
    QSettings().setValue("TerminalWidget/ReplaySpeed", speed);
    TerminalWidget w;
    QTest::ignoreMessage(QtDebugMsg, qPrintable(QString("%1 bytes per %2ms").arg(bytes).arg(ms)));
    w.replayFile(file);
    // A timed replay is still running right after the call, even for a one-byte file.
    QVERIFY(w.isReplaying());
}

void TestTerminalWidget::replay()
{
    QString file = TestTmp::root() + "/replay.log";
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // é is written as two UTF-8 bytes. The replay below shows it as one character, yet
        // utf8Mode is still off afterwards.
        f.write("\x1b[32mgreen \xc3\xa9\x1b[0m\r\n");
        for (int i = 0; i < 20; ++i)
            f.write(QByteArray("replayed line ") + QByteArray::number(i) + "\r\n");
    }
    QString log = TestTmp::root() + "/open.log";
    QFile::remove(log);

    // Without a speed everything is shown at once; an open log is closed first.
    {
        TerminalWidget w;
        QVERIFY(w.logOpen(log));
        // init cleared the stored speed, so the whole file is shown at once.
        w.replayFile(file);
        QVERIFY(!w.isLogging());
        QVERIFY(!w.isReplaying());
        // The header is on row 0, the 21 lines of the file on rows 1 to 21, and the end separator
        // on row 22. The header is 28 characters plus 51 dashes.
        QCOMPARE(rowText(&w, 0), "--- Replay of replay.log ---" + QString(51, '-'));
        QCOMPARE(rowText(&w, 1), QString::fromUtf8("green \u00e9"));
        QCOMPARE(rowText(&w, 22), "--- End of replay ---" + QString(58, '-'));
        QVERIFY(!w.utf8Mode());
        // The replayed file becomes LastLogFile.
        QCOMPARE(QSettings().value("TerminalWidget/LastLogFile").toString(), file);
    }
    // The log was closed before anything was written, and replayed text does not reach it, so the
    // file is empty.
    QCOMPARE(readFile(log), QByteArray());

    // A timed replay shows a few bytes per tick and ends with the separator.
    QSettings().setValue("TerminalWidget/ReplaySpeed", 400000);   // 800 bytes per 20 ms
    TerminalWidget w;
    QTest::ignoreMessage(QtDebugMsg, "800 bytes per 20ms");
    w.replayFile(file);
    QVERIFY(w.isReplaying());
    // Right after the start no tick has run yet, so row 1 is still blank.
    QCOMPARE(rowText(&w, 1), QString());
    // Waits up to five seconds for the timer to feed the rest of the file.
    QTRY_VERIFY_WITH_TIMEOUT(!w.isReplaying(), 5000);
    QCOMPARE(rowText(&w, 21), QString("replayed line 19"));
    QCOMPARE(rowText(&w, 22), "--- End of replay ---" + QString(58, '-'));

    // A file that cannot be read changes nothing.
    QVERIFY(w.logOpen(log));
    // A missing file leaves the open log untouched.
    w.replayFile(TestTmp::root() + "/missing.log");
    QVERIFY(w.isLogging());
}

void TestTerminalWidget::replayRefusesSpecialFile_data()
{
    SpecialFiles::addStallingRows();
}

// A pipe nobody writes to or a device is not replayed: like a file that
// cannot be read, it changes nothing, and it does not stall the window.
void TestTerminalWidget::replayRefusesSpecialFile()
{
    QFETCH(SpecialFiles::Kind, kind);
    QTemporaryDir dir(TestTmp::folderTemplate(QStringLiteral("replay")));
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("special.log"));
    // Puts a special file of this row's kind at the path.
    VZ_SPECIAL_FILE(file, kind);
    TerminalWidget w;
    QVERIFY(w.logOpen(dir.filePath(QStringLiteral("open.log"))));
    // Row 0 is kept to prove that no replay header was drawn.
    const QString before = rowText(&w, 0);
    w.replayFile(file);
    QVERIFY(w.isLogging());
    QVERIFY(!w.isReplaying());
    QCOMPARE(rowText(&w, 0), before);
    // LastLogFile still names the open log, not the refused file.
    QCOMPARE(QSettings().value("TerminalWidget/LastLogFile").toString(), dir.filePath(QStringLiteral("open.log")));
}

void TestTerminalWidget::logToPipe_data()
{
    QTest::addColumn<bool>("reader");
    QTest::newRow("nobody reads") << false;
    QTest::newRow("something reads") << true;
}

// A pipe as the log is written when something reads from it; when nothing
// does, logOpen fails at once instead of stalling the window.
void TestTerminalWidget::logToPipe()
{
    QFETCH(bool, reader);
    QTemporaryDir dir(TestTmp::folderTemplate(QStringLiteral("logpipe")));
    QVERIFY(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe.log"));
    VZ_SPECIAL_FILE(pipe, SpecialFiles::Pipe);
    // A FIFO opened for reading with O_NONBLOCK does not wait for a writer, so the reader exists
    // before logOpen runs.
    const int fd = reader ? ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    QVERIFY(!reader || fd >= 0);
    TerminalWidget w;
    QCOMPARE(w.logOpen(pipe), reader);
    QCOMPARE(w.isLogging(), reader);
    if (!reader)
        return;
    w.input("to the pipe\r\n");
    w.logClose();
    char buffer[256];
    // One read of up to 256 bytes after logClose. A negative result is clamped to 0 for the
    // comparison.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    QCOMPARE(QByteArray(buffer, int(qMax<ssize_t>(n, 0))), QByteArray("to the pipe\r\n"));
}

void TestTerminalWidget::selectionAndPaste()
{
    TerminalWidget w;
    Host host(&w);
    w.resize(w.sizeHint());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.input("hello world\r\n");
    TerminalFrame *f = w.frame();
    QSize hint = f->sizeHint();
    int fw = f->frameWidth();
    int cw = (hint.width() - 2 * fw - 1) / w.terminalWidth();
    int ch = (hint.height() - 2 * fw - 1) / w.terminalHeight();
    // Centre pixel of column x, row y in frame coordinates, using the same cell size formula as
    // coloursInGrab.
    auto cell = [&](int x, int y) { return QPoint(fw + x * cw + cw / 2, fw + y * ch + ch / 2); };

    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear(QClipboard::Clipboard);
    // Column 6 is the w of "hello world" and column 10 its d, so the drag selects "world".
    QTest::mousePress(f, Qt::LeftButton, Qt::NoModifier, cell(6, 0));
    // A drag: moves with the left button held.
    for (int x : { 6, 8, 10 }) {
        // Move events are built by hand so that their buttons report the left button held, which
        // marks a drag.
        QMouseEvent move(QEvent::MouseMove, cell(x, 0), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f, &move);
    }
    QTest::mouseRelease(f, Qt::LeftButton, Qt::NoModifier, cell(10, 0));
    QCOMPARE(QString::fromUtf16(terminal_parser_selected_unicode(f->core())), QString("world"));
    // Only platforms with a mouse selection clipboard get the selection copied there.
    if (clipboard->supportsSelection())
        QCOMPARE(clipboard->text(QClipboard::Selection), QString("world"));
    QTest::keyClick(f, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(clipboard->text(QClipboard::Clipboard), QString("world"));
    // Copying the selection sends nothing to the host.
    QVERIFY(host.bytes.isEmpty());

    // Paste sends the mouse selection, or the clipboard when that is empty.
    if (clipboard->supportsSelection())
        clipboard->clear(QClipboard::Selection);
    clipboard->setText("pasted", QClipboard::Clipboard);
    QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(host.bytes, QByteArray("pasted"));
}

void TestTerminalWidget::lineEditor()
{
    TerminalWidget w;
    Host host(&w);
    // In mode 2 finished lines come out through the line signal.
    w.setReadlineMode(2);
    // Not triggered: keys reach the host unchanged.
    QTest::keyClicks(w.frame(), "ab");
    QCOMPARE(host.bytes, QByteArray("ab"));
    host.bytes.clear();

    // F7, then l, s, Left, x, Return gives the line lxs.
    QTest::keyClick(w.frame(), Qt::Key_F7);
    QCOMPARE(host.bytes, QByteArray());
    QCOMPARE(rowText(&w, 0), QString(">"));
    QCOMPARE(w.frame()->core()->cursor_x, 2);
    QTest::keyClicks(w.frame(), "ls");
    QTest::keyClick(w.frame(), Qt::Key_Left);
    QTest::keyClick(w.frame(), Qt::Key_X);
    QCOMPARE(rowText(&w, 0), QString("> lxs"));
    QTest::keyClick(w.frame(), Qt::Key_Return);
    QCOMPARE(host.lines, QStringList("lxs"));
    QCOMPARE(host.bytes, QByteArray());
    // readlineSave returns the history, which now holds the finished line.
    QCOMPARE(w.frame()->readlineSave(), QStringList("lxs"));

    // Editing keys: Home, Delete, End, Backspace, Ctrl-K/Ctrl-Y (via control bytes).
    w.readlineTrigger();
    QTest::keyClicks(w.frame(), "hello");
    QTest::keyClick(w.frame(), Qt::Key_Home);
    QTest::keyClick(w.frame(), Qt::Key_Delete);
    QTest::keyClick(w.frame(), Qt::Key_End);
    QTest::keyClick(w.frame(), Qt::Key_Backspace);
    // Home and Delete remove h, then End and Backspace remove the last o. The result is ell on row
    // 1, below the first line.
    QCOMPARE(rowText(&w, 1), QString("> ell"));
    QTest::keyClick(w.frame(), Qt::Key_Home);
    QTest::keyClick(w.frame(), Qt::Key_Right);
    QTest::keyClick(w.frame(), Qt::Key_Insert);      // overwrite
    QTest::keyClicks(w.frame(), "XY");
    QTest::keyClick(w.frame(), Qt::Key_Return);
    // Home then Right puts the cursor after e. In overwrite mode XY replace ll, giving eXY.
    QCOMPARE(host.lines.last(), QString("eXY"));

    // Mode 1: the finished line goes to the host with a line end.
    w.setReadlineMode(1);
    w.readlineTrigger();
    QTest::keyClicks(w.frame(), "cmd");
    QTest::keyClick(w.frame(), Qt::Key_Return);
    QCOMPARE(host.bytes, QByteArray("cmd\r\n"));
}

void TestTerminalWidget::lineEditorHistory()
{
    QSettings().setValue("TerminalWidget/History", QStringList({ "a", "b", "b", "c" }));
    {
        TerminalWidget w;
        Host host(&w);
        w.setReadlineMode(2);
        QCOMPARE(w.frame()->readlineSave(), QStringList({ "a", "b", "c" }));
        w.readlineTrigger();
        QTest::keyClicks(w.frame(), "same");
        QTest::keyClick(w.frame(), Qt::Key_Return);
        w.readlineTrigger();
        QTest::keyClicks(w.frame(), "same");
        QTest::keyClick(w.frame(), Qt::Key_Return);
        // Entering the same line twice in a row adds it only once.
        QCOMPARE(w.frame()->readlineSave(), QStringList({ "a", "b", "c", "same" }));

        // Up walks back through the history, Page Up goes to the oldest.
        w.readlineTrigger();
        // From the newest entry, the first Up gives same and the second gives c.
        QTest::keyClick(w.frame(), Qt::Key_Up);
        QTest::keyClick(w.frame(), Qt::Key_Up);
        QTest::keyClick(w.frame(), Qt::Key_Return);
        QCOMPARE(host.lines.last(), QString("c"));
        w.readlineTrigger();
        QTest::keyClick(w.frame(), Qt::Key_PageUp);
        QTest::keyClick(w.frame(), Qt::Key_Return);
        QCOMPARE(host.lines.last(), QString("a"));
        // Switching the editor off saves the history.
        w.setReadlineMode(0);
        QCOMPARE(QSettings().value("TerminalWidget/History").toStringList(),
                 QStringList({ "a", "b", "c", "same", "c", "a" }));
        // With the editor off, keys go straight to the host.
        QTest::keyClicks(w.frame(), "z");
        QCOMPARE(host.bytes, QByteArray("z"));
    }
}

void TestTerminalWidget::lineEditorPromptAndAbandon()
{
    TerminalWidget w;
    Host host(&w);
    w.setReadlineMode(2);
    w.readlineTrigger();
    QTest::keyClicks(w.frame(), "abc");
    // Host output removes the prompt; output ending in SUB draws it again.
    w.input("device says hi\r\n");
    QCOMPARE(rowText(&w, 0), QString("device says hi"));
    // SUB at the end of the output draws the prompt and abc again on the next row.
    w.input("\x1a");
    QCOMPARE(rowText(&w, 1), QString("> abc"));

    // ESC and a in one call: abandoned, the a starts the next line, which shows
    // at the next trigger; keys after that call go to the host.
    w.input("\r\n");
    TerminalFrame *f = w.frame();
    // Both bytes arrive as one typed text.
    QKeyEvent both(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("\x1b" "a"));
    QApplication::sendEvent(f, &both);
    // The editor was abandoned, so q goes to the host.
    QTest::keyClicks(f, "q");
    QCOMPARE(host.bytes, QByteArray("q"));
    w.readlineTrigger();
    // The a kept from the abandoned call appears after the prompt on the cursor's row.
    QVERIFY(rowText(&w, f->core()->cursor_y).startsWith("> a"));
    QTest::keyClick(f, Qt::Key_Return);
    QCOMPARE(host.lines, QStringList("a"));
}

QTEST_MAIN(TestTerminalWidget)
#include "tst_terminal_widget.moc"
