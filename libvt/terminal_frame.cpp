/*
 * Implements the Qt frame that shows a terminal core's screen, paints its cells and turns keys,
 * mouse and wheel input into output for the host. The frame owns a terminal_parser whose user
 * pointer is the frame, so the core's callbacks can request repaints, send responses, ring the
 * bell, report LEDs and note scrolling. Host output enters through write or writeUnicode and, when
 * a line editor exists, passes through it before reaching the core; typed text goes through the
 * editor or straight to the owner's output signals. Repaints are spaced by a single-shot timer,
 * and drawContents walks the core's lines drawing cells marked dirty, with blink and cursor timers
 * flipping the phases drawLine reads.
 */
#include "terminal_frame.h"

#include "fixedfont.h"
#include "terminal_parser.h"
#include "terminal_readline.h"
#include "terminal_widget.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>

namespace {

// Scrollback depth passed to terminal_parser_resize on every initialize.
const int SCROLLBACK_LINES = 10000;
// Pacing interval in milliseconds, shared by the update timer and the jump-scroll quiet period.
const int UPDATE_INTERVAL_MS = 10;
// Buffer size given to readline_init when line-editing mode is switched on.
const int READLINE_SIZE = 4096;
// The frame keeps room for a few characters even when squeezed.
const int MIN_COLUMNS = 8;

// Normal, bold (+8) and faint (+16) forms of the eight colours.
const QRgb terminal_colors[24] = {
    0x002B36, 0xDC322F, 0x1C9900, 0xB58900, 0x3555FF, 0xD33682, 0x2AA198, 0x93A1A1,
    0x536063, 0xFF5555, 0x44E044, 0xC0C020, 0x268BD2, 0xFF55FF, 0x60E0E0, 0xFFFFFF,
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
};

// Half of the platform's flash period is the length of each blink phase, for the cursor and for
// blinking text; callers start timers only when it is positive, so a zero flash time disables both
// kinds of blinking.
int halfFlashTime()
{
    return QApplication::cursorFlashTime() / 2;
}

} // namespace

// Font steps from smallest to largest; each entry pairs a font description with the pixel size
// used for the fallback when that description does not resolve. changeTerminalFontSize moves
// through them by index.
const TerminalFrame::FontStep TerminalFrame::terminal_fonts[FontSteps] = {
    { "Fixed [Misc],4.3,6,5,50,0,0,0,1,0", 6 },
    { "Fixed [Misc],5,7,5,50,0,0,0,1,0", 7 },
    { "Fixed [Misc],5.8,8,5,50,0,0,0,1,0", 8 },
    { "Fixed [Misc],7.2,10,5,50,0,0,0,1,0", 10 },
    { "Fixed [Misc],9.4,13,5,50,0,0,0,1,0", 13 },
    { "Fixed [Misc],10.1,14,5,50,0,0,0,1,0", 14 },
    { "Fixed [Misc],12,18,5,50,0,0,0,1,0", 18 },
    { "Fixed [Misc],14.4,20,5,50,0,0,0,1,0", 20 },
};

// The bitmap font of the table is rarely installed: when the description
// does not resolve to a fixed-pitch font, the system's fixed font is used at
// the pixel size the entry asks for.
QFont TerminalFrame::tableFont(int index)
{
    // Out-of-range indices clamp to the ends, so index 12 uses the last entry and -1 the first.
    const FontStep &step = terminal_fonts[qBound(0, index, FontSteps - 1)];
    QFont font;
    font.fromString(QString::fromLatin1(step.description));
    QFontInfo info(font);
    // A differing resolved family and a proportional match both count as not resolved.
    if (info.family() != font.family() || !info.fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        font.setPixelSize(step.pixelSize);
        font = Tools::fixedPitchFont(font);
    }
    return font;
}

// The callback tables handed to the core and the line editor.
struct TerminalFrameCallbacks {
    // Every callback recovers the frame from the user pointer that terminal_parser_init received
    // in the constructor.
    static TerminalFrame *frame(terminal_parser *t) { return static_cast<TerminalFrame *>(t->user); }

    static void tops_refresh(terminal_parser *t)
    {
        TerminalFrame *f = frame(t);
        // The first refresh after a quiet interval paints at once and arms the pacing timer;
        // refreshes arriving while it runs only set m_updatePending, which triggerUpdate turns
        // into one paint when the timer fires.
        if (!f->m_updateTimer->isActive()) {
            f->repaintNow();
            f->m_updateTimer->start(UPDATE_INTERVAL_MS);
        } else {
            f->m_updatePending = true;
        }
    }
    static void tops_respond(terminal_parser *t, const char *bytes, int length)
    {
        frame(t)->output(bytes, length);
    }
    static void tops_bell(terminal_parser *) { QApplication::beep(); }
    static void tops_set_led(terminal_parser *t, int value)
    {
        TerminalFrame *f = frame(t);
        // Negative values are reported as zero, and ledsChanged fires only when the value actually
        // changes.
        int leds = qMax(value, 0);
        if (leds != f->m_leds) {
            f->m_leds = leds;
            emit f->m_owner->ledsChanged(leds);
        }
    }
    // Called for every line that scrolls: the scroll bar follows at the next
    // paced update rather than once per line.
    static void tops_update_scrollback(terminal_parser *t)
    {
        TerminalFrame *f = frame(t);
        f->m_scrollbarPending = true;
        if (!f->m_updateTimer->isActive())
            f->m_updateTimer->start(UPDATE_INTERVAL_MS);
    }
    // With jump scroll the update waits until no line has scrolled for one
    // interval; the time is noted here and the timer re-armed when it fires,
    // which is cheaper than restarting it for every line.
    static void tops_scrolling(terminal_parser *t)
    {
        TerminalFrame *f = frame(t);
        if (!f->m_jumpScroll)
            return;
        f->m_lastScroll.start();
        if (!f->m_updateTimer->isActive())
            f->m_updateTimer->start(UPDATE_INTERVAL_MS);
    }

