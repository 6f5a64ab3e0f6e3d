// The on-screen surface of a terminal: paints the core's view with a
// fixed-pitch font, blinks the cursor and blinking text, turns mouse drags
// into a selection, drives a scroll bar and maps keys to the bytes a
// VT100-style terminal sends.
#ifndef TERMINAL_FRAME_H
#define TERMINAL_FRAME_H

#include <QElapsedTimer>
#include <QFont>
#include <QFrame>
#include <QPointer>
#include <QStringList>

#include <stdint.h>

// Declares a QFrame subclass that owns a terminal_parser core and an optional readline line
// editor, and is built for a TerminalWidget owner. Text enters the core through write and
// writeUnicode, as bytes or UTF-16 units. Three timers hold the update, blink and cursor cycles,
// each paired with pending flags or phase booleans. A QPointer holds the attached scroll bar, and
// a static table of eight FontStep entries supplies the font size steps that fontIndex picks from.
class QKeyEvent;
class QScrollBar;
class QTimer;
class TerminalCellPainter;
class TerminalWidget;
struct TerminalPalette;
struct terminal_parser;
struct readline;

class TerminalFrame : public QFrame
{
    Q_OBJECT

public:
    explicit TerminalFrame(TerminalWidget *owner);
    ~TerminalFrame() override;

    terminal_parser *core() const { return m_core; }

    void initialize(int columns, int rows, bool reset = false);
    void setTerminalFont(const QFont &font);
    QFont terminalFont() const { return m_font; }
    void changeTerminalFontSize(int delta);
    void initTerminalFont();
    int fontIndex() const { return m_fontIndex; }
    QSize makeSizeHint(int columns, int rows) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    void setScrollbar(QScrollBar *bar);
    void updateScrollbar();
    void setScrollbackTop(int n);
    void scrollbackPageUp();
    void scrollbackPageDown();

    void enableCursor(bool on);
    void setBlinkingCursor(bool on);
    bool flashDirtyCells() const { return m_flashDirtyCells; }
    void setFlashDirtyCells(bool on) { m_flashDirtyCells = on; }
    bool jumpScroll() const { return m_jumpScroll; }
    void setJumpScroll(bool on) { m_jumpScroll = on; }
    int leds() const { return m_leds; }

    void output(const QString &text);
    void output(const char *bytes, int length);
    void write(const char *bytes, int length);
    void writeUnicode(const ushort *units, int count);

    // Line editor: 0 off, 1 finished lines go to the host, 2 they are emitted.
    void setReadlineMode(int mode);
    int readlineMode() const { return m_readlineMode; }
    void readlineTrigger();
    QStringList readlineSave() const;
    void readlineRestore(const QStringList &list);

    // The font size steps: a font description, and the pixel size it asks for.
    struct FontStep {
        const char *description;
        int pixelSize;
    };
    // FontSteps is the length of terminal_fonts. DefaultFontIndex 4 picks the fifth step.
    // CustomFontIndex is -1, which lies outside 0..7, so it can never name a table entry.
    enum { FontSteps = 8, DefaultFontIndex = 4, CustomFontIndex = -1 };
    static const FontStep terminal_fonts[FontSteps];
    static QFont tableFont(int index);

signals:
    void readlineTriggered();

public slots:
    void updateCursor();
    void onScrollbar(int value);
    void updateBlink();
    void copy();
    void paste();
    void triggerUpdate();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // TerminalFrameCallbacks may read and change every private member declared below.
    friend struct TerminalFrameCallbacks;
    void drawContents(QPainter &painter);
    void drawLine(TerminalCellPainter &cells, const TerminalPalette &colours, uint32_t *line, int v, int left,
                  int y);
    void repaintNow();
    void jumpToLiveOnKey();
    void selectAt(const QPoint &pos);
    QByteArray encodeLocal(const QString &text) const;
    QString decodeLocal(const QByteArray &bytes) const;
    bool utf8() const;
    void typed(const QString &text);
    QString keyText(const QKeyEvent *event);

    TerminalWidget *m_owner;
    // Starts as null, and core() hands the pointer out unchanged, so callers can receive null.
    terminal_parser *m_core = nullptr;
    readline *m_readline = nullptr;
    int m_readlineMode = 0;
    int m_cellWidth = 8;
    int m_cellHeight = 16;
    int m_ascent = 12;
    bool m_uniformAscii = false;
    QFont m_font;
    QFont m_drawFont;
    // Starts at DefaultFontIndex, so fontIndex() reports 4 until the font index is changed.
    int m_fontIndex = DefaultFontIndex;
    QTimer *m_updateTimer;
    bool m_updatePending = false;
    // Both pending flags start false, so no update or scroll bar change is outstanding at
    // construction.
    bool m_scrollbarPending = false;
    QElapsedTimer m_lastScroll;
    QTimer *m_blinkTimer;
    bool m_blinkPhase = false;
    QTimer *m_cursorTimer;
    bool m_blinkingCursor = true;
    bool m_cursorEnabled = true;
    bool m_cursorPhase = false;
    bool m_flashDirtyCells = false;
    bool m_jumpScroll = true;
    int m_leds = 0;
    bool m_selecting = false;
    // QPointer turns null when the scroll bar is deleted, so a destroyed bar is seen as absent
    // rather than as a dangling pointer.
    QPointer<QScrollBar> m_scrollBar;
};

#endif
