/*
 * Wraps a TerminalFrame and a vertical scroll bar into one widget. Text given to the input
 * overloads goes to the frame and, while a log file is open, is appended to that file too. A
 * context menu made once in the constructor holds actions for copy, paste, reset, logging, replay,
 * the parser and display options and the font size; updateActions re-reads the checkable ones from
 * the frame or its core. A replay closes any log, reads up to REPLAY_LIMIT bytes of a file and
 * feeds them either at once or in slices paced by a timer. The line editor's history is loaded
 * from QSettings when the editor is first enabled, and written back after triggers, on disable and
 * on destruction.
 */
#include "terminal_widget.h"

#include "allfiles.h"
#include "lastpath.h"
#include "regularfile.h"
#include "terminal_frame.h"
#include "terminal_parser.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFile>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>

#include <cstring>

// Registers the libvt resources, whose icons the context menu loads. Q_INIT_RESOURCE may not be
// used inside a namespace, so this function sits at file scope and the constructor calls it.
static void initTerminalResources()
{
    Q_INIT_RESOURCE(libvt);
}

namespace {

// QSettings keys: the last log path, the replay line speed in bits per second, and the saved
// line-editor history.
const char KEY_LAST_LOG[] = "TerminalWidget/LastLogFile";
const char KEY_REPLAY_SPEED[] = "TerminalWidget/ReplaySpeed";
const char KEY_HISTORY[] = "TerminalWidget/History";
// At most this many bytes are read from a replayed file, and no timer tick feeds more than this.
const qint64 REPLAY_LIMIT = 0x400000;
// The history is written this long after the last line-editor trigger. Each trigger restarts the
// single-shot timer, so a burst of lines costs one write.
const int HISTORY_SAVE_MS = 1000;

// Dialog filter shared by the log and replay dialogs: *.log files first, then all files.
QString logFilter()
{
    return TerminalWidget::tr("Log files") + QLatin1String(" (*.log);;") + Tools::allFilesFilter();
}

// The help screen: how attribute codes are sent, and a sample of each.
QByteArray ansicolors()
{
    // Colour names in the order of SGR codes 30 to 37 and 40 to 47.
    static const char *const names[8] = { "black", "red", "green", "yellow",
                                          "blue", "purple", "cyan", "white" };
    QByteArray s;
    s += "\x1b[0m\r\n\r\n";
    s += "\x1b[34;4m ANSI attribute codes \x1b[0m\r\n\r\n";
    s += " A code \x1b[4;35mNN\x1b[0m is sent as the characters \\x1B[\x1b[4;35mNN\x1b[0mm\r\n";
    s += " Several codes may be listed, separated by semicolons: \\x1B[\x1b[4;35mNN\x1b[0m;"
         "\x1b[4;35mNN\x1b[0mm\r\n\r\n";
    // Each sample shows its attribute combined with a green foreground (32), followed by a reset.
    static const struct { const char *code; const char *text; } samples[] = {
        { "0", "normal" }, { "1", "intensity" }, { "4", "underline" }, { "5", "blink" }, { "7", "reverse" } };
    for (const auto &sample : samples) {
        s += " \x1b[";
        s += sample.code;
        s += ";32m ";
        s += sample.code;
        s += " ";
        s += sample.text;
        s += " \x1b[0m";
    }
    s += "\r\n\r\n";
    // Two blocks of eight rows, plain and then with 1; in front of each colour code. In the bold
    // pass the red row reads ESC[1;31m 31 red, then ESC[1;41m 41 red, with the name padded to 7
    // characters so the columns line up.
    for (int bold = 0; bold < 2; ++bold) {
        for (int c = 0; c < 8; ++c) {
            QByteArray fg = QByteArray::number(30 + c);
            QByteArray bg = QByteArray::number(40 + c);
            QByteArray boldCode = bold ? "1;" : "";
            QByteArray name = QByteArray(names[c]).leftJustified(7, ' ');
            s += " \x1b[" + boldCode + fg + "m " + fg + " " + name + " \x1b[0m";
            // On the black background (c == 0) a white foreground, 37, is added so that the sample
            // text is not black on black.
            s += "   \x1b[" + boldCode + (c == 0 ? "37;" : "") + bg + "m " + bg + " " + name + " \x1b[0m\r\n";
        }
        s += "\r\n";
    }
    return s;
}

} // namespace

