#ifndef DIALOG_ANSWERS_H
#define DIALOG_ANSWERS_H

// Answers to the file dialogs and message boxes that glyphkiln's window and
// panels run, keeping what they showed.

#include "modal_answer.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

// The next file dialog: the path is chosen (empty: cancel), with the filter
// when one is given.
struct FileAnswer
{
    QString title;
    QStringList filters;
    QString selectedFilter;
    QString directory;
    std::unique_ptr<TestModal::Pending> pending;

    explicit FileAnswer(const QString &path, const QString &filter = QString())
    {
        pending = TestModal::answer<QFileDialog>([this, path, filter](QFileDialog *dialog) {
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
            directory = dialog->directory().absolutePath();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            if (!filter.isEmpty())
                dialog->selectNameFilter(filter);
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept();
        });
    }
    bool answered() const { return pending->answered(); }
};

// The next message box, answered with the button.
struct BoxAnswer
{
    QString title;
    QString text;
    std::unique_ptr<TestModal::Pending> pending;

    explicit BoxAnswer(QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        pending = TestModal::answer<QMessageBox>([this, button](QMessageBox *box) {
            title = box->windowTitle();
            text = box->text();
            box->button(button)->click();
        });
    }
    bool answered() const { return pending->answered(); }
};

#endif
