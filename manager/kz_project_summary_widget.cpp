/*
 * Shows one project's summary and its build log. setProject swaps the watched project: the old
 * one's signals are disconnected before the new one's projectChanged, buildStarted and buildDone
 * are connected, so only one project feeds the widget at a time. updateInfo copies the name,
 * target models, folder and version from the spec into labels. buildDone writes a closing note to
 * the log and replaces the info label with an HTML translation report. The project is held by a
 * QPointer, so the slots that use it check it first.
 */
#include "kz_project_summary_widget.h"
#include "ui_kz_project_summary_widget.h"

#include "kz_project.h"
#include "languages.h"
#include "mainwindow.h"
#include "manager_resources.h"

#include <QDir>

KzProjectSummaryWidget::KzProjectSummaryWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui_KzProjectSummaryWidget)
{
    initManagerResources();
    ui->setupUi(this);
    connect(ui->m_pb_build, &QPushButton::clicked, this, &KzProjectSummaryWidget::buildProject);
    connect(ui->m_pb_rebuild, &QPushButton::clicked, this, &KzProjectSummaryWidget::rebuildProject);
    // The log gets the same terminal settings and F7/F8 shortcuts as the main window's message
    // log.
    KzmMainWindow::initMessageWidget(ui->m_tw_messages);
}

KzProjectSummaryWidget::~KzProjectSummaryWidget()
{
    delete ui;
}

void KzProjectSummaryWidget::setProject(KzProject *p)
{
    if (project)
        disconnect(project, nullptr, this, nullptr);
    project = p;
    if (project) {
        connect(project, &KzProject::projectChanged, this, &KzProjectSummaryWidget::updateInfo);
        connect(project, &KzProject::buildStarted, this, &KzProjectSummaryWidget::buildStarted);
        connect(project, &KzProject::buildDone, this, &KzProjectSummaryWidget::buildDone);
    }
    // Also called for a null project; updateInfo then returns early and the labels keep their old
    // text.
    updateInfo();
}

void KzProjectSummaryWidget::appendMessage(const QString &text)
{
    ui->m_tw_messages->input(text);
    // Both characters are sent, so the carriage return and the line feed together start the next
    // line at its first column.
    ui->m_tw_messages->input(QStringLiteral("\r\n"));
}

void KzProjectSummaryWidget::buildProject()
{
    if (project)
        project->buildProject();
}

void KzProjectSummaryWidget::rebuildProject()
{
    if (project)
        project->rebuildProject();
}

void KzProjectSummaryWidget::updateInfo()
{
    if (!project)
        return;
    const ProjectSpec &spec = project->spec();
    ui->m_txt_title->setText(spec.name);
    QStringList models;
    // Two targets with models A and B show as "A, B"; with no targets the label is empty.
    for (const TargetSpec &target : spec.targets)
        models << target.model;
    ui->m_txt_targets->setText(models.join(QStringLiteral(", ")));
    ui->m_txt_directory->setText(QDir::toNativeSeparators(spec.projectFilePath(QString())));
    ui->m_txt_version->setText(spec.version);
}

void KzProjectSummaryWidget::buildStarted()
{
}

void KzProjectSummaryWidget::buildDone(bool ok)
{
    if (!project)
        return;
    // Each note is wrapped in escape sequences that the terminal view renders and is closed by a
    // reset; a failure adds the project's errorString on a line of its own.
    if (ok)
        appendMessage(QStringLiteral("[Build] \x1b[32;10m") + tr("Project built successfully.")
                      + QStringLiteral("\x1b[0m\n"));
    else
        appendMessage(QStringLiteral("[Build] \x1b[31;1m") + tr("Failed to build project.")
                      + QStringLiteral("\x1b[0m\n[Build] ") + project->errorString() + QLatin1Char('\n'));
    // The report is rebuilt after every build, whether it succeeded or failed.
    ui->m_lbl_info->setText(reportText());
}

QString KzProjectSummaryWidget::reportText()
{
    QStringList entries;
    // One entry per language: totals 120, 3 unfinished and 0 obsolete give "<name>: 120 total, 3
    // unfinished", with the unfinished part in its span. Zero counts are left out, and the %n
    // forms let tr choose the plural.
    for (const TranslationReport &report : project->translationReport()) {
        QString entry = Tools::languageToString(report.language) + QStringLiteral(": ")
                        + tr("%n total", nullptr, int(report.total));
        if (report.unfinished)
            entry += QStringLiteral(", <span class=\"unfinished\">") + tr("%n unfinished", nullptr, int(report.unfinished))
                     + QStringLiteral("</span>");
        if (report.obsolete)
            entry += QStringLiteral(", <span class=\"obsolete\">") + tr("%n obsolete", nullptr, int(report.obsolete))
                     + QStringLiteral("</span>");
        entries << entry;
    }
    // Entries are joined with line breaks; with no reports the heading still appears above an
    // empty div.
    return QStringLiteral("<p class=\"report\">\n") + tr("Translations:") + QStringLiteral("<div class=\"translations\">\n")
           + entries.join(QStringLiteral("<br/>\n")) + QStringLiteral("\n</div>\n</p>\n");
}