    static void readline_output(void *user, const char *bytes, int length)
    {
        // Output of the line editor goes to the screen through the core, not to the host.
        terminal_parser_write(static_cast<TerminalFrame *>(user)->m_core, bytes, length);
    }
    static void readline_input(void *user, const char *bytes, int length)
    {
        // Editor bytes meant for the host are passed on unchanged.
        static_cast<TerminalFrame *>(user)->output(bytes, length);
    }
    static void readline_line(void *user, const char *bytes, int length)
    {
        TerminalFrame *f = static_cast<TerminalFrame *>(user);
        // In mode 2 a finished line is handed to the owner as a line signal, both as text and as
        // raw bytes, and is not sent to the host; in any other mode it goes to the host followed
        // by CR LF.
        if (f->m_readlineMode == 2) {
            QByteArray raw(bytes, length);
            emit f->m_owner->line(f->utf8() ? QString::fromUtf8(raw) : QString::fromLatin1(raw));
            emit f->m_owner->line(bytes, length);
        } else {
            f->output(bytes, length);
            f->output("\r\n", 2);
        }
    }
};

// Entries follow the order of terminal_ops' members; the fifth slot is left empty.
static const terminal_ops termops = {
    TerminalFrameCallbacks::tops_refresh,
    TerminalFrameCallbacks::tops_respond,
    TerminalFrameCallbacks::tops_bell,
    TerminalFrameCallbacks::tops_set_led,
    nullptr,
    TerminalFrameCallbacks::tops_update_scrollback,
    TerminalFrameCallbacks::tops_scrolling,
};

static const readline_ops readlineops = {
    TerminalFrameCallbacks::readline_output,
    TerminalFrameCallbacks::readline_input,
    TerminalFrameCallbacks::readline_line,
};

TerminalFrame::TerminalFrame(TerminalWidget *owner)
    : QFrame(owner), m_owner(owner)
{
    setFocusPolicy(Qt::ClickFocus);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);

    // The core must exist before initTerminalFont runs, because setTerminalFont calls initialize,
    // which reads m_core's size.
    m_core = terminal_parser_init(&termops, this);
    Q_CHECK_PTR(m_core);
    m_core->mode |= TERM_MODE_NEWLINE;
    // The default mode is recorded after newline mode is added, so the default includes it.
    m_core->default_mode = m_core->mode;

    m_updateTimer = new QTimer(this);
    // Single-shot: each firing decides in triggerUpdate whether the timer runs again.
    m_updateTimer->setSingleShot(true);
    m_updateTimer->setInterval(UPDATE_INTERVAL_MS);
    connect(m_updateTimer, &QTimer::timeout, this, &TerminalFrame::triggerUpdate);
    m_blinkTimer = new QTimer(this);
    connect(m_blinkTimer, &QTimer::timeout, this, &TerminalFrame::updateBlink);
    m_cursorTimer = new QTimer(this);
    connect(m_cursorTimer, &QTimer::timeout, this, &TerminalFrame::updateCursor);

    initTerminalFont();
    // Starts at 80 by 24 with a reset; later sizes come from resizeEvent.
    initialize(80, 24, true);
}

TerminalFrame::~TerminalFrame()
{
    readline_free(m_readline);
    terminal_parser_free(m_core);
}

void TerminalFrame::initialize(int columns, int rows, bool reset)
{
    int oldColumns = m_core->width, oldRows = m_core->height;
    if (columns < 0)
        columns = oldColumns;
    if (rows < 0)
        rows = oldRows;
    columns = qBound(int(MIN_COLUMNS), columns, int(TERM_MAX_SIZE));
    rows = qBound(int(TERM_MIN_SIZE), rows, int(TERM_MAX_SIZE));
    terminal_parser_resize(m_core, columns, rows, SCROLLBACK_LINES);
    if (reset)
        terminal_parser_reset(m_core);
    terminal_parser_redraw(m_core);
    updateScrollbar();
    // Compared against the size the core ended up with, so geometry and sizeChanged follow only a
    // real change.
    if (m_core->width != oldColumns || m_core->height != oldRows) {
        updateGeometry();
        emit m_owner->sizeChanged(m_core->width, m_core->height);
    }
}

