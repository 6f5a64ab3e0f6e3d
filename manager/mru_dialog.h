#ifndef MRU_DIALOG_H
#define MRU_DIALOG_H

#include <QDialog>

class FileList;
class MRUModel;
class QMenu;
class Ui_MRUDialog;

// "MRU Files": the recent-project list, reordered by dragging, entries
// removed from the context menu, a double click opens one.
class MRUDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MRUDialog(QWidget *parent = nullptr);
    ~MRUDialog() override;

    void setMRU(FileList *list);

signals:
    void switchTo(const QString &filename);
    void mruChanged();
    void itemRemoved(const QString &filename);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private slots:
    void onItemDoubleClicked(const QModelIndex &ix);
    void onRemoveClicked();

private:
    Ui_MRUDialog *ui;
    MRUModel *model;
    QMenu *menu;
};

#endif
