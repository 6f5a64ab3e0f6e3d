/*
 * A dialog that collects a password in two fields and accepts only when both match.
 */
#include "password_dialog.h"
#include "device_view_resources.h"
#include "ui_password_dialog.h"

#include <QMessageBox>

PasswordDialog::PasswordDialog(QWidget *parent)
    : QDialog(parent)
    , ui((initDeviceViewResources(), new Ui::PasswordDialog))
{
    ui->setupUi(this);
}

PasswordDialog::~PasswordDialog() = default;

QString PasswordDialog::password() const
{
    return ui->m_le_password->text();
}

void PasswordDialog::accept()
{
    // On a mismatch the warning shows and the dialog stays open.
    if (ui->m_le_password->text() == ui->m_le_verify->text()) {
        QDialog::accept();
        return;
    }
    QMessageBox::warning(this, windowTitle(),
                         tr("Please enter the password twice to make sure it has been entered correctly."),
                         QMessageBox::Ok);
}
