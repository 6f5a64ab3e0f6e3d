// The message view: a terminal frame with its scroll bar, methods to feed it
// text, a context menu of options, logging of everything shown to a file,
// replay of such a file at a line speed, and the line editor's history.
#ifndef TERMINAL_WIDGET_H
#define TERMINAL_WIDGET_H

#include <QFile>
#include <QFont>
#include <QSize>
#include <QWidget>

#include "wholefile.h"

class QAction;
class QMenu;
class QScrollBar;
class QTimer;
class TerminalFrame;

// Its properties expose the terminal size, the font and the option switches. Writing terminalSize
// resizes through resizeTerminal, and each option setter also updates the menu's check marks.
class TerminalWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QSize terminalSize READ terminalSize WRITE resizeTerminal)
    Q_PROPERTY(QFont terminalFont READ terminalFont WRITE setTerminalFont)
    Q_PROPERTY(bool utf8Mode READ utf8Mode WRITE setUtf8Mode)
    Q_PROPERTY(bool eightBitMode READ eightBitMode WRITE setEightBitMode)
    Q_PROPERTY(bool flashDirtyCells READ flashDirtyCells WRITE setFlashDirtyCells)
    Q_PROPERTY(bool jumpScroll READ jumpScroll WRITE setJumpScroll)
    Q_PROPERTY(bool autoFeed READ autoFeed WRITE setAutoFeed)
    Q_PROPERTY(bool jumpToBottomOnOutput READ jumpToBottomOnOutput WRITE setJumpToBottomOnOutput)
    Q_PROPERTY(bool jumpToBottomOnKeyPress READ jumpToBottomOnKeyPress WRITE setJumpToBottomOnKeyPress)

public:
    explicit TerminalWidget(QWidget *parent = nullptr);
    ~TerminalWidget() override;

    // The frame is a child of this widget and lives as long as the widget does.
    TerminalFrame *frame() const { return m_frame; }

    QSize terminalSize() const;
    int terminalWidth() const;
    int terminalHeight() const;
    QFont terminalFont() const;
    void setTerminalFont(const QFont &font);
    // Passed on from the frame.
    int leds() const;

    bool utf8Mode() const;
    bool eightBitMode() const;
    bool flashDirtyCells() const;
    bool jumpScroll() const;
    bool autoFeed() const;
    bool jumpToBottomOnOutput() const;
    bool jumpToBottomOnKeyPress() const;

    // Opens file for appending and starts logging. Returns false when the file cannot be opened; a
    // log already open is closed either way.
    bool logOpen(const QString &file);
    bool isLogging() const { return m_log.isOpen(); }
    QString logFileName() const { return m_log.fileName(); }

    // The replay of a file chosen by logReplay(), without the dialog.
    void replayFile(const QString &file);
    // Bytes per tick and tick length for a line speed in bits per second.
    static void replayPace(qint64 speed, int *bytes, int *ms);
    bool isReplaying() const;

    // Looks up a context-menu action by its translated text; returns nullptr when none matches.
    QAction *action(const QString &text) const;
    QMenu *contextMenu() const { return m_menu; }

public slots:
    // Each overload writes to the frame and, while a log is open, to the log. The char overloads
    // skip null input.
    void input(const QString &text);
    void input(const char *text);
    void input(const char *data, int length);
    void input(int ch);
    // Writes a dashed rule, with the title, on a line of its own.
    void printline(const QString &title = QString());

    // Reinitializes the frame; the default of -1 for either size is passed on unchanged.
    void reset(int columns = -1, int rows = -1);
    void resizeTerminal(int columns, int rows);
    void resizeTerminal(const QSize &size) { resizeTerminal(size.width(), size.height()); }
    void changeTerminalFontSize(int delta);
    void onFontPlus();
    void onFontMinus();
    void setBlinkingCursor(bool on);
    void enableCursor(bool on);
    void copy();
    void paste();
    void scrollbackPageUp();
    void scrollbackPageDown();
    void showScrollBar(bool on);
    void setWhiteOnBlackPalette();
    void ansiHelp();

    void setUtf8Mode(bool on);
    void setEightBitMode(bool on);
    void setFlashDirtyCells(bool on);
    void setJumpScroll(bool on);
    void setAutoFeed(bool on);
    void setJumpToBottomOnOutput(bool on);
    void setJumpToBottomOnKeyPress(bool on);
    void toggleUtf8Mode();
    void toggleEightBitMode();
    void toggleFlashDirtyCells();
    void toggleJumpScroll();
    void toggleAutoFeed();
    void toggleJumpToBottomOnOutput();
    void toggleJumpToBottomOnKeyPress();

    // On selects mode 1 and off selects mode 0.
    void enableReadline(bool on);
    // 0 is off and 1 or 2 is on; other values are ignored.
    void setReadlineMode(int mode);
    void readlineTrigger();
    void onSaveReadline();

    bool logOpen();
    void logClose();
    void logReplay();
    // Driven by m_replayTimer while a paced replay runs.
    void replayTimer();

signals:
    void output(const QString &text);
    void output(const char *bytes, int length);
    void line(const QString &text);
    void line(const char *bytes, int length);
    void ledsChanged(int leds);
    void sizeChanged(int columns, int rows);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void createActions();
    void updateActions();
    void setParserMode(unsigned bit, bool on);
    void writeLog(const char *data, qint64 length);
    void clearReplay();
    void replayData(const char *data, int length);

    TerminalFrame *m_frame;
    QScrollBar *m_scrollBar;
    QMenu *m_menu;
    QAction *m_copy, *m_paste, *m_reset;
    QAction *m_eightBit, *m_utf8, *m_flash, *m_jumpScroll, *m_autoFeed;
    QAction *m_jumpOnOutput, *m_jumpOnKey;
    QAction *m_larger, *m_smaller;
    QAction *m_logStart, *m_logStop, *m_replay, *m_help;
    WholeFile m_log;   // a write that fails part-way still tells why
    // Created on the first paced replay and kept afterwards; it is inactive whenever no replay
    // runs.
    QTimer *m_replayTimer = nullptr;
    // The file's bytes, at most REPLAY_LIMIT. m_replayPosition is the offset of the next byte to
    // feed, and m_replayStep is the number of bytes per tick.
    QByteArray m_replayBuffer;
    int m_replayPosition = 0;
    int m_replayStep = 0;
    // Non-null exactly while the line editor is on. Other methods test it to decide whether to
    // save the history.
    QTimer *m_historyTimer = nullptr;
};

#endif
