// KzmMainWindow's commands that lead to the project dialogs and tools: new
// projects, the recent-projects dialog, properties, the MTD16 editor,
// translations, SDK documentation and installation, and the key generator.
#include "mainwindow.h"

#include "dirsep.h"
#include "installsdk.h"
#include "keygen_dialog.h"
#include "kz_edit_project_dialog.h"
#include "kz_new_project_dialog.h"
#include "kz_project.h"
#include "kz_project_created_dialog.h"
#include "kz_project_widget.h"
#include "kz_view_doc_dialog.h"
#include "mru_dialog.h"
#include "program_folder.h"
#include "project_creator.h"
#include "raise.h"
#include "viewdoc.h"

#include <QMessageBox>
#include <QProcess>

// Returns nullptr when the dialog is cancelled; otherwise the dialog's spec goes to the overload
// below, which creates the files and opens the result.
KzProject *KzmMainWindow::newProject()
{
    KzNewProjectDialog dialog;
    if (dialog.exec() != QDialog::Accepted)
        return nullptr;
    return newProject(dialog.spec());
}

// On failure the creator's error text is shown and nothing is opened. On success the path to open
// is taken from creator.spec, the spec as the creator left it, not from the spec passed in.
KzProject *KzmMainWindow::newProject(const ProjectSpec &spec)
{
    ProjectCreator creator;
    if (!creator.createProject(spec)) {
        QMessageBox::critical(this, windowTitle(), creator.error, QMessageBox::Close);
        return nullptr;
    }
    {
        // The braces destroy this dialog before openProject runs.
        KzProjectCreatedDialog created(this);
        created.setSpec(creator.spec);
        // However it is closed, the new project opens.
        created.exec();
    }
    return openProject(creator.spec.projectFile);
}

void KzmMainWindow::editMRU()
{
    if (!Tools::openOnce(mruDialog, this))
        return;
    connect(mruDialog, &MRUDialog::mruChanged, this, &KzmMainWindow::mruChanged);
    connect(mruDialog, &MRUDialog::switchTo, this, &KzmMainWindow::mruSwitchTo);
    connect(mruDialog, &MRUDialog::itemRemoved, this, &KzmMainWindow::mruItemRemoved);
    // The dialog gets the address of recentProjects, so its edits change the window's own list;
    // mruChanged then writes that list to the settings.
    mruDialog->setMRU(&recentProjects);
    mruDialog->show();
}

void KzmMainWindow::mruChanged()
{
    recentProjects.saveToSettings();
}

void KzmMainWindow::mruSwitchTo(const QString &path)
{
    openProject(path);
}

void KzmMainWindow::propertiesProject()
{
    if (!current)
        return;
    KzEditProjectDialog dialog;
    dialog.setProject(current->spec());
    // The project may close while the dialog runs (a second start's command).
    QPointer<KzProject> project = current;
    if (dialog.exec() != QDialog::Accepted || !project)
        return;
    // The new spec is saved at once; updateActions then refreshes the actions for the changed
    // project.
    project->setSpec(dialog.spec());
    project->saveProject();
    updateActions();
}

void KzmMainWindow::editMtd16()
{
    if (KzProjectWidget *tab = findProjectWidget(current))
        tab->editMtd16();
}

void KzmMainWindow::clearObsolete()
{
    if (!current)
        return;
    // As in propertiesProject, the QPointer reads null if the project is deleted while the modal
    // question is open, and then nothing is cleared.
    QPointer<KzProject> project = current;
    const QMessageBox::StandardButton answer =
        QMessageBox::question(this, windowTitle(), tr("This will delete unused translations. Proceed?"),
                              QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer == QMessageBox::Ok && project)
        project->clearObsolete();
}

void KzmMainWindow::viewDoc()
{
    KzViewDocDialog dialog(this);
    // With no current project the dialog starts without a preselected SDK.
    if (current)
        dialog.setSDK(current->spec().sdk);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString sdk = dialog.sdk();
    // An empty SDK choice opens no documentation, even after Accept.
    if (!sdk.isEmpty())
        Tools::viewDoc(this, sdk);
}

void KzmMainWindow::runLinguist()
{
    // The tool is started detached from the program folder, with no arguments, and is not waited
    // on.
    QProcess::startDetached(Tools::ensureDirectorySeparator(Kzm::programFolder()) + QStringLiteral("kzlinguist"),
                            QStringList());
}

void KzmMainWindow::generateSslKey()
{
    if (Tools::openOnce(keygenDialog, this))
        keygenDialog->show();
}

void KzmMainWindow::installSDK()
{
    // Each call builds a short-lived SdkInstaller on this window; no installer state is kept
    // between calls.
    SdkInstaller(this).installSDK();
}

bool KzmMainWindow::installSDK(const QString &path)
{
    return SdkInstaller(this).installSDK(path);
}

void KzmMainWindow::error(const QString &text)
{
    // Error display goes through the same installer helper, so SDK and window errors look alike.
    SdkInstaller(this).error(text);
}
