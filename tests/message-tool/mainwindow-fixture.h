#ifndef VZ_MAINWINDOW_FIXTURE_H
#define VZ_MAINWINDOW_FIXTURE_H

// kzmsgui's main window for tests: made with a given command line under
// the program's own settings identity, with helpers to reach its actions,
// send box and trace by name.

#include "bookmark-list.h"
#include "channel.h"
#include "mainwindow.h"
#include "dialog_answers.h"
#include "sim-messages.h"
#include "trace-model.h"
#include "trace-view-model.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QSettings>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

// Answers the next file dialog with `path`, or cancels it when `path` is
// empty. The path is taken as given, so that a missing file reaches the window.
inline std::unique_ptr<TestModal::Pending> choose(const QString &path)
{
    TestModal::FileChoice choice(path);
    choice.checked = false;
    return TestModal::chooseFile(choice);
}

class WindowRig
{
public:
    explicit WindowRig(const QStringList &options = QStringList())
        : window(new MainWindow(QStringList{ QStringLiteral("kzmsgui") } + options))
    {
    }

    // The program's settings store, as kzmsgui names it.
    static void setIdentity()
    {
        QCoreApplication::setApplicationName(QStringLiteral("kzmsgui"));
        QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    }

    static QString tmpPath(const QString &name)
    {
        const QString dir = qEnvironmentVariable("VZ_TEST_TMP", QDir::tempPath());
        return QDir(dir).filePath(name);
    }

    // The test definitions as an "mtdef" file in the test's folder.
    static QString writeDefinitions(const QString &name, const QByteArray &text = Sim::definitionsFile())
    {
        const QString path = tmpPath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // The object names of actions, "-" for a separator, joined by blanks.
    static QString names(const QList<QAction *> &actions)
    {
        QStringList out;
        for (const QAction *a : actions)
            out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return out.join(QLatin1Char(' '));
    }

    // A bookmark as the list holds it: its label, and its message as data.
    static QAction *bookmark(const QString &text, const QString &message)
    {
        auto *action = new QAction(text, nullptr);
        action->setData(message);
        return action;
    }

    QAction *action(const QString &name) const
    {
        QAction *a = window->findChild<QAction *>(name);
        if (!a)
            qFatal("no action %s", qPrintable(name));
        return a;
    }
    QAction *action(const char *name) const { return action(QString::fromLatin1(name)); }
    QComboBox *box() const { return window->findChild<QComboBox *>(QStringLiteral("m_cb_message")); }
    QTreeView *view() const { return window->findChild<QTreeView *>(QStringLiteral("m_tv_trace")); }
    // The trace as the view shows it, and a row of the trace model there.
    TraceViewModel *viewModel() const { return qobject_cast<TraceViewModel *>(view()->model()); }
    QModelIndex shown(const QModelIndex &traceIndex) const { return viewModel()->mapFromSource(traceIndex); }
    QToolButton *button(int n) const
    {
        return window->findChild<QToolButton *>(QStringLiteral("m_pb_go%1").arg(n));
    }

    // Waits for the delayed start: both channels have been asked to
    // connect, which each reports in the trace (" Con" rows).
    void waitForStart()
    {
        QTRY_VERIFY_WITH_TIMEOUT(started(), 10000);
    }
    bool started() const
    {
        const QStringList labels = topLabels();
        const QString con = QStringLiteral(" Con");
        return labels.contains(window->channel(1)->name() + con) && labels.contains(window->channel(2)->name() + con);
    }

    QStringList topLabels() const
    {
        QStringList out;
        const TraceModel *model = window->traceModel();
        for (int i = 0; i < model->rowCount(); ++i)
            out << model->index(i, TraceModel::LabelColumn).data().toString();
        return out;
    }

    // Top rows from `first` on as "label|text|colour".
    QStringList rowsFrom(int first) const
    {
        QStringList out;
        const TraceModel *model = window->traceModel();
        for (int i = first; i < model->rowCount(); ++i) {
            const TraceData &d = model->index2item(model->index(i, 0))->data;
            out << d.label + QLatin1Char('|') + d.text + QLatin1Char('|') + QString::number(d.colour);
        }
        return out;
    }

    bool hasRow(const QString &label, const QString &text) const
    {
        for (const QString &row : rowsFrom(0))
            if (row.startsWith(label + QLatin1Char('|') + text + QLatin1Char('|')))
                return true;
        return false;
    }

    std::unique_ptr<MainWindow> window;
};

#endif
