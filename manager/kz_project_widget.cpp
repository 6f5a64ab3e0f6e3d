/*
 * Hosts one open project in its own tab widget: a fixed Summary page and one terminal log per
 * device address, made when the first message arrives. setProject reparents the project to this
 * widget and passes it on to the summary. closeEvent guards the close. The MTD16 editor must close
 * first, a pending pool write is flushed, and unsaved changes are either saved, discarded or keep
 * the tab open. translateActions rebuilds its owned QActions on each call, one per translation
 * language; their translate slot launches an external program on that language's .ts file.
 */
#include "kz_project_widget.h"

#include "dirsep.h"
#include "fws_state.h"
#include "kz_project.h"
#include "kz_project_summary_widget.h"
#include "languages.h"
#include "mainwindow.h"
#include "manager_resources.h"
#include "mtd16-editor-window.h"
#include "program_folder.h"
#include "safefilename.h"
#include "terminal_widget.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QMessageBox>
#include <QProcess>
#include <QTabWidget>

KzProjectWidget::KzProjectWidget(QWidget *parent)
    : QWidget(parent)
{
    initManagerResources();
    tabs = new QTabWidget(this);
    tabs->setTabsClosable(true);
    tabs->setMovable(true);
    tabs->setUsesScrollButtons(true);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(tabs);

    // Made without a parent; addTab reparents it into the tab widget.
    summaryTab = new KzProjectSummaryWidget;
    tabs->addTab(summaryTab, summaryTab->windowIcon(), tr("Summary"));
    connect(tabs, &QTabWidget::tabCloseRequested, this, &KzProjectWidget::tabCloseRequested);
}

KzProjectWidget::~KzProjectWidget()
{
    deleteTranslateActions();
}

void KzProjectWidget::setProject(KzProject *project)
{
    proj = project;
    // With this widget as its parent, the project is deleted along with the tab.
    if (proj)
        proj->setParent(this);
    summaryTab->setProject(proj);
}

void KzProjectWidget::appendMessage(const QString &msg)
{
    summaryTab->appendMessage(msg);
}

bool KzProjectWidget::appendMessage(IPv4 address, const QString &text, bool create)
{
    // value() yields null for an address that has no log yet.
    TerminalWidget *view = deviceViews.value(address);
    if (!view) {
        if (!create)
            return false;
        view = KzmMainWindow::makeMessageWidget(this);
        view->setWindowTitle(address.toString());
        tabs->addTab(view, view->windowIcon(), view->windowTitle());
        deviceViews.insert(address, view);
        // Shown once, so that the new log is laid out before it is looked at.
        const int current = tabs->currentIndex();
        tabs->setCurrentWidget(view);
        emit layoutProject();
        // Going back to the saved index leaves the user's tab in front.
        tabs->setCurrentIndex(current);
    }
    view->input(text);
    view->input(QStringLiteral("\r\n"));
    return true;
}

void KzProjectWidget::tabCloseRequested(int index)
{
    QWidget *page = tabs->widget(index);
    for (auto it = deviceViews.begin(); it != deviceViews.end(); ++it) {
        if (it.value() == page) {
            // Only device logs are in deviceViews, so closing Summary does nothing. The entry is
            // erased before the page is deleted, so the map never holds a deleted view, and the
            // return keeps the loop off the erased iterator.
            deviceViews.erase(it);
            delete page;
            return;
        }
    }
}

void KzProjectWidget::closeEvent(QCloseEvent *event)
{
    // If the editor declines to close, this close is ignored as well.
    if (editor && !editor->close()) {
        event->ignore();
        return;
    }
    // A pool write still waiting is made now; only one that fails asks.
    if (proj)
        proj->savePendingPool();
    if (proj && proj->isDirty()) {
        // The tab has no title of its own: the box bears the program's.
        const QMessageBox::StandardButton answer = QMessageBox::question(
            this, window()->windowTitle(),
            tr("There are unsaved changes in Project \"%1\". What do you want to do?").arg(proj->spec().name),
            QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
        if (answer == QMessageBox::Save) {
            // A failed save keeps the tab, and the changes, open; the
            // project's own note in the build log says what failed.
            const bool saved = proj->saveProject();
            // savePool runs whatever saveProject returned; a pool still dirty afterwards counts as
            // a failure too.
            proj->savePool();
            if (!saved || (proj->pool() && proj->pool()->isDirty())) {
                event->ignore();
                return;
            }
        } else if (answer != QMessageBox::Discard) {
            event->ignore();
            return;
        }
    }
    // From here on project() reports null.
    proj = nullptr;
    event->accept();
}

void KzProjectWidget::editMtd16()
{
    // An existing editor is brought back, restored if minimized and raised rather than opening a
    // second one; QPointer turns editor null once that window is deleted.
    if (editor) {
        editor->show();
        if (editor->isMinimized())
            editor->showNormal();
        editor->raise();
        return;
    }
    if (!proj)
        return;
    const ProjectSpec &spec = proj->spec();
    editor = new MTD16::EditorWindow(this);
    editor->show();
    editor->initialize(spec.projectFilePath(spec.mtd16DefinitionFile()), spec.name);
}

void KzProjectWidget::deleteTranslateActions()
{
    // Deleting a QAction also removes it from every menu it was added to.
    while (!actions.isEmpty())
        delete actions.takeLast();
}

QList<QAction *> KzProjectWidget::translateActions()
{
    // Each call deletes the actions returned by the previous one, so callers must not hold on to
    // them.
    deleteTranslateActions();
    if (!proj || !proj->spec().lupdateEnabled())
        return actions;
    for (const QString &code : proj->spec().translationLanguages) {
        auto *action = new QAction(QIcon(QStringLiteral(":/icons/i16_linguist.png")),
                                   tr("Translate %1").arg(Tools::languageToString(code)), this);
        // The language code is stored in the action's data, where translate reads it back.
        action->setData(code);
        connect(action, &QAction::triggered, this, &KzProjectWidget::translate);
        actions << action;
    }
    return actions;
}

void KzProjectWidget::translate()
{
    // When the slot is not called by a QAction, sender() gives null here and nothing happens.
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !proj)
        return;
    const QString code = action->data().toString();
    if (code.isEmpty())
        return;
    // The code names a file below the project's translations folder.
    if (!Tools::isPlainName(code)) {
        appendMessage(QStringLiteral("[Project] \x1b[33m")
                      + tr("Translation language \"%1\" is not a plain name.").arg(code)
                      + QStringLiteral("\x1b[0m"));
        return;
    }
    // The program is run from the application's folder, detached so it goes on running on its own,
    // with the language's .ts path as its only argument.
    QProcess::startDetached(Tools::ensureDirectorySeparator(Kzm::programFolder()) + QStringLiteral("kzlinguist"),
                            {proj->spec().tsFilePath(code) + QStringLiteral(".ts")});
}
