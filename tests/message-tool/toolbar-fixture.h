#ifndef VZ_TEST_TOOLBAR_FIXTURE_H
#define VZ_TEST_TOOLBAR_FIXTURE_H

// A main window shaped like the message tool's, small: a form tool bar
// with a separator and one action that is offered in no category, a dock,
// and named actions in three categories. "extras" adds an action and a
// form tool bar that a later version of the window may have dropped.

#include "toolbar-manager.h"

#include <QAction>
#include <QDockWidget>
#include <QMainWindow>
#include <QStringList>
#include <QToolBar>

struct ToolBarWindow {
    QMainWindow window;
    QToolBar *formBar = nullptr;
    QToolBar *extraBar = nullptr;
    QDockWidget *dock = nullptr;
    QAction *unregistered = nullptr;
    QtToolBarManager *manager = nullptr;

    explicit ToolBarWindow(bool extras = false)
    {
        window.setObjectName(QStringLiteral("MainWindow"));
        window.resize(800, 600);
        const struct {
            const char *name, *category;
        } registered[] = { { "actOpen", "File" },    { "actClose", "File" },
                           { "actRaw", "Trace" },    { "actMsg", "Trace" },
                           { "actLut", "Trace" },    { "actConnect", "Connection" },
                           { "actGone", "Trace" } };
        const int count = extras ? 7 : 6;
        for (int i = 0; i < count; ++i)
            make(registered[i].name);
        unregistered = make("actAbout");

        formBar = new QToolBar(QStringLiteral("toolBar"), &window);
        formBar->setObjectName(QStringLiteral("m_tb_main"));
        window.addToolBar(Qt::TopToolBarArea, formBar);
        formBar->addAction(action("actConnect"));
        formBar->addSeparator();
        formBar->addAction(action("actRaw"));
        formBar->addAction(action("actMsg"));
        formBar->addAction(unregistered);
        if (extras) {
            extraBar = new QToolBar(QStringLiteral("Extra"), &window);
            extraBar->setObjectName(QStringLiteral("m_tb_extra"));
            window.addToolBar(Qt::BottomToolBarArea, extraBar);
            extraBar->addAction(action("actOpen"));
        }
        dock = new QDockWidget(QStringLiteral("Dock"), &window);
        dock->setObjectName(QStringLiteral("Dock"));
        window.addDockWidget(Qt::LeftDockWidgetArea, dock);

        manager = new QtToolBarManager(&window);
        manager->setMainWindow(&window);
        for (int i = 0; i < count; ++i)
            manager->addAction(action(registered[i].name), QString::fromLatin1(registered[i].category));
    }

    QAction *make(const char *name)
    {
        auto *a = new QAction(QString::fromLatin1(name).mid(3), &window);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    }

    QAction *action(const char *name) const
    {
        return window.findChild<QAction *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    }

    QToolBar *toolBar(const QString &name) const
    {
        return window.findChild<QToolBar *>(name, Qt::FindDirectChildrenOnly);
    }

    // A tool bar's items by object name, "|" for a separator.
    QStringList items(QToolBar *toolBar) const
    {
        QStringList names;
        for (QAction *a : manager->toolBarItems(toolBar))
            names.append(a ? a->objectName() : QStringLiteral("|"));
        return names;
    }

    // Every tool bar: name, title, items, and with "places" its area, line
    // break and whether it is shown, where (once laid out); for comparing
    // whole windows.
    QStringList describe(bool places = true) const
    {
        QStringList lines;
        for (QToolBar *t : manager->toolBars()) {
            QString line = QStringLiteral("%1 '%2': %3").arg(t->objectName(), t->windowTitle(),
                                                            items(t).join(QLatin1Char(' ')));
            if (places)
                line += QStringLiteral(" area %1%2 %3")
                            .arg(int(window.toolBarArea(t)))
                            .arg(window.toolBarBreak(t) ? " after a break" : "")
                            .arg(t->isVisibleTo(&window) ? QStringLiteral("shown at %1,%2").arg(t->x()).arg(t->y())
                                                         : QStringLiteral("hidden"));
            lines.append(line);
        }
        return lines;
    }
};

#endif