void TerminalFrame::setTerminalFont(const QFont &font)
{
    // Cell width is the widest advance among W, M, Q and space, so a font whose W advances 7
    // pixels and M 8 gets 8-pixel cells; the height is the font's line height, and both are at
    // least 1.
    QFontMetrics fm(font);
    int width = 0;
    for (QChar c : { QChar('W'), QChar('M'), QChar('Q'), QChar(' ') })
        width = qMax(width, fm.horizontalAdvance(c));
    m_cellWidth = qMax(1, width);
    m_cellHeight = qMax(1, fm.height());
    // Printable ASCII can be drawn in runs when all its glyphs advance
    // alike; the drawing font is spaced so that each advances by exactly one
    // cell, or a run would drift against the grid by the fractions.
    QFontMetricsF fmf(font);
    const qreal w = fmf.horizontalAdvance(QChar('W'));
    m_uniformAscii = true;
    for (ushort c = 0x20; c < 0x7F && m_uniformAscii; ++c)
        m_uniformAscii = qAbs(fmf.horizontalAdvance(QChar(c)) - w) < 0.01;
    m_drawFont = font;
    if (m_uniformAscii)
        m_drawFont.setLetterSpacing(QFont::AbsoluteSpacing, m_cellWidth - w);
    m_ascent = fm.ascent();
    m_font = font;
    // Any font set here counts as custom; the table-based callers restore their index afterwards.
    m_fontIndex = CustomFontIndex;
    initialize(m_core->width, m_core->height);
    updateGeometry();
}

void TerminalFrame::changeTerminalFontSize(int delta)
{
    // A custom font has no place in the table, so size steps do nothing until a table font is
    // chosen again.
    if (m_fontIndex == CustomFontIndex)
        return;
    const int index = qBound(0, m_fontIndex + delta, FontSteps - 1);
    setTerminalFont(tableFont(index));
    // Set after setTerminalFont, which has just marked the font custom.
    m_fontIndex = index;
}

void TerminalFrame::initTerminalFont()
{
    setTerminalFont(tableFont(DefaultFontIndex));
    m_fontIndex = DefaultFontIndex;
}

QSize TerminalFrame::makeSizeHint(int columns, int rows) const
{
    int fw = frameWidth();
    // Cells plus the frame on both sides plus one pixel: 80 columns of 7 pixels with a 2-pixel
    // frame ask for 565 pixels.
    return QSize(columns * m_cellWidth + 2 * fw + 1, rows * m_cellHeight + 2 * fw + 1);
}

QSize TerminalFrame::sizeHint() const
{
    return makeSizeHint(m_core->width, m_core->height);
}

QSize TerminalFrame::minimumSizeHint() const
{
    // Never asks for more than MIN_COLUMNS by TERM_MIN_SIZE cells, or less when the core itself is
    // smaller.
    return makeSizeHint(qMin(m_core->width, int(MIN_COLUMNS)), qMin(m_core->height, int(TERM_MIN_SIZE)));
}

void TerminalFrame::setScrollbar(QScrollBar *bar)
{
    // Only the old bar's connections to this frame are dropped.
    if (m_scrollBar)
        disconnect(m_scrollBar, nullptr, this, nullptr);
    m_scrollBar = bar;
    if (bar)
        connect(bar, &QScrollBar::valueChanged, this, &TerminalFrame::onScrollbar);
    updateScrollbar();
}

void TerminalFrame::updateScrollbar()
{
    // Cleared first, so a pending scroll-bar update is consumed even when there is no bar.
    m_scrollbarPending = false;
    if (!m_scrollBar)
        return;
    // Blocks valueChanged so setting range and value does not come back through onScrollbar.
    const QSignalBlocker blocker(m_scrollBar);
    m_scrollBar->setRange(0, m_core->scrollback_count);
    m_scrollBar->setPageStep(m_core->height);
    // The live screen sits at the maximum, scrollback_count; with 100 lines of scrollback and
    // view_offset 30 the value is 70, and value 0 means view_offset equals scrollback_count.
    m_scrollBar->setValue(m_core->scrollback_count - m_core->view_offset);
}

void TerminalFrame::onScrollbar(int value)
{
    // A value beyond the scrollback is not applied; the bar is resynced to the core instead.
    if (value > m_core->scrollback_count) {
        updateScrollbar();
        return;
    }
    // Turns the bar's value back into lines scrolled back: value 40 with 100 lines of scrollback
    // gives view_offset 60.
    setScrollbackTop(m_core->scrollback_count - value);
}

void TerminalFrame::setScrollbackTop(int n)
{
    // Only when the core reports that the view moved is the paced update dropped for an immediate
    // paint, with the normal interval restored in case jump scroll had shortened it.
    if (terminal_parser_set_top(m_core, n)) {
        m_updateTimer->stop();
        m_updateTimer->setInterval(UPDATE_INTERVAL_MS);
        if (m_scrollbarPending)
            updateScrollbar();
        repaintNow();
    }
}

void TerminalFrame::scrollbackPageUp()
{
    // Half a screen per step, so 24 rows scroll back 12 lines; the explicit updateScrollbar syncs
    // the bar even when the view did not move.
    setScrollbackTop(m_core->view_offset + m_core->height / 2);
    updateScrollbar();
}

void TerminalFrame::scrollbackPageDown()
{
    setScrollbackTop(m_core->view_offset - m_core->height / 2);
    updateScrollbar();
}

