#ifndef KZ_PROJECT_WIDGET_H
#define KZ_PROJECT_WIDGET_H

#include "ipv4.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QWidget>

class KzProject;
class KzProjectSummaryWidget;
class QAction;
class QTabWidget;
class TerminalWidget;

namespace MTD16 {
class EditorWindow;
}

// The tab of one open project: its own tabs "Summary" and one message log
// per device address. It owns the project, the project's MTD16 definition
// editor and the translate actions.
class KzProjectWidget : public QWidget
{
    Q_OBJECT

public:
    explicit KzProjectWidget(QWidget *parent = nullptr);
    ~KzProjectWidget() override;

    // The tab becomes the project's parent.
    void setProject(KzProject *project);
    KzProject *project() const { return proj; }
    KzProjectSummaryWidget *summary() const { return summaryTab; }

    // A line for the log of a device: made when there is none and `create`
    // is set; false when there is none and none was made.
    bool appendMessage(IPv4 address, const QString &text, bool create);
    // One action per language of the project, in its order; none while the
    // project's translation is off.
    QList<QAction *> translateActions();

public slots:
    // A line for the build log.
    void appendMessage(const QString &msg);
    void editMtd16();

signals:
    // A device log was added and is current for a moment, to be laid out.
    void layoutProject();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void translate();
    void tabCloseRequested(int index);

private:
    void deleteTranslateActions();

    KzProject *proj = nullptr;
    QList<QAction *> actions;
    QPointer<MTD16::EditorWindow> editor;
    QTabWidget *tabs;
    KzProjectSummaryWidget *summaryTab;
    QMap<IPv4, TerminalWidget *> deviceViews;
};

#endif
