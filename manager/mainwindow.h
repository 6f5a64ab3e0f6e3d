#ifndef MAINWINDOW_H
#define MAINWINDOW_H

#include <QMainWindow>

class TerminalWidget;

// kzmgr's main window.
class KzmMainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // A message log: a terminal view with the parent, set up as below.
    static TerminalWidget *makeMessageWidget(QWidget *parent);
    // The one set-up of every message log of kzmgr: no blinking cursor or
    // 8-bit input, jump scroll, the log's icon, the cursor hidden, light
    // text on black, and F7 (separator line) and F8 (reset) on the log of
    // the visible tab.
    static void initMessageWidget(TerminalWidget *view);
};

#endif
