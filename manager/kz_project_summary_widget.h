#ifndef KZ_PROJECT_SUMMARY_WIDGET_H
#define KZ_PROJECT_SUMMARY_WIDGET_H

#include <QPointer>
#include <QWidget>

class KzProject;
class Ui_KzProjectSummaryWidget;

// The "Summary" tab of a project: name, targets, folder and version, the
// build log with its closing notes, the Build and Rebuild all buttons, and
// the translation report of the last build.
class KzProjectSummaryWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KzProjectSummaryWidget(QWidget *parent = nullptr);
    ~KzProjectSummaryWidget() override;

    void setProject(KzProject *project);
    // The text and a line end into the build log.
    void appendMessage(const QString &text);

public slots:
    void buildProject();
    void rebuildProject();
    void updateInfo();
    void buildStarted();
    void buildDone(bool ok);

private:
    QString reportText();

    Ui_KzProjectSummaryWidget *ui;
    QPointer<KzProject> project;
};

#endif
