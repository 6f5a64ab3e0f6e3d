/*
 * Sets up the strip's name label and buttons once, in the constructor, and forwards each click to
 * the current project. setProject stores the project, enables the strip and shows the project's
 * name. Each slot does nothing while the project is null, which also holds after the project is
 * deleted, since the QPointer then reads null.
 */
#include "kz_build_widget.h"

#include "device_view_resources.h"
#include "kz_project.h"
#include "manager_resources.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSettings>

KzBuildWidget::KzBuildWidget(QWidget *parent)
    : QWidget(parent)
{
    initManagerResources();
    // The fix-up button shows the device view's bug picture.
    initDeviceViewResources();
    setEnabled(false);
    auto *row = new QHBoxLayout(this);

    name = new QLabel(QStringLiteral("PROJECTNAME HERE"), this);
    name->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(name);

    // Each button gets the widget as parent and runs its slot when clicked; buttons line up left
    // to right after the name label.
    auto addButton = [this, row](const QString &text, const char *icon, void (KzBuildWidget::*slot)()) {
        auto *button = new QPushButton(QIcon(QLatin1String(icon)), text, this);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
    };
    // The setting is read only here, so a change to it shows only in a widget built afterwards.
    if (QSettings().value(QStringLiteral("MainWindow/CleanFirmwareFolder"), false).toBool())
        addButton(tr("Fixup"), ":/icons/i16_bug.png", &KzBuildWidget::cleanFirmwareFolder);
    addButton(tr("Build"), ":/icons/i16_build.png", &KzBuildWidget::buildProject);
    addButton(tr("Rebuild all"), ":/icons/i16_rebuild.png", &KzBuildWidget::rebuildProject);
    addButton(tr("Reset"), ":/icons/i16_start.png", &KzBuildWidget::resetProject);
}

void KzBuildWidget::setProject(KzProject *p)
{
    project = p;
    setEnabled(p != nullptr);
    name->setText(p ? p->spec().name : QString());
}

void KzBuildWidget::buildProject()
{
    if (project)
        project->buildProject();
}

void KzBuildWidget::rebuildProject()
{
    if (project)
        project->rebuildProject();
}

void KzBuildWidget::resetProject()
{
    if (project)
        project->resetClients();
}

void KzBuildWidget::cleanFirmwareFolder()
{
    if (project)
        project->cleanFirmwareFolder();
}