void TerminalFrame::enableCursor(bool on)
{
    m_cursorEnabled = on;
    // Marks the cursor cell dirty so the next paint draws it in the new state.
    terminal_parser_cursor_dirty(m_core);
    terminal_parser_update(m_core);
    update();
}

void TerminalFrame::setBlinkingCursor(bool on)
{
    m_blinkingCursor = on;
    terminal_parser_cursor_dirty(m_core);
    terminal_parser_update(m_core);
    update();
}

bool TerminalFrame::utf8() const
{
    // Encoding follows the core's UTF-8 parser mode bit, which the host switches.
    return m_core->parser_mode & TERM_PMODE_UTF8;
}

QByteArray TerminalFrame::encodeLocal(const QString &text) const
{
    return utf8() ? text.toUtf8() : text.toLocal8Bit();
}

QString TerminalFrame::decodeLocal(const QByteArray &bytes) const
{
    return utf8() ? QString::fromUtf8(bytes) : QString::fromLocal8Bit(bytes);
}

void TerminalFrame::jumpToLiveOnKey()
{
    // Only with the jump-on-key mode set and the view scrolled back does input return the view to
    // the live screen.
    if ((m_core->parser_mode & TERM_PMODE_JUMP_ON_KEY) && m_core->view_offset != 0) {
        setScrollbackTop(0);
        updateScrollbar();
    }
}

void TerminalFrame::output(const QString &text)
{
    // Text reaches the owner twice: once as a string and once as bytes in the terminal's encoding,
    // firing both overloads of output.
    jumpToLiveOnKey();
    emit m_owner->output(text);
    QByteArray bytes = encodeLocal(text);
    emit m_owner->output(bytes.constData(), bytes.size());
}

void TerminalFrame::output(const char *bytes, int length)
{
    // Empty writes emit nothing; without UTF-8 the string form is decoded as Latin-1.
    if (length <= 0)
        return;
    QByteArray raw(bytes, length);
    emit m_owner->output(utf8() ? QString::fromUtf8(raw) : QString::fromLatin1(raw));
    emit m_owner->output(bytes, length);
}

void TerminalFrame::write(const char *bytes, int length)
{
    // With a line editor, host output passes through it and reaches the core through
    // readline_output.
    if (m_readline)
        readline_process_output(m_readline, bytes, length);
    else
        terminal_parser_write(m_core, bytes, length);
}

void TerminalFrame::writeUnicode(const ushort *units, int count)
{
    if (m_readline) {
        // The editor works on bytes, so the units are converted to UTF-8 first.
        QByteArray bytes = QString::fromUtf16(units, count).toUtf8();
        readline_process_output(m_readline, bytes.constData(), bytes.size());
    } else {
        terminal_parser_write_unicode(m_core, reinterpret_cast<const uint16_t *>(units), count);
    }
}

void TerminalFrame::setReadlineMode(int mode)
{
    // Switching between nonzero modes keeps the existing editor and its state; only mode 0 frees
    // it.
    m_readlineMode = mode;
    if (mode && !m_readline) {
        m_readline = readline_init(this, &readlineops, READLINE_SIZE);
    } else if (!mode && m_readline) {
        readline_free(m_readline);
        m_readline = nullptr;
    }
}

void TerminalFrame::readlineTrigger()
{
    if (m_readline)
        readline_trigger(m_readline);
}

QStringList TerminalFrame::readlineSave() const
{
    // History arrives NUL-separated: each NUL ends an entry and bytes after the last NUL form a
    // final one, so "ab\0cd" gives ab and cd while "ab\0" gives only ab.
    QStringList list;
    if (!m_readline)
        return list;
    int length = 0;
    const char *data = readline_save(m_readline, &length);
    int start = 0;
    for (int i = 0; i < length; ++i) {
        if (data[i] == 0) {
            list << decodeLocal(QByteArray(data + start, i - start));
            start = i + 1;
        }
    }
    if (start < length)
        list << decodeLocal(QByteArray(data + start, length - start));
    return list;
}

void TerminalFrame::readlineRestore(const QStringList &list)
{
    if (!m_readline)
        return;
    // Each entry is written with a NUL after it and one more NUL ends the block, so entries a and
    // b give a, NUL, b, NUL, NUL.
    QByteArray data;
    for (const QString &entry : list) {
        data += encodeLocal(entry);
        data += '\0';
    }
    data += '\0';
    readline_restore(m_readline, data.constData(), data.size());
}

void TerminalFrame::copy()
{
    // Explicit copies go to the clipboard, while a mouse selection goes to the primary selection.
    const uint16_t *text = terminal_parser_selected_unicode(m_core);
    if (text)
        QApplication::clipboard()->setText(QString::fromUtf16(text), QClipboard::Clipboard);
}

void TerminalFrame::paste()
{
    QClipboard *clipboard = QApplication::clipboard();
    // The primary selection wins over the clipboard when both hold text.
    QString text = clipboard->text(QClipboard::Selection);
    if (text.isEmpty())
        text = clipboard->text(QClipboard::Clipboard);
    if (!text.isEmpty())
        typed(text);
}

