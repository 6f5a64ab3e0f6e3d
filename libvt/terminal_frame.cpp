#include "terminal_frame.h"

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

const int SCROLLBACK_LINES = 10000;
const int UPDATE_INTERVAL_MS = 10;
const int READLINE_SIZE = 4096;
const int FONT_PIXEL_SIZES[8] = { 6, 7, 8, 10, 13, 14, 18, 20 };

// Normal, bold (+8) and faint (+16) forms of the eight colours.
const QRgb terminal_colors[24] = {
    0x002B36, 0xDC322F, 0x1C9900, 0xB58900, 0x3555FF, 0xD33682, 0x2AA198, 0x93A1A1,
    0x536063, 0xFF5555, 0x44E044, 0xC0C020, 0x268BD2, 0xFF55FF, 0x60E0E0, 0xFFFFFF,
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0x808080,
};

int halfFlashTime()
{
    return QApplication::cursorFlashTime() / 2;
}

} // namespace

const char *const TerminalFrame::terminal_fonts[8] = {
    "Fixed [Misc],4.3,6,5,50,0,0,0,1,0",
    "Fixed [Misc],5,7,5,50,0,0,0,1,0",
    "Fixed [Misc],5.8,8,5,50,0,0,0,1,0",
    "Fixed [Misc],7.2,10,5,50,0,0,0,1,0",
    "Fixed [Misc],9.4,13,5,50,0,0,0,1,0",
    "Fixed [Misc],10.1,14,5,50,0,0,0,1,0",
    "Fixed [Misc],12,18,5,50,0,0,0,1,0",
    "Fixed [Misc],14.4,20,5,50,0,0,0,1,0",
};

// The bitmap font of the table is rarely installed: when the description
// does not resolve to a fixed-pitch font, the system's fixed font is used at
// the pixel size the entry asks for.
QFont TerminalFrame::tableFont(int index)
{
    index = qBound(0, index, 7);
    QFont font;
    font.fromString(QString::fromLatin1(terminal_fonts[index]));
    QFontInfo info(font);
    if (info.family() != font.family() || !info.fixedPitch()) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        font.setPixelSize(FONT_PIXEL_SIZES[index]);
    }
    return font;
}

// The callback tables handed to the core and the line editor.
struct TerminalFrameCallbacks {
    static TerminalFrame *frame(terminal_parser *t) { return static_cast<TerminalFrame *>(t->user); }

