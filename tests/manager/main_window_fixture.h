#ifndef TEST_MANAGER_MAIN_WINDOW_FIXTURE_H
#define TEST_MANAGER_MAIN_WINDOW_FIXTURE_H

// kzmgr's main window with projects: the window over a firmware server that
// binds nothing, project files in a folder of the test, recording stand-ins
// for kzmake and kzlinguist, and looks into the window as a user sees it.

#include "dialog_answers.h"
#include "fws_server.h"
#include "fws_state.h"
#include "fws_state_model.h"
#include "kz_project.h"
#include "kz_project_widget.h"
#include "mainwindow.h"
#include "project_fixture.h"
#include "terminal_widget.h"
#include "test_files.h"
#include "workspace_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace WindowTest {

using namespace WorkspaceTest;

// kzmgr's settings store, empty, with the firmware server off.
inline void resetSettings()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("VantrelManager"));
    QSettings settings;
    settings.clear();
    settings.setValue(QStringLiteral("FWSServer/Enabled"), false);
}

struct Window
{
    FWSServer server;
    KzmMainWindow window{&server};

    QTabWidget *tabs() const { return qobject_cast<QTabWidget *>(window.centralWidget()); }
    TerminalWidget *messages() const
    {
        for (int i = 0; i < tabs()->count(); ++i) {
            if (auto *view = qobject_cast<TerminalWidget *>(tabs()->widget(i)))
                return view;
        }
        return nullptr;
    }
    QList<KzProjectWidget *> projectTabs() const
    {
        QList<KzProjectWidget *> list;
        for (int i = 0; i < tabs()->count(); ++i) {
            if (auto *tab = qobject_cast<KzProjectWidget *>(tabs()->widget(i)))
                list << tab;
        }
        return list;
    }
    QStringList tabTexts() const
    {
        QStringList list;
        for (int i = 0; i < tabs()->count(); ++i)
            list << tabs()->tabText(i);
        return list;
    }
    KzProject *current() const { return window.currentProject(); }
    KzProjectWidget *currentTab() const { return qobject_cast<KzProjectWidget *>(tabs()->currentWidget()); }

    QAction *action(const QString &text) const
    {
        for (QAction *act : window.findChildren<QAction *>()) {
            if (act->text() == text)
                return act;
        }
        return nullptr;
    }

    // The command line of a start, as kzmgr hands it over.
    void command(const QStringList &args) { window.processCommand(QStringList{QStringLiteral("kzmgr")} + args); }
    void open(const QString &path) { command({path}); }

    // A private operation of the window, as its menus and signals reach it.
    template <class... Args>
    bool invoke(const char *slot, Args... args)
    {
        return QMetaObject::invokeMethod(&window, slot, Qt::DirectConnection, args...);
    }

    QStringList messageLines() const { return logText(messages()); }
};

// Project files, each in a folder of its own below one temporary folder.
class Projects
{
public:
    Projects() : m_dir(TestFiles::tempBase("projects")) { m_root = QDir(m_dir.path()).canonicalPath(); }

    QString root() const { return m_root; }
    // Writes <root>/<folder>/<file> with a project of that name.
    QString add(const QString &name, const QString &body = QString(), const QString &file = QStringLiteral("demo.kzp"))
    {
        const QString folder = m_root + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + file;
        TestFiles::writeAll(path, projectXml(name, QStringLiteral("1.0"), body));
        return path;
    }
    QString write(const QString &relative, const QByteArray &content)
    {
        const QString path = m_root + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        TestFiles::writeAll(path, content);
        return path;
    }

private:
    QTemporaryDir m_dir;
    QString m_root;
};

inline QStringList setting(const char *key)
{
    return QSettings().value(QLatin1String(key)).toStringList();
}


// The titles of a project tab's own tabs (its summary and device logs).
inline QStringList innerTabs(KzProjectWidget *tab)
{
    QStringList list;
    auto *inner = tab->findChild<QTabWidget *>();
    for (int i = 0; inner && i < inner->count(); ++i)
        list << inner->tabText(i);
    return list;
}

inline TerminalWidget *deviceLog(KzProjectWidget *tab, const QString &address)
{
    for (TerminalWidget *view : tab->findChildren<TerminalWidget *>()) {
        if (view->windowTitle() == address)
            return view;
    }
    return nullptr;
}

} // namespace WindowTest

#endif
