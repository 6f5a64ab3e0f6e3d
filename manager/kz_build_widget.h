#ifndef KZ_BUILD_WIDGET_H
#define KZ_BUILD_WIDGET_H

#include <QPointer>
#include <QWidget>

class KzProject;
class QLabel;

// The build strip of the main window's tool bar: the current project's name
// and its Build, Rebuild all and Reset buttons, with "Fixup" (clean the
// firmware folder) in front when the setting MainWindow/CleanFirmwareFolder
// asks for it. Disabled while there is no current project.
class KzBuildWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KzBuildWidget(QWidget *parent = nullptr);

    void setProject(KzProject *project);

private slots:
    void buildProject();
    void rebuildProject();
    void resetProject();
    void cleanFirmwareFolder();

private:
    QPointer<KzProject> project;
    QLabel *name;
};

#endif