// Text from the keyboard or a paste: through the line editor when there is one.
void TerminalFrame::typed(const QString &text)
{
    // Keystrokes reach the editor as UTF-8 whatever the terminal encoding; without an editor,
    // output does the jump-to-live itself.
    if (m_readline) {
        jumpToLiveOnKey();
        QByteArray bytes = text.toUtf8();
        readline_process_input(m_readline, bytes.constData(), bytes.size());
    } else {
        output(text);
    }
}

void TerminalFrame::repaintNow()
{
    // Synchronous paint, skipped while the frame is hidden.
    if (isVisible())
        repaint();
}

void TerminalFrame::triggerUpdate()
{
    // Under jump scroll the paint waits until one full interval has passed since the last scrolled
    // line: after 4 ms of quiet the timer restarts for the remaining 6 ms.
    if (m_jumpScroll && m_lastScroll.isValid()) {
        qint64 quiet = m_lastScroll.elapsed();
        if (quiet < UPDATE_INTERVAL_MS) {
            m_updateTimer->start(int(UPDATE_INTERVAL_MS - quiet));
            return;
        }
    }
    // start with a shorter time also changes the interval, so it is restored here.
    m_updateTimer->setInterval(UPDATE_INTERVAL_MS);
    if (m_scrollbarPending)
        updateScrollbar();
    // Without a pending refresh the timer stays stopped, so the next refresh paints immediately.
    if (m_updatePending) {
        repaintNow();
        // Keep the pace: the next refresh waits for another interval.
        m_updateTimer->start(UPDATE_INTERVAL_MS);
    }
}

void TerminalFrame::updateBlink()
{
    // While the core still has blinking cells each tick flips the phase and updates the core; once
    // none remain the phase returns to visible and the timer stops until drawContents starts it
    // again.
    if (terminal_parser_blinking_dirty(m_core)) {
        m_blinkPhase = !m_blinkPhase;
        terminal_parser_update(m_core);
    } else {
        m_blinkPhase = false;
        m_blinkTimer->stop();
    }
}

void TerminalFrame::updateCursor()
{
    bool visible = m_core->mode & TERM_MODE_CURSOR_VISIBLE;
    // The cursor blinks only when enabled, shown by the core and focused; a steady cursor stays
    // lit with the timer stopped, and every other state keeps it dark.
    if (m_cursorEnabled && visible && hasFocus()) {
        if (m_blinkingCursor) {
            m_cursorPhase = !m_cursorPhase;
            if (!m_cursorTimer->isActive() && halfFlashTime() > 0)
                m_cursorTimer->start(halfFlashTime());
        } else {
            m_cursorPhase = true;
            m_cursorTimer->stop();
        }
    } else {
        m_cursorPhase = false;
        m_cursorTimer->stop();
    }
    // Updated only when the core reports the cursor cell changed.
    if (terminal_parser_cursor_dirty(m_core))
        terminal_parser_update(m_core);
}

void TerminalFrame::mousePressEvent(QMouseEvent *event)
{
    // A left press starts a fresh selection; other buttons go to QFrame.
    if (event->button() == Qt::LeftButton) {
        m_selecting = true;
        terminal_parser_clear_selection(m_core);
        return;
    }
    QFrame::mousePressEvent(event);
}

void TerminalFrame::selectAt(const QPoint &pos)
{
    int fw = frameWidth();
    // Pixels to cells: with a 2-pixel frame and 7-pixel cells, x = 30 gives column 4; points left
    // of or above the frame clamp to 0.
    int column = qMax(0, (pos.x() - fw) / m_cellWidth);
    int row = qMax(0, (pos.y() - fw) / m_cellHeight);
    terminal_parser_select(m_core, column, row);
}

void TerminalFrame::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selecting)
        selectAt(event->pos());
    else
        QFrame::mouseMoveEvent(event);
}

void TerminalFrame::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_selecting) {
        QFrame::mouseReleaseEvent(event);
        return;
    }
    selectAt(event->pos());
    m_selecting = false;
    // On release the final selection is copied to the primary selection.
    const uint16_t *text = terminal_parser_selected_unicode(m_core);
    if (text)
        QApplication::clipboard()->setText(QString::fromUtf16(text), QClipboard::Selection);
}

void TerminalFrame::wheelEvent(QWheelEvent *event)
{
    // The wheel moves the scroll bar, whose valueChanged scrolls the view through onScrollbar;
    // without a bar the event is ignored and passes on to the parent.
    if (m_scrollBar)
        QCoreApplication::sendEvent(m_scrollBar, event);
    else
        event->ignore();
}

