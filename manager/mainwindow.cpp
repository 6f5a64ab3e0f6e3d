#include "mainwindow.h"

#include "manager_resources.h"
#include "terminal_widget.h"

#include <QIcon>
#include <QKeySequence>
#include <QShortcut>

TerminalWidget *KzmMainWindow::makeMessageWidget(QWidget *parent)
{
    auto *view = new TerminalWidget(parent);
    initMessageWidget(view);
    return view;
}

void KzmMainWindow::initMessageWidget(TerminalWidget *view)
{
    initManagerResources();
    view->setBlinkingCursor(false);
    view->setUtf8Mode(false);
    view->setEightBitMode(false);
    view->setJumpScroll(true);
    view->setJumpToBottomOnOutput(false);
    view->setJumpToBottomOnKeyPress(true);
    view->setWindowIcon(QIcon(QStringLiteral(":/icons/i16_log.png")));
    view->input("\x1b[?25l");
    view->setWhiteOnBlackPalette();

    // A shortcut of a hidden view does not fire, so the keys act on the
    // log of the tab that is shown.
    auto *separator = new QShortcut(QKeySequence(Qt::Key_F7), view, nullptr, nullptr, Qt::WindowShortcut);
    connect(separator, &QShortcut::activated, view, [view] { view->printline(); });
    auto *reset = new QShortcut(QKeySequence(Qt::Key_F8), view, nullptr, nullptr, Qt::WindowShortcut);
    connect(reset, &QShortcut::activated, view, [view] { view->reset(); });
}
