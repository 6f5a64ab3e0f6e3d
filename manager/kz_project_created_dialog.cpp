/*
 * Shows the outcome of creating a project and lets the user act on it. setSpec must be called
 * before the dialog is used: it stores the spec and fills the %1 placeholders in the three command
 * link descriptions with the project folder, the startup file and the SDK name. Each button's slot
 * then works from the stored spec. The folder and startup file go through openFile, which hands
 * them to Tools::openFile and reports a refusal in a message box; the documentation button calls
 * Tools::viewDoc.
 */
#include "kz_project_created_dialog.h"
#include "ui_kz_project_created_dialog.h"

#include "manager_resources.h"
#include "openfile.h"
#include "viewdoc.h"

#include <QDir>
#include <QMessageBox>

KzProjectCreatedDialog::KzProjectCreatedDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_KzProjectCreatedDialog)
{
    initManagerResources();
    ui->setupUi(this);
    connect(ui->m_pb_open_project_dir, &QAbstractButton::clicked, this, &KzProjectCreatedDialog::openDir);
    connect(ui->m_pb_open_startup_file, &QAbstractButton::clicked, this, &KzProjectCreatedDialog::openStartupFile);
    connect(ui->m_pb_browse_doc, &QAbstractButton::clicked, this, &KzProjectCreatedDialog::browseDoc);
}

KzProjectCreatedDialog::~KzProjectCreatedDialog()
{
    delete ui;
}

void KzProjectCreatedDialog::setSpec(const ProjectSpec &spec)
{
    m_spec = spec;
    // Start again from the form's texts, which hold the %1 to fill in.
    ui->retranslateUi(this);
    QCommandLinkButton *dir = ui->m_pb_open_project_dir;
    // An empty relative name is used here for the project's folder, shown with the platform's
    // separators.
    dir->setDescription(dir->description().arg(QDir::toNativeSeparators(m_spec.projectFilePath(QString()))));
    QCommandLinkButton *startup = ui->m_pb_open_startup_file;
    startup->setDescription(startup->description().arg(m_spec.startupFile));
    // Without a startup file there is nothing to open, so the button is disabled, though its
    // description still gets an empty %1.
    startup->setEnabled(!m_spec.startupFile.isEmpty());
    QCommandLinkButton *doc = ui->m_pb_browse_doc;
    doc->setDescription(doc->description().arg(m_spec.sdk));
}

void KzProjectCreatedDialog::openDir()
{
    openFile(m_spec.projectFilePath(QString()));
}

void KzProjectCreatedDialog::openStartupFile()
{
    // The startup file lies in the project's firmware root.
    openFile(m_spec.projectFilePath(QStringLiteral("root/") + m_spec.startupFile));
}

void KzProjectCreatedDialog::browseDoc()
{
    Tools::viewDoc(this, m_spec);
}

void KzProjectCreatedDialog::openFile(const QString &path)
{
    // A true result means the desktop accepted the path; only a refusal goes on to the message
    // box.
    if (Tools::openFile(this, path, tr("Opening...")))
        return;
    // The suffix check ignores case, so "main.LUA" also gets the hint about registering a Lua
    // editor.
    const QString message = path.endsWith(QLatin1String(".lua"), Qt::CaseInsensitive)
        ? tr("Your operating system refused to open %1. You need to register an editor for Lua files.")
        : tr("Your operating system refused to open %1.");
    QMessageBox box(QMessageBox::Critical, windowTitle(), message.arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Close, this);
    box.exec();
}