namespace {

// What a key sends: `normal`, or `application` in keypad application mode
// (when given), or `shifted` with Shift held (when given).
struct KeySequence {
    int key;
    const char *normal;
    const char *application;
    const char *shifted;
};

// Searched in order by keyText; keys not listed send the event's own text.
const KeySequence keySequences[] = {
    { Qt::Key_Escape, "\x1b", nullptr, nullptr },
    { Qt::Key_Tab, "\t", nullptr, "\x1b[Z" },
    { Qt::Key_Backtab, "\x1b[Z", nullptr, nullptr },
    { Qt::Key_Backspace, "\x7f", nullptr, nullptr },
    { Qt::Key_Insert, "\x1b[2~", nullptr, nullptr },
    { Qt::Key_Delete, "\x1b[3~", nullptr, nullptr },
    { Qt::Key_Home, "\x1b[H", "\x1bOH", nullptr },
    { Qt::Key_End, "\x1b[F", "\x1bOF", nullptr },
    { Qt::Key_Up, "\x1b[A", "\x1bOA", nullptr },
    { Qt::Key_Down, "\x1b[B", "\x1bOB", nullptr },
    { Qt::Key_Right, "\x1b[C", "\x1bOC", nullptr },
    { Qt::Key_Left, "\x1b[D", "\x1bOD", nullptr },
    { Qt::Key_PageUp, "\x1b[5~", nullptr, nullptr },
    { Qt::Key_PageDown, "\x1b[6~", nullptr, nullptr },
    { Qt::Key_F1, "\x1b[[A", nullptr, nullptr },
    { Qt::Key_F2, "\x1b[[B", nullptr, nullptr },
    { Qt::Key_F3, "\x1b[[C", nullptr, nullptr },
    { Qt::Key_F4, "\x1b[[D", nullptr, nullptr },
    { Qt::Key_F5, "\x1b[[E", nullptr, nullptr },
    { Qt::Key_F6, "\x1b[17~", nullptr, nullptr },
    { Qt::Key_F7, "\x1b[18~", nullptr, nullptr },
    { Qt::Key_F8, "\x1b[19~", nullptr, nullptr },
    { Qt::Key_F9, "\x1b[20~", nullptr, nullptr },
    { Qt::Key_F10, "\x1b[21~", nullptr, nullptr },
    { Qt::Key_F11, "\x1b[23~", nullptr, nullptr },
    { Qt::Key_F12, "\x1b[24~", nullptr, nullptr },
};

// Ctrl with 2 to 8: NUL, ESC, FS, GS, RS, US, BS.
const char ctrlDigitControls[] = { 0x00, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x08 };

} // namespace

void TerminalFrame::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int key = event->key();

    // Keys of the frame itself rather than of the host.
    if (ctrl && shift && key == Qt::Key_C) {
        copy();
        return;
    }
    if (ctrl && shift && key == Qt::Key_V) {
        paste();
        return;
    }
    if (shift && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        if (key == Qt::Key_PageUp)
            scrollbackPageUp();
        else
            scrollbackPageDown();
        return;
    }
    // F7 also hands the line editor its trigger.
    if (key == Qt::Key_F7) {
        // F7 is not consumed: after the trigger its own sequence is still sent below.
        readlineTrigger();
        emit readlineTriggered();
    }

    const QString text = keyText(event);
    // Keys producing no text are ignored so a parent widget can handle them.
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
    typed(text);
}

QString TerminalFrame::keyText(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int key = event->key();
    // Ctrl with a digit from 2 to 8 indexes the table by its distance from 2, so Ctrl+3 picks the
    // second entry; this wins over the sequence table and the event text.
    if ((mods & Qt::ControlModifier) && key >= Qt::Key_2 && key <= Qt::Key_8)
        return QString(QChar(ctrlDigitControls[key - Qt::Key_2]));
    for (const KeySequence &entry : keySequences) {
        if (entry.key != key)
            continue;
        // Shift beats application keypad mode: Shift+Tab sends its shifted sequence whatever the
        // mode.
        if (entry.shifted && (mods & Qt::ShiftModifier))
            return QLatin1String(entry.shifted);
        if (entry.application && (m_core->mode & TERM_MODE_KEYPAD_APP))
            return QLatin1String(entry.application);
        return QLatin1String(entry.normal);
    }
    return event->text();
}

void TerminalFrame::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
    // Focus changes re-evaluate the cursor, which is lit or blinking only with focus.
    updateCursor();
}

void TerminalFrame::focusOutEvent(QFocusEvent *event)
{
    QFrame::focusOutEvent(event);
    updateCursor();
}

void TerminalFrame::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // Before a font is set the cell size is zero, and the divisions below would fail.
    if (m_cellWidth <= 0 || m_cellHeight <= 0)
        return;
    int fw = frameWidth();
    // The terminal takes as many whole cells as fit; leftover pixels stay blank, and initialize
    // clamps small sizes.
    initialize((width() - 2 * fw) / m_cellWidth, (height() - 2 * fw) / m_cellHeight);
}

void TerminalFrame::paintEvent(QPaintEvent *event)
{
    // The base class draws the frame border; drawContents paints the inside.
    QFrame::paintEvent(event);
    QPainter painter(this);
    drawContents(painter);
}

// The palette's colours that cells of the default colour and the cursor use.
struct TerminalPalette {
    explicit TerminalPalette(const QPalette &pal)
        : window(pal.color(QPalette::Active, QPalette::Window))
        , text(pal.color(QPalette::Active, QPalette::Text))
        , bright(pal.color(QPalette::Active, QPalette::BrightText))
        , faint(pal.color(QPalette::Active, QPalette::Dark))
        , cursorBg(pal.color(QPalette::Active, QPalette::Highlight))
        , cursorFg(pal.color(QPalette::Active, QPalette::HighlightedText))
    {
    }