// The frame and the scroll bar sit side by side with no margins. The frame takes keyboard focus
// for the widget and is given the scroll bar to drive.
TerminalWidget::TerminalWidget(QWidget *parent)
    : QWidget(parent)
{
    initTerminalResources();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_frame = new TerminalFrame(this);
    m_scrollBar = new QScrollBar(Qt::Vertical, this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_frame);
    layout->addWidget(m_scrollBar);
    setFocusProxy(m_frame);
    m_frame->setScrollbar(m_scrollBar);

    // Every line-editor trigger inside the frame restarts the history save timer. While the editor
    // is off the timer is null and nothing happens.
    connect(m_frame, &TerminalFrame::readlineTriggered, this, [this] {
        if (m_historyTimer)
            m_historyTimer->start();
    });

    createActions();
    updateActions();
}

TerminalWidget::~TerminalWidget()
{
    // History typed since the last save is not lost on close.
    if (m_historyTimer)
        onSaveReadline();
}

void TerminalWidget::createActions()
{
    m_menu = new QMenu(this);
    // Adds a menu action connected to slot, which may be a member function or a lambda; checkable
    // marks the option toggles.
    auto add = [this](const QString &text, auto slot, bool checkable = false) {
        QAction *a = m_menu->addAction(text);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    m_copy = add(tr("Copy"), &TerminalWidget::copy);
    m_copy->setShortcut(QKeySequence(tr("Ctrl+Shift+C")));
    m_paste = add(tr("Paste"), &TerminalWidget::paste);
    m_paste->setShortcut(QKeySequence(tr("Ctrl+Shift+V")));
    m_menu->addSeparator();
    m_reset = add(tr("Reset"), [this] { reset(); });
    m_reset->setShortcut(QKeySequence(tr("F8")));
    m_menu->addSeparator();
    m_logStart = add(tr("Log messages to file"), [this] { logOpen(); });
    m_logStart->setIcon(QIcon(":/icons/i16_control_record.png"));
    m_logStop = add(tr("Stop logging"), &TerminalWidget::logClose);
    m_logStop->setIcon(QIcon(":/icons/i16_control_stop.png"));
    // Stop stays disabled until logOpen succeeds; logOpen and logClose flip the start, stop and
    // replay actions together.
    m_logStop->setEnabled(false);
    m_replay = add(tr("Replay message log"), &TerminalWidget::logReplay);
    m_replay->setIcon(QIcon(":/icons/i16_control_play.png"));
    m_menu->addSeparator();
    m_eightBit = add(tr("8-Bit Controls"), &TerminalWidget::toggleEightBitMode, true);
    m_utf8 = add(tr("UTF-8"), &TerminalWidget::toggleUtf8Mode, true);
    m_flash = add(tr("Flash dirty cells"), &TerminalWidget::toggleFlashDirtyCells, true);
    m_jumpScroll = add(tr("Jump Scroll"), &TerminalWidget::toggleJumpScroll, true);
    m_autoFeed = add(tr("Autofeed"), &TerminalWidget::toggleAutoFeed, true);
    m_jumpOnOutput = add(tr("Scroll to Bottom on TTY Output"), &TerminalWidget::toggleJumpToBottomOnOutput, true);
    m_jumpOnKey = add(tr("Scroll to Bottom on Key Press"), &TerminalWidget::toggleJumpToBottomOnKeyPress, true);
    m_menu->addSeparator();
    m_help = add(tr("Ansi codes help"), &TerminalWidget::ansiHelp);
    m_menu->addSeparator();
    m_smaller = add(tr("Smaller font"), &TerminalWidget::onFontMinus);
    m_smaller->setShortcut(QKeySequence(tr("Ctrl+Shift+-")));
    m_larger = add(tr("Larger font"), &TerminalWidget::onFontPlus);
    m_larger->setShortcut(QKeySequence(tr("Ctrl+Shift++")));
}

// Reads each option back from the frame or its core, so the checks match even when a mode was
// changed without these setters. It is called before each popup and after every option setter.
void TerminalWidget::updateActions()
{
    m_eightBit->setChecked(eightBitMode());
    m_utf8->setChecked(utf8Mode());
    m_flash->setChecked(flashDirtyCells());
    m_jumpScroll->setChecked(jumpScroll());
    m_autoFeed->setChecked(autoFeed());
    m_jumpOnOutput->setChecked(jumpToBottomOnOutput());
    m_jumpOnKey->setChecked(jumpToBottomOnKeyPress());
}

// Returns the first menu action whose text equals text, or nullptr. The comparison uses the
// translated string.
QAction *TerminalWidget::action(const QString &text) const
{
    for (QAction *a : m_menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void TerminalWidget::contextMenuEvent(QContextMenuEvent *event)
{
    updateActions();
    m_menu->popup(event->globalPos());
}

// ---- input ---------------------------------------------------------------

void TerminalWidget::input(const QString &text)
{
    // The frame takes UTF-16 units, while the log gets the same text as UTF-8.
    m_frame->writeUnicode(text.utf16(), text.size());
    if (m_log.isOpen()) {
        QByteArray bytes = text.toUtf8();
        writeLog(bytes.constData(), bytes.size());
    }
}

void TerminalWidget::input(const char *text)
{
    if (text)
        input(text, int(std::strlen(text)));
}

void TerminalWidget::input(const char *data, int length)
{
    // Null data or a length of zero or less writes nothing, either to the frame or to the log.
    if (!data || length <= 0)
        return;
    m_frame->write(data, length);
    if (m_log.isOpen())
        writeLog(data, length);
}

// While logging, the character goes through the QString overload so the log receives its UTF-8
// form. Otherwise ch is written as one UTF-16 unit.
void TerminalWidget::input(int ch)
{
    if (m_log.isOpen()) {
        input(QString(QChar(ch)));
        return;
    }
    const ushort unit = ushort(ch);
    m_frame->writeUnicode(&unit, 1);
}

// Draws a rule one column narrower than the terminal, on a line of its own, with the title framed
// by dashes. At width 80 the title X gives --- X --- padded with 70 dashes to 79 characters; an
// empty title gives 79 dashes. A line break is sent first when the cursor is not in column 0.
void TerminalWidget::printline(const QString &title)
{
    QString text = title.isEmpty() ? QString() : "--- " + title + " ---";
    int width = terminalWidth() - 1;
    if (text.size() < width)
        text += QString(width - text.size(), '-');
    if (m_frame->core()->cursor_x != 0)
        input(QStringLiteral("\r\n"));
    input(text);
    input(QStringLiteral("\r\n"));
}

// A failed write stops logging, and says so where the user looks.
void TerminalWidget::writeLog(const char *data, qint64 length)
{
    if (!m_log.isOpen() || length <= 0)
        return;
    // A short write counts as a failure, the same as an error.
    if (m_log.write(data, length) == length)
        return;
    QString name = m_log.fileName();
    QString error = m_log.errorString();
    // The log is closed before the message is shown; otherwise input would try to write the
    // message to the failing file.
    logClose();
    input("\r\n\x1b[31m" + tr("[Log] Writing to %1 failed: %2. Logging stopped.").arg(name, error)
          + "\x1b[0m\r\n");
}

// ---- terminal control ----------------------------------------------------

void TerminalWidget::reset(int columns, int rows)
{
    // reset and resizeTerminal differ only in the last argument they pass to initialize.
    m_frame->initialize(columns, rows, true);
}

void TerminalWidget::resizeTerminal(int columns, int rows)
{
    m_frame->initialize(columns, rows, false);
}

QSize TerminalWidget::terminalSize() const
{
    return QSize(terminalWidth(), terminalHeight());
}

int TerminalWidget::terminalWidth() const
{
    return m_frame->core()->width;
}

int TerminalWidget::terminalHeight() const
{
    return m_frame->core()->height;
}

QFont TerminalWidget::terminalFont() const
{
    return m_frame->terminalFont();
}

void TerminalWidget::setTerminalFont(const QFont &font)
{
    m_frame->setTerminalFont(font);
}

void TerminalWidget::changeTerminalFontSize(int delta)
{
    m_frame->changeTerminalFontSize(delta);
}

void TerminalWidget::onFontPlus()
{
    changeTerminalFontSize(1);
}

void TerminalWidget::onFontMinus()
{
    changeTerminalFontSize(-1);
}

int TerminalWidget::leds() const
{
    return m_frame->leds();
}

void TerminalWidget::setBlinkingCursor(bool on)
{
    m_frame->setBlinkingCursor(on);
}

void TerminalWidget::enableCursor(bool on)
{
    m_frame->enableCursor(on);
}

void TerminalWidget::copy()
{
    m_frame->copy();
}

void TerminalWidget::paste()
{
    m_frame->paste();
}

void TerminalWidget::scrollbackPageUp()
{
    m_frame->scrollbackPageUp();
}

void TerminalWidget::scrollbackPageDown()
{
    m_frame->scrollbackPageDown();
}

void TerminalWidget::showScrollBar(bool on)
{
    m_scrollBar->setVisible(on);
}

// Only the Active colour group changes. The frame is repainted so that the new colours show at
// once.
void TerminalWidget::setWhiteOnBlackPalette()
{
    QPalette pal = palette();
    pal.setColor(QPalette::Active, QPalette::Window, QColor(0, 0, 0));
    pal.setColor(QPalette::Active, QPalette::Text, QColor(187, 187, 187));
    pal.setColor(QPalette::Active, QPalette::Dark, QColor(144, 144, 144));
    pal.setColor(QPalette::Active, QPalette::BrightText, QColor(255, 255, 255));
    pal.setColor(QPalette::Active, QPalette::HighlightedText, QColor(0, 0, 0));
    pal.setColor(QPalette::Active, QPalette::Highlight, QColor(120, 120, 255));
    setPalette(pal);
    m_frame->update();
}

void TerminalWidget::ansiHelp()
{
    QByteArray help = ansicolors();
    input(help.constData(), help.size());
}

// ---- options ---------------------------------------------------------------

void TerminalWidget::setParserMode(unsigned bit, bool on)
{
    // Sets or clears one bit of the core's parser_mode, then refreshes the menu checks.
    terminal_parser *t = m_frame->core();
    if (on)
        t->parser_mode |= bit;
    else
        t->parser_mode &= ~bit;
    updateActions();
}

bool TerminalWidget::utf8Mode() const
{
    return m_frame->core()->parser_mode & TERM_PMODE_UTF8;
}

bool TerminalWidget::eightBitMode() const
{
    return m_frame->core()->parser_mode & TERM_PMODE_8BIT_CONTROLS;
}

bool TerminalWidget::flashDirtyCells() const
{
    return m_frame->flashDirtyCells();
}

bool TerminalWidget::jumpScroll() const
{
    return m_frame->jumpScroll();
}

// Autofeed is the core's newline mode flag, not a parser_mode bit.
bool TerminalWidget::autoFeed() const
{
    return m_frame->core()->mode & TERM_MODE_NEWLINE;
}

bool TerminalWidget::jumpToBottomOnOutput() const
{
    return m_frame->core()->parser_mode & TERM_PMODE_JUMP_ON_OUTPUT;
}

bool TerminalWidget::jumpToBottomOnKeyPress() const
{
    return m_frame->core()->parser_mode & TERM_PMODE_JUMP_ON_KEY;
}

void TerminalWidget::setUtf8Mode(bool on)
{
    setParserMode(TERM_PMODE_UTF8, on);
}

void TerminalWidget::setEightBitMode(bool on)
{
    setParserMode(TERM_PMODE_8BIT_CONTROLS, on);
}

void TerminalWidget::setFlashDirtyCells(bool on)
{
    m_frame->setFlashDirtyCells(on);
    updateActions();
}

void TerminalWidget::setJumpScroll(bool on)
{
    m_frame->setJumpScroll(on);
    updateActions();
}

void TerminalWidget::setAutoFeed(bool on)
{
    // Kept in the default modes too, so that a reset keeps the choice.
    terminal_parser *t = m_frame->core();
    if (on) {
        t->mode |= TERM_MODE_NEWLINE;
        t->default_mode |= TERM_MODE_NEWLINE;
    } else {
        t->mode &= ~(uint32_t)TERM_MODE_NEWLINE;
        t->default_mode &= ~(uint32_t)TERM_MODE_NEWLINE;
    }
    updateActions();
}

void TerminalWidget::setJumpToBottomOnOutput(bool on)
{
    setParserMode(TERM_PMODE_JUMP_ON_OUTPUT, on);
}

void TerminalWidget::setJumpToBottomOnKeyPress(bool on)
{
    setParserMode(TERM_PMODE_JUMP_ON_KEY, on);
}

void TerminalWidget::toggleUtf8Mode() { setUtf8Mode(!utf8Mode()); }
void TerminalWidget::toggleEightBitMode() { setEightBitMode(!eightBitMode()); }
void TerminalWidget::toggleFlashDirtyCells() { setFlashDirtyCells(!flashDirtyCells()); }
void TerminalWidget::toggleJumpScroll() { setJumpScroll(!jumpScroll()); }
void TerminalWidget::toggleAutoFeed() { setAutoFeed(!autoFeed()); }
void TerminalWidget::toggleJumpToBottomOnOutput() { setJumpToBottomOnOutput(!jumpToBottomOnOutput()); }
void TerminalWidget::toggleJumpToBottomOnKeyPress() { setJumpToBottomOnKeyPress(!jumpToBottomOnKeyPress()); }

// ---- line editor -----------------------------------------------------------

void TerminalWidget::enableReadline(bool on)
{
    setReadlineMode(on ? 1 : 0);
}

// Modes 1 and 2 turn the line editor on. The first time, the saved history is loaded and the save
// timer is made, so switching between 1 and 2 neither reloads nor recreates them. Mode 0 saves the
// history and removes the timer before turning the editor off. Any other value is ignored.
void TerminalWidget::setReadlineMode(int mode)
{
    if (mode == 1 || mode == 2) {
        m_frame->setReadlineMode(mode);
        if (!m_historyTimer) {
            m_frame->readlineRestore(QSettings().value(KEY_HISTORY).toStringList());
            m_historyTimer = new QTimer(this);
            m_historyTimer->setSingleShot(true);
            m_historyTimer->setInterval(HISTORY_SAVE_MS);
            connect(m_historyTimer, &QTimer::timeout, this, &TerminalWidget::onSaveReadline);
        }
    } else if (mode == 0) {
        if (m_historyTimer) {
            onSaveReadline();
            delete m_historyTimer;
            m_historyTimer = nullptr;
        }
        m_frame->setReadlineMode(0);
    }
}

// Triggers the frame's line editor and, when the editor is on, schedules a history save.
void TerminalWidget::readlineTrigger()
{
    m_frame->readlineTrigger();
    if (m_historyTimer)
        m_historyTimer->start();
}

void TerminalWidget::onSaveReadline()
{
    QSettings().setValue(KEY_HISTORY, m_frame->readlineSave());
}

// ---- logging and replay ------------------------------------------------------

bool TerminalWidget::logOpen(const QString &file)
{
    // Any open log is closed first, which also stops a running replay.
    logClose();
    m_log.setFileName(file);
    // Unbuffered, so that a failed write shows at once. A pipe nobody
    // reads from fails at once rather than stalling the window.
    QString reason;
    if (!Tools::openForWriting(&m_log, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, &reason))
        return false;
    // While logging, neither a new log nor a replay can be started from the menu.
    m_logStart->setEnabled(false);
    m_replay->setEnabled(false);
    m_logStop->setEnabled(true);
    Tools::rememberPath(QLatin1String(KEY_LAST_LOG), file);
    return true;
}

bool TerminalWidget::logOpen()
{
    QString file = QFileDialog::getSaveFileName(this, tr("Log messages to file"),
                                                Tools::lastPath(QLatin1String(KEY_LAST_LOG)), logFilter());
    // A cancelled dialog returns an empty name, and no log is opened.
    if (file.isEmpty())
        return false;
    return logOpen(file);
}

// Closes the log, stops any replay and re-enables the start and replay actions. It is also called
// when nothing is open.
void TerminalWidget::logClose()
{
    m_log.close();
    clearReplay();
    m_logStart->setEnabled(true);
    m_replay->setEnabled(true);
    m_logStop->setEnabled(false);
}

void TerminalWidget::logReplay()
{
    QString file = QFileDialog::getOpenFileName(this, tr("Replay log file"), Tools::lastPath(QLatin1String(KEY_LAST_LOG)),
                                                logFilter());
    if (!file.isEmpty())
        replayFile(file);
}

// Finds the shortest tick, from 20 to 1000 ms, whose byte count at speed/10000 bytes per ms is at
// least one and lies within a tenth of a byte of a whole number. At 9600, ticks of 20, 21 and 22
// ms leave remainders of 2000, 1600 and 1200. A 23 ms tick gives 220800, which is 22 bytes with a
// remainder of 800, so the pace is 22 bytes per 23 ms. Below 10 bits per second no tick fits, and
// one byte per 1001 ms is used.
void TerminalWidget::replayPace(qint64 speed, int *bytes, int *ms)
{
    for (qint64 m = 20; m <= 1000; ++m) {
        qint64 n = speed * m / 10000;
        qint64 rest = speed * m - n * 10000;
        if (n >= 1 && (rest < 1000 || rest > 9000)) {
            *bytes = int(qMin<qint64>(n, REPLAY_LIMIT));
            *ms = int(m);
            return;
        }
    }
    *ms = 1001;
    *bytes = int(qBound<qint64>(1, speed * 1000 / 10000, REPLAY_LIMIT));
}

void TerminalWidget::replayFile(const QString &file)
{
    // Only the first REPLAY_LIMIT bytes are read; a pipe could block.
    QFile in(file);
    QString reason;
    // A file that cannot be opened as a regular file is skipped silently, before anything else
    // changes.
    if (!Tools::openRegularFile(&in, -1, &reason))
        return;
    // Stops any log and any earlier replay, so that a replay is never itself logged.
    logClose();
    QSettings settings;
    Tools::rememberPath(settings, QLatin1String(KEY_LAST_LOG), file);
    QByteArray data = in.read(REPLAY_LIMIT);
    in.close();

    printline(tr("Replay of %1").arg(QFileInfo(file).fileName()));
    // Bits per second at ten bits per byte; held so that the sums cannot overflow.
    qint64 speed = qBound<qint64>(0, settings.value(KEY_REPLAY_SPEED).toLongLong(), qint64(1) << 40);
    // A speed of zero, a missing setting or a negative value (clamped to zero) feeds the whole
    // buffer at once.
    if (speed < 1) {
        replayData(data.constData(), data.size());
        printline(tr("End of replay"));
        return;
    }
    int bytes = 1, ms = 1001;
    replayPace(speed, &bytes, &ms);
    qDebug("%u bytes per %ums", unsigned(bytes), unsigned(ms));
    m_replayBuffer = data;
    m_replayPosition = 0;
    m_replayStep = bytes;
    // The timer is made on the first paced replay and reused afterwards; start restarts it with
    // the new interval.
    if (!m_replayTimer) {
        m_replayTimer = new QTimer(this);
        connect(m_replayTimer, &QTimer::timeout, this, &TerminalWidget::replayTimer);
    }
    m_replayTimer->start(ms);
}

bool TerminalWidget::isReplaying() const
{
    return m_replayTimer && m_replayTimer->isActive();
}

// Each tick feeds the next step of bytes, or whatever is left. The tick after the last bytes
// prints the end line and stops the replay. For example, 50 bytes at 22 per tick are fed as 22, 22
// and 6, and the fourth tick ends the replay.
void TerminalWidget::replayTimer()
{
    int k = qMin(m_replayStep, m_replayBuffer.size() - m_replayPosition);
    if (k < 1) {
        printline(tr("End of replay"));
        clearReplay();
        return;
    }
    replayData(m_replayBuffer.constData() + m_replayPosition, k);
    m_replayPosition += k;
}

// Stops the timer but keeps it for the next replay. The buffer and counters go back to empty.
void TerminalWidget::clearReplay()
{
    if (m_replayTimer)
        m_replayTimer->stop();
    m_replayBuffer.clear();
    m_replayPosition = 0;
    m_replayStep = 0;
}

void TerminalWidget::replayData(const char *data, int length)
{
    terminal_parser *t = m_frame->core();
    // UTF-8 decoding is forced for the write, whatever the current setting. Afterwards only that
    // bit is restored from the saved value, so any other parser_mode bits changed by the data are
    // kept.
    uint8_t saved = t->parser_mode;
    t->parser_mode |= TERM_PMODE_UTF8;
    m_frame->write(data, length);
    t->parser_mode = uint8_t((t->parser_mode & ~TERM_PMODE_UTF8) | (saved & TERM_PMODE_UTF8));
}