    static void tops_refresh(terminal_parser *t)
    {
        TerminalFrame *f = frame(t);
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
        terminal_parser_write(static_cast<TerminalFrame *>(user)->m_core, bytes, length);
    }
    static void readline_input(void *user, const char *bytes, int length)
    {
        static_cast<TerminalFrame *>(user)->output(bytes, length);
    }
    static void readline_line(void *user, const char *bytes, int length)
    {
        TerminalFrame *f = static_cast<TerminalFrame *>(user);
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

    m_core = terminal_parser_init(&termops, this);
    Q_CHECK_PTR(m_core);
    m_core->mode |= TERM_MODE_NEWLINE;
    m_core->default_mode = m_core->mode;

    m_updateTimer = new QTimer(this);
    m_updateTimer->setSingleShot(true);
    m_updateTimer->setInterval(UPDATE_INTERVAL_MS);
    connect(m_updateTimer, &QTimer::timeout, this, &TerminalFrame::triggerUpdate);
    m_blinkTimer = new QTimer(this);
    connect(m_blinkTimer, &QTimer::timeout, this, &TerminalFrame::updateBlink);
    m_cursorTimer = new QTimer(this);
    connect(m_cursorTimer, &QTimer::timeout, this, &TerminalFrame::updateCursor);

    initTerminalFont();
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
    columns = qBound(8, columns, 4096);
    rows = qBound(2, rows, 4096);
    terminal_parser_resize(m_core, columns, rows, SCROLLBACK_LINES);
    if (reset)
        terminal_parser_reset(m_core);
    terminal_parser_redraw(m_core);
    updateScrollbar();
    if (m_core->width != oldColumns || m_core->height != oldRows) {
        updateGeometry();
        emit m_owner->sizeChanged(m_core->width, m_core->height);
    }
}

void TerminalFrame::setTerminalFont(const QFont &font)
{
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
    m_fontIndex = -1;
    initialize(m_core->width, m_core->height);
    updateGeometry();
}

void TerminalFrame::changeTerminalFontSize(int delta)
{
    if (m_fontIndex == -1)
        return;
    int index = qBound(0, m_fontIndex + delta, 7);
    setTerminalFont(tableFont(index));
    m_fontIndex = index;
}

void TerminalFrame::initTerminalFont()
{
    setTerminalFont(tableFont(4));
    m_fontIndex = 4;
}

QSize TerminalFrame::makeSizeHint(int columns, int rows) const
{
    int fw = frameWidth();
    return QSize(columns * m_cellWidth + 2 * fw + 1, rows * m_cellHeight + 2 * fw + 1);
}

QSize TerminalFrame::sizeHint() const
{
    return makeSizeHint(m_core->width, m_core->height);
}

QSize TerminalFrame::minimumSizeHint() const
{
    return makeSizeHint(qMin(m_core->width, 8), qMin(m_core->height, 2));
}

void TerminalFrame::setScrollbar(QScrollBar *bar)
{
    if (m_scrollBar)
        disconnect(m_scrollBar, nullptr, this, nullptr);
    m_scrollBar = bar;
    if (bar)
        connect(bar, &QScrollBar::valueChanged, this, &TerminalFrame::onScrollbar);
    updateScrollbar();
}

void TerminalFrame::updateScrollbar()
{
    m_scrollbarPending = false;
    if (!m_scrollBar)
        return;
    const QSignalBlocker blocker(m_scrollBar);
    m_scrollBar->setRange(0, m_core->scrollback_count);
    m_scrollBar->setPageStep(m_core->height);
    m_scrollBar->setValue(m_core->scrollback_count - m_core->view_offset);
}

void TerminalFrame::onScrollbar(int value)
{
    if (value > m_core->scrollback_count) {
        updateScrollbar();
        return;
    }
    setScrollbackTop(m_core->scrollback_count - value);
}

void TerminalFrame::setScrollbackTop(int n)
{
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
    if ((m_core->parser_mode & TERM_PMODE_JUMP_ON_KEY) && m_core->view_offset != 0) {
        setScrollbackTop(0);
        updateScrollbar();
    }
}

void TerminalFrame::output(const QString &text)
{
    jumpToLiveOnKey();
    emit m_owner->output(text);
    QByteArray bytes = encodeLocal(text);
    emit m_owner->output(bytes.constData(), bytes.size());
}

void TerminalFrame::output(const char *bytes, int length)
{
    if (length <= 0)
        return;
    QByteArray raw(bytes, length);
    emit m_owner->output(utf8() ? QString::fromUtf8(raw) : QString::fromLatin1(raw));
    emit m_owner->output(bytes, length);
}

void TerminalFrame::write(const char *bytes, int length)
{
    if (m_readline)
        readline_process_output(m_readline, bytes, length);
    else
        terminal_parser_write(m_core, bytes, length);
}

void TerminalFrame::writeUnicode(const ushort *units, int count)
{
    if (m_readline) {
        QByteArray bytes = QString::fromUtf16(units, count).toUtf8();
        readline_process_output(m_readline, bytes.constData(), bytes.size());
    } else {
        terminal_parser_write_unicode(m_core, reinterpret_cast<const uint16_t *>(units), count);
    }
}

void TerminalFrame::setReadlineMode(int mode)
{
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
    const uint16_t *text = terminal_parser_selected_unicode(m_core);
    if (text)
        QApplication::clipboard()->setText(QString::fromUtf16(text), QClipboard::Clipboard);
}

void TerminalFrame::paste()
{
    QClipboard *clipboard = QApplication::clipboard();
    QString text = clipboard->text(QClipboard::Selection);
    if (text.isEmpty())
        text = clipboard->text(QClipboard::Clipboard);
    if (!text.isEmpty())
        typed(text);
}

// Text from the keyboard or a paste: through the line editor when there is one.
void TerminalFrame::typed(const QString &text)
{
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
    if (isVisible())
        repaint();
}

void TerminalFrame::triggerUpdate()
{
    if (m_jumpScroll && m_lastScroll.isValid()) {
        qint64 quiet = m_lastScroll.elapsed();
        if (quiet < UPDATE_INTERVAL_MS) {
            m_updateTimer->start(int(UPDATE_INTERVAL_MS - quiet));
            return;
        }
    }
    m_updateTimer->setInterval(UPDATE_INTERVAL_MS);
    if (m_scrollbarPending)
        updateScrollbar();
    if (m_updatePending) {
        repaintNow();
        // Keep the pace: the next refresh waits for another interval.
        m_updateTimer->start(UPDATE_INTERVAL_MS);
    }
}

void TerminalFrame::updateBlink()
{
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
    if (terminal_parser_cursor_dirty(m_core))
        terminal_parser_update(m_core);
}

void TerminalFrame::mousePressEvent(QMouseEvent *event)
{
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
    const uint16_t *text = terminal_parser_selected_unicode(m_core);
    if (text)
        QApplication::clipboard()->setText(QString::fromUtf16(text), QClipboard::Selection);
}

void TerminalFrame::wheelEvent(QWheelEvent *event)
{
    if (m_scrollBar)
        QCoreApplication::sendEvent(m_scrollBar, event);
    else
        event->ignore();
}

void TerminalFrame::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int key = event->key();