    // A cell's colours: the colour table's normal, bold or faint row, or the
    // palette for the default colour; inverse swaps them.
    void cellColours(uint32_t cell, QColor *fg, QColor *bg) const
    {
        // Bold picks the second row of the colour table and faint the third, bold winning when
        // both are set: colour 1 on a bold cell uses entry 9.
        const int offset = (cell & TERM_CELL_BOLD) ? 8 : (cell & TERM_CELL_FAINT) ? 16 : 0;
        // Indices hold four bits; TERM_COLOR_DEFAULT selects palette colours, and otherwise only
        // the low three bits pick the table column.
        const int fgIndex = (cell >> TERM_CELL_FG_SHIFT) & 0xF;
        const int bgIndex = (cell >> TERM_CELL_BG_SHIFT) & 0xF;
        *bg = bgIndex == TERM_COLOR_DEFAULT ? window : QColor(terminal_colors[(bgIndex & 7) + offset]);
        if (fgIndex == TERM_COLOR_DEFAULT)
            *fg = (cell & TERM_CELL_BOLD) ? bright : (cell & TERM_CELL_FAINT) ? faint : text;
        else
            *fg = QColor(terminal_colors[(fgIndex & 7) + offset]);
        if (cell & TERM_CELL_INVERSE)
            std::swap(*fg, *bg);
    }

    QColor window, text, bright, faint, cursorBg, cursorFg;
};

// Paints the cells of a frame: cells of equal colours whose characters all
// advance by one cell go out as one run of text, others one by one. The
// painter's pen and background change only when the colours do.
class TerminalCellPainter
{
public:
    TerminalCellPainter(QPainter &painter, const TerminalPalette &colours, const QRect &contents, int cellWidth,
                        int cellHeight, int ascent)
        : painter(painter), colours(colours), contents(contents), metrics(painter.font()), cellWidth(cellWidth),
          cellHeight(cellHeight), ascent(ascent)
    {
    }

    void addToRun(int x, int y, QChar ch, const QColor &fg, const QColor &bg, bool hidden)
    {
        // A change of colours or hidden state ends the current run, and the character starts a new
        // one at its own position.
        if (!run.isEmpty() && (fg != runFg || bg != runBg || hidden != runHidden))
            flush();
        if (run.isEmpty()) {
            runX = x;
            runY = y;
            runFg = fg;
            runBg = bg;
            runHidden = hidden;
        }
        run += ch;
    }

    void flush()
    {
        if (run.isEmpty())
            return;
        // One cell per character, relying on the drawing font's letter spacing to keep glyphs on
        // the grid.
        const QRect rect(runX, runY, run.size() * cellWidth, cellHeight);
        // The contents were already filled with the window colour, so only other backgrounds are
        // painted.
        if (runBg != colours.window)
            painter.fillRect(rect, runBg);
        // Hidden runs and runs of spaces paint only their background.
        if (!runHidden && !run.trimmed().isEmpty()) {
            setColours(runFg, runBg);
            painter.drawText(runX, runY + ascent, run);
        }
        run.clear();
    }

    // One cell of `advance` pixels; a glyph wider than a cell is clipped to it.
    void drawCell(int x, int y, int advance, QChar ch, const QColor &fg, const QColor &bg, bool hidden, bool filled)
    {
        // A pending run is painted first, so runs and single cells keep their left-to-right order.
        flush();
        const QRect rect(x, y, advance, cellHeight);
        // filled forces the solid cursor's background even when it equals the window colour.
        if (bg != colours.window || filled)
            painter.fillRect(rect, bg);
        if (hidden || ch == QChar(' ') || ch.isNull())
            return;
        setColours(fg, bg);
        const int glyph = metrics.horizontalAdvance(ch);
        // Wider glyphs are clipped to the cell and the contents; narrower ones are centred, so a
        // 6-pixel glyph in an 8-pixel cell starts 1 pixel in.
        if (glyph > cellWidth) {
            painter.save();
            painter.setClipRect(rect.intersected(contents));
            painter.drawText(x, y + ascent, QString(ch));
            painter.restore();
            forgetColours();
        } else {
            painter.drawText(x + (cellWidth - glyph) / 2, y + ascent, QString(ch));
        }
    }

    // The cursor of a frame without focus, or in its dark blink phase.
    void drawCursorOutline(int x, int y)
    {
        painter.save();
        painter.setBackgroundMode(Qt::TransparentMode);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(colours.cursorBg);
        // One pixel short on each side so the outline stays inside the cell.
        painter.drawRect(x, y, cellWidth - 1, cellHeight - 1);
        painter.restore();
        forgetColours();
    }

private:
    void setColours(const QColor &fg, const QColor &bg)
    {
        // The pen and background are set only when they differ from the last colours set.
        if (fg != lastFg) {
            painter.setPen(fg);
            lastFg = fg;
        }
        if (bg != lastBg) {
            painter.setBackground(bg);
            lastBg = bg;
        }
    }
    // After save() and restore() the painter's colours are unknown.
    void forgetColours() { lastFg = lastBg = QColor(); }

    QPainter &painter;
    const TerminalPalette &colours;
    const QRect contents;
    const QFontMetrics metrics;
    const int cellWidth, cellHeight, ascent;
    QColor lastFg, lastBg;
    QString run;
    int runX = 0, runY = 0;
    QColor runFg, runBg;
    bool runHidden = false;
};

