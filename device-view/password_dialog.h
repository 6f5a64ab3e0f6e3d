#ifndef DEVICE_VIEW_PASSWORD_DIALOG_H
#define DEVICE_VIEW_PASSWORD_DIALOG_H

#include <QDialog>
#include <memory>

namespace Ui {
class PasswordDialog;
}

// Asks for a password twice; closes with Ok only when both agree.
class PasswordDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PasswordDialog(QWidget *parent = nullptr);
    ~PasswordDialog() override;

    QString password() const;

public slots:
    void accept() override;

private:
    std::unique_ptr<Ui::PasswordDialog> ui;
};

#endif
