#ifndef VZ_TOOLBAR_DIALOG_H
#define VZ_TOOLBAR_DIALOG_H

#include "toolbar-edit.h"

#include <QDialog>

class QAbstractButton;
class QListWidgetItem;
class QTreeWidgetItem;
class QtToolBarManager;

namespace Ui {
class QtToolBarDialog;
}

// Lets the user make, rename and remove own tool bars and choose and order
// the registered actions and separators on every tool bar of the manager's
// window. Nothing reaches the window before Apply or OK.
class QtToolBarDialog : public QDialog
{
    Q_OBJECT
public:
    explicit QtToolBarDialog(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~QtToolBarDialog() override;

    void setToolBarManager(QtToolBarManager *manager);

signals:
    // Apply or OK has changed the window's tool bars.
    void toolbarsChanged();

private slots:
    void onButtonClicked(QAbstractButton *button);
    void onNewToolBar();
    void onRemoveToolBar();
    void onRenameToolBar();
    void onRestoreDefault();
    void onToolBarRenamed(QListWidgetItem *item);
    void onAddItem();
    void onRemoveItem();
    void onMoveUp();
    void onMoveDown();
    void updateButtons();

private:
    bool applyChanges();
    void fillActions();
    void fillToolBars(int current);
    void fillItems(int current);
    int currentBar() const;
    int currentItem() const;
    QAction *chosenAction(bool *valid) const;
    QString newToolBarTitle() const;

    Ui::QtToolBarDialog *m_ui;
    ToolBarEdit m_edit;
};

#endif
