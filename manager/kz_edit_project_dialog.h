#ifndef KZ_EDIT_PROJECT_DIALOG_H
#define KZ_EDIT_PROJECT_DIALOG_H

#include "project_spec.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class Ui_KzEditProjectDialog;

// "Project Properties": edits a copy of a project description. The caller
// takes spec() over after Accepted; settings the user does not touch keep
// their stored values, "not set" included.
class KzEditProjectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit KzEditProjectDialog(QWidget *parent = nullptr);
    ~KzEditProjectDialog() override;

    void setProject(const ProjectSpec &spec);
    const ProjectSpec &spec() const { return m_spec; }

    bool acceptable() const;
    // Asks for a language, starting at `code`; `code` when nothing is chosen.
    QString editLanguage(const QString &code);
    void addLanguage(const QString &code, bool loading);

public slots:
    void updateButtons();
    void updateSdkDir();
    void interactiveChanged();
    void svnversionChanged();
    void stripLuaChanged();
    void strictLuaChanged();
    void preprocessChanged();
    void lupdateChanged();
    void longContextChanged();
    void languageDefault();
    void languageAdd();
    void languageEdit();
    void languageRemove();
    void accept() override;

private:
    void storeCheck(QCheckBox *box, Tristate *member);
    bool includesAccepted();

    Ui_KzEditProjectDialog *ui;
    ProjectSpec m_spec;
};

// Ticks or unticks a box without running its change handler.
void setCheck(QCheckBox *box, bool on);

#endif
