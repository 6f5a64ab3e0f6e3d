#ifndef KZ_PROJECT_CREATED_DIALOG_H
#define KZ_PROJECT_CREATED_DIALOG_H

#include "project_spec.h"

#include <QDialog>
#include <QString>

class Ui_KzProjectCreatedDialog;

// Confirms a new project and offers to open its folder, its startup file
// and its SDK's documentation.
class KzProjectCreatedDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KzProjectCreatedDialog(QWidget *parent = nullptr);
    ~KzProjectCreatedDialog() override;

    void setSpec(const ProjectSpec &spec);
    // Opens a file or folder with the desktop's handler; a refusal ends in
    // a message box.
    void openFile(const QString &path);

public slots:
    void openDir();
    void openStartupFile();
    void browseDoc();

private:
    Ui_KzProjectCreatedDialog *ui;
    ProjectSpec m_spec;
};

#endif
