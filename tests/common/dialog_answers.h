#ifndef VZ_TEST_DIALOG_ANSWERS_H
#define VZ_TEST_DIALOG_ANSWERS_H

// Answers to the message boxes and file dialogs that windows run with exec(),
// on top of TestModal::answer: the wait is bounded the same way, and what
// the box or dialog showed is kept for the test's checks.
//
//   QString text;
//   const auto box = TestModal::press(QMessageBox::Discard, &text);
//   const auto file = TestModal::chooseFile(path);
//   codeThatAsksThenOpens();
//   QVERIFY(box->answered() && file->answered());

#include "modal_answer.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace TestModal {

// Presses `button` in the next message box; its text and title go to the
// strings given.
inline std::unique_ptr<Pending> press(QMessageBox::StandardButton button, QString *text = nullptr,
                                      QString *title = nullptr, int timeoutMs = AnswerTimeoutMs)
{
    return answer<QMessageBox>(
        [=](QMessageBox *box) {
            if (text)
                *text = box->text();
            if (title)
                *title = box->windowTitle();
            if (QAbstractButton *b = box->button(button))
                b->click();
            else
                box->reject(); // not the box the test meant: its checks fail
        },
        nullptr, timeoutMs);
}

// Puts `path` into the dialog's name field. QFileDialog::selectFile() leaves
// the field alone while it has the focus, which it gets once the window
// system has activated the dialog: whether that came first must not matter.
inline void selectFile(QFileDialog *dialog, const QString &path)
{
    if (QWidget *focused = dialog->focusWidget())
        focused->clearFocus();
    dialog->selectFile(path);
}

// How the next file dialog is answered.
struct FileChoice
{
    FileChoice(const QString &path = QString(), const QString &filter = QString()) : path(path), filter(filter) {}

    QString path;   // empty: the dialog is cancelled
    QString filter; // the name filter picked first, when not empty
    // false: the dialog closes as accepted without its own checks of the
    // path (that an opened file exists, that it is no folder).
    bool checked = true;
};

// What a file dialog showed when it was answered.
struct FileDialogSeen
{
    QString title;
    QStringList filters;
    QString selectedFilter;
    QString directory;
};

inline std::unique_ptr<Pending> chooseFile(const FileChoice &choice, FileDialogSeen *seen = nullptr,
                                           int timeoutMs = AnswerTimeoutMs)
{
    return answer<QFileDialog>(
        [=](QFileDialog *dialog) {
            if (seen) {
                seen->title = dialog->windowTitle();
                seen->filters = dialog->nameFilters();
                seen->selectedFilter = dialog->selectedNameFilter();
                seen->directory = dialog->directory().absolutePath();
            }
            if (choice.path.isEmpty()) {
                dialog->reject();
                return;
            }
            if (!choice.filter.isEmpty())
                dialog->selectNameFilter(choice.filter);
            // An existing file is taken without the dialog's own question
            // whether to replace it, which would wait unanswered.
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            selectFile(dialog, choice.path);
            if (choice.checked)
                static_cast<QDialog *>(dialog)->accept();
            else
                static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        },
        nullptr, timeoutMs);
}

// Sets `font` in the next font dialog and accepts it; its title goes to `title`.
inline std::unique_ptr<Pending> chooseFont(const QFont &font, QString *title = nullptr)
{
    return answer<QFontDialog>([=](QFontDialog *dialog) {
        if (title)
            *title = dialog->windowTitle();
        dialog->setCurrentFont(font);
        static_cast<QDialog *>(dialog)->accept();
    });
}

// Presses `which` in the form's "buttonBox" once the event loop runs: the
// dialog is shown by then, and a window that the press opens with exec()
// does not hold up the test.
inline void pressLater(QDialog *dialog, QDialogButtonBox::StandardButton which = QDialogButtonBox::Ok)
{
    QTimer::singleShot(0, dialog, [dialog, which]() {
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(which)->click();
    });
}

// The same answers as objects that keep what was shown, for tests that
// set up several at once.
struct BoxAnswer
{
    explicit BoxAnswer(QMessageBox::StandardButton button = QMessageBox::Ok, int timeoutMs = AnswerTimeoutMs)
        : pending(press(button, &text, &title, timeoutMs))
    {
    }
    BoxAnswer(const BoxAnswer &) = delete;
    BoxAnswer &operator=(const BoxAnswer &) = delete;
    bool answered() const { return pending->answered(); }

    QString text;
    QString title;
    std::unique_ptr<Pending> pending;
};

struct FileAnswer : FileDialogSeen
{
    explicit FileAnswer(const FileChoice &choice, int timeoutMs = AnswerTimeoutMs)
        : pending(chooseFile(choice, this, timeoutMs))
    {
    }
    FileAnswer(const FileAnswer &) = delete;
    FileAnswer &operator=(const FileAnswer &) = delete;
    bool answered() const { return pending->answered(); }

    std::unique_ptr<Pending> pending;
};

} // namespace TestModal

#endif
