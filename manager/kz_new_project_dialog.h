#ifndef KZ_NEW_PROJECT_DIALOG_H
#define KZ_NEW_PROJECT_DIALOG_H

#include "project_spec.h"

#include <QDialog>
#include <QString>

class Ui_KzNewProjectDialog;

// Asks for the name, folder, targets and SDK of a project to be created.
// Creates nothing itself: after Accepted the caller reads spec().
class KzNewProjectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KzNewProjectDialog(QWidget *parent = nullptr);
    ~KzNewProjectDialog() override;

    const ProjectSpec &spec() const { return m_spec; }
    bool acceptable() const;

public slots:
    void nameChanged(const QString &name);
    void directoryChanged(const QString &text);
    void browseDirectory();
    void updateButtons();
    void accept() override;

private:
    QString projectFilePath() const;

    Ui_KzNewProjectDialog *ui;
    // While set, the directory is the base folder plus the project's name.
    bool m_followName = true;
    QString m_baseDir;
    ProjectSpec m_spec;
};

// The folder in which new projects are proposed: the setting
// "Preferences/DefaultProjectDirectory" when it names a folder, else the
// user's documents folder. Read anew on every call.
QString defaultDir();

#endif
