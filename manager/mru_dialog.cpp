/*
 * Shows the recent-project list through an MRUModel, passes the model's mruChanged and itemRemoved
 * on as the dialog's own signals, emits switchTo with a row's path on a double click, and removes
 * the selected rows from a context menu. setMRU hands the FileList to the model, which edits that
 * list in place.
 */
#include "mru_dialog.h"
#include "ui_mru_dialog.h"

#include "manager_resources.h"
#include "mru_model.h"

#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>

MRUDialog::MRUDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui_MRUDialog)
{
    // Runs before setupUi so the icons the form refers to are registered when it loads them.
    initManagerResources();
    ui->setupUi(this);
    model = new MRUModel(this);
    ui->m_lv_files->setModel(model);
    connect(model, &MRUModel::mruChanged, this, &MRUDialog::mruChanged);
    connect(model, &MRUModel::itemRemoved, this, &MRUDialog::itemRemoved);
    connect(ui->m_pb_close, &QPushButton::clicked, this, &QDialog::close);
    connect(ui->m_lv_files, &QAbstractItemView::doubleClicked, this, &MRUDialog::onItemDoubleClicked);

    menu = new QMenu(this);
    QAction *remove = menu->addAction(QStringLiteral("Remove selected items"));
    connect(remove, &QAction::triggered, this, &MRUDialog::onRemoveClicked);
}

MRUDialog::~MRUDialog()
{
    delete ui;
}

void MRUDialog::setMRU(FileList *list)
{
    model->setFiles(list);
}

void MRUDialog::onItemDoubleClicked(const QModelIndex &ix)
{
    emit switchTo(model->file(ix));
}

void MRUDialog::contextMenuEvent(QContextMenuEvent *event)
{
    menu->popup(event->globalPos());
}

void MRUDialog::onRemoveClicked()
{
    if (QItemSelectionModel *selection = ui->m_lv_files->selectionModel())
        model->deleteIndexes(selection->selectedIndexes());
}