void TerminalFrame::drawContents(QPainter &painter)
{
    terminal_parser *t = m_core;
    m_updatePending = false;
    terminal_parser_dirty(t);

    const TerminalPalette colours(palette());
    const QRect contents = contentsRect();
    // Drawing starts one pixel inside this rectangle, at contents.left() + 1 and contents.top() +
    // 1.
    painter.fillRect(contents, colours.window);

    if (t->mode & TERM_MODE_CURSOR_MOVED) {
        // A moved cursor shows at once and blinks from there.
        t->mode &= ~TERM_MODE_CURSOR_MOVED;
        // A cursor that moved since the last paint shows lit and its blink timer restarts from
        // this moment.
        m_cursorPhase = true;
        if (hasFocus() && m_blinkingCursor && halfFlashTime() > 0)
            m_cursorTimer->start(halfFlashTime());
        else
            m_cursorTimer->stop();
    }
    // The dark blink phase holds only while the blink timer runs.
    if (!m_blinkTimer->isActive())
        m_blinkPhase = false;
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setFont(m_drawFont);
    painter.setClipRect(contents);

    TerminalCellPainter cells(painter, colours, contents, m_cellWidth, m_cellHeight, m_ascent);
    // Lines come from the core starting at view row 0 and are stepped with
    // terminal_parser_nextline.
    uint32_t *line = terminal_parser_line(t, 0);
    for (int v = 0; v < t->height; ++v, line = terminal_parser_nextline(t, line))
        drawLine(cells, colours, line, v, contents.left() + 1, contents.top() + 1 + v * m_cellHeight);

    // Blinking text starts the blink timer here; updateBlink stops it once no blinking cell
    // remains.
    if ((t->mode & TERM_MODE_BLINKING) && !m_blinkTimer->isActive() && halfFlashTime() > 0)
        m_blinkTimer->start(halfFlashTime());
}

// Draws the dirty cells of the line in view row `v` and clears their marks.
void TerminalFrame::drawLine(TerminalCellPainter &cells, const TerminalPalette &colours, uint32_t *line, int v,
                             int left, int y)
{
    terminal_parser *t = m_core;
    const bool focus = hasFocus();
    const bool cursorShown = m_cursorEnabled && (t->mode & TERM_MODE_CURSOR_VISIBLE);
    // The first word of a line holds line flags and the cells follow from line + 1; the line's
    // dirty marks are cleared as it is drawn.
    line[0] &= ~(uint32_t)(TERM_LINE_DIRTY | TERM_LINE_ALL_DIRTY);
    const bool wide = line[0] & TERM_LINE_SIZE;
    // A double-width line shows half as many cells, each two cells wide: 80 columns become 40
    // cells of 2 * m_cellWidth pixels.
    const int columns = wide ? t->width / 2 : t->width;
    const int advance = wide ? 2 * m_cellWidth : m_cellWidth;
    // View rows become screen rows by removing view_offset, so the cursor matches only while its
    // row is in view.
    const int row = v - t->view_offset;
    uint32_t *cellWords = line + 1;
    int x = left;
    for (int c = 0; c < columns; ++c, x += advance) {
        uint32_t cell = cellWords[c];
        // A clean cell ends any run, since a run must be drawn as contiguous cells.
        if (!(cell & TERM_CELL_DIRTY)) {
            cells.flush();
            continue;
        }
        cellWords[c] = cell & ~(uint32_t)TERM_CELL_DIRTY;

        const bool isCursor = cursorShown && row == t->last_y && c == t->last_x;
        // Only a focused cursor in its lit phase is solid; any other shown cursor keeps its cell
        // colours and gets an outline.
        const bool solidCursor = isCursor && focus && m_cursorPhase;
        // Selected cells swap foreground and background, except a solid cursor or the cursor of an
        // unfocused frame.
        if (!solidCursor && !(isCursor && !focus) && terminal_parser_selected(t, c, v))
            cell ^= TERM_CELL_INVERSE;

        QColor fg, bg;
        if (solidCursor) {
            fg = colours.cursorFg;
            bg = colours.cursorBg;
        } else {
            colours.cellColours(cell, &fg, &bg);
        }
        // In the dark blink phase blinking cells hide their character but keep their background;
        // the solid cursor is never hidden.
        const bool hidden = !solidCursor && m_blinkPhase && (cell & (TERM_CELL_BLINK | TERM_CELL_RAPID));
        const QChar ch(ushort(cell & TERM_CELL_CHAR));

        // Only printable ASCII on normal-width lines, away from the cursor and with uniform ASCII
        // advances, joins runs.
        if (!wide && !isCursor && m_uniformAscii && ch.unicode() >= 0x20 && ch.unicode() < 0x7F) {
            cells.addToRun(x, y, ch, fg, bg, hidden);
            continue;
        }
        cells.drawCell(x, y, advance, ch, fg, bg, hidden, solidCursor);
        if (isCursor && !solidCursor)
            cells.drawCursorOutline(x, y);
    }
    // Paints whatever run the line ended with.
    cells.flush();
}