    if (ctrl && shift && key == Qt::Key_C) {
        copy();
        return;
    }
    if (ctrl && shift && key == Qt::Key_V) {
        paste();
        return;
    }

    QString text;
    if (ctrl && key >= Qt::Key_2 && key <= Qt::Key_8) {
        static const char controls[] = { 0x00, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x08 };
        text = QString(QChar(controls[key - Qt::Key_2]));
    } else {
        const bool app = m_core->mode & TERM_MODE_KEYPAD_APP;
        switch (key) {
        case Qt::Key_Escape: text = "\x1b"; break;
        case Qt::Key_Tab: text = shift ? "\x1b[Z" : "\t"; break;
        case Qt::Key_Backtab: text = "\x1b[Z"; break;
        case Qt::Key_Backspace: text = "\x7f"; break;
        case Qt::Key_Insert: text = "\x1b[2~"; break;
        case Qt::Key_Delete: text = "\x1b[3~"; break;
        case Qt::Key_Home: text = app ? "\x1bOH" : "\x1b[H"; break;
        case Qt::Key_End: text = app ? "\x1bOF" : "\x1b[F"; break;
        case Qt::Key_Up: text = app ? "\x1bOA" : "\x1b[A"; break;
        case Qt::Key_Down: text = app ? "\x1bOB" : "\x1b[B"; break;
        case Qt::Key_Right: text = app ? "\x1bOC" : "\x1b[C"; break;
        case Qt::Key_Left: text = app ? "\x1bOD" : "\x1b[D"; break;
        case Qt::Key_PageUp:
            if (shift) {
                scrollbackPageUp();
                return;
            }
            text = "\x1b[5~";
            break;
        case Qt::Key_PageDown:
            if (shift) {
                scrollbackPageDown();
                return;
            }
            text = "\x1b[6~";
            break;
        case Qt::Key_F1: text = "\x1b[[A"; break;
        case Qt::Key_F2: text = "\x1b[[B"; break;
        case Qt::Key_F3: text = "\x1b[[C"; break;
        case Qt::Key_F4: text = "\x1b[[D"; break;
        case Qt::Key_F5: text = "\x1b[[E"; break;
        case Qt::Key_F6: text = "\x1b[17~"; break;
        case Qt::Key_F7:
            text = "\x1b[18~";
            readlineTrigger();
            emit readlineTriggered();
            break;
        case Qt::Key_F8: text = "\x1b[19~"; break;
        case Qt::Key_F9: text = "\x1b[20~"; break;
        case Qt::Key_F10: text = "\x1b[21~"; break;
        case Qt::Key_F11: text = "\x1b[23~"; break;
        case Qt::Key_F12: text = "\x1b[24~"; break;
        default: text = event->text(); break;
        }
    }
    if (text.isEmpty()) {
        event->ignore();
        return;
    }
    event->accept();
    typed(text);
}

void TerminalFrame::focusInEvent(QFocusEvent *event)
{
    QFrame::focusInEvent(event);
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
    if (m_cellWidth <= 0 || m_cellHeight <= 0)
        return;
    int fw = frameWidth();
    initialize((width() - 2 * fw) / m_cellWidth, (height() - 2 * fw) / m_cellHeight);
}

void TerminalFrame::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    drawContents(painter);
}

void TerminalFrame::drawContents(QPainter &painter)
{
    terminal_parser *t = m_core;
    m_updatePending = false;
    terminal_parser_dirty(t);

    const QPalette &pal = palette();
    const QColor window = pal.color(QPalette::Active, QPalette::Window);
    const QColor text = pal.color(QPalette::Active, QPalette::Text);
    const QColor bright = pal.color(QPalette::Active, QPalette::BrightText);
    const QColor faint = pal.color(QPalette::Active, QPalette::Dark);
    const QColor cursorBg = pal.color(QPalette::Active, QPalette::Highlight);
    const QColor cursorFg = pal.color(QPalette::Active, QPalette::HighlightedText);
    const QRect contents = contentsRect();
    painter.fillRect(contents, window);

    if (t->mode & TERM_MODE_CURSOR_MOVED) {
        t->mode &= ~TERM_MODE_CURSOR_MOVED;
        m_cursorPhase = true;
        if (hasFocus() && m_blinkingCursor && halfFlashTime() > 0)
            m_cursorTimer->start(halfFlashTime());
        else
            m_cursorTimer->stop();
    }
    if (!m_blinkTimer->isActive())
        m_blinkPhase = false;
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setFont(m_drawFont);
    painter.setClipRect(contents);
    const QFontMetrics fm(m_drawFont);

    const bool focus = hasFocus();
    const bool cursorShown = m_cursorEnabled && (t->mode & TERM_MODE_CURSOR_VISIBLE);
    QColor lastFg, lastBg;
    auto setColours = [&](const QColor &fg, const QColor &bg) {
        if (fg != lastFg) {
            painter.setPen(fg);
            lastFg = fg;
        }
        if (bg != lastBg) {
            painter.setBackground(bg);
            lastBg = bg;
        }
    };

    // Cells of equal colours whose characters all advance by one cell are
    // drawn as one run of text.
    QString run;
    int runX = 0, runY = 0;
    QColor runFg, runBg;
    bool runHidden = false;
    auto flush = [&] {
        if (run.isEmpty())
            return;
        const QRect rect(runX, runY, run.size() * m_cellWidth, m_cellHeight);
        if (runBg != window)
            painter.fillRect(rect, runBg);
        if (!runHidden && !run.trimmed().isEmpty()) {
            setColours(runFg, runBg);
            painter.drawText(runX, runY + m_ascent, run);
        }
        run.clear();
    };

    uint32_t *line = terminal_parser_line(t, 0);
    for (int v = 0; v < t->height; ++v, line = terminal_parser_nextline(t, line)) {
        const int y = contents.top() + 1 + v * m_cellHeight;
        line[0] &= ~(uint32_t)(TERM_LINE_DIRTY | TERM_LINE_ALL_DIRTY);
        const bool wide = line[0] & TERM_LINE_SIZE;
        const int columns = wide ? t->width / 2 : t->width;
        const int advance = wide ? 2 * m_cellWidth : m_cellWidth;
        const int row = v - t->view_offset;
        uint32_t *cells = line + 1;
        int x = contents.left() + 1;
        for (int c = 0; c < columns; ++c, x += advance) {
            uint32_t cell = cells[c];
            if (!(cell & TERM_CELL_DIRTY)) {
                flush();
                continue;
            }
            cells[c] = cell & ~(uint32_t)TERM_CELL_DIRTY;

            const bool isCursor = cursorShown && row == t->last_y && c == t->last_x;
            const bool solidCursor = isCursor && focus && m_cursorPhase;
            if (!solidCursor && !(isCursor && !focus) && terminal_parser_selected(t, c, v))
                cell ^= TERM_CELL_INVERSE;

            QColor fg, bg;
            if (solidCursor) {
                fg = cursorFg;
                bg = cursorBg;
            } else {
                const int offset = (cell & TERM_CELL_BOLD) ? 8 : (cell & TERM_CELL_FAINT) ? 16 : 0;
                const int fgIndex = (cell >> TERM_CELL_FG_SHIFT) & 0xF;
                const int bgIndex = (cell >> TERM_CELL_BG_SHIFT) & 0xF;
                bg = bgIndex == TERM_COLOR_DEFAULT ? window : QColor(terminal_colors[(bgIndex & 7) + offset]);
                if (fgIndex == TERM_COLOR_DEFAULT)
                    fg = (cell & TERM_CELL_BOLD) ? bright : (cell & TERM_CELL_FAINT) ? faint : text;
                else
                    fg = QColor(terminal_colors[(fgIndex & 7) + offset]);
                if (cell & TERM_CELL_INVERSE)
                    std::swap(fg, bg);
            }
            const bool hidden = !solidCursor && m_blinkPhase && (cell & (TERM_CELL_BLINK | TERM_CELL_RAPID));
            const QChar ch(ushort(cell & TERM_CELL_CHAR));

            if (!wide && !isCursor && m_uniformAscii && ch.unicode() >= 0x20 && ch.unicode() < 0x7F) {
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
                continue;
            }
            flush();

            const QRect rect(x, y, advance, m_cellHeight);
            if (bg != window || solidCursor)
                painter.fillRect(rect, bg);
            if (!hidden && ch != QChar(' ') && !ch.isNull()) {
                setColours(fg, bg);
                const int glyph = fm.horizontalAdvance(ch);
                if (glyph > m_cellWidth) {
                    painter.save();
                    painter.setClipRect(rect.intersected(contents));
                    painter.drawText(x, y + m_ascent, QString(ch));
                    painter.restore();
                    lastFg = lastBg = QColor();
                } else {
                    painter.drawText(x + (m_cellWidth - glyph) / 2, y + m_ascent, QString(ch));
                }
            }
            if (isCursor && !solidCursor) {
                painter.save();
                painter.setBackgroundMode(Qt::TransparentMode);
                painter.setBrush(Qt::NoBrush);
                painter.setPen(cursorBg);
                painter.drawRect(x, y, m_cellWidth - 1, m_cellHeight - 1);
                painter.restore();
                lastFg = lastBg = QColor();
            }
        }
        flush();
    }

    if ((t->mode & TERM_MODE_BLINKING) && !m_blinkTimer->isActive() && halfFlashTime() > 0)
        m_blinkTimer->start(halfFlashTime());
}
